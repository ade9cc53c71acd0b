// SPDX-License-Identifier: GPL-3.0-or-later
// How a recorder's share of an import reaches the record list all at once or not at all.
//
// The record files are written into a hidden staging folder in cda/
// (".staging-<device folder>-<random>"), which the record list never reads. Once they are all
// on disk, a manifest beside it (the same name and ".ini") records the recorder's marker before
// and after the import; then the marker is written, and one rename turns the staging folder
// into the import folder cda/<YYYYMMDDhhmmss>/. A run killed at any point leaves something the
// next import of that recorder recognises (it holds the recorder's lock, so no live run can own
// it): a staging folder without a manifest, or whose marker still holds its old value, counts
// for nothing and is removed (its files are converted again); one whose marker already holds
// the new value is published by the rename it missed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/data/LastImportMarker.h"
#include "core/util/SafeFolder.h"
#include "core/util/TimeUtil.h"

namespace vantrel {

class ImportStaging {
public:
    ImportStaging() = default;
    ImportStaging(ImportStaging&&) = default;
    ImportStaging& operator=(ImportStaging&&) = default;

    // A new, empty staging folder in cda for the recorder's device folder; closed (errno in
    // LastError of the folder) when it cannot be made.
    static ImportStaging Create(const SafeFolder& cda, const std::string& deviceFolderName);

    // A staging folder of a dead run, found by its name in cda.
    static ImportStaging Adopt(std::string name);

    bool IsOpen() const { return m_folder.IsOpen(); }
    const SafeFolder& Folder() const { return m_folder; }
    const std::string& Name() const { return m_name; }

    // Records what the import does to the marker; called once every record file is on disk.
    bool Seal(const SafeFolder& cda, const LastImport& before, const LastImport& after,
              const SystemTime& saveTime);
    // Renames the staging folder to the import folder of the save time (the next free second
    // when another import has that name) and removes the manifest; the folder's path, or empty
    // when the rename failed.
    std::string Publish(const SafeFolder& cda, const SystemTime& saveTime);
    // Removes the staging folder and its manifest.
    void Discard(const SafeFolder& cda);

private:
    SafeFolder m_folder;
    std::string m_name;
};

struct StagingRecovery {
    std::vector<std::string> finished;   // import folders published for runs that died
    std::vector<std::string> leftAlone;  // staging folders whose marker matches neither value
    int removed = 0;                     // staging folders and manifests removed
};

// Finishes or removes what dead runs of this recorder left in cda. The caller holds the
// recorder's lock.
StagingRecovery RecoverDeadImports(const SafeFolder& cda, const std::string& deviceFolderName,
                                   const SafeFolder& deviceFolder);

// Import folders are named by fourteen digits; a leftover empty one is removed.
void RemoveEmptyImportFolders(const SafeFolder& cda);

}  // namespace vantrel
