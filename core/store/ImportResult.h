// SPDX-License-Identifier: GPL-3.0-or-later
// What an import tells its caller: how it ended and the messages the operator is to see, each
// with its language key and its text in the active language, for the window's message boxes
// and the command-line tool's output.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vantrel {

// A message of the system: section and key of the language files, the text looked up, and the
// files it is about (shown after the text, one a line), if any.
struct UserMessage {
    std::string section;
    std::string key;
    std::string text;
    std::vector<std::string> files;
};

enum class ImportStatus {
    NoCardFolder,     // the chosen root holds no dtacho folder (nothing shown)
    NothingNew,       // no file newer than the recorder's marker (nothing shown)
    NothingImported,  // every new file was left out (unreadable, or its copy failed)
    ReadFailed,       // the copies in the backup folder could not be decoded
    DeviceReadFailed,
    // Not everything could be saved (the backup folder full or read-only, a folder refused as
    // unsafe, another import of the recorder running): what was saved counts, the rest is
    // made by the next import, and the card was not cleaned.
    SaveFailed,
    Completed,
};

struct ImportResult {
    ImportStatus status = ImportStatus::NothingNew;
    std::vector<UserMessage> messages;  // in the order to show them
    // The import folders the records went to, one per recorder of the run; empty when none.
    std::vector<std::string> importFolders;
    std::vector<std::string> converted;   // the .dtc files converted, in conversion order
    std::vector<std::string> unreadable;  // new files left out (they stay where they were)
    std::vector<std::string> notCopied;   // card files whose copy into the backup folder failed
    std::vector<std::string> keptOnCard;  // card files the cleanup kept: no identical copy
    std::vector<std::string> notRemovedFromCard;  // card files the cleanup could not remove
    std::vector<std::string> implausible;  // converted files whose start time was not believed
    std::vector<std::string> finished;     // import folders of runs cut short, finished now
    int writeFailures = 0;                 // record files that could not be written
    bool cardCleaned = false;              // the card's dtacho folder was cleaned
    bool cardWriteProtected = false;       // the card refused the cleanup (read-only)

    bool Succeeded() const {
        return status == ImportStatus::Completed || status == ImportStatus::NothingNew;
    }
};

// Progress of an import, 0 to 100; called on the importing thread.
using ImportProgress = std::function<void(int percent)>;

// The download of the device import (the USB transfer): empties deviceFiles, fetches the files
// that are new for the connected recorder into <backup><id>/usbdtc/<YYYYMM>/, appends every
// saved path, saves the recorder's log as <backup><id>/system.log, and reports progress
// (leaving it at 30). True when the exchange ran to its end.
using DeviceDownload =
    std::function<bool(std::vector<std::string>& deviceFiles, const ImportProgress& progress)>;

}  // namespace vantrel
