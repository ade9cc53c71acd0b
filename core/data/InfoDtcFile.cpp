// SPDX-License-Identifier: GPL-3.0-or-later
// The conversion run: the files of the list in order, the day and record totals, the day
// image being assembled, and the closing of days and records through the record writers.
#include "core/data/InfoDtcFile.h"

#include <algorithm>
#include <cstring>

#include "core/data/FileTotals.h"
#include "core/data/LastImportMarker.h"
#include "core/data/RecordFormat.h"
#include "core/ini/IniFile.h"
#include "core/log/TraceLog.h"
#include "core/util/AtomicFile.h"
#include "core/util/FaultPoint.h"
#include "core/util/SafeFolder.h"

namespace vantrel {
namespace {

// Files per flush: a year of one recorder (two files a day) takes three flushes, and a crash
// loses at most this many files' work.
constexpr std::size_t kBatchFiles = 256;

}  // namespace

struct CInfoDtcFile::DayTotals {
    std::uint32_t sum = 0;
    std::uint32_t count = 0;
    float largest = 0.0f;
    SystemTime largestTime;
    std::string standstills;
};

struct CInfoDtcFile::RecordTotals {
    std::uint64_t sum = 0;
    std::uint32_t count = 0;
    float largest = 0.0f;
    SystemTime largestTime;
    std::string standstills;
    std::string dates;
    std::uint32_t longestRun = 0;
    bool firstFileSeen = false;
    bool anyDayAdjusted = false;  // a clock adjustment on any of the record's days
};

struct CInfoDtcFile::ConvertState {
    DayTotals day;
    RecordTotals record;
    std::uint8_t previousDay = 0;
    std::uint8_t previousRecord = 0;
    bool standstill = false;  // the file before ended standing still
};

CInfoDtcFile::CInfoDtcFile()
    : m_logRecords(kLogRecordCount * kLogRecordSize, 0),
      m_daySamples(kSamplesPerDay, kNoSample),
      m_dayDistance(kSamplesPerDay, 0) {}

bool CInfoDtcFile::Convert(int readType) {
    if (!ConvertRecords(readType)) {
        return false;
    }
    // The marker says which files are imported: it goes to disk on its own, after every record
    // file of the run is there, and only when all of them are (a run with write failures is
    // made again by the next import).
    if (m_nWriteFailures == 0) {
        WriteMarkers();
    }
    return true;
}

bool CInfoDtcFile::ConvertRecords(int readType) {
    if (m_pFileList == nullptr || m_pFileList->m_aFileInfos.empty()) {
        return false;
    }
    m_nReadType = readType;
    m_nWriteFailures = 0;
    m_nWriteError = 0;
    m_bLogCacheActive = false;
    m_nRecordStop = 0;
    ClearDaySamples();
    ConvertState state;
    AtomicWriteBatch batch;
    m_pWriteBatch = &batch;
    struct BatchGuard {
        CInfoDtcFile& owner;
        ~BatchGuard() {
            owner.m_pWriteBatch = nullptr;
            owner.m_pendingSummaries.clear();
        }
    } guard{*this};
    const std::vector<stFileInfo>& files = m_pFileList->m_aFileInfos;
    for (std::size_t i = 0; i < files.size(); ++i) {
        m_pFileList->m_nCurrentIndex = static_cast<std::int32_t>(i);
        // The first file opens the first day and record: there is nothing before it to close.
        if (i > 0 && files[i].DayIndex() != state.previousDay) {
            CloseDay(state);
        }
        if (i > 0 && files[i].RecordIndex() != state.previousRecord) {
            CloseRecord(state);
        }
        ConvertFile(files[i], state);
    }
    CloseDay(state);
    CloseRecord(state);
    CommitWrites();
    m_pWriteBatch = nullptr;
    m_pFileList->m_nCurrentIndex = static_cast<std::int32_t>(files.size() - 1);
    m_bLogCacheActive = false;
    return true;
}

void CInfoDtcFile::ConvertFile(const stFileInfo& info, ConvertState& state) {
    TakeIdentity(info, state);
    const SystemTime start = FileDay();
    const FileTotals totals = ScanFileTotals(info, start);
    std::string mark;
    if (state.standstill) {
        SystemTime markTime = start;
        markTime.wMilliseconds = 0;
        mark = FormatStampMs(markTime) + ",";
    }
    const float largest = static_cast<float>(totals.largest);

    DayTotals& day = state.day;
    day.sum += totals.sum;
    day.count += totals.count;
    day.standstills += mark;
    if (largest > day.largest) {
        day.largest = largest;
        day.largestTime = totals.largestTime;
    }

    RecordTotals& record = state.record;
    record.sum += totals.sum;
    record.count += totals.count;
    record.standstills += mark;
    if (largest > record.largest) {
        record.largest = largest;
        record.largestTime = totals.largestTime;
    }
    record.longestRun = std::max(record.longestRun, totals.longestRun);

    state.previousDay = info.DayIndex();
    state.previousRecord = info.RecordIndex();

    const LastSample last = FindLastSample(info);
    state.standstill = last.standstill;
    if (last.found) {
        // A sample of a file whose start has no valid date has no time either: it must not
        // turn into -1, that is 0xFFFFFFFF (2106), through the calendar conversion.
        const std::int64_t stop = last.time.wYear == 0 ? 0 : SystemTimeToSeconds(last.time);
        m_nRecordStop = stop >= kMinValidSeconds ? static_cast<std::uint32_t>(stop) : 0;
    }
    CopySamples(info);
}

void CInfoDtcFile::TakeIdentity(const stFileInfo& info, ConvertState& state) {
    m_strDeviceId = info.DeviceId();
    m_strDriverName = info.DriverName();
    m_strVehicleNo = info.VehicleNo();
    m_nZoneMinutes = info.ZoneMinutes();
    m_nRecordStamp = info.RecordStamp();
    m_nFileStart = info.FileStart();
    if (!state.record.firstFileSeen) {
        m_nRecordStart = LocalTimeValue(info.RecordStart(), m_nZoneMinutes);
        state.record.firstFileSeen = true;
    }
}

namespace {

// A recorder file covers at most a day; an end further from its start is no end.
constexpr std::uint32_t kLongestFileSeconds = 2 * 24 * 60 * 60;

// The last minute of the file's day (hour * 60 + minute), at or after its start minute, whose
// record holds a sample; -1 when there is none.
int LastMinuteWithSample(const stFileInfo& info, int startMinute) {
    for (int minute = kMinutesPerHour * 24 - 1; minute >= startMinute; --minute) {
        const std::uint8_t* samples =
            info.MinuteSamples(minute / kMinutesPerHour, minute % kMinutesPerHour);
        for (int k = 0; k < kSamplesPerMinute; ++k) {
            if (le::GetU16(samples + 2 * static_cast<std::size_t>(k)) != kNoSample) {
                return minute;
            }
        }
    }
    return -1;
}

}  // namespace

// Places the minutes from the file's start to its end minute on the day image. Where the
// file's minute holds no sample the day keeps what an earlier file put there, so a minute
// shared by two files keeps both files' samples. A file whose end lies before its start in
// the day (across midnight) places nothing.
//
// A file that was not closed normally (power lost or card pulled while it was written, or the
// clock set back during it) has no end time to trust: 0xFFFFFFFF, 0, or one before its start.
// Its totals count every sample it holds, so the day image takes its minutes from the start
// up to the last one that holds a sample, and the graph shows the drive the totals count.
void CInfoDtcFile::CopySamples(const stFileInfo& info) {
    const SystemTime start = SecondsToSystemTime(info.StartTime());
    const int firstMinute = start.wHour * kMinutesPerHour + start.wMinute;
    int lastMinute = -1;
    // A torn last minute record leaves an end of 0xFFFFFFFF (2106) that still counts as closed.
    const bool endTrusted = info.ClosedNormally() && info.EndTime() >= info.StartTime() &&
                            info.EndTime() - info.StartTime() <= kLongestFileSeconds;
    if (endTrusted) {
        const SystemTime end = SecondsToSystemTime(info.EndTime());
        lastMinute = end.wHour * kMinutesPerHour + end.wMinute;
        // Across midnight the end's minute lies before the start's: nothing is placed.
        if (end.wHour < start.wHour || (end.wHour == start.wHour && end.wMinute < start.wMinute)) {
            lastMinute = -1;
        }
    } else {
        lastMinute = LastMinuteWithSample(info, firstMinute);
    }
    for (int minute = firstMinute; minute <= lastMinute; ++minute) {
        const int h = minute / kMinutesPerHour;
        const int m = minute % kMinutesPerHour;
        const std::uint8_t* samples = info.MinuteSamples(h, m);
        std::uint16_t* day = m_daySamples.data() + DaySampleIndex(h, m, 0);
        for (int k = 0; k < kSamplesPerMinute; ++k) {
            const std::uint16_t sample = le::GetU16(samples + 2 * static_cast<std::size_t>(k));
            if (sample != kNoSample) {
                day[k] = sample;
            }
        }
    }
}

void CInfoDtcFile::CloseDay(ConvertState& state) {
    WriteDaySampleFile();
    LoadTimeAdjustmentsCached();
    DayTotals& day = state.day;
    WriteDaySummaryFile(day.sum, day.count, static_cast<std::uint32_t>(day.largest),
                        day.largestTime, day.standstills);
    state.record.anyDayAdjusted = state.record.anyDayAdjusted || m_bTimeAdjusted != 0;
    day = DayTotals{};
    state.record.dates += FormatDate(FileDay()) + ",";
    CommitIfFull();
}

void CInfoDtcFile::CloseRecord(ConvertState& state) {
    RecordTotals& record = state.record;
    // The record says "adjusted" when any of its days was, not only its last one.
    m_bTimeAdjusted = record.anyDayAdjusted ? 1 : 0;
    WriteRecordSummaryFile(record.sum, record.count, static_cast<std::uint32_t>(record.largest),
                           record.largestTime, record.standstills, record.dates, record.longestRun);
    record = RecordTotals{};
    m_nRecordStop = 0;  // the next record starts without a sample
    CommitIfFull();
}

void CInfoDtcFile::CommitIfFull() {
    if (m_pWriteBatch != nullptr && m_pWriteBatch->Size() >= kBatchFiles) {
        CommitWrites();
    }
}

void CInfoDtcFile::CommitWrites() {
    if (m_pWriteBatch == nullptr) {
        return;
    }
    if (!m_pWriteBatch->Commit()) {
        for (const std::string& path : m_pWriteBatch->Failed()) {
            ReportWriteFailure(path, m_pWriteBatch->LastError());
        }
    }
    m_pendingSummaries.clear();
    FaultPoint("records-committed");
}

// Each recorder of the run gets its own marker from its own files.
std::vector<std::string> CInfoDtcFile::WriteMarkers() {
    std::vector<std::string> implausible;
    const std::vector<stFileInfo>& infos = m_pFileList->m_aFileInfos;
    std::vector<std::string> deviceIds;
    for (const stFileInfo& info : infos) {
        if (std::find(deviceIds.begin(), deviceIds.end(), info.DeviceId()) == deviceIds.end()) {
            deviceIds.push_back(info.DeviceId());
        }
    }
    const SafeFolder backup = SafeFolder::OpenRoot(m_strBackupFolder, false);
    const std::int64_t now = SystemTimeToSeconds(LocalNow());
    for (const std::string& deviceId : deviceIds) {
        std::vector<MarkerFile> files;
        for (std::size_t i = 0; i < infos.size(); ++i) {
            if (infos[i].DeviceId() == deviceId) {
                files.push_back(MarkerFile{m_pFileList->GetFileName(i), infos[i].StartTime(),
                                           infos[i].ClosedNormally()});
            }
        }
        const SafeFolder folder = backup.Open(deviceId, false);
        const MarkerPlan plan = PlanLastImport(files, ReadLastImport(folder), now);
        implausible.insert(implausible.end(), plan.implausible.begin(), plan.implausible.end());
        if (!plan.move) {
            TraceLog(VANTREL_TRACE_HERE, "LastTime of %s kept: no newer believable start",
                     deviceId.c_str());
        } else if (!WriteLastImport(folder, plan.time, plan.normalClose)) {
            TraceLog(VANTREL_TRACE_HERE, "LastTime of %s not written", deviceId.c_str());
        }
    }
    return implausible;
}

void CInfoDtcFile::ClearDaySamples() {
    std::fill(m_daySamples.begin(), m_daySamples.end(), kNoSample);
}

SystemTime CInfoDtcFile::FileDay() const {
    return SecondsToSystemTime(LocalTimeValue(m_nFileStart, m_nZoneMinutes));
}

SystemTime CInfoDtcFile::RecordStampTime() const {
    return SecondsToSystemTime(LocalTimeValue(m_nRecordStamp, m_nZoneMinutes));
}

}  // namespace vantrel
