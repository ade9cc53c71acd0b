// SPDX-License-Identifier: GPL-3.0-or-later
// The import run: recorders held, leftovers cleared, conversions staged and published.
#include "core/store/ImportRun.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "core/app/TextCase.h"
#include "core/data/DtcFileList.h"
#include "core/data/InfoDtcFile.h"
#include "core/data/RecordFormat.h"
#include "core/lang/MgrLanguage.h"
#include "core/store/BackupLayout.h"
#include "core/store/CardFiles.h"
#include "core/store/ImportStaging.h"
#include "core/util/AtomicFile.h"
#include "core/util/FaultPoint.h"
#include "core/util/FolderUtil.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

UserMessage Message(std::string_view key, std::string_view defaultText,
                    std::vector<std::string> files = {}) {
    return {"MESSAGE", std::string(key), GetLangText("MESSAGE", key, defaultText),
            std::move(files)};
}

struct SaveFailureText {
    const char* key;
    const char* defaultText;
};

constexpr SaveFailureText kBackupFull{
    "BACKUPFULL",
    "There is no space left in the backup folder. What could not be saved will be made at the "
    "next import:"};
constexpr SaveFailureText kBackupReadOnly{
    "BACKUPREADONLY",
    "The backup folder is read-only. What could not be saved will be made at the next import:"};
constexpr SaveFailureText kBackupWriteFail{
    "BACKUPWRITEFAIL",
    "The backup folder could not be written. What could not be saved will be made at the next "
    "import:"};
constexpr SaveFailureText kFolderRefused{
    "DEVICEFOLDERREFUSED",
    "This folder in the backup folder is a link or belongs to another user. Nothing was written "
    "into it, and its recorder's files were not imported:"};
constexpr SaveFailureText kRecorderBusy{
    "RECORDERBUSY",
    "Another import of this recorder is running, perhaps on another computer. Its files were not "
    "imported; try again when that import has ended:"};
constexpr SaveFailureText kSaveTexts[] = {kBackupFull, kBackupReadOnly, kBackupWriteFail,
                                          kFolderRefused, kRecorderBusy};

const SaveFailureText& TextOfError(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return kBackupFull;
        case EROFS:
            return kBackupReadOnly;
        case ELOOP:
        case EPERM:
            return kFolderRefused;
        default:
            return kBackupWriteFail;
    }
}

std::string Folded(const std::string& id) {
    return FoldCase(id);
}

// The progress of a decoder read (20 to 80) placed into the part [from, to] of the import's.
ImportProgress PartOf(const ImportProgress& progress, int from, int to) {
    if (!progress) {
        return {};
    }
    return [progress, from, to](int percent) {
        const int inside = percent < 20 ? 0 : (percent > 80 ? 60 : percent - 20);
        progress(from + inside * (to - from) / 60);
    };
}

LastImport MarkerAfter(const MarkerPlan& plan, const LastImport& before) {
    if (!plan.move) {
        return before;
    }
    LastImport after;
    after.fileExists = true;
    after.valid = true;
    after.time = plan.time;
    after.stamp = FormatStamp(SecondsToSystemTime(plan.time));
    after.normalClose = plan.normalClose;
    return after;
}

}  // namespace

ImportRun::ImportRun(std::string backupFolder, ImportResult& result)
    : m_strBackupFolder(std::move(backupFolder)), m_result(result) {}

bool ImportRun::Open() {
    m_backup = SafeFolder::OpenRoot(m_strBackupFolder, true);
    if (!m_backup.IsOpen()) {
        NoteSaveFailure(m_backup.LastError(), m_strBackupFolder);
        return false;
    }
    if (m_backup.TypeOf("cda") != SafeFolder::EntryType::kMissing) {
        Cda();
        RemoveEmptyImportFolders(m_cda);
    }
    return true;
}

const SafeFolder& ImportRun::Cda() {
    if (!m_cda.IsOpen()) {
        m_cda = m_backup.Open("cda", true);
        if (!m_cda.IsOpen()) {
            NoteSaveFailure(m_cda.LastError(), m_backup.Path() + "cda/");
        }
    }
    return m_cda;
}

ImportRun::Recorder* ImportRun::Find(const std::string& id) {
    const auto found = m_recorders.find(Folded(id));
    return found == m_recorders.end() ? nullptr : &found->second;
}

const ImportRun::Recorder* ImportRun::Find(const std::string& id) const {
    const auto found = m_recorders.find(Folded(id));
    return found == m_recorders.end() ? nullptr : &found->second;
}

bool ImportRun::Holds(const std::string& id) const {
    return Find(id) != nullptr;
}

const LastImport& ImportRun::MarkerOf(const std::string& id) const {
    static const LastImport kNone;
    const Recorder* recorder = Find(id);
    return recorder == nullptr ? kNone : recorder->marker;
}

void ImportRun::TakeRecorders(const std::vector<std::string>& ids, std::chrono::milliseconds wait) {
    std::vector<std::string> sorted = ids;
    SortPathsNoCase(sorted);  // one order for every run, so two runs never wait on each other
    for (const std::string& id : sorted) {
        if (!Holds(id)) {
            TakeRecorder(id, wait);
        }
    }
}

bool ImportRun::TakeRecorder(const std::string& id, std::chrono::milliseconds wait) {
    Recorder recorder;
    recorder.folder = OpenDeviceFolder(m_backup, id, true);
    if (!recorder.folder.IsOpen()) {
        NoteSaveFailure(recorder.folder.LastError(), m_backup.Path() + id + "/");
        return false;
    }
    recorder.folderName = recorder.folder.Path().substr(m_backup.Path().size());
    recorder.folderName.pop_back();  // the separator
    // A marker that is not a plain file was put there by someone else: the folder is not the
    // operator's own any more.
    const SafeFolder::EntryType marker = recorder.folder.TypeOf(kLastTimeFileName);
    if (marker != SafeFolder::EntryType::kMissing && marker != SafeFolder::EntryType::kFile) {
        NoteRefusal(kFolderRefused.key, recorder.folder.Path() + kLastTimeFileName);
        return false;
    }
    if (!recorder.lock.Acquire(recorder.folder, wait)) {
        if (errno == EWOULDBLOCK) {
            NoteRefusal(kRecorderBusy.key, recorder.folder.Path());
        } else {
            NoteSaveFailure(errno, recorder.folder.Path());
        }
        return false;
    }
    ClearLeftovers(recorder);
    recorder.marker = ReadLastImport(recorder.folder);
    m_recorders.emplace(Folded(id), std::move(recorder));
    return true;
}

// Under the recorder's lock nothing else writes into its folders: staging folders of its dead
// runs are finished or removed, temporary files of killed writers and empty downloads go.
void ImportRun::ClearLeftovers(Recorder& recorder) {
    const StagingRecovery recovery =
        m_cda.IsOpen() ? RecoverDeadImports(m_cda, recorder.folderName, recorder.folder)
                       : StagingRecovery{};
    m_result.finished.insert(m_result.finished.end(), recovery.finished.begin(),
                             recovery.finished.end());
    if (!recovery.leftAlone.empty()) {
        m_result.messages.push_back(Message(
            "IMPORTLEFTALONE",
            "An unfinished earlier import does not match the recorder's last-import time and "
            "was left as it is:",
            recovery.leftAlone));
    }
    const auto clearFolder = [](const SafeFolder& folder) {
        for (const SafeFolder::Entry& entry : folder.List()) {
            const bool emptyDtc = entry.type == SafeFolder::EntryType::kFile &&
                                  EqualsNoCase(fs::path(entry.name).extension().string(), ".dtc") &&
                                  folder.FileSize(entry.name).value_or(1) == 0;
            if (IsAtomicTempName(entry.name) || emptyDtc) {
                folder.RemoveFile(entry.name);
            }
        }
    };
    clearFolder(recorder.folder);
    for (const char* kind : {"dtc", "usbdtc"}) {
        const SafeFolder months = recorder.folder.Open(kind, false);
        for (const SafeFolder::Entry& month : months.List()) {
            if (month.type == SafeFolder::EntryType::kFolder) {
                clearFolder(months.Open(month.name, false));
            }
        }
    }
}

std::string ImportRun::CopyToBackup(const std::string& cardFile, const std::string& deviceId,
                                    bool& writeFailed) {
    writeFailed = false;
    const Recorder* recorder = Find(deviceId);
    const std::string month = GetMonthFolderName(cardFile);
    if (recorder == nullptr || !IsPlainName(month)) {
        m_result.notCopied.push_back(cardFile);
        return {};
    }
    const SafeFolder folder = recorder->folder.Open("dtc/" + month, true);
    if (!folder.IsOpen()) {
        NoteSaveFailure(folder.LastError(), recorder->folder.Path() + "dtc/" + month + "/");
        m_result.notCopied.push_back(cardFile);
        writeFailed = true;
        return {};
    }
    const std::string name = fs::path(cardFile).stem().string() + ".dtc";
    const CopyOutcome outcome = CopyIntoFolder(cardFile, folder, name);
    if (outcome != CopyOutcome::kCopied) {
        if (outcome == CopyOutcome::kWriteFailed) {
            NoteSaveFailure(errno, folder.Path());
            writeFailed = true;
        }
        m_result.notCopied.push_back(cardFile);
        return {};
    }
    FaultPoint("import-copied");
    return folder.Path() + name;
}

bool ImportRun::ConvertRecorder(const std::string& deviceId, const std::vector<std::string>& files,
                                ConversionSetup& setup, const ImportProgress& progress,
                                int progressFrom, int progressTo, int afterRead) {
    Recorder* recorder = Find(deviceId);
    if (recorder == nullptr || files.empty() || !Cda().IsOpen()) {
        return false;
    }
    ImportStaging staging = ImportStaging::Create(m_cda, recorder->folderName);
    if (!staging.IsOpen()) {
        NoteSaveFailure(staging.Folder().LastError(), m_cda.Path());
        return false;
    }
    setup.fileList.Clear();
    for (const std::string& file : files) {
        setup.fileList.AddFileName(file);
    }
    if (!setup.fileList.ReadFiles(false, PartOf(progress, progressFrom, progressTo))) {
        setup.fileList.Clear();
        staging.Discard(m_cda);
        m_result.messages.push_back(
            Message("DTCREADFAIL", "The recorder files could not be read", files));
        m_bFailed = true;
        return false;
    }
    if (afterRead >= 0 && progress) {
        progress(afterRead);
    }
    CInfoDtcFile& converter = setup.converter;
    converter.m_strOutputFolder = staging.Folder().Path();
    converter.m_pOutputFolder = &staging.Folder();
    converter.m_strBackupFolder = m_backup.Path();
    converter.m_strSourceRoot = setup.sourceRoot;
    converter.m_stSaveTime = setup.saveTime;
    converter.m_strSaveUser = setup.userName;
    converter.m_pFileList = &setup.fileList;
    converter.ConvertRecords(setup.readType);
    converter.m_pFileList = nullptr;
    converter.m_pOutputFolder = nullptr;

    std::vector<MarkerFile> markerFiles;
    for (std::size_t i = 0; i < setup.fileList.InfoCount(); ++i) {
        const stFileInfo& info = setup.fileList.GetFileInfo(i);
        markerFiles.push_back(
            MarkerFile{setup.fileList.GetFileName(i), info.StartTime(), info.ClosedNormally()});
    }
    setup.fileList.Clear();
    if (converter.m_nWriteFailures > 0) {
        m_result.writeFailures += converter.m_nWriteFailures;
        NoteSaveFailure(converter.m_nWriteError, m_cda.Path());
        staging.Discard(m_cda);
        return false;
    }
    const MarkerPlan plan =
        PlanLastImport(markerFiles, recorder->marker, SystemTimeToSeconds(LocalNow()));
    const LastImport after = MarkerAfter(plan, recorder->marker);
    if (!staging.Seal(m_cda, recorder->marker, after, setup.saveTime)) {
        NoteSaveFailure(m_cda.LastError(), m_cda.Path());
        staging.Discard(m_cda);
        return false;
    }
    if (plan.move && !WriteLastImport(recorder->folder, plan.time, plan.normalClose)) {
        NoteSaveFailure(errno, recorder->folder.Path());
        staging.Discard(m_cda);
        return false;
    }
    FaultPoint("import-marker-written");
    recorder->marker = after;
    const std::string published = staging.Publish(m_cda, setup.saveTime);
    if (published.empty()) {
        // The marker is written: the next import of this recorder finishes the rename.
        NoteSaveFailure(m_cda.LastError(), m_cda.Path());
        return false;
    }
    m_result.importFolders.push_back(published);
    m_result.converted.insert(m_result.converted.end(), files.begin(), files.end());
    m_result.implausible.insert(m_result.implausible.end(), plan.implausible.begin(),
                                plan.implausible.end());
    return true;
}

void ImportRun::AdvanceMarker(const std::string& folderId, const std::vector<MarkerFile>& files) {
    Recorder* recorder = Find(folderId);
    if (recorder == nullptr || files.empty()) {
        return;
    }
    const MarkerPlan plan =
        PlanLastImport(files, recorder->marker, SystemTimeToSeconds(LocalNow()));
    if (!plan.move) {
        return;
    }
    if (!WriteLastImport(recorder->folder, plan.time, plan.normalClose)) {
        NoteSaveFailure(errno, recorder->folder.Path());
        return;
    }
    recorder->marker = MarkerAfter(plan, recorder->marker);
}

void ImportRun::NoteSaveFailure(int error, const std::string& folder) {
    m_bFailed = true;
    const SaveFailureText& text = TextOfError(error);
    std::string line = folder;
    if (&text == &kBackupWriteFail && error != 0) {
        line += " (" + std::string(std::strerror(error)) + ")";
    }
    m_saveFailures[text.key].insert(line);
}

void ImportRun::NoteRefusal(const std::string& key, const std::string& folder) {
    m_bFailed = true;
    m_saveFailures[key].insert(folder);
}

void ImportRun::AddSaveMessages() {
    for (const SaveFailureText& text : kSaveTexts) {
        const auto found = m_saveFailures.find(text.key);
        if (found != m_saveFailures.end()) {
            m_result.messages.push_back(
                Message(text.key, text.defaultText, {found->second.begin(), found->second.end()}));
        }
    }
    m_saveFailures.clear();
}

}  // namespace vantrel
