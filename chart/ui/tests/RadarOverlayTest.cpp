// The radar overlay in the main window over the demo chart, with radar video streamed over UDP on
// the loopback interface: the radar button starts it, the echoes land on the chart's radar layer
// at the pixels the chart view gives the echo's range and bearing from the antenna, in the chosen
// colour; the control strip's range choices and opacity; and without video the button reports the
// failure and stays up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>

#include <arpa/inet.h>
#include <atomic>
#include <limits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "chart/ChartEngine.h"
#include "chart/MapManager.h"
#include "chart/MapView.h"
#include "chart/RadarManager2.h"
#include "chart/ui/RadarOverlay.h"
#include "chart/ui/RadarWindows.h"
#include "core/OwnShipPosition.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/ui/Controls.h"
#include "core/ui/tests/UiTestSupport.h"
#include "navinput/NmeaParser.h"
#include "navinput/SentenceHandlers.h"
#include "platform/chartengine/tools/DemoCells.h"
#include "platform/geodesy/cmgbase.h"
#include "platform/os/MessageBox.h"
#include "platform/radar/RpIni.h"
#include "platform/radar/SyntheticSweep.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr double kPi = 3.14159265358979323846;

// Both helpers are checked as plain functions, with no window or radar manager; the case that
// fails is named by the streamed inputs.
TEST(RadarStrip, ChartRangeIsTakenInSixtyFourBitsAndOpacityFollowsThePalette)
{
    struct RangeCase {
        int32_t scale;
        int16_t monitor;
        double metres;
    };
    // The metres equal scale x monitor x 0.014: 10000 x 19 x 0.014 = 2660. The second and third
    // products, 3.2e9 and 2.4e9, exceed the signed 32-bit maximum of 2147483647, so a
    // multiplication in int32_t would overflow before the factor is applied.
    for (const RangeCase& c : {RangeCase{10000, 19, 2660}, RangeCase{100000000, 32, 44800000}, RangeCase{20000000, 120, 33600000}})
        EXPECT_NEAR(ChartFollowingRange(c.scale, c.monitor), c.metres, 1e-6) << c.scale << " x " << c.monitor;
    struct AlphaCase {
        int position, palette, alpha;
    };
    // With palette 0 the values fit 255 x (20 - position) / 20 with the fraction dropped: 12 gives
    // 102, 15 gives 63 (63.75) and 3 gives 216 (216.75). Higher palettes lower the alpha further,
    // position 3 falling to 65 with palette 4.
    for (const AlphaCase& c : {AlphaCase{12, 0, 102}, AlphaCase{3, 4, 65}, AlphaCase{15, 0, 63}, AlphaCase{3, 0, 216}, AlphaCase{12, 2, 81}})
        EXPECT_EQ(RadarOverlayAlpha(c.position, c.palette), c.alpha) << c.position << "/" << c.palette;
}

// Binds to port 0, so the system picks an unused port, and getsockname reads back which one. The
// socket is closed again so that a receiver can bind the number.
uint16_t FreeUdpPort()
{
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    close(s);
    return ntohs(a.sin_port);
}

class RadarOverlay : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget, so this precedes the creation
        // of the form.
        TestApplication();
        ProgramFolder = MARIVO_RUN_DIR;
        ScreenWidth = 1280;
        ScreenHeight = 1024;
        SetSetupDefaults();
        port = FreeUdpPort();
        std::filesystem::create_directories(folder.Path() / "program" / "RPFiles");
        // Binary mode keeps the \r\n line ends as written on every platform. The port must be
        // chosen by now, since the file and the sender have to agree on it.
        std::ofstream(folder.Path() / "program" / "RPFiles" / "Rp.ini", std::ios::binary)
            << "[Video]\r\nAddress=127.0.0.1\r\nPort=" << port << "\r\nWaitMs=1000\r\n[Radar]\r\nnMaxRange=10\r\n[Server]\r\nnRPScaleMax=1\r\n";
        SetRpIniFolders(folder.Path() / "program", folder.Path() / "user");

        form = std::make_unique<TForm1>();
        Form1 = form.get();
        TheMapManager = new MapManager;
        ASSERT_EQ(TheMapManager->Init(1), 1);
        MainMapView = new MapView;
        ASSERT_EQ(MainMapView->Init(0, TheMapManager), 1);
        const LonLat c = DemoPlaces().centre;
        centre = GeoPoint{deg2nrm(c.lon), deg2nrm(c.lat)};
        MainMapView->SetCenter(&centre);
        MainMapView->SetScale(50000);
        // A turned chart makes the echo checks cover the view's rotation as well as its scale and
        // centre.
        MainMapView->DeviceTransform->SetRotation(20);
        form->ScaleDenominator = 50000;
        form->CM93->resize(kWidth, kHeight);
        form->ChartRect = {0, 0, kWidth, kHeight};
        form->RadarBitmap = QImage(kWidth, kHeight, QImage::Format_RGB32);
        // White stands for "no echo" in this bitmap; EchoAt relies on it.
        form->RadarBitmap.fill(Qt::white);
        // Antenna and chart centre coincide, so EchoAt can measure range and bearing from the same
        // point.
        RadarAntennaPos = centre;
        OwnHeading = 50.0f;

        RadarOverlayEnabled = 1;
        InstallRadarOverlay(form.get());
        // The overlay has to be installed first, because the test creates the manager through the
        // hook table.
        ChartEngineHooks.createRadarManager();
        ASSERT_NE(TheRadarManager, nullptr) << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);
    }
    // Googletest runs this even when an ASSERT in SetUp stopped it halfway, so the hook may still
    // be empty and the pointers null.
    void TearDown() override
    {
        // The sender loop ends on this flag. It must be joined before the fixture goes, since
        // destroying a joinable std::thread terminates the program; a test that never called
        // Stream has nothing to join.
        sending = false;
        if (sender.joinable()) sender.join();
        // Called before the hook table is cleared below, which would lose the function.
        if (ChartEngineHooks.deleteRadarManager) ChartEngineHooks.deleteRadarManager();
        RemoveRadarOverlay();
        ChartEngineHooks = {};
        delete MainMapView;
        MainMapView = nullptr;
        delete TheMapManager;
        TheMapManager = nullptr;
        form.reset();
        SetRpIniFolders({}, {});
    }
    // Streams a sector of echoes 2 000 m out, 100..110 degrees off the bow, until the test ends.
    void Stream()
    {
        // Set before the thread starts; otherwise the loop could read false and end without
        // sending.
        sending = true;
        sender = std::thread([this] {
            TSyntheticSweep sweep;
            sweep.spokes = 1024;
            sweep.cells = 600;
            sweep.rangeMetres = 2700;  // short pulse: up to 1.5 nautical miles
            sweep.ringMetres = 2000;
            // A cell covers 2700 / 600 = 4.5 m, so the ring is about nine cells deep.
            sweep.ringWidthMetres = 40;
            sweep.sectorFrom = 100;
            sweep.sectorTo = 110;
            const int s = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(port);
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            for (uint32_t n = 0; sending; ++n) {
                const auto d = sweep.Spoke(static_cast<int>(n % 1024), n);
                sendto(s, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
                // Sixteen pauses in a turn of 1024 spokes stretch it to at least 32 ms, so the
                // datagrams do not all arrive in one burst.
                if (n % 64 == 63) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            close(s);
        });
    }
    // Keeps the Qt event loop turning for the whole time given, so that timers and queued calls of
    // the overlay run in the test's thread. It does not return early when an echo appears.
    void RunEvents(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Whether the radar layer has an echo within 2 pixels of the chart pixel of the point
    // `metres` from the antenna at a true bearing; its colour, white when none.
    QRgb EchoAt(double trueBearing, double metres) const
    {
        GeoPoint p;
        // The bearing goes in as radians and the distance as nautical miles: 2000 m becomes about
        // 1.08.
        DirPosComputation(&centre, &p, trueBearing * kPi / 180.0, metres / 1852.0, 0);
        ScreenPoint s;
        EXPECT_EQ(MainMapView->GeoToScreen(form->ChartRect, p, &s), 1);
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const QRgb c = form->RadarBitmap.pixel(s.x + dx, s.y + dy);
                // The mask drops the alpha byte, so the comparison is on colour alone.
                if ((c & 0xFFFFFF) != 0xFFFFFF) return c;
            }
        return qRgb(255, 255, 255);
    }

    MessageBoxRecorder boxes;
    TempProgramFolder folder;
    std::unique_ptr<TForm1> form;
    GeoPoint centre{};
    uint16_t port = 0;
    // Atomic because the test's thread writes it while the sender thread reads it.
    std::atomic<bool> sending{false};
    std::thread sender;
};

}  // namespace

TEST_F(RadarOverlay, StreamedEchoesLieOnTheChartWhereTheirBearingAndRangeAre)
{
    Stream();
    // The button state is set before the call: RadarExecute starts the radar with the button down
    // and stops it with the button up.
    form->RadarBtn->SetDown(true);
    form->RadarExecute(form->RadarBtn);
    // The message is evaluated on failure alone, when the list has at least one box, so the index
    // is valid.
    ASSERT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    ASSERT_EQ(TheRadarManager->m_bRunning, 1);
    // The form is never shown here, so isVisible would be false; isVisibleTo asks whether the
    // layer would show along with the form.
    EXPECT_TRUE(Radar->isVisibleTo(form.get()));
    EXPECT_TRUE(Radar->testAttribute(Qt::WA_TransparentForMouseEvents)) << "the chart keeps every click";
    EXPECT_EQ(Radar->parentWidget(), form->CM93);
    RunEvents(700);
    // 105 degrees off the bow of a ship heading 50: true bearing 155.
    const QRgb echo = EchoAt(155, 2000);
    EXPECT_NE(echo & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_GT(qGreen(echo), 0);
    EXPECT_EQ(qRed(echo), 0);
    // Three places that must stay blank: the opposite bearing, half the range, and 105, where the
    // echo would lie if the heading were taken as 0.
    EXPECT_EQ(EchoAt(335, 2000) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(EchoAt(155, 1000) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(EchoAt(105, 2000) & 0xFFFFFF, 0xFFFFFFu) << "the heading counts";
    EXPECT_EQ(RadarCtrl->txPulse->text(), QStringLiteral("SP"));

    // Red, and a ship turned to 140.
    RadarCtrl->RedClick();
    OwnHeading = 140.0f;
    // Passes the new heading on. The echo moves to 140 + 105 = 245, and the old place at 155 must
    // be blank again.
    SendRadarPosition();
    RunEvents(400);
    EXPECT_GT(qRed(EchoAt(245, 2000)), 0);
    EXPECT_EQ(EchoAt(155, 2000) & 0xFFFFFF, 0xFFFFFFu);

    form->RadarBtn->SetDown(false);
    form->RadarExecute(form->RadarBtn);
    EXPECT_EQ(TheRadarManager->m_bRunning, 0);
    EXPECT_FALSE(Radar->isVisibleTo(form.get()));
    EXPECT_FALSE(RadarCtrl->isVisible());
}

TEST_F(RadarOverlay, StripRangeChoicesReachTheRadar)
{
    Stream();
    form->RadarBtn->SetDown(true);
    form->RadarExecute(form->RadarBtn);
    ASSERT_EQ(TheRadarManager->m_bRunning, 1);
    SetupImage.Params.MonitorSize = 19;
    form->ScaleDenominator = 10000;
    // Selects a row and calls the click handler directly, as no mouse is involved, then returns
    // the range the manager holds afterwards.
    auto pick = [&](int row) {
        RadarCtrl->lbRange->setCurrentRow(row);
        RadarCtrl->lbRangeClick();
        return TheRadarManager->m_dRange;
    };
    // Row 0 follows the chart: 10000 x 19 x 0.014 = 2660 m. Rows from 2 on are checked through the
    // first entry of the manager's range table.
    EXPECT_NEAR(pick(0), 2660, 1e-6);
    EXPECT_NEAR(pick(2), TheRadarManager->m_Ranges[0], 1e-9);
    RsdSeen = 0;
    EXPECT_NEAR(pick(1), 2660, 1e-6) << "'- - -' behaves as the chart";
    EXPECT_EQ(RadarCtrl->lbRange->currentRow(), 0);
    RsdSeen = 1;
    RadarRangeScale = 1.5f;
    // With RSD data seen, row 1 takes its range from RadarRangeScale, here about 2777.78 m for
    // each unit.
    EXPECT_NEAR(pick(1), 4166.67, 0.01);
    // NaN compares false with everything, so a check for "zero or less" would let it through; it
    // needs its own case.
    for (const float scale : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
        RadarRangeScale = scale;
        // Emptied before each pick, so an error text found afterwards comes from that pick.
        TheRadarManager->m_strLastError.clear();
        EXPECT_NEAR(pick(1), 2660, 1e-6) << "an RSD without a range scale leaves the chart's range, scale " << scale;
        EXPECT_EQ(TheRadarManager->m_strLastError, "") << scale;
    }
    RadarRangeScale = 1.5f;
    EXPECT_EQ(RadarCtrl->btRange->text(), QStringLiteral("- - -")) << "the list was built before radar data came";
    // With this flag set, ApplyRange moves the selection from row 1 back to the chart's row,
    // although the range scale is usable again.
    FollowRadarOrientation = 1;
    RadarCtrl->ApplyRange();
    EXPECT_EQ(RadarCtrl->lbRange->currentRow(), 0);
    EXPECT_EQ(RadarCtrl->btRange->text(), QStringLiteral("Chart"));
    FollowRadarOrientation = 0;

    // A stored gain of 0 shows the gain bar at its end and sends gain 51.
    SetupImage.Params.RadarGain = 0;
    // Hiding first makes show a real change of state, on which the strip takes up the stored gain.
    RadarCtrl->hide();
    RadarCtrl->show();
    EXPECT_EQ(RadarCtrl->tbGain->value(), 48);
    EXPECT_EQ(TheRadarManager->m_nGain, 51);
}

// Stream is not called, so nothing is sent to the port named in Rp.ini.
TEST_F(RadarOverlay, WithoutVideoTheButtonReportsAndStaysUp)
{
    form->RadarBtn->SetDown(true);
    form->RadarExecute(form->RadarBtn);
    // ASSERT, because the next checks index the first box.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "Radar Error");
    EXPECT_EQ(boxes.boxes[0].text, "<RadarManager::Start()> ICMRadar->Start failed. (80004005) no radar video on 127.0.0.1:" +
                                       std::to_string(port));
    // The test pressed the button and never raised it, so the failed start must have done so.
    EXPECT_FALSE(form->RadarBtn->Down());
    EXPECT_EQ(TheRadarManager->m_bRunning, 0);
    EXPECT_FALSE(Radar->isVisibleTo(form.get()));
}
