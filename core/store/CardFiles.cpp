// SPDX-License-Identifier: GPL-3.0-or-later
// Scanning card files, the verified copy into the backup folder and the card cleanup.
#include "core/store/CardFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <system_error>
#include <utility>

#include "core/app/TextCase.h"
#include "core/data/RecordModel.h"
#include "core/store/BackupLayout.h"
#include "core/util/FaultPoint.h"
#include "core/util/FolderUtil.h"
#include "core/util/SafeFolder.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// The TF block's data begins after the 36-byte preamble and the two tag bytes.
constexpr std::size_t kHeaderDataOffset = 38;
constexpr std::size_t kDeviceIdOffset = 77;
// No recorder file comes near this; a larger one is not copied through memory.
constexpr std::uintmax_t kMaxCopyBytes = 64u << 20;

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

File OpenForReading(const std::string& path) {
    return File(std::fopen(path.c_str(), "rb"), &std::fclose);
}

std::optional<std::string> ReadWhole(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        errno = EINVAL;
        return std::nullopt;
    }
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec || size > kMaxCopyBytes) {
        errno = EFBIG;
        return std::nullopt;
    }
    File file = OpenForReading(path);
    if (!file) {
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() ||
        std::fgetc(file.get()) != EOF) {
        errno = EIO;
        return std::nullopt;  // changed size while read
    }
    return bytes;
}

bool IsDtcName(const fs::path& path) {
    return EqualsNoCase(path.extension().string(), ".dtc");
}

// Where a card entry leads: itself, or for a link the place it names when that lies inside
// the card root; nullopt for a link that leads out of the card (or nowhere).
std::optional<fs::path> InsideCard(const fs::directory_entry& entry, const std::string& root) {
    std::error_code ec;
    if (!entry.is_symlink(ec)) {
        return entry.path();
    }
    const fs::path target = fs::canonical(entry.path(), ec);
    const std::string text = target.string();
    if (ec || text.size() <= root.size() || text.compare(0, root.size(), root) != 0 ||
        text[root.size()] != '/') {
        return std::nullopt;
    }
    return target;
}

// The card's entries of one folder that lead to folders (folders) or .dtc files (!folders),
// in name order, with the links that leave the card.
std::vector<fs::path> CardEntries(const fs::path& folder, bool folders, const std::string& root,
                                  std::vector<std::string>& linksOut) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeEc;
        const bool leadsToFolder = it->is_directory(typeEc);
        if (leadsToFolder != folders || (!folders && !IsDtcName(it->path()))) {
            continue;
        }
        if (!InsideCard(*it, root)) {
            linksOut.push_back(it->path().string());
            continue;
        }
        names.push_back(it->path().string());
    }
    SortPathsNoCase(names);
    return {names.begin(), names.end()};
}

std::string CanonicalRoot(const std::string& cardRoot) {
    std::error_code ec;
    std::string root = fs::weakly_canonical(cardRoot, ec).string();
    while (root.size() > 1 && root.back() == '/') {
        root.pop_back();
    }
    return root == "/" ? std::string() : root;
}

void RemoveEmptyFolders(const fs::path& folder) {
    std::error_code ec;
    std::vector<fs::path> children;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeEc;
        if (it->is_directory(typeEc) && !it->is_symlink(typeEc)) {
            children.push_back(it->path());
        }
    }
    for (const fs::path& child : children) {
        RemoveEmptyFolders(child);
    }
    fs::remove(folder, ec);  // only an empty folder goes
}

bool IsRemovalRefused(int error) {
    return error == EROFS || error == EACCES || error == EPERM;
}

}  // namespace

std::optional<std::string> ReadDtcDeviceId(const std::string& path) {
    File file = OpenForReading(path);
    if (!file || std::fseek(file.get(), kHeaderDataOffset + kDeviceIdOffset, SEEK_SET) != 0) {
        return std::nullopt;
    }
    std::array<unsigned char, 3> id{};
    if (std::fread(id.data(), 1, id.size(), file.get()) != id.size()) {
        return std::nullopt;
    }
    return DeviceIdText(id[0], id[1], id[2]);
}

CardScan ScanCardFiles(const std::string& cardRoot, const std::string& dtachoFolder) {
    CardScan scan;
    const std::string root = CanonicalRoot(cardRoot);
    std::set<std::pair<dev_t, ino_t>> seen;
    for (const fs::path& folder : CardEntries(dtachoFolder, true, root, scan.linksNotFollowed)) {
        for (const fs::path& file : CardEntries(folder, false, root, scan.linksNotFollowed)) {
            struct stat info {};
            if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
                !seen.insert({info.st_dev, info.st_ino}).second) {
                continue;
            }
            scan.files.push_back(CardFile{file.string(), ReadDtcDeviceId(file.string())});
        }
    }
    SortPathsNoCase(scan.linksNotFollowed);
    return scan;
}

std::string BackupCopyPath(std::string_view backup, const std::string& cardFile) {
    const std::optional<std::string> id = ReadDtcDeviceId(cardFile);
    if (!id) {
        return {};
    }
    const fs::path path(cardFile);
    return DtcCopyFolder(backup, *id, GetMonthFolderName(cardFile)) + path.stem().string() + ".dtc";
}

CopyOutcome CopyIntoFolder(const std::string& source, const SafeFolder& folder,
                           std::string_view name) {
    const std::optional<std::string> bytes = ReadWhole(source);
    if (!bytes) {
        return CopyOutcome::kSourceUnreadable;
    }
    if (!folder.WriteFile(name, *bytes)) {
        return CopyOutcome::kWriteFailed;
    }
    const std::optional<std::string> back = folder.ReadFile(name, kMaxCopyBytes);
    if (!back || *back != *bytes) {
        errno = EIO;
        return CopyOutcome::kWriteFailed;
    }
    return CopyOutcome::kCopied;
}

bool FilesIdentical(const std::string& a, const std::string& b) {
    std::error_code ec1;
    std::error_code ec2;
    const std::uintmax_t sizeA = fs::file_size(a, ec1);
    const std::uintmax_t sizeB = fs::file_size(b, ec2);
    if (ec1 || ec2 || sizeA != sizeB) {
        return false;
    }
    const std::optional<std::string> bytesA = ReadWhole(a);
    const std::optional<std::string> bytesB = bytesA ? ReadWhole(b) : std::nullopt;
    return bytesA && bytesB && *bytesA == *bytesB;
}

bool BackupHoldsIdenticalCopy(const SafeFolder& backup, const std::string& cardFile) {
    const std::optional<std::string> id = ReadDtcDeviceId(cardFile);
    if (!id) {
        return false;
    }
    const SafeFolder device = OpenDeviceFolder(backup, *id, false);
    const SafeFolder month = device.Open("dtc/" + GetMonthFolderName(cardFile), false);
    const std::string name = fs::path(cardFile).stem().string() + ".dtc";
    const std::optional<std::uintmax_t> size = month.FileSize(name);
    std::error_code ec;
    if (!size || *size != fs::file_size(cardFile, ec) || ec) {
        return false;
    }
    const std::optional<std::string> copy = month.ReadFile(name, kMaxCopyBytes);
    const std::optional<std::string> original = copy ? ReadWhole(cardFile) : std::nullopt;
    return copy && original && *copy == *original;
}

CardCleanup CleanCardFolder(const std::string& dtachoFolder, const SafeFolder& backup) {
    CardCleanup cleanup;
    std::vector<fs::path> subfolders;
    std::error_code ec;
    for (fs::directory_iterator it(dtachoFolder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeEc;
        if (it->is_directory(typeEc) && !it->is_symlink(typeEc)) {
            subfolders.push_back(it->path());
        }
    }
    for (const fs::path& folder : subfolders) {
        std::error_code walkEc;
        for (fs::recursive_directory_iterator it(folder, walkEc), end; !walkEc && it != end;
             it.increment(walkEc)) {
            std::error_code typeEc;
            if (it->is_symlink(typeEc) || it->is_directory(typeEc)) {
                continue;  // a link is not the card's own file; folders go once empty
            }
            const std::string file = it->path().string();
            if (!IsDtcName(it->path()) || !BackupHoldsIdenticalCopy(backup, file)) {
                cleanup.noIdenticalCopy.push_back(file);
                continue;
            }
            std::error_code removeEc;
            const bool removed = fs::remove(file, removeEc);
            FaultPoint("card-file-removed");
            if (!removed) {
                cleanup.notRemoved.push_back(file);
                cleanup.writeProtected =
                    cleanup.writeProtected || IsRemovalRefused(removeEc.value());
            }
        }
        if (walkEc) {
            cleanup.notRemoved.push_back(folder.string() + "/");  // could not be read
        }
        RemoveEmptyFolders(folder);
    }
    SortPathsNoCase(cleanup.noIdenticalCopy);
    SortPathsNoCase(cleanup.notRemoved);
    return cleanup;
}

}  // namespace vantrel
