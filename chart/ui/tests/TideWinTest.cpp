// The tide window on a station of known tide: a day of 49 half-hour steps, high and low water,
// the tide of the current half hour at the port's own time, the scale, the day buttons, and a
// screenshot for people to look at.
#include "chart/ui/TideWin.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "chart/MapManager.h"
#include "chart/TidePorts.h"
#include "core/Language.h"
#include "core/ui/tests/UiTestSupport.h"
#include "platform/chartengine/tests/TempFolder.h"
#include "platform/chartengine/tools/TideFileWriter.h"

namespace {

constexpr double kM2 = 28.9841042;

// timegm reads the fields as UTC whatever the TZ variable says. The struct counts years from 1900
// and months from 0, so January 2026 goes in as 126 and 0.
std::time_t Utc(int y, int mo, int d, int h, int mi)
{
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    return timegm(&tm);
}

// 1 m + 2 m * cos(M2 * hours since 2026-01-01 00:00 UTC): high water 3 m at 00:00 UTC.
double Height(std::time_t t) { return 1.0 + 2.0 * std::cos(kM2 * (t - Utc(2026, 1, 1, 0, 0)) / 3600.0 * M_PI / 180); }

// Writes two stations with the same tide but different zones, opens them through a real MapManager
// and gives the window a clock the tests can set. The manager stands before the window, so the
// window is destroyed first.
class TideWinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        tzset();
        TestApplication();
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 8));
        std::string error;
        // Mean level 1 m and amplitude 2 m make the tide run between 3 m and -1 m. The zone of the
        // second station is written as hours and minutes, so 530 is 5 h 30 min and not 530
        // minutes.
        TideStationData utc{"Harbour", 0.0, 0.0, 1.0, 0, {{"M2", kM2, 2.0, 0}}};
        TideStationData india{"Zone five thirty", 10.0, 80.0, 1.0, 530, {{"M2", kM2, 2.0, 0}}};
        ASSERT_TRUE(WriteTideFile(temp.Path() / "t.tcd", {utc, india}, &error)) << error;
        manager.TidesDatabase_ = std::make_unique<TidesDatabase>();
        ASSERT_EQ(manager.TidesDatabase_->Open(temp.Path()), S_OK);
        // Positions here take the longitude first, while the station data above take the latitude
        // first: the second port is 80, 10 here and 10.0, 80.0 there.
        manager.TidePorts = {{deg2nrm(0.0), deg2nrm(0.0), 0, 0, 0}, {deg2nrm(80.0), deg2nrm(10.0), 1, 0, 0}};
        // The clock reads the member at each call, so a test moves the time by assigning now
        // before it shows a port.
        window.Clock = [this] { return now; };
        NoticeTexts[29] = "tide";
    }
    void TearDown() override { NoticeTexts[29].clear(); }
    // The check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    // A failed lookup is reported and the test goes on with the pointer as it was left.
    std::shared_ptr<ITidesPort> Port(int32_t index)
    {
        std::shared_ptr<ITidesPort> port;
        EXPECT_TRUE(manager.GetTidePort(index, &port));
        return port;
    }
    // Members are built before SetUp runs, so the call there would come too late for the window, a
    // widget that needs an existing application.
    QApplication& app = TestApplication();  // before the window
    TempFolder temp;
    MapManager manager;
    std::time_t now = Utc(2026, 1, 1, 10, 10);
    TTideWin window;
};

TEST_F(TideWinTest, ADayOf49HalfHoursWithItsHighAndLowWaterAndTheNextHalfHourNow)
{
    window.ShowPort(Port(0));
    ASSERT_TRUE(window.isVisible());
    // The port's name and the language's word after it.
    EXPECT_EQ(window.windowTitle(), " Harbour  tide");
    EXPECT_EQ(window.m_dtpDate->date(), QDate(2026, 1, 1));
    // Steps 0 to 48 cover both midnights, as 48 * 1800 s is a full day. The size is asserted
    // because the loop below indexes the vector.
    ASSERT_EQ(window.m_axTide->Heights().size(), static_cast<size_t>(kTideDaySteps));
    for (int i = 0; i < kTideDaySteps; ++i)
        EXPECT_NEAR(window.m_axTide->Heights()[i], Height(Utc(2026, 1, 1, 0, 0) + i * 1800), 1e-4) << i;
    // The crest near 12:25 falls between steps: 12:30 has 2.998 m, which also prints as 3.00.
    // Midnight wins on the unrounded height.
    EXPECT_EQ(window.m_pnlMaxTide->text(), "00:00 3.00 m.");
    // The low water expected is the lowest of the steps, not the true minimum of the curve. Step
    // 12 (06:00) has about -0.989 m and step 37 (18:30) about -0.996 m, so the second low water is
    // taken and printed as 18:30 -1.00 m.
    int low = 0;
    for (int i = 1; i < kTideDaySteps; ++i)
        if (Height(Utc(2026, 1, 1, 0, 0) + i * 1800) < Height(Utc(2026, 1, 1, 0, 0) + low * 1800)) low = i;
    EXPECT_EQ(window.m_pnlMinTide->text(),
              QString::asprintf("%02d:%02d %.2f m.", low / 2, low % 2 * 30, Height(Utc(2026, 1, 1, 0, 0) + low * 1800)));
    // At 10:10 the window shows the tide of 10:30; the depth read-out takes 10:00's.
    EXPECT_EQ(window.m_pnlCurTime->text(), "10:10");
    // The two half hours are far enough apart to tell which one was used: about 2.13 m at 10:30
    // against 1.68 m at 10:00.
    EXPECT_EQ(window.m_pnlCurTide->text(), QString::asprintf("%.2f m.", Height(Utc(2026, 1, 1, 10, 30))));
    int32_t index = -1;
    std::string name;
    double readOut = 0;
    ASSERT_TRUE(manager.GetNearestTide({0, 0}, now, &index, &name, &readOut));
    EXPECT_NEAR(readOut, Height(Utc(2026, 1, 1, 10, 0)), 1e-4);

    // The window is painted in every run; the environment variable only decides whether the
    // picture is saved.
    QImage shot(window.size(), QImage::Format_RGB32);
    window.render(&shot);
    if (std::getenv("MARIVO_TIDE_SHOT")) shot.save(std::getenv("MARIVO_TIDE_SHOT"));
}

TEST_F(TideWinTest, AStationInAHalfHourZoneShowsItsOwnTimeAndDay)
{
    now = Utc(2026, 3, 1, 4, 40);  // 10:10 at UTC+5:30
    window.ShowPort(Port(1));
    EXPECT_EQ(window.m_pnlCurTime->text(), "10:10");
    // Its day begins at its own midnight, 18:30 UTC the day before.
    ASSERT_EQ(window.m_axTide->Heights().size(), static_cast<size_t>(kTideDaySteps));
    EXPECT_NEAR(window.m_axTide->Heights()[0], Height(Utc(2026, 2, 28, 18, 30)), 1e-3);
    // The next half hour at the port is 10:30, which is 05:00 UTC.
    EXPECT_EQ(window.m_pnlCurTide->text(), QString::asprintf("%.2f m.", Height(Utc(2026, 3, 1, 5, 0))));
}

TEST_F(TideWinTest, AStationInANamedZoneKeepsItsSummerTimeAsTheSystemHasIt)
{
    std::string error;
    // The numeric offset stays 0, so the 10:10 expected below can only come from the zone name.
    TideStationData oslo{"Oslo", 59.9, 10.7, 1.0, 0, {{"M2", kM2, 2.0, 0}}, ":Europe/Oslo"};
    TempFolder folder;
    ASSERT_TRUE(WriteTideFile(folder.Path() / "oslo.tcd", {oslo}, &error)) << error;
    TidesDatabase tides;
    ASSERT_EQ(tides.Open(folder.Path()), S_OK);
    struct Case {
        const char* what;
        std::time_t now;
        std::time_t midnight;  // the port's 00:00 of that day, in UTC
        std::time_t next;      // the half hour after 10:10 port time, in UTC
    };
    for (const Case& c : {Case{"winter, UTC+1", Utc(2026, 1, 15, 9, 10), Utc(2026, 1, 14, 23, 0), Utc(2026, 1, 15, 9, 30)},
                          Case{"summer, UTC+2", Utc(2026, 7, 1, 8, 10), Utc(2026, 6, 30, 22, 0), Utc(2026, 7, 1, 8, 30)}}) {
        std::shared_ptr<ITidesPort> port;
        ASSERT_EQ(tides.GetPort(0, &port), S_OK);
        now = c.now;
        // Hiding makes the window let go of the port of the round before, so each case starts from
        // a closed window.
        window.hide();
        window.ShowPort(port);
        EXPECT_EQ(window.m_pnlCurTime->text(), "10:10") << c.what;
        ASSERT_EQ(window.m_axTide->Heights().size(), static_cast<size_t>(kTideDaySteps));
        EXPECT_NEAR(window.m_axTide->Heights()[0], Height(c.midnight), 1e-3) << c.what;
        EXPECT_EQ(window.m_pnlCurTide->text(), QString::asprintf("%.2f m.", Height(c.next))) << c.what;
    }
}

TEST_F(TideWinTest, TheScaleTheDayButtonsAndTheGraphsMouse)
{
    window.ShowPort(Port(0));
    struct Scale {
        int position;
        const char* text;
    };
    // Positions 0 and 7 read as 10 minus the position in metres, while the last position means an
    // automatic scale and not 0 m.
    for (const Scale& s : {Scale{7, "3 m"}, Scale{0, "10 m"}, Scale{10, "Auto"}}) {
        window.m_trbMaxScale->setValue(s.position);
        EXPECT_EQ(window.m_pnlScale->text(), s.text);
    }
    const double firstToday = window.m_axTide->Heights()[0];
    window.m_btnNextDate->click();
    EXPECT_EQ(window.m_dtpDate->date(), QDate(2026, 1, 2));
    EXPECT_NEAR(window.m_axTide->Heights()[0], Height(Utc(2026, 1, 2, 0, 0)), 1e-4);
    window.m_btnPrevDate->click();
    // The second step back goes from 1 January into the year before. One step forward must then
    // give exactly the first height again.
    window.m_btnPrevDate->click();
    EXPECT_EQ(window.m_dtpDate->date(), QDate(2025, 12, 31));
    window.m_btnNextDate->click();
    EXPECT_DOUBLE_EQ(window.m_axTide->Heights()[0], firstToday);
    // The handler is called directly with a height and an hour of the day: 13.5 becomes 13:30. A
    // height that is not a number leaves the last text in place.
    window.m_axTideMouseAction(1.234, 13.5);
    EXPECT_EQ(window.m_pnlCurTime->text(), "13:30");
    EXPECT_EQ(window.m_pnlCurTide->text(), "1.23 m.");
    window.m_axTideMouseAction(NAN, 13.5);  // nothing to show
    EXPECT_EQ(window.m_pnlCurTide->text(), "1.23 m.");
}

TEST_F(TideWinTest, NoPortShowsNothingAndHidingLetsThePortGo)
{
    window.ShowPort(nullptr);
    EXPECT_FALSE(window.isVisible());
    int released = 0;
    window.OnHidden = [&] { ++released; };
    std::weak_ptr<ITidesPort> held;
    {
        // The test's own pointer ends with this block, so afterwards only the window can keep the
        // port alive. The weak pointer then shows that hiding released it.
        auto port = Port(0);
        held = port;
        window.ShowPort(port);
    }
    EXPECT_FALSE(held.expired());
    window.m_btnClose->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(released, 1);
    EXPECT_TRUE(held.expired());
}

}  // namespace
