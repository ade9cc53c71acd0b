// SPDX-License-Identifier: GPL-3.0-or-later
// The demo's drives as a fleet manager would judge them, read back from the demo's own files:
// the day sample files of every record (top speeds against the speed limiters, launches to
// 60 km/h, changes of speed per second) and the fleet summary of `vantrel-cli --demo summary
// --json` (events per 100 km in the published ranges, sudden starts and stops not the bulk,
// careful drivers below aggressive ones), and the special cases the demo keeps showing.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/analysis/RecordAnalysis.h"
#include "core/ini/IniFile.h"
#include "core/store/MgrTachoDB.h"
#include "tests/support/CliProcess.h"
#include "tests/support/DriveStats.h"
#include "tests/support/TempFolder.h"
#include "tools/demo/DemoEnvironment.h"

namespace vantrel::demo {
namespace {

using test::DriveStats;

// A row of the summary's JSON: its key and the numbers of the fields the tests read.
struct SummaryRow {
    std::string key;
    std::map<std::string, double> numbers;
};

double NumberAfter(const std::string& text, const std::string& field) {
    const std::size_t at = text.find("\"" + field + "\":");
    return at == std::string::npos ? -1.0 : std::atof(text.c_str() + at + field.size() + 3);
}

// The rows of `summary --json`: {"by":..,"rows":[{"key":"K",...},...],"total":{...}}.
std::vector<SummaryRow> ParseRows(const std::string& json) {
    std::vector<SummaryRow> rows;
    const std::string open = "{\"key\":\"";
    const std::size_t end = json.find("\"total\":");
    for (std::size_t at = json.find(open); at != std::string::npos && at < end;) {
        const std::size_t keyEnd = json.find('"', at + open.size());
        const std::size_t next = json.find(open, keyEnd);
        const std::string row = json.substr(keyEnd, std::min(next, end) - keyEnd);
        SummaryRow parsed{json.substr(at + open.size(), keyEnd - at - open.size()), {}};
        for (const char* field :
             {"distanceKm", "eventCount", "eventsPer100Km", "speeding", "long-speeding",
              "sudden-acceleration", "sudden-start", "sudden-deceleration", "sudden-stop"}) {
            parsed.numbers[field] = NumberAfter(row, field);
        }
        rows.push_back(parsed);
        at = next;
    }
    return rows;
}

class DemoDriving : public ::testing::Test {
protected:
    // One demo for every test: it takes some seconds to build.
    static void SetUpTestSuite() {
        s_home = std::make_unique<test::TempFolder>();
        s_paths = DemoPathsFor([](const std::string& name) -> std::optional<std::string> {
            if (name == "HOME") {
                return s_home->Folder("home");
            }
            return std::nullopt;
        });
        s_built = CreateDemo(s_paths);
    }
    static void TearDownTestSuite() { s_home.reset(); }

    void SetUp() override { ASSERT_TRUE(s_built.ok) << s_built.error; }

    static test::CliRun Cli(const std::vector<std::string>& args) {
        return test::RunVantrelCli(s_home->Folder(),
                                   {"LC_ALL=C.UTF-8", "HOME=" + s_home->Folder("home")}, args);
    }

    static std::string ClassOf(const std::string& vehicleNo) {
        for (const DemoVehicle& vehicle : DemoFleet()) {
            if (vehicle.vehicleNo == vehicleNo) {
                return vehicle.vehicleClass;
            }
        }
        return "";
    }

    static std::vector<std::string> Records() {
        CMgrTachoDB store(s_paths.backup);
        store.ScanRecords(s_paths.backup + "cda");
        return store.m_aRecordFiles;
    }

    // The path of a record's day sample file.
    static std::string DayFile(const std::string& record, const std::string& date) {
        return record.substr(0, record.size() - 4) + "_" + date + ".cda";
    }

    // The drives of every class, from the day sample files of the records.
    static std::map<std::string, DriveStats> StatsByClass() {
        std::map<std::string, DriveStats> stats;
        analysis::DaySampleReader reader;
        for (const std::string& record : Records()) {
            const analysis::RecordInfo info = analysis::ReadRecordInfo(record);
            for (const std::string& date : info.dates) {
                std::string error;
                EXPECT_TRUE(reader.Read(DayFile(record, date), &error)) << error;
                stats[ClassOf(info.vehicleNo)].Add(reader.Samples());
            }
        }
        return stats;
    }

    static inline std::unique_ptr<test::TempFolder> s_home;
    static inline DemoPaths s_paths;
    static inline DemoResult s_built;
};

TEST_F(DemoDriving, TheFleetIsTwoTrucksABusAndATaxiWithDriversOfEveryStyle) {
    const std::vector<DemoVehicle> fleet = DemoFleet();
    ASSERT_EQ(fleet.size(), s_built.deviceIds.size());
    std::multiset<std::string> classes;
    std::set<std::string> styles;
    for (std::size_t i = 0; i < fleet.size(); ++i) {
        EXPECT_EQ(fleet[i].deviceId, s_built.deviceIds[i]);
        classes.insert(fleet[i].vehicleClass);
        for (const auto& [driver, style] : fleet[i].drivers) {
            styles.insert(style);
        }
    }
    EXPECT_EQ(classes, (std::multiset<std::string>{"bus", "taxi", "truck", "truck"}));
    EXPECT_EQ(styles, (std::set<std::string>{"aggressive", "average", "calm"}));
}

// Heavy trucks carry a 90 km/h limiter and buses a 110 km/h one; a loaded truck needs far more
// than 15 s to 60 km/h; a truck's speed changes smoothly, braking included.
TEST_F(DemoDriving, DaySampleFilesMoveLikeTheVehicles) {
    const std::map<std::string, DriveStats> stats = StatsByClass();
    ASSERT_EQ(stats.size(), 3u);
    const DriveStats& trucks = stats.at("truck");
    const DriveStats& buses = stats.at("bus");
    EXPECT_LE(trucks.maxKmh, 95.0);
    EXPECT_GT(trucks.maxKmh, 80.0);  // they do reach the motorway
    EXPECT_LE(buses.maxKmh, 115.0);
    ASSERT_GE(trucks.zeroToSixty.size(), 50u);
    EXPECT_GE(DriveStats::Percentile(trucks.zeroToSixty, 50), 15.0);
    EXPECT_LE(DriveStats::Percentile(trucks.changes, 99), 6.0);
    // Buses and taxis are quicker, but no sports cars either.
    EXPECT_LT(DriveStats::Percentile(stats.at("taxi").zeroToSixty, 50),
              DriveStats::Percentile(buses.zeroToSixty, 50));
    EXPECT_LT(DriveStats::Percentile(buses.zeroToSixty, 50),
              DriveStats::Percentile(trucks.zeroToSixty, 50));
    EXPECT_GE(DriveStats::Percentile(stats.at("taxi").zeroToSixty, 50), 6.0);
}

// Trucks land at 5-45 events per 100 km, buses and taxis below 70 (the published 2021 figures
// of commercial drivers for all eleven behaviours: trucks 25.5-41.1, buses 37.6-64.7, taxis
// 51.7-67.0; six of them come from speed alone), and no vehicle's events are mostly sudden
// starts and stops.
TEST_F(DemoDriving, FleetSummaryLandsInThePublishedRanges) {
    const test::CliRun run = Cli({"--demo", "summary", "--by", "vehicle", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<SummaryRow> rows = ParseRows(run.out);
    ASSERT_EQ(rows.size(), 4u) << run.out;
    for (const SummaryRow& row : rows) {
        SCOPED_TRACE(row.key);
        const std::string vehicleClass = ClassOf(row.key);
        const double per100Km = row.numbers.at("eventsPer100Km");
        EXPECT_GT(row.numbers.at("distanceKm"), 1000.0);
        if (vehicleClass == "truck") {
            EXPECT_GE(per100Km, 5.0);
            EXPECT_LE(per100Km, 45.0);
        } else {
            EXPECT_TRUE(vehicleClass == "bus" || vehicleClass == "taxi") << vehicleClass;
            EXPECT_LT(per100Km, 70.0);
        }
        const double startsAndStops =
            row.numbers.at("sudden-start") + row.numbers.at("sudden-stop");
        EXPECT_LE(startsAndStops * 2, row.numbers.at("eventCount"));
    }
}

// In the summary by driver every calm driver lies well below every aggressive driver of the
// same class.
TEST_F(DemoDriving, CarefulDriversLieBelowAggressiveOnes) {
    const test::CliRun run = Cli({"--demo", "summary", "--by", "driver", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::map<std::string, double> perDriver;
    for (const SummaryRow& row : ParseRows(run.out)) {
        perDriver[row.key] = row.numbers.at("eventsPer100Km");
    }
    std::map<std::string, std::vector<double>> calm;
    std::map<std::string, std::vector<double>> aggressive;
    for (const DemoVehicle& vehicle : DemoFleet()) {
        for (const auto& [driver, style] : vehicle.drivers) {
            ASSERT_TRUE(perDriver.count(driver)) << driver;
            if (style == "calm") {
                calm[vehicle.vehicleClass].push_back(perDriver.at(driver));
            } else if (style == "aggressive") {
                aggressive[vehicle.vehicleClass].push_back(perDriver.at(driver));
            }
        }
    }
    int compared = 0;
    for (const auto& [vehicleClass, calmFigures] : calm) {
        for (const double careful : calmFigures) {
            for (const double hurried : aggressive[vehicleClass]) {
                EXPECT_LT(careful * 2, hurried) << vehicleClass;
                ++compared;
            }
        }
    }
    EXPECT_GE(compared, 2);
}

// The special cases stay: speeding (the hurried taxi driver on the expressway), records over
// several days, clock adjustments in the day summaries, trips across midnight.
TEST_F(DemoDriving, TheSpecialCasesStay) {
    const test::CliRun run = Cli({"--demo", "summary", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string total = run.out.substr(run.out.find("\"total\":"));
    EXPECT_GT(NumberAfter(total, "speeding"), 0.0);
    EXPECT_GT(NumberAfter(total, "long-speeding"), 0.0);

    bool severalDays = false;
    bool adjusted = false;
    for (const std::string& record : Records()) {
        const analysis::RecordInfo info = analysis::ReadRecordInfo(record);
        severalDays = severalDays || info.dates.size() >= 5;
        for (const std::string& date : info.dates) {
            const std::string day = DayFile(record, date);
            const ini::IniFile summary = ini::IniFile::Load(day.substr(0, day.size() - 4) + ".dat");
            adjusted = adjusted || !summary.GetString("CDA", "AdjustOldTime", "").empty();
        }
    }
    // Ordinary trips start by 22:30; a raw file of 23:15 or later is a trip into the next day.
    int acrossMidnight = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(s_paths.backup)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".dtc" && name.size() == 30 &&
            name.substr(20, 6) >= "231500") {
            ++acrossMidnight;
        }
    }
    EXPECT_TRUE(severalDays);
    EXPECT_TRUE(adjusted);
    EXPECT_GE(acrossMidnight, 4);  // one of every vehicle
}

}  // namespace
}  // namespace vantrel::demo
