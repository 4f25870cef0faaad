// What the navigation input needs of the real main window, fed through the real parser from a
// pseudo-terminal as COM1: targets placed on the window's chart, the gyro and the log steering the
// dead reckoning, DF bearings on a turned chart, the read-outs and boxes the input asks for, the AIS
// sending panel without a transponder, the vessel browser's date, and the TCP feed of a fresh
// installation.
#include <gtest/gtest.h>

#include "core/ui/tests/DemoChartWindow.h"
#include "core/ui/tests/EventLoopWait.h"
#include "core/ui/tests/ProgramProcess.h"
#include "core/ui/tests/ProgramScreen.h"
#include "core/ui/tests/UiTestSupport.h"
#include "core/ui/tests/WindowTicks.h"
#include "navinput/tests/AisTestPayload.h"
#include "navinput/tests/NmeaTestSupport.h"

#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>

#include "chart/ChartEngine.h"
#include "chart/MapView.h"
#include "core/AlarmState.h"
#include "core/Language.h"
#include "core/NavHelpers.h"
#include "core/OwnShipPosition.h"
#include "core/ProgramClock.h"
#include "core/StartupState.h"
#include "core/ToolPalettes.h"
#include "core/ui/ChartInputHooks.h"
#include "core/ui/Controls.h"
#include "navinput/AisDecode.h"
#include "navinput/ComOutThread.h"
#include "navinput/ComPorts.h"
#include "navinput/DepthGrid.h"
#include "navinput/NavRecord.h"
#include "navinput/NmeaParser.h"
#include "navinput/SimTarget.h"
#include "navinput/SentenceHandlers.h"
#include "navinput/TargetTable.h"
#include "navinput/TargetUpdate.h"
#include "navinput/ui/AisDbDlg.h"
#include "navinput/ui/ArpaDlg.h"
#include "navinput/ui/PositionDlg.h"
#include "navinput/ui/SimDlg.h"
#include "navinput/TargetTexts.h"
#include "platform/os/TextCodec.h"
#include "platform/isam/ctree.h"
#include "platform/os/Clock.h"
#include "platform/os/MessageBox.h"
#include "platform/os/testing/PseudoTerminal.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr uint32_t kOwnMmsi = 257999999;

// Degrees as NMEA writes them: "ddmm.mmmm" / "dddmm.mmmm".
std::string NmeaAngle(double degrees, int width)
{
    const double a = std::fabs(degrees);
    const int whole = static_cast<int>(a);
    char text[32];
    std::snprintf(text, sizeof text, "%0*d%07.4f", width, whole, (a - whole) * 60.0);
    return text;
}

// One receiver second at the demo harbour's centre, on course 54.7 at 5.5 knots.
std::string ReceiverSecond(int step)
{
    const LonLat c = DemoPlaces().centre;
    const std::string gga = "GPGGA,1200" + std::string(step % 60 < 10 ? "0" : "") + std::to_string(step % 60) + "," +
                            NmeaAngle(c.lat, 2) + ",N," + NmeaAngle(c.lon, 3) + ",E,1,08,0.9,5.0,M,40.0,M,,";
    return Nmea(gga) + Nmea("GPVTG,054.7,T,050.0,M,005.5,N,010.2,K");
}

// A class A position report `northMiles` north of the demo centre (1/10000 minute units).
std::string VesselReport(uint32_t mmsi, double northMiles, const char* head = "!AIVDM")
{
    const LonLat c = DemoPlaces().centre;
    PositionReport r;
    r.mmsi = mmsi;
    r.lon = std::llround(c.lon * 600000);
    r.lat = std::llround((c.lat + northMiles / 60.0) * 600000);
    r.sog = 0;
    r.cog = 3600;  // no course: not dead-reckoned between reports
    return AisSentence(head, 1, 1, "", "A", r.Payload(), 0) + "\r\n";
}

int SlotOf(int32_t id)
{
    for (int i = 0; i < kTargetSlotCount; ++i)
        if (TargetTable[static_cast<size_t>(i)].TargetId == id) return i;
    return -1;
}

// The main window as the program builds it, its ticks driven by hand on a fake clock, with COM1 a
// pseudo-terminal.
class NavWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = w.form.get();
        ticks.Start(1797325500);  // 15 Dec 2026 09:05:00
        NowSeconds = clock.now;
        ResetNmeaParser();
        NavRecord = TNavRecord{};
        ResetNavRecord();
        ResetSentenceHandlers();
        ResetAisFragments();
        ResetDepthGrid();
        ResetTargetSlots();
        ResetAlarms();
        TakeOneShotMessages();
        SetupImage.Params = TSetupParams{};
        SetupImage.Params.AlarmPort = 255;
        SetupImage.Params.DepthFactor = 1.0f;
        SetupImage.Params.AisRange = 9999;
        SetupImage.Params.Mmsi = static_cast<int32_t>(kOwnMmsi);
        PositionSourcePort = AisPort = -1;
        TargetsEnabled = PositionAlive = 0;
        NewPositionFlag = TargetUpdateFlag = DepthTileChangedFlag = 0;
        SelectedTarget = -1;
        ClockSettingEnabled = 0;
        ChartReady = 1;
        StartupPending = 1;
        SetComDevicePath(0, pty.Path());
        ASSERT_TRUE(OpenComPort(0));
    }
    void TearDown() override
    {
        CloseComPorts();
        SetComDevicePath(0, {});
        ChartReady = 0;
        DeleteChartEngine();
        SetClock(nullptr);
    }

    void Tick(int n = 1) { ticks.Tick(n); }
    void Second(int n = 1) { ticks.Second(n); }
    void Receive(const std::string& text) { ticks.Receive(text); }
    void ReceiveAndTick(const std::string& text)
    {
        Receive(text);
        Tick(3);
    }
    void FixesArrive(const std::string& extra = {})
    {
        for (int s = 0; s < 3; ++s) Receive(ReceiverSecond(s) + extra);
        Tick(10);
        ASSERT_EQ(TargetsEnabled, 1);
    }

    MainWindowFixture w;
    TForm1* form = nullptr;
    FakeClock clock;
    PseudoTerminal pty;
    WindowTicks ticks{[this] { return form; }, clock, pty};
    MessageBoxRecorder boxes;
};

ScreenPoint OnMainChart(const TForm1& form, GeoPoint p)
{
    ScreenPoint s{-9999, -9999};
    MainMapView->GeoToScreen(form.ChartRect, p, &s);
    return s;
}

}  // namespace

// --- targets on the chart --------------------------------------------------------------------------

// Each report puts the target where the window's chart shows its position, so that its symbol, its
// trail and a click on it all meet the target, between full repaints too.
TEST_F(NavWindow, ReportedTargetsStandWhereTheChartShowsThemAndAClickPicksThem)
{
    ASSERT_TRUE(OpenDemoChart(*form, 4));  // 1:10 000: a cable is some 70 pixels
    FixesArrive();
    form->AisBtn->SetDown(true);
    form->Arpa1Btn->SetDown(true);
    struct Report {
        const char* what;
        std::string sentences;
        int32_t id;
    };
    const Report reports[] = {
        {"a new AIS vessel", VesselReport(257000001, 0.2), 257000001},
        {"the vessel's next report", VesselReport(257000001, 0.3), 257000001},
        {"a radar target", Nmea("RATTM,07,0.40,090.0,T,0.0,000.0,T,0.40,0.0,N,BUOY,T,,120003,A"), 7},
    };
    ScreenPoint previous{};
    for (const Report& r : reports) {
        ReceiveAndTick(r.sentences);
        const int slot = SlotOf(r.id);
        ASSERT_GE(slot, 0) << r.what;
        const TTargetRecord& t = TargetTable[static_cast<size_t>(slot)];
        const ScreenPoint expected = OnMainChart(*form, t.Pos);
        EXPECT_EQ(t.ScreenPos, expected) << r.what;
        EXPECT_NE(t.ScreenPos, previous) << r.what << " moved on the chart";
        previous = t.ScreenPos;

        SelectedTarget = -1;
        form->CM93MouseDown(form->CM93, 0, {}, expected.x, expected.y);  // left button
        EXPECT_EQ(SelectedTarget, slot) << "a click on " << r.what;
    }
}

// Several vessels in one read: each of them gets its trail point and its place on the chart, not
// only the last one the pass updated.
TEST_F(NavWindow, EveryTargetOfOneReadGetsItsTrailPoint)
{
    ASSERT_TRUE(OpenDemoChart(*form, 4));
    FixesArrive();
    form->AisBtn->SetDown(true);
    const uint32_t vessels[] = {257000011, 257000012, 257000013};
    std::string read;
    for (size_t i = 0; i < std::size(vessels); ++i) read += VesselReport(vessels[i], 0.1 + 0.1 * static_cast<double>(i));
    Receive(read);
    Tick();
    for (uint32_t mmsi : vessels) {
        SCOPED_TRACE(mmsi);
        const int slot = SlotOf(static_cast<int32_t>(mmsi));
        ASSERT_GE(slot, 0);
        const TTargetRecord& t = TargetTable[static_cast<size_t>(slot)];
        EXPECT_EQ(t.TrailCount, 1);
        EXPECT_EQ(t.TrailPos[0], t.Pos);
        EXPECT_EQ(t.ScreenPos, OnMainChart(*form, t.Pos));
    }
}

// A simulated target started two hours ago runs on from where its start puts it, fix after fix; the
// targets' dead reckoning at each fix leaves it there.
TEST_F(NavWindow, ASimulatedTargetStartedInThePastIsDrawnWhereItsRunPutsIt)
{
    ASSERT_TRUE(OpenDemoChart(*form, 12));
    FixesArrive();
    form->Arpa1Btn->SetDown(true);
    const GeoPoint centre = MainMapView->Centre;
    const int slot = PlaceSimTarget(-1, {180, 3.0f, 2, 0}, centre, NowSeconds);  // 6 miles south now
    ASSERT_GE(slot, 0);
    const TTargetRecord& t = TargetTable[static_cast<size_t>(slot)];
    for (int second = 1; second <= 3; ++second) {
        SCOPED_TRACE(second);
        Receive(ReceiverSecond(2 + second));
        Second();
        double miles = 0.0;
        InvPosComputation(&centre, &t.Pos, &miles, nullptr, 0);
        EXPECT_NEAR(miles, 3.0 * (7200.0 + second) / 3600.0, 0.01);
        EXPECT_EQ(t.ScreenPos, OnMainChart(*form, t.Pos));
        EXPECT_GT(t.ScreenPos.y, form->ChartCentrePoint.y + 100) << "well south of the chart centre";
    }
}

// The target dialog shows a simulated target as it is: where its run has taken it each second, the
// course and speed just given in the simulated-target dialog, and nothing once the target is gone.
TEST_F(NavWindow, TheTargetDialogFollowsTheSimulatedTarget)
{
    ASSERT_TRUE(OpenDemoChart(*form, 12));
    FixesArrive();
    form->Arpa1Btn->SetDown(true);
    TArpaDlg arpaDlg;  // as the program entry makes them
    TSimDlg simDlg;
    const int slot = PlaceSimTarget(-1, {90, 30.0f, 0, 0}, MainMapView->Centre, NowSeconds);
    ASSERT_GE(slot, 0);
    TTargetRecord& t = TargetTable[static_cast<size_t>(slot)];
    SelectedTarget = slot;
    arpaDlg.ShowSelectedTarget();
    ASSERT_TRUE(simDlg.isVisible());
    const auto shown = [](const std::string& text) { return QString::fromStdString(Cp1252ToUtf8(text)); };
    const QString startLon = arpaDlg.txArpaLon->text();

    Second(30);  // a quarter of a mile east
    EXPECT_NE(arpaDlg.txArpaLon->text(), startLon) << "it has moved";
    EXPECT_EQ(arpaDlg.txArpaLon->text(), shown(KinematicsTexts(t).lon));
    EXPECT_EQ(arpaDlg.txArpaLat->text(), shown(KinematicsTexts(t).lat));

    simDlg.edCourse->setText("180");
    simDlg.edSpeed->setText("12.5");
    simDlg.OKBtnClick();
    ASSERT_EQ(t.Course, 180.0f);
    EXPECT_EQ(arpaDlg.txArpaHdg->text(), shown(KinematicsTexts(t).course));
    EXPECT_EQ(arpaDlg.txArpaSog->text(), "12.5");

    t.Age = 172800;  // two days old: freed at the next second
    Second();
    EXPECT_EQ(t.TargetId, -1);
    EXPECT_FALSE(arpaDlg.isVisible()) << "the dialog of a target that is gone closes";
    EXPECT_FALSE(simDlg.isVisible());
}

// A simulated target has no reports: the target dialog still reads its bearing and distance from
// the ship, and follows the target as it runs on.
TEST_F(NavWindow, TheTargetDialogShowsWhereASimulatedTargetIs)
{
    TArpaDlg arpaDlg;  // as the program entry makes it
    ASSERT_TRUE(OpenDemoChart(*form, 12));
    FixesArrive();
    form->Arpa1Btn->SetDown(true);
    const int slot = PlaceSimTarget(-1, {90, 6.0f, 2, 30}, OwnShipPos, NowSeconds);  // 15 miles east now
    ASSERT_GE(slot, 0);
    const TTargetRecord& t = TargetTable[static_cast<size_t>(slot)];
    const auto shown = [](const QLabel* label) { return label->text().section(' ', 0, 0).toDouble(); };
    // Bearing and distance from the ship as the read-outs measure them (the cursor's EBL and VRM).
    const auto measured = [&] {
        double miles = 0.0, bearing = 0.0;
        BearingDistance(&miles, &bearing, OwnShipPos, t.Pos);
        return std::pair{bearing, miles};
    };
    struct Step {
        int seconds;   // the clock moves on this far before the housekeeping tick
        double miles;  // then the target is this far east of the ship
    } const steps[] = {{1, 15.0}, {3600, 21.0}};
    bool selected = false;
    int second = 3;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.miles);
        clock.Advance(s.seconds - 1);
        Receive(ReceiverSecond(second++));
        Second();
        if (!selected) {
            form->CM93MouseDown(form->CM93, 0, {}, t.ScreenPos.x, t.ScreenPos.y);  // left button
            ASSERT_EQ(SelectedTarget, slot);
            ASSERT_TRUE(arpaDlg.isVisible());
            selected = true;
        }
        const auto [bearing, miles] = measured();
        ASSERT_NEAR(miles, s.miles, 0.05);
        EXPECT_NEAR(shown(arpaDlg.txArpaBrg), bearing, 0.06);
        EXPECT_NEAR(shown(arpaDlg.txArpaDst), miles, 0.06);
    }
}

// --- dead reckoning --------------------------------------------------------------------------------

struct DeadReckoningCase {
    const char* what;
    std::string sentence;
    int course;  // the dead-reckoning controls after it (54 and 6 from COG 54.7 and SOG 5.5 before)
    int speed;
    double knots;  // the speed the ship goes on with (the log's, else the last SOG)
};

std::string OwnVdoHeading(int heading)
{
    // A report of the own transponder without a position: only its heading counts.
    PositionReport r;
    r.mmsi = kOwnMmsi;
    r.lon = 181 * 600000;
    r.lat = 91 * 600000;
    r.heading = static_cast<uint32_t>(heading);
    return AisSentence("!AIVDO", 1, 1, "", "A", r.Payload(), 0) + "\r\n";
}

void PrintTo(const DeadReckoningCase& c, std::ostream* out) { *out << c.what; }

class DeadReckoning : public NavWindow, public ::testing::WithParamInterface<DeadReckoningCase> {};

// Positions stop: the ship goes on by dead reckoning, on the gyro's heading and at the log's speed
// as they arrive.
TEST_P(DeadReckoning, TheGyroAndTheLogSteerTheShip)
{
    const DeadReckoningCase& c = GetParam();
    SetupImage.Params.AlarmGps = 1;
    FixesArrive();
    Second(7);
    ASSERT_FALSE(form->pnDR->isHidden());
    ASSERT_EQ(form->csDRcrs->value(), 54);
    ASSERT_EQ(form->csDRspd->value(), 6);

    ReceiveAndTick(c.sentence);
    EXPECT_EQ(form->csDRcrs->value(), c.course);
    EXPECT_EQ(form->csDRspd->value(), c.speed);
    EXPECT_FALSE(form->pnDR->isHidden()) << "no position came with it";

    const GeoPoint start{deg2nrm(NavRecord.Longitude), deg2nrm(NavRecord.Latitude)};
    Second(10);
    const GeoPoint end{deg2nrm(NavRecord.Longitude), deg2nrm(NavRecord.Latitude)};
    double distance = 0, bearing = 0;
    InvPosComputation(&start, &end, &distance, &bearing, 0);
    EXPECT_NEAR(distance, 10 * c.knots / 3600.0, 2e-4);
    EXPECT_NEAR(std::fmod(rad2deg(bearing) + 360.0, 360.0), c.course, 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Sensors, DeadReckoning,
    ::testing::Values(DeadReckoningCase{"gyro HDT", Nmea("HEHDT,123.0,T"), 123, 6, 5.5},
                      DeadReckoningCase{"log VHW", Nmea("VWVHW,,T,,M,7.0,N,13.0,K"), 54, 7, 7.0},
                      DeadReckoningCase{"log VBW", Nmea("VWVBW,7.0,0.2,A,,,V"), 54, 7, 7.0},
                      DeadReckoningCase{"own ship data OSD", Nmea("RAOSD,123.0,A,0.0,B,7.0,W,0.0,0.0,N"), 123, 7, 7.0},
                      DeadReckoningCase{"own transponder VDO", OwnVdoHeading(123), 123, 6, 5.5}),
    [](const ::testing::TestParamInfo<DeadReckoningCase>& info) {
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
        return name;
    });

// --- direction finder ------------------------------------------------------------------------------

// A DF bearing is drawn from the ship relative to the screen's up: on a course-up or head-up chart the
// chart's rotation comes off.
TEST_F(NavWindow, DirectionFinderBearingsTurnWithTheChart)
{
    FixesArrive(Nmea("HEHDT,100.0,T"));
    ASSERT_FLOAT_EQ(OwnHeading, 100.0f);
    struct Case {
        int dispMode;  // 0 north up, 1 course up, 2 head up
        const char* sentence;
        int expected;
    } const cases[] = {
        {0, "DFBRG,,,,030.0,T", 30},
        {1, "DFBRG,,,,030.0,T", 290},
        {2, "DFBRG,,,,045.0,R", 45},
    };
    for (const Case& c : cases) {
        form->DispMode->setCurrentIndex(c.dispMode);
        form->DispModeChange(form->DispMode);
        ReceiveAndTick(Nmea(c.sentence));
        EXPECT_EQ(NavRecord.DfBearing, c.expected) << c.sentence << " on display mode " << c.dispMode;
        EXPECT_GT(static_cast<int8_t>(NavRecord.DfValid), 0);
    }
}

// --- what the input shows --------------------------------------------------------------------------

// The sounder falls silent long enough for the read-out to show "---"; when it reports the same depth
// again, the depth is shown again.
TEST_F(NavWindow, TheDepthReadoutComesBackWithTheSounder)
{
    ReceiveAndTick(Nmea("SDDPT,12.3,0.0"));
    ASSERT_EQ(form->txDpt->text().toStdString(), "12.3");
    Second(21);
    ASSERT_EQ(form->txDpt->text().toStdString(), "---");
    ReceiveAndTick(Nmea("SDDPT,12.3,0.0"));
    EXPECT_EQ(form->txDpt->text().toStdString(), "12.3");
}

// The wind sensor falls silent: once a silent sounder's depth would go, the wind read-out shows
// "---" rather than a wind that may have changed long since; the next wind sentence shows it again.
TEST_F(NavWindow, TheWindReadoutGoesBlankWhenTheWindStops)
{
    const QString degrees = QString(" ") + QChar(0xB0);
    ReceiveAndTick(Nmea("WIMWV,045.0,T,7.5,M,A"));
    Second();
    ASSERT_EQ(form->txWndSpd->text().toStdString(), "7.5");
    Second(9);
    EXPECT_EQ(form->txWndSpd->text().toStdString(), "7.5") << "a wind of ten seconds ago is still the wind";
    Second(11);
    EXPECT_EQ(form->txWndSpd->text().toStdString(), "---");
    EXPECT_EQ(form->txWndDir->text().toStdString(), "---");
    EXPECT_FALSE(form->WindPanel->isHidden());
    ReceiveAndTick(Nmea("WIMWV,045.0,T,7.5,M,A"));
    Second();
    EXPECT_EQ(form->txWndSpd->text().toStdString(), "7.5");
    EXPECT_EQ(form->txWndDir->text(), "045" + degrees);
}

// Track, depth and wind read-outs stand one below the other, the mini chart below the lowest.
TEST_F(NavWindow, TheReadoutsStandAboveTheMiniChart)
{
    ReceiveAndTick(Nmea("SDDPT,12.3,0.0") + Nmea("WIMWV,045.0,T,12.5,N,A"));
    Second();
    ASSERT_FALSE(form->DepthPanel->isHidden());
    ASSERT_FALSE(form->WindPanel->isHidden());
    int bottom = form->CursPanel->geometry().bottom();
    for (const QWidget* panel : {static_cast<QWidget*>(form->TrackPanel), static_cast<QWidget*>(form->DepthPanel),
                                 static_cast<QWidget*>(form->WindPanel)}) {
        if (panel->isHidden()) continue;
        EXPECT_GT(panel->y(), bottom) << panel->objectName().toStdString() << " below the one above";
        bottom = panel->geometry().bottom();
    }
    EXPECT_GT(form->CM93mini->y(), bottom) << "the mini chart covers no read-out";
}

// The ship turns in a wind of steady speed: the direction read-out follows the heading though the
// speed read-out stays the same.
TEST_F(NavWindow, TheWindDirectionFollowsTheHeadingAtASteadySpeed)
{
    FixesArrive();
    struct Case {
        const char* heading;
        const char* direction;
    } const cases[] = {
        {"090.0", "178"},
        {"270.0", "358"},
        {"000.0", "088"},
    };
    int step = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        // The gyro's heading, taken with the next fix; then 7.5 m/s from 88° off the bow.
        ReceiveAndTick(Nmea("HEHDT," + std::string(c.heading) + ",T") + ReceiverSecond(step++) +
                       Nmea("WIMWV,088.0,T,7.5,M,A"));
        Second();
        EXPECT_EQ(form->txWndSpd->text().toStdString(), "7.5");
        EXPECT_EQ(form->txWndDir->text(), QString::fromLatin1(c.direction) + " " + QChar(0xB0));
    }
}

// The transponder reports a message it could not deliver: the user is told once the tick is over.
TEST_F(NavWindow, AFailedAisDeliveryIsReported)
{
    SetupImage.Params.AisWarnings = 1;
    ReceiveAndTick(Nmea("AIABK,244123456,A,6,1,1"));
    ASSERT_TRUE(WaitUntil([&] { return !boxes.boxes.empty(); }, 2000));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "Send AIS message");
    EXPECT_EQ(boxes.boxes[0].text, "to MMSI 244123456 unsuccessful");
    EXPECT_EQ(boxes.boxes[0].style & MB_ICONMASK, MB_ICONEXCLAMATION);
}

// --- AIS sending -----------------------------------------------------------------------------------

// A text typed before any transponder has been heard cannot go out: the user is told and the text
// stays; once the transponder reports, the same text is sent.
TEST_F(NavWindow, AnAisTextWaitsForATransponder)
{
    TArpaDlg arpaDlg;  // as the program entry makes it
    FixesArrive();
    ReceiveAndTick(VesselReport(257000001, 0.2));
    const int slot = SlotOf(257000001);
    ASSERT_GE(slot, 0);
    SelectedTarget = slot;
    arpaDlg.ShowSelectedTarget();
    arpaDlg.btnMess->SetDown(true);
    arpaDlg.btnMessClick();
    arpaDlg.btnNewClick();
    EXPECT_EQ(arpaDlg.cmbMess->currentText().toStdString(), "Message to 257000001") << "the target's MMSI, its AIS panel never opened";
    arpaDlg.memoTxt->setPlainText("KEEP CLEAR");

    arpaDlg.btnSendClick();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "Send AIS message");
    EXPECT_NE(boxes.boxes[0].text.find("transponder"), std::string::npos) << boxes.boxes[0].text;
    EXPECT_EQ(OneShotMessagesPending(), 0u);
    EXPECT_EQ(arpaDlg.memoTxt->toPlainText().toStdString(), "KEEP CLEAR");
    EXPECT_EQ(arpaDlg.height(), arpaDlg.FullHeight) << "the message panel stays open";

    ReceiveAndTick(OwnVdoHeading(90));
    ASSERT_EQ(AisPort, 0);
    arpaDlg.btnSendClick();
    EXPECT_EQ(boxes.boxes.size(), 1u);
    const std::vector<std::string> sent = TakeOneShotMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].rfind("!AIABM,1,1,", 0), 0u) << sent[0];
}

// --- the pointer and the position dialog -----------------------------------------------------------

// Before asking whether to copy the route the pointer is parked by the box's OK button, so a user
// with a trackball finds it there.
TEST_F(NavWindow, ThePointerIsParkedWhereTheWindowAsks)
{
    QCursor::setPos(0, 0);
    boxes.answers.push_back(IDCANCEL);
    form->RtCopyExecute(nullptr);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(QCursor::pos(), form->CM93->mapToGlobal(QPoint(form->CM93->width() / 2 + 30, form->CM93->height() / 2 + 55)));
}

// After a point was placed or moved on the chart the position dialog, when it shows, takes the keys.
TEST_F(NavWindow, ThePositionDialogTakesTheFocusWhenShown)
{
    TPositionDlg positionDlg(form);  // as the program entry makes it
    ASSERT_TRUE(ChartInputHooks.focusPositionDialog);
    positionDlg.show();
    QApplication::setActiveWindow(form);
    ChartInputHooks.focusPositionDialog();
    EXPECT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == &positionDlg; }, 2000));
    positionDlg.hide();
    QApplication::setActiveWindow(form);
    ChartInputHooks.focusPositionDialog();
    EXPECT_EQ(QApplication::activeWindow(), form) << "a hidden dialog takes nothing";
}

// The red cross of the position dialog stands at the entered position exactly while the dialog is
// open: it comes with the dialog and goes with it, without waiting for the chart to move.
TEST_F(NavWindow, ThePositionCrossComesAndGoesWithTheDialog)
{
    ASSERT_TRUE(OpenDemoChart(*form, 7));
    ASSERT_TRUE(SetObjectColourTable(0));  // the day palette's object colours: the cross is red
    TPositionDlg positionDlg(form);  // as the program entry makes it
    Tick(3);
    const QPoint centre(form->ChartCentrePoint.x, form->ChartCentrePoint.y);
    const auto red = [&] { return CountPixels(form->ScreenBitmap, centre, 22, IsOverlayRed); };
    const int before = red();
    form->btnPositionClick(form->btnPosition);
    ASSERT_TRUE(positionDlg.isVisible());
    Tick(3);
    EXPECT_GT(red(), before + 60) << "the cross shows with the dialog";
    form->btnPositionClick(form->btnPosition);
    ASSERT_FALSE(positionDlg.isVisible());
    Tick(3);
    EXPECT_EQ(red(), before) << "the cross goes with the dialog";
}

// --- the vessel browser ----------------------------------------------------------------------------

// The recording time on the "Show" button is a long date: the whole of it shows.
TEST_F(NavWindow, TheVesselBrowserShowsTheWholeRecordingDate)
{
    ReplayFolder = ProgramFolder / "Replay";
    fs::create_directories(ReplayFolder);
    ASSERT_EQ(CtreeStd().InitISAM(18, 15, 8), kIsamOk);
    ASSERT_EQ(CtreeStd().CreateFileSet(AisInfoFileDef(ReplayFolder, false)), kIsamOk);
    TAisInfoRecord r;
    r.Static.Mmsi = 257000001;
    std::snprintf(r.Static.Name, sizeof r.Static.Name, "NORDLYS");
    r.Static.TimeRecorded = 1790812740;  // Wednesday 30 September 2026 23:59
    const auto bytes = EncodeAisInfoRecord(r);
    ASSERT_EQ(CtreeStd().AddRecord(kAisInfoDataFile, bytes.data(), bytes.size()), kIsamOk);

    TAisDbDlg* d = AisDbDlgForm();
    d->show();
    d->udSeekChangingEx(TUpDown::Up);
    const QString text = d->btnShow->text();
    EXPECT_TRUE(text.contains("Wednesday") && text.contains("September") && text.endsWith("23:59")) << text.toStdString();
    EXPECT_LE(d->btnShow->fontMetrics().horizontalAdvance(text) + 8, d->btnShow->width()) << text.toStdString();
    EXPECT_LE(d->btnShow->geometry().right(), d->width()) << "the button lies inside the dialog";
    d->hide();
    CtreeStd().CloseISAM();
}

// A stored MMSI or IMO number of ten digits (the fields carry 30 bits) shows whole, and the next step
// goes on from that vessel, not from a number cut short.
TEST_F(NavWindow, TheVesselBrowserShowsTenDigitNumbersWhole)
{
    ReplayFolder = ProgramFolder / "Replay";
    fs::create_directories(ReplayFolder);
    ASSERT_EQ(CtreeStd().InitISAM(18, 15, 8), kIsamOk);
    ASSERT_EQ(CtreeStd().CreateFileSet(AisInfoFileDef(ReplayFolder, false)), kIsamOk);
    for (const uint32_t mmsi : {257000001u, 1000000005u, 1073741823u}) {
        TAisInfoRecord r;
        r.Static.Mmsi = mmsi;
        r.Static.Imo = mmsi == 1000000005u ? 1073741823u : 0u;
        std::snprintf(r.Static.Name, sizeof r.Static.Name, "V%u", mmsi);
        const auto bytes = EncodeAisInfoRecord(r);
        ASSERT_EQ(CtreeStd().AddRecord(kAisInfoDataFile, bytes.data(), bytes.size()), kIsamOk);
    }
    TAisDbDlg* d = AisDbDlgForm();
    d->show();
    d->edMmsiClick();  // stepping in MMSI order
    d->udSeekChangingEx(TUpDown::Up);
    EXPECT_EQ(d->edMmsi->text(), "257000001");
    d->udSeekChangingEx(TUpDown::Up);
    EXPECT_EQ(d->edMmsi->text(), "1000000005");
    EXPECT_EQ(d->edImo->text(), "1073741823");
    d->udSeekChangingEx(TUpDown::Up);
    EXPECT_EQ(d->edMmsi->text(), "1073741823") << "the next vessel after the one shown";
    d->hide();
    CtreeStd().CloseISAM();
}

// --- the TCP feed of a fresh installation ----------------------------------------------------------

// A fresh installation whose MarivoV3.ini names a TCP feed connects to it at its first start.
TEST(FreshInstallTcp, TheFeedTheIniNamesIsConnectedAtTheFirstStart)
{
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(server, 1), 0);
    socklen_t length = sizeof address;
    ::getsockname(server, reinterpret_cast<sockaddr*>(&address), &length);

    ProgramProcess program("freshtcp");
    program.Write("Startup.ini", "[Control]\r\nSetClock=0\r\n");
    program.Write("MarivoV3.ini", "[PortActive]\r\nIP=1\r\n[TCP/IP]\r\nAdr=127.0.0.1\r\nPort=" +
                                      std::to_string(ntohs(address.sin_port)) + "\r\n");
    ASSERT_GT(program.Start({"/NOSPLASH"}), 0);
    pollfd waiting{server, POLLIN, 0};
    EXPECT_EQ(::poll(&waiting, 1, 25000), 1) << "no connection from the program";
    ::close(server);
}
