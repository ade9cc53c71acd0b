// SPDX-License-Identifier: GPL-3.0-or-later
// File work of the imports on the card and in the backup folder: finding the card's .dtc
// files (never following a link out of the card, and one file under two names once), the
// device id in a file's header, the copy into the backup folder that is checked before
// anything relies on it, and the card cleanup that removes only what the backup folder holds
// an identical copy of.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

class SafeFolder;

// The device id text of a .dtc file: bytes 77-79 of its TF block's data (file offset 38);
// nullopt when the file cannot be read that far.
std::optional<std::string> ReadDtcDeviceId(const std::string& path);

struct CardFile {
    std::string path;  // as found below the card's dtacho folder
    std::optional<std::string> deviceId;
};

struct CardScan {
    std::vector<CardFile> files;                // in name order, each file once
    std::vector<std::string> linksNotFollowed;  // links that lead out of the card
};

// The .dtc files in the subfolders of the card's dtacho folder (one level), in name order. A
// link is followed only to a place inside the card root; a file reached under two names (a
// link, a hard link, the same folder twice) is listed once, under its first name.
CardScan ScanCardFiles(const std::string& cardRoot, const std::string& dtachoFolder);

// Where the backup folder holds the copy of a card's .dtc file:
// <backup><id>/dtc/<YYYYMM>/<title>.dtc; empty when the file's header cannot be read.
std::string BackupCopyPath(std::string_view backup, const std::string& cardFile);

enum class CopyOutcome { kCopied, kSourceUnreadable, kWriteFailed };

// Copies a card file into the folder under the name: the bytes go to a temporary file that is
// flushed and renamed over the name (a link there is replaced, never followed), then the copy
// is read back and compared. On kWriteFailed errno tells why, and the folder's old copy is
// untouched or absent.
CopyOutcome CopyIntoFolder(const std::string& source, const SafeFolder& folder,
                           std::string_view name);

// True when both files can be read and hold the same bytes.
bool FilesIdentical(const std::string& a, const std::string& b);

// True when the backup folder holds a copy of the card file with the same bytes, read without
// following links.
bool BackupHoldsIdenticalCopy(const SafeFolder& backup, const std::string& cardFile);

struct CardCleanup {
    std::vector<std::string> noIdenticalCopy;  // kept: the backup folder holds no same copy
    std::vector<std::string> notRemoved;       // could not be removed, or not read
    bool writeProtected = false;               // a removal was refused (read-only card)
};

// Cleans the card's dtacho folder after an import: in every subfolder (at any depth) each file
// with an identical copy in the backup folder is deleted, every other file stays, and a folder
// goes only once it is empty. Files directly in the dtacho folder and links stay. Both lists
// are in name order.
CardCleanup CleanCardFolder(const std::string& dtachoFolder, const SafeFolder& backup);

}  // namespace vantrel
