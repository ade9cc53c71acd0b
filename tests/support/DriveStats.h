// SPDX-License-Identifier: GPL-3.0-or-later
// How a run of half-second samples moves, measured as a fleet manager would look at a
// recorder's speed curve: the top speed, the time of every launch from standstill to 60 km/h,
// and the change of speed over one second wherever the vehicle moves. For the tests of the
// generator and of the demo's day sample files; written from the sample's units alone.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vantrel::test {

struct DriveStats {
    double maxKmh = 0.0;
    double km = 0.0;
    // Seconds from the last standstill sample to the first at 60 km/h or more, for launches
    // that get there in one go (the speed never falls more than 3 km/h below its best so far,
    // and it takes at most two minutes).
    std::vector<double> zeroToSixty;
    // |speed - speed one second earlier| in km/h per second, at every sample where it and the
    // two before it exist and the vehicle moves at one end.
    std::vector<double> changes;

    void Add(std::span<const std::uint16_t> samples) {
        constexpr std::uint16_t kNone = 0xFFFF;
        std::ptrdiff_t launch = -1;
        double best = 0.0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const std::uint16_t s = samples[i];
            if (s == kNone) {
                launch = -1;
                continue;
            }
            const double kmh = Kmh(s);
            maxKmh = std::max(maxKmh, kmh);
            km += s / 100'000.0;
            if (i >= 2 && samples[i - 1] != kNone && samples[i - 2] != kNone &&
                (s > 0 || samples[i - 2] > 0)) {
                changes.push_back(std::fabs(kmh - Kmh(samples[i - 2])));
            }
            if (s == 0) {
                launch = static_cast<std::ptrdiff_t>(i);
                best = 0.0;
            } else if (launch >= 0) {
                best = std::max(best, kmh);
                const auto took = static_cast<std::ptrdiff_t>(i) - launch;
                if (kmh < best - 3.0 || took > 240) {
                    launch = -1;
                } else if (kmh >= 60.0) {
                    zeroToSixty.push_back(static_cast<double>(took) / 2.0);
                    launch = -1;
                }
            }
        }
    }

    static double Kmh(std::uint16_t sample) { return sample * 0.072; }

    // The p-th percentile (0-100) of the values, nearest rank; 0 for none.
    static double Percentile(std::vector<double> values, double p) {
        if (values.empty()) {
            return 0.0;
        }
        std::sort(values.begin(), values.end());
        const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * values.size()));
        return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
    }
};

}  // namespace vantrel::test
