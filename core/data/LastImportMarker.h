// SPDX-License-Identifier: GPL-3.0-or-later
// The recorder's last-import marker, LastTime.ini in its device folder (section
// "BACKUPINFO": "LastTime" YYYYMMDDhhmmss, the local start of the last .dtc file converted,
// and "NormalClose", whether that file was closed normally): reading and writing it without
// following links, and choosing the value an import moves it to.
//
// The marker decides which of the recorder's files count as new, so a wrong value loses data
// (a time in the future hides every later file for ever) or duplicates it (a time moved back
// imports files again). It therefore takes only start times that agree with the file's own
// name and with the computer's clock, and it never moves back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel {

class SafeFolder;

inline constexpr const char* kLastTimeFileName = "LastTime.ini";

struct LastImport {
    bool fileExists = false;  // LastTime.ini is there (and could be read)
    bool valid = false;       // it holds a valid "LastTime"
    std::string stamp;        // "LastTime" as stored (valid only)
    std::int64_t time = 0;    // the stamp as a local time value (valid only)
    int normalClose = 1;      // "NormalClose", 1 when missing

    bool operator==(const LastImport& other) const {
        return valid == other.valid &&
               (!valid || (stamp == other.stamp && normalClose == other.normalClose));
    }
};

// The marker of the device folder; an unreadable file or a link reads as no marker.
LastImport ReadLastImport(const SafeFolder& deviceFolder);
// Writes "LastTime" and "NormalClose", keeping any other keys; false (errno set) when the
// marker could not be written. Times below the validity window are refused.
bool WriteLastImport(const SafeFolder& deviceFolder, std::uint32_t localTime, int normalClose);
// Puts back a marker read before (removing LastTime.ini when there was none).
bool RestoreLastImport(const SafeFolder& deviceFolder, const LastImport& before);

// A file of the conversion as the marker sees it.
struct MarkerFile {
    std::string path;
    std::uint32_t headerStart = 0;  // local start time from the decoded header
    bool closedNormally = true;
};

struct MarkerPlan {
    bool move = false;  // write the marker with time and normalClose
    std::uint32_t time = 0;
    int normalClose = 1;
    // Files whose header start was not believed (they moved the marker no further than the
    // time in their name, or not at all).
    std::vector<std::string> implausible;
};

// The time the recorder's name gives the file (…_YYYYMMDD_hhmmss.dtc); -1 when it holds none.
std::int64_t FileNameTime(const std::string& path);

// The marker after converting these files, given the marker before and the computer's local
// time now. A header start is believed when it lies within a day of the file's name time and
// not more than a day after now; otherwise the name time stands in for it when that is not in
// the future. The newest believed time wins, with its file's closed-normally flag; the marker
// never moves back.
MarkerPlan PlanLastImport(const std::vector<MarkerFile>& files, const LastImport& before,
                          std::int64_t now);

}  // namespace vantrel
