// SPDX-License-Identifier: GPL-3.0-or-later
// The vantrel-datagen program: writes the tree of a named scenario (the same bytes as the
// library, with the class and driver style asked for) and refuses unknown scenarios, stray
// arguments and values out of range with exit code 2, a message naming the option, and
// nothing written.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "tools/datagen/Generator.h"

namespace vantrel::datagen {
namespace {

namespace fs = std::filesystem;

struct DatagenRun {
    int status = -1;
    std::string err;
};

DatagenRun RunDatagen(const std::string& arguments) {
    const fs::path err = fs::temp_directory_path() /
                         ("vantrel_datagen_err_" + std::to_string(std::random_device{}()));
    const std::string command = std::string(VANTREL_BIN_DIR) + "/vantrel-datagen " + arguments +
                                " >/dev/null 2>" + err.string();
    const int status = std::system(command.c_str());
    std::ifstream in(err);
    DatagenRun run{
        WIFEXITED(status) ? WEXITSTATUS(status) : -1,
        std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}};
    fs::remove(err);
    return run;
}

fs::path TempRoot() {
    return fs::temp_directory_path() /
           ("vantrel_datagen_cli_" + std::to_string(std::random_device{}()));
}

TEST(VantrelDatagen, WritesTheScenarioAndRejectsBadArguments) {
    const fs::path root = TempRoot();
    ASSERT_EQ(RunDatagen("--scenario small --seed 9 --class bus --style aggressive --recorder " +
                         root.string())
                  .status,
              0);
    Scenario scenario = *NamedScenario("small");
    scenario.vehicleClass = VehicleClass::Bus;
    scenario.driverStyles = {DriverStyle::Aggressive};
    const CardData card = *GenerateCard(scenario, 9);
    for (const GeneratedFile& f : card.files) {
        std::ifstream in(root / "dtacho" / f.monthFolder / f.name, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                              std::istreambuf_iterator<char>()};
        EXPECT_EQ(bytes, f.Encode()) << f.name;
    }
    EXPECT_TRUE(fs::exists(root / "log" / "system.log"));
    EXPECT_FALSE(fs::exists(root / "dvr_config"));
    fs::remove_all(root);

    EXPECT_EQ(RunDatagen("--list").status, 0);
    EXPECT_EQ(RunDatagen("").status, 2);
    EXPECT_FALSE(fs::exists(root));
}

TEST(VantrelDatagen, OptionsOutOfRangeAreRefusedAndNothingIsWritten) {
    struct Case {
        std::string arguments;
        std::string said;  // part of the message on standard error
    } const cases[] = {
        {"--scenario nosuch", "no scenario named 'nosuch'"},
        {"--days 0", "--days '0' is not a whole number from 1 to 3660"},
        {"--days 3661", "--days '3661'"},
        {"--days -2", "--days '-2'"},
        {"--days 7x", "--days '7x'"},
        {"--class plane", "--class 'plane' is not truck, bus, taxi or car"},
        {"--class ''", "--class ''"},
        {"--style wild", "--style 'wild' is not calm, average or aggressive"},
        {"--seed -1", "--seed '-1' is not a whole number from 0 to 18446744073709551615"},
        {"--seed 18446744073709551616", "--seed '18446744073709551616'"},
        {"--seed ' 5'", "--seed ' 5'"},
        {"--seed x", "--seed 'x'"},
        // A special case of the scenario on a day that --days cuts away.
        {"--scenario features --days 2", "a special case names a trip outside the scenario"},
    };
    for (const Case& c : cases) {
        const fs::path root = TempRoot();
        const DatagenRun run = RunDatagen(c.arguments + " " + root.string());
        EXPECT_EQ(run.status, 2) << c.arguments;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << c.arguments << ": " << run.err;
        EXPECT_FALSE(fs::exists(root)) << c.arguments;
    }
    EXPECT_NE(RunDatagen("--days").err.find("--days needs a value"), std::string::npos);
    // The largest seed is a seed like any other.
    const fs::path root = TempRoot();
    EXPECT_EQ(RunDatagen("--scenario small --seed 18446744073709551615 " + root.string()).status,
              0);
    EXPECT_TRUE(fs::exists(root / "log" / "system.log"));
    fs::remove_all(root);
}

}  // namespace
}  // namespace vantrel::datagen
