// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-datagen: writes the SD card tree (or the recorder's storage) of a named scenario
// for a seed, for the demo and for trying imports by hand.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "tools/datagen/CardWriter.h"
#include "tools/datagen/ExpectedTotals.h"
#include "tools/datagen/Generator.h"

namespace {

using namespace vantrel::datagen;

struct Options {
    std::string scenario = "week";
    std::uint64_t seed = 1;
    int days = 0;  // 0: as the scenario says
    std::optional<VehicleClass> vehicleClass;
    std::optional<DriverStyle> style;
    bool recorder = false;
    bool summary = false;
    std::string folder;
};

void PrintUsage() {
    std::printf(
        "Usage: vantrel-datagen [options] <folder>\n"
        "  --scenario NAME  scenario to generate (default week; see --list)\n"
        "  --seed N         seed of the random data, 0 to 18446744073709551615 (default 1)\n"
        "  --days N         number of days instead of the scenario's, 1 to 3660\n"
        "  --class CLASS    vehicle: truck, bus, taxi or car (default: the scenario's)\n"
        "  --style STYLE    every driver calm, average or aggressive (default: the scenario's)\n"
        "  --recorder       write the recorder's storage instead of an SD card\n"
        "  --summary        print the expected totals of every record\n"
        "  --list           list the scenarios\n"
        "\n"
        "The scenarios truck, bus, taxi and car are a fortnight of one vehicle of that class with\n"
        "a calm, an average and an aggressive driver in turn; the others are a heavy truck unless\n"
        "--class says otherwise (west: a car).\n");
}

// Digits only (no sign, no blanks), within 64 bits.
bool ParseNumber(std::string_view text, std::uint64_t& value) {
    if (text.empty() || text.size() > 20) {
        return false;
    }
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10) {
            return false;
        }
        value = value * 10 + digit;
    }
    return true;
}

int BadValue(const char* option, const char* value, const char* expected) {
    std::fprintf(stderr, "vantrel-datagen: %s '%s' is not %s\n", option, value, expected);
    return 2;
}

// 0: parsed; 1: stop with success (help, list); 2: error.
int ParseArguments(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool valueOption = arg == "--scenario" || arg == "--seed" || arg == "--days" ||
                                 arg == "--class" || arg == "--style";
        if (valueOption && i + 1 >= argc) {
            std::fprintf(stderr, "vantrel-datagen: %s needs a value\n", argv[i]);
            return 2;
        }
        const char* value = valueOption ? argv[i + 1] : "";
        i += valueOption ? 1 : 0;
        std::uint64_t number = 0;
        if (arg == "--help" || arg == "-h") {
            PrintUsage();
            return 1;
        } else if (arg == "--list") {
            for (const std::string& name : ScenarioNames()) {
                std::printf("%s\n", name.c_str());
            }
            return 1;
        } else if (arg == "--scenario") {
            options.scenario = value;
        } else if (arg == "--seed") {
            if (!ParseNumber(value, number)) {
                return BadValue("--seed", value, "a whole number from 0 to 18446744073709551615");
            }
            options.seed = number;
        } else if (arg == "--days") {
            if (!ParseNumber(value, number) || number < 1 || number > 3660) {
                return BadValue("--days", value, "a whole number from 1 to 3660");
            }
            options.days = static_cast<int>(number);
        } else if (arg == "--class") {
            options.vehicleClass = ParseVehicleClass(value);
            if (!options.vehicleClass) {
                return BadValue("--class", value, "truck, bus, taxi or car");
            }
        } else if (arg == "--style") {
            options.style = ParseDriverStyle(value);
            if (!options.style) {
                return BadValue("--style", value, "calm, average or aggressive");
            }
        } else if (arg == "--recorder") {
            options.recorder = true;
        } else if (arg == "--summary") {
            options.summary = true;
        } else if (!arg.empty() && arg[0] != '-' && options.folder.empty()) {
            options.folder = arg;
        } else {
            std::fprintf(stderr, "vantrel-datagen: unexpected argument '%s'\n", argv[i]);
            return 2;
        }
    }
    if (options.folder.empty()) {
        PrintUsage();
        return 2;
    }
    return 0;
}

void PrintSummary(const CardData& card) {
    const ExpectedTotals totals = ComputeExpectedTotals(card);
    for (const RecordTotals& r : totals.records) {
        std::printf("record %d  %s  %s  %s  days %d  %.1f km  %u half-seconds  max %u at %s\n",
                    r.recordIndex, FormatStamp(r.stampTime).c_str(), r.driverName.c_str(),
                    r.drivingDates.c_str(), r.dayCount,
                    static_cast<double>(r.totals.sum) / 100000.0, r.totals.count,
                    r.totals.maxSample, FormatStampMs(r.totals.maxTime).c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (const int parsed = ParseArguments(argc, argv, options); parsed != 0) {
        return parsed == 1 ? 0 : 2;
    }
    std::optional<Scenario> scenario = NamedScenario(options.scenario);
    if (!scenario) {
        std::fprintf(stderr, "vantrel-datagen: no scenario named '%s' (see --list)\n",
                     options.scenario.c_str());
        return 2;
    }
    if (options.days > 0) {
        scenario->days = options.days;
    }
    if (options.vehicleClass) {
        scenario->vehicleClass = *options.vehicleClass;
    }
    if (options.style) {
        scenario->driverStyles.assign(scenario->drivers.size(), *options.style);
    }
    std::string error;
    const std::optional<CardData> card = GenerateCard(*scenario, options.seed, &error);
    if (!card) {
        std::fprintf(stderr, "vantrel-datagen: %s\n", error.c_str());
        return 2;
    }
    const WriteResult written = options.recorder ? WriteRecorderStorage(*card, options.folder)
                                                 : WriteSdCard(*card, options.folder);
    if (!written.ok) {
        std::fprintf(stderr, "vantrel-datagen: %s\n", written.error.c_str());
        return 1;
    }
    std::printf("%s: %zu .dtc files (%zu bytes) of recorder %s (%s) and system.log in %s\n",
                scenario->name.c_str(), card->files.size(), card->TotalDtcBytes(),
                card->DeviceIdText().c_str(),
                std::string(VehicleClassName(scenario->vehicleClass)).c_str(),
                options.folder.c_str());
    if (options.summary) {
        PrintSummary(*card);
    }
    return 0;
}
