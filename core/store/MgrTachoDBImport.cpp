// SPDX-License-Identifier: GPL-3.0-or-later
// The imports of the record store: an SD card through a card reader, and the recorder over
// USB through a download function. Both convert each recorder's new files into an import
// folder of its own (ImportRun), under that recorder's lock, and report what they did.
#include "core/store/MgrTachoDB.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "core/app/TextCase.h"
#include "core/lang/MgrLanguage.h"
#include "core/store/BackupLayout.h"
#include "core/store/CardFiles.h"
#include "core/store/ImportRun.h"
#include "core/util/FolderUtil.h"
#include "core/util/TimeUtil.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

constexpr int kReadTypeUsb = 0;
constexpr int kReadTypeSd = 1;
// The decoder's part of the progress bar; several recorders share it.
constexpr int kConvertFrom = 20;
constexpr int kConvertTo = 80;
// A clock set back onto existing import folders finds a free second within this many tries.
constexpr int kImportFolderAttempts = 3600;

void Report(const ImportProgress& progress, int percent) {
    if (progress) {
        progress(percent);
    }
}

UserMessage Message(std::string_view key, std::string_view defaultText,
                    std::vector<std::string> files = {}) {
    return {"MESSAGE", std::string(key), GetLangText("MESSAGE", key, defaultText),
            std::move(files)};
}

// The low 32 bits of a time value, as the recorder's 32-bit times compare.
std::uint32_t Low32(std::int64_t seconds) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(seconds) & 0xFFFFFFFFu);
}

std::string WithoutTrailingSeparators(std::string root) {
    while (root.size() > 1 && root.back() == '/') {
        root.pop_back();
    }
    return root;
}

// A file is new when its name's time is after the marker's, or equal to it while the marker's
// file was not closed normally (it was still being written at the last import).
bool IsNewAgainst(const std::string& file, const LastImport& marker) {
    const std::int64_t markerTime =
        marker.valid ? marker.time : SystemTimeToSeconds(ParseTimeStamp(kNoLastTime, 0));
    const std::uint32_t t1 = Low32(markerTime);
    const std::string name = fs::path(file).filename().string();
    const std::uint32_t t2 = Low32(SystemTimeToSeconds(ParseTimeStamp(name, 2)));
    return t1 < t2 || (marker.normalClose == 0 && t1 == t2);
}

// The file still open at the last import, unchanged since: converting it again would only list
// its record twice.
bool IsUnchangedOpenFile(const SafeFolder& backup, const std::string& file,
                         const LastImport& marker) {
    const std::string name = fs::path(file).filename().string();
    return marker.valid && marker.normalClose == 0 &&
           Low32(marker.time) == Low32(SystemTimeToSeconds(ParseTimeStamp(name, 2))) &&
           BackupHoldsIdenticalCopy(backup, file);
}

// Imports need a backup folder: without one every path would be relative to the working folder.
ImportResult NoBackupFolder() {
    ImportResult result;
    result.status = ImportStatus::ReadFailed;
    result.messages.push_back(
        Message("NOBACKUPFOLDER", "There is no backup folder to import into"));
    return result;
}

// The device folder a downloaded file was saved in: the first component below the backup.
std::string DownloadFolderOf(const std::string& backup, const std::string& file) {
    if (file.compare(0, backup.size(), backup) != 0) {
        return {};
    }
    const std::size_t end = file.find('/', backup.size());
    return end == std::string::npos ? std::string()
                                    : file.substr(backup.size(), end - backup.size());
}

}  // namespace

void CMgrTachoDB::FindNewDtcFiles(const std::string& dtachoPath,
                                  std::vector<std::string>& output) const {
    // Each file is judged by its own recorder's marker (a card that went from one recorder to
    // another holds files of both); a file whose header cannot be read is judged against the
    // default marker and left out later as unreadable.
    const SafeFolder backup = SafeFolder::OpenRoot(m_strBackupFolder, false);
    std::map<std::string, LastImport> markers;
    const std::string dtacho = WithoutTrailingSeparators(dtachoPath);
    const CardScan scan = ScanCardFiles(fs::path(dtacho).parent_path().string(), dtacho);
    for (const CardFile& file : scan.files) {
        const std::string id = file.deviceId.value_or(std::string());
        if (markers.count(id) == 0) {
            markers[id] =
                id.empty() ? LastImport{} : ReadLastImport(OpenDeviceFolder(backup, id, false));
        }
        if (IsNewAgainst(file.path, markers[id]) &&
            !IsUnchangedOpenFile(backup, file.path, markers[id])) {
            output.push_back(file.path);
        }
    }
}

std::vector<std::string> CMgrTachoDB::LeaveOutUnreadable(const std::vector<std::string>& files,
                                                         ImportResult& result) {
    std::vector<std::string> readable;
    for (const std::string& file : files) {
        CDtcFileList single;
        single.AddFileName(file);
        if (single.ReadFiles(true)) {
            readable.push_back(file);
        } else {
            result.unreadable.push_back(file);
        }
    }
    return readable;
}

SystemTime CMgrTachoDB::FreeSaveTime() const {
    // Import folders are named by the second. A folder of that name belongs to another import
    // (two imports within one second): the save time moves on to the next free second. The
    // publishing rename checks again, for imports on other computers.
    SystemTime saveTime = LocalNow();
    const std::int64_t seconds = SystemTimeToSeconds(saveTime);
    for (int attempt = 0; attempt < kImportFolderAttempts; ++attempt) {
        const SystemTime candidate = SecondsToSystemTime(seconds + attempt);
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(ImportFolder(m_strBackupFolder, candidate), ec))) {
            return candidate;
        }
    }
    return saveTime;
}

void CMgrTachoDB::ConvertByRecorder(ImportRun& run,
                                    const std::map<std::string, std::vector<std::string>>& files,
                                    int readType, const ImportProgress& progress) {
    ConversionSetup setup{m_fileList,    m_converter, m_strSourceRoot,
                          m_strUserName, readType,    FreeSaveTime()};
    const int count = static_cast<int>(files.size());
    int index = 0;
    for (const auto& [deviceId, recorderFiles] : files) {
        const int from = kConvertFrom + (kConvertTo - kConvertFrom) * index / count;
        const int to = kConvertFrom + (kConvertTo - kConvertFrom) * (index + 1) / count;
        std::vector<std::string> sorted = recorderFiles;
        SortPathsNoCase(sorted);
        run.ConvertRecorder(deviceId, sorted, setup, progress, from, to,
                            readType == kReadTypeUsb ? 60 : -1);
        ++index;
    }
}

void CMgrTachoDB::AddLeftOutMessages(ImportResult& result) const {
    if (!result.finished.empty()) {
        result.messages.push_back(
            Message("IMPORTFINISHED",
                    "An earlier import of these records had been cut short and has now been "
                    "finished:",
                    result.finished));
    }
    if (!result.implausible.empty()) {
        result.messages.push_back(
            Message("IMPLAUSIBLESTART",
                    "These files were imported, but the start time in their header is "
                    "implausible, so it did not move the recorder's last-import time:",
                    result.implausible));
    }
    if (!result.unreadable.empty()) {
        result.messages.push_back(
            Message("DTCFILESSKIPPED",
                    "These files could not be read and were not imported:", result.unreadable));
    }
    if (!result.notCopied.empty()) {
        result.messages.push_back(
            Message("DTCCOPYFAIL",
                    "These files could not be copied into the backup folder and were not imported:",
                    result.notCopied));
    }
    if (!result.keptOnCard.empty()) {
        result.messages.push_back(Message("SDFILESKEPT",
                                          "These files were kept on the SD card because the backup "
                                          "folder holds no identical copy of them:",
                                          result.keptOnCard));
    }
}

void CMgrTachoDB::CleanCard(const std::string& dtacho, ImportRun& run, ImportResult& result) {
    if (run.Failed()) {
        return;
    }
    const CardCleanup cleanup = CleanCardFolder(dtacho, run.Backup());
    result.cardCleaned = true;
    result.keptOnCard = cleanup.noIdenticalCopy;
    result.notRemovedFromCard = cleanup.notRemoved;
    result.cardWriteProtected = cleanup.writeProtected;
}

void CMgrTachoDB::AddCardMessages(ImportResult& result) {
    if (!result.cardCleaned) {
        result.messages.push_back(
            Message("SDCARDKEPT", "The SD card was not cleaned, so that nothing on it is lost."));
    } else if (result.cardWriteProtected) {
        result.messages.push_back(Message("SDCARDWRITEPROTECTED",
                                          "These files could not be removed from the SD card; is "
                                          "the card write-protected?",
                                          result.notRemovedFromCard));
    } else if (!result.notRemovedFromCard.empty()) {
        result.messages.push_back(Message(
            "SDFILESNOTREMOVED",
            "These files could not be removed from the SD card:", result.notRemovedFromCard));
    }
}

ImportResult CMgrTachoDB::ImportFromSdCard(const std::string& root,
                                           const ImportProgress& progress) {
    m_fileList.Clear();
    m_strSourceRoot = WithoutTrailingSeparators(root);
    if (m_strBackupFolder.empty()) {
        return NoBackupFolder();
    }
    ImportResult result;
    const std::string dtacho = m_strSourceRoot == "/" ? "/dtacho" : m_strSourceRoot + "/dtacho";
    std::error_code ec;
    if (root.empty() || !fs::is_directory(dtacho, ec)) {
        result.status = ImportStatus::NoCardFolder;
        return result;
    }
    Report(progress, 0);
    ImportRun run(m_strBackupFolder, result);
    if (!run.Open()) {
        result.status = ImportStatus::SaveFailed;
        run.AddSaveMessages();
        return result;
    }
    const CardScan scan = ScanCardFiles(m_strSourceRoot, dtacho);
    std::vector<std::string> ids;
    for (const CardFile& file : scan.files) {
        if (file.deviceId) {
            ids.push_back(*file.deviceId);
        }
    }
    run.TakeRecorders(ids, m_lockWait);

    // Which files are new is decided under the recorders' locks, against their markers then.
    std::vector<std::string> newFiles;
    for (const CardFile& file : scan.files) {
        const std::string id = file.deviceId.value_or(std::string());
        const LastImport& marker = run.MarkerOf(id);
        if ((id.empty() || run.Holds(id)) && IsNewAgainst(file.path, marker) &&
            !IsUnchangedOpenFile(run.Backup(), file.path, marker)) {
            newFiles.push_back(file.path);
        }
    }
    if (!newFiles.empty()) {
        Report(progress, 5);
        const std::vector<std::string> readable = LeaveOutUnreadable(newFiles, result);
        Report(progress, 10);
        const std::map<std::string, std::vector<std::string>> copies =
            CopyToBackup(run, readable, result);
        Report(progress, 15);
        ConvertByRecorder(run, copies, kReadTypeSd, progress);
        Report(progress, 85);
    }
    if (!result.importFolders.empty() || !result.finished.empty()) {
        RebuildFilterLists();
        RefreshRecordList();
    }
    Report(progress, 90);
    CleanCard(dtacho, run, result);
    Report(progress, 100);

    result.status = run.Failed()                    ? ImportStatus::SaveFailed
                    : !result.importFolders.empty() ? ImportStatus::Completed
                    : newFiles.empty()              ? ImportStatus::NothingNew
                                                    : ImportStatus::NothingImported;
    if (result.status == ImportStatus::Completed) {
        result.messages.insert(result.messages.begin(),
                               Message("SDREADINGCOMPLETE", "SD Card reading has been complete"));
    }
    run.AddSaveMessages();
    AddLeftOutMessages(result);
    AddCardMessages(result);
    if (!scan.linksNotFollowed.empty()) {
        result.messages.push_back(
            Message("CARDLINKSSKIPPED",
                    "These links on the SD card lead outside the card and were not followed:",
                    scan.linksNotFollowed));
    }
    return result;
}

std::map<std::string, std::vector<std::string>> CMgrTachoDB::CopyToBackup(
    ImportRun& run, const std::vector<std::string>& cardFiles, ImportResult& result) {
    std::map<std::string, std::vector<std::string>> copies;
    std::set<std::string> failed;
    for (const std::string& file : cardFiles) {
        const std::string id = ReadDtcDeviceId(file).value_or(std::string());
        if (failed.count(id) != 0) {
            result.notCopied.push_back(file);
            continue;
        }
        std::vector<std::string>& recorderCopies = copies[id];
        // The same name in two folders of the card is one file of the recorder: it enters the
        // run once, and the cleanup keeps the one whose bytes the backup does not hold.
        const std::string name = fs::path(file).stem().string();
        bool already = false;
        for (const std::string& copy : recorderCopies) {
            already = already || EqualsNoCase(fs::path(copy).stem().string(), name);
        }
        if (already) {
            continue;
        }
        bool writeFailed = false;
        const std::string copy = run.CopyToBackup(file, id, writeFailed);
        if (!copy.empty()) {
            recorderCopies.push_back(copy);
        }
        if (writeFailed) {
            failed.insert(id);
        }
    }
    // A recorder whose copies could not all be written converts nothing this time: converting
    // a part would split its records between two imports, and the marker must never pass a
    // file that is not in the backup folder. Its files wait on the card for the next import.
    for (auto it = copies.begin(); it != copies.end();) {
        it = it->second.empty() || failed.count(it->first) != 0 ? copies.erase(it) : std::next(it);
    }
    return copies;
}

ImportResult CMgrTachoDB::ImportFromDevice(const DeviceDownload& download,
                                           const ImportProgress& progress) {
    m_fileList.Clear();
    m_aDeviceFiles.clear();
    if (m_strBackupFolder.empty()) {
        return NoBackupFolder();
    }
    ImportResult result;
    // The download may report progress whether or not the caller watches it.
    const ImportProgress report = [&progress](int percent) { Report(progress, percent); };
    if (!download || !download(m_aDeviceFiles, report)) {
        result.status = ImportStatus::DeviceReadFailed;
        result.messages.push_back(Message("USBREADFAIL", "Device read failed"));
        return result;
    }
    const UserMessage complete = Message("USBREADINGCOMPLETE", "Device reading has been complete");
    if (m_aDeviceFiles.empty()) {
        result.status = ImportStatus::NothingNew;
        result.messages.push_back(complete);
        return result;
    }
    ImportRun run(m_strBackupFolder, result);
    if (!run.Open()) {
        result.status = ImportStatus::SaveFailed;
        run.AddSaveMessages();
        return result;
    }
    const std::vector<std::string> readable = LeaveOutUnreadable(m_aDeviceFiles, result);
    Report(progress, 35);
    // The files' own device ids name their records and markers; the folder the download saved
    // them in (the recorder's USB identity) keeps a marker of its own for the next download.
    std::map<std::string, std::vector<std::string>> byDevice;
    std::map<std::string, std::vector<MarkerFile>> byDownloadFolder;
    std::vector<std::string> ids;
    for (const std::string& file : readable) {
        CDtcFileList header;
        header.AddFileName(file);
        header.ReadFiles(true);
        const stFileInfo& info = header.GetFileInfo(0);
        const std::string id = info.DeviceId();
        const std::string folder = DownloadFolderOf(run.Backup().Path(), file);
        byDevice[id].push_back(file);
        ids.push_back(id);
        if (!folder.empty() && !EqualsNoCase(folder, id)) {
            byDownloadFolder[folder].push_back(
                MarkerFile{file, info.StartTime(), info.ClosedNormally()});
            ids.push_back(folder);
        }
    }
    run.TakeRecorders(ids, m_lockWait);
    // Under the locks: a file another import converted meanwhile is not converted again.
    std::map<std::string, std::vector<std::string>> toConvert;
    for (const auto& [id, files] : byDevice) {
        for (const std::string& file : files) {
            if (run.Holds(id) && IsNewAgainst(file, run.MarkerOf(id))) {
                toConvert[id].push_back(file);
            }
        }
    }
    Report(progress, 50);
    ConvertByRecorder(run, toConvert, kReadTypeUsb, progress);
    Report(progress, 70);
    if (!run.Failed()) {
        for (const auto& [folder, files] : byDownloadFolder) {
            run.AdvanceMarker(folder, files);
        }
    }
    Report(progress, 90);
    if (!result.importFolders.empty() || !result.finished.empty()) {
        RebuildFilterLists();
        RefreshRecordList();
    }
    Report(progress, 100);
    result.status = run.Failed()                             ? ImportStatus::SaveFailed
                    : !result.importFolders.empty()          ? ImportStatus::Completed
                    : toConvert.empty() && !readable.empty() ? ImportStatus::NothingNew
                                                             : ImportStatus::NothingImported;
    if (result.status == ImportStatus::Completed || result.status == ImportStatus::NothingNew) {
        result.messages.insert(result.messages.begin(), complete);
    }
    run.AddSaveMessages();
    AddLeftOutMessages(result);
    return result;
}

}  // namespace vantrel
