// The four text logs of the log folder: the daily own-ship log (one file per day, YYMMDD.txt), the
// AIS watch-zone log "ais.log", the AIS target table "ais.sdv" and the route report "route.txt".
// All are single-byte Windows-1252 text with CR LF line ends (the degree sign is the byte 0xB0);
// each writer opens, writes and closes its file in one call. A file that cannot be opened is
// skipped without a message.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/geodesy/cmgbase.h"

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
// line if the ship has moved more than 0.5 Nm since the last one, and computes the next log time.
// True when a line was written (or tried).
bool OwnShipLogStep();

// Appends the own ship's line to the day's file.
void WriteOwnShipLog();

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
