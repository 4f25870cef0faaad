/*
 * Feeds NMEA and device sentences through the input parser and checks what the sentence handlers
 * leave in NavRecord, the target table, the alarms and the received route. HandlerTest puts the
 * shared global state into a known condition; Send frames a sentence body, passes it to Feed and
 * hands back the result codes. Most sentence tests are tables of cases that call SetUp again for
 * every row, because the handlers remember earlier sentences and a row would otherwise depend on
 * the one before it. ExpectDropped compares the published record before and after a sentence that
 * must change nothing.
 */
#include "navinput/SentenceHandlers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/AlarmState.h"
#include "core/OwnShipPosition.h"
#include "navinput/AisDecode.h"
#include "navinput/DepthGrid.h"
#include "core/Tide.h"
#include "core/RedrawRequests.h"
#include "navinput/NmeaParser.h"
#include "navinput/NavInputHooks.h"
#include "navinput/TargetUpdate.h"
#include "navinput/tests/AisTestPayload.h"
#include "navinput/tests/NmeaTestSupport.h"
#include "userdata/RouteMonitor.h"
#include "userdata/WaypointTable.h"

namespace {

// The default port of Send and also the ARPA source port that SetUp selects. The target tests send
// on it, so the two uses have to stay together.
constexpr int kPort = 2;
// SetUp stores this as the ship's own MMSI, and the AIS test puts it into a VDO report, so that
// report counts as the ship's own position.
constexpr uint32_t kOwnMmsi = 211000000;

// A TargetId of -1 marks a free slot, so a result of 0 shows that no sentence has created a
// target.
int SlotsInUseNow()
{
    int n = 0;
    for (int i = 0; i < kTargetSlotCount; ++i) n += TargetTable[i].TargetId != -1;
    return n;
}

// A good sentence and one after it that carries no reading.
struct DroppedCase {
    // Names the row in failure messages; the two sentence strings alone would not say which rule
    // failed.
    const char* what;
    std::string good, dropped;
};

// Input running with a live GPS at 50 N 2 E; targets, AIS warnings and received routes accepted.
class HandlerTest : public NavInputTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, so the settings below are laid over its state and not
        // overwritten by it.
        NavInputTest::SetUp();
        for (auto& slot : TargetTable) slot = TTargetRecord{};
        ResetTargetSlots();
        SelectedTarget = -1;
        ArpaSourceState = 1;
        ArpaSourcePort1 = kPort;
        ArpaSourcePort2 = -1;
        ResetSentenceHandlers();
        ResetAisFragments();
        ResetDepthGrid();
        ResetAlarms();
        // Clears hooks that an earlier row or test installed. The two assignments below must
        // follow this line, or they would be wiped again.
        TheNavInputHooks = NavInputHooks{};
        TheNavInputHooks.setDeadReckoningCourse = [this](int v) { drCourse = v; };
        TheNavInputHooks.setDeadReckoningSpeed = [this](int v) { drSpeed = v; };
        TargetsEnabled = 1;
        PositionAlive = 1;
        FullRedrawFlag = 0;
        TideDepthOffset = 0.0;
        OwnHeading = 0.0f;
        // Ship and antenna share one position, and heading is 0, so a relative bearing equals a
        // true one until a test sets OwnHeading.
        OwnShipPos = RadarAntennaPos = {deg2nrm(2.0), deg2nrm(50.0)};
        for (auto& w : WaypointTable) w = TWaypoint{};
        WaypointCount = 0;
        RouteMode = kRouteModeNone;
        RouteId = 0;
        RouteStartRequest = 0;
        SetupImage.Params.Mmsi = static_cast<int32_t>(kOwnMmsi);
        SetupImage.Params.AisRange = 9999;
        SetupImage.Params.AutoRte = 1;
        SetupImage.Params.AisWarnings = 1;
    }
    // The hooks hold this fixture; none may outlive it.
    void TearDown() override
    {
        TheNavInputHooks = NavInputHooks{};
        NavInputTest::TearDown();
    }

    // Feeds one framed sentence and returns its result codes. The start character is '$' unless
    // the caller passes another; the AIS tests need '!'.
    static TNmeaChunkResult Send(const std::string& body, int port = kPort, char start = '$')
    {
        return Feed(port, Nmea(body, start));
    }
    // Finds the slot by target number and returns a pointer into TargetTable itself, or null when
    // no slot has that number. A caller can keep the pointer and see later updates of the same
    // target through it, until SetUp clears the table.
    static TTargetRecord* Target(int32_t number)
    {
        for (int i = 0; i < kTargetSlotCount; ++i)
            if (TargetTable[i].TargetId == number) return &TargetTable[i];
        return nullptr;
    }

    // The sentence without a reading leaves the record as the good one before it left it: values,
    // validity counts (also the wind's) and the target block.
    void ExpectDropped(const DroppedCase& c)
    {
        // Every pair begins from a clean state. Without this, ranks such as HDT over OSD, or a
        // value left by the previous pair, would decide whether the good sentence is taken.
        SetUp();
        OwnHeading = 10.0f;
        const auto fresh = EncodePublishedNavRecord(NavRecord);
        Send(c.good);
        // Guards against an empty proof: if the good sentence were ignored too, the comparison
        // below would pass without showing anything. This ASSERT leaves just this helper, so the
        // calling loop goes on with its next pair.
        ASSERT_NE(EncodePublishedNavRecord(NavRecord), fresh) << c.what << ": the good sentence was taken";
        // Repeating a value would not show in the value itself, but it would put its count back to
        // 20. Lowering the counts to 5 makes such a hidden refresh visible.
        NavRecord.HeadingValid = NavRecord.StwValid = NavRecord.DepthValid = 5;  // a reading sets 20
        // A count of 0 means that no wind was received, and it stays 0 so that a pair without wind
        // does not pretend to have one.
        if (WindValid != 0) WindValid = 5;
        // Taken after the counts were lowered, so the later comparison covers these changed counts
        // and not the ones that the good sentence set.
        const auto before = EncodePublishedNavRecord(NavRecord);
        const uint8_t windValid = WindValid;
        Send(c.dropped);
        EXPECT_EQ(EncodePublishedNavRecord(NavRecord), before) << c.what;
        EXPECT_EQ(WindValid, windValid) << c.what;
    }

    // SetUp's hooks write the dead reckoning values here. The start value of -1 cannot be mistaken
    // for a course or speed that a handler passed on.
    int drCourse = -1;
    int drSpeed = -1;
};

// --- heading, water speed, temperature ---------------------------------------------------------

TEST_F(HandlerTest, HeadingAndWaterSpeedSentences)
{
    // Each row gives the sentences and the expected heading and water speed, with -1 for a reading
    // that must not be taken. The two are judged apart: an OSD with status V for its heading still
    // yields 12.5 knots, and one with speed reference B or unit K still yields its heading.
    struct Case {
        const char* what;
        std::vector<std::string> sentences;  // bodies; a leading '$' or '!' is sent as it stands
        float heading;                        // -1: not taken
        float stw;                            // -1: not taken
    } cases[] = {
        {"HDT", {"HEHDT,123.4,T"}, 123.4f, -1},
        {"HDT without a number", {"HEHDT,abc,T"}, -1, -1},
        {"HDT beyond a circle", {"HEHDT,400.0,T"}, -1, -1},
        {"OSD heading and water speed", {"RAOSD,90.5,A,91.0,B,12.5,W,0.0,0.0,N"}, 90.5f, 12.5f},
        {"OSD heading not valid", {"RAOSD,90.5,V,91.0,B,12.5,W,0.0,0.0,N"}, -1, 12.5f},
        {"OSD speed over ground", {"RAOSD,90.5,A,91.0,B,12.5,B,0.0,0.0,N"}, 90.5f, -1},
        {"OSD speed in km/h", {"RAOSD,90.5,A,91.0,B,12.5,W,0.0,0.0,K"}, 90.5f, -1},
        {"OSD after HDT", {"HEHDT,10.0,T", "RAOSD,90.5,A,91.0,B,12.5,W,0.0,0.0,N"}, 10.0f, 12.5f},
        {"VBW valid", {"VWVBW,5.5,0.1,A,5.6,0.2,A"}, -1, 5.5f},
        {"VBW not valid", {"VWVBW,5.5,0.1,V,5.6,0.2,A"}, -1, -1},
        {"VHW in knots", {"VWVHW,90.0,T,88.0,M,7.5,N,13.9,K"}, -1, 7.5f},
        {"VHW without knots", {"VWVHW,90.0,T,88.0,M,7.5,X,13.9,K"}, -1, -1},
        {"VHW beyond any ship's speed", {"VWVHW,90.0,T,88.0,M,1e30,N,13.9,K"}, -1, -1},
        {"VBW beyond any ship's speed", {"VWVBW,150.0,0.1,A,5.6,0.2,A"}, -1, -1},
        {"OSD beyond any ship's speed", {"RAOSD,90.5,A,91.0,B,-500.0,W,0.0,0.0,N"}, 90.5f, -1},
    };
    for (const auto& c : cases) {
        SetUp();
        for (const auto& s : c.sentences) Send(s);
        if (c.heading >= 0) {
            EXPECT_FLOAT_EQ(NavRecord.Heading, c.heading) << c.what;
            EXPECT_EQ(NavRecord.HeadingValid, 20) << c.what;
            // The course handed to dead reckoning loses its fraction: a heading of 123.4 arrives
            // as 123.
            EXPECT_EQ(drCourse, static_cast<int>(c.heading)) << c.what;
        } else {
            EXPECT_EQ(NavRecord.HeadingValid, 0) << c.what;
        }
        if (c.stw >= 0) {
            EXPECT_FLOAT_EQ(NavRecord.Stw, c.stw) << c.what;
            EXPECT_EQ(NavRecord.StwValid, 20) << c.what;
            // Speed is rounded to the nearest whole number, unlike the course: 5.5 arrives as 6
            // and 12.5 as 13.
            EXPECT_EQ(drSpeed, static_cast<int>(c.stw + 0.5f)) << c.what;
        } else {
            EXPECT_EQ(NavRecord.StwValid, 0) << c.what;
        }
    }
}

// An HDT from talker HE takes the lead and blocks one from talker HC. The block depends on
// HeadingValid: once that has run down to 0, the next HC heading is taken and GyroHeadingOnly is
// released.
TEST_F(HandlerTest, GyroOutranksOtherHeadingsWhileItKeepsSending)
{
    Send("HEHDT,100.0,T");
    EXPECT_EQ(HdtSeen, 1);
    EXPECT_EQ(GyroHeadingOnly, 1);
    Send("HCHDT,200.0,T");
    EXPECT_FLOAT_EQ(NavRecord.Heading, 100.0f);
    NavRecord.HeadingValid = 0;  // the gyro fell silent
    Send("HCHDT,200.0,T");
    EXPECT_FLOAT_EQ(NavRecord.Heading, 200.0f);
    EXPECT_EQ(GyroHeadingOnly, 0);
}

TEST_F(HandlerTest, DeviceHeadingAndWaterTemperature)
{
    // The device's own format has no commas: the number follows the letter L directly. It gives a
    // heading but does not count as an HDT, so HdtSeen stays 0.
    Feed(kPort, "$L123.4XYZ\r\n");
    EXPECT_FLOAT_EQ(NavRecord.Heading, 123.4f);
    EXPECT_EQ(HdtSeen, 0);
    Send("YXMTW,17.5,C");
    EXPECT_FLOAT_EQ(NavRecord.WaterTemp, 17.5f);
}

// --- depth ---------------------------------------------------------------------------------------

TEST_F(HandlerTest, DepthSentences)
{
    // Rows differ in the DepthSurf setting, which is added to the depth: 10.0 feet are 3.048 m,
    // plus 1 gives 4.048. For DPT, a positive offset replaces the setting (12.5 + 0.5 = 13.0),
    // while a negative one is passed over in its favour (12.5 + 2 = 14.5). The sonar depth is used
    // as it comes, even with a setting of 3.
    struct Case {
        const char* what;
        int16_t depthSurf;
        std::vector<std::string> sentences;
        float depth;  // -1: no reading
    } cases[] = {
        {"DBT metres first", 1, {"SDDBT,10.0,f,3.0,M,1.6,F"}, 4.0f},
        {"DBT feet only", 1, {"SDDBT,10.0,f,,M,,F"}, 4.048f},
        {"DBT fathoms only", 0, {"SDDBT,,f,,M,2.0,F"}, 3.6576f},
        {"DBT without a bottom", 1, {"SDDBT,,f,,M,,F"}, -1},
        {"DPT with a keel offset", 2, {"SDDPT,12.5,-0.8"}, 14.5f},
        {"DPT with a waterline offset", 2, {"SDDPT,12.5,0.5"}, 13.0f},
        {"DPT without a bottom", 2, {"SDDPT,,0.5"}, -1},
        {"DPT after DBT", 0, {"SDDBT,,f,5.0,M,,F", "SDDPT,12.5,0.5"}, 5.0f},
        {"sonar depth", 3, {"PFEC,SDbtm,1,12.5,M,A,2,3.0,A,4,5.0,A"}, 12.5f},
        {"sonar depth not valid", 3, {"PFEC,SDbtm,1,12.5,M,V,2,3.0,A,4,5.0,A"}, -1},
    };
    for (const auto& c : cases) {
        SetUp();
        SetupImage.Params.DepthSurf = c.depthSurf;
        // A mark that no accepted sentence produces, so a row without a reading can show that the
        // old depth was left alone and not set to 0.
        NavRecord.Depth = -1.0f;
        for (const auto& s : c.sentences) Send(s);
        if (c.depth >= 0) {
            EXPECT_NEAR(NavRecord.Depth, c.depth, 1e-4) << c.what;
            EXPECT_EQ(NavRecord.DepthValid, 20) << c.what;
        } else {
            EXPECT_EQ(NavRecord.Depth, -1.0f) << c.what;
            EXPECT_EQ(NavRecord.DepthValid, 0) << c.what;
        }
    }
    SetUp();
    // An accepted DBT leaves this mark. The row with DPT after DBT shows the effect: the depth
    // stays at 5.0 although the DPT reports 12.5.
    Send("SDDBT,,f,5.0,M,,F");
    EXPECT_EQ(DbtSeen, 1);
}

// SetUp has reset the depth grid, so this first recorded depth enters a tile. The change has to
// reach the caller as a result code as well as the DepthTileEntered flag.
TEST_F(HandlerTest, DepthTileChangeBecomesTheResult)
{
    DepthRecordingOn = 1;
    SetupImage.Params.DepthSaveMode = 3;
    NavRecord.Sog = 5.0f;
    DepthSensorPos = {deg2nrm(2.0), deg2nrm(50.0)};
    const TNmeaChunkResult r = Send("SDDBT,,f,5.0,M,,F");
    EXPECT_EQ(r.Of(nrDepthTileChanged), 1);
    EXPECT_EQ(DepthTileEntered, 1);
}

// --- wind ----------------------------------------------------------------------------------------

TEST_F(HandlerTest, WindSentences)
{
    // Speeds end up in metres per second: 10 knots are 5.144 and 36 km/h are 10. For a ship under
    // way, her own motion is taken out: wind from 90 at 5.144 less a headwind from 0 at 5.144
    // leaves 5.144 east and 5.144 south, which is 7.2746 from 135. VWR counts degrees to each side
    // of the bow, so 30 to port is 360 - 30 = 330.
    struct Case {
        const char* what;
        float ownHeading, sog;
        std::string sentence;
        float windSpeed, windDirection;
    } cases[] = {
        {"relative, knots, ship still", 0, 0, "WIMWV,90.0,R,10.0,N,A", 5.144f, 90.0f},
        {"true, metres per second", 10, 0, "WIMWV,45.0,T,5.0,M,A", 5.0f, 55.0f},
        {"relative, km/h", 0, 0, "WIMWV,180.0,R,36.0,K,A", 10.0f, 180.0f},
        {"relative, ship under way", 0, 10, "WIMWV,90.0,R,10.0,N,A", 7.2746f, 135.0f},
        {"VWR to port", 0, 0, "WIVWR,30.0,L,9.7,N,5.0,M,18.0,K", 5.0f, 330.0f},
    };
    for (const auto& c : cases) {
        SetUp();
        OwnHeading = c.ownHeading;
        NavRecord.Sog = c.sog;
        Send(c.sentence);
        EXPECT_NEAR(NavRecord.WindSpeed, c.windSpeed, 1e-3) << c.what;
        EXPECT_NEAR(NavRecord.WindDirection, c.windDirection, 1e-3) << c.what;
    }
    SetUp();
    Send("WIVWR,30.0,L,9.7,N,5.0,M,18.0,K");
    EXPECT_FLOAT_EQ(WindAngle, 330.0f);
    // Angle and speed are handled separately here: the new angle of 20 is taken although the speed
    // of 3.0 has a unit that cannot be converted.
    Send("WIMWV,20.0,R,3.0,X,A");  // an unknown unit keeps the last speed
    EXPECT_FLOAT_EQ(WindSpeedIn, 5.0f);
    EXPECT_FLOAT_EQ(WindAngle, 20.0f);
}

// A wind or target sentence whose angle is no direction, or whose speed is below 0, is dropped whole:
// the read-outs and the target table keep what the last good sentence gave them.
TEST_F(HandlerTest, DirectionsAndSpeedsOutsideTheirRangeAreDropped)
{
    // The bad wind sentences carry a speed of 9.0 or -9.0 against the good 5.0, so taking even
    // part of one would show. VWR angles end at 180: 200 to port would turn into a plausible 160,
    // so the check has to come before the conversion to a full circle.
    struct Case {
        const char* what;
        std::string sentence;
    } wind[] = {
        {"MWV angle above a circle", "WIMWV,400.0,T,9.0,M,A"},
        {"MWV angle below 0", "WIMWV,-20.0,T,9.0,M,A"},
        {"MWV speed below 0", "WIMWV,45.0,T,-9.0,M,A"},
        {"VWR angle beyond the stern", "WIVWR,200.0,L,9.7,N,9.0,M,18.0,K"},
        {"VWR speed below 0", "WIVWR,30.0,L,9.7,N,-9.0,M,18.0,K"},
    };
    for (const Case& c : wind) {
        SetUp();
        OwnHeading = 10.0f;
        // With the heading at 10, a true angle of 45 off the bow becomes 45 + 10 = 55, the
        // direction that must survive the bad sentence.
        Send("WIMWV,45.0,T,5.0,M,A");
        Send(c.sentence);
        EXPECT_FLOAT_EQ(NavRecord.WindSpeed, 5.0f) << c.what;
        EXPECT_FLOAT_EQ(NavRecord.WindDirection, 55.0f) << c.what;
        EXPECT_FLOAT_EQ(WindAngle, 55.0f) << c.what;
    }
    Case targets[] = {
        {"TTM bearing above a circle", "RATTM,11,1.5,400.0,T,5.0,20.0,T,0.5,12.0,N,X,T"},
        {"TTM course below 0", "RATTM,11,1.5,10.0,T,5.0,-20.0,T,0.5,12.0,N,X,T"},
        {"TTM speed below 0", "RATTM,11,1.5,10.0,T,-5.0,20.0,T,0.5,12.0,N,X,T"},
        {"TGT bearing above a circle", "RATGT,X,11,X,X,1.5,400.0,5.0,20.0,0.5,12.0"},
        {"TGT course above a circle", "RATGT,X,11,X,X,1.5,10.0,5.0,720.0,0.5,12.0"},
        {"sonar target bearing below 0", "PFEC,SStlm,2000.0,1.0,-10.0"},
    };
    for (const Case& c : targets) {
        // The table starts empty for each row, so a single used slot means that the bad sentence
        // created a target.
        SetUp();
        Send(c.sentence);
        EXPECT_EQ(SlotsInUseNow(), 0) << c.what;
    }
    // The same reports in range are taken.
    SetUp();
    // Both ends of the circle count as directions: a bearing of 360.0 and a course of 0.0 are
    // accepted together.
    Send("RATTM,11,1.5,360.0,T,5.0,0.0,T,0.5,12.0,N,X,T");
    Send("RATGT,X,12,X,X,1.5,10.0,5.0,20.0,0.5,12.0");
    ASSERT_NE(Target(11), nullptr);
    ASSERT_NE(Target(12), nullptr);
    EXPECT_FLOAT_EQ(Target(12)->Bearing, 10.0f);
}

// An empty field is no reading, though the parser hands it on as "0": a heading of north, a ship or
// wind at rest, a target due north or on the antenna would all be false.
TEST_F(HandlerTest, AnEmptyFieldIsNoReading)
{
    // The rows choose their dropped sentence so that just the empty field could change anything.
    // The OSD without a heading has speed reference B, which gives no water speed; the OSD without
    // a speed has heading status V. Otherwise the other reading would be taken rightly and the
    // record would differ.
    const std::string osd = "RAOSD,90.5,A,91.0,B,12.5,W,0.0,0.0,N";
    const std::string ttm = "RATTM,11,1.5,10.0,T,5.0,20.0,T,0.5,12.0,N,X,T";
    const DroppedCase cases[] = {
        {"HDT heading", "HEHDT,123.4,T", "HEHDT,,T"},
        {"OSD heading", osd, "RAOSD,,A,91.0,B,12.5,B,0.0,0.0,N"},
        {"OSD water speed", osd, "RAOSD,90.5,V,91.0,B,,W,0.0,0.0,N"},
        {"VBW water speed", "VWVBW,5.5,0.1,A,5.6,0.2,A", "VWVBW,,0.1,A,5.6,0.2,A"},
        {"VHW water speed", "VWVHW,90.0,T,88.0,M,7.5,N,13.9,K", "VWVHW,90.0,T,88.0,M,,N,,K"},
        {"MTW temperature", "YXMTW,17.5,C", "YXMTW,,C"},
        {"MWV angle", "WIMWV,45.0,R,5.0,M,A", "WIMWV,,R,5.0,M,A"},
        {"MWV speed", "WIMWV,45.0,R,5.0,M,A", "WIMWV,45.0,R,,M,A"},
        {"VWR angle", "WIVWR,30.0,L,9.7,N,5.0,M,18.0,K", "WIVWR,,L,9.7,N,5.0,M,18.0,K"},
        {"VWR speed", "WIVWR,30.0,L,9.7,N,5.0,M,18.0,K", "WIVWR,30.0,L,9.7,N,,M,18.0,K"},
        {"TTM bearing", ttm, "RATTM,11,1.5,,T,5.0,20.0,T,0.5,12.0,N,X,T"},
        {"TTM speed", ttm, "RATTM,11,1.5,10.0,T,,20.0,T,0.5,12.0,N,X,T"},
        {"TTM course", ttm, "RATTM,11,1.5,10.0,T,5.0,,T,0.5,12.0,N,X,T"},
        {"TGT bearing", "RATGT,X,12,X,X,1.5,10.0,5.0,20.0,0.5,12.0", "RATGT,X,12,X,X,1.5,,5.0,20.0,0.5,12.0"},
        {"sonar target distance", "PFEC,SStlm,2000.0,1.0,10.0", "PFEC,SStlm,,1.0,10.0"},
    };
    for (const DroppedCase& c : cases) ExpectDropped(c);
    // An empty field that the sentence's own rules pass over is still read as before.
    SetUp();
    SetupImage.Params.DepthSurf = 2;
    // The empty offset is treated like a missing one, so DepthSurf is added: 12.5 + 2 = 14.5.
    Send("SDDPT,12.5,,100.0");
    EXPECT_FLOAT_EQ(NavRecord.Depth, 14.5f) << "a DPT without an offset";
    Send("RAOSD,,V,91.0,B,7.5,W,0.0,0.0,N");
    EXPECT_FLOAT_EQ(NavRecord.Stw, 7.5f) << "an OSD without a heading still gives its water speed";
}

// Readings beyond what any sensor on board can measure are faults, not values: taken, they would
// fill the read-outs with digits, the track with them and place targets far out of sight.
TEST_F(HandlerTest, ReadingsBeyondAnySensorsRangeAreDropped)
{
    // Most rows change one field of a good sentence. The limits apply after unit conversion: 240
    // knots of wind are about 123.5 m/s, above the 120 that is still accepted, although 240 is a
    // harmless number in other units. Target distance ends at 120.0, with 120.1 refused, and
    // target speed at 102.2, with 102.3 refused.
    const std::string ttm = "RATTM,11,1.5,10.0,T,5.0,20.0,T,0.5,12.0,N,X,T";
    const DroppedCase cases[] = {
        {"DBT beyond the deepest sea", "SDDBT,,f,5.0,M,,F", "SDDBT,,f,12001.0,M,,F"},
        {"DBT of 1e30", "SDDBT,,f,5.0,M,,F", "SDDBT,,f,1e30,M,,F"},
        {"DPT of 1e30", "SDDPT,12.5,0.5", "SDDPT,1e30,0.5"},
        {"DPT with an offset of 1e30", "SDDPT,12.5,0.5", "SDDPT,12.5,1e30"},
        {"sonar depth of 1e30", "PFEC,SDbtm,1,12.5,M,A", "PFEC,SDbtm,1,1e30,M,A"},
        {"MTW of 1e30", "YXMTW,17.5,C", "YXMTW,1e30,C"},
        {"MTW below freezing sea water", "YXMTW,17.5,C", "YXMTW,-5.1,C"},
        {"MTW above any sea", "YXMTW,17.5,C", "YXMTW,50.1,C"},
        {"MWV of 1e30", "WIMWV,45.0,R,5.0,M,A", "WIMWV,45.0,R,1e30,M,A"},
        {"MWV beyond the strongest gust", "WIMWV,45.0,R,5.0,M,A", "WIMWV,45.0,R,240.0,N,A"},
        {"MWV the sensor calls invalid", "WIMWV,45.0,R,5.0,M,A", "WIMWV,50.0,R,6.0,M,V"},
        {"VWR of 1e30", "WIVWR,30.0,L,9.7,N,5.0,M,18.0,K", "WIVWR,30.0,L,9.7,N,1e30,M,18.0,K"},
        {"TTM distance of 1e30", ttm, "RATTM,11,1e30,10.0,T,5.0,20.0,T,0.5,12.0,N,X,T"},
        {"TTM beyond any radar", ttm, "RATTM,11,120.1,10.0,T,5.0,20.0,T,0.5,12.0,N,X,T"},
        {"TTM speed of 1e30", ttm, "RATTM,11,1.5,10.0,T,1e30,20.0,T,0.5,12.0,N,X,T"},
        {"TTM beyond any ship's speed", ttm, "RATTM,11,1.5,10.0,T,102.3,20.0,T,0.5,12.0,N,X,T"},
        {"TTM CPA of 1e30", ttm, "RATTM,11,1.5,10.0,T,5.0,20.0,T,1e30,12.0,N,X,T"},
        {"TGT distance of 1e30", "RATGT,X,12,X,X,1.5,10.0,5.0,20.0,0.5,12.0", "RATGT,X,12,X,X,1e30,10.0,5.0,20.0,0.5,12.0"},
        {"TGT speed of 1e30", "RATGT,X,12,X,X,1.5,10.0,5.0,20.0,0.5,12.0", "RATGT,X,12,X,X,1.5,10.0,1e30,20.0,0.5,12.0"},
        {"sonar target distance of 1e30", "PFEC,SStlm,2000.0,1.0,10.0", "PFEC,SStlm,1e30,1.0,10.0"},
    };
    for (const DroppedCase& c : cases) ExpectDropped(c);
    // The ends of the ranges are still readings.
    SetUp();
    // These values sit at or just inside the limits, so a limit that is drawn too tightly fails
    // here, while one that is too loose fails in the table above.
    Send("SDDBT,,f,11999.0,M,,F");
    EXPECT_FLOAT_EQ(NavRecord.Depth, 11999.0f);
    for (const char* t : {"-5.0", "50.0"}) {
        Send(std::string("YXMTW,") + t + ",C");
        EXPECT_FLOAT_EQ(NavRecord.WaterTemp, std::stof(t));
    }
    Send("WIMWV,45.0,T,120.0,M,A");
    EXPECT_FLOAT_EQ(NavRecord.WindSpeed, 120.0f);
    Send("RATTM,11,120.0,10.0,T,102.2,20.0,T,0.5,12.0,N,X,T");
    ASSERT_NE(Target(11), nullptr);
    EXPECT_FLOAT_EQ(Target(11)->Range, 120.0f);
}

// --- radar and direction finder ------------------------------------------------------------------

TEST_F(HandlerTest, RadarSystemData)
{
    // Cursor distance and bearing come after the two VRM and EBL pairs. The distance is stored in
    // hundredths, so 2.25 becomes 225.
    const std::string headUp = "RARSD,0,0,1.5,45.0,0,0,0,0,2.25,350.0,6.0,N,H";
    SetupImage.Params.TrueRadar = 1;
    Send(headUp, 3);
    EXPECT_EQ(RadarPort, 3);
    EXPECT_EQ(NavRecord.RadarRange, 225);
    EXPECT_FLOAT_EQ(NavRecord.RadarBearing, 350.0f);
    EXPECT_EQ(NavRecord.RadarValid, 20);
    EXPECT_EQ(RsdSeen, 1);
    EXPECT_EQ(PortOutputEnabled[3], 1);
    EXPECT_EQ(RadarDisplayChanged, 1);
    EXPECT_FLOAT_EQ(RadarRangeScale, 6.0f);
    EXPECT_EQ(RadarOrientation, 'H');

    // Both cursor fields are 0, so the handler falls back to the first VRM and EBL, 1.5 and 45.0.
    // Port 1 also replaces port 3 as the radar source.
    Send("RARSD,0,0,1.5,45.0,0,0,0,0,0,0,6.0,N,H", 1);  // a lower port takes over
    EXPECT_EQ(RadarPort, 1);
    EXPECT_EQ(NavRecord.RadarRange, 150);  // no cursor: the VRM and EBL
    EXPECT_FLOAT_EQ(NavRecord.RadarBearing, 45.0f);
    // Port 3 is now outranked by port 1. Its cursor would give 225, so a range still at 150 proves
    // that the sentence was ignored.
    Send(headUp, 3);
    EXPECT_EQ(NavRecord.RadarRange, 150);

    OwnHeading = 20.0f;
    SetupImage.Params.TrueRadar = 0;
    // With TrueRadar at 0 the bearing is relative to the bow: 350 + 20 = 370, which wraps to about
    // 10. With TrueRadar at 1 the same sentence keeps its 350 unchanged.
    Send(headUp, 1);
    EXPECT_NEAR(NavRecord.RadarBearing, 10.0001f, 1e-4);
    SetupImage.Params.TrueRadar = 1;
    Send(headUp, 1);
    EXPECT_FLOAT_EQ(NavRecord.RadarBearing, 350.0f);

    RadarDisplayChanged = 0;
    FollowRadarOrientation = 1;
    OwnHeading = 77.0f;
    // A new range scale and orientation C, while the chart follows the radar, ask for a full
    // redraw and hold the current heading of 77 as the orientation course.
    Send("RARSD,0,0,1.5,45.0,0,0,0,0,0,0,12.0,N,C", 1);
    EXPECT_EQ(RadarDisplayChanged, 1);
    EXPECT_EQ(FullRedrawFlag, 1);
    EXPECT_FLOAT_EQ(RadarOrientationCourse, 77.0f);
}

TEST_F(HandlerTest, RadarOverTcpAndHugeRanges)
{
    // In hundredths 1e30 does not fit into 32 bits, so the stored range stops at the largest value
    // instead of overflowing.
    Send("RARSD,0,0,1.5,45.0,0,0,0,0,1e30,10.0,6.0,N,N", kTcpInputPort);
    EXPECT_EQ(RadarPort, kTcpInputPort);
    EXPECT_EQ(NavRecord.RadarRange, INT32_MAX);
}

TEST_F(HandlerTest, RadarDeviceFormat)
{
    // Columns: number field, four characters, a, b, letter, c, letter, d.
    Feed(kPort, "$O1234" "56789" "001.50" "045.0" "E" "000.00" "N" "000.00\r\n");
    EXPECT_EQ(NavRecord.RadarRange, 150);
    EXPECT_FLOAT_EQ(NavRecord.RadarBearing, 45.0f);
    EXPECT_EQ(RsdSeen, 1);
    // With the first pair at zero, the distance comes from the two components: 3 west and 4 south
    // give 5.00, stored as 500. The letters supply the signs, so the bearing is 180 + 36.87 =
    // 216.87; with E and N the same numbers give 36.87.
    Feed(kPort, "$O1234" "56789" "000.00" "000.0" "W" "003.00" "S" "004.00\r\n");
    EXPECT_EQ(NavRecord.RadarRange, 500);
    EXPECT_NEAR(NavRecord.RadarBearing, 216.8699f, 1e-3);
    Feed(kPort, "$O1234" "56789" "000.00" "000.0" "E" "003.00" "N" "004.00\r\n");
    EXPECT_NEAR(NavRecord.RadarBearing, 36.8699f, 1e-3);
}

// The stored bearing is turned by the chart rotation. A relative one also gets the heading: 45 +
// 100 - 30 = 115. A true one does not: 10 - 30 = -20, brought back to 340.
TEST_F(HandlerTest, DirectionFinder)
{
    NavRecord.Heading = 100.0f;
    TheNavInputHooks.chartRotation = [] { return 30.0f; };
    Send("DFBRG,1,2,3,45.0,R");
    EXPECT_EQ(NavRecord.DfBearing, 115);
    EXPECT_EQ(NavRecord.DfValid, 10);
    Send("DFBRG,1,2,3,10.0,T");
    EXPECT_EQ(NavRecord.DfBearing, 340);
    Send("DFBRG,1,2,3,4000.0,T");
    EXPECT_EQ(NavRecord.DfBearing, 10);  // 3970 around the circle

    NavRecord.DfValid = 0;
    // This format takes its bearing from the last field and cuts off the fraction, 250.7 to 250.
    // The chart rotation of 30 set above is not subtracted here.
    Send("PRHO,X,DFSTD,1,2,X,3,4,5,123.4,250.7");
    EXPECT_EQ(NavRecord.DfBearing, 250);
    EXPECT_EQ(NavRecord.DfValid, 10);
    Send("PRHO,X,OTHER,1,2,X,3,4,5,123.4,99.0");
    EXPECT_EQ(NavRecord.DfBearing, 250);
}

// --- targets -------------------------------------------------------------------------------------

TEST_F(HandlerTest, TrackedTargetMessage)
{
    // The pointer t is kept for the following sentences, which carry the same number 11 and
    // therefore update the same slot.
    const TNmeaChunkResult r = Send("RATTM,11,11.4,13.6,T,7.0,20.0,T,0.5,12.0,N,TARGET1,T,,100023.00,A");
    EXPECT_EQ(r.Of(nrTargetUpdated), 1);
    const TTargetRecord* t = Target(11);
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(t->Range, 11.4f);
    EXPECT_FLOAT_EQ(t->Bearing, 13.6f);
    EXPECT_FLOAT_EQ(t->Speed, 7.0f);
    EXPECT_FLOAT_EQ(t->Course, 20.0f);
    EXPECT_FLOAT_EQ(t->Cpa, 0.5f);
    EXPECT_FLOAT_EQ(t->Tcpa, 12.0f);
    EXPECT_STREQ(t->Name, "TARGET1");
    EXPECT_EQ(t->Status, 'T');

    // Reference R adds the heading to bearing and course separately: 350 + 20 wraps to 10, and 90
    // + 20 is 110.
    OwnHeading = 20.0f;
    Send("RATTM,11,11.4,350.0,R,7.0,90.0,R,0.5,12.0,N,TARGET1,Q,,100023.00,A");
    EXPECT_FLOAT_EQ(t->Bearing, 10.0f);
    EXPECT_FLOAT_EQ(t->Course, 110.0f);
    EXPECT_EQ(t->Status, 'Q');

    // Status L does not free the slot. The record stays with its age set to 61, and the caller
    // gets the lost code instead of the updated one.
    EXPECT_EQ(Send("RATTM,11,11.4,13.6,T,7.0,20.0,T,0.5,12.0,N,TARGET1,L,,100023.00,A").Of(nrTargetLost), 1);
    EXPECT_EQ(t->Age, 61);

    // A radar target is given relative to the ship, so without a live position number 12 is not
    // stored and no result code is set.
    PositionAlive = 0;
    EXPECT_EQ(SetCodes(Send("RATTM,12,11.4,13.6,T,7.0,20.0,T,0.5,12.0,N,,T,,100023.00,A")), 0);
    EXPECT_EQ(Target(12), nullptr);
}

TEST_F(HandlerTest, TargetSentencesOfOtherDevices)
{
    Send("RATGT,A,12,B,C,2.5,90.0,10.0,180.0,0.3,5.0");
    const TTargetRecord* t = Target(12);
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(t->Range, 2.5f);
    EXPECT_FLOAT_EQ(t->Bearing, 90.0f);
    EXPECT_FLOAT_EQ(t->Speed, 10.0f);
    EXPECT_FLOAT_EQ(t->Course, 180.0f);
    EXPECT_FLOAT_EQ(t->Cpa, 0.3f);
    EXPECT_FLOAT_EQ(t->Tcpa, 5.0f);

    // Columns: number, letter, a, letter, b, letter, c, letter, d, e, f.
    Feed(kPort, "$T07" "W" "0003" "S" "0004" "W" "00003" "S" "00004" "0001" "015\r\n");
    const TTargetRecord* d = Target(7);
    ASSERT_NE(d, nullptr);
    EXPECT_FLOAT_EQ(d->Range, 5.0f);
    EXPECT_NEAR(d->Bearing, 216.8699f, 1e-3);
    EXPECT_FLOAT_EQ(d->Speed, 5.0f);
    EXPECT_NEAR(d->Course, 216.8699f, 1e-3);
    EXPECT_FLOAT_EQ(d->Cpa, 1.0f);
    EXPECT_FLOAT_EQ(d->Tcpa, 15.0f);
    Feed(kPort, "$T08" "W" "0000" "S" "0000" "W" "00003" "S" "00004" "0001" "015\r\n");  // no motion
    EXPECT_EQ(Target(8), nullptr);

    // This sentence creates no target: it stores course and speed for the sonar position that
    // follows. The order matters, since SStlm carries neither and the target record takes both
    // from here.
    Send("PFEC,SSfkv,123.0,4.5");
    EXPECT_FLOAT_EQ(SonarTargetCourse, 123.0f);
    EXPECT_FLOAT_EQ(SonarTargetSpeed, 4.5f);
    // The distance is converted from metres to nautical miles, 1000 to 0.54. The sonar target
    // carries the fixed number 0.
    EXPECT_EQ(Send("PFEC,SStlm,1000,0.2,45.0").Of(nrTargetUpdated), 1);
    const TTargetRecord* s = Target(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Kind, tkSonar);
    EXPECT_STREQ(s->Name, "SONAR TARGET");
    EXPECT_FLOAT_EQ(s->Range, 0.54f);
    EXPECT_FLOAT_EQ(s->Bearing, 45.0f);
    EXPECT_FLOAT_EQ(s->Speed, 4.5f);
    EXPECT_FLOAT_EQ(s->Course, 123.0f);
    EXPECT_FLOAT_EQ(s->Cpa, 0.2f);
}

// --- AIS -----------------------------------------------------------------------------------------

TEST_F(HandlerTest, AisSentences)
{
    PositionReport p;
    const std::string vdm = AisSentence("!AIVDM", 1, 1, "", "B", p.Payload(), 0);
    EXPECT_EQ(Feed(kPort, vdm + "\r\n").Of(nrTargetUpdated), 1);
    EXPECT_EQ(Target(static_cast<int32_t>(p.mmsi))->AisDynamic.Channel, 'B');

    PositionReport q;
    q.mmsi = 244000009;
    const std::string unchecked = AisSentence("!AIVDM", 1, 1, "", "A", q.Payload(), 0);
    Feed(kPort, unchecked.substr(0, unchecked.find('*')) + "\r\n");
    EXPECT_EQ(Target(244000009), nullptr);  // other ships' reports need a checksum

    // A voyage report in two sentences, interleaved with another message's first part.
    StaticVoyage v;
    const std::string payload = v.Payload();
    // The sequence number, 3 or 4, keeps the messages apart. If the first part of message 4
    // replaced the stored part of message 3, the last part would find nothing to join and the name
    // would be absent.
    Feed(kPort, AisSentence("!AIVDM", 2, 1, "3", "A", payload.substr(0, 40), 0) + "\r\n");
    Feed(kPort, AisSentence("!AIVDM", 2, 1, "4", "A", "0000", 0) + "\r\n");
    Feed(kPort, AisSentence("!AIVDM", 2, 2, "3", "A", payload.substr(40), 2) + "\r\n");
    EXPECT_STREQ(Target(static_cast<int32_t>(p.mmsi))->AisStatic.Name, "NORTHERN STAR");

    PositionReport own;
    own.mmsi = kOwnMmsi;
    // Unlike a VDM, the ship's own VDO is taken without a checksum. It gives a new position and
    // makes port 5 the AIS port.
    const std::string vdo = AisSentence("!AIVDO", 1, 1, "", "A", own.Payload(), 0);
    EXPECT_EQ(Feed(5, vdo.substr(0, vdo.find('*')) + "\r\n").Of(nrNewPosition), 1);
    EXPECT_EQ(AisPort, 5);
    // Once another port supplies the position, the own report on port 6 has no effect: its result
    // is nrNothing and AisPort stays at 5.
    PositionSourcePort = 0;
    const TNmeaChunkResult r = Feed(6, vdo + "\r\n");
    EXPECT_EQ(r.Of(nrNewPosition), 0);
    EXPECT_EQ(r.Of(nrNothing), 1);
    EXPECT_EQ(AisPort, 5);
}

// --- alarms of other equipment -------------------------------------------------------------------

TEST_F(HandlerTest, AisAlarmOpensTheMessagePanelOnce)
{
    std::vector<std::string> shown;
    int beeps = 0;
    TheNavInputHooks.aisAlarm = [&](const std::string& text) { shown.push_back(text); };
    // Counts a beep just when it has the expected pitch and length, so a call with other values
    // makes the check below fail.
    TheNavInputHooks.beep = [&](int hz, int ms) { beeps += hz == 880 && ms == 50; };
    Send("AIALR,123456.00,006,A,V,AIS: antenna VSWR exceeds limit");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "AIS: antenna VSWR exceeds limit");
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(AlrAlarmId, 6);
    EXPECT_EQ(SelectedTarget, kOwnTransponderSlot);
    EXPECT_EQ(TargetTable[kOwnTransponderSlot].Kind, tkOwnShipView);

    Send("AIALR,123457.00,007,A,V,SECOND");  // the first waits for its acknowledgement
    EXPECT_EQ(shown.size(), 1u);
    // An AlrAlarmId of -1 means that no alarm is waiting. Without this reset the three sentences
    // below would be held back by alarm 6, and their own reasons for refusal would not be tested.
    AlrAlarmId = -1;
    Send("AIALR,123457.00,007,A,V,FROM_PORT_10", 10);
    Send("AIALR,123457.00,007,V,V,NOT_EXCEEDED");
    Send("AIALR,123457.00,007,A,A,ACKNOWLEDGED");
    EXPECT_EQ(shown.size(), 1u);
    // The time field may be empty; alarm number, condition A and acknowledgement state V are
    // enough to raise the alarm.
    Send("AIALR,,008,A,V,NO_TIME");
    EXPECT_EQ(AlrAlarmId, 8);
    SetupImage.Params.AisWarnings = 0;
    AlrAlarmId = -1;
    Send("AIALR,123457.00,009,A,V,WARNINGS_OFF");
    EXPECT_EQ(AlrAlarmId, -1);
}

// The last field decides: 0 raises nothing, while 1 and 2 both raise the notice. The text names
// the MMSI from the sentence, and a later failure overwrites it.
TEST_F(HandlerTest, FailedAisMessageRaisesOneNotice)
{
    Send("AIABK,244123456,A,12,1,0");
    EXPECT_EQ(AisSendNotice.Pending, 0);
    Send("AIABK,244123456,A,12,1,1");
    EXPECT_EQ(AisSendNotice.Pending, 1);
    EXPECT_EQ(AisSendNotice.Caption, "Send AIS message");
    EXPECT_EQ(AisSendNotice.Text, "to MMSI 244123456 unsuccessful");
    Send("AIABK,244999999,B,12,2,2");  // still one notice, with the newest text
    EXPECT_EQ(AisSendNotice.Text, "to MMSI 244999999 unsuccessful");
}

// Any datum other than W84 is expected to raise the alarm, W72 standing for them here, and a later
// W84 clears it without an acknowledgement. The alarm stays on board, with no relay requested.
TEST_F(HandlerTest, DatumCheck)
{
    Send("GPDTM,W72,,0.0,N,0.0,E,0.0,W84");
    EXPECT_TRUE(AlarmRaised(TAlarmSource::Datum));
    EXPECT_EQ(AlarmActive, 1);
    EXPECT_FALSE(AlarmRelayRequested());
    Send("GPDTM,W84,,0.0,N,0.0,E,0.0,W84");
    EXPECT_FALSE(AlarmRaised(TAlarmSource::Datum));
    EXPECT_EQ(AlarmActive, 0);
}

// --- received waypoints and routes ---------------------------------------------------------------

TEST_F(HandlerTest, ReceivedRouteFromReceivedWaypoints)
{
    // Positions are degrees and minutes, with S and W negative: 5030.000 N is 50 + 30 / 60 = 50.5,
    // and 4500.600 S is -(45 + 0.6 / 60) = -45.01.
    Send("GPWPL,5000.000,N,00200.000,E,1");
    Send("GPWPL,5030.000,N,00130.000,W,2");
    Send("GPWPL,4500.600,S,17000.000,W,3");
    // The list names waypoints by identifier and sets the order: 2, 3, 1 puts waypoint 2 into
    // entry 0 and waypoint 1 into entry 2. The handler just requests the start; it does not start
    // the route itself.
    Send("GPRTE,1,1,c,0,2,3,1");
    EXPECT_EQ(WaypointCount, 3);
    EXPECT_EQ(RouteId, kTemporaryRouteId);
    EXPECT_EQ(RouteStartRequest, 1);
    const GeoPoint wp1{deg2nrm(2.0), deg2nrm(50.0)};
    const GeoPoint wp2{deg2nrm(-1.5), deg2nrm(50.5)};
    const GeoPoint wp3{deg2nrm(-170.0), deg2nrm(-45.01)};
    EXPECT_EQ(WaypointTable[0].Pos, wp2);
    EXPECT_EQ(WaypointTable[1].Pos, wp3);
    EXPECT_EQ(WaypointTable[2].Pos, wp1);
    EXPECT_EQ(WaypointTable[0].Lane, 0);
    EXPECT_EQ(WaypointTable[0].Direction, 1);
    EXPECT_EQ(ReceivedRouteList[2], 1);

    Send("GPRTE,1,1,c,0,2,3,1");  // the same list gives the same route
    EXPECT_EQ(WaypointTable[0].Pos, wp2);
    EXPECT_EQ(WaypointTable[2].Pos, wp1);
    // A shorter list replaces the longer one, so the count falls from 3 to 2 and no third waypoint
    // stays in the route.
    Send("GPRTE,1,1,c,0,1,2");
    EXPECT_EQ(WaypointCount, 2);
    EXPECT_EQ(WaypointTable[0].Pos, wp1);
    EXPECT_EQ(WaypointTable[1].Pos, wp2);
}

// The table a stopped route leaves behind (its own position put in front) is no part of the next
// received route: all the received waypoints are followed, the first one included.
TEST_F(HandlerTest, AReceivedRouteReplacesWhatTheLastRouteLeftInTheTable)
{
    // Three old waypoints against two new ones: a leftover would show in the count, and a skipped
    // first waypoint in the position of entry 0.
    WaypointTable[0].Pos = {deg2nrm(3.0), deg2nrm(51.0)};
    WaypointTable[1].Pos = {deg2nrm(3.5), deg2nrm(51.5)};
    WaypointTable[2].Pos = {deg2nrm(4.0), deg2nrm(52.0)};
    WaypointCount = 3;
    OwnPositionInserted = 1;
    CurrentWaypoint = 2;
    RouteId = 0;
    RouteMode = kRouteModeNone;

    Send("GPWPL,5000.000,N,00200.000,E,1");
    Send("GPWPL,5030.000,N,00130.000,W,2");
    Send("GPRTE,1,1,c,0,1,2");
    ASSERT_EQ(RouteStartRequest, 1);
    EXPECT_EQ(OwnPositionInserted, 0);
    EXPECT_EQ(CurrentWaypoint, 0);

    // Stands in for the part of the program that answers RouteStartRequest. If OwnPositionInserted
    // were still 1, the start could treat the first received waypoint as the old own position.
    ASSERT_EQ(StartRoute(0).Outcome, TStartRouteOutcome::Started);
    ASSERT_EQ(WaypointCount, 2);
    EXPECT_EQ(WaypointTable[0].Pos, (GeoPoint{deg2nrm(2.0), deg2nrm(50.0)}));
    EXPECT_EQ(WaypointTable[1].Pos, (GeoPoint{deg2nrm(-1.5), deg2nrm(50.5)}));
    // The started route lives in global state, so it is ended here and does not run on into the
    // next test.
    EndRouteMonitoring();
}

// One unknown identifier refuses the whole list. Waypoint 1 is known, yet entry 0 of the table
// stays empty, so a refused route leaves nothing half copied.
TEST_F(HandlerTest, RouteWithAnUnknownWaypointIsRefused)
{
    Send("GPWPL,5000.000,N,00200.000,E,1");
    Send("GPRTE,1,1,c,0,1,4");
    EXPECT_EQ(RouteStartRequest, 0);
    EXPECT_EQ(WaypointCount, 0);
    EXPECT_EQ(WaypointTable[0].Pos, (GeoPoint{}));
    Send("GPRTE,1,1,c,0,,");
    EXPECT_EQ(RouteStartRequest, 0);
}

TEST_F(HandlerTest, ReceivedWaypointRules)
{
    // An identifier is read from its leading digits, so 12A is stored as 12 while A12 is refused,
    // and it must lie between 1 and 499. Latitude 85 is still accepted and 86 is not; a latitude
    // of exactly 0 is refused as well.
    struct Case {
        const char* what;
        std::string sentence;
        int number;  // -1: nothing stored
    } cases[] = {
        {"identifier with a letter", "GPWPL,5000.000,N,00200.000,E,12A", 12},
        {"identifier 0", "GPWPL,5000.000,N,00200.000,E,0", -1},
        {"identifier 500", "GPWPL,5000.000,N,00200.000,E,500", -1},
        {"identifier 499", "GPWPL,5000.000,N,00200.000,E,499", 499},
        {"identifier without digits", "GPWPL,5000.000,N,00200.000,E,A12", -1},
        {"latitude 86", "GPWPL,8600.000,N,00200.000,E,7", -1},
        {"latitude 85", "GPWPL,8500.000,N,00200.000,E,7", 7},
        {"equator", "GPWPL,0000.000,N,00200.000,E,7", -1},
        {"no longitude letter", "GPWPL,5000.000,N,00200.000,X,7", -1},
    };
    for (const auto& c : cases) {
        SetUp();
        Send(c.sentence);
        // Searches every entry and not just the expected one, so a waypoint stored under a wrong
        // number also fails the row.
        int stored = -1;
        for (int n = 0; n < kReceivedWaypointCount; ++n)
            if (ReceivedWaypoints[n].Received) stored = n;
        EXPECT_EQ(stored, c.number) << c.what;
    }
    SetUp();
    SetupImage.Params.AutoRte = 0;
    Send("GPWPL,5000.000,N,00200.000,E,1");
    EXPECT_EQ(ReceivedWaypoints[1].Received, 0);
    SetupImage.Params.AutoRte = 1;
    // With reception allowed again, a route that is being followed still blocks new waypoints, so
    // its source data cannot change under way.
    RouteMode = kRouteModeFollowing;
    Send("GPWPL,5000.000,N,00200.000,E,1");
    EXPECT_EQ(ReceivedWaypoints[1].Received, 0);
}

// Every text field at the longest a sentence can carry: each has a clear outcome and nothing runs
// past a buffer.
TEST_F(HandlerTest, OversizeFields)
{
    // Sixty characters overfill a text field while the whole sentence still passes the length
    // limit of 120 that is asserted below.
    const std::string longText(60, 'Z');
    struct Case {
        const char* what;
        std::string body;
        // Each row brings its own check, because the right outcome differs: a long name is
        // shortened, a long identifier is refused, and a long alarm text still raises the alarm.
        std::function<void()> check;
    } cases[] = {
        {"TTM name", "RATTM,99,1.5,10.0,T,5.0,20.0,T,0.5,12.0,N," + longText + ",T",
         [] {
             const TTargetRecord* t = Target(99);
             ASSERT_NE(t, nullptr);
             // The name is cut to 32 characters, and the string must end there although 60 were
             // sent.
             EXPECT_EQ(std::string(t->Name), std::string(32, 'Z'));
             EXPECT_EQ(t->Status, 'T');  // read from its own field, not from the name's rest
         }},
        {"TTM course reference", "RATTM,98,1.5,10.0,T,5.0,20.0," + longText + ",0.5,12.0,N,X,T",
         [] { EXPECT_FLOAT_EQ(Target(98)->Cpa, 0.5f); }},
        {"TTM three-digit number", "RATTM,123,1.5,10.0,T,5.0,20.0,T,0.5,12.0,N,X,T",
         [] { EXPECT_FLOAT_EQ(Target(123)->Range, 1.5f); }},
        {"OSD speed reference", "RAOSD,90.0,A,91.0,B,12.5," + longText + ",0,0,N",
         [] { EXPECT_EQ(NavRecord.StwValid, 0); }},
        {"ALR text", "AIALR,123456.00,006,A,V," + longText, [] { EXPECT_EQ(AlrAlarmId, 6); }},
        {"ALR condition", "AIALR,123456.00,006," + longText + ",V,X", [] { EXPECT_EQ(AlrAlarmId, -1); }},
        {"DTM datum", "GPDTM," + longText + ",,0.0,N", [] { EXPECT_TRUE(AlarmRaised(TAlarmSource::Datum)); }},
        {"PRHO identifier", "PRHO,X,DFSTD" + longText + ",1,2,X,3,4,5,6,7", [] { EXPECT_EQ(NavRecord.DfValid, 0); }},
        {"WPL identifier", "GPWPL,5000.000,N,00200.000,E," + std::string(60, '7'),
         [] { EXPECT_EQ(ReceivedWaypoints[7].Received, 0); }},
        {"RTE waypoint", "GPRTE,1,1,c,0," + std::string(60, '1'), [] { EXPECT_EQ(RouteStartRequest, 0); }},
        {"ABK MMSI", "AIABK," + std::string(60, '9') + ",A,12,1,1", [] { EXPECT_EQ(AisSendNotice.Pending, 0); }},
        {"VDM payload", "AIVDM,1,1,,A," + std::string(95, 'w') + ",0", [] { EXPECT_EQ(SlotsInUseNow(), 0); }},
        {"VDM channel", "AIVDM,1,1,," + longText + ",15M67FC000G?ufbE`FepT@3n00Sa,0",
         [] { EXPECT_EQ(SlotsInUseNow(), 0); }},
    };
    for (const auto& c : cases) {
        SetUp();
        const std::string sentence = Nmea(c.body, c.body.rfind("AIVDM", 0) == 0 ? '!' : '$');
        ASSERT_LE(sentence.size(), 120u) << c.what;  // longer ones never reach a handler
        Feed(kPort, sentence);
        // The checks run inside lambdas that do not know the row, so the trace adds its name to
        // their failure messages.
        SCOPED_TRACE(c.what);
        c.check();
    }
}

}  // namespace
