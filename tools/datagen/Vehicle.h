// SPDX-License-Identifier: GPL-3.0-or-later
// The vehicles and drivers of the generator: what a heavy truck, a bus, a taxi and a private
// car can do (mass, power, launch, speed limiter, braking, gear changes), how calm, average
// and aggressive drivers use it, and the roads they drive on with their limits. Every figure
// is an integer in millimetres, kilograms, watts and seconds, so the drive is the same on
// every machine.
//
// Sources of the figures (facts only; the figures are rounded):
// - Speed limiters: the Korean rule on the performance and standards of motor vehicles and
//   their parts (art. 54) requires a limiter on every bus (110 km/h) and on every truck of
//   more than 3.5 t gross weight (90 km/h).
// - Road limits: the enforcement rule of the Korean Road Traffic Act (art. 19): urban roads
//   50 km/h (60 on some), other roads 60-80 km/h, expressways 100 km/h, 80 km/h there for
//   trucks carrying more than 1.5 t.
// - Launch: a loaded heavy truck needs 20-40 s from standstill to 60 km/h, an empty one well
//   over 10 s (NCHRP Report 505, Review of Truck Characteristics as Factors in Roadway
//   Design, 2003, ch. 5; Danaher, McDonough and Donaldson, Two Phase Heavy Truck
//   Acceleration Model, SAE WCX 2019); buses and cars are quicker.
// - Braking: ordinary braking stays around 1-3 m/s^2, and heavy vehicles in traffic brake
//   more gently still (Jarvis, SAE 892505, 1989: averages of 0.4-0.7 m/s^2); full braking
//   reaches about 5-6 m/s^2 for a heavy truck or bus and 8-9 m/s^2 for a car on dry asphalt.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vantrel::datagen {

enum class VehicleClass : std::uint8_t { Truck, Bus, Taxi, Car };
enum class DriverStyle : std::uint8_t { Calm, Average, Aggressive };

// "truck", "bus", "taxi", "car" (the analysis profile's class names) and "calm", "average",
// "aggressive"; parsing ignores letter case.
std::string_view VehicleClassName(VehicleClass vehicleClass);
std::optional<VehicleClass> ParseVehicleClass(std::string_view name);
std::string_view DriverStyleName(DriverStyle style);
std::optional<DriverStyle> ParseDriverStyle(std::string_view name);

struct Range {
    int lo = 0;
    int hi = 0;
};

enum class RoadType : std::uint8_t { City, Arterial, Motorway };
inline constexpr std::size_t kRoadTypeCount = 3;

// The posted limits of the three road types, km/h.
struct RoadLimits {
    int cityKmh = 50;
    int arterialKmh = 70;
    int motorwayKmh = 100;
};

struct VehicleSpec {
    int emptyKg = 0;
    int fullKg = 0;
    int wheelPowerW = 0;            // power at the wheels: the acceleration falls with speed
    int launchMms2 = 0;             // best acceleration of the empty vehicle in its lowest gear
    int dragAreaDm2 = 0;            // drag coefficient times frontal area, in 1/100 m^2
    int limiterKmh = 0;             // speed limiter; 0: none
    int motorwayLimitKmh = 0;       // its own expressway limit, when lower than the road's
    int jerkMms3 = 0;               // how fast an average driver changes the acceleration
    int wobbleMms2 = 0;             // how much the pedal wanders while holding a speed
    std::array<int, 8> shiftKmh{};  // gear changes while accelerating (0: no more)
    int shiftHalfSeconds = 0;       // length of one gear change
    int shiftPermille = 0;          // share of the acceleration kept during a change
    Range serviceBrakeMms2;         // an ordinary stop
    Range lateBrakeMms2;            // a stop braked late
    Range harshBrakeMms2;           // braking for a vehicle cutting in, a pedestrian
    Range emergencyBrakeMms2;       // full braking
    std::array<int, kRoadTypeCount> roadMixPermille{};  // share of sections on each road type
    Range serviceStopEveryM;                            // bus stops, taxi fares; {0, 0}: none
    Range serviceStopSeconds;
    Range errandSeconds;        // a stop between sections (delivery, break)
    Range loadPermille;         // load of a trip between empty (0) and full (1000)
    int emptyTripPermille = 0;  // trips run (nearly) empty, such as a truck's way back
};

struct StyleTraits {
    Range pedalPermille;          // share of the available acceleration used on a launch
    Range cruisePermille;         // speed held, as a share of the road's limit
    int jerkPermille = 1000;      // of the vehicle's jerk
    int lateBrakePermille = 0;    // stops braked late (careless)
    int speedingPermille = 0;     // fast-road sections driven well over the limit (careless)
    int restPermille = 0;         // breaks taken after two hours of driving
    int harshPer1000Km = 0;       // sudden braking for traffic
    int emergencyPer10000Km = 0;  // full braking to a standstill
};

const VehicleSpec& SpecOf(VehicleClass vehicleClass);
const StyleTraits& TraitsOf(DriverStyle style);

// Speed conversions of the model: km/h to mm/s and back (rounded down).
constexpr int KmhToMms(int kmh) {
    return kmh * 2500 / 9;
}
constexpr int MmsToKmh(int mms) {
    return mms * 9 / 2500;
}

}  // namespace vantrel::datagen
