// The chart program as a navigator sees it: marv3_oskavel on an X server of the test's own, fed by a
// TCP source as by a ship's multiplexer, and its screen checked where the chart must show a thing.
// A failed check keeps the picture in the build folder's "test-pictures".
#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "core/SetupDefaults.h"
#include "core/SetupImage.h"
#include "core/ui/tests/ProgramProcess.h"
#include "core/ui/tests/ProgramScreen.h"
#include "navinput/tests/AisTestPayload.h"
#include "navinput/tests/NmeaTestSupport.h"
#include "platform/geodesy/cmgbase.h"
#include "platform/links/NavPub.h"
#include "platform/weather/tests/GribFixture.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Where a fresh installation opens its chart: the demo harbour, at the finest chart level covering
// it; a ship that ever had a position opens at the scale ladder's 1:20 000 000.
const GeoPoint kHarbour{deg2nrm(kDefaultCentreLon), deg2nrm(kDefaultCentreLat)};
constexpr int32_t kFreshScale = 3000;
constexpr int32_t kStoredScale = 20000000;

// A point `north` and `east` metres from `from`.
GeoPoint Offset(GeoPoint from, double north, double east)
{
    const double lat = nrm2deg(from.y), lon = nrm2deg(from.x);
    const double metresPerDegree = 111320.0;
    return {deg2nrm(lon + east / (metresPerDegree * std::cos(lat * M_PI / 180.0))), deg2nrm(lat + north / metresPerDegree)};
}

// "ddmm.mmmm,N" or "dddmm.mmmm,E".
std::string NmeaAngle(double degrees, int width, char positive, char negative)
{
    const char side = degrees < 0 ? negative : positive;
    const long long tenThousandths = std::llround(std::abs(degrees) * 600000.0);  // of a minute
    char text[32];
    std::snprintf(text, sizeof text, "%0*lld%02lld.%04lld,%c", width, tenThousandths / 600000, tenThousandths / 10000 % 60,
                  tenThousandths % 10000, side);
    return text;
}

// A receiver's fix at `at`, at rest, at the time it is sent.
std::string Fix(GeoPoint at)
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char time[32];
    std::strftime(time, sizeof time, "%H%M%S.00,A,", &utc);
    char date[16];
    std::strftime(date, sizeof date, "%d%m%y", &utc);
    return Nmea("GPRMC," + std::string(time) + NmeaAngle(nrm2deg(at.y), 2, 'N', 'S') + "," +
                NmeaAngle(nrm2deg(at.x), 3, 'E', 'W') + ",0.0,0.0," + date + ",,");
}

// An AIS class A position report of a vessel lying still at `at`, heading north.
std::string AisVessel(uint32_t mmsi, GeoPoint at)
{
    PositionReport r;
    r.mmsi = mmsi;
    r.sog = 0;
    r.cog = 0;
    r.heading = 0;
    r.lon = std::lround(nrm2deg(at.x) * 600000.0);
    r.lat = std::lround(nrm2deg(at.y) * 600000.0);
    return AisSentence("!AIVDM", 1, 1, "", "A", r.Payload(), 0) + "\r\n";
}

class ProgramPicture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(display.Ready()) << "Xvfb did not start";
        ASSERT_GT(feed.Port(), 0);
        program.LinkRunData();
        program.SetEnvironment("QT_QPA_PLATFORM", "xcb");
        program.SetEnvironment("DISPLAY", display.Name());
        program.SetEnvironment("TZ", ZoneAwayFromTheFullHour());
        ::setenv("MARIVO_NAVPUB_NAME", program.LinkName("navpub").c_str(), 1);
    }

    // The program moves its chart onto the ship during every full hour of its local time: its time
    // zone is chosen so that its clock reads half past when the test starts.
    static std::string ZoneAwayFromTheFullHour()
    {
        const std::time_t now = std::time(nullptr);
        std::tm utc{};
        gmtime_r(&now, &utc);
        char zone[16];
        std::snprintf(zone, sizeof zone, "UTC-0:%02d", (90 - utc.tm_min) % 60);
        return zone;
    }

    // The shipped settings, changed by `change`, with the TCP input on, from the feed; with
    // `lastPosition` the current track ends there, the position the ship had when the program last
    // ran.
    void WriteSettings(std::optional<GeoPoint> lastPosition = std::nullopt,
                       const std::function<void(TSetupParams&)>& change = {})
    {
        auto image = std::make_unique<TSetupImage>(DesignedSetupImage());
        TSetupParams& p = image->Params;
        if (change) change(p);
        p.TcpActive = 1;
        std::snprintf(p.TcpHost, sizeof p.TcpHost, "127.0.0.1");
        p.TcpPort = feed.Port();
        if (lastPosition) {
            TCurrentTrackPoint& point = image->CurrentTrackRing[0];
            point.Longitude = nrm2deg(lastPosition->x);
            point.Latitude = nrm2deg(lastPosition->y);
            point.Position = *lastPosition;
            point.Time = 1700000000;
            p.CurrentTrackNext = 1;
        }
        const SetupImageBytes bytes = EncodeSetupImage(*image);
        program.Write("dta.res", std::string(bytes.begin(), bytes.end()));
        program.Write("Startup.ini", "[Control]\r\nSetClock=0\r\n");  // the test machine's clock is not ours
        program.Write("MarivoV3.ini", "[PortActive]\r\nIP=1\r\n[TCP/IP]\r\nAdr=127.0.0.1\r\nPort=" +
                                          std::to_string(feed.Port()) + "\r\n");
    }

    // Starts the program and waits for its first tick and its TCP connection.
    void Start()
    {
        ASSERT_GT(program.Start({"/NOSPLASH"}), 0);
        ASSERT_TRUE(program.WaitStarted()) << "no first tick";
        ASSERT_TRUE(feed.WaitConnected(20s)) << "the program did not connect to the TCP source";
    }

    // Waits until the program has published `count` more fixes than now: the fixes went through
    // its main tick.
    bool WaitFixes(int count, std::chrono::seconds limit = 15s)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        std::unique_ptr<NavPubReader> reader;
        uint32_t first = 0;
        bool counting = false;
        while (std::chrono::steady_clock::now() < end) {
            if (!reader) reader = NavPubReader::Open();
            if (reader) {
                const uint32_t now = reader->Publications();
                if (!counting) {
                    first = now;
                    counting = true;
                } else if (now >= first + static_cast<uint32_t>(count)) {
                    return true;
                }
            }
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    // Grabs the screen until `shows` holds for it or `limit` passes; the last picture is kept in
    // `last`. On failure the picture is saved and its path reported; with MARIVO_KEEP_PICTURES set
    // in the environment the pictures of passing checks are saved too.
    ::testing::AssertionResult WaitForPicture(const std::function<bool(const QImage&)>& shows, const std::string& what,
                                              std::chrono::seconds limit = 15s)
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string name = std::string(info->test_suite_name()) + "." + info->name() + "-" + std::to_string(++checks);
        const auto end = std::chrono::steady_clock::now() + limit;
        do {
            last = display.Grab();
            if (!last.isNull() && shows(last)) {
                if (std::getenv("MARIVO_KEEP_PICTURES")) KeepPicture(last, name);
                return ::testing::AssertionSuccess();
            }
            std::this_thread::sleep_for(100ms);
        } while (std::chrono::steady_clock::now() < end);
        return ::testing::AssertionFailure() << what << " (picture: " << KeepPicture(last, name) << ")";
    }

    PrivateDisplay display{1280, 1024};
    TChartOnScreen chart{1280, 1024};
    FeedServer feed;
    ProgramProcess program{"picture"};
    QImage last;
    int checks = 0;
};

// Pixels within `radius` (a square) of `at` that differ between two pictures.
int ChangedPixels(const QImage& before, const QImage& after, QPoint at, int radius)
{
    int n = 0;
    for (int y = at.y() - radius; y <= at.y() + radius; ++y)
        for (int x = at.x() - radius; x <= at.x() + radius; ++x)
            if (before.valid(x, y) && after.valid(x, y) && before.pixel(x, y) != after.pixel(x, y)) ++n;
    return n;
}

// Red of the overlays within `radius` of `at`.
bool RedNear(const QImage& image, QPoint at, int radius = 16) { return CountPixels(image, at, radius, IsOverlayRed) >= 6; }

// The own ship's symbol, a red ring of radius 14 drawn 4 pixels wide, centred within 4 pixels of
// `at`: red all round it, which a track or a vector line through the point is not.
bool OwnShipAt(const QImage& image, QPoint at)
{
    for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -4; dx <= 4; ++dx) {
            int sectors = 0;
            for (int k = 0; k < 16; ++k) {
                const double a = k * M_PI / 8;
                bool red = false;
                for (int r = 12; r <= 16 && !red; ++r) {
                    const QPoint p(at.x() + dx + static_cast<int>(std::lround(r * std::cos(a))),
                                   at.y() + dy + static_cast<int>(std::lround(r * std::sin(a))));
                    red = image.valid(p) && IsOverlayRed(image.pixel(p));
                }
                if (red) ++sectors;
            }
            if (sectors >= 14) return true;
        }
    return false;
}

}  // namespace

// Nothing keeps the splash on top where no window manager runs, and the chart window is shown after
// it: the disclaimer, and the OK button the program puts the pointer on, still show above the chart
// window once that fills the screen.
TEST_F(ProgramPicture, TheSplashStaysAboveTheChartWindow)
{
    const QImage empty = display.Grab();
    WriteSettings();  // no fix comes: the splash waits for its OK
    ASSERT_GT(program.Start(), 0);
    ASSERT_TRUE(program.WaitStarted()) << "no first tick";
    const QRect splash(QPoint((1280 - 434) / 2, (1024 - 393) / 2), QSize(434, 393));
    const QRect picture(splash.x() + 10, splash.y() + 10, 414, 60);  // the splash's plain blue
    const QRect disclaimer(splash.x() + 4, splash.y() + 288, 426, 78);
    const QRect okButton(splash.x() + 352, splash.y() + 368, 75, 20);
    const auto count = [](const QImage& image, const QRect& r, const std::function<bool(QRgb)>& match) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) n += image.valid(x, y) && match(image.pixel(x, y));
        return n;
    };
    const auto splashBlue = [](QRgb c) { return qRed(c) == 0 && qGreen(c) == 51 && qBlue(c) == 102; };
    const auto white = [](QRgb c) { return qRed(c) > 230 && qGreen(c) > 230 && qBlue(c) > 230; };
    const auto splashOnTop = [&](const QImage& i) {
        // The chart window has filled the screen: the corner away from the splash is no longer
        // the empty screen.
        const bool filled = ChangedPixels(empty, i, QPoint(20, 1003), 10) > 400;
        return filled && count(i, picture, splashBlue) > picture.width() * picture.height() * 95 / 100 &&
               count(i, disclaimer, white) > 300 && count(i, okButton, splashBlue) < okButton.width() * okButton.height() / 2;
    };
    ASSERT_TRUE(WaitForPicture(splashOnTop, "the splash is not above the chart window"));
    // Still so after the housekeeping ticks have kept the chart window on the screen.
    std::this_thread::sleep_for(2500ms);
    EXPECT_TRUE(WaitForPicture(splashOnTop, "the splash went under the chart window", 1s));
}

TEST_F(ProgramPicture, AnAisVesselIsDrawnWhereTheChartPutsItAndFollowsItsReports)
{
    // The ship at the harbour where it was last; every AIS vessel heard is taken, however far.
    WriteSettings(kHarbour, [](TSetupParams& p) {
        p.AisRangeIndex = 7;
        p.AisRange = kAisRangeOfIndex[7];
    });
    Start();
    feed.Repeat([] { return Fix(kHarbour); });
    ASSERT_TRUE(WaitFixes(2));
    ASSERT_TRUE(WaitForPicture([&](const QImage& i) { return OwnShipAt(i, chart.Centre()); },
                               "the own ship is not drawn in the middle of the chart"));

    // The AIS button, by its key on the chart.
    display.MovePointer(chart.Centre().x() + 200, chart.Centre().y() + 200);
    ASSERT_TRUE(display.PressKey('7'));

    // A vessel in the Skagerrak that moves east between two reports, well away from the ship.
    const GeoPoint first{deg2nrm(6.0), deg2nrm(57.0)}, second{deg2nrm(9.5), deg2nrm(57.0)};
    const QPoint firstPixel = chart.ChartPixel(kHarbour, kStoredScale, first);
    const QPoint secondPixel = chart.ChartPixel(kHarbour, kStoredScale, second);
    ASSERT_FALSE(RedNear(last, firstPixel) || RedNear(last, secondPixel)) << "red on the chart where the vessel goes";

    feed.Send(AisVessel(257000111, first));
    EXPECT_TRUE(WaitForPicture([&](const QImage& i) { return RedNear(i, firstPixel); },
                               "the vessel is not drawn at its first report's place"));
    feed.Send(AisVessel(257000111, second));
    EXPECT_TRUE(WaitForPicture([&](const QImage& i) { return RedNear(i, secondPixel) && !RedNear(i, firstPixel); },
                               "the vessel does not follow its second report"));
}

TEST_F(ProgramPicture, TheOwnShipFollowsAPositionJumpAtRest)
{
    WriteSettings();
    Start();
    feed.Repeat([] { return Fix(kHarbour); });
    ASSERT_TRUE(WaitFixes(2));
    const QPoint before = chart.ChartPixel(kHarbour, kFreshScale, kHarbour);
    EXPECT_TRUE(WaitForPicture([&](const QImage& i) { return OwnShipAt(i, before); },
                               "the own ship is not drawn at its fix"));

    // The receiver jumps 70 m north; the ship still makes no way. The jump stays inside the box
    // within which the chart does not follow a ship at rest.
    const GeoPoint jumped = Offset(kHarbour, 70, 0);
    feed.Repeat([jumped] { return Fix(jumped); });
    ASSERT_TRUE(WaitFixes(2));
    const QPoint after = chart.ChartPixel(kHarbour, kFreshScale, jumped);
    EXPECT_TRUE(WaitForPicture([&](const QImage& i) { return OwnShipAt(i, after) && !OwnShipAt(i, before); },
                               "the own ship is not drawn at its new fix"));
}

TEST_F(ProgramPicture, TheChartOpensWhereTheShipWasLast)
{
    // Far from the default chart centre, with no receiver talking.
    const GeoPoint last{deg2nrm(12.0), deg2nrm(55.0)};
    WriteSettings(last);
    Start();
    feed.Repeat([last] { return Fix(last); });
    ASSERT_TRUE(WaitFixes(2));
    EXPECT_TRUE(WaitForPicture([&](const QImage& i) { return OwnShipAt(i, chart.Centre()); },
                               "the own ship is not in the middle of the chart"));
}

TEST_F(ProgramPicture, AnEventMarkIsDrawn)
{
    WriteSettings(kHarbour);
    Start();
    feed.Repeat([] { return Fix(kHarbour); });
    ASSERT_TRUE(WaitFixes(2));
    const QPoint ship = chart.Centre();
    ASSERT_TRUE(WaitForPicture([&](const QImage& i) { return OwnShipAt(i, ship); },
                               "the own ship is not drawn in the middle of the chart"));
    const QImage before = last;

    // F8 on the chart stores an event mark at the ship: its symbol shows inside the ship's ring.
    display.MovePointer(ship.x() + 200, ship.y() + 200);
    ASSERT_TRUE(display.PressKey(0xFFC5));  // F8
    EXPECT_TRUE(WaitForPicture(
        [&](const QImage& i) { return ChangedPixels(before, i, ship, 7) >= 12; },
        "no event mark is drawn at the ship"));
}

TEST_F(ProgramPicture, TheWeatherValueIsDrawnAtAClick)
{
    // A forecast of a 10 m/s westerly over the North Atlantic and Europe, from yesterday to
    // tomorrow.
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::tm yesterday = utc;
    yesterday.tm_mday -= 1;
    const std::time_t start = timegm(&yesterday);
    gmtime_r(&start, &yesterday);
    std::vector<TGribMessageFields> messages;
    for (const char* component : {"10u", "10v"})
        for (long hours = 0; hours <= 48; hours += 6) {
            TGribMessageFields m;
            m.shortName = component;
            m.date = (yesterday.tm_year + 1900) * 10000L + (yesterday.tm_mon + 1) * 100L + yesterday.tm_mday;
            m.stepHours = hours;
            m.south = 40;
            m.north = 80;
            m.west = -30;
            m.east = 50;
            m.ni = 41;
            m.nj = 21;
            m.value = [east = component[2] == 'u'](double, double) { return east ? 10.0 : 0.0; };
            messages.push_back(m);
        }
    ASSERT_EQ(WriteGribFile((program.Folder() / "gribdata.grb").string(), messages), "");

    WriteSettings(kHarbour);
    Start();
    feed.Repeat([] { return Fix(kHarbour); });
    ASSERT_TRUE(WaitFixes(2));
    ASSERT_TRUE(WaitForPicture([&](const QImage& i) { return OwnShipAt(i, chart.Centre()); },
                               "the own ship is not drawn in the middle of the chart"));

    // The weather button, by its key on the chart, opens the weather dialog on its first layer,
    // the wind; a click on the chart asks for the wind there, and the value stays there when the
    // pointer moves on.
    const QPoint point = chart.Centre() + QPoint(-200, -200);
    display.MovePointer(point.x(), point.y());
    ASSERT_TRUE(display.PressKey('2'));
    display.Click(point.x(), point.y());
    display.MovePointer(point.x() + 100, point.y() + 150);
    // A red arrow of 2 pixels per m/s through the point.
    EXPECT_TRUE(WaitForPicture(
        [&](const QImage& i) { return RedNear(i, point + QPoint(-14, 0), 5) && RedNear(i, point + QPoint(14, 0), 5); },
        "no wind arrow at the clicked point"));
}
