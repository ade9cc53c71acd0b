// SPDX-License-Identifier: GPL-3.0-or-later
// The figures of the vehicle classes and driver styles (sources in Vehicle.h).
#include "tools/datagen/Vehicle.h"

#include <cctype>
#include <string>

namespace vantrel::datagen {

namespace {

constexpr std::array<std::string_view, 4> kClassNames{"truck", "bus", "taxi", "car"};
constexpr std::array<std::string_view, 3> kStyleNames{"calm", "average", "aggressive"};

// A heavy truck with a 300 kW engine: 10 t empty, 25 t loaded (a three-axle rigid truck or a
// light tractor and trailer). Loaded it needs about half a minute to 60 km/h; empty, in its
// first gears, it just reaches the acceleration a truck's sudden acceleration is judged by.
// A 12-speed gearbox interrupts the pull for a second at every change.
constexpr VehicleSpec kTruck{.emptyKg = 10'000,
                             .fullKg = 25'000,
                             .wheelPowerW = 250'000,
                             .launchMms2 = 1'850,
                             .dragAreaDm2 = 600,
                             .limiterKmh = 90,
                             .motorwayLimitKmh = 80,
                             .jerkMms3 = 800,
                             .wobbleMms2 = 80,
                             .shiftKmh = {10, 18, 28, 40, 54, 68, 0, 0},
                             .shiftHalfSeconds = 2,
                             .shiftPermille = 0,
                             .serviceBrakeMms2 = {500, 1'300},
                             .lateBrakeMms2 = {1'700, 2'700},
                             .harshBrakeMms2 = {2'000, 3'200},
                             .emergencyBrakeMms2 = {5'000, 6'000},
                             .roadMixPermille = {250, 350, 400},
                             .serviceStopEveryM = {0, 0},
                             .serviceStopSeconds = {0, 0},
                             .errandSeconds = {120, 900},
                             .loadPermille = {300, 1'000},
                             .emptyTripPermille = 300};

// A 12 m bus with a 220 kW engine and an automatic gearbox: 11 t empty, 17 t full. It stops
// at a bus stop every few hundred metres in town and every kilometre or two outside.
constexpr VehicleSpec kBus{.emptyKg = 11'000,
                           .fullKg = 17'000,
                           .wheelPowerW = 200'000,
                           .launchMms2 = 2'400,
                           .dragAreaDm2 = 650,
                           .limiterKmh = 110,
                           .motorwayLimitKmh = 0,
                           .jerkMms3 = 1'000,
                           .wobbleMms2 = 80,
                           .shiftKmh = {18, 32, 48, 65, 85, 0, 0, 0},
                           .shiftHalfSeconds = 1,
                           .shiftPermille = 300,
                           .serviceBrakeMms2 = {800, 1'600},
                           .lateBrakeMms2 = {2'200, 3'400},
                           .harshBrakeMms2 = {2'600, 4'000},
                           .emergencyBrakeMms2 = {5'000, 6'500},
                           .roadMixPermille = {500, 300, 200},
                           .serviceStopEveryM = {350, 900},
                           .serviceStopSeconds = {10, 45},
                           .errandSeconds = {180, 600},
                           .loadPermille = {100, 800}};

// A mid-size saloon taxi (LPG, 110 kW): 1.55 t with the driver, up to 1.85 t with passengers.
// Fares: a stop to pick up or set down every few kilometres in town.
constexpr VehicleSpec kTaxi{.emptyKg = 1'550,
                            .fullKg = 1'850,
                            .wheelPowerW = 95'000,
                            .launchMms2 = 3'000,
                            .dragAreaDm2 = 65,
                            .limiterKmh = 0,
                            .motorwayLimitKmh = 0,
                            .jerkMms3 = 2'500,
                            .wobbleMms2 = 150,
                            .shiftKmh = {20, 40, 65, 95, 0, 0, 0, 0},
                            .shiftHalfSeconds = 1,
                            .shiftPermille = 600,
                            .serviceBrakeMms2 = {1'000, 2'400},
                            .lateBrakeMms2 = {2'800, 4'500},
                            .harshBrakeMms2 = {3'500, 6'000},
                            .emergencyBrakeMms2 = {8'000, 9'000},
                            .roadMixPermille = {550, 350, 100},
                            .serviceStopEveryM = {2'500, 8'000},
                            .serviceStopSeconds = {15, 60},
                            .errandSeconds = {60, 300},
                            .loadPermille = {0, 600}};

// A private saloon (110 kW): 1.5 t, 1.8 t with four people and luggage.
constexpr VehicleSpec kCar{.emptyKg = 1'500,
                           .fullKg = 1'800,
                           .wheelPowerW = 105'000,
                           .launchMms2 = 3'300,
                           .dragAreaDm2 = 65,
                           .limiterKmh = 0,
                           .motorwayLimitKmh = 0,
                           .jerkMms3 = 2'500,
                           .wobbleMms2 = 150,
                           .shiftKmh = {20, 40, 65, 95, 0, 0, 0, 0},
                           .shiftHalfSeconds = 1,
                           .shiftPermille = 600,
                           .serviceBrakeMms2 = {1'000, 2'400},
                           .lateBrakeMms2 = {2'800, 4'500},
                           .harshBrakeMms2 = {3'500, 6'000},
                           .emergencyBrakeMms2 = {8'000, 9'000},
                           .roadMixPermille = {400, 350, 250},
                           .serviceStopEveryM = {0, 0},
                           .serviceStopSeconds = {0, 0},
                           .errandSeconds = {60, 900},
                           .loadPermille = {0, 600}};

// Calm drivers launch gently, hold the limit or a little below it, rarely brake late. Average
// drivers sometimes hurry. Aggressive drivers use what the vehicle has, drive above the
// limit, brake late at every fourth stop and meet more surprises in traffic.
constexpr StyleTraits kCalm{.pedalPermille = {400, 800},
                            .cruisePermille = {900, 990},
                            .jerkPermille = 800,
                            .lateBrakePermille = 10,
                            .speedingPermille = 0,
                            .restPermille = 950,
                            .harshPer1000Km = 40,
                            .emergencyPer10000Km = 2};
constexpr StyleTraits kAverage{.pedalPermille = {550, 900},
                               .cruisePermille = {950, 1'040},
                               .jerkPermille = 1'000,
                               .lateBrakePermille = 60,
                               .speedingPermille = 60,
                               .restPermille = 850,
                               .harshPer1000Km = 60,
                               .emergencyPer10000Km = 4};
constexpr StyleTraits kAggressive{.pedalPermille = {750, 1'000},
                                  .cruisePermille = {1'000, 1'100},
                                  .jerkPermille = 1'500,
                                  .lateBrakePermille = 180,
                                  .speedingPermille = 300,
                                  .restPermille = 600,
                                  .harshPer1000Km = 100,
                                  .emergencyPer10000Km = 10};

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

}  // namespace

std::string_view VehicleClassName(VehicleClass vehicleClass) {
    return kClassNames[static_cast<std::size_t>(vehicleClass)];
}

std::optional<VehicleClass> ParseVehicleClass(std::string_view name) {
    const std::string lower = Lower(name);
    for (std::size_t i = 0; i < kClassNames.size(); ++i) {
        if (lower == kClassNames[i]) {
            return static_cast<VehicleClass>(i);
        }
    }
    return std::nullopt;
}

std::string_view DriverStyleName(DriverStyle style) {
    return kStyleNames[static_cast<std::size_t>(style)];
}

std::optional<DriverStyle> ParseDriverStyle(std::string_view name) {
    const std::string lower = Lower(name);
    for (std::size_t i = 0; i < kStyleNames.size(); ++i) {
        if (lower == kStyleNames[i]) {
            return static_cast<DriverStyle>(i);
        }
    }
    return std::nullopt;
}

const VehicleSpec& SpecOf(VehicleClass vehicleClass) {
    switch (vehicleClass) {
        case VehicleClass::Bus:
            return kBus;
        case VehicleClass::Taxi:
            return kTaxi;
        case VehicleClass::Car:
            return kCar;
        case VehicleClass::Truck:
            break;
    }
    return kTruck;
}

const StyleTraits& TraitsOf(DriverStyle style) {
    switch (style) {
        case DriverStyle::Calm:
            return kCalm;
        case DriverStyle::Aggressive:
            return kAggressive;
        case DriverStyle::Average:
            break;
    }
    return kAverage;
}

}  // namespace vantrel::datagen
