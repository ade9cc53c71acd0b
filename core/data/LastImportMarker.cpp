// SPDX-License-Identifier: GPL-3.0-or-later
// LastTime.ini through a SafeFolder, and the choice of its next value.
#include "core/data/LastImportMarker.h"

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <optional>

#include "core/data/RecordFormat.h"
#include "core/ini/IniFile.h"
#include "core/util/SafeFolder.h"
#include "core/util/TimeUtil.h"

namespace vantrel {
namespace {

constexpr std::int64_t kOneDay = 24 * 60 * 60;
// A marker is a few dozen bytes; anything much larger is not one.
constexpr std::uintmax_t kMaxMarkerBytes = 64 * 1024;

bool IsStampText(const std::string& stamp) {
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

bool Plausible(std::int64_t time, std::int64_t nameTime, std::int64_t now) {
    if (time < kMinValidSeconds || time > now + kOneDay) {
        return false;
    }
    return nameTime < 0 || (time <= nameTime + kOneDay && time >= nameTime - kOneDay);
}

}  // namespace

LastImport ReadLastImport(const SafeFolder& deviceFolder) {
    LastImport marker;
    const std::optional<std::string> bytes =
        deviceFolder.ReadFile(kLastTimeFileName, kMaxMarkerBytes);
    if (!bytes) {
        return marker;
    }
    marker.fileExists = true;
    const ini::IniFile file = ini::IniFile::Parse(*bytes);
    const std::string stamp = file.GetString("BACKUPINFO", "LastTime", "");
    if (!IsStampText(stamp)) {
        return marker;
    }
    marker.valid = true;
    marker.stamp = stamp.substr(0, 14);
    marker.time = SystemTimeToSeconds(ParseTimeStamp(marker.stamp, 0));
    marker.normalClose = file.GetInt("BACKUPINFO", "NormalClose", 1);
    return marker;
}

bool WriteLastImport(const SafeFolder& deviceFolder, std::uint32_t localTime, int normalClose) {
    if (localTime < kMinValidSeconds) {
        errno = EINVAL;
        return false;
    }
    ini::IniFile file;
    const std::optional<std::string> bytes =
        deviceFolder.ReadFile(kLastTimeFileName, kMaxMarkerBytes);
    if (bytes) {
        file = ini::IniFile::Parse(*bytes);
    } else if (deviceFolder.TypeOf(kLastTimeFileName) == SafeFolder::EntryType::kFile) {
        return false;  // there but unreadable: writing over it would lose its other keys
    }
    file.Set("BACKUPINFO", "LastTime", FormatStamp(SecondsToSystemTime(localTime)));
    file.Set("BACKUPINFO", "NormalClose", std::to_string(normalClose));
    return deviceFolder.WriteFile(kLastTimeFileName, file.ToText());
}

bool RestoreLastImport(const SafeFolder& deviceFolder, const LastImport& before) {
    if (!before.valid) {
        return deviceFolder.TypeOf(kLastTimeFileName) == SafeFolder::EntryType::kMissing ||
               deviceFolder.RemoveFile(kLastTimeFileName);
    }
    return WriteLastImport(deviceFolder, static_cast<std::uint32_t>(before.time),
                           before.normalClose);
}

std::int64_t FileNameTime(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    // XXXXXXXXXX_YYYYMMDD_hhmmss.dtc: digits at the fixed places of the recorder's names.
    if (name.size() < 26 || name[10] != '_' || name[19] != '_') {
        return -1;
    }
    for (const std::size_t i :
         {11u, 12u, 13u, 14u, 15u, 16u, 17u, 18u, 20u, 21u, 22u, 23u, 24u, 25u}) {
        if (std::isdigit(static_cast<unsigned char>(name[i])) == 0) {
            return -1;
        }
    }
    const std::int64_t time = SystemTimeToSeconds(ParseTimeStamp(name, 2));
    return time >= kMinValidSeconds ? time : -1;
}

MarkerPlan PlanLastImport(const std::vector<MarkerFile>& files, const LastImport& before,
                          std::int64_t now) {
    MarkerPlan plan;
    std::int64_t best = -1;
    for (const MarkerFile& file : files) {
        const std::int64_t nameTime = FileNameTime(file.path);
        std::int64_t time = file.headerStart;
        if (!Plausible(time, nameTime, now)) {
            plan.implausible.push_back(file.path);
            time = nameTime >= 0 && nameTime <= now + kOneDay ? nameTime : -1;
        }
        if (time >= 0 && time >= best) {
            best = time;
            plan.normalClose = file.closedNormally ? 1 : 0;
        }
    }
    if (best < 0 || (before.valid && best < before.time)) {
        return plan;  // nothing believable, or older than what the marker already says
    }
    plan.move = true;
    plan.time = static_cast<std::uint32_t>(best);
    return plan;
}

}  // namespace vantrel
