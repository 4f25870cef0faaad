// A route followed from start to end: fixes arrive on one serial line and go through the parser,
// the route is monitored after each of them, and the steering sentences the output worker writes
// to a second serial line are read back, by this test and by an independent NMEA reader.
#include <gtest/gtest.h>

#include "platform/os/testing/PseudoTerminal.h"

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/OwnShipPosition.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "navinput/ComOutThread.h"
#include "navinput/ComPorts.h"
#include "navinput/NavRecord.h"
#include "navinput/NmeaParser.h"
#include "platform/os/Clock.h"
#include "userdata/RouteMonitor.h"
#include "userdata/WaypointTable.h"
#include "navinput/tests/NavStartState.h"
#include "userdata/tests/RouteStateReset.h"

namespace {

using namespace std::chrono_literals;

constexpr double kPi = 3.14159265358979323846;

std::string WithChecksum(const std::string& body)
{
    unsigned sum = 0;
    for (char c : body) sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}

// Nautical miles north and east of a point in the western Baltic.
GeoPoint At(double north, double east)
{
    const GeoPoint base{deg2nrm(10.5), deg2nrm(54.5)};
    GeoPoint p;
    DirPosComputation(&base, &p, north >= 0 ? 0.0 : kPi, std::abs(north), 0);
    GeoPoint q;
    DirPosComputation(&p, &q, east >= 0 ? kPi / 2 : 3 * kPi / 2, std::abs(east), 0);
    return q;
}

// The GPS's RMC for a position, with the time in minutes after 08:00 UTC on 2 January 2024.
std::string Rmc(GeoPoint p, int minute, double course)
{
    const double lat = nrm2deg(p.y);
    const double lon = nrm2deg(p.x);
    const int latDeg = static_cast<int>(std::abs(lat));
    const int lonDeg = static_cast<int>(std::abs(lon));
    char body[160];
    std::snprintf(body, sizeof body, "GPRMC,%02d%02d00,A,%02d%07.4f,%c,%03d%07.4f,%c,10.0,%05.1f,020124,,", 8 + minute / 60,
                  minute % 60, latDeg, (std::abs(lat) - latDeg) * 60.0, lat < 0 ? 'S' : 'N', lonDeg,
                  (std::abs(lon) - lonDeg) * 60.0, lon < 0 ? 'W' : 'E', course);
    return WithChecksum(body);
}

std::vector<std::string> Lines(const std::string& text, const std::string& head)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind(head, 0) == 0) lines.push_back(line);
    }
    return lines;
}

// The field `n` (0 = the head) of a sentence.
std::string Field(const std::string& sentence, int n)
{
    size_t at = 0;
    for (int i = 0; i < n; ++i) {
        at = sentence.find(',', at);
        if (at == std::string::npos) return {};
        ++at;
    }
    return sentence.substr(at, sentence.find_first_of(",*", at) - at);
}

class RouteOutputEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock.now = 1704182400;  // 2 January 2024, 08:00 UTC
        SetClock(&clock);
        ClockSettingEnabled = 0;
        ResetNmeaParser();
        RestoreNavStartState();  // no fix pending: the first RMC only primes the parser
        ResetNavRecord();
        userdb_test::ResetRouteState();
        PositionSourcePort = -1;
        AisPort = -1;
        SetupImage.Params = TSetupParams{};
        SetupImage.Params.AlarmPort = 255;
        SetupImage.Params.TransmitMask = 15;
        SetupImage.Params.WheelOver = 50;
        SetupImage.Params.WaypointLane = 20;
        SetupImage.Params.AutoGyro = 1;
        ChartReady = 1;
    }
    void TearDown() override
    {
        CloseComPorts();
        StopComOutThread();
        SetComDevicePath(0, {});
        SetComDevicePath(1, {});
        SetClock(nullptr);
        RestoreNavStartState();
        userdb_test::ResetRouteState();
    }

    // One pass of the main tick for a fix arriving on the GPS line: read and parse, then for a new
    // own position start a requested route, wake the output worker and monitor the route.
    bool FixArrives(const std::string& sentence)
    {
        gps.Send(sentence);
        for (int i = 0; i < 500 && !NewPositionFlag; ++i) {
            ReadComPort(0);
            if (!NewPositionFlag) std::this_thread::sleep_for(1ms);
        }
        if (!NewPositionFlag) return false;
        NewPositionFlag = 0;
        TargetsEnabled = 1;
        OwnShipPos = GeoPoint{deg2nrm(NavRecord.Longitude), deg2nrm(NavRecord.Latitude)};
        if (RouteStartRequest && !RouteLoadRequest) {
            RouteStartRequest = 0;
            StartRoute(0);
        }
        signalledWaypoint = CurrentWaypoint;
        signalledXte = CrossTrackError;
        signalledFollowed = RouteMode == kRouteModeFollowing && SwitchGraceCount == 0;
        const uint64_t cycles = TheComOutThread->CycleCount();
        SignalComOutThread();
        for (int i = 0; i < 500 && TheComOutThread->CycleCount() == cycles; ++i) std::this_thread::sleep_for(1ms);
        MonitorRoute(false);
        return true;
    }

    FakeClock clock;
    PseudoTerminal gps;
    PseudoTerminal autopilot;
    int32_t signalledWaypoint = 0;
    double signalledXte = 0.0;
    bool signalledFollowed = false;
};

TEST_F(RouteOutputEndToEnd, AutopilotFollowsTheRouteAcrossItsTurns)
{
    ASSERT_FALSE(gps.Path().empty());
    ASSERT_FALSE(autopilot.Path().empty());
    SetComDevicePath(0, gps.Path());
    SetComDevicePath(1, autopilot.Path());
    SetupImage.Params.PortBaud[0] = 0;
    SetupImage.Params.PortBaud[1] = 0;
    ASSERT_TRUE(OpenComPort(0));
    ASSERT_TRUE(OpenComPort(1));
    PortOutputEnabled[1] = 1;  // the autopilot's line, as a radar on it would have enabled it
    ASSERT_TRUE(StartComOutThread());

    // Four waypoints: 3 Nm north, 3 Nm east, 3 Nm north.
    ClearWaypointTable();
    const GeoPoint waypoints[] = {At(0, 0), At(3, 0), At(3, 3), At(6, 3)};
    for (int i = 0; i < 4; ++i) WaypointTable[static_cast<size_t>(i)].Pos = waypoints[i];
    WaypointCount = 4;
    RouteId = 4711;
    RouteStartRequest = 1;

    struct Fix {
        double north, east, course;
    };
    std::vector<Fix> fixes{{0.15, -0.05, 0.0}};  // primes the parser: no own position yet
    for (double n = 0.4; n < 2.9; n += 0.25) fixes.push_back({n, -0.05, 0.0});   // 0.05 Nm to port
    for (double e = 0.4; e < 2.9; e += 0.25) fixes.push_back({2.95, e, 90.0});   // 0.05 Nm to starboard
    for (double n = 3.4; n < 6.0; n += 0.25) fixes.push_back({n, 3.0, 0.0});
    fixes.push_back({6.05, 3.0, 0.0});

    std::string output;
    std::vector<int32_t> waypointAfterFix;
    int steeringCycles = 0;
    for (size_t i = 0; i < fixes.size(); ++i) {
        const Fix& f = fixes[i];
        const bool fix = FixArrives(Rmc(At(f.north, f.east), static_cast<int>(i), f.course));
        if (i == 0) {
            ASSERT_FALSE(fix);
            continue;
        }
        ASSERT_TRUE(fix) << i;
        waypointAfterFix.push_back(CurrentWaypoint);
        const std::string cycle = autopilot.ReadAvailable();
        output += cycle;
        ASSERT_EQ(Lines(cycle, "$GPRMC").size(), 1u) << i;
        const std::vector<std::string> rmb = Lines(cycle, "$GPRMB");
        const std::vector<std::string> apb = Lines(cycle, "$GPAPB");
        if (!signalledFollowed) {
            EXPECT_TRUE(rmb.empty()) << i;  // a route being started sends no steering yet
            continue;
        }
        ++steeringCycles;
        ASSERT_EQ(rmb.size(), 1u) << i;
        ASSERT_EQ(apb.size(), 1u) << i;
        // The sentences carry what monitoring had found when the worker was woken.
        const std::string destination = std::to_string(signalledWaypoint + 1);
        EXPECT_EQ(Field(rmb[0], 5), destination) << rmb[0];
        EXPECT_EQ(Field(apb[0], 10), destination) << apb[0];
        char xte[16];
        std::snprintf(xte, sizeof xte, "%5.3f", std::abs(signalledXte));
        EXPECT_EQ(Field(rmb[0], 2), xte) << rmb[0];
        EXPECT_EQ(Field(rmb[0], 3), signalledXte < 0 ? "L" : "R") << rmb[0];
        EXPECT_EQ(Field(apb[0], 3), xte) << apb[0];
    }
    EXPECT_GT(steeringCycles, 25);

    // The current waypoint advanced at each turn, in order, and the end was reached.
    std::vector<int32_t> order;
    for (int32_t w : waypointAfterFix) {
        if (order.empty() || order.back() != w) order.push_back(w);
    }
    EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(RouteEndReached, 1);

    // The first leg was sailed 0.05 Nm to port (steer right), the second to starboard (steer left).
    const std::vector<std::string> rmb = Lines(output, "$GPRMB");
    int leg1 = 0, leg2 = 0;
    for (const std::string& s : rmb) {
        if (std::abs(std::stod(Field(s, 2)) - 0.05) > 0.003) continue;  // on the way into a leg
        if (Field(s, 5) == "2") leg1 += Field(s, 3) == "R" ? 1 : -100;
        if (Field(s, 5) == "3") leg2 += Field(s, 3) == "L" ? 1 : -100;
    }
    EXPECT_GT(leg1, 3);
    EXPECT_GT(leg2, 3);

    // A peer's NMEA reader takes every sentence, checksums included.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("marivo-route-output-" + std::to_string(::getpid()) + ".nmea");
    std::ofstream(file, std::ios::binary) << output;
    const std::string command = "/usr/bin/python3 " MARIVO_SOURCE_DIR "/navinput/tests/read_nmea_output.py " +
                                file.string() + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string peer;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) peer.append(buffer, n);
    const int status = ::pclose(pipe);
    std::filesystem::remove(file);
    ASSERT_EQ(status, 0) << peer;
    EXPECT_EQ(peer.find("ERROR"), std::string::npos) << peer;

    const std::vector<std::string> peerRmb = Lines(peer, "RMB ");
    EXPECT_EQ(peerRmb.size(), rmb.size());
    EXPECT_EQ(Lines(peer, "RMC ").size(), fixes.size() - 1);
    EXPECT_EQ(Lines(peer, "RMC ").front().substr(Lines(peer, "RMC ").front().find("date=")), "date=2024-01-02 status=A");
    // Each destination as the peer reads it lies on the route's waypoint.
    for (const std::string& s : peerRmb) {
        const int dest = std::stoi(s.substr(s.find("dest=") + 5));
        ASSERT_GE(dest, 2);
        ASSERT_LE(dest, 4);
        const double lat = std::stod(s.substr(s.find(" lat=") + 5));
        const double lon = std::stod(s.substr(s.find(" lon=") + 5));
        EXPECT_NEAR(lat, nrm2deg(waypoints[dest - 1].y), 2e-5) << s;
        EXPECT_NEAR(lon, nrm2deg(waypoints[dest - 1].x), 2e-5) << s;
    }
    // The route went out when it started and at each turn; the last list names the last waypoints.
    const std::vector<std::string> routes = Lines(peer, "RTE ");
    ASSERT_EQ(routes.size(), 3u) << peer;
    EXPECT_EQ(routes[0], "RTE ids=1,2,3,4");
    EXPECT_EQ(routes[2], "RTE ids=3,4");
    EXPECT_NE(peer.find("WPL id=4 lat="), std::string::npos);
}

}  // namespace
