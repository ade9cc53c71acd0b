// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/demo/DemoEnvironment.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/analysis/AnalysisProfile.h"
#include "core/app/AppSettings.h"
#include "core/lang/MgrLanguage.h"
#include "core/store/MgrTachoDB.h"
#include "tools/datagen/CardWriter.h"
#include "tools/datagen/Generator.h"
#include "tools/datagen/Scenario.h"

namespace vantrel::demo {
namespace fs = std::filesystem;

namespace {

constexpr const char* kCompleteMarker = "DEMO";
constexpr const char* kBuildingMarker = "BUILDING";

// Device numbers of the demo's two drives; no real disk uses major 240 (local/experimental).
constexpr const char* kRootDevice = "240:0";
constexpr const char* kCardDevice = "240:1";

std::string Variable(const EnvironmentLookup& env, const char* name) {
    const std::optional<std::string> value = env(name);
    return value && !value->empty() && value->front() == '/' ? *value : std::string();
}

bool WriteText(const fs::path& path, const std::string& text) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    return !file.fail();
}

// The demo's fleet over March 2015: two heavy trucks, a bus and a taxi, each with drivers of
// different styles, so that the fleet summary has careful and hurried drivers to tell apart.
// Each vehicle's class goes into the demo's Analysis.ini, so the analysis judges it by its own
// thresholds.
struct FleetVehicle {
    datagen::Scenario month;
    enum class Rest { None, Card, Recorder } rest = Rest::None;  // where its next days are
};

// The first truck: the generator's month as it is (three drivers, a record every week, the
// clock set forward one day and put back to true time another, a trip across midnight, a file
// not closed normally). Its SD card holds the days after the month.
datagen::Scenario FirstTruck() {
    datagen::Scenario s = *datagen::NamedScenario("month");
    s.name = "demo-truck-1";
    s.vehicleNo = "경기 91사 4827";
    s.driverStyles = {datagen::DriverStyle::Average, datagen::DriverStyle::Calm,
                      datagen::DriverStyle::Aggressive};
    return s;
}

// A city and intercity bus working shifts of several trips a day, with records of ten days and
// its clock synchronised once. The emulated recorder holds its days after the month.
datagen::Scenario Bus() {
    datagen::Scenario s = *datagen::NamedScenario("month");
    s.name = "demo-bus";
    s.deviceId = {0x3C, 0x4D, 0x5E};
    s.vehicleNo = "서울 74자 3051";
    s.vehicleClass = datagen::VehicleClass::Bus;
    s.drivers = {"정하은", "강도윤"};
    s.driverStyles = {datagen::DriverStyle::Calm, datagen::DriverStyle::Average};
    s.newRecordEveryDays = 10;
    s.minTripsPerDay = 3;
    s.maxTripsPerDay = 5;
    s.minTripMinutes = 40;
    s.maxTripMinutes = 110;
    s.restDayPermille = 80;
    s.quirks = {{{5, 0}, datagen::FileQuirk::CrossesMidnight},
                {{14, 1}, datagen::FileQuirk::EndsInStandstill}};
    s.clockAdjustments = {{18, 360, 95, datagen::kEventClockSync, true, false, false}};
    return s;
}

// The second truck, on long runs with an aggressive and an average driver.
datagen::Scenario SecondTruck() {
    datagen::Scenario s = *datagen::NamedScenario("month");
    s.name = "demo-truck-2";
    s.deviceId = {0x5E, 0x6F, 0x70};
    s.vehicleNo = "부산 87바 1294";
    s.drivers = {"최유진", "윤지호"};
    s.driverStyles = {datagen::DriverStyle::Aggressive, datagen::DriverStyle::Average};
    s.minTripMinutes = 60;
    s.maxTripMinutes = 240;
    s.maxTripsPerDay = 3;
    s.quirks = {{{11, 0}, datagen::FileQuirk::CrossesMidnight}};
    s.clockAdjustments.clear();
    return s;
}

// A taxi on long shifts in town and now and then on the expressway, where its hurried driver
// speeds.
datagen::Scenario Taxi() {
    datagen::Scenario s = *datagen::NamedScenario("month");
    s.name = "demo-taxi";
    s.deviceId = {0x7A, 0x8B, 0x9C};
    s.vehicleNo = "서울 32바 5508";
    s.vehicleClass = datagen::VehicleClass::Taxi;
    s.drivers = {"조민서", "장예준", "권태식"};
    s.driverStyles = {datagen::DriverStyle::Average, datagen::DriverStyle::Aggressive,
                      datagen::DriverStyle::Calm};
    s.newRecordEveryDays = 10;
    s.minTripsPerDay = 2;
    s.maxTripsPerDay = 3;
    s.minTripMinutes = 60;
    s.maxTripMinutes = 180;
    s.quirks = {{{20, 1}, datagen::FileQuirk::CrossesMidnight}};
    s.clockAdjustments.clear();
    return s;
}

// In the order of the imports: the record list shows the last import first, so the second
// truck's long runs head it (and the README's pictures).
std::vector<FleetVehicle> Fleet() {
    return {{FirstTruck(), FleetVehicle::Rest::Card},
            {Bus(), FleetVehicle::Rest::Recorder},
            {Taxi(), FleetVehicle::Rest::None},
            {SecondTruck(), FleetVehicle::Rest::None}};
}

// The days after the month: what the card and the recorder still hold.
datagen::Scenario FollowingDays(datagen::Scenario s) {
    s.name += "-april";
    s.startDate = {2015, 4, 1};
    s.days = 5;
    s.newRecordEveryDays = 0;
    s.restDayPermille = 0;
    s.quirks.clear();
    s.clockAdjustments.clear();
    s.recordBreaks = {{{0, 0}, 0, {}}};
    return s;
}

std::optional<datagen::CardData> Generate(const datagen::Scenario& scenario, std::string& error) {
    std::optional<datagen::CardData> card = datagen::GenerateCard(scenario, kDemoSeed, &error);
    if (!card) {
        error = scenario.name + ": " + error;
    }
    return card;
}

// A mount table with the root on a fixed disk and the card folder on a removable one, and the
// block device folder that classifies them.
bool WriteDrives(const DemoPaths& paths) {
    const fs::path block(paths.sysBlock);
    bool ok = WriteText(block / "demo0/dev", std::string(kRootDevice) + "\n") &&
              WriteText(block / "demo0/removable", "0\n") &&
              WriteText(block / "demo0/size", "41943040\n") &&
              WriteText(block / "demo1/dev", std::string(kCardDevice) + "\n") &&
              WriteText(block / "demo1/removable", "1\n") &&
              WriteText(block / "demo1/size", "15523840\n");
    std::string card = paths.card;
    card.pop_back();
    std::string escaped;
    for (const char c : card) {
        switch (c) {
            case ' ':
                escaped += "\\040";
                break;
            case '\t':
                escaped += "\\011";
                break;
            case '\n':
                escaped += "\\012";
                break;
            case '\\':
                escaped += "\\134";
                break;
            default:
                escaped += c;
        }
    }
    const std::string table = std::string("21 1 ") + kRootDevice +
                              " / / rw,relatime shared:1 - ext4 /dev/demo0 rw\n"
                              "22 21 " +
                              kCardDevice + " / " + escaped +
                              " rw,nosuid,nodev,relatime shared:2 - vfat /dev/demo1 rw\n";
    return ok && WriteText(paths.mountInfo, table);
}

// Only a folder that a demo build made may be removed.
bool RemoveEarlierDemo(const DemoPaths& paths, std::string& error) {
    std::error_code ec;
    const fs::path root(paths.root);
    if (!fs::exists(root, ec)) {
        return true;
    }
    if (!fs::exists(root / kCompleteMarker, ec) && !fs::exists(root / kBuildingMarker, ec) &&
        !fs::is_empty(root, ec)) {
        error = "the folder " + paths.root + " exists and is not a demo; it is left alone";
        return false;
    }
    fs::remove_all(root, ec);
    if (ec) {
        error = "cannot remove the earlier demo in " + paths.root + ": " + ec.message();
        return false;
    }
    return true;
}

// Analysis.ini beside the demo's App.ini, with the class of every vehicle of the fleet.
bool StoreVehicleClasses(const std::string& appIni, const std::vector<datagen::CardData>& months) {
    analysis::ProfileFile profiles =
        analysis::ProfileFile::Load(analysis::ProfilePathBeside(appIni));
    for (const datagen::CardData& month : months) {
        const auto vehicleClass =
            analysis::ParseVehicleClass(datagen::VehicleClassName(month.scenario.vehicleClass));
        if (!vehicleClass || !profiles.SetVehicleClass(month.scenario.vehicleNo, *vehicleClass)) {
            return false;
        }
    }
    return true;
}

std::string ImportStaged(CMgrTachoDB& store, const datagen::CardData& card, const fs::path& stage) {
    const datagen::WriteResult written = datagen::WriteSdCard(card, stage);
    if (!written.ok) {
        return written.error;
    }
    const ImportResult result = store.ImportFromSdCard(stage.generic_string());
    std::error_code ec;
    fs::remove_all(stage, ec);
    if (result.status != ImportStatus::Completed || result.writeFailures != 0) {
        return "the import of the generated month of " + card.DeviceIdText() + " failed";
    }
    return {};
}

}  // namespace

std::vector<DemoVehicle> DemoFleet() {
    std::vector<DemoVehicle> fleet;
    for (const FleetVehicle& vehicle : Fleet()) {
        const datagen::Scenario& s = vehicle.month;
        DemoVehicle described{datagen::DeviceIdText(s.deviceId),
                              s.vehicleNo,
                              std::string(datagen::VehicleClassName(s.vehicleClass)),
                              {}};
        for (std::size_t i = 0; i < s.drivers.size(); ++i) {
            described.drivers.emplace_back(
                s.drivers[i], datagen::DriverStyleName(s.StyleOf(static_cast<int>(i))));
        }
        fleet.push_back(std::move(described));
    }
    return fleet;
}

DemoPaths DemoPathsFor(const EnvironmentLookup& env) {
    std::string base = Variable(env, "XDG_CACHE_HOME");
    if (base.empty()) {
        const std::string home = Variable(env, "HOME");
        base = home.empty() ? Variable(env, "XDG_RUNTIME_DIR") : JoinPath(home, ".cache");
    }
    DemoPaths paths;
    if (base.empty()) {
        return paths;
    }
    paths.root = JoinPath(base, "vantrel-demo/");
    paths.configHome = paths.root + "config/";
    paths.documents = paths.root + "Documents/";
    paths.backup = paths.documents + "Halvik/Korvut/dtacho/";
    paths.card = paths.root + "card/";
    paths.recorder = paths.root + "recorder/";
    paths.mountInfo = paths.root + "drives/mountinfo";
    paths.sysBlock = paths.root + "drives/block/";
    return paths;
}

EnvironmentLookup DemoEnvironmentLookup(const DemoPaths& paths, const EnvironmentLookup& env) {
    return [paths, env](const std::string& name) -> std::optional<std::string> {
        if (name == "XDG_CONFIG_HOME") {
            return paths.configHome;
        }
        if (name == "XDG_DOCUMENTS_DIR") {
            return paths.documents;
        }
        return env(name);
    };
}

bool IsDemoComplete(const DemoPaths& paths) {
    std::error_code ec;
    return !paths.root.empty() && fs::is_regular_file(fs::path(paths.root) / kCompleteMarker, ec);
}

DemoResult CreateDemo(const DemoPaths& paths) {
    DemoResult result;
    result.paths = paths;
    if (paths.root.empty()) {
        result.error = "there is no cache folder for the demo (HOME is not set)";
        return result;
    }
    if (!RemoveEarlierDemo(paths, result.error)) {
        return result;
    }
    if (!WriteText(fs::path(paths.root) / kBuildingMarker, "")) {
        result.error = "cannot create the demo folder " + paths.root;
        return result;
    }

    std::vector<datagen::CardData> months;
    std::optional<datagen::CardData> card;
    std::optional<datagen::CardData> device;
    for (const FleetVehicle& vehicle : Fleet()) {
        std::optional<datagen::CardData> month = Generate(vehicle.month, result.error);
        if (!month) {
            return result;
        }
        result.deviceIds.push_back(month->DeviceIdText());
        months.push_back(std::move(*month));
        if (vehicle.rest != FleetVehicle::Rest::None) {
            auto& rest = vehicle.rest == FleetVehicle::Rest::Card ? card : device;
            rest = Generate(FollowingDays(vehicle.month), result.error);
            if (!rest) {
                return result;
            }
        }
    }

    // The settings of the demo, seeded from the templates and defaulted below the demo's
    // documents folder, exactly as on a first start.
    const AppEnvironment environment = ResolveAppEnvironment(
        ExecutableFolder(), DemoEnvironmentLookup(paths, [](const std::string&) {
            return std::optional<std::string>();
        }));
    CMgrLanguage language(environment.resourceFolders);
    AppSettings settings(environment);
    settings.LoadSettings(language);
    if (settings.m_strBackupFolder != paths.backup || !settings.SaveSettings()) {
        result.error = "cannot write the demo's settings in " + paths.configHome;
        return result;
    }
    if (!WriteText(fs::path(paths.configHome) / "user-dirs.dirs",
                   "XDG_DOCUMENTS_DIR=\"" + paths.documents + "\"\n")) {
        result.error = "cannot write " + paths.configHome + "user-dirs.dirs";
        return result;
    }

    if (!StoreVehicleClasses(settings.m_strAppIni, months)) {
        result.error = "cannot write the demo's vehicle classes in " + paths.configHome;
        return result;
    }

    CMgrTachoDB store(paths.backup);
    store.SetUserName("Administrator");
    for (const datagen::CardData& month : months) {
        result.error = ImportStaged(store, month, fs::path(paths.root) / "staging");
        if (!result.error.empty()) {
            return result;
        }
    }
    store.ScanRecords(paths.backup + "cda");
    result.importedRecords = static_cast<int>(store.m_aRecordFiles.size());

    if (!card || !device) {
        result.error = "the demo's fleet has no vehicle for the card or the recorder";
        return result;
    }
    const datagen::WriteResult cardWritten = datagen::WriteSdCard(*card, paths.card);
    const datagen::WriteResult deviceWritten =
        datagen::WriteRecorderStorage(*device, paths.recorder);
    if (!cardWritten.ok || !deviceWritten.ok) {
        result.error = cardWritten.ok ? deviceWritten.error : cardWritten.error;
        return result;
    }
    if (!WriteDrives(paths)) {
        result.error = "cannot write the demo's drive tables in " + paths.root + "drives/";
        return result;
    }
    result.emulatorLibrary = FindEmulatorLibrary(ExecutableFolder());

    std::error_code ec;
    fs::rename(fs::path(paths.root) / kBuildingMarker, fs::path(paths.root) / kCompleteMarker, ec);
    if (ec) {
        result.error = "cannot finish the demo folder: " + ec.message();
        return result;
    }
    result.ok = true;
    return result;
}

std::string FindEmulatorLibrary(const std::string& exeFolder) {
    constexpr const char* kName = "libVantrelRecorderEmulator.so";
    std::vector<std::string> folders;
    if (!exeFolder.empty()) {
        folders.push_back(exeFolder);
        // An installed program: <prefix>/bin/vantrel and <prefix>/lib/vantrel/emulator/.
        const std::string data = DataFolderBesideBin(exeFolder);
        if (!data.empty()) {
            folders.push_back(data.substr(0, data.size() - std::string("share/vantrel/").size()) +
                              "lib/vantrel/emulator");
        }
    }
#ifdef VANTREL_PRIVATE_LIB_DIR
    folders.emplace_back(VANTREL_PRIVATE_LIB_DIR);
#endif
    for (const std::string& folder : folders) {
        const std::string path = JoinPath(folder, kName);
        std::error_code ec;
        if (fs::is_regular_file(path, ec)) {
            return path;
        }
    }
    return {};
}

void ExportDemoEnvironment(const DemoPaths& paths, const std::string& emulatorLibrary) {
    // Without the emulator no library is bound at all: the real device library must not
    // write a real recorder's files into the demo.
    ::setenv("VANTREL_PLUMEX", emulatorLibrary.empty() ? "/nonexistent" : emulatorLibrary.c_str(),
             1);
    ::setenv("VANTREL_EMU_STORAGE", paths.recorder.c_str(), 1);
    ::setenv("VANTREL_MOUNTINFO", paths.mountInfo.c_str(), 1);
    ::setenv("VANTREL_SYS_BLOCK", paths.sysBlock.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", paths.configHome.c_str(), 1);
}

DemoLock::DemoLock(const DemoPaths& paths) {
    if (paths.root.empty()) {
        return;
    }
    std::string lockPath = paths.root;
    lockPath.pop_back();
    lockPath += ".lock";
    std::error_code ec;
    fs::create_directories(fs::path(lockPath).parent_path(), ec);
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    m_fd = fd;
}

DemoLock::~DemoLock() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

}  // namespace vantrel::demo
