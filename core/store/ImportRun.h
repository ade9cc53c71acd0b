// SPDX-License-Identifier: GPL-3.0-or-later
// One import run in the backup folder, shared by the card and the device import.
//
// It opens the backup folder and each recorder's device folder without following links, takes
// each recorder's lock (so two computers sharing the folder never import one recorder at the
// same time), finishes or clears what dead runs of those recorders left, and converts each
// recorder's files into a staging folder of its own, which becomes an import folder after the
// recorder's marker is written. Whatever goes wrong becomes a message for the operator, and
// Failed() tells whether anything of the run was not saved: the card must then stay as it is,
// so that the next import makes what is missing, once.
#pragma once

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/data/LastImportMarker.h"
#include "core/store/ImportResult.h"
#include "core/store/RecorderLock.h"
#include "core/util/SafeFolder.h"
#include "core/util/TimeUtil.h"

namespace vantrel {

class CDtcFileList;
class CInfoDtcFile;

// What a conversion needs besides the files: the store's file list and converter, and the
// values the record files carry.
struct ConversionSetup {
    CDtcFileList& fileList;
    CInfoDtcFile& converter;
    std::string sourceRoot;
    std::string userName;
    int readType = 0;
    SystemTime saveTime;
};

class ImportRun {
public:
    ImportRun(std::string backupFolder, ImportResult& result);
    ImportRun(const ImportRun&) = delete;
    ImportRun& operator=(const ImportRun&) = delete;

    // Opens (making it when needed) the backup folder, and its cda folder when there is one
    // (removing empty import folders); cda is made when the first records are. False, with a
    // message, when the backup folder cannot be had.
    bool Open();

    // Opens (making it when needed) and locks each recorder's device folder, waiting up to
    // wait for another import of it, then finishes or removes what dead runs left. A recorder
    // that cannot be had is reported and left out. Ids are device ids or device folder names.
    void TakeRecorders(const std::vector<std::string>& ids, std::chrono::milliseconds wait);
    bool Holds(const std::string& id) const;
    // The recorder's marker as read under its lock (an invalid one for a recorder not held).
    const LastImport& MarkerOf(const std::string& id) const;

    // Copies a card file into <backup><id>/dtc/<YYYYMM>/; the copy's path, or empty when it
    // failed (reported; writeFailed tells a failed write from an unreadable card file).
    std::string CopyToBackup(const std::string& cardFile, const std::string& deviceId,
                             bool& writeFailed);

    // Converts the recorder's files (in the order given) into a staging folder, writes the
    // recorder's marker and publishes the import folder. progressFrom/To: the part of the
    // import's progress that the decoder's read fills; afterRead (when not negative) is
    // reported once the files are read. False when nothing of it was saved.
    bool ConvertRecorder(const std::string& deviceId, const std::vector<std::string>& files,
                         ConversionSetup& setup, const ImportProgress& progress, int progressFrom,
                         int progressTo, int afterRead);

    // Moves the marker of a device folder that is not the files' own (a recorder whose USB
    // identity differs from the device id in its files) past the files downloaded into it.
    void AdvanceMarker(const std::string& folderId, const std::vector<MarkerFile>& files);

    // Something of the run was not saved (or a recorder could not be had).
    bool Failed() const { return m_bFailed; }
    const SafeFolder& Backup() const { return m_backup; }

    // Adds the messages of what could not be saved, one per kind, naming the folders.
    void AddSaveMessages();

private:
    struct Recorder {
        SafeFolder folder;
        std::string folderName;
        RecorderLock lock;
        LastImport marker;
    };

    // The cda folder, made when missing; closed (reported) when it cannot be had.
    const SafeFolder& Cda();
    Recorder* Find(const std::string& id);
    const Recorder* Find(const std::string& id) const;
    bool TakeRecorder(const std::string& id, std::chrono::milliseconds wait);
    void ClearLeftovers(Recorder& recorder);
    void NoteSaveFailure(int error, const std::string& folder);
    void NoteRefusal(const std::string& key, const std::string& folder);

    std::string m_strBackupFolder;
    ImportResult& m_result;
    SafeFolder m_backup;
    SafeFolder m_cda;
    std::map<std::string, Recorder> m_recorders;                  // by folded id
    std::map<std::string, std::set<std::string>> m_saveFailures;  // message key -> folders
    bool m_bFailed = false;
};

}  // namespace vantrel
