// SPDX-License-Identifier: GPL-3.0-or-later
// The trip model: a vehicle of a class with a mass and a driver of a style, over road sections
// with their stops.
#include "tools/datagen/DriveModel.h"

#include <algorithm>

#include "tools/datagen/DtcFile.h"

namespace vantrel::datagen {

namespace {

constexpr int kRollingMms2 = 70;     // rolling resistance, about 0.007 g
constexpr int kLastBrakeMms2 = 300;  // the least braking a driver eases off to before standing
constexpr std::int64_t kMetre = 1000;
constexpr std::size_t kMaxSamples = 24 * 3600 * 2;  // a guard: no trip drives for a day

int Draw(Prng& rng, Range range) {
    return static_cast<int>(rng.Uniform(range.lo, range.hi));
}

// Between lo and hi, at permille of the way.
int Between(Range range, int permille) {
    return range.lo + (range.hi - range.lo) * permille / 1000;
}

// How the driver shares out the service braking range: calm drivers brake early and gently.
Range BrakeShare(DriverStyle style) {
    switch (style) {
        case DriverStyle::Calm:
            return {0, 600};
        case DriverStyle::Aggressive:
            return {400, 1000};
        case DriverStyle::Average:
            break;
    }
    return {200, 800};
}

class TripBuilder {
public:
    TripBuilder(Prng& rng, const TripSetting& setting)
        : m_rng(rng),
          m_setting(setting),
          m_spec(SpecOf(setting.vehicleClass)),
          m_traits(TraitsOf(setting.style)),
          m_jerk(m_spec.jerkMms3 * m_traits.jerkPermille / 1000) {
        const int load = rng.Chance(m_spec.emptyTripPermille)
                             ? static_cast<int>(rng.Uniform(0, 100))
                             : Draw(rng, m_spec.loadPermille);
        m_mass = m_spec.emptyKg + (m_spec.fullKg - m_spec.emptyKg) * load / 1000;
        m_limiter = m_spec.limiterKmh > 0 ? KmhToMms(m_spec.limiterKmh) : 0;
        m_launch = m_spec.launchMms2 * m_spec.emptyKg / m_mass;
        m_powerPerMass = 1'000'000LL * m_spec.wheelPowerW / m_mass;
        m_airDivisor = std::int64_t{m_mass} * 1'000'000 / (6 * std::max(m_spec.dragAreaDm2, 1));
        m_nextSurprise = NextSurpriseDistance();
        m_restDue = RestDue();
    }

    std::vector<std::uint16_t> Take() { return std::move(m_samples); }
    std::size_t Size() const { return m_samples.size(); }
    bool Full() const { return m_samples.size() >= m_wanted || m_samples.size() >= kMaxSamples; }
    void SetWanted(std::size_t wanted) { m_wanted = wanted; }

    void Stand(int halfSeconds, bool recorderOn) {
        for (int i = 0; i < halfSeconds; ++i) {
            m_samples.push_back(recorderOn ? 0 : kNoSample);
        }
        m_accel = 0;
        if (halfSeconds >= 15 * 60 * 2) {
            m_drivenSinceRest = 0;
            m_restDue = RestDue();
        }
    }

    // One section of a road type, from a junction to the next, with its lights, stops and
    // slow traffic. Ends early once the trip has lasted long enough.
    void Section(RoadType road) {
        SetRoad(road);
        const std::int64_t end = m_pos + SectionLength(road);
        std::int64_t nextLight = m_pos + LightSpacing(road);
        std::int64_t nextService = m_pos + ServiceSpacing(road);
        std::int64_t nextSlowdown = m_pos + SlowdownSpacing(road);
        if (m_rng.Chance(m_setting.habits.dropoutPermille)) {
            m_dropoutAt = Size() + static_cast<std::size_t>(m_rng.Uniform(20, 1200));
        }
        while (!Full()) {
            MaybeRest();
            const std::int64_t next = std::min({nextLight, nextService, nextSlowdown});
            if (next >= end) {
                DriveUntil(end);
                return;
            }
            if (next == nextLight) {
                Light(road, nextLight);
                nextLight = m_pos + LightSpacing(road);
            } else if (next == nextService) {
                ServiceStop(nextService);
                nextService = m_pos + ServiceSpacing(road);
            } else {
                DriveUntil(nextSlowdown);
                SlowDown(road);
                nextSlowdown = m_pos + SlowdownSpacing(road);
            }
        }
    }

    // Between sections: sometimes a stop for an errand, a long stop with the recorder on, or
    // the engine (and the recorder) switched off for a while.
    void BetweenSections() {
        const RecorderHabits& habits = m_setting.habits;
        if (MaybeRest()) {
            return;
        }
        if (m_rng.Chance(habits.longStopPermille)) {
            StopSoon();
            Stand(static_cast<int>(m_rng.Uniform(1250, 2400)), true);
        } else if (m_rng.Chance(habits.recorderOffPermille)) {
            StopSoon();
            Stand(static_cast<int>(m_rng.Uniform(4, 20)), true);
            Stand(static_cast<int>(m_rng.Uniform(240, 960)), false);
        } else if (m_rng.Chance(200)) {
            StopSoon();
            Stand(Draw(m_rng, m_spec.errandSeconds) * 2, true);
        }
    }

    // After 100-115 minutes of driving most drivers pull in for a break of a quarter of an
    // hour or more (the rule is two hours); the careless drive on.
    bool MaybeRest() {
        if (m_drivenSinceRest < m_restDue || Full()) {
            return false;
        }
        m_restDue = m_drivenSinceRest + RestDue();
        if (!m_rng.Chance(m_traits.restPermille)) {
            return false;
        }
        StopSoon();
        Stand(static_cast<int>(m_rng.Uniform(15 * 60, 30 * 60)) * 2, true);
        return true;
    }

    RoadType NextRoad(RoadType road) {
        // Motorways are reached from arterial roads and left to them.
        std::array<int, kRoadTypeCount> weights = m_spec.roadMixPermille;
        if (road == RoadType::City) {
            weights[static_cast<std::size_t>(RoadType::Motorway)] = 0;
        } else if (road == RoadType::Motorway) {
            weights[static_cast<std::size_t>(RoadType::City)] = 0;
            weights[static_cast<std::size_t>(RoadType::Motorway)] = 0;
        }
        const int all = weights[0] + weights[1] + weights[2];
        if (all <= 0) {
            return RoadType::Arterial;
        }
        int pick = static_cast<int>(m_rng.Uniform(0, all - 1));
        for (std::size_t i = 0; i < kRoadTypeCount; ++i) {
            if (pick < weights[i]) {
                return static_cast<RoadType>(i);
            }
            pick -= weights[i];
        }
        return RoadType::Arterial;
    }

    // The last stretch to where the vehicle is parked: the trip ends with driving, then the
    // standstill its ending asks for.
    void Park() {
        if (m_speed == 0) {
            SetRoad(RoadType::City);
            const std::int64_t at = m_pos + m_rng.Uniform(100, 600) * kMetre;
            while (m_pos < at && m_samples.size() < kMaxSamples) {
                DriveStep();
            }
        }
        StopSoon();
    }

    // Comes to a stop within the next few hundred metres (the end of a trip, an errand).
    void StopSoon() {
        if (m_speed == 0) {
            return;
        }
        const int decel = ServiceDecel();
        StopAt(m_pos + BrakingDistance(decel) + m_rng.Uniform(20, 300) * kMetre, decel,
               KmhToMms(static_cast<int>(m_rng.Uniform(8, 14))));
    }

private:
    // --- The vehicle -----------------------------------------------------------------------

    // Rolling resistance and air drag (0.6 * drag area * v^2 / mass).
    int Resistance() const {
        const std::int64_t v = m_speed;
        return kRollingMms2 + static_cast<int>(v * v / m_airDivisor);
    }

    // The best acceleration now: the launch limit of the mass (grip, lowest gear), then what
    // the power gives at this speed, less the resistance; nothing past the limiter.
    int Available() const {
        const std::int64_t launch = m_launch;
        const std::int64_t power = m_speed > 0 ? m_powerPerMass / m_speed : launch;
        int best = static_cast<int>(std::min(launch, power)) - Resistance();
        if (m_limiter > 0) {
            const int ramp = KmhToMms(2);
            if (m_speed >= m_limiter) {
                best = std::min(best, 0);
            } else if (m_speed > m_limiter - ramp) {
                best = best * (m_limiter - m_speed) / ramp;
            }
        }
        return best;
    }

    // One half-second. The acceleration follows the command no faster than the jerk allows
    // (a reflex braking much faster); a gear change interrupts the pull.
    void Step(int command, int jerkFactor = 1) {
        const int ceiling = Available();
        const int wanted = std::clamp(command, -m_spec.emergencyBrakeMms2.hi, ceiling);
        if (m_shiftLeft > 0) {
            --m_shiftLeft;
            m_accel = m_spec.shiftPermille > 0 ? std::max(wanted, 0) * m_spec.shiftPermille / 1000
                                               : -Resistance();
        } else {
            const int step = m_jerk * jerkFactor / 2;
            m_accel += std::clamp(wanted - m_accel, -step, step);
            m_accel = std::min(m_accel, std::max(ceiling, -Resistance()));
        }
        int next = m_speed + m_accel / 2;
        if (m_limiter > 0) {
            next = std::min(next, m_limiter);
        }
        if (next <= 0) {
            next = 0;
            m_accel = std::max(m_accel, 0);
        }
        Record(next);
        ChangeGear();
    }

    // The distance is the mean of the speeds at both ends times half a second; the remainder
    // below a centimetre carries over.
    void Record(int next) {
        m_carry += m_speed + next;  // quarter millimetres
        m_pos += (m_speed + next) / 4;
        const int sample = m_carry / 40;
        m_carry %= 40;
        m_speed = next;
        m_drivenSinceRest += next > 0 ? 1 : 0;
        if (m_dropoutAt != 0 && Size() >= m_dropoutAt && next > 0) {
            m_dropout = static_cast<int>(m_rng.Uniform(2, 30));  // a loose sensor contact
            m_dropoutAt = 0;
        }
        m_samples.push_back(m_dropout > 0 ? kNoSample : static_cast<std::uint16_t>(sample));
        if (m_dropout > 0) {
            --m_dropout;
        }
        if (next == 0) {
            m_carry = 0;
        }
    }

    void ChangeGear() {
        const auto& shifts = m_spec.shiftKmh;
        if (m_gear < shifts.size() && shifts[m_gear] > 0 && m_accel > 0 &&
            m_speed >= KmhToMms(shifts[m_gear])) {
            ++m_gear;
            m_shiftLeft = m_spec.shiftHalfSeconds;
        }
        while (m_gear > 0 && m_speed < KmhToMms(shifts[m_gear - 1]) - KmhToMms(4)) {
            --m_gear;
        }
    }

    // --- The driver ------------------------------------------------------------------------

    int RoadLimitKmh(RoadType road) const {
        switch (road) {
            case RoadType::City:
                return m_setting.roads.cityKmh;
            case RoadType::Arterial:
                return m_setting.roads.arterialKmh;
            case RoadType::Motorway:
                break;
        }
        const int own = m_spec.motorwayLimitKmh;
        return own > 0 ? std::min(own, m_setting.roads.motorwayKmh) : m_setting.roads.motorwayKmh;
    }

    // The speed the driver holds on this section: a share of the limit (slower in dense
    // traffic), well above it on a careless stretch, never past the limiter.
    void SetRoad(RoadType road) {
        const int limit = RoadLimitKmh(road);
        int permille = Draw(m_rng, m_traits.cruisePermille);
        if (road == RoadType::City) {
            permille = permille * static_cast<int>(m_rng.Uniform(700, 1000)) / 1000;
        } else if (road == RoadType::Arterial) {
            permille = permille * static_cast<int>(m_rng.Uniform(850, 1000)) / 1000;
        }
        if (road != RoadType::City && m_rng.Chance(m_traits.speedingPermille)) {
            permille = static_cast<int>(m_rng.Uniform(1150, 1350));
        }
        m_cap = m_limiter > 0 ? m_limiter - KmhToMms(1) : KmhToMms(190);
        m_base = std::clamp(KmhToMms(limit) * permille / 1000, KmhToMms(15), m_cap);
        m_target = m_base;
    }

    std::int64_t SectionLength(RoadType road) {
        switch (road) {
            case RoadType::City:
                return m_rng.Uniform(1000, 4000) * kMetre;
            case RoadType::Arterial:
                return m_rng.Uniform(3000, 12000) * kMetre;
            case RoadType::Motorway:
                break;
        }
        return m_rng.Uniform(10'000, 60'000) * kMetre;
    }

    static constexpr std::int64_t kNever = INT64_MAX / 4;

    std::int64_t LightSpacing(RoadType road) {
        switch (road) {
            case RoadType::City:
                return m_rng.Uniform(250, 700) * kMetre;
            case RoadType::Arterial:
                return m_rng.Uniform(800, 2500) * kMetre;
            case RoadType::Motorway:
                break;
        }
        return kNever;
    }

    std::int64_t ServiceSpacing(RoadType road) {
        const Range every = m_spec.serviceStopEveryM;
        if (every.hi == 0 || road == RoadType::Motorway) {
            return kNever;
        }
        const int factor = road == RoadType::City ? 1 : 3;
        return m_rng.Uniform(every.lo, every.hi) * factor * kMetre;
    }

    std::int64_t SlowdownSpacing(RoadType road) {
        switch (road) {
            case RoadType::City:
                return m_rng.Uniform(600, 2000) * kMetre;
            case RoadType::Arterial:
                return m_rng.Uniform(1500, 4000) * kMetre;
            case RoadType::Motorway:
                break;
        }
        return m_rng.Uniform(8000, 25000) * kMetre;
    }

    std::int64_t RestDue() { return m_rng.Uniform(100 * 60, 115 * 60) * 2; }

    // Distance to the next surprise in traffic: a harsh braking, now and then a full one.
    std::int64_t NextSurpriseDistance() {
        const int perTenThousandKm = m_traits.harshPer1000Km * 10 + m_traits.emergencyPer10000Km;
        if (perTenThousandKm <= 0) {
            return kNever;
        }
        const std::int64_t mean = 10'000'000'000LL / perTenThousandKm;  // mm
        return m_pos + m_rng.Uniform(mean / 10, mean * 2);
    }

    int ServiceDecel() {
        const Range share = BrakeShare(m_setting.style);
        return Between(m_spec.serviceBrakeMms2, Draw(m_rng, share));
    }

    // Pulling away, catching up after slow traffic, holding the speed: the pedal is chosen
    // at every new pull and eased off near the wanted speed; holding, the speed wanders a
    // little around a target that itself drifts by a km/h or two.
    int DriveCommand() {
        const int gap = m_target - m_speed;
        if (gap > KmhToMms(4)) {
            if (!m_pulling) {
                // Catching up with the traffic is gentler than pulling away from a stop.
                m_pulling = true;
                m_pedal = Draw(m_rng, m_traits.pedalPermille) * (m_speed > 0 ? 3 : 4) / 4;
            }
            return std::min(m_pedal * std::max(Available(), 0) / 1000, gap / 2 + 150);
        }
        m_pulling = false;
        if (--m_wobbleLeft <= 0) {
            m_wobble = static_cast<int>(m_rng.Uniform(-m_spec.wobbleMms2, m_spec.wobbleMms2));
            m_wobbleLeft = static_cast<int>(m_rng.Uniform(4, 12));
        }
        if (--m_driftLeft <= 0) {
            m_target = std::clamp(m_target + static_cast<int>(m_rng.Uniform(-400, 400)),
                                  m_base - KmhToMms(3), std::min(m_base + KmhToMms(3), m_cap));
            m_driftLeft = static_cast<int>(m_rng.Uniform(20, 40));
        }
        return std::clamp(gap / 4, -700, 700) + m_wobble;
    }

    // Braking towards a stop; below the release speed the driver eases off so the vehicle
    // settles gently (unless braking hard right to the end).
    int BrakeCommand(int decel, int releaseMms) const {
        if (m_speed < releaseMms) {
            return -std::max(kLastBrakeMms2, decel * m_speed / releaseMms);
        }
        return -decel;
    }

    std::int64_t BrakingDistance(int decel) const {
        const std::int64_t v = m_speed;
        return v * v / (2 * decel) + v * decel / (2 * std::max(m_jerk, 1));
    }

    void DriveStep() {
        if (m_speed > KmhToMms(25) && m_pos >= m_nextSurprise) {
            Surprise();
            return;
        }
        Step(DriveCommand());
    }

    void DriveUntil(std::int64_t at) {
        while (m_pos < at && !Full()) {
            DriveStep();
        }
    }

    // Drives on and brakes at decel so as to stop at the line.
    void StopAt(std::int64_t line, int decel, int releaseMms) {
        bool braking = false;
        while (m_samples.size() < kMaxSamples) {
            braking = braking || line - m_pos <= BrakingDistance(decel);
            if (!braking) {
                DriveStep();
                continue;
            }
            if (m_speed == 0) {
                break;
            }
            // Easing off the brake is quick.
            Step(BrakeCommand(decel, releaseMms), m_speed < releaseMms ? 4 : 1);
        }
        m_pulling = false;
        m_accel = 0;
    }

    // Most stops are braked in good time. A careless driver brakes late and hard, now and then
    // to the very end.
    void BrakedStop(std::int64_t line) {
        if (m_rng.Chance(m_traits.lateBrakePermille)) {
            HardStop(line, m_rng.Chance(150));
        } else {
            StopAt(line, ServiceDecel(), KmhToMms(static_cast<int>(m_rng.Uniform(8, 14))));
        }
    }

    // Braking hard; eased off early enough to settle gently, or held to the very end.
    void HardStop(std::int64_t line, bool toTheEnd) {
        const int decel = Draw(m_rng, m_spec.lateBrakeMms2);
        const int release = toTheEnd ? KmhToMms(Draw(m_rng, {3, 5}))
                                     : std::max(KmhToMms(Draw(m_rng, {8, 14})), decel * 3 / 2);
        StopAt(line, decel, release);
    }

    void Light(RoadType road, std::int64_t line) {
        // A light that turns as the vehicle comes close makes anyone brake hard.
        const int outcome = static_cast<int>(m_rng.Uniform(0, 999));
        if (outcome >= 500) {  // green
            DriveUntil(line);
            return;
        }
        if (outcome < 50) {  // amber just ahead: a hard stop, eased off at the end
            HardStop(line, false);
        } else {
            BrakedStop(line);
        }
        const Range wait = road == RoadType::City ? Range{15, 80} : Range{25, 100};
        Stand(Draw(m_rng, wait) * 2, true);
    }

    // A bus stop with people waiting, a fare getting in or out.
    void ServiceStop(std::int64_t line) {
        if (m_setting.vehicleClass == VehicleClass::Bus && m_rng.Chance(150)) {
            DriveUntil(line);  // nobody waiting, nobody getting off
            return;
        }
        BrakedStop(line);
        Stand(Draw(m_rng, m_spec.serviceStopSeconds) * 2, true);
    }

    // Slow traffic ahead: down to a crawl or a slower flow for a while, then on.
    void SlowDown(RoadType road) {
        const bool motorway = road == RoadType::Motorway;
        const int to = motorway ? KmhToMms(static_cast<int>(m_rng.Uniform(40, 75)))
                                : m_base * static_cast<int>(m_rng.Uniform(350, 700)) / 1000;
        const int decel = ServiceDecel() * 2 / 3;
        while (m_speed > to + KmhToMms(1) && !Full()) {
            Step(-std::min(decel, std::max(150, (m_speed - to) / 2)));
        }
        const int base = m_base;
        m_base = std::min(to, m_base);
        m_target = m_base;
        const int hold = motorway ? static_cast<int>(m_rng.Uniform(60, 360))
                                  : static_cast<int>(m_rng.Uniform(10, 40));
        for (int i = 0; i < hold && !Full(); ++i) {
            Step(DriveCommand());
        }
        m_base = base;
        m_target = base;
    }

    // Someone cuts in, a pedestrian steps out: a reflex braking for a second or two; rarely
    // a full braking to a standstill.
    void Surprise() {
        const int all = m_traits.harshPer1000Km * 10 + m_traits.emergencyPer10000Km;
        const bool emergency = m_rng.Uniform(0, all - 1) < m_traits.emergencyPer10000Km;
        m_nextSurprise = NextSurpriseDistance();
        m_pulling = false;
        if (emergency) {
            const int decel = Draw(m_rng, m_spec.emergencyBrakeMms2);
            while (m_speed > 0 && m_samples.size() < kMaxSamples) {
                Step(-decel, 4);
            }
            Stand(static_cast<int>(m_rng.Uniform(4, 20)), true);
            return;
        }
        const int decel = Draw(m_rng, m_spec.harshBrakeMms2);
        const int halfSeconds = static_cast<int>(m_rng.Uniform(4, 8));
        for (int i = 0; i < halfSeconds && m_speed > KmhToMms(10); ++i) {
            Step(-decel, 4);
        }
    }

    Prng& m_rng;
    const TripSetting& m_setting;
    const VehicleSpec& m_spec;
    const StyleTraits& m_traits;
    int m_jerk;  // mm/s^3
    int m_mass = 0;
    int m_limiter = 0;                // mm/s, 0: none
    int m_launch = 0;                 // the launch limit at this mass, mm/s^2
    std::int64_t m_powerPerMass = 0;  // power / mass, so that power / (mass * v) = this / v
    std::int64_t m_airDivisor = 1;    // v^2 / this = air drag
    std::vector<std::uint16_t> m_samples;
    std::size_t m_wanted = 0;

    int m_speed = 0;         // mm/s
    int m_accel = 0;         // mm/s^2
    std::int64_t m_pos = 0;  // mm since the trip started
    int m_carry = 0;
    std::size_t m_gear = 0;
    int m_shiftLeft = 0;
    std::size_t m_dropoutAt = 0;
    int m_dropout = 0;

    int m_base = 0;    // the speed held on this section, mm/s
    int m_target = 0;  // that speed as it drifts
    int m_cap = 0;
    bool m_pulling = false;
    int m_pedal = 0;  // permille of the available acceleration on this pull
    int m_wobble = 0;
    int m_wobbleLeft = 0;
    int m_driftLeft = 0;
    std::int64_t m_nextSurprise = 0;
    std::int64_t m_drivenSinceRest = 0;  // half-seconds moving since the last break
    std::int64_t m_restDue = 0;
};

}  // namespace

std::vector<std::uint16_t> DriveTrip(Prng& rng, int minimumSeconds, const TripSetting& setting,
                                     TripEnding ending) {
    if (ending == TripEnding::ByChance) {
        ending = rng.Chance(setting.habits.endStandstillPermille) ? TripEnding::Standstill
                                                                  : TripEnding::Short;
    }
    TripBuilder trip(rng, setting);
    trip.Stand(static_cast<int>(rng.Uniform(4, 40)), true);
    trip.SetWanted(static_cast<std::size_t>(std::max(minimumSeconds, 0)) * 2);
    RoadType road = RoadType::City;
    while (!trip.Full()) {
        trip.Section(road);
        if (!trip.Full()) {
            trip.BetweenSections();
        }
        road = trip.NextRoad(road);
    }
    trip.Park();
    if (ending == TripEnding::Standstill) {
        trip.Stand(static_cast<int>(rng.Uniform(1230, 1800)), true);
    } else {
        trip.Stand(static_cast<int>(rng.Uniform(4, 100)), true);
    }
    return trip.Take();
}

}  // namespace vantrel::datagen
