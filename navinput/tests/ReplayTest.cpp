// The replay file: its 20-byte record, the frames written once a minute, and the player that puts
// each minute's records back into the navigation record and the target table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/Language.h"
#include "core/OwnShipPosition.h"
#include "core/SetupImage.h"
#include "navinput/AisDecode.h"
#include "navinput/ComPorts.h"
#include "navinput/NavRecord.h"
#include "navinput/NmeaParser.h"
#include "navinput/Replay.h"
#include "navinput/TargetTable.h"
#include "navinput/tests/RecordingTestSupport.h"
#include "platform/os/MessageBox.h"

namespace fs = std::filesystem;

namespace {

// Gives the encoded record as a string, so that records can be joined into file contents and
// written with the fixture's helper.
std::string Bytes(const TReplayRecord& r)
{
    const auto b = EncodeReplayRecord(r);
    return std::string(b.begin(), b.end());
}

// Cuts file contents into whole records. A piece at the end is left out without notice (36 bytes
// give one record), so tests that care about such a piece check the file size as well.
std::vector<TReplayRecord> Records(const std::string& file)
{
    std::vector<TReplayRecord> out;
    for (size_t at = 0; at + kReplayRecordSize <= file.size(); at += kReplayRecordSize)
        out.push_back(*DecodeReplayRecord(std::span(reinterpret_cast<const uint8_t*>(file.data()) + at, kReplayRecordSize)));
    return out;
}

// Apart from Lon, no byte value occurs twice in the record, so a swapped byte or field shows in
// the comparison. Lon is negative to show that the sign survives, as FE FF FF FF.
TEST(ReplayRecord, FieldsLieAtTheirOffsetsLittleEndian)
{
    TReplayRecord r;
    r.Minute = 0x0102;
    r.RecordId = 0x03040506;
    r.Lon = -2;
    r.Lat = 0x0708090A;
    r.Sog = 0x0B0C;
    r.Cog = 0x0D0E;
    r.Heading = 0x0F10;
    EXPECT_EQ(Bytes(r), std::string("\x02\x01\x06\x05\x04\x03\xFE\xFF\xFF\xFF\x0A\x09\x08\x07\x0C\x0B\x0E\x0D\x10\x0F", 20));
    const auto bytes = EncodeReplayRecord(r);
    EXPECT_EQ(DecodeReplayRecord(bytes), r);
    // One byte short of a record gives no value rather than a partly filled record.
    EXPECT_FALSE(DecodeReplayRecord(std::span(bytes.data(), 19)).has_value());
}

// Sets up a recorder about to write its first frame: an empty target table, a known clock and an
// own ship with position, speed, course and heading.
class ReplayRecording : public RecordingFolders {
protected:
    void SetUp() override
    {
        RecordingFolders::SetUp();
        ResetTargetSlots();
        // Both values outlive a test. Left over from an earlier one, they could hold back the
        // first frame or the targets in it.
        LastReplayMinute = 0;
        LastReplayTargetTime = 0;
        // 10:17 is minute 10 * 60 + 17 = 617 of the day, the number the records carry. The date
        // gives the file its name, 050612.rpl.
        SetClockTo(2005, 6, 12, 10, 17, 5);
        AntennaPoint = {deg2nrm(10.5), deg2nrm(59.25)};
        // These have more digits than a record keeps. Tenths are cut, not rounded: 8.47 is stored
        // as 84 and 120.09 as 1200, where rounding would give 85 and 1201.
        NavRecord.Sog = 8.47f;
        NavRecord.Cog = 123.45f;
        NavRecord.Heading = 120.09f;
    }
    std::string Day() const { return Read(ReplayFolder / "050612.rpl"); }
    // Puts a target straight into the table. The longitude depends on the slot (slot 4 lies at
    // 10.04 degrees), so records of different targets can't be mistaken for each other.
    static void UseSlot(int slot, int32_t id, float speed, float course, uint16_t heading)
    {
        TTargetRecord& t = TargetTable[static_cast<size_t>(slot)];
        t.TargetId = id;
        t.Pos = {deg2nrm(10.0 + slot * 0.01), deg2nrm(59.0)};
        t.Speed = speed;
        t.Course = course;
        t.AisDynamic.Heading = heading;
    }
};

// Targets follow the own ship in slot order, whatever their ids: slot 4 comes before slot 9
// although its id is larger.
TEST_F(ReplayRecording, OneFramePerMinuteWithTheOwnShipFirst)
{
    UseSlot(4, 257123456, 12.34f, 271.0f, 270);
    UseSlot(9, 17, 3.0f, 45.0f, 0);
    ASSERT_TRUE(WriteReplayFrame());
    EXPECT_FALSE(WriteReplayFrame()) << "never twice in one minute";
    SetClockTo(2005, 6, 12, 10, 18, 0);
    // A latitude of 0 counts as having no antenna position. The clock has moved on to 10:18, so
    // the minute already written can't be the reason for the refusal.
    AntennaPoint.y = 0;
    EXPECT_FALSE(WriteReplayFrame()) << "no frame without an antenna position";

    const auto records = Records(Day());
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], (TReplayRecord{617, ReplayOwnShipId, deg2nrm(10.5), deg2nrm(59.25), 84, 1234, 1200}));
    // Speed and course are stored in tenths, 12.34 as 123 and 271.0 as 2710. A target's heading
    // goes in as whole degrees, unlike the own ship's, which is in tenths.
    EXPECT_EQ(records[1], (TReplayRecord{617, 257123456, TargetTable[4].Pos.x, TargetTable[4].Pos.y, 123, 2710, 270}));
    EXPECT_EQ(records[2], (TReplayRecord{617, 17, TargetTable[9].Pos.x, TargetTable[9].Pos.y, 30, 450, 0}));
}

TEST_F(ReplayRecording, ManyTargetsComeWithEveryFewFramesOnly)
{
    for (int i = 0; i < 100; ++i) UseSlot(i, 1000 + i, 1.0f, 0.0f, 0);
    std::vector<size_t> perFrame;
    size_t before = 0;
    // The frames are 60 seconds apart. After a frame with targets the next comes too early at 60
    // seconds and holds the own ship alone, and the one after it, at 120 seconds, has the targets
    // again: 1 + 100 records, then 1.
    for (int minute = 0; minute < 5; ++minute) {
        SetClockTo(NowSeconds + 60);
        ASSERT_TRUE(WriteReplayFrame());
        const size_t now = Records(Day()).size();
        perFrame.push_back(now - before);
        before = now;
    }
    // 100 targets: written when more than 100 seconds have passed since the last target frame.
    EXPECT_EQ(perFrame, (std::vector<size_t>{101, 1, 101, 1, 101}));
}

TEST_F(ReplayRecording, AClockSetBackKeepsTheTargetsInTheFrames)
{
    UseSlot(4, 257123456, 12.34f, 271.0f, 270);
    ASSERT_TRUE(WriteReplayFrame());
    // The GPS sets the clock back from 10:17 to 09:02, then it runs on.
    SetClockTo(2005, 6, 12, 9, 2, 0);
    // The time since the last target frame is now negative, 4505 seconds back. A plain test for
    // enough seconds gone by would leave the targets out until the clock had passed 10:17 again.
    ASSERT_TRUE(WriteReplayFrame());
    SetClockTo(2005, 6, 12, 9, 3, 0);
    ASSERT_TRUE(WriteReplayFrame());
    // Minutes are compared in file order. They fall from 617 to 542 (9 * 60 + 2), because frames
    // are appended as they come and not sorted by time.
    std::vector<std::pair<int, uint32_t>> written;
    for (const TReplayRecord& r : Records(Day())) written.emplace_back(r.Minute, r.RecordId);
    EXPECT_EQ(written, (std::vector<std::pair<int, uint32_t>>{{617, ReplayOwnShipId}, {617, 257123456},
                                                              {542, ReplayOwnShipId}, {542, 257123456},
                                                              {543, ReplayOwnShipId}, {543, 257123456}}));
}

TEST_F(ReplayRecording, ValuesOutsideTheFieldsAreBroughtIntoThem)
{
    // Converting a negative, NaN or too large float straight to a 16-bit unsigned field is
    // undefined in C++, so the writer has to limit the values first: the first two become 0, the
    // last the field's maximum of 65535.
    NavRecord.Sog = -3.0f;
    NavRecord.Cog = std::nanf("");
    NavRecord.Heading = 1.0e9f;
    ASSERT_TRUE(WriteReplayFrame());
    const auto records = Records(Day());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Sog, 0);
    EXPECT_EQ(records[0].Cog, 0);
    EXPECT_EQ(records[0].Heading, 65535);
}

TEST_F(ReplayRecording, AFileThatCannotBeWrittenIsSkippedForTheMinute)
{
    fs::remove_all(ReplayFolder);
    EXPECT_FALSE(WriteReplayFrame());
    // LastReplayMinute holds the minute of the hour, 17 and not 617. It moves on even though the
    // write failed, so the next attempt waits for the next minute.
    EXPECT_EQ(LastReplayMinute, 17);
}

TEST_F(ReplayRecording, AFrameTheDiskCannotTakeWholeIsTakenBackSoTheDayReadsOn)
{
    ASSERT_TRUE(WriteReplayFrame());
    const std::string before = Day();
    // 10:18 with room for 16 of the frame's 20 bytes. The child returns the boxes it showed, or 9
    // when the frame went in.
    SetClockTo(2005, 6, 12, 10, 18, 0);
    // The file now holds 20 bytes, so the limit is 36. The child works on a copy of the program's
    // memory but on the same file: its replay state is lost when it ends, and what it did to the
    // file stays.
    const int told = WithRoomFor(ReplayFolder / "050612.rpl", 16, [] {
        // The recorder has to live in the child, where the box is shown. The exit status is the
        // one way the count gets back to the parent.
        MessageBoxRecorder boxes;
        return WriteReplayFrame() ? 9 : static_cast<int>(boxes.boxes.size());
    });
    EXPECT_EQ(told, 1) << "not written, and the user told";
    EXPECT_EQ(Day(), before) << "nothing of the frame stays";

    SetClockTo(2005, 6, 12, 10, 19, 0);
    ASSERT_TRUE(WriteReplayFrame());
    // Had the 16 bytes stayed, this frame would start at byte 36, and reading in steps of 20 would
    // misread it and whatever came after.
    ASSERT_EQ(Day().size(), 2 * kReplayRecordSize);
    const auto records = Records(Day());
    // The minute that failed is missing for good: the day goes from 617 to 619.
    EXPECT_EQ(records[1], (TReplayRecord{619, ReplayOwnShipId, deg2nrm(10.5), deg2nrm(59.25), 84, 1234, 1200}));
}

TEST_F(ReplayRecording, ADayEndingInPartOfARecordIsCutBackToItsLastWholeRecord)
{
    // What a write cut short by a crash leaves: 16 bytes of a record after a whole one.
    const TReplayRecord earlier{616, ReplayOwnShipId, deg2nrm(10.4), deg2nrm(59.2), 80, 1200, 1190};
    // The file has 36 bytes. The writer must cut it to 20 before appending, which gives the 40
    // bytes checked below.
    Write(ReplayFolder / "050612.rpl", Bytes(earlier) + std::string(16, '\x7F'));
    ASSERT_TRUE(WriteReplayFrame());
    const auto records = Records(Day());
    ASSERT_EQ(Day().size(), 2 * kReplayRecordSize);
    EXPECT_EQ(records[0], earlier);
    EXPECT_EQ(records[1], (TReplayRecord{617, ReplayOwnShipId, deg2nrm(10.5), deg2nrm(59.25), 84, 1234, 1200}));
}

// For each obstacle the steps are: stopped and told, still stopped and silent, going again,
// stopped and told once more. The success in between is what makes the second stop news.
TEST_F(ReplayRecording, RecordingThatStopsIsToldOnceUntilItGoesOnAgain)
{
    // The texts expected below are looked up through LngText, so a language file has to be
    // selected first.
    SelectedLanguageFile = fs::path(MARIVO_SOURCE_DIR) / "data" / "english.lng";
    const fs::path day = ReplayFolder / "050612.rpl";
    int minute = 20;
    for (const RecordingObstacle& o : kRecordingObstacles) {
        MessageBoxRecorder boxes;
        auto frame = [&] {
            // Each call moves to a new minute, starting at 10:21, because a second frame within
            // one minute is refused without any write being tried.
            SetClockTo(2005, 6, 12, 10, ++minute, 0);
            return WriteReplayFrame();
        };
        o.block(day);
        EXPECT_FALSE(frame()) << o.what;
        ASSERT_EQ(boxes.boxes.size(), 1u) << o.what;
        const MessageBoxRequest& box = boxes.boxes[0];
        EXPECT_EQ(box.caption, "Recording") << o.what;
        EXPECT_EQ(box.style & MB_ICONMASK, MB_ICONWARNING) << o.what;
        // The box is checked in three parts: the first line is the language file's text for replay
        // recording, the file's path has a line to itself, and the last line is the text for the
        // system's error number.
        EXPECT_EQ(box.text.substr(0, box.text.find('\n')), LngText("Recording", rfReplay, "")) << o.what;
        EXPECT_NE(box.text.find("replay recording has stopped"), std::string::npos) << box.text;
        EXPECT_NE(box.text.find("\n" + day.string() + "\n"), std::string::npos) << box.text;
        EXPECT_EQ(box.text.substr(box.text.rfind('\n') + 1), LngText("Write Error", o.error, "?")) << box.text;

        EXPECT_FALSE(frame()) << o.what;
        EXPECT_EQ(boxes.boxes.size(), 1u) << o.what << ": told once";
        o.clear(day);
        // With the obstacle gone a frame goes in without another box: that recording goes on is
        // not announced.
        EXPECT_TRUE(frame()) << o.what;
        EXPECT_EQ(boxes.boxes.size(), 1u) << o.what;
        // Stopped again after it went on: news again.
        o.block(day);
        EXPECT_FALSE(frame()) << o.what;
        EXPECT_EQ(boxes.boxes.size(), 2u) << o.what;
        o.clear(day);
        EXPECT_TRUE(frame()) << o.what;
    }
    // The selection is global and would otherwise carry over into later tests.
    SelectedLanguageFile.clear();
}

// --- playback -------------------------------------------------------------------------------------

class ReplayPlayer : public RecordingFolders {
protected:
    // Prepares the player with an empty target table, AIS and radar targets enabled, and the own
    // ship at 59 N 10 E. The hooks stand in for the program around the player and note the minutes
    // shown, the main ticks run and the points the chart was centred on.
    void SetUp() override
    {
        RecordingFolders::SetUp();
        ResetTargetSlots();
        TargetsEnabled = 1;
        SetupImage.Params = TSetupParams{};
        ArpaSourceState = 0;
        ArpaSourcePort1 = ArpaSourcePort2 = -1;
        RadarAntennaPos = {deg2nrm(10.0), deg2nrm(59.0)};
        OwnShipPos = RadarAntennaPos;
        TheReplayHooks.showMinute = [this](int m) { minutes.push_back(m); };
        TheReplayHooks.runMainTick = [this] {
            ++ticks;
            ArpaSourceState = std::abs(ArpaSourceState);  // the main tick shows a learnt radar source
        };
        TheReplayHooks.followVessel = [this](GeoPoint p) { followed.push_back(p); };
        // The decode buffer as a real message of another vessel left it.
        AisDecodeBuffer.Dynamic.Mmsi = 219000001;
        AisDecodeBuffer.Dynamic.NavStatus = 5;
        AisDecodeBuffer.Dynamic.Rot = 20;
    }
    void TearDown() override
    {
        // The file is closed before the base class removes its folder. The hooks capture this
        // fixture, so they must be cleared before it is destroyed.
        CloseReplayFile();
        TheReplayHooks = {};
        RecordingFolders::TearDown();
    }
    // Writes the records as the day's file, replacing an earlier one. The tail adds raw bytes
    // after the last whole record, for files that end in a piece of one.
    fs::path File(const std::vector<TReplayRecord>& records, const std::string& tail = "")
    {
        std::string bytes;
        for (const auto& r : records) bytes += Bytes(r);
        const fs::path path = ReplayFolder / "050612.rpl";
        Write(path, bytes + tail);
        return path;
    }
    // Returns the first slot that holds the id, or -1, so callers check the result before using it
    // as an index.
    static int SlotOf(int32_t id)
    {
        for (int i = 0; i < kTargetSlotCount; ++i)
            if (TargetTable[static_cast<size_t>(i)].TargetId == id) return i;
        return -1;
    }

    std::vector<int> minutes;
    std::vector<GeoPoint> followed;
    int ticks = 0;
};

const GeoPoint kVesselA{deg2nrm(10.1), deg2nrm(59.1)};
const GeoPoint kVesselB{deg2nrm(10.2), deg2nrm(59.2)};

TEST_F(ReplayPlayer, PlaysAMinuteIntoTheNavigationRecordAndTheTargets)
{
    const fs::path path = File({
        {610, ReplayOwnShipId, deg2nrm(9.0), deg2nrm(58.0), 10, 20, 30},
        {617, ReplayOwnShipId, deg2nrm(10.5), deg2nrm(59.5), 84, 1234, 1200},
        {617, 17, deg2nrm(10.0), deg2nrm(59.1), 30, 450, 0},
        {617, 257000001, kVesselA.x, kVesselA.y, 123, 2710, 270},
        {617, 257000002, kVesselB.x, kVesselB.y, 5000, 9000, 999},
        {618, ReplayOwnShipId, deg2nrm(10.6), deg2nrm(59.6), 80, 1000, 1000},
    });
    // The vessel to follow is the last record of minute 617, so the player has to go past other
    // targets before it centres the chart.
    ReplayFollowMmsi = 257000002;
    // "Show positions" at 10:15 on a file whose records go on at 10:17 plays the 10:17 minute.
    ASSERT_TRUE(OpenReplayFile(path, 615));
    ASSERT_TRUE(PlayReplayMinute());
    EXPECT_EQ(minutes, std::vector<int>{617});
    EXPECT_EQ(ticks, 4) << "one main tick per record";
    EXPECT_NEAR(NavRecord.Latitude, 59.5, 1e-6);
    EXPECT_NEAR(NavRecord.Longitude, 10.5, 1e-6);
    // Tenths are turned back into units: 84 reads 8.4, so the 8.47 a recorder may have seen
    // doesn't return.
    EXPECT_FLOAT_EQ(NavRecord.Sog, 8.4f);
    EXPECT_FLOAT_EQ(NavRecord.Cog, 123.4f);
    EXPECT_FLOAT_EQ(NavRecord.Heading, 120.0f);
    EXPECT_EQ(NewPositionFlag, 1);

    const int radar = SlotOf(17);
    ASSERT_GE(radar, 0);
    EXPECT_EQ(TargetTable[static_cast<size_t>(radar)].Kind, tkRadar);
    // The target lies 0.1 degree of latitude north of the own ship. That is 6 minutes of arc, or 6
    // nautical miles.
    EXPECT_NEAR(TargetTable[static_cast<size_t>(radar)].Range, 6.0, 0.05);

    // Two vessels stay two vessels, each with its own MMSI and nothing of the earlier message.
    const int a = SlotOf(257000001), b = SlotOf(257000002);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ASSERT_NE(a, b);
    const TTargetRecord& va = TargetTable[static_cast<size_t>(a)];
    const TTargetRecord& vb = TargetTable[static_cast<size_t>(b)];
    EXPECT_EQ(va.Pos, kVesselA);
    EXPECT_EQ(va.AisDynamic.Mmsi, 257000001u);
    EXPECT_EQ(va.AisDynamic.Sog, 123);
    EXPECT_EQ(va.AisDynamic.Heading, 270);
    // A replay record has no rate of turn. The field must read -128, the AIS value for no
    // information, and not the 20 left in the decode buffer.
    EXPECT_EQ(va.AisDynamic.Rot, -128);
    EXPECT_NE(va.AisDynamic.NavStatus, 5);
    EXPECT_EQ(vb.Pos, kVesselB);
    // The recorded 5000, 9000 and 999 lie beyond what the AIS fields can mean, so each reads as
    // not available while the position is kept.
    EXPECT_EQ(vb.AisDynamic.Sog, kAisSogNotAvailable);
    EXPECT_EQ(vb.AisDynamic.Cog, kAisCogNotAvailable);
    EXPECT_EQ(vb.AisDynamic.Heading, kAisHeadingNotAvailable);
    // The followed vessel centres the chart once, at its first record.
    ASSERT_EQ(followed.size(), 1u);
    EXPECT_EQ(followed[0], kVesselB);
    EXPECT_EQ(ReplayFollowMmsi, kReplayFollowNone);

    // The file's last minute: played, its record processed, and the end reported.
    EXPECT_FALSE(PlayReplayMinute());
    EXPECT_EQ(minutes, (std::vector<int>{617, 618}));
    EXPECT_EQ(ticks, 5);
    EXPECT_NEAR(NavRecord.Latitude, 59.6, 1e-6);
}

// The own ship's speed and course are read as from the receiver: a speed no ship makes reads 0, a
// course beyond the circle reads 0. A damaged day would otherwise draw the ship miles ahead of its
// recorded place.
TEST_F(ReplayPlayer, TheOwnShipsSpeedAndCourseAreHeldToTheirRanges)
{
    // The first row holds the largest values still taken, 102.2 and 360.0. The second is one step
    // above each and already reads 0.
    struct Case {
        uint16_t sog, cog;
        float readSog, readCog;
    } cases[] = {{1022, 3600, 102.2f, 360.0f}, {1023, 3601, 0.0f, 0.0f}, {65535, 65535, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        const fs::path path = File({
            {600, ReplayOwnShipId, deg2nrm(10.5), deg2nrm(59.5), c.sog, c.cog, 0},
            {601, ReplayOwnShipId, deg2nrm(10.6), deg2nrm(59.6), 0, 0, 0},
        });
        ASSERT_TRUE(OpenReplayFile(path, 600));
        // This returns true because the file goes on at minute 601; with a single minute in it the
        // call would play and return false.
        ASSERT_TRUE(PlayReplayMinute());
        EXPECT_FLOAT_EQ(NavRecord.Sog, c.readSog) << c.sog;
        EXPECT_FLOAT_EQ(NavRecord.Cog, c.readCog) << c.cog;
        EXPECT_NEAR(NavRecord.Latitude, 59.5, 1e-6) << "the position is still taken";
    }
}

TEST_F(ReplayPlayer, RecordIdsChooseRadarOrAis)
{
    // The id alone decides the kind: below kReplayFirstAisId it is a radar target, from there on
    // an AIS vessel. The two ids on either side of the limit are both tried.
    const fs::path path = File({
        {600, ReplayOwnShipId, 0, 0, 0, 0, 0},
        {600, kReplayFirstAisId - 1, kVesselA.x, kVesselA.y, 10, 10, 0},
        {600, kReplayFirstAisId, kVesselB.x, kVesselB.y, 10, 10, 0},
        {600, 0x80000001u, kVesselB.x, kVesselB.y, 10, 10, 0},  // beyond 31 bits: refused
        {601, ReplayOwnShipId, 0, 0, 0, 0, 0},
    });
    ASSERT_TRUE(OpenReplayFile(path, 0));
    ASSERT_TRUE(PlayReplayMinute());
    ASSERT_GE(SlotOf(static_cast<int32_t>(kReplayFirstAisId - 1)), 0);
    EXPECT_EQ(TargetTable[static_cast<size_t>(SlotOf(static_cast<int32_t>(kReplayFirstAisId - 1)))].Kind, tkRadar);
    ASSERT_GE(SlotOf(static_cast<int32_t>(kReplayFirstAisId)), 0);
    EXPECT_EQ(TargetTable[static_cast<size_t>(SlotOf(static_cast<int32_t>(kReplayFirstAisId)))].Kind, tkAis);
    // A slot in use holds an id of 0 or more, a free one -1. The refused record must not take a
    // slot, which leaves two.
    int used = 0;
    for (int i = 0; i < kTargetSlotCount; ++i) used += TargetTable[static_cast<size_t>(i)].TargetId >= 0 ? 1 : 0;
    EXPECT_EQ(used, 2);
}

TEST_F(ReplayPlayer, AShortReadEndsThePlayback)
{
    // A cut last record: the whole ones are played, the piece is not.
    const fs::path path = File({{600, ReplayOwnShipId, deg2nrm(10.0), deg2nrm(59.0), 1, 1, 1},
                                {601, ReplayOwnShipId, deg2nrm(10.1), deg2nrm(59.1), 1, 1, 1}},
                               std::string("\x5A\x02\xCB", 3));
    // A piece at the end doesn't keep the file from opening, as long as whole records come before
    // it.
    ASSERT_TRUE(OpenReplayFile(path, 600));
    EXPECT_TRUE(PlayReplayMinute());
    // This call plays minute 601 and reports the end, since no whole record follows.
    EXPECT_FALSE(PlayReplayMinute());
    EXPECT_NEAR(NavRecord.Latitude, 59.1, 1e-6);
    EXPECT_EQ(minutes, (std::vector<int>{600, 601}));
}

TEST_F(ReplayPlayer, ADamagedDayNeitherHoldsTheWindowNorShowsTimesThatCannotBe)
{
    // 300,000 records within one minute, a minute beyond the day ("76:17"), a latitude beyond the
    // pole, and then one good minute.
    std::vector<TReplayRecord> records{{617, ReplayOwnShipId, deg2nrm(10.5), deg2nrm(59.5), 84, 1234, 1200}};
    // Fifty ids take turns, so the flood is one of records and not of targets.
    for (uint32_t i = 0; i < 300000; ++i) records.push_back({617, 1000 + i % 50, kVesselA.x, kVesselA.y, 10, 10, 0});
    records.push_back({4577, ReplayOwnShipId, deg2nrm(11.0), deg2nrm(60.0), 0, 0, 0});
    records.push_back({618, ReplayOwnShipId, deg2nrm(11.0), kMaxLatUnits + 1, 0, 0, 0});
    records.push_back({619, ReplayOwnShipId, deg2nrm(10.6), deg2nrm(59.6), 80, 1000, 1000});
    const fs::path path = File(records);

    ASSERT_TRUE(OpenReplayFile(path, 0));
    int calls = 0, mostTicks = 0;
    // The limit of ten calls makes a player that never reaches the end fail the test instead of
    // hanging it.
    for (bool more = true; more && calls < 10; ++calls) {
        const int before = ticks;
        more = PlayReplayMinute();
        // Main ticks are counted per call, since it is a single call that would hold up the
        // window.
        mostTicks = std::max(mostTicks, ticks - before);
    }
    EXPECT_LT(calls, 10) << "the day ends";
    EXPECT_LE(mostTicks, kReplayMostPlayedPerMinute) << "main ticks in one call";
    EXPECT_EQ(minutes.back(), 619);
    // Neither 4577 nor 618 may be shown, the latter because its only record has the impossible
    // latitude. How often 617 appears is left open.
    for (int m : minutes) EXPECT_TRUE(m == 617 || m == 619) << m;
    EXPECT_NEAR(NavRecord.Latitude, 59.6, 1e-6);

    // "Show positions" at 11:40 stands on the next minute the recorder can have written.
    minutes.clear();
    // The first record's minute, 4577, is later than the requested 700 but is no minute of a day,
    // so opening has to pass it over and stop at 701.
    const fs::path later = File({{4577, ReplayOwnShipId, 1, 1, 1, 1, 1}, {701, ReplayOwnShipId, 1, 1, 1, 1, 1}});
    ASSERT_TRUE(OpenReplayFile(later, 700));
    EXPECT_FALSE(PlayReplayMinute());
    EXPECT_EQ(minutes, std::vector<int>{701});
}

// One day's file and what playing it to the end must give: the minutes, the number of records
// played and the damage reported. Record numbers count from 1, which leaves 0 free to mean no
// damage.
struct DayCase {
    const char* what;
    std::vector<TReplayRecord> records;
    std::string tail;
    std::vector<int> played;     // the minutes shown, in order
    int ticks;                   // the records played, each with its main tick
    int64_t damagedFrom;         // record number; 0: not damaged
    // Stays -1 when no frame comes before the damage, or when there is no damage.
    int latestMinute;            // the minute of the last frame before the damage
    uint16_t from = 0;           // "Show positions" at this minute
};

const std::vector<DayCase>& DayCases()
{
    const uint32_t own = ReplayOwnShipId;
    const int32_t lat = deg2nrm(59.0);
    // The positions are constant and valid, so in these rows the order of minutes alone decides
    // what plays.
    auto ship = [&](uint16_t m) { return TReplayRecord{m, own, 1, lat, 0, 0, 0}; };
    auto vessel = [&](uint16_t m) { return TReplayRecord{m, 257000001, 2, lat, 0, 0, 0}; };
    // The rows set a changed clock apart from a bad record. A drop from 1381 to 600 is accepted
    // because 601 follows it, but a lone 256 between 601 and 602 is passed over. A lone 1439 is
    // passed over when the day goes on at 602, yet kept as the last frame, where nothing
    // contradicts it. Steps back within the hour, such as 179 to 120, play as recorded. A target
    // has to carry the minute of the frame it stands in.
    static const std::vector<DayCase> cases{
        {"a clean day, started twice within its first minute",
         {ship(600), vessel(600), ship(600), ship(601), vessel(601), ship(602)}, "", {600, 601, 602}, 6, 0, -1},
        {"the clock put back an hour at the end of summer time",
         {ship(170), ship(179), ship(120), ship(180)}, "", {170, 179, 120, 180}, 4, 0, -1},
        {"the clock set forward, or the program off for hours",
         {ship(600), ship(601), ship(840), vessel(840), ship(841)}, "", {600, 601, 840, 841}, 5, 0, -1},
        {"the clock set back by the GPS",
         {ship(1380), vessel(1380), ship(1381), ship(600), vessel(600), ship(601)}, "", {1380, 1381, 600, 601}, 6, 0, -1},
        {"the clock set back, shown from a minute of the time set",
         {ship(1380), ship(1381), ship(600), ship(601), ship(602)}, "", {601, 602}, 2, 0, -1, 601},
        {"the clock set back, shown from a minute before the set: on in the recorded order",
         {ship(1380), ship(1381), ship(600), ship(601)}, "", {1380, 1381, 600, 601}, 4, 0, -1, 1000},
        {"one frame far ahead among the day's frames",
         {ship(600), vessel(600), ship(601), ship(1439), vessel(1439), ship(602), vessel(602), ship(603)}, "",
         {600, 601, 602, 603}, 6, 4, 601},
        {"one frame far ahead opening the day", {ship(1439), ship(600), ship(601)}, "", {600, 601}, 2, 1, -1},
        {"one frame far ahead closing the day: the clock may have been set",
         {ship(600), ship(601), ship(1439)}, "", {600, 601, 1439}, 3, 0, -1},
        {"a frame more than an hour back",
         {ship(600), ship(601), ship(256), ship(602)}, "", {600, 601, 602}, 3, 3, 601},
        {"a frame more than an hour back closing the day", {ship(600), ship(601), ship(256)}, "", {600, 601}, 2, 3, 601},
        {"a target of another minute than its frame",
         {ship(600), {600, 17, 1, lat, 0, 0, 0}, {256, 18, 1, lat, 0, 0, 0}, ship(601)}, "", {600, 601}, 3, 3, 600},
        {"a target before the first frame", {{600, 17, 1, lat, 0, 0, 0}, ship(600)}, "", {600}, 1, 1, -1},
        {"a negative target id",
         {ship(600), {600, 0x80000011u, 1, lat, 0, 0, 0}, ship(601)}, "", {600, 601}, 2, 2, 600},
        {"a minute beyond the day", {ship(600), ship(1440), ship(601)}, "", {600, 601}, 2, 2, 600},
        {"a latitude beyond the pole",
         {ship(600), {601, own, 1, kMaxLatUnits + 1, 0, 0, 0}}, "", {600}, 1, 2, 600},
        {"a piece of a record at the end", {ship(600)}, std::string(5, '\x11'), {600}, 1, 2, 600},
    };
    return cases;
}

// Plays each file to its end and compares minutes, ticks and damage. Damage passes over the
// records concerned and is told in one box for the file, but doesn't stop the playback.
TEST_F(ReplayPlayer, FramesPlayInTheirRecordedOrderAndRecordsThatCannotBePassOver)
{
    for (const DayCase& c : DayCases()) {
        SCOPED_TRACE(c.what);
        minutes.clear();
        ticks = 0;
        MessageBoxRecorder boxes;
        const fs::path path = File(c.records, c.tail);
        EXPECT_TRUE(OpenReplayFile(path, c.from));
        // The work is done in the condition. Ten calls are more than the longest row needs and
        // keep a player that doesn't end from looping here.
        for (int calls = 0; calls < 10 && PlayReplayMinute(); ++calls) {
        }
        EXPECT_EQ(minutes, c.played);
        EXPECT_EQ(ticks, c.ticks);
        const auto damage = ReplayFileDamage();
        EXPECT_EQ(damage.has_value(), c.damagedFrom != 0);
        // Without this check a row whose damage went unreported would read an empty optional
        // below.
        if (!damage || c.damagedFrom == 0) {
            EXPECT_EQ(boxes.boxes.size(), damage ? 1u : 0u);
            continue;
        }
        EXPECT_EQ(damage->RecordNumber, c.damagedFrom);
        // Record numbers start at 1 and offsets at 0, so record 4 begins at byte 3 * 20 = 60.
        EXPECT_EQ(damage->Offset, (c.damagedFrom - 1) * 20);
        EXPECT_EQ(damage->LatestMinute, c.latestMinute);
        EXPECT_EQ(boxes.boxes.size(), 1u) << "told once";
        if (!boxes.boxes.empty()) {
            EXPECT_EQ(boxes.boxes[0].text, ReplayDamageText(path, *damage));
        }
    }
}

TEST(ReplayDamage, TheMessageSaysWhereAndAfterWhichMinute)
{
    // Minute 604 is written as 10:04, being 10 * 60 + 4. In the second text the minute -1 leaves
    // out the "after" part.
    EXPECT_EQ(ReplayDamageText("/r/050612.rpl", {11, 200, 604}),
              "The replay file /r/050612.rpl is damaged from record 11 (byte 200), after 10:04.\n"
              "Records that cannot be in it are passed over.");
    EXPECT_EQ(ReplayDamageText("/r/050612.rpl", {1, 0, -1}),
              "The replay file /r/050612.rpl is damaged from record 1 (byte 0).\n"
              "Records that cannot be in it are passed over.");
}

TEST_F(ReplayPlayer, NothingToPlayLeavesThePlayerIdle)
{
    EXPECT_FALSE(PlayReplayMinute()) << "no file open";
    EXPECT_FALSE(OpenReplayFile(ReplayFolder / "991231.rpl", 0));
    const fs::path path = File({{600, ReplayOwnShipId, 1, 1, 1, 1, 1}});
    // There is no record at or after minute 601, so opening fails, and the check that follows
    // shows that no file is left open.
    EXPECT_FALSE(OpenReplayFile(path, 601)) << "a time after the last record";
    EXPECT_FALSE(ReplayFileOpen());
    Write(path, std::string(7, '\0'));
    EXPECT_FALSE(OpenReplayFile(path, 0)) << "no whole record";
    EXPECT_FALSE(ReplayFileOpen());
    EXPECT_EQ(ticks, 0);
}

TEST(ReplaySpeed, TableAndClock)
{
    const int factors[] = {1, 2, 3, 4, 5, 6, 10, 15, 20, 30, 60};
    for (int p = 0; p <= 10; ++p) {
        EXPECT_EQ(ReplaySpeedOf(p).SecondsPerTick, factors[p]);
        // Seconds per tick times ticks per minute is 60 at every setting, so each one covers a
        // whole recorded minute. That needs factors that divide 60.
        EXPECT_EQ(ReplaySpeedOf(p).TicksPerMinute * factors[p], 60);
    }
    // Settings outside 0 to 10 take the nearest end of the table instead of reading beyond it.
    EXPECT_EQ(ReplaySpeedOf(-3).SecondsPerTick, 1);
    EXPECT_EQ(ReplaySpeedOf(99).SecondsPerTick, 60);

    // x 60: a minute every housekeeping tick; x 1: every 60th, with the time picker moving between.
    int32_t count = 0;
    EXPECT_TRUE(ReplayClockTick(count, 1, true, true).playMinute);
    EXPECT_TRUE(ReplayClockTick(count, 1, true, true).playMinute);
    count = 0;
    int plays = 0, advances = 0;
    // 120 ticks at 60 to the minute play two minutes. The other 118 move the time on, and a tick
    // that plays a minute doesn't also advance it.
    for (int s = 0; s < 120; ++s) {
        const TReplayClockStep step = ReplayClockTick(count, 60, true, true);
        plays += step.playMinute;
        advances += step.advanceTime;
    }
    EXPECT_EQ(plays, 2);
    EXPECT_EQ(advances, 118);
    EXPECT_FALSE(ReplayClockTick(count, 60, false, true).advanceTime) << "paused";
    EXPECT_FALSE(ReplayClockTick(count, 60, true, false).advanceTime) << "without dead reckoning";

    EXPECT_EQ(RescaleReplayTickCount(30, 60, 6), 3);   // half the minute gone stays half gone
    EXPECT_EQ(RescaleReplayTickCount(59, 60, 1), 0);
    // The count is scaled by new over old ticks: 5 * 60 / 6 = 50. Whole-number division cuts the
    // rest, so 59 * 1 / 60 above gives 0.
    EXPECT_EQ(RescaleReplayTickCount(5, 6, 60), 50);
    // An old value of 0 ticks per minute gives 0 instead of a division by zero.
    EXPECT_EQ(RescaleReplayTickCount(5, 0, 60), 0);
}

TEST(ReplayTargets, EnteringAReplayFreesEverySlot)
{
    ResetTargetSlots();
    TargetTable[3].TargetId = 257000001;
    TargetTable[3].AisDynamic.Mmsi = 257000001;
    TargetTable[3].WatchZone1 = 4;
    TargetTable[3].WatchZone2 = 5;
    // The watch zones have to go along with the id, or the next target to take the slot would
    // inherit those of the old one.
    FreeAllTargets();
    EXPECT_EQ(TargetTable[3].TargetId, -1);
    EXPECT_EQ(TargetTable[3].AisDynamic.Mmsi, 0u);
    EXPECT_EQ(TargetTable[3].WatchZone1, 0);
    EXPECT_EQ(TargetTable[3].WatchZone2, 0);
    EXPECT_EQ(TargetTable[kOwnTransponderSlot].TargetId, 0) << "the own transponder's slot is no target";
}

}  // namespace
