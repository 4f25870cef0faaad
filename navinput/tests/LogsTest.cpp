// The four text logs byte for byte (Windows-1252, CR LF, the degree sign 0xB0), the own-ship log's
// timing, and the watch-zone and lost-target entries of the AIS log.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/HousekeepingTick.h"
#include "core/Language.h"
#include "core/OwnShipPosition.h"
#include "core/SetupImage.h"
#include "navinput/Logs.h"
#include "navinput/NavRecord.h"
#include "navinput/NmeaParser.h"
#include "navinput/TargetTable.h"
#include "navinput/tests/RecordingTestSupport.h"
#include "platform/os/MessageBox.h"
#include "userdata/AisWatchZones.h"
#include "userdata/ObjectWalker.h"
#include "userdata/UserRecords.h"
#include "userdata/WaypointTable.h"

namespace fs = std::filesystem;

namespace {

class Logs : public RecordingFolders {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it provides the folders; the fixed clock then makes
        // file names and times predictable, here 050612.txt and 1430.
        RecordingFolders::SetUp();
        SetClockTo(2005, 6, 12, 14, 30);
        TargetsEnabled = 1;
        NextLogTime = 0;  // no log time of an earlier test's clock
    }
    void TearDown() override
    {
        // The hook may hold a lambda that refers to a local variable of a test that has ended, so
        // it is dropped before anything else is taken down.
        AisLogCreatedHook = nullptr;  // a test's counter goes with the test
        RecordingFolders::TearDown();
    }
    std::string Log(const char* name) const { return Read(LogFolder / name); }
};

// --- the own-ship log ---------------------------------------------------------------------------

struct OwnShipLineCase {
    const char* what;
    // Signed degrees with north and east positive; the line itself shows absolute values with a
    // letter.
    double lat, lon;
    float sog, heading;
    const char* line;
};

TEST_F(Logs, OwnShipLineHasItsFixedColumns)
{
    // In the last case 0.99999999 of a degree is 59.9999994 minutes, which three decimals would
    // show as 60.000. The carry gives 60 degrees 00.000 instead. Latitude degrees have two digits
    // and longitude degrees and headings three, so the columns stay in place.
    const OwnShipLineCase cases[] = {
        {"north east", 59 + 5.123 / 60, 10 + 38.615 / 60, 8.4f, 123.4f,
         "050612 1430  59\xB0" "05.123'N 010\xB0" "38.615'E   8.4 kt  123.4\xB0\r\n"},
        {"south west, absolute values", -(33 + 51.5 / 60), -(151 + 12.25 / 60), 12.0f, 5.0f,
         "050612 1430  33\xB0" "51.500'S 151\xB0" "12.250'W  12.0 kt  005.0\xB0\r\n"},
        {"zero is south and west", 0.0, 0.0, 0.0f, 0.0f,
         "050612 1430  00\xB0" "00.000'S 000\xB0" "00.000'W   0.0 kt  000.0\xB0\r\n"},
        {"minutes that round to 60 carry into the degrees", 59.99999999, 10.0, 1.0f, 359.0f,
         "050612 1430  60\xB0" "00.000'N 010\xB0" "00.000'E   1.0 kt  359.0\xB0\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The writer appends, so the file of the case before has to go for the whole file to equal
        // one line.
        fs::remove(LogFolder / "050612.txt");
        NavRecord.Latitude = c.lat;
        NavRecord.Longitude = c.lon;
        NavRecord.Sog = c.sog;
        // The heading column is taken from OwnHeading, whereas position and speed come from
        // NavRecord.
        OwnHeading = c.heading;
        WriteOwnShipLog();
        EXPECT_EQ(Log("050612.txt"), c.line);
    }
    // The line is appended; the reader relies on the degree sign at column 16 (1-based).
    WriteOwnShipLog();
    const std::string twice = Log("050612.txt");
    // Both lines have the same length, so twice the size shows that the first was kept and nothing
    // was added between them.
    EXPECT_EQ(twice.size(), 2 * std::string(cases[3].line).size());
    EXPECT_EQ(static_cast<unsigned char>(twice[15]), 0xB0);
}

// The log prints degrees and minutes that were split earlier. With TargetsEnabled at 0 the split
// is not renewed, so the second line repeats 59.5 and 10.5 although NavRecord already says 1.0.
TEST_F(Logs, SplitValuesStayAsTheyWereWithoutAProcessedPosition)
{
    NavRecord.Latitude = 59.5;
    NavRecord.Longitude = 10.5;
    WriteOwnShipLog();
    TargetsEnabled = 0;
    NavRecord.Latitude = 1.0;
    NavRecord.Longitude = 1.0;
    WriteOwnShipLog();
    const std::string log = Log("050612.txt");
    // The clock does not move between the two calls, so equal halves of the file mean equal lines,
    // time included.
    EXPECT_EQ(log.substr(0, log.size() / 2), log.substr(log.size() / 2));
}

struct NextLogCase {
    int intervalIndex;
    int hour, minute, second;
    // An hour of 24 is allowed: mktime turns it into 00 of the following day.
    int nextHour, nextMinute;  // seconds always 1
};

TEST_F(Logs, NextLogTimeIsTheNextIntervalBoundaryPlusOneSecond)
{
    // Boundaries are counted on the clock, not from the present moment: with 20 minutes, 10:47
    // leads to 11:00 and not to 11:07. At 10:20:01, the second in which a line is due, the result
    // must already be 10:40:01, or the same line would fall due again.
    const NextLogCase cases[] = {
        {0, 10, 47, 0, 11, 0},   // 20 min
        {0, 10, 20, 1, 10, 40},  // 20 min, just after a boundary
        {0, 10, 19, 59, 10, 20},
        {1, 9, 15, 0, 10, 0},    // 1 hour
        {2, 9, 15, 0, 12, 0},    // 4 hours
        {2, 23, 59, 59, 24, 0},  // into the next day
        {3, 9, 17, 30, 9, 18},   // 1 min
        {4, 9, 17, 30, 9, 18},   // 2 min
        {5, 9, 17, 0, 9, 20},    // 5 min
        {6, 9, 17, 0, 9, 20},    // 10 min
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "item " << c.intervalIndex << " at " << c.hour << ":" << c.minute);
        SetClockTo(2005, 6, 12, c.hour, c.minute, c.second);
        // The interval is set before the computation, which reads it from LogIntervalSeconds. The
        // index is the position in the list of intervals, which is not sorted by length: item 2 is
        // 4 hours and item 3 is 1 minute.
        LogIntervalSeconds = LogIntervalOfIndex(c.intervalIndex);
        ComputeNextLogTime();
        std::tm expected{};
        // The tm fields count years from 1900 and months from 0, so 105 and 5 mean June 2005. With
        // tm_isdst at -1 mktime finds out itself whether summer time applies.
        expected.tm_year = 105;
        expected.tm_mon = 5;
        expected.tm_mday = 12;
        expected.tm_hour = c.nextHour;
        expected.tm_min = c.nextMinute;
        expected.tm_sec = 1;
        expected.tm_isdst = -1;
        EXPECT_EQ(NextLogTime, std::mktime(&expected));
    }
    // An index on either side of the list gives 0 seconds.
    EXPECT_EQ(LogIntervalOfIndex(7), 0);
    EXPECT_EQ(LogIntervalOfIndex(-1), 0);
}

TEST_F(Logs, NextLogTimeFollowsTheSystemsSummerTime)
{
    // The skip comes before TZ is changed, so the tests that follow keep their time zone.
    if (!fs::exists("/usr/share/zoneinfo/Europe/Oslo")) GTEST_SKIP() << "no time zone data";
    ::setenv("TZ", "Europe/Oslo", 1);
    ::tzset();
    LogIntervalSeconds = 3600;
    // Summer: 10:47 CEST is 08:47 UTC; the next line is due at 11:00:01 CEST = 09:00:01 UTC.
    SetClockTo(1120639620);  // 2005-07-06 08:47:00 UTC
    ComputeNextLogTime();
    // 781 seconds after the start, that is 13 minutes and 1 second from 10:47:00.
    EXPECT_EQ(NextLogTime, 1120640401);
    // The night the clocks go forward at 02:00 CET: from 01:30 CET the next line is an hour on,
    // 03:00:01 CEST.
    SetClockTo(1111883400);  // 2005-03-27 00:30:00 UTC
    ComputeNextLogTime();
    // Only 1801 seconds later: from 01:30 to 02:00 CET is half an hour, and at that moment the
    // local clock jumps to 03:00. Adding a full hour of elapsed time would be 30 minutes late.
    EXPECT_EQ(NextLogTime, 1111885201);
    // Just after the change: 03:30 CEST gives 04:00:01 CEST.
    SetClockTo(1111887000);  // 2005-03-27 01:30:00 UTC
    ComputeNextLogTime();
    // Again 1801 seconds on, now with both times in summer time.
    EXPECT_EQ(NextLogTime, 1111888801);
    ::setenv("TZ", "UTC", 1);
    ::tzset();
}

// A clock of 0 means that the time is not known yet. Computing from it would set a log time in
// 1970, so the old value 42 stays.
TEST_F(Logs, NextLogTimeWaitsForTheClock)
{
    NowSeconds = 0;
    NextLogTime = 42;
    LogIntervalSeconds = 60;
    ComputeNextLogTime();
    EXPECT_EQ(NextLogTime, 42);
}

// The log step is called once for each simulated second, as a running program would do it. A line
// needs both conditions: the log time has come, and the ship is more than half a mile from the
// position of the last line.
TEST_F(Logs, LinesAtEachLogTimeOnlyAfterTheShipMovedMoreThanHalfAMile)
{
    SetupImage.Params.LogActive = 1;
    LogIntervalSeconds = 1200;
    SetClockTo(2005, 6, 12, 10, 47);
    // From 10:47 with 20 minutes this gives 11:00:01, the first time expected below.
    ComputeNextLogTime();
    const std::time_t start = NowSeconds;
    double run = 0.0;  // nautical miles northward
    std::vector<std::string> times;
    for (std::time_t t = start; t <= start + 100 * 60; ++t) {
        SetClockTo(t);
        const int minute = LocalTime.tm_hour * 60 + LocalTime.tm_min;
        // 0.1 Nm a minute, except at anchor from 11:43 to 12:05.
        const bool moving = minute < 11 * 60 + 43 || minute >= 12 * 60 + 5;
        // The loop goes in seconds, so the distance is added only in the first second of a minute.
        if (moving && LocalTime.tm_sec == 0) run += 0.1;
        // A minute of latitude is taken as one nautical mile, hence the division by 60.
        NavRecord.Latitude = 59.0 + run / 60.0;
        NavRecord.Longitude = 10.0;
        // The distance check works on OwnShipPos, in map units with the longitude first, and not
        // on NavRecord, so both have to be moved.
        OwnShipPos = {deg2nrm(10.0), deg2nrm(NavRecord.Latitude)};
        char hhmmss[16];
        std::snprintf(hhmmss, sizeof hhmmss, "%02d:%02d:%02d", LocalTime.tm_hour, LocalTime.tm_min, LocalTime.tm_sec);
        if (OwnShipLogStep()) times.emplace_back(hhmmss);
    }
    // The first line compares with (0, 0); at 12:00 the ship has made only 0.3 Nm since 11:40.
    EXPECT_EQ(times, (std::vector<std::string>{"11:00:01", "11:20:01", "11:40:01", "12:20:01"}));
    const std::string log = Log("050612.txt");
    // One line end for each step that returned true, so the return value and the file agree.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4);
    EXPECT_EQ(log.substr(7, 4), "1100");
}

// Without a new computation after the jump, the log would be silent until 14:40:01 comes round
// again, more than four hours later. The step has to notice that the log time is too far ahead and
// take the next boundary after 10:05.
TEST_F(Logs, AClockSetBackLogsOnFromTheTimeSet)
{
    SetupImage.Params.LogActive = 1;
    LogIntervalSeconds = 1200;
    ComputeNextLogTime();  // 14:30: the next line at 14:40:01
    // The GPS sets the clock back to 10:05; the ship makes a mile a minute.
    SetClockTo(2005, 6, 12, 10, 5);
    const std::time_t set = NowSeconds;
    std::vector<std::string> times;
    for (std::time_t t = set; t <= set + 40 * 60; ++t) {
        SetClockTo(t);
        // One 3600th of a degree a second is a sixtieth of a mile, so the ship has made 15 miles
        // by 10:20 and the distance never holds back a line here.
        OwnShipPos = {deg2nrm(10.0), deg2nrm(59.0 + (t - set) / 3600.0)};
        char hhmmss[16];
        std::snprintf(hhmmss, sizeof hhmmss, "%02d:%02d:%02d", LocalTime.tm_hour, LocalTime.tm_min, LocalTime.tm_sec);
        if (OwnShipLogStep()) times.emplace_back(hhmmss);
    }
    EXPECT_EQ(times, (std::vector<std::string>{"10:20:01", "10:40:01"}));
}

// NextLogTime is 0 from the set-up, so a line is due at once and only the switch or the chart can
// hold it back. The refused steps must not use up that log time, or the step with both in order
// would return false.
TEST_F(Logs, NoLineWhileTheLogIsOffOrTheChartNotReady)
{
    LogIntervalSeconds = 60;
    OwnShipPos = {deg2nrm(10.0), deg2nrm(59.0)};
    SetupImage.Params.LogActive = 0;
    EXPECT_FALSE(OwnShipLogStep());
    SetupImage.Params.LogActive = 1;
    ChartReady = 0;
    EXPECT_FALSE(OwnShipLogStep());
    ChartReady = 1;
    EXPECT_TRUE(OwnShipLogStep());
    // The position is remembered when a line is written; the next step measures the ship's
    // distance from it.
    EXPECT_EQ(LastLogPosition, OwnShipPos);
    EXPECT_FALSE(OwnShipLogStep()) << "the next log time is a minute away";
    EXPECT_FALSE(fs::exists(LogFolder / "no-such"));
}

// --- the AIS log --------------------------------------------------------------------------------

void PutVessel(int slot, uint32_t mmsi)
{
    // Fills a slot directly with values in the units of AIS messages: speed, course and draught in
    // tenths, so 125 is 12.5 knots and 56 is 5.6 metres. Length and beam are sums of two
    // distances, 100 + 21 = 121 and 10 + 11 = 21.
    TTargetRecord& t = TargetTable[static_cast<size_t>(slot)];
    t.TargetId = static_cast<int32_t>(mmsi);
    t.Kind = tkAis;
    std::snprintf(t.AisStatic.Name, sizeof t.AisStatic.Name, "NORDLYS");
    std::snprintf(t.AisStatic.CallSign, sizeof t.AisStatic.CallSign, "LLAB");
    std::snprintf(t.AisStatic.Destination, sizeof t.AisStatic.Destination, "BERGEN");
    t.AisStatic.Mmsi = mmsi;
    t.AisStatic.Imo = 9247728;
    t.AisStatic.ShipType = 60;
    t.AisStatic.ToBow = 100;
    t.AisStatic.ToStern = 21;
    t.AisStatic.ToPort = 10;
    t.AisStatic.ToStarboard = 11;
    t.AisStatic.Draught = 56;
    t.AisStatic.EtaMonth = 6;
    t.AisStatic.EtaDay = 13;
    t.AisStatic.EtaHour = 8;
    t.AisDynamic.Mmsi = mmsi;
    t.AisDynamic.Sog = 125;
    t.AisDynamic.Cog = 1234;
    t.AisDynamic.Heading = 123;
    t.AisDynamic.Rot = -5;
    // Longitude comes first, in ten-thousandths of a minute: 6386155 is 638.6155 minutes, that is
    // 10 degrees and 38.6155 minutes.
    t.Pos = {RecordToMapUnits(6386155), RecordToMapUnits(35451235)};  // 59°05.123' N 10°38.615' E
}

const std::string kAisHeader =
    "Ship                 call  type destination         speed status                guardzone\r\n\r\n";
// The columns that stand before the status for the vessel of PutVessel; the last is its speed of
// 125 tenths.
const std::string kVesselColumns = "NORDLYS              LLAB    60 BERGEN               12.5";

// The header is written when the file is created and not again; the hook runs at the same moment,
// which is why its count stays at 1 through the later events.
TEST_F(Logs, AisLogStartsWithItsHeaderOnceAndAppendsEvents)
{
    ResetTargetSlots();
    PutVessel(3, 257123456);
    int created = 0;
    AisLogCreatedHook = [&] { ++created; };
    WriteAisEventLog(3, aeEnter, "Zone A");
    EXPECT_EQ(Log("ais.log"), kAisHeader + kVesselColumns + " ENTER 12/06-05 14:30  Zone A\r\n");
    EXPECT_EQ(created, 1);

    SetClockTo(2005, 6, 12, 14, 41);
    WriteAisEventLog(3, aeLeave, "Zone A");
    WriteAisEventLog(3, aeLost);
    // The entry for the loss of all targets belongs to no vessel, so slot -1 is accepted with it.
    // The two calls after it, with a slot or an event out of range, must leave no trace in the
    // file.
    WriteAisEventLog(-1, aeAllLost);
    WriteAisEventLog(2000, aeEnter, "slot outside the targets");
    WriteAisEventLog(3, 4, "no such event");
    EXPECT_EQ(Log("ais.log"), kAisHeader + kVesselColumns + " ENTER 12/06-05 14:30  Zone A\r\n" + kVesselColumns +
                                  " LEAVE 12/06-05 14:41  Zone A\r\n" + kVesselColumns + " LOST  12/06-05 14:41\r\n" +
                                  "All target info lost !!\r\n");
    EXPECT_EQ(created, 1);

    // A vessel whose static data has not come yet is named by its MMSI.
    PutVessel(4, 257000001);
    // Only the static part is emptied. The MMSI then comes from the dynamic part, which also still
    // gives the speed, while the ship type shows as 0.
    TargetTable[4].AisStatic = TAisStatic{};
    const std::string before = Log("ais.log");
    WriteAisEventLog(4, aeLost);
    EXPECT_EQ(Log("ais.log"), before + "257000001                     0                      12.5 LOST  12/06-05 14:41\r\n");
}

// The zone code does not write to the log itself; the installed writer connects the two, so
// without that call no entry would reach the file.
TEST_F(Logs, WatchZoneEntriesAndLostTargetsReachTheAisLog)
{
    ResetTargetSlots();
    PutVessel(0, 257123456);
    InstallWatchZoneLogWriter();
    TObjectIdRecord zone;
    zone.Type = otLine;
    zone.Id = 10005;
    // The colour is what marks this ordinary line object as a watch zone.
    zone.Colour = ocWatchZone;
    SetObjectName(zone, "Fairway");
    WriteWatchZoneEntry(0, kWatchZoneEnter, zone);
    EXPECT_EQ(Log("ais.log"), kAisHeader + kVesselColumns + " ENTER 12/06-05 14:30  Fairway\r\n");

    // A vessel that expires inside a zone is written as lost; one outside a zone is not.
    TargetTable[0].WatchZone1 = zone.Id;
    TargetTable[0].Age = 100000;
    PutVessel(1, 257999999);
    TargetTable[1].Age = 100000;
    AgeTargetsOneSecond(false, false);
    // Both slots are given free with -1, whether or not a line was written for them.
    EXPECT_EQ(TargetTable[0].TargetId, -1);
    EXPECT_EQ(TargetTable[1].TargetId, -1);
    EXPECT_EQ(Log("ais.log"), kAisHeader + kVesselColumns + " ENTER 12/06-05 14:30  Fairway\r\n" + kVesselColumns +
                                  " LOST  12/06-05 14:30\r\n");
}

// Unlike the AIS log, the table is written anew by each export: after the second call the header
// still stands once, above the rows.
TEST_F(Logs, AisTableHasAHeaderAndOneRowPerAisTarget)
{
    ResetTargetSlots();
    ExportAisTable();
    const std::string header = "Ship;Call.;MMSI;IMO;Type;Status;Length;Beam;Drgt.;Dest.;Eta;time;Lat.;Lon.;Spd.;Crs.;Hdg;Rot\r\n";
    EXPECT_EQ(Log("ais.sdv"), header);

    PutVessel(7, 257123456);
    // Radar targets occupy slots of the same table and have to be passed over. The rows follow the
    // order of the slots, 7 before 11.
    TargetTable[9].TargetId = 12;  // a radar target
    TargetTable[9].Kind = tkRadar;
    // A vessel whose static data has not come yet: only its position reports name it.
    PutVessel(11, 257000001);
    TargetTable[11].AisStatic = TAisStatic{};
    ExportAisTable();
    // The arrival is given as month.day and hour:minute, 06.13 and 08:00. Without static data its
    // texts are empty and its numbers 0, but the columns remain, so the fields stay under their
    // headings.
    EXPECT_EQ(Log("ais.sdv"), header +
                                  "NORDLYS;LLAB;257123456;9247728;60;0;121;21;5.6;BERGEN;06.13;08:00; 59\xB0"
                                  "05.123'N; 10\xB0"
                                  "38.615'E;12.5;123.4;123;-5\r\n"
                                  ";;257000001;0;0;0;0;0;0.0;;00.00;00:00; 59\xB0"
                                  "05.123'N; 10\xB0"
                                  "38.615'E;12.5;123.4;123;-5\r\n");
}

// --- files that cannot be written --------------------------------------------------------------

TEST_F(Logs, ALogThatCannotBeWrittenIsToldWithTheFileAndWhy)
{
    // The expected texts are looked up in the language file, so a real one has to be loaded first;
    // it is deselected at the end for the tests that follow.
    SelectedLanguageFile = fs::path(MARIVO_SOURCE_DIR) / "data" / "english.lng";
    ResetTargetSlots();
    PutVessel(3, 257123456);
    struct Writer {
        TRecordingFile file;
        const char* name;
        std::function<void()> write;
        bool askedFor;  // by the user: told every time
    };
    const Writer writers[] = {
        {rfOwnShipLog, "050612.txt", [] { WriteOwnShipLog(); }, false},
        {rfAisLog, "ais.log", [] { WriteAisEventLog(3, aeLost); }, false},
        {rfAisTable, "ais.sdv", [] { ExportAisTable(); }, true},
    };
    // Each obstacle is tried with each of the three files, always in the same sequence: blocked,
    // blocked again, free, blocked once more, free.
    for (const RecordingObstacle& o : kRecordingObstacles) {
        for (const Writer& w : writers) {
            const std::string what = std::string(o.what) + ": " + w.name;
            const fs::path file = LogFolder / w.name;
            // A new recorder for each pair, so the count of boxes starts at 0.
            MessageBoxRecorder boxes;
            o.block(file);
            w.write();
            ASSERT_EQ(boxes.boxes.size(), 1u) << what;
            const MessageBoxRequest& box = boxes.boxes[0];
            EXPECT_EQ(box.caption, "Recording") << what;
            EXPECT_EQ(box.style & MB_ICONMASK, MB_ICONWARNING) << what;
            // The message names the kind of recording, then the full path, then the cause that
            // belongs to the obstacle.
            EXPECT_EQ(box.text, LngText("Recording", w.file, "?") + "\n\n" + file.string() + "\n" +
                                    LngText("Write Error", o.error, "?"))
                << what;
            EXPECT_NE(box.text.find(w.name), std::string::npos) << box.text;

            // Still blocked. The two logs are written without the user asking, perhaps many times,
            // so they tell only once; the table was asked for, and silence would look like
            // success.
            w.write();
            EXPECT_EQ(boxes.boxes.size(), w.askedFor ? 2u : 1u) << what;
            o.clear(file);
            // A successful write also ends the silence of the logs: a later failure is a new event
            // and has to be told again.
            w.write();
            EXPECT_TRUE(fs::is_regular_file(file)) << what;
            const size_t told = boxes.boxes.size();
            o.block(file);
            w.write();
            EXPECT_EQ(boxes.boxes.size(), told + 1) << what << ": stopped again after it went on";
            o.clear(file);
            // This last success leaves the log in working order. Without it the first failure
            // under the next obstacle would count as already told, and the check for one box would
            // fail.
            w.write();
        }
    }
    SelectedLanguageFile.clear();
}

TEST_F(Logs, AFullDiskLeavesNeitherHalfALineNorAnEmptyFile)
{
    ResetTargetSlots();
    // The year is given with two digits; the path is that of 050612.txt, the file written just
    // below.
    const fs::path day = OwnShipLogPath(5, 6, 12);
    WriteOwnShipLog();
    const std::string before = Log("050612.txt");
    ASSERT_FALSE(before.empty());
    // Room for 10 more bytes: a line or the AIS log's header would be cut.
    EXPECT_EQ(WithRoomFor(day, 10, [] {
                  WriteOwnShipLog();
                  WriteAisEventLog(-1, aeAllLost);
                  return 0;
              }),
              0);
    EXPECT_EQ(Log("050612.txt"), before);
    EXPECT_FALSE(fs::exists(LogFolder / "ais.log")) << "a new log that could not be written is not left empty";
    // With room again the line follows directly on the first one, which shows that no remains lie
    // between them.
    WriteOwnShipLog();
    EXPECT_EQ(Log("050612.txt"), before + before);
}

// --- the route report ---------------------------------------------------------------------------

class RouteReport : public Logs {
protected:
    void SetUp() override
    {
        Logs::SetUp();
        ClearWaypointTable();
        // Defaults for waypoints whose own values are 0: the speed in tenths, so 55 is 5.5 knots,
        // lane and turn in hundredths, so 10 and 20 appear as 0.10 and 0.20.
        SetupImage.Params.RouteSpeed = 55;
        SetupImage.Params.RouteIndex = 10;
        SetupImage.Params.RouteTurn = 20;
        RouteId = 7;
        RouteMode = kRouteModeFollowing;
        RouteName = "Harbour run";
        AppendedRouteName.clear();
        // Switches off the block with the ship's own position, which the base set-up would
        // otherwise bring into the report.
        TargetsEnabled = 0;
    }
    static TWaypoint Point(int32_t lat, int32_t lon, float distance, float course, uint16_t speed, uint16_t lane,
                           uint16_t turn, int16_t delay, const char* text = "")
    {
        TWaypoint w;
        // The arguments come as latitude, longitude, but the position is stored with the longitude
        // first.
        w.Pos = {RecordToMapUnits(lon), RecordToMapUnits(lat)};
        w.LegDistance = distance;
        w.LegCourse = course;
        w.Speed = speed;
        w.Lane = lane;
        w.TurnRadius = turn;
        w.Delay = delay;
        w.Text = text;
        return w;
    }
};

// The first leg is 10.0 miles at its own 10.0 knots, 60 minutes. The second has no speed and takes
// the default, 5.5 miles at 5.5 knots, again 60 minutes. With the delay of 30 minutes the total is
// 2h.30m. The last waypoint starts no leg, so its row ends after the position.
TEST_F(RouteReport, ListsEveryLegWithItsDefaultsAndTheTotals)
{
    WaypointTable[0] = Point(35400005, 6000005, 10.0f, 45.0f, 100, 0, 0, 0, "Start");
    WaypointTable[1] = Point(35460005, 6060005, 5.5f, 90.0f, 0, 25, 5, 30);
    WaypointTable[2] = Point(35460005, 6120005, 0.0f, 90.0f, 0, 0, 0, 0);
    WaypointCount = 3;
    ASSERT_TRUE(WriteRouteReport());
    EXPECT_EQ(Log("route.txt"),
              "Sunday 12 June 2005  14:30\r\n\r\nHarbour run"
              "\r\n\r\nWP    Lat.          Lon.          Dist.   Brg.    Spd.   Lane   Turn  Delay  Leg time\r\n"
              "Start\r\n"
              "001:  59\xB0" "00.000'N   10\xB0" "00.000'E    10.0   045.0\xB0  10.0   0.10   0.20     0   60m.00s.\r\n"
              "002:  59\xB0" "06.000'N   10\xB0" "06.000'E     5.5   090.0\xB0   5.5   0.25   0.05    30   60m.00s.\r\n"
              "003:  59\xB0" "06.000'N   10\xB0" "12.000'E"
              "\r\n\r\nTotal:                             15.5 Nm                                   2h.30m.\r\n");
}

// The next waypoint is named by the number of its row: waypoint 1 is the row "001".
TEST_F(RouteReport, OwnShipLineAndNumberingAfterAnInsertedOwnPosition)
{
    TargetsEnabled = 1;
    OwnShipPos = {RecordToMapUnits(6000005), RecordToMapUnits(35400005)};
    NavRecord.Sog = 6.2f;
    NavRecord.Cog = 7.5f;
    // The number refers to the table with the inserted position at row 0, so 1 is also the number
    // printed in the row of that waypoint.
    CurrentWaypoint = 1;
    AppendedRouteName = "Back(<--)";
    // The inserted position is left out of the list, and so is its leg: the distance of 1.0 does
    // not appear in the total, which stays at 0.0.
    WaypointTable[0] = Point(35400005, 6000005, 1.0f, 0.0f, 0, 0, 0, 0, "own position");
    WaypointTable[1] = Point(35406005, 6000005, 0.0f, 0.0f, 0, 0, 0, 0);
    WaypointCount = 2;
    OwnPositionInserted = 1;
    ASSERT_TRUE(WriteRouteReport());
    EXPECT_EQ(Log("route.txt"),
              "Sunday 12 June 2005  14:30\r\n\r\nHarbour run /--/ Back(<--)"
              "\r\n\r\nShip  Lat.          Lon.           Spd.   Crs.    Next WP\r\n"
              "      59\xB0" "00.000'N   10\xB0" "00.000'E     6.2   007.5\xB0    1"
              "\r\n\r\nWP    Lat.          Lon.          Dist.   Brg.    Spd.   Lane   Turn  Delay  Leg time\r\n"
              "001:  59\xB0" "00.600'N   10\xB0" "00.000'E"
              "\r\n\r\nTotal:                              0.0 Nm                                   0m.00s.\r\n");
}

TEST_F(RouteReport, LegsWithoutAnySpeedHaveNoTime)
{
    // With the default at 0 as well there is nothing to divide the distance by. Dots take the
    // place of the time, in the row and in the total, since a sum without this leg would be too
    // short.
    SetupImage.Params.RouteSpeed = 0;
    WaypointTable[0] = Point(35400005, 6000005, 2.0f, 0.0f, 0, 0, 0, 0);
    WaypointTable[1] = Point(35412005, 6000005, 0.0f, 0.0f, 0, 0, 0, 0);
    WaypointCount = 2;
    ASSERT_TRUE(WriteRouteReport());
    const std::string report = Log("route.txt");
    EXPECT_NE(report.find("     2.0   000.0\xB0   0.0   0.10   0.20     0   ..............\r\n"), std::string::npos) << report;
    EXPECT_NE(report.find(" Nm                                   ..............\r\n"), std::string::npos) << report;
}

TEST_F(RouteReport, WithoutARouteBeingFollowedTheFileStaysAsItWas)
{
    Write(LogFolder / "route.txt", "earlier report");
    // There is a waypoint in the table, so the refusals come from the mode and from the missing
    // route number, each tried alone. Both are checked before the file is opened, or the earlier
    // report would be lost.
    WaypointCount = 1;
    RouteMode = kRouteModeDrawing;
    EXPECT_FALSE(WriteRouteReport());
    RouteMode = kRouteModeFollowing;
    RouteId = 0;
    EXPECT_FALSE(WriteRouteReport());
    EXPECT_EQ(Log("route.txt"), "earlier report");
}

}  // namespace
