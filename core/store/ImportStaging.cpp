// SPDX-License-Identifier: GPL-3.0-or-later
// Staging folders of the imports: creating, sealing, publishing, and the recovery of those
// that dead runs left behind.
#include "core/store/ImportStaging.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <random>
#include <utility>

#include "core/app/TextCase.h"
#include "core/data/RecordFormat.h"
#include "core/ini/IniFile.h"
#include "core/log/TraceLog.h"
#include "core/util/FaultPoint.h"

namespace vantrel {
namespace {

constexpr std::string_view kStagingPrefix = ".staging-";
constexpr std::string_view kManifestSuffix = ".ini";
constexpr const char* kSection = "IMPORT";
// A clock set back onto existing import folders finds a free second within this many tries.
constexpr int kImportFolderAttempts = 3600;

std::string RandomSuffix() {
    std::random_device random;
    char text[17];
    std::snprintf(text, sizeof text, "%08x%08x", random(), random());
    return text;
}

std::string ManifestName(const std::string& stagingName) {
    return stagingName + std::string(kManifestSuffix);
}

// The device folder name in a staging or manifest name of that recorder, else empty.
bool BelongsTo(const std::string& name, const std::string& deviceFolderName) {
    const std::size_t start = kStagingPrefix.size();
    return name.compare(0, start, kStagingPrefix) == 0 &&
           name.size() > start + deviceFolderName.size() &&
           EqualsNoCase(name.substr(start, deviceFolderName.size()), deviceFolderName) &&
           name[start + deviceFolderName.size()] == '-';
}

bool IsImportFolderName(const std::string& name) {
    if (name.size() != 14) {
        return false;
    }
    for (const char c : name) {
        if (std::isdigit(static_cast<unsigned char>(c)) == 0) {
            return false;
        }
    }
    return true;
}

struct Manifest {
    LastImport before;
    LastImport after;
    SystemTime saveTime;
};

std::optional<Manifest> ReadManifest(const SafeFolder& cda, const std::string& stagingName) {
    const std::optional<std::string> bytes = cda.ReadFile(ManifestName(stagingName), 64 * 1024);
    if (!bytes) {
        return std::nullopt;
    }
    const ini::IniFile file = ini::IniFile::Parse(*bytes);
    const auto read = [&file](const char* stampKey, const char* flagKey) {
        LastImport marker;
        marker.stamp = file.GetString(kSection, stampKey, "");
        marker.valid = !marker.stamp.empty();
        marker.time = SystemTimeToSeconds(ParseTimeStamp(marker.stamp, 0));
        marker.normalClose = file.GetInt(kSection, flagKey, 1);
        return marker;
    };
    Manifest manifest{read("BeforeLastTime", "BeforeNormalClose"),
                      read("AfterLastTime", "AfterNormalClose"),
                      ParseTimeStamp(file.GetString(kSection, "SaveDateTime", ""), 0)};
    if (!manifest.after.valid || manifest.saveTime.IsZero()) {
        return std::nullopt;  // a manifest cut short says nothing
    }
    return manifest;
}

}  // namespace

ImportStaging ImportStaging::Create(const SafeFolder& cda, const std::string& deviceFolderName) {
    ImportStaging staging;
    staging.m_name = std::string(kStagingPrefix) + deviceFolderName + "-" + RandomSuffix();
    staging.m_folder = cda.Open(staging.m_name, true);
    return staging;
}

ImportStaging ImportStaging::Adopt(std::string name) {
    ImportStaging staging;
    staging.m_name = std::move(name);
    return staging;
}

bool ImportStaging::Seal(const SafeFolder& cda, const LastImport& before, const LastImport& after,
                         const SystemTime& saveTime) {
    ini::IniFile file;
    file.Set(kSection, "BeforeLastTime", before.valid ? before.stamp : "");
    file.Set(kSection, "BeforeNormalClose", std::to_string(before.normalClose));
    file.Set(kSection, "AfterLastTime", after.valid ? after.stamp : "");
    file.Set(kSection, "AfterNormalClose", std::to_string(after.normalClose));
    file.Set(kSection, "SaveDateTime", FormatStamp(saveTime));
    const bool sealed = cda.WriteFile(ManifestName(m_name), file.ToText());
    FaultPoint("import-sealed");
    return sealed;
}

std::string ImportStaging::Publish(const SafeFolder& cda, const SystemTime& saveTime) {
    std::int64_t seconds = SystemTimeToSeconds(saveTime);
    for (int attempt = 0; attempt < kImportFolderAttempts; ++attempt) {
        const std::string name = FormatStamp(SecondsToSystemTime(seconds + attempt));
        if (cda.Rename(m_name, cda, name, true)) {
            cda.Sync();
            FaultPoint("import-published");
            cda.RemoveFile(ManifestName(m_name));
            m_folder = SafeFolder();
            return cda.Path() + name + "/";
        }
        if (cda.LastError() != EEXIST && cda.LastError() != ENOTEMPTY) {
            break;
        }
    }
    TraceLog(VANTREL_TRACE_HERE, "could not publish %s%s", cda.Path().c_str(), m_name.c_str());
    return {};
}

void ImportStaging::Discard(const SafeFolder& cda) {
    m_folder = SafeFolder();
    cda.RemoveTree(m_name);
    cda.RemoveFile(ManifestName(m_name));
}

StagingRecovery RecoverDeadImports(const SafeFolder& cda, const std::string& deviceFolderName,
                                   const SafeFolder& deviceFolder) {
    StagingRecovery recovery;
    const LastImport now = ReadLastImport(deviceFolder);
    for (const SafeFolder::Entry& entry : cda.List()) {
        if (!BelongsTo(entry.name, deviceFolderName)) {
            continue;
        }
        const bool isManifest = entry.name.size() > kManifestSuffix.size() &&
                                entry.name.compare(entry.name.size() - kManifestSuffix.size(),
                                                   kManifestSuffix.size(), kManifestSuffix) == 0;
        if (isManifest) {
            // A manifest whose folder is gone was published (or discarded) already.
            const std::string staging =
                entry.name.substr(0, entry.name.size() - kManifestSuffix.size());
            if (cda.TypeOf(staging) == SafeFolder::EntryType::kMissing) {
                cda.RemoveFile(entry.name);
                ++recovery.removed;
            }
            continue;
        }
        ImportStaging staging = ImportStaging::Adopt(entry.name);
        const std::optional<Manifest> manifest = entry.type == SafeFolder::EntryType::kFolder
                                                     ? ReadManifest(cda, entry.name)
                                                     : std::nullopt;
        if (manifest && now == manifest->after && !(manifest->after == manifest->before)) {
            const std::string published = staging.Publish(cda, manifest->saveTime);
            if (!published.empty()) {
                recovery.finished.push_back(published);
            }
        } else if (!manifest || now == manifest->before) {
            staging.Discard(cda);
            ++recovery.removed;
        } else {
            recovery.leftAlone.push_back(cda.Path() + entry.name + "/");
        }
    }
    return recovery;
}

void RemoveEmptyImportFolders(const SafeFolder& cda) {
    for (const SafeFolder::Entry& entry : cda.List()) {
        if (entry.type == SafeFolder::EntryType::kFolder && IsImportFolderName(entry.name)) {
            cda.RemoveEmptyFolder(entry.name);  // fails, as it should, on any folder with files
        }
    }
}

}  // namespace vantrel
