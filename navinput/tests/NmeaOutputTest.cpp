/*
 * Checks the sentence builders and the output cycle on hand-filled snapshots, with no worker
 * thread and no serial port. The tests take the state from Known(), change the fields they are
 * about, and compare the text of the Format functions with expected sentences or parts of them.
 * The cycle tests pass the same kind of snapshot to SendNmeaOutput with a Recorder as port writer,
 * so that both the choice of sentences and the order of the writes can be compared. Because the
 * expected texts contain the values set in Known(), a change there means working out the expected
 * texts and checksums again.
 */
#include "navinput/NmeaOutput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

// Takes latitude first, as positions are spoken, while GeoPoint is filled longitude first.
// Swapping either order would put the waypoints in the wrong place without a compile error.
GeoPoint Deg(double lat, double lon) { return GeoPoint{deg2nrm(lon), deg2nrm(lat)}; }

// A fix in Munich's latitude, and a route of three waypoints, the last one south of the equator,
// followed towards waypoint 1.
TNmeaOutputSnapshot Known()
{
    // Values are picked so that rounding shows in the output: 0.0123 goes out as 0.012, 1.234 as
    // 1.23 and 45.06 as 45.1.
    TNmeaOutputSnapshot s;
    s.TransmitMask = kTransmitApb | kTransmitRmb | kTransmitRmc | kTransmitRoute;
    s.GpsQuality = 1;
    s.Sog = 5.5f;
    s.Cog = 54.7f;
    s.OwnHeading = 50.0f;
    // Tenths of a degree, westerly positive: 31 goes out as 3.1,W.
    s.MagneticVariation = 31;
    // Time, latitude, longitude, then day, month and year: 12:35:19, 48°07.038' N, 11°31.000' E,
    // 23 March 94, which RMC sends as 230394.
    s.Fix = {12, 35, 19, 48, 7.038, 'N', 11, 31.0, 'E', 23, 3, 94};
    s.RouteFollowed = true;
    // An index from 0 into Waypoints. The sentences count from 1, so entry 1 is sent as waypoint 2
    // and the leg runs from 1 to 2.
    s.CurrentWaypoint = 1;
    s.CrossTrackError = 0.0123;
    s.DistanceToGo = 1.234f;
    s.CourseToSteer = 45.06f;
    s.NearNextLeg = true;
    s.Waypoints = {{Deg(48.0, 11.0), 30.0f}, {Deg(48.5, 11.25), 200.0f}, {Deg(-0.5, -0.75), 0.0f}};
    s.ApbOriginBearing = 30.0f;
    s.ApbWaypointBearing = 45.06f;
    s.ApbReference = 'T';
    s.PortOutputEnabled[0] = 1;
    return s;
}

// The start character is left out of the sum, be it '$' or '!': A, I, V, D and O of "!AIVDO" XOR
// to 55. With nothing after the start character, or with no text at all, the sum is 00.
TEST(NmeaChecksum, XorOfEverythingAfterTheStartCharacter)
{
    const struct {
        const char* sentence;
        const char* sent;
    } cases[] = {{"$GPRTE,1,1,w,,", "$GPRTE,1,1,w,,*0F\r\n"}, {"$", "$*00\r\n"}, {"", "*00\r\n"},
                 {"!AIVDO", "!AIVDO*55\r\n"}};
    for (const auto& c : cases) {
        std::string s = c.sentence;
        // The return value is the new length: the sentence plus five characters for '*', two hex
        // digits, CR and LF. An empty sentence therefore gives 5.
        EXPECT_EQ(AppendNmeaChecksum(s), static_cast<int>(std::string(c.sentence).size() + 5));
        EXPECT_EQ(s, c.sent);
    }
}

TEST(NmeaPosition, MinutesThatRoundToSixtyCarryIntoTheDegrees)
{
    const struct {
        int32_t degrees;
        double minutes;
        // Digits is the width of the degrees, 2 for latitude and 3 for longitude. Minutes are
        // rounded to three decimals before the carry is decided: 59.9996 becomes 60.000 and turns
        // 48 degrees into 4900.000, while 59.9994 stays 4859.999. Negative and NaN minutes go out
        // as zero minutes with the degrees kept.
        int digits;
        const char* text;
    } cases[] = {{48, 7.038, 2, "4807.038"},        {48, 59.9996, 2, "4900.000"}, {48, 59.9994, 2, "4859.999"},
                 {11, 59.99951, 3, "01200.000"},    {179, 59.9999, 3, "18000.000"}, {0, 0.0, 2, "0000.000"},
                 {5, -0.2, 2, "0500.000"},          {5, std::nan(""), 2, "0500.000"}, {0, 0.0005, 3, "00000.001"}};
    for (const auto& c : cases) {
        EXPECT_EQ(FormatDegreesMinutes(c.degrees, c.minutes, c.digits), c.text) << c.minutes;
    }
}

TEST(NmeaSentences, GoldenSentencesOfAKnownState)
{
    const TNmeaOutputSnapshot s = Known();
    EXPECT_EQ(FormatRmc(s), "$GPRMC,123519,A,4807.038,N,01131.000,E,5.5,54.7,230394,3.1,W*50\r\n");
    // The leg from 1 to 2 ends at table entry 1, 48.5 N, hence 4830.000. The 5.5 is the speed over
    // ground as set, and the closing A comes from NearNextLeg.
    EXPECT_EQ(FormatRmb(s), "$GPRMB,A,0.012,R,1,2,4830.000,N,01115.000,E,1.23,45.1,5.5,A*04\r\n");
    // After the unit N come two separate arrival flags, A for NearNextLeg and V for the
    // perpendicular not yet passed. RMB folds both into one.
    EXPECT_EQ(FormatApb(s), "$GPAPB,A,A,0.012,R,N,A,V,030.0,T,2,045.1,T,,*53\r\n");
    // The sign of a coordinate becomes its letter: -0.5 and -0.75 degrees of the last waypoint go
    // out as 0030.000,S and 00045.000,W. The RTE then lists the same numbers that the WPL lines
    // gave.
    EXPECT_EQ(FormatRouteSentences(s),
              "$GPWPL,4800.000,N,01100.000,E,1*76\r\n"
              "$GPWPL,4830.000,N,01115.000,E,2*72\r\n"
              "$GPWPL,0030.000,S,00045.000,W,3*75\r\n"
              "$GPRTE,1,1,w,Rt,1,2,3*19\r\n");
    EXPECT_EQ(FormatEmptyRte(), "$GPRTE,1,1,w,,*0F\r\n");
}

// The parts of the sentences that follow one value of the state each.
TEST(NmeaSentences, FieldsFollowTheState)
{
    // Each call starts from a fresh Known(), so one change cannot leak into the next check.
    const auto with = [](auto change) {
        TNmeaOutputSnapshot s = Known();
        change(s);
        return s;
    };
    // Quality 0 turns the status of all three sentences to V, but they are still sent and RMC
    // keeps the time of the fix.
    const auto noFix = with([](auto& s) { s.GpsQuality = 0; });
    EXPECT_EQ(FormatRmc(noFix).substr(0, 16), "$GPRMC,123519,V,");
    EXPECT_EQ(FormatRmb(noFix).substr(0, 9), "$GPRMB,V,");
    EXPECT_EQ(FormatApb(noFix).substr(0, 9), "$GPAPB,V,");

    // Below 3 kn the course over ground means little: the heading goes out instead.
    EXPECT_NE(FormatRmc(with([](auto& s) { s.Sog = 2.9f; })).find(",2.9,50.0,"), std::string::npos);
    // The limit itself counts as fast enough: 3.0 sends the course 54.7, 2.9 the heading 50.0.
    EXPECT_NE(FormatRmc(with([](auto& s) { s.Sog = 3.0f; })).find(",3.0,54.7,"), std::string::npos);

    // The sign goes into the letter and the amount is sent without it, so -35 becomes 3.5,E. Zero
    // falls on the W side.
    EXPECT_NE(FormatRmc(with([](auto& s) { s.MagneticVariation = -35; })).find(",3.5,E*"), std::string::npos);
    EXPECT_NE(FormatRmc(with([](auto& s) { s.MagneticVariation = 0; })).find(",0.0,W*"), std::string::npos);

    // Steering left for a ship to starboard of the leg.
    EXPECT_NE(FormatRmb(with([](auto& s) { s.CrossTrackError = -1.5; })).find(",1.500,L,"), std::string::npos);

    // Passing the perpendicular without coming near the waypoint: APB reports V then A, and RMB,
    // which has a single arrival flag, reports A because either one is enough.
    const auto arrived = with([](auto& s) {
        s.NearNextLeg = false;
        s.PassedPerpendicular = true;
    });
    EXPECT_NE(FormatApb(arrived).find(",N,V,A,"), std::string::npos);
    // The sentence ends in '*', two hex digits, CR and LF, five characters, so the sixth from the
    // end is the arrival flag.
    EXPECT_EQ(FormatRmb(arrived).substr(FormatRmb(arrived).size() - 6, 1), "A");
    const auto underway = with([](auto& s) { s.NearNextLeg = false; });
    EXPECT_NE(FormatApb(underway).find(",N,V,V,"), std::string::npos);
    EXPECT_NE(FormatRmb(underway).find(",5.5,V*"), std::string::npos);

    // The reference letter is only copied behind both bearings; the figures stay 030.0 and 045.1.
    // Turning them magnetic has to be done before the snapshot reaches the formatter.
    EXPECT_NE(FormatApb(with([](auto& s) { s.ApbReference = 'M'; })).find(",030.0,M,2,045.1,M,,*"), std::string::npos);

    // A negative distance to go only says the turn has begun.
    EXPECT_NE(FormatRmb(with([](auto& s) { s.DistanceToGo = -0.2f; })).find(",E,0.00,"), std::string::npos);
}

// A course or bearing at or just below north goes out as 0.0, never as 360.0, which lies outside the
// 0..359.9 an autopilot accepts; due north comes from the bearing computation as 360.
TEST(NmeaSentences, CoursesNearNorthGoOutBelow360)
{
    const struct {
        float value;
        // The expected parts begin with the field before the course, 5.5 for the speed and 1.23
        // for the distance, so that a short text such as 0.0 cannot match somewhere else in the
        // sentence.
        const char* rmc;  // course over ground in RMC
        const char* rmb;  // bearing to the waypoint in RMB
        const char* apb;  // both bearings in APB
    } cases[] = {
        {360.0f, ",5.5,0.0,", ",1.23,0.0,", ",000.0,T,2,000.0,T,,"},
        {359.96f, ",5.5,0.0,", ",1.23,0.0,", ",000.0,T,2,000.0,T,,"},
        {359.94f, ",5.5,359.9,", ",1.23,359.9,", ",359.9,T,2,359.9,T,,"},
        {0.04f, ",5.5,0.0,", ",1.23,0.0,", ",000.0,T,2,000.0,T,,"},
        {0.05f, ",5.5,0.1,", ",1.23,0.1,", ",000.1,T,2,000.1,T,,"},
        {-0.01f, ",5.5,0.0,", ",1.23,0.0,", ",000.0,T,2,000.0,T,,"},
    };
    for (const auto& c : cases) {
        TNmeaOutputSnapshot s = Known();
        // The speed of 5.5 from Known() matters here: below 3 kn RMC would send the heading and
        // the course would go untested. One decimal is kept, so 359.96 rounds to 360.0 and must
        // wrap to 0.0, while 359.94 stays 359.9.
        s.Cog = c.value;
        s.CourseToSteer = c.value;
        s.ApbOriginBearing = c.value;
        s.ApbWaypointBearing = c.value;
        EXPECT_NE(FormatRmc(s).find(c.rmc), std::string::npos) << c.value << " " << FormatRmc(s);
        EXPECT_NE(FormatRmb(s).find(c.rmb), std::string::npos) << c.value << " " << FormatRmb(s);
        EXPECT_NE(FormatApb(s).find(c.apb), std::string::npos) << c.value << " " << FormatApb(s);
    }
}

TEST(NmeaSentences, RouteNotYetBegun)
{
    TNmeaOutputSnapshot s = Known();
    // With the first waypoint as the target there is no leg behind the ship. The cross-track error
    // of 0.0123 is then not sent but replaced by 0.00, and the leg runs from 0 to 1.
    s.CurrentWaypoint = 0;
    // Set by hand because the formatter takes the bearing from the snapshot; the capture fills in
    // the bearing to the waypoint before the first leg.
    s.ApbOriginBearing = s.ApbWaypointBearing;
    EXPECT_NE(FormatRmb(s).find("$GPRMB,A,0.00,R,0,1,4800.000,N,"), std::string::npos);
    EXPECT_NE(FormatApb(s).find("$GPAPB,A,A,0.00,R,N,A,V,045.1,T,1,045.1,T,,"), std::string::npos);
    const std::string route = FormatRouteSentences(s);
    EXPECT_EQ(route.substr(0, 36), "$GPWPL,4807.038,N,01131.000,E,0*79\r\n");  // the own position as waypoint 0
    EXPECT_NE(route.find("$GPRTE,1,1,w,Rt,0,1,2,3*"), std::string::npos);
}

// With the own position in front the peer sees the waypoints numbered from 0, in WPL and RMB alike.
TEST(NmeaSentences, OwnPositionInFrontNumbersFromZero)
{
    TNmeaOutputSnapshot s = Known();
    // Numbers now equal the table index instead of index plus one. Entry 1 is still the target at
    // 4830.000, but it is called 1 and the leg runs from 0 to 1.
    s.OwnPositionInserted = true;
    EXPECT_NE(FormatRmb(s).find(",R,0,1,4830.000,N,"), std::string::npos);
    EXPECT_NE(FormatApb(s).find(",T,1,045.1,"), std::string::npos);
    const std::string route = FormatRouteSentences(s);
    EXPECT_NE(route.find("$GPWPL,4830.000,N,01115.000,E,1*"), std::string::npos);
    EXPECT_NE(route.find("$GPRTE,1,1,w,Rt,0,1,2*"), std::string::npos);
}

TEST(NmeaSentences, AtMostTenWaypointsFromTheOneBeforeTheCurrent)
{
    TNmeaOutputSnapshot s = Known();
    s.Waypoints.clear();
    for (int i = 0; i < 15; ++i) s.Waypoints.push_back({Deg(10.0 + i * 0.1, 20.0), 0.0f});
    // The list starts at entry 2, sent as number 3 at 10.2 degrees or 1012.000, and ends ten
    // entries on at entry 11, number 12 at 11.1 degrees or 1106.000. Entries 12 to 14 are dropped.
    s.CurrentWaypoint = 3;
    const std::string route = FormatRouteSentences(s);
    std::vector<std::string> lines;
    // Cuts the text at CR LF and steps over both characters. A line without that ending stops the
    // test here instead of looping.
    for (size_t at = 0; at < route.size();) {
        const size_t end = route.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        lines.push_back(route.substr(at, end - at));
        at = end + 2;
    }
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0].substr(0, 34), "$GPWPL,1012.000,N,02000.000,E,3*78");  // entry 2
    EXPECT_NE(lines[9].find("$GPWPL,1106.000,N,02000.000,E,12*"), std::string::npos);  // entry 11
    EXPECT_EQ(lines[10].substr(0, lines[10].find('*')), "$GPRTE,1,1,w,Rt,3,4,5,6,7,8,9,10,11,12");
}

TEST(NmeaSentences, NoSteeringSentencesWithoutACurrentWaypointInTheRoute)
{
    // Below the table, the first index past its three entries, and far beyond it. The empty string
    // tells the caller that there is nothing to send.
    for (int32_t current : {-1, 3, 1000}) {
        TNmeaOutputSnapshot s = Known();
        s.CurrentWaypoint = current;
        EXPECT_EQ(FormatRmb(s), "") << current;
        EXPECT_EQ(FormatApb(s), "") << current;
        const std::string route = FormatRouteSentences(s);  // whatever is left of the route, read in bounds
        EXPECT_NE(route.find("$GPRTE,1,1,w,Rt,"), std::string::npos) << current;
    }
}

// --- one output cycle ---------------------------------------------------------------------------

struct Recorder {
    std::vector<std::pair<int, std::string>> writes;
    NmeaPortWriter Writer()
    {
        // The lambda keeps a pointer to this Recorder, which must therefore outlive the writer.
        // Returning true reports each write as successful.
        return [this](int port, const std::string& text) {
            writes.emplace_back(port, text);
            return true;
        };
    }
    // "port:HEAD" per write, HEAD the first sentence's six characters after '$'.
    std::vector<std::string> Heads() const
    {
        std::vector<std::string> heads;
        // Skips the start character and keeps five letters. A route write holds several sentences
        // but shows only its first, GPWPL, or GPRTE for the empty route.
        for (const auto& [port, text] : writes) heads.push_back(std::to_string(port) + ":" + text.substr(1, 5));
        return heads;
    }
};

using Heads = std::vector<std::string>;

TEST(NmeaCycle, TransmitMaskChoosesTheSentences)
{
    const struct {
        uint32_t mask;
        // The route bit alone sends nothing; the route goes out only when it has changed, unlike
        // the three periodic sentences.
        bool routeChanged;
        Heads heads;
    } cases[] = {
        {0, false, {}},
        {kTransmitRmc, true, {"0:GPRMC"}},
        {kTransmitRmb, false, {"0:GPRMB"}},
        {kTransmitApb, false, {"0:GPAPB"}},
        {kTransmitRoute, false, {}},
        {kTransmitRoute, true, {"0:GPWPL"}},
        {15, true, {"0:GPRMC", "0:GPRMB", "0:GPAPB", "0:GPWPL"}},
    };
    for (const auto& c : cases) {
        TNmeaOutputSnapshot s = Known();
        s.TransmitMask = c.mask;
        s.RouteChanged = c.routeChanged;
        Recorder r;
        const TNmeaCycleResult result = SendNmeaOutput(s, {}, r.Writer());
        EXPECT_EQ(r.Heads(), c.heads) << c.mask;
        // A route change is dealt with even when its sentences are not wanted.
        EXPECT_EQ(result.RouteChangedSent, c.routeChanged) << c.mask;
    }
}

TEST(NmeaCycle, EverySentenceGoesToEveryEnabledPortInPortOrder)
{
    TNmeaOutputSnapshot s = Known();
    // Clears port 0, which Known() enables. The ports are then set out of order to show that the
    // writes follow port numbers: one sentence to 2, 5 and 11, then the next sentence.
    s.PortOutputEnabled = {};
    s.PortOutputEnabled[5] = 1;
    s.PortOutputEnabled[2] = 1;
    s.PortOutputEnabled[11] = 1;
    s.TransmitMask = kTransmitRmc | kTransmitRoute;
    s.RouteChanged = true;
    Recorder r;
    SendNmeaOutput(s, {}, r.Writer());
    EXPECT_EQ(r.Heads(), (Heads{"2:GPRMC", "5:GPRMC", "11:GPRMC", "2:GPWPL", "5:GPWPL", "11:GPWPL"}));
    // The route goes out as one write: all WPL, then the RTE.
    EXPECT_EQ(r.writes[3].second, FormatRouteSentences(s));
}

// The route sentences wait while a start is pending and during the two passes after it.
TEST(NmeaCycle, RouteSentencesOnlyForASettledFollowedRoute)
{
    const struct {
        const char* what;
        bool followed, startPending;
        // A count above 0 holds back RMB and APB along with the route, exactly as a pending start
        // does; RMC goes on.
        int32_t grace;
        Heads heads;
        bool changeSent;
    } cases[] = {
        {"settled", true, false, 0, {"0:GPRMC", "0:GPRMB", "0:GPAPB", "0:GPWPL"}, true},
        {"start pending", true, true, 0, {"0:GPRMC"}, false},
        {"grace passes", true, false, 2, {"0:GPRMC"}, false},
        {"dropped", false, false, 0, {"0:GPRMC", "0:GPRTE"}, true},
    };
    for (const auto& c : cases) {
        TNmeaOutputSnapshot s = Known();
        s.RouteFollowed = c.followed;
        s.RouteStartPending = c.startPending;
        s.SwitchGraceCount = c.grace;
        s.RouteChanged = true;
        Recorder r;
        // While the route waits the result stays false, so the caller knows that the change is
        // still to be sent. A dropped route counts as sent, since the empty RTE has told the peer.
        EXPECT_EQ(SendNmeaOutput(s, {}, r.Writer()).RouteChangedSent, c.changeSent) << c.what;
        EXPECT_EQ(r.Heads(), c.heads) << c.what;
    }
}

TEST(NmeaCycle, DroppedRouteSendsTheEmptyRteOnceWhateverTheMask)
{
    TNmeaOutputSnapshot s = Known();
    s.RouteFollowed = false;
    s.TransmitMask = 0;
    s.RouteChanged = true;
    Recorder r;
    SendNmeaOutput(s, {}, r.Writer());
    ASSERT_EQ(r.writes.size(), 1u);
    EXPECT_EQ(r.writes[0].second, "$GPRTE,1,1,w,,*0F\r\n");
    // The caller clears the flag after a change was sent, as done by hand here. With it left set,
    // the empty RTE would go out on the next cycle too.
    s.RouteChanged = false;
    SendNmeaOutput(s, {}, r.Writer());
    EXPECT_EQ(r.writes.size(), 1u);
}

TEST(NmeaCycle, SingleSentencesGoToTheAisPortOnly)
{
    const struct {
        // Port 12 is usable only while TCP is connected; -1 and 13 are outside the range and get
        // nothing even then.
        int32_t aisPort;
        bool tcp;
        Heads heads;
    } cases[] = {
        {3, false, {"3:AIVDO", "3:AIVDM"}},  // whether or not the port takes the periodic sentences
        {12, true, {"12:AIVDO", "12:AIVDM"}},
        {12, false, {}},
        {-1, true, {}},
        {13, true, {}},
    };
    for (const auto& c : cases) {
        TNmeaOutputSnapshot s = Known();
        s.TransmitMask = 0;
        s.AisPort = c.aisPort;
        s.TcpConnected = c.tcp;
        Recorder r;
        SendNmeaOutput(s, {"!AIVDO,1,1,,A,1,0*00\r\n", "!AIVDM,1,1,,A,2,0*00\r\n"}, r.Writer());
        EXPECT_EQ(r.Heads(), c.heads) << c.aisPort;
    }
}

TEST(NmeaCycle, NothingIsWrittenOnceStopped)
{
    // Set before the call, so that neither the periodic sentences, the changed route nor the
    // single sentence may reach the writer.
    std::atomic<bool> stop{true};
    Recorder r;
    TNmeaOutputSnapshot s = Known();
    s.RouteChanged = true;
    SendNmeaOutput(s, {"!AIVDO\r\n"}, r.Writer(), &stop);
    EXPECT_TRUE(r.writes.empty());
}

}  // namespace
