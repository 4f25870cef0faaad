// The four text logs of the log folder: the daily own-ship log (one file per day, YYMMDD.txt), the
// AIS watch-zone log "ais.log", the AIS target table "ais.sdv" and the route report "route.txt".
// All are single-byte Windows-1252 text with CR LF line ends (the degree sign is the byte 0xB0);
// each writer opens, writes and closes its file in one call. A file that cannot be written is
// skipped, and the user is told which file and why.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/geodesy/cmgbase.h"

// --- files that cannot be written -----------------------------------------------------------------

// The log and replay files, numbered as their texts in section "Recording" of the language files.
enum TRecordingFile : int { rfOwnShipLog = 1, rfAisLog = 2, rfAisTable = 3, rfRouteReport = 4, rfReplay = 5 };

// Writes `bytes` in one go, appended or in place of what the file held. An appended file that does
// not end on a whole `unit` (a write cut short by a crash) is first cut back to one; a write that
// fails is taken back whole, and a file this call created is removed again, so a full disk leaves
// neither half a record nor an empty file. 0, or the system's error number.
int WriteWholeOrNothing(const std::filesystem::path& path, std::string_view bytes, bool append, size_t unit = 1);

// Tells the user which file could not be written and why (section "Write Error", keyed by the
// system's error number). The files the ticks write are told once, until a write of that file
// succeeds again (RecordingWritten); the files the user asks for are told every time.
void ReportRecordingFailure(TRecordingFile file, const std::filesystem::path& path, int error);
void RecordingWritten(TRecordingFile file);
// Forgets what was told (a new program run).
void ResetRecordingFailures();

// --- the own-ship log -----------------------------------------------------------------------------

extern int32_t LogIntervalSeconds;  // 0 until the interval box has been set
extern std::time_t NextLogTime;     // earliest time of the next own-ship line; 0 at start
extern GeoPoint LastLogPosition;    // OwnShipPos at the last line; (0, 0) at start

// Seconds of the interval box's item (0 "20 min" .. 6 "10 min"); 0 for any other index.
int32_t LogIntervalOfIndex(int index);

// NextLogTime := the start of the current interval (local time, seconds 1) + LogIntervalSeconds:
// with 20 minutes at 10:47 the next line is due at 11:00:01. Nothing while NowSeconds is 0.
void ComputeNextLogTime();

// The housekeeping tick's log step: when LogActive, ChartReady and NextLogTime has come, writes a
// line if a position has been received and the ship has moved more than 0.5 Nm since the last
// line, and computes the next log time.
// A next log time more than an interval ahead (the clock was set back) is computed anew first.
// True when a line was written (or tried).
bool OwnShipLogStep();

// Appends the own ship's line to the day's file.
void WriteOwnShipLog();

// Runs when a write created a day's own-ship log (the Log page enables its buttons for that day).
extern std::function<void()> OwnShipLogCreatedHook;

// The day's own-ship log "<log folder>/YYMMDD.txt".
std::filesystem::path OwnShipLogPath(int year2, int month, int day);

// --- AIS logs -------------------------------------------------------------------------------------

enum TAisLogEvent : int { aeLeave = 0, aeEnter = 1, aeLost = 2, aeAllLost = 3 };

// Runs when a write created "ais.log" (the Log page enables its button).
extern std::function<void()> AisLogCreatedHook;

// Appends one event of target slot `slot` (0..1999) to "ais.log"; `zoneName` is written for LEAVE
// and ENTER. Event 3 writes "All target info lost !!" and ignores the slot. A slot outside the
// table writes nothing.
void WriteAisEventLog(int slot, int event, const std::string& zoneName = {});

// Makes the watch-zone check write its entries through WriteAisEventLog.
void InstallWatchZoneLogWriter();

// Rewrites "ais.sdv": a header and one row per AIS target in the table.
void ExportAisTable();

// A position in 1/10000 minute as the logs write it: " 59\xB0" "05.123'N".
std::string LogLatLonText(int32_t recordUnits, bool longitude);

// --- the route report -----------------------------------------------------------------------------

// Rewrites "route.txt" with the route being followed; nothing without one. True when written.
bool WriteRouteReport();
