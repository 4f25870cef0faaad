#include "navinput/Replay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include <sys/types.h>

#include "core/NavHelpers.h"
#include "core/MainTick.h"
#include "core/OwnShipPosition.h"
#include "core/RedrawRequests.h"
#include "core/SetupImage.h"
#include "core/ProgramClock.h"
#include "core/StartupState.h"
#include "navinput/AisDecode.h"
#include "navinput/ByteOrder.h"
#include "navinput/ComPorts.h"
#include "navinput/Logs.h"
#include "navinput/NavInputHooks.h"
#include "navinput/NavRecord.h"
#include "navinput/NmeaParser.h"
#include "navinput/TargetTable.h"
#include "navinput/TargetUpdate.h"
#include "platform/os/MessageBox.h"
#include "userdata/ObjectStore.h"
#include "userdata/UserRecords.h"

namespace fs = std::filesystem;

static_assert(kReplayMostPlayedPerMinute == 2 * (1 + kTargetSlotCount));

int32_t LastReplayMinute = 0;
std::time_t LastReplayTargetTime = 0;
TReplayHooks TheReplayHooks;
uint32_t ReplayFollowMmsi = kReplayFollowNone;
uint16_t ReplayYear = 0, ReplayMonth = 0, ReplayDay = 0;

namespace {

std::FILE* ReplayFile = nullptr;
TReplayRecord ReplayBuffer;   // the next record to play
bool ReplayBufferHeld = false;  // false while the player is still looking for the next record
int64_t RecordsRead = 0;        // whole records read from the file's start
int64_t BufferRecordNumber = 0;  // the buffered record's number in the file, from 1
int FrameMinute = -1;           // the minute of the last frame taken (of its own-ship record); -1: none yet
std::optional<TReplayDamage> Damage;  // the first impossible record of the open file
bool DamageTold = false;        // the user hears of it once each time the day is opened
fs::path OpenPath;

// The recorder appends a day in time order. Its clock goes back by an hour when summer time ends;
// further when it is set (by the GPS), and then the frames go on from the time set.
constexpr int kMostMinutesBack = 60;

// A minute of the day and a latitude within the poles.
bool InDay(const TReplayRecord& r)
{
    return r.Minute < kReplayMinutesPerDay && r.Lat >= -kMaxLatUnits && r.Lat <= kMaxLatUnits;
}

// Whether a frame of minute `later` can follow one of `earlier` (-1: none) as the recorder writes
// them: ahead by any time (the program may have been off in between), back by an hour at most.
bool InOrder(int earlier, int later) { return earlier < 0 || later + kMostMinutesBack >= earlier; }

// The minute of the next frame after the read position (of the next own-ship record within the
// length of a frame), -1 when none comes; the read position stays. Each record is looked at once
// ahead at most: the look stops at the next frame, which is not judged by it.
int NextFrameMinute()
{
    const off_t at = ::ftello(ReplayFile);
    if (at < 0) return -1;
    int minute = -1;
    std::array<uint8_t, kReplayRecordSize> bytes{};
    for (int i = 0; i < kReplayMostPlayedPerMinute && minute < 0; ++i) {
        if (std::fread(bytes.data(), 1, bytes.size(), ReplayFile) != bytes.size()) break;
        const TReplayRecord r = *DecodeReplayRecord(bytes);
        if (r.RecordId == ReplayOwnShipId && InDay(r)) minute = r.Minute;
    }
    std::clearerr(ReplayFile);
    if (::fseeko(ReplayFile, at, SEEK_SET) != 0) CloseReplayFile();  // the day ends here
    return minute;
}

// Whether an own-ship record starts a frame the recorder wrote among its neighbours. A frame within
// an hour of the one before is. One that jumps further, ahead or back, is judged with the frame after
// it: when the day is in order without it and not with it, it is one out-of-place record (a clock
// wrong for a minute, a damaged disk); otherwise the clock was set and the day goes on from there.
// A jump back with no frame after it is passed over: nothing shows that the clock was set.
bool FrameFits(int minute)
{
    const int before = FrameMinute;
    const bool jumpAhead = before < 0 || minute > before + kMostMinutesBack;
    if (!jumpAhead && InOrder(before, minute)) return true;
    const int next = NextFrameMinute();
    if (next < 0) return InOrder(before, minute);
    return (InOrder(before, minute) && InOrder(minute, next)) || !InOrder(before, next);
}

// A record no recorder writes. Every frame begins with the own ship's record, and its targets carry
// the frame's minute; a minute lies within the day, and a frame fits among its neighbours; a latitude
// lies within the poles; a target id is never negative (-1 marks a free slot, which is not
// recorded). A damaged file holds such records; they are passed over.
bool Possible(const TReplayRecord& r)
{
    if (!InDay(r)) return false;
    if (r.RecordId == ReplayOwnShipId) return FrameFits(r.Minute);
    return r.Minute == FrameMinute && r.RecordId <= uint32_t{INT32_MAX};
}

// Notes where the damage starts: at the first impossible record (or piece of a record) only.
void NoteDamage(int64_t recordNumber)
{
    if (Damage) return;
    TReplayDamage d;
    d.RecordNumber = recordNumber;
    d.Offset = (recordNumber - 1) * static_cast<int64_t>(kReplayRecordSize);
    d.LatestMinute = FrameMinute;
    Damage = d;
}

std::string MinuteText(int minuteOfDay)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", minuteOfDay / 60 % 100, minuteOfDay % 60);
    return text;
}

// Tells the user of the open file's damage, once. Marked before the box opens: the ticks run on
// inside it.
void TellDamage()
{
    if (!Damage || DamageTold) return;
    DamageTold = true;
    ShowMessageBox(ReplayDamageText(OpenPath, *Damage), "Replay", MB_ICONWARNING | MB_TASKMODAL | MB_TOPMOST);
}

enum class TRead { Record, End, Later };

// Reads the next possible record into the buffer; End at the end of the file or on a short read.
// Every record read counts against `budget`; Later when it ran out before a possible one came.
TRead ReadNextRecord(int64_t& budget)
{
    ReplayBufferHeld = false;
    std::array<uint8_t, kReplayRecordSize> bytes{};
    while (budget > 0) {
        --budget;
        if (!ReplayFile) return TRead::End;
        const size_t got = std::fread(bytes.data(), 1, bytes.size(), ReplayFile);
        if (got != bytes.size()) {
            // A piece of a record: the recorder writes whole frames only.
            if (got > 0) NoteDamage(RecordsRead + 1);
            return TRead::End;
        }
        ++RecordsRead;
        const TReplayRecord r = *DecodeReplayRecord(bytes);
        if (!Possible(r)) {
            NoteDamage(RecordsRead);
            continue;
        }
        if (r.RecordId == ReplayOwnShipId) FrameMinute = r.Minute;
        ReplayBuffer = r;
        ReplayBufferHeld = true;
        BufferRecordNumber = RecordsRead;
        return TRead::Record;
    }
    return TRead::Later;
}

// Speed, course and heading x 10 as the record keeps them: truncated, brought into the field.
uint16_t Tenths(double value) { return SaturateU16(std::trunc(value * 10.0)); }

void PlayOwnShip(const TReplayRecord& r)
{
    NavRecord.Longitude = nrm2deg(r.Lon);
    NavRecord.Latitude = nrm2deg(r.Lat);
    // Divided, not multiplied by 0.1: the tenths at a range's end (102.2 kn, 360.0) stay inside it.
    NavRecord.Sog = OwnSpeedOverGround(r.Sog / 10.0f);
    NavRecord.Cog = OwnCourseOverGround(r.Cog / 10.0f);
    NavRecord.Heading = r.Heading * 0.1f;
}

void PlayRadarTarget(const TReplayRecord& r)
{
    NavRecord.TargetNumber = static_cast<int32_t>(r.RecordId);
    NavRecord.TargetBearingRef = 'T';
    NavRecord.TargetCourseRef = 'T';  // the recorded course is true, whatever the last radar sent
    NavRecord.TargetStatus = 'T';
    NavRecord.TargetSpeed = r.Sog * 0.1f;
    NavRecord.TargetCourse = r.Cog * 0.1f;
    NavRecord.TargetCpa = 0.0f;
    NavRecord.TargetTcpa = 0.0f;
    double distance = 0.0, bearing = 0.0;
    BearingDistance(&distance, &bearing, RadarAntennaPos, GeoPoint{r.Lon, r.Lat});
    NavRecord.TargetDistance = static_cast<float>(distance);
    NavRecord.TargetBearing = static_cast<float>(bearing);
    NavRecord.TargetName[0] = '\0';
    UpdateTargetTable(ArpaSourcePort1, tkRadar);
    TargetUpdateFlag = 1;
}

void PlayAisTarget(const TReplayRecord& r)
{
    if (r.RecordId == ReplayFollowMmsi) {
        ReplayFollowMmsi = kReplayFollowNone;
        if (TheReplayHooks.followVessel) TheReplayHooks.followVessel({r.Lon, r.Lat});
    }
    NavRecord.TargetNumber = static_cast<int32_t>(r.RecordId);  // an id beyond 31 bits is refused there
    NavRecord.TargetStatus = 'T';
    // A report of this vessel alone: nothing of the message decoded before it stays in the buffer.
    TAisDynamic& d = AisDecodeBuffer.Dynamic;
    d = TAisDynamic{};
    d.Mmsi = r.RecordId;
    d.MapLon = r.Lon;
    d.MapLat = r.Lat;
    d.Lon = MapToRecordUnits(r.Lon);
    d.Lat = MapToRecordUnits(r.Lat);
    d.Sog = std::min(r.Sog, kAisSogNotAvailable);
    d.Cog = std::min(r.Cog, kAisCogNotAvailable);
    d.Heading = std::min(r.Heading, kAisHeadingNotAvailable);
    d.NavStatus = 15;  // not defined; a vessel known to the vessel file takes its stored status
    d.Rot = -128;
    UpdateTargetTable(0, tkAis);
    TargetUpdateFlag = 1;
}

}  // namespace

std::array<uint8_t, kReplayRecordSize> EncodeReplayRecord(const TReplayRecord& r)
{
    std::array<uint8_t, kReplayRecordSize> b{};
    const std::span<uint8_t> out(b);
    byteorder::Put(out, 0, r.Minute);
    byteorder::Put(out, 2, r.RecordId);
    byteorder::Put(out, 6, r.Lon);
    byteorder::Put(out, 10, r.Lat);
    byteorder::Put(out, 14, r.Sog);
    byteorder::Put(out, 16, r.Cog);
    byteorder::Put(out, 18, r.Heading);
    return b;
}

std::optional<TReplayRecord> DecodeReplayRecord(std::span<const uint8_t> in)
{
    if (in.size() != kReplayRecordSize) return std::nullopt;
    TReplayRecord r;
    r.Minute = byteorder::Get<uint16_t>(in, 0);
    r.RecordId = byteorder::Get<uint32_t>(in, 2);
    r.Lon = byteorder::Get<int32_t>(in, 6);
    r.Lat = byteorder::Get<int32_t>(in, 10);
    r.Sog = byteorder::Get<uint16_t>(in, 14);
    r.Cog = byteorder::Get<uint16_t>(in, 16);
    r.Heading = byteorder::Get<uint16_t>(in, 18);
    return r;
}

fs::path ReplayFilePath(int year2, int month, int day)
{
    char name[32];
    std::snprintf(name, sizeof name, "%02d%02d%02d.rpl", year2, month, day);
    return ReplayFolder / name;
}

bool WriteReplayFrame()
{
    if (LocalTime.tm_min == LastReplayMinute || AntennaPoint.y == 0) return false;
    LastReplayMinute = LocalTime.tm_min;
    TReplayRecord own;
    own.Minute = static_cast<uint16_t>(std::clamp(LocalTime.tm_hour * 60 + LocalTime.tm_min, 0, 1439));
    own.RecordId = ReplayOwnShipId;
    own.Lon = AntennaPoint.x;
    own.Lat = AntennaPoint.y;
    own.Sog = Tenths(NavRecord.Sog);
    own.Cog = Tenths(NavRecord.Cog);
    own.Heading = Tenths(NavRecord.Heading);

    // The frame is written in one go, so that a full disk leaves no part of it (Logs.h).
    std::string frame;
    auto add = [&frame](const TReplayRecord& r) {
        const auto bytes = EncodeReplayRecord(r);
        frame.append(bytes.begin(), bytes.end());
    };
    add(own);

    int used = 0;
    for (int i = 0; i < kTargetSlotCount; ++i) used += TargetTable[static_cast<size_t>(i)].TargetId != -1 ? 1 : 0;
    // A clock set back (by the GPS) leaves the last target time ahead of it: the targets go with
    // this frame, not only when the clock has caught up with it.
    const std::time_t sinceTargets = NowSeconds - LastReplayTargetTime;
    if (used < sinceTargets || sinceTargets < 0) {
        LastReplayTargetTime = NowSeconds;
        for (int i = 0; i < kTargetSlotCount; ++i) {
            const TTargetRecord& t = TargetTable[static_cast<size_t>(i)];
            if (t.TargetId == -1) continue;
            TReplayRecord r;
            r.Minute = own.Minute;
            r.RecordId = static_cast<uint32_t>(t.TargetId);
            r.Lon = t.Pos.x;
            r.Lat = t.Pos.y;
            r.Sog = Tenths(t.Speed);
            r.Cog = Tenths(t.Course);
            r.Heading = t.AisDynamic.Heading;
            add(r);
        }
    }
    const fs::path path = ReplayFilePath(LocalYear2, LocalTime.tm_mon + 1, LocalTime.tm_mday);
    if (const int error = WriteWholeOrNothing(path, frame, true, kReplayRecordSize); error != 0) {
        ReportRecordingFailure(rfReplay, path, error);
        return false;
    }
    RecordingWritten(rfReplay);
    return true;
}

TReplaySpeed ReplaySpeedOf(int position)
{
    static constexpr TReplaySpeed kSpeeds[] = {{1, 60}, {2, 30}, {3, 20}, {4, 15}, {5, 12}, {6, 10},
                                               {10, 6}, {15, 4}, {20, 3}, {30, 2}, {60, 1}};
    return kSpeeds[std::clamp(position, 0, static_cast<int>(std::size(kSpeeds)) - 1)];
}

bool ReplayFileOpen() { return ReplayFile != nullptr; }

void CloseReplayFile()
{
    if (ReplayFile) std::fclose(ReplayFile);
    ReplayFile = nullptr;
    ReplayBufferHeld = false;
}

std::string ReplayDamageText(const fs::path& file, const TReplayDamage& damage)
{
    std::string text = "The replay file " + file.string() + " is damaged from record " +
                       std::to_string(damage.RecordNumber) + " (byte " + std::to_string(damage.Offset) + ")";
    if (damage.LatestMinute >= 0) text += ", after " + MinuteText(damage.LatestMinute);
    return text + ".\nRecords that cannot be in it are passed over.";
}

std::optional<TReplayDamage> ReplayFileDamage() { return Damage; }

bool OpenReplayFile(const fs::path& path, uint16_t minute)
{
    CloseReplayFile();
    RecordsRead = 0;
    FrameMinute = -1;
    Damage.reset();
    DamageTold = false;
    OpenPath = path;
    ReplayFile = std::fopen(path.c_str(), "rb");
    if (!ReplayFile) return false;
    // The first frame of the minute, wherever the day holds it: after the clock was set back, later
    // minutes come before it. Without one, the first frame of a later minute. The user's own
    // choice: the day is looked through once, however long it is.
    struct Place {
        off_t offset = -1;
        TReplayRecord record;
        int64_t recordNumber = 0;
        int frameMinute = -1;
        std::optional<TReplayDamage> damage;
    };
    std::optional<Place> later;
    int64_t budget = INT64_MAX;
    while (ReadNextRecord(budget) == TRead::Record) {
        if (ReplayBuffer.Minute == minute) {
            TellDamage();
            return true;
        }
        if (ReplayBuffer.Minute > minute && !later && ReplayFile)
            later = Place{::ftello(ReplayFile), ReplayBuffer, BufferRecordNumber, FrameMinute, Damage};
    }
    if (!later || later->offset < 0 || !ReplayFile || ::fseeko(ReplayFile, later->offset, SEEK_SET) != 0) {
        CloseReplayFile();
        TellDamage();
        return false;
    }
    // What lies after it is found again as it is played.
    ReplayBuffer = later->record;
    ReplayBufferHeld = true;
    RecordsRead = BufferRecordNumber = later->recordNumber;
    FrameMinute = later->frameMinute;
    Damage = later->damage;
    TellDamage();
    return true;
}

bool PlayReplayMinute()
{
    if (!ReplayFile) return false;
    int64_t budget = kReplayMostReadsPerCall;
    if (!ReplayBufferHeld) {
        // The last call ran out of reads among damaged records: go on looking.
        const TRead next = ReadNextRecord(budget);
        if (next != TRead::Record) {
            TellDamage();
            return next == TRead::Later;
        }
    }
    const uint16_t m = ReplayBuffer.Minute;
    if (TheReplayHooks.showMinute) TheReplayHooks.showMinute(m);
    int played = 0;
    TRead next = TRead::Record;
    while (next == TRead::Record && ReplayBuffer.Minute == m) {
        const TReplayRecord r = ReplayBuffer;
        // A minute holds a frame or two; more is a damaged file, whose surplus is passed over
        // rather than keeping the window busy for every record.
        const bool play = played < kReplayMostPlayedPerMinute;
        if (play) {
            ++played;
            if (r.RecordId == ReplayOwnShipId) PlayOwnShip(r);
            else if (r.RecordId < kReplayFirstAisId) PlayRadarTarget(r);
            else PlayAisTarget(r);
        } else {
            NoteDamage(BufferRecordNumber);
        }
        next = ReadNextRecord(budget);
        // The record is processed before the next one overwrites the shared blocks; the file's
        // last record too.
        if (play && TheReplayHooks.runMainTick) TheReplayHooks.runMainTick();
    }
    NewPositionFlag = 1;
    TellDamage();
    return next != TRead::End;
}

TReplayClockStep ReplayClockTick(int32_t& tickCount, int32_t ticksPerMinute, bool playing, bool deadReckoning)
{
    TReplayClockStep step;
    ++tickCount;
    if (tickCount < ticksPerMinute) {
        step.advanceTime = playing && deadReckoning;
        return step;
    }
    tickCount = 0;
    step.playMinute = playing;
    return step;
}

int32_t RescaleReplayTickCount(int32_t tickCount, int32_t oldTicksPerMinute, int32_t newTicksPerMinute)
{
    if (oldTicksPerMinute <= 0 || newTicksPerMinute <= 0) return 0;
    const int64_t scaled = int64_t{std::max(tickCount, 0)} * newTicksPerMinute / oldTicksPerMinute;
    return static_cast<int32_t>(std::min<int64_t>(scaled, newTicksPerMinute - 1));
}

void FreeAllTargets()
{
    for (int i = 0; i < kTargetSlotCount; ++i) {
        TTargetRecord& t = TargetTable[static_cast<size_t>(i)];
        t.TargetId = -1;
        t.AisDynamic.Mmsi = 0;
        t.WatchZone1 = 0;
        t.WatchZone2 = 0;
    }
}

void ClearCurrentTrack()
{
    TrackSegmentBreak = 1;
    for (TCurrentTrackPoint& p : SetupImage.CurrentTrackRing) {
        p.Latitude = 0.0;
        p.Position.y = 0;
    }
    SetupImage.Params.CurrentTrackNext = 0;
    SetupImage.Params.CurrentTrackDistance = 0.0f;
    RedrawRequest = 1;
}

void DeadReckonReplayTargets(double seconds)
{
    for (int i = 0; i < kTargetSlotCount; ++i) {
        TTargetRecord& t = TargetTable[static_cast<size_t>(i)];
        if (t.TargetId < 0) continue;
        if (seconds > 0.0) t.Pos = DeadReckon(t.Pos, t.Course, t.Speed, seconds);
        if (TheNavInputHooks.geoToScreen) {
            if (auto screen = TheNavInputHooks.geoToScreen(t.Pos)) t.ScreenPos = *screen;
        }
    }
}
