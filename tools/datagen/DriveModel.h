// SPDX-License-Identifier: GPL-3.0-or-later
// A vehicle driven through a trip, half-second by half-second. The trip runs over sections of
// city streets (traffic lights, bus stops, fares, slow traffic), arterial roads and
// motorways, each with its limit; the vehicle pulls away with what its mass and power allow
// (less and less as it gets faster, with pauses at gear changes), holds a speed with small
// variations, brakes to a stop at the distance a driver would, waits, and pulls away again.
// The driver's style decides how hard, how fast and how often late; now and then traffic
// forces a harsh braking. All in integers (millimetres per second), so the samples are the
// same on every machine.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/datagen/Prng.h"
#include "tools/datagen/Vehicle.h"

namespace vantrel::datagen {

// What the recorder sees apart from the driving itself.
struct RecorderHabits {
    int longStopPermille = 40;        // stops of more than ten minutes with the recorder on
    int dropoutPermille = 40;         // sections with a few seconds without samples while moving
    int recorderOffPermille = 30;     // stops with the recorder off: 0xFFFF, missing minutes
    int endStandstillPermille = 100;  // trips that end with over ten minutes standing
};

enum class TripEnding {
    ByChance,    // by the habits' end-standstill share
    Short,       // stands less than a minute at the end
    Standstill,  // stands at least 1,230 half-seconds at the end, recorder on
};

struct TripSetting {
    VehicleClass vehicleClass = VehicleClass::Truck;
    DriverStyle style = DriverStyle::Average;
    RoadLimits roads;
    RecorderHabits habits;
};

// Samples (centimetres per half-second, 0xFFFF for none) from the moment the recorder starts.
// The vehicle starts and ends standing; the drive lasts at least minimumSeconds unless that is 0.
std::vector<std::uint16_t> DriveTrip(Prng& rng, int minimumSeconds, const TripSetting& setting,
                                     TripEnding ending);

}  // namespace vantrel::datagen
