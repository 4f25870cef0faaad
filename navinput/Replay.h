// Recording of the day and its playback: once a minute the own ship and (throttled) every target
// go into the day's file "<replay folder>/YYMMDD.rpl" as 20-byte records; the player reads such a
// file back a minute at a time into the navigation record and the target table, and has the main
// tick process every record as if a sensor had sent it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "platform/geodesy/cmgbase.h"

inline constexpr size_t kReplayRecordSize = 20;
inline constexpr uint32_t ReplayOwnShipId = 27071947;
inline constexpr uint32_t kReplayFirstAisId = 99999999;  // ids from here on are AIS MMSIs
inline constexpr uint32_t kReplayFollowNone = 0xFFFFFFFF;
inline constexpr uint16_t kReplayMinutesPerDay = 1440;
// What one call of the player does at most: a minute holds one frame (the own ship and every used
// target slot), two when the program was started twice within it; and so many records are read.
inline constexpr int kReplayMostPlayedPerMinute = 2 * (1 + 2000);
inline constexpr int64_t kReplayMostReadsPerCall = 100000;

// One record of a replay file; little-endian and packed in the file.
struct TReplayRecord {
    uint16_t Minute = 0;    // minute of the local day, 0..1439
    uint32_t RecordId = 0;  // ReplayOwnShipId, a target number or an MMSI
    int32_t Lon = 0;        // map units
    int32_t Lat = 0;
    uint16_t Sog = 0;       // knots x 10
    uint16_t Cog = 0;       // degrees x 10
    uint16_t Heading = 0;   // own ship: degrees x 10; target: its AIS heading in degrees
    friend bool operator==(const TReplayRecord&, const TReplayRecord&) = default;
};

std::array<uint8_t, kReplayRecordSize> EncodeReplayRecord(const TReplayRecord& record);
// Exactly 20 bytes; any other length is refused.
std::optional<TReplayRecord> DecodeReplayRecord(std::span<const uint8_t> bytes);

// The day's file.
std::filesystem::path ReplayFilePath(int year2, int month, int day);

// --- recording --------------------------------------------------------------------------------------

extern int32_t LastReplayMinute;           // minute of the hour of the last frame; 0 at start
extern std::time_t LastReplayTargetTime;   // NowSeconds of the last frame with target records

// Writes the minute's frame at the first call in a new minute once the antenna has a position: the
// own ship, then every used target slot unless fewer seconds than targets have passed since the last
// frame that carried targets (a clock set back before that frame's time holds them back no longer).
// True when a frame was written.
bool WriteReplayFrame();

// --- playback ---------------------------------------------------------------------------------------

// The track bar's speeds: position 0..10 (others are taken as the nearest end).
struct TReplaySpeed {
    int32_t SecondsPerTick = 1;  // the speed factor
    int32_t TicksPerMinute = 60;
};
TReplaySpeed ReplaySpeedOf(int position);

// What playing a record needs from the windows; unset hooks are skipped.
struct TReplayHooks {
    std::function<void(int minuteOfDay)> showMinute;  // the time picker and the time label
    std::function<void(GeoPoint)> followVessel;       // centre the chart on the followed vessel
    std::function<void()> runMainTick;                // process the record just put in place
};
extern TReplayHooks TheReplayHooks;

extern uint32_t ReplayFollowMmsi;  // the vessel the chart centres on when it first plays; none: all ones
extern uint16_t ReplayYear, ReplayMonth, ReplayDay;  // the day being played (full year)

bool ReplayFileOpen();
// Opens the file and stands on its first frame of `minute` (also one after frames of later minutes,
// as a clock set back leaves them), or else on its first frame of a later minute (passing over
// records no recorder writes); false (and no file open) when the file cannot be read or has nothing
// from that minute on. Closes any replay first.
bool OpenReplayFile(const std::filesystem::path& path, uint16_t minute);
// Plays the records of the minute the next record belongs to, each followed by a main tick. False
// when no file is open or the file has ended (the records read have been played). The frames are
// played in the file's order, as they were recorded, also when the clock was set in between.
// Records no recorder writes are passed over: a minute beyond the day, one frame more than an hour
// ahead of or back from the frames around it while those fit together (or more than an hour back
// as the file's last frame), a target outside its frame, a latitude beyond the pole, a negative
// target id; and so is what a minute holds beyond kReplayMostPlayedPerMinute records. A call reads
// at most kReplayMostReadsPerCall records and goes on at the next call.
//
// The first such record (or a piece of a record at the end) marks the file as damaged from there:
// opening and playing tell the user so in a message box, once each time the file is opened.
bool PlayReplayMinute();

// Where a day's file is damaged: its first record the player passed over, or the piece of a record
// at its end.
struct TReplayDamage {
    int64_t RecordNumber = 0;  // from 1
    int64_t Offset = 0;        // byte offset in the file
    int LatestMinute = -1;     // the minute of the last frame played or passed before it; -1: none
};
// The damage found so far in the file opened last.
std::optional<TReplayDamage> ReplayFileDamage();
// The message that tells the user of it.
std::string ReplayDamageText(const std::filesystem::path& file, const TReplayDamage& damage);
void CloseReplayFile();

// The replay clock of the housekeeping tick while replaying: `tickCount` counts its ticks since the
// last played minute.
struct TReplayClockStep {
    bool advanceTime = false;  // move the time picker on by SecondsPerTick
    bool playMinute = false;   // play the next minute now
};
TReplayClockStep ReplayClockTick(int32_t& tickCount, int32_t ticksPerMinute, bool playing, bool deadReckoning);
// Keeps the elapsed part of the current minute when the speed changes.
int32_t RescaleReplayTickCount(int32_t tickCount, int32_t oldTicksPerMinute, int32_t newTicksPerMinute);

// Frees every target slot (id -1, MMSI 0, outside every watch zone), as entering a replay does.
void FreeAllTargets();
// Empties the current-track ring (positions, next index, odometer) and has the recorder start a new
// one, so nothing of the live track mixes with the replayed one; a repaint is requested.
void ClearCurrentTrack();

// The replay's dead reckoning between played minutes: every target in use moves on from its
// current position by `seconds` of its course and speed.
void DeadReckonReplayTargets(double seconds);
