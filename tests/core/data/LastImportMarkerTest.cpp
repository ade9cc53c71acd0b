// SPDX-License-Identifier: GPL-3.0-or-later
// The marker's next value: the newest believable start of the files converted, with its file's
// closed-normally flag, never moving back. A header start more than a day from the file's
// name time, or more than a day ahead of the computer's clock, is not believed; the name time
// stands in for it when that is not in the future.
#include "core/data/LastImportMarker.h"

#include <gtest/gtest.h>

#include "core/util/TimeUtil.h"

namespace vantrel {
namespace {

std::int64_t At(int year, int month, int day, int hour) {
    return SystemTimeToSeconds(
        SystemTime{static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month), 0,
                   static_cast<std::uint16_t>(day), static_cast<std::uint16_t>(hour), 0, 0, 0});
}

MarkerFile File(const char* name, std::int64_t headerStart, bool closed = true) {
    return MarkerFile{std::string("/backup/VQ0A1B2C/dtc/201503/") + name,
                      static_cast<std::uint32_t>(headerStart), closed};
}

LastImport Marker(std::int64_t time, int normalClose = 1) {
    LastImport marker;
    marker.valid = true;
    marker.time = time;
    marker.normalClose = normalClose;
    return marker;
}

struct Case {
    const char* what;
    std::vector<MarkerFile> files;
    LastImport before;
    bool move;
    std::int64_t time;
    int normalClose;
    std::size_t implausible;
};

TEST(PlanLastImport, TakesOnlyBelievableTimesAndNeverMovesBack) {
    const std::int64_t now = At(2015, 4, 1, 12);
    const std::vector<Case> cases{
        {"the newest start, with its flag",
         {File("VQ0A1B2CDT_20150312_080000.dtc", At(2015, 3, 12, 8)),
          File("VQ0A1B2CDT_20150313_090000.dtc", At(2015, 3, 13, 9), false)},
         LastImport{},
         true,
         At(2015, 3, 13, 9),
         0,
         0},
        {"a start in 2089 stands back for its name",
         {File("VQ0A1B2CDT_20150312_080000.dtc", At(2015, 3, 12, 8)),
          File("VQ0A1B2CDT_20150313_090000.dtc", At(2089, 12, 31, 23))},
         LastImport{},
         true,
         At(2015, 3, 13, 9),
         1,
         1},
        {"a start a week before its name is not believed either",
         {File("VQ0A1B2CDT_20150313_090000.dtc", At(2015, 3, 6, 9))},
         LastImport{},
         true,
         At(2015, 3, 13, 9),
         1,
         1},
        {"a name and a start in the future move nothing",
         {File("VQ0A1B2CDT_20150420_090000.dtc", At(2015, 4, 20, 9))},
         LastImport{},
         false,
         0,
         1,
         1},
        {"an unset clock's start below the valid window, a name without a time",
         {File("VQ0A1B2CDT_unnamed.dtc", 86'400)},
         LastImport{},
         false,
         0,
         1,
         1},
        {"never back behind the marker",
         {File("VQ0A1B2CDT_20150312_080000.dtc", At(2015, 3, 12, 8))},
         Marker(At(2015, 3, 20, 0)),
         false,
         0,
         1,
         0},
        {"the same time again takes the new flag",
         {File("VQ0A1B2CDT_20150312_080000.dtc", At(2015, 3, 12, 8), true)},
         Marker(At(2015, 3, 12, 8), 0),
         true,
         At(2015, 3, 12, 8),
         1,
         0},
    };
    for (const Case& c : cases) {
        const MarkerPlan plan = PlanLastImport(c.files, c.before, now);
        EXPECT_EQ(plan.move, c.move) << c.what;
        if (c.move) {
            EXPECT_EQ(plan.time, static_cast<std::uint32_t>(c.time)) << c.what;
            EXPECT_EQ(plan.normalClose, c.normalClose) << c.what;
        }
        EXPECT_EQ(plan.implausible.size(), c.implausible) << c.what;
    }
}

}  // namespace
}  // namespace vantrel
