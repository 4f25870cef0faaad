// What the GUI thread hands the output worker, and the worker writing to real serial ports.
#include <gtest/gtest.h>

#include "platform/os/testing/PseudoTerminal.h"

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "navinput/ComOutThread.h"
#include "navinput/ComPorts.h"
#include "navinput/NavRecord.h"
#include "navinput/NmeaParser.h"
#include "platform/os/Clock.h"
#include "userdata/RouteMonitor.h"
#include "userdata/WaypointTable.h"

namespace {

using namespace std::chrono_literals;

class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock.now = 1700000000;  // 2023-11-14 22:13:20 UTC
        SetClock(&clock);
        GpsFix = TGpsFix{};
        NavRecord = TNavRecord{};
        SetupImage.Params = TSetupParams{};
        SetupImage.Params.TransmitMask = 15;
        // Each test opens the ports it writes to; none is left over from another test.
        std::fill(std::begin(PortOutputEnabled), std::end(PortOutputEnabled), 0);
        RouteId = 0;
        RouteMode = kRouteModeNone;
        RouteChanged = 0;
    }
    void TearDown() override
    {
        StopComOutThread();
        SetNmeaPortWriter(nullptr);
        SetClock(nullptr);
    }
    static std::string RmcDate()
    {
        const std::string rmc = FormatRmc(CaptureNmeaOutputSnapshot());
        // the date is the ninth field
        size_t at = 0;
        for (int i = 0; i < 9; ++i) at = rmc.find(',', at) + 1;
        return rmc.substr(at, 6);
    }
    FakeClock clock;
};

// The date sent with the position is that of the fix in UTC: the GPS date, a day on once the fix's
// time has run past midnight, and the computer's UTC date only when no GPS date came.
TEST_F(CaptureTest, RmcDateIsTheUtcDateOfTheFix)
{
    LocalTime = std::tm{};
    LocalTime.tm_mday = 5;  // the local date plays no part
    LocalTime.tm_mon = 6;
    LocalTime.tm_year = 99;
    const struct {
        int day, month, year, dateSecond;
        int hour, minute, second;
        const char* date;
    } cases[] = {
        {31, 12, 23, 86399, 23, 59, 59, "311223"},
        {31, 12, 23, 86399, 0, 0, 1, "010124"},    // GGA after midnight, the last RMC before it
        {28, 2, 2024, 3600, 0, 30, 0, "290224"},   // a four-digit ZDA year; leap day
        {1, 1, 0, -1, 12, 0, 0, "010100"},
        {0, 0, 0, -1, 12, 0, 0, "141123"},         // no GPS date
        {32, 1, 24, 0, 12, 0, 0, "141123"},        // nonsense date
    };
    for (const auto& c : cases) {
        GpsFix.Day = c.day;
        GpsFix.Month = c.month;
        GpsFix.Year = c.year;
        GpsFix.DateSecondOfDay = c.dateSecond;
        GpsFix.Hour = c.hour;
        GpsFix.Minute = c.minute;
        GpsFix.Second = c.second;
        EXPECT_EQ(RmcDate(), c.date) << c.day << "." << c.month << " " << c.hour << ":" << c.minute;
    }
    // A time zone far east already has the next day locally.
    setenv("TZ", "UTC-14", 1);
    tzset();
    GpsFix = TGpsFix{};
    EXPECT_EQ(RmcDate(), "141123");
    unsetenv("TZ");
    tzset();
}

TEST_F(CaptureTest, FixAndPortsAsTheParserLeftThem)
{
    GpsFix.Hour = 7;
    GpsFix.LatDegrees = 33;
    GpsFix.LatMinutes = 51.5f;
    GpsFix.LatHemisphere = 'S';
    GpsFix.LonDegrees = 151;
    GpsFix.LonMinutes = 12.25f;
    GpsFix.LonHemisphere = 'E';
    PortOutputEnabled[4] = 1;
    AisPort = 12;
    TcpConnected = 1;
    const TNmeaOutputSnapshot s = CaptureNmeaOutputSnapshot();
    EXPECT_NE(FormatRmc(s).find(",070000,V,3351.500,S,15112.250,E,"), std::string::npos);
    EXPECT_EQ(s.PortOutputEnabled[4], 1);
    EXPECT_EQ(std::count(s.PortOutputEnabled.begin(), s.PortOutputEnabled.end(), 1), 1);
    EXPECT_EQ(s.AisPort, 12);
    EXPECT_TRUE(s.TcpConnected);

    // Before any fix the hemispheres follow the signs of the position.
    GpsFix = TGpsFix{};
    NavRecord.Latitude = -1.0;
    NavRecord.Longitude = -2.0;
    EXPECT_NE(FormatRmc(CaptureNmeaOutputSnapshot()).find(",0000.000,S,00000.000,W,"), std::string::npos);
}

TEST_F(CaptureTest, ApbBearingsAreTrueOrMagneticAsTheGyroSettingSays)
{
    WaypointCount = 3;
    WaypointTable[0].LegCourse = 30.0f;
    CurrentWaypoint = 1;
    CourseToSteer = 45.0f;
    const struct {
        uint8_t gyro;
        int16_t variation;
        int32_t current;
        float steer;
        float origin, toWaypoint;
        char reference;
    } cases[] = {
        {1, 31, 1, 45.0f, 30.0f, 45.0f, 'T'},
        {0, 31, 1, 45.0f, 33.1f, 48.1f, 'M'},   // westerly variation added
        {0, -35, 1, 2.0f, 26.5f, 358.5f, 'M'},  // easterly, through north
        {1, 0, 0, 45.0f, 45.0f, 45.0f, 'T'},    // before the first leg: the bearing to the waypoint
    };
    for (const auto& c : cases) {
        SetupImage.Params.AutoGyro = c.gyro;
        SetupImage.Params.MagneticVariation = c.variation;
        CurrentWaypoint = c.current;
        CourseToSteer = c.steer;
        const TNmeaOutputSnapshot s = CaptureNmeaOutputSnapshot();
        EXPECT_NEAR(s.ApbOriginBearing, c.origin, 0.001) << int(c.gyro) << " " << c.variation;
        EXPECT_NEAR(s.ApbWaypointBearing, c.toWaypoint, 0.001) << int(c.gyro) << " " << c.variation;
        EXPECT_EQ(s.ApbReference, c.reference);
    }
}

// Steering data goes out only for a route that is being followed, not while it is drawn or edited.
TEST_F(CaptureTest, RouteIsFollowedOnlyWhileMonitored)
{
    const struct {
        int32_t id, mode;
        bool followed;
    } cases[] = {{1234, kRouteModeFollowing, true},  {kTemporaryRouteId, kRouteModeFollowing, true},
                 {0, kRouteModeFollowing, false},    {1234, kRouteModeEditing, false},
                 {1234, kRouteModeNone, false}};
    for (const auto& c : cases) {
        RouteId = c.id;
        RouteMode = c.mode;
        EXPECT_EQ(CaptureNmeaOutputSnapshot().RouteFollowed, c.followed) << c.id << " " << c.mode;
    }
    WaypointCount = 999;  // a corrupt count copies no more than the table holds
    EXPECT_EQ(CaptureNmeaOutputSnapshot().Waypoints.size(), static_cast<size_t>(kWaypointTableSize));
}

TEST_F(CaptureTest, SignalHandsTheRouteChangeToTheWorker)
{
    RouteChanged = 1;
    SignalComOutThread();  // no worker yet: the change waits
    EXPECT_EQ(RouteChanged, 1);

    std::atomic<int> routeWrites{0};
    SetNmeaPortWriter([&](int, const std::string& text) {
        if (text.rfind("$GPRTE", 0) == 0) ++routeWrites;
        return true;
    });
    ASSERT_TRUE(StartComOutThread());
    PortOutputEnabled[0] = 1;
    SignalComOutThread();
    EXPECT_EQ(RouteChanged, 0);
    for (int i = 0; i < 500 && routeWrites == 0; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(routeWrites, 1);  // no route followed: the empty route
}

// --- real serial ports ------------------------------------------------------------------------

// Closing the ports while the worker writes to them: a write either happens before the close or
// finds the port closed; nothing is written to a closed port and nothing breaks.
TEST_F(CaptureTest, PortClosedWhileTheWorkerWrites)
{
    PseudoTerminal pty;
    ASSERT_FALSE(pty.Path().empty());
    SetComDevicePath(0, pty.Path());
    SetupImage.Params.PortBaud[0] = 1;
    ASSERT_TRUE(OpenComPort(0));
    PortOutputEnabled[0] = 1;
    SetupImage.Params.TransmitMask = kTransmitRmc;

    std::atomic<bool> closed{false};
    std::atomic<int> writesAfterClose{0};
    std::atomic<int> written{0};
    SetNmeaPortWriter([&](int port, const std::string& text) {
        const bool afterClose = closed.load();
        const bool ok = WriteNmeaToPort(port, text);
        if (ok) ++written;
        if (afterClose && ok) ++writesAfterClose;
        return ok;
    });
    ASSERT_TRUE(StartComOutThread());
    std::string received;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (written < 5 && std::chrono::steady_clock::now() < deadline) {
        SignalComOutThread();
        received += pty.ReadAvailable();
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_GE(written, 5);
    // A snapshot taken before the close still names the port: the worker may be writing right now.
    SignalComOutThread();
    CloseComPorts();
    closed = true;
    for (int i = 0; i < 50; ++i) {
        SignalComOutThread();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(StopComOutThread());
    EXPECT_EQ(writesAfterClose, 0);
    received += pty.ReadAvailable();
    EXPECT_NE(received.find("$GPRMC,"), std::string::npos);
    SetComDevicePath(0, {});
}

}  // namespace
