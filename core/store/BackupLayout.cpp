// SPDX-License-Identifier: GPL-3.0-or-later
// Paths of the backup folder, the import's save time and the last-import marker.
#include "core/store/BackupLayout.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/app/TextCase.h"
#include "core/data/LastImportMarker.h"
#include "core/data/RecordFormat.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

std::string Join(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty() && path.back() != '/') {
        path.push_back('/');
    }
    path.append(name);
    return path;
}

}  // namespace

std::string DeviceFolder(std::string_view backup, std::string_view deviceId) {
    return Join(backup, deviceId) + "/";
}

std::string LastTimeFile(std::string_view backup, std::string_view deviceId) {
    return DeviceFolder(backup, deviceId) + "LastTime.ini";
}

std::string DtcCopyFolder(std::string_view backup, std::string_view deviceId,
                          std::string_view month) {
    return DeviceFolder(backup, deviceId) + "dtc/" + std::string(month) + "/";
}

std::string UsbDtcFolder(std::string_view backup, std::string_view deviceId,
                         std::string_view month) {
    return DeviceFolder(backup, deviceId) + "usbdtc/" + std::string(month) + "/";
}

std::string CdaFolder(std::string_view backup) {
    // Without a backup folder there is no cda folder (never one relative to the working
    // folder).
    return backup.empty() ? std::string() : Join(backup, "cda");
}

std::string ImportFolder(std::string_view backup, const SystemTime& start) {
    return CdaFolder(backup) + "/" + FormatStamp(start) + "/";
}

bool IsValidStamp(std::string_view stamp) {
    if (stamp.size() < 14) {
        return false;
    }
    for (std::size_t i = 0; i < 14; ++i) {
        if (std::isdigit(static_cast<unsigned char>(stamp[i])) == 0) {
            return false;
        }
    }
    SystemTime fields = ParseTimeStamp(stamp, 0);
    const std::int64_t seconds = SystemTimeToSeconds(fields);
    if (seconds < kMinValidSeconds || seconds > kMaxValidSeconds) {
        return false;
    }
    // Fields that only roll over into a date (month 13, minute 60) are not a stamp.
    SystemTime back = SecondsToSystemTime(seconds);
    back.wDayOfWeek = fields.wDayOfWeek = 0;
    back.wMilliseconds = fields.wMilliseconds = 0;
    return back == fields;
}

SafeFolder OpenDeviceFolder(const SafeFolder& backup, std::string_view deviceId, bool create) {
    if (!IsPlainName(deviceId)) {
        return SafeFolder();  // an id that is no folder name names no folder
    }
    if (backup.TypeOf(deviceId) == SafeFolder::EntryType::kMissing) {
        for (const SafeFolder::Entry& entry : backup.List()) {
            if (entry.type != SafeFolder::EntryType::kFile && EqualsNoCase(entry.name, deviceId)) {
                return backup.Open(entry.name, false);
            }
        }
    }
    return backup.Open(deviceId, create);
}

std::string ReadLastTimeMarker(std::string_view backup, std::string_view deviceId,
                               int& normalClose) {
    const SafeFolder root = SafeFolder::OpenRoot(std::string(backup), false);
    const LastImport marker = ReadLastImport(OpenDeviceFolder(root, deviceId, false));
    if (!marker.valid) {
        return std::string(kNoLastTime);
    }
    normalClose = marker.normalClose;
    return marker.stamp;
}

void SortPathsNoCase(std::vector<std::string>& paths) {
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(paths.size());
    for (std::string& path : paths) {
        keyed.emplace_back(FoldCase(path), std::move(path));
    }
    std::sort(keyed.begin(), keyed.end());
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        paths[i] = std::move(keyed[i].second);
    }
}

}  // namespace vantrel
