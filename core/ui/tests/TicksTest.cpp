// The two ticks of the main window driven by a fake clock, with real input: a pseudo-terminal as
// COM1 read through the serial port layer, and a loopback TCP server for the TCP input.
#include <gtest/gtest.h>

#include "navinput/tests/NmeaTestSupport.h"
#include "core/ui/tests/EventLoopWait.h"

#include "platform/os/testing/PseudoTerminal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <pty.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/AlarmState.h"
#include "core/HousekeepingTick.h"
#include "core/Language.h"
#include "core/MainTick.h"
#include "core/NoticeLine.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/ui/Controls.h"
#include "core/ui/tests/UiTestSupport.h"
#include "core/ui/tests/WindowTicks.h"
#include "navinput/ComOutThread.h"
#include "navinput/ComPorts.h"
#include "navinput/DepthGrid.h"
#include "navinput/NavRecord.h"
#include "navinput/NmeaParser.h"
#include "navinput/TargetTable.h"
#include "navinput/ui/TcpInputClient.h"
#include "platform/os/Clock.h"
#include "platform/os/Sound.h"
#include "userdata/DepthTile.h"
#include "userdata/WaypointTable.h"

namespace fs = std::filesystem;

namespace {

// One second of a receiver: position (48°07.038' N 11°31.000' E, the latitude minutes moved on by
// `step` thousandths), quality, satellites; then course 54.7° and speed 5.5 knots.
std::string ReceiverSecond(int step = 0, int quality = 1, int satellites = 8)
{
    char gga[128];
    std::snprintf(gga, sizeof gga, "GPGGA,0905%02d,48%06.3f,N,01131.000,E,%d,%02d,0.9,545.4,M,46.9,M,,", step % 60,
                  7.038 + step * 0.001, quality, satellites);
    return Nmea(gga) + Nmea("GPVTG,054.7,T,034.4,M,005.5,N,010.2,K");
}

QString Utf8(const char* cp1252Bytes)
{
    std::string out;
    for (const char* c = cp1252Bytes; *c; ++c) {
        if (static_cast<unsigned char>(*c) == 0xB0) {
            out += "\xC2\xB0";
        } else {
            out += *c;
        }
    }
    return QString::fromStdString(out);
}

// Counts the sounds the player starts.
class SoundCounter : public SoundOutput {
public:
    explicit SoundCounter(int& count, std::mutex& mutex) : count_(count), mutex_(mutex) {}
    bool Play(const PcmSound&, const std::atomic<bool>&) override
    {
        std::lock_guard lock(mutex_);
        ++count_;
        return true;
    }

private:
    int& count_;
    std::mutex& mutex_;
};

class Ticks : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = w.form.get();
        ticks.Start(1797325500);  // 15 Dec 2026 09:05:00
        ChartReady = 1;
        StartupPending = 1;
        ClockSettingEnabled = 0;
        SetupImage.Params = TSetupParams{};
        SetupImage.Params.AlarmGps = 1;
        SetupImage.Params.AlarmPort = 255;
        SetupImage.Params.DepthFactor = 1.0f;
        for (size_t i = 0; i < NoticeTexts.size(); ++i) NoticeTexts[i] = "S" + std::to_string(i);
        fs::copy_file(fs::path(MARIVO_SOURCE_DIR) / "data" / "alarm.wav", ProgramFolder / "alarm.wav");
        SetSoundOutput(std::make_unique<SoundCounter>(sounds, soundMutex));
        SetAlarmRelayHandler([this](bool closed) { relay.push_back(closed); });
        SetComDevicePath(0, pty.Path());
        ASSERT_TRUE(OpenComPort(0));
    }
    void TearDown() override
    {
        form->TickTrace = nullptr;
        CloseComPorts();
        SetComDevicePath(0, {});
        SetAlarmRelayHandler(nullptr);
        SetSoundOutput(nullptr);
        StopSound();
        SetClock(nullptr);
    }

    void Tick(int n = 1) { ticks.Tick(n); }
    void Second(int n = 1) { ticks.Second(n); }
    void Receive(const std::string& text) { ticks.Receive(text); }
    // A receiver that has delivered fixes until now.
    void FixesArrive()
    {
        for (int s = 0; s < 3; ++s) Receive(ReceiverSecond(s));
        Tick(10);
        ASSERT_EQ(TargetsEnabled, 1);
        ASSERT_EQ(NewPositionFlag, 0);
    }
    int Sounds()
    {
        std::lock_guard lock(soundMutex);
        return sounds;
    }
    QColor NoticeColour() const { return form->Notice->palette().color(QPalette::Window); }
    void Click(QWidget* widget)
    {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &press);
    }

    MainWindowFixture w;
    TForm1* form = nullptr;
    FakeClock clock;
    PseudoTerminal pty;
    WindowTicks ticks{[this] { return form; }, clock, pty};
    std::mutex soundMutex;
    int sounds = 0;
    std::vector<bool> relay;
};

TEST_F(Ticks, FixUpdatesTheReadoutsAndGpsLabels)
{
    EXPECT_FALSE(form->AutoBtn->isEnabled());
    FixesArrive();
    // Thousandths of a minute are truncated: 7.040' read as a float is 7.0399999'.
    EXPECT_EQ(form->txLat->text(), Utf8(" 48\xB0 07.039' N"));
    EXPECT_EQ(form->txLon->text(), Utf8(" 11\xB0 31.000' E"));
    EXPECT_EQ(form->txCOG->text(), Utf8("054.7 \xB0"));
    EXPECT_EQ(form->txSOG->text(), "5.5");
    EXPECT_EQ(form->txHDT->text(), "---    ");
    EXPECT_EQ(form->txSTW->text(), "---");
    EXPECT_EQ(form->txGPS->text(), "GPS");
    EXPECT_EQ(form->txSats->text(), "8 sats");
    EXPECT_EQ(form->txSats->palette().color(QPalette::WindowText), form->palette().color(QPalette::WindowText));
    EXPECT_TRUE(form->AutoBtn->isEnabled());
    EXPECT_TRUE(form->btnMiniAuto->isEnabled());
    EXPECT_TRUE(form->EventMarkBtn->isEnabled());
    EXPECT_TRUE(form->txLat->isEnabled());
    EXPECT_EQ(FixAge, 0);

    // Differential fix a second later: the labels follow within the same tick.
    Receive(ReceiverSecond(3, 2, 9));
    Tick();
    EXPECT_EQ(form->txGPS->text(), "DGPS");
    EXPECT_EQ(form->txSats->text(), "9 sats");
    EXPECT_EQ(form->txLat->text(), Utf8(" 48\xB0 07.040' N"));
}

TEST_F(Ticks, GpsLabelStatesAndColours)
{
    struct Case {
        const char* what;
        uint8_t satellites;
        uint8_t quality;
        uint8_t alive;
        const char* gps;
        const char* sats;
        bool red;
    } cases[] = {
        {"nothing yet", 0, 0, 0, "GPS", "missing", true},
        // Satellites + quality + alive + port is the same for the next two: each still shows as itself.
        {"live, no fix quality", 1, 0, 1, "GPS", "error", true},
        {"live, fix without a count", 0, 1, 1, "GPS", "OK", false},
        {"live GPS", 7, 1, 1, "GPS", "7 sats", false},
        {"live DGPS", 7, 2, 1, "DGPS", "7 sats", false},
        {"clock check due", 255, 1, 1, "GPS", "OK", false},
    };
    PositionSourcePort = 0;
    for (const Case& c : cases) {
        NavRecord.Satellites = c.satellites;
        NavRecord.GpsQuality = c.quality;
        PositionAlive = c.alive;
        Tick();
        EXPECT_EQ(form->txGPS->text(), c.gps) << c.what;
        EXPECT_EQ(form->txSats->text(), c.sats) << c.what;
        const QColor expected = c.red ? QColor(Qt::red) : form->palette().color(QPalette::WindowText);
        EXPECT_EQ(form->txSats->palette().color(QPalette::WindowText), expected) << c.what;
        EXPECT_EQ(form->txGPS->palette().color(QPalette::WindowText), expected) << c.what;
    }
}

TEST_F(Ticks, PositionsStoppingRaiseTheGpsAlarmAfterSixSecondsWithSoundAndFlashingNotice)
{
    FixesArrive();
    Second(6);
    EXPECT_EQ(AlarmActive, 0);
    EXPECT_TRUE(form->pnDR->isHidden());

    Second();  // the 7th second without a fix
    EXPECT_EQ(AlarmKind, akNoGps);
    EXPECT_EQ(relay, std::vector<bool>{true});
    EXPECT_EQ(NoticeColour(), QColor(Qt::red));
    EXPECT_EQ(form->Notice->palette().color(QPalette::WindowText), QColor(Qt::yellow));
    EXPECT_EQ(form->Notice->text(), " No GPS");
    // Large type that still stands clear of the line's edge.
    EXPECT_GE(form->Notice->font().pointSizeF(), 16);
    EXPECT_LE(form->Notice->font().pointSizeF(), 24);
    EXPECT_LE(QFontMetrics(form->Notice->font()).horizontalAdvance(form->Notice->text()),
              form->NoticeTextRoom(form->Notice->font()).width());
    EXPECT_LE(form->NoticeTextRoom(form->Notice->font()).width(), form->Notice->contentsRect().width() - 10);
    EXPECT_TRUE(WaitUntil([&] { return Sounds() == 1; }));
    EXPECT_EQ(form->txLat->text(), "---    ");
    EXPECT_EQ(form->txSOG->text(), "---");
    EXPECT_FALSE(form->AutoBtn->isEnabled());
    EXPECT_EQ(form->txSats->text(), "missing");

    // Dead reckoning starts with the last course and speed.
    EXPECT_FALSE(form->pnDR->isHidden());
    EXPECT_EQ(form->csDRcrs->value(), 54);
    EXPECT_EQ(form->csDRspd->value(), 6);
    // The panel in the warning colour: the position shown is reckoned, not measured.
    EXPECT_EQ(form->pnDR->grab().toImage().pixelColor(2, 24), QColor(255, 176, 0));

    // The text is blanked at the 15th tick of its cycle and comes back with the sound at the 21st.
    Tick(5);
    EXPECT_EQ(form->Notice->text(), "");
    Tick(6);
    EXPECT_EQ(form->Notice->text(), " No GPS");
    EXPECT_TRUE(WaitUntil([&] { return Sounds() == 2; }));

    // A click on the line ends the GPS alarm; the line goes back to its hint.
    Click(form->Notice);
    EXPECT_EQ(AlarmActive, 0);
    EXPECT_EQ(relay, (std::vector<bool>{true, false}));
    Tick();
    EXPECT_EQ(NoticeColour(), form->palette().color(QPalette::Button));
    EXPECT_EQ(form->Notice->font().pointSize(), 8);
    EXPECT_EQ(form->Notice->text(), " S18S19");
    Second(10);
    EXPECT_EQ(AlarmActive, 0) << "the lost position is not announced again";
}

// A receiver that loses its fix often repeats its last position flagged invalid (quality 0 in GGA,
// status V in RMC). That must not hold the ship on the chart or keep the GPS alarm quiet.
class InvalidFixTicks : public Ticks {
protected:
    void ExpectAlarmAfterSixSeconds(const std::function<std::string(int)>& invalidSecond)
    {
        FixesArrive();
        for (int s = 0; s < 6; ++s) {
            Receive(invalidSecond(10 + s));
            Second();
        }
        EXPECT_EQ(AlarmActive, 0);
        Receive(invalidSecond(16));
        Second();  // the 7th second without a valid fix
        EXPECT_EQ(AlarmKind, akNoGps);
        EXPECT_EQ(form->txLat->text(), "---    ");
    }
};

TEST_F(InvalidFixTicks, GgaWithQualityZero)
{
    ExpectAlarmAfterSixSeconds([](int s) { return ReceiverSecond(s, 0); });
}

TEST_F(InvalidFixTicks, RmcWithStatusV)
{
    ExpectAlarmAfterSixSeconds([](int s) {
        char rmc[96];
        std::snprintf(rmc, sizeof rmc, "GPRMC,0905%02d,V,4807.038,N,01131.000,E,005.5,054.7,151226,,", s % 60);
        return Nmea(rmc);
    });
}

TEST_F(Ticks, ReturningFixEndsTheGpsAlarmAndTheDeadReckoning)
{
    FixesArrive();
    Second(7);
    ASSERT_EQ(AlarmKind, akNoGps);
    Second(3);
    EXPECT_EQ(AlarmKind, akNoGps) << "dead-reckoned fixes keep the alarm";

    for (int s = 10; s < 13; ++s) Receive(ReceiverSecond(s));
    Tick(10);
    EXPECT_TRUE(form->pnDR->isHidden());
    EXPECT_EQ(AlarmActive, 0);
    EXPECT_EQ(relay, (std::vector<bool>{true, false}));
    EXPECT_EQ(form->txLat->text(), Utf8(" 48\xB0 07.050' N"));
    EXPECT_TRUE(form->txLat->isEnabled());
    Tick();
    EXPECT_EQ(NoticeColour(), form->palette().color(QPalette::Button));
}

TEST_F(Ticks, DeadReckoningMovesTheShipOnceASecond)
{
    FixesArrive();
    Second(7);
    ASSERT_FALSE(form->pnDR->isHidden());
    const GeoPoint start{deg2nrm(NavRecord.Longitude), deg2nrm(NavRecord.Latitude)};
    Second(10);
    const GeoPoint end{deg2nrm(NavRecord.Longitude), deg2nrm(NavRecord.Latitude)};
    double distance = 0, bearing = 0;
    InvPosComputation(&start, &end, &distance, &bearing, 0);
    EXPECT_NEAR(distance, 10 * 5.5 / 3600.0, 2e-4);
    EXPECT_NEAR(rad2deg(bearing), 54.7, 1.0);
    EXPECT_FALSE(form->txLat->isEnabled()) << "dead-reckoned read-outs are shown dimmed";
}

TEST_F(Ticks, FirstDepthShowsTheDepthPanel)
{
    EXPECT_TRUE(form->DepthPanel->isHidden());
    for (int i = 0; i < 3; ++i) Receive(Nmea("SDDPT,12.34,0.0"));
    Tick(3);
    ASSERT_GT(NavRecord.DepthValid, 0);
    EXPECT_FALSE(form->DepthPanel->isHidden());
    EXPECT_EQ(form->txDpt->text(), "12.3");
    EXPECT_EQ(form->DepthLabel->text(), "mtr.");

    // The sounder falls silent: once its validity has run out the read-out shows no depth.
    Second(30);
    EXPECT_EQ(form->txDpt->text(), "---");
}

TEST_F(Ticks, SoundingsAlongATrackFillTheDepthTile)
{
    DepthRecordingOn = 1;
    SetupImage.Params.ReliefDepthFrom = 0;
    SetupImage.Params.ReliefDepthTo = 0;
    // Northwards at 5.5 knots, about 18 m a second, over 12.3 m of water.
    for (int s = 0; s < 40; ++s) {
        char gga[128];
        std::snprintf(gga, sizeof gga, "GPGGA,0905%02d,48%06.3f,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", s,
                      7.038 + s * 0.01);
        Receive(Nmea(gga) + Nmea("GPVTG,000.0,T,000.0,M,005.5,N,010.2,K") + Nmea("SDDPT,12.3,0.0"));
        Tick();
    }
    EXPECT_EQ(DepthTileEntered, 0) << "the tile entered was taken into memory";
    EXPECT_EQ(DepthTileChangedFlag, 0);
    EXPECT_EQ(DepthTile.Row, DepthLevelState[0].KeyRow);
    EXPECT_EQ(DepthTile.Column, DepthLevelState[0].KeyColumn);
    int filled = 0;
    for (const auto& line : DepthTile.Cells) {
        for (const TDepthCell& cell : line) {
            if (cell.Depth == 0) continue;
            ++filled;
            EXPECT_EQ(cell.Depth, 123);
        }
    }
    EXPECT_GE(filled, 20) << "about 700 m of track in cells of about 5 m";
}

TEST_F(Ticks, TargetsAgeEverySecondAndStandStillWhileAReplayIsPaused)
{
    TTargetRecord& t = TargetTable[42];
    t.TargetId = 7;
    t.Kind = tkRadar;
    t.Status = tsTracked;
    t.Age = 59;
    Second();
    EXPECT_EQ(t.Status, tsTracked);
    Second();
    EXPECT_EQ(t.Status, tsLost);
    form->btnReplay->SetDown(true);
    Second(40);
    EXPECT_EQ(t.TargetId, 7);
    EXPECT_EQ(t.Age, 0);
    form->btnReplay->SetDown(false);
    Second(91);
    EXPECT_EQ(t.TargetId, -1);
}

TEST_F(Ticks, NoticeLooksFollowWhatShows)
{
    AreaWarning = 1;
    DangerAreaCode = 51;
    Tick();
    EXPECT_EQ(NoticeColour(), QColor(Qt::yellow));
    EXPECT_EQ(form->Notice->font().pointSize(), 12);
    EXPECT_EQ(form->Notice->text(), "S31 Fairway ");

    // An alarm over the warning turns the line red at once.
    RaiseAlarm(TAlarmSource::GpsLost);
    Tick();
    EXPECT_EQ(NoticeColour(), QColor(Qt::red));
    EXPECT_EQ(form->Notice->text(), " No GPS");
    ClearAlarm(TAlarmSource::GpsLost);
    Tick();
    EXPECT_EQ(NoticeColour(), QColor(Qt::yellow));
    EXPECT_EQ(form->Notice->text(), "S31 Fairway ");
    EXPECT_TRUE(WaitUntil([&] { return Sounds() == 1; }));

    // A click dismisses the warning.
    Click(form->Notice);
    Tick();
    EXPECT_EQ(NoticeColour(), form->palette().color(QPalette::Button));
    EXPECT_EQ(form->Notice->text(), " S18S19");
}

TEST_F(Ticks, ChartPointerAndHintFollowTheMode)
{
    Tick();
    EXPECT_EQ(form->CM93->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(form->Notice->text(), " S18S19");
    form->QueryBtn->SetDown(true);
    Tick();
    EXPECT_EQ(form->CM93->cursor().shape(), Qt::WhatsThisCursor);
    EXPECT_EQ(form->Notice->text(), " S1S19");
    form->QueryBtn->SetDown(false);
    form->BearingBtn->SetDown(true);
    form->BearingFromPoint = 1;
    Tick();
    EXPECT_EQ(form->CM93->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(form->Notice->text(), " S12S32");

    // A language change rewrites the hint although its number stayed.
    NoticeTexts[12] = "Peiling";
    LastHintNumber = -1;
    Tick();
    EXPECT_EQ(form->Notice->text(), " PeilingS32");
}

TEST_F(Ticks, SettingsAreSavedOnTheHour)
{
    clock.now = 1797335996;  // 11:59:56
    const fs::path image = ProgramFolder / "dta.res";
    Second(3);
    EXPECT_FALSE(fs::exists(image));
    EXPECT_EQ(form->TimeLabel->text(), "15.12.26  11:59");
    Second();  // 12:00:00
    EXPECT_TRUE(fs::exists(image));
    EXPECT_EQ(form->TimeLabel->text(), "15.12.26  12:00");
    fs::remove(image);
    Second(70);
    EXPECT_FALSE(fs::exists(image));
    EXPECT_EQ(form->TimeLabel->text(), "15.12.26  12:01");
}

class TcpTicks : public Ticks {
protected:
    void SetUp() override
    {
        Ticks::SetUp();
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        std::strcpy(SetupImage.Params.TcpHost, "127.0.0.1");
        SetupImage.Params.TcpPort = server.serverPort();
        SetupImage.Params.TcpActive = 1;
        form->ClientSocket1->ApplySettings();
    }
    void HousekeepingSecond()
    {
        clock.Advance(1);
        form->Timer2Timer();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QTcpServer server;
};

TEST_F(TcpTicks, ConnectsEvery31SecondsAndClosesAfter60SecondsWithoutData)
{
    for (int s = 1; s <= 30; ++s) HousekeepingSecond();
    EXPECT_FALSE(WaitUntil([&] { return server.hasPendingConnections(); }, 100));
    HousekeepingSecond();  // 31
    ASSERT_TRUE(WaitUntil([&] { return server.hasPendingConnections(); }));
    QTcpSocket* peer = server.nextPendingConnection();
    ASSERT_TRUE(WaitUntil([] { return TcpConnected == 1; }));

    // Sentences over TCP become fixes in the main tick.
    const std::string sent = ReceiverSecond(0) + ReceiverSecond(1) + ReceiverSecond(2);
    peer->write(QByteArray::fromStdString(sent));
    peer->flush();
    ASSERT_TRUE(WaitUntil([&] { return TcpReceiveText.size() >= sent.size(); }));
    Tick();
    EXPECT_EQ(TargetsEnabled, 1);
    EXPECT_EQ(PositionSourcePort, kTcpInputPort);
    EXPECT_EQ(form->txLat->text(), Utf8(" 48\xB0 07.039' N"));

    // Sentences the output worker left for the TCP connection go out with the next main tick.
    ASSERT_TRUE(QueueTcpOutput("!AIVDO,1,1,,A,B,0*00\r\n"));
    Tick();
    ASSERT_TRUE(WaitUntil([&] { return peer->bytesAvailable() > 0; }));
    EXPECT_EQ(peer->readAll().toStdString(), "!AIVDO,1,1,,A,B,0*00\r\n");

    for (int s = 32; s <= 91; ++s) HousekeepingSecond();
    EXPECT_EQ(TcpConnected, 1) << "60 silent seconds are allowed";
    HousekeepingSecond();  // 92: the 61st silent second
    EXPECT_EQ(TcpConnected, 0);
    EXPECT_TRUE(WaitUntil([&] { return peer->state() == QAbstractSocket::UnconnectedState; }));
    HousekeepingSecond();  // 93: the next connect window
    EXPECT_TRUE(WaitUntil([&] { return server.hasPendingConnections(); }));
}

TEST_F(Ticks, OneTickWithAFixRunsItsStepsInOrder)
{
    // Following a route, targets shown: the fix's route monitoring and target dead reckoning run.
    RouteId = 5;
    RouteMode = kRouteModeFollowing;
    WaypointCount = 2;
    WaypointTable[0].Pos = {deg2nrm(11.5), deg2nrm(48.0)};
    WaypointTable[1].Pos = {deg2nrm(11.6), deg2nrm(48.3)};
    CurrentWaypoint = 1;
    form->AisBtn->SetDown(true);
    Receive(ReceiverSecond(0) + ReceiverSecond(1));
    Tick(10);
    Receive(ReceiverSecond(2).substr(0, 70));  // the GGA of the next second: one fix
    std::vector<std::string> steps;
    form->TickTrace = [&](const char* step) { steps.emplace_back(step); };
    Tick();
    const std::vector<std::string> expected = {
        "EdgePan", "ServeRepaintRequests", "StartRequestedRoute",
        "WriteGpsLabels", "PumpInput",
        "ProcessFix", "ShowFixReadouts", "PlaceOwnShip", "LookAhead", "AnchorWatch", "DeadReckonTargets",
        "SignalComOutThread", "MonitorRoute",
        "WriteGpsLabels", "PumpInput", "ShowArpaSourceButtons",
        "SendTcpOutput", "DepthTileStep", "ShowDepth", "StoreAutoSoundingMark", "EndRouteAlarmsWithoutRoute", "ShowReplayOnNotice", "ShowNotice", "SetChartPointer",
        "FollowPlaceNameLink", "BlinkLights",
    };
    EXPECT_EQ(steps, expected);
}

TEST_F(Ticks, HousekeepingStepsRunInOrder)
{
    std::vector<std::string> steps;
    form->TickTrace = [&](const char* step) { steps.emplace_back(step); };
    clock.Advance(1);
    form->Timer2Timer();
    const std::vector<std::string> expected = {
        "KeepWindow", "KeepClock", "MonitorRouteWithoutFix", "EnableToolButtons", "AutoCentre", "RunCountdowns",
        "TenSecondStep", "WatchTcp", "ShowWind", "AgeTargets", "MinuteStep", "WatchGps", "OwnShipLog", "Replay",
    };
    EXPECT_EQ(steps, expected);
}

// A timer firing inside a modal box that a tick opened must not run the tick inside itself; the
// replay's call of the main tick from the housekeeping tick does run it.
TEST_F(Ticks, NestedTicksOnlyWhereDesigned)
{
    std::vector<std::string> steps;
    bool nested = false;
    form->TickTrace = [&](const char* step) {
        steps.emplace_back(step);
        if (std::string(step) == "ShowNotice" && !nested) {
            nested = true;
            form->Timer1Timer();  // as a nested event loop would
            form->Timer2Timer();  // the housekeeping tick may run meanwhile
        }
    };
    Tick();
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "EdgePan"), 1);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "KeepClock"), 1);

    steps.clear();
    nested = false;
    form->TickTrace = [&](const char* step) {
        steps.emplace_back(step);
        if (std::string(step) == "AgeTargets" && !nested) {
            nested = true;
            form->Timer1Timer();  // the replay plays a record
            form->Timer2Timer();  // but the housekeeping tick never nests in itself
        }
    };
    form->Timer2Timer();
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "EdgePan"), 1);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "KeepClock"), 1);
    const auto ageing = std::find(steps.begin(), steps.end(), "AgeTargets");
    ASSERT_NE(ageing, steps.end());
    EXPECT_EQ(*(ageing + 1), "EdgePan");
}

}  // namespace
