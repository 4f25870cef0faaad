// A fresh installation: the main window built as designed shows the settings the shipped image
// holds, both first starts (with the shipped image, and without any file) keep them, and with them
// the program takes AIS targets near the ship and raises the GPS alarm.
#include <gtest/gtest.h>

#include "navinput/tests/NmeaTestSupport.h"
#include "core/ui/tests/EventLoopWait.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSlider>
#include <QSpinBox>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/AlarmState.h"
#include "core/SetupDefaults.h"
#include "core/SetupImage.h"
#include "core/Startup.h"
#include "core/StartupState.h"
#include "core/ui/Controls.h"
#include "core/ui/tests/SettingControls.h"
#include "core/ui/tests/UiTestSupport.h"
#include "core/ui/tests/WindowTicks.h"
#include "navinput/ComPorts.h"
#include "navinput/NavRecord.h"
#include "navinput/NmeaParser.h"
#include "navinput/TargetTable.h"
#include "navinput/tests/AisTestPayload.h"
#include "platform/os/Clock.h"
#include "platform/os/Sound.h"
#include "platform/os/testing/PseudoTerminal.h"

namespace fs = std::filesystem;

namespace {

const fs::path kShippedImage = fs::path(MARIVO_RUN_DIR) / "data" / "dta.res";

// Fields no control of the main window shows (a dialog does, or nothing); the window test cannot
// hold them to a control. Reserved bytes and gaps are left out by their names.
const std::set<std::string> kNotOnTheMainWindow = {
    "CurrentTrackNext", "CurrentTrackDistance", "PortActive", "TcpActive", "PortBaud", "TcpBaud",
    "TransmitMask", "AutoRte", "AlarmPort", "ShipLength", "ShipBeam", "ShipDraught", "ShipHeight",
    "ConningBow", "GpsBow", "GpsStbd", "DepthBow", "DepthSurf", "RadarBow", "RadarStbd", "AutoGyro",
    "PersonsOnBoard", "ObjectColourMask", "ObjectTimeFrom", "ObjectTimeTo", "ObjectTimeAfter", "ShowSymbols",
    "ShowLines", "TrackColourMask", "TrackTimeFrom", "TrackTimeTo", "TrackTimeAfter", "TrackShowFlag",
    "TrackShowDate", "TrackShowName", "TrackSelLine", "TrackLine", "KeepLostArpa", "TrackColour",
    "ViewerLeft", "ViewerTop", "ViewerWidth", "ViewerHeight", "RouteFrom", "RouteTo", "RouteSpeed",
    "RouteIndex", "RouteTurn", "RouteTemp", "RouteFlag", "RouteEta", "RadarAlpha", "RadarSea", "RadarRain",
    "RadarGain", "TrueRadar", "TcpHost", "TcpPort", "Mmsi", "ConningHeight", "SymbolShowDate",
    // Shown, but filled only at start-up: the language files found, the chain lists of a read-out.
    "LanguageIndex", "LoranChainIndex", "DeccaChainIndex",
    // The date picker shows today until a date is stored (0 stores none).
    "CopyFromDate",
    // No state shown: the ETA panel's form toggles on a click; the symbol code goes with the
    // picture of the chosen symbol button.
    "EtaMode", "SymbolKind",
    // Checked one by one below.
    "SymbolImages",
};

bool IsGap(const std::string& name) { return name.rfind("Reserved", 0) == 0 || name.rfind("Gap", 0) == 0; }

// Every settings control of the Tools panel and the bars, by name, with what it shows.
std::map<std::string, std::string> ControlStates(const TForm1& f)
{
    std::map<std::string, std::string> states;
    for (const QWidget* w : f.findChildren<QWidget*>()) {
        const std::string name = w->objectName().toStdString();
        if (name.empty() || name.rfind("qt_", 0) == 0) continue;  // parts of Qt's own widgets
        std::string state;
        if (const auto* b = qobject_cast<const QAbstractButton*>(w); b && b->isCheckable()) {
            state = b->isChecked() ? "on" : "off";
        } else if (const auto* c = qobject_cast<const QComboBox*>(w)) {
            state = std::to_string(c->currentIndex());
        } else if (const auto* u = qobject_cast<const TUpDown*>(w)) {
            state = std::to_string(u->Position());
        } else if (const auto* s = qobject_cast<const QSlider*>(w)) {
            state = std::to_string(s->value());
        } else if (const auto* s = qobject_cast<const QSpinBox*>(w)) {
            state = std::to_string(s->value());
        } else if (const auto* l = qobject_cast<const TCheckListBox*>(w)) {
            for (int i = 0; i < l->count(); ++i) state += l->Checked(i) ? '1' : '0';
        } else if (const auto* e = qobject_cast<const QLineEdit*>(w)) {
            state = e->text().toStdString();
        } else {
            continue;
        }
        states[name] = state;
    }
    return states;
}

class DesignedWindow : public ::testing::Test, public MainWindowFixture {};

}  // namespace

TEST_F(DesignedWindow, EveryShownFieldIsWhatItsControlShows)
{
    const TSetupParams designed = DesignedSetupImage().Params;
    std::set<std::string> covered;
    for (const Shown& s : ShownFields(*form, designed)) {
        EXPECT_EQ(s.table, s.control) << s.field;
        covered.insert(s.field);
    }
    for (int i = 0; i < 17; ++i) EXPECT_EQ(form->SyBtn[i]->ImageIndex, designed.SymbolImages[i]) << "SyBtn" << i + 1;

    // A field added to the image must be placed: on a control here, or in the list of the others.
    for (const SetupFieldPlace& place : SetupParamsFileLayout()) {
        const std::string name = place.name;
        if (IsGap(name)) continue;
        EXPECT_TRUE(covered.count(name) + kNotOnTheMainWindow.count(name) == 1) << name;
    }
    // What the handlers lock: the lane while the route-deviation alarm is on, trails without a limit.
    EXPECT_EQ(form->ckShowLane->isEnabled(), designed.AlarmXte == 0);
    EXPECT_EQ(form->ckAisTracks->isEnabled(), designed.AisRangeIndex != 7);
}

// The value lists behind the derived fields are the lists the controls show, item for item.
TEST_F(DesignedWindow, ValueListsMatchTheControlsItems)
{
    ASSERT_EQ(form->cmbAisRange->count(), static_cast<int>(kAisRangeOfIndex.size()));
    for (int i = 0; i < form->cmbAisRange->count(); ++i)
        EXPECT_EQ(kAisRangeOfIndex[i], NumberIn(form->cmbAisRange->itemText(i))) << i;
    ASSERT_EQ(form->cmbCpaTime->count(), static_cast<int>(kCpaTimeOfIndex.size()));
    for (int i = 0; i < form->cmbCpaTime->count(); ++i)
        EXPECT_EQ(kCpaTimeOfIndex[i], NumberIn(form->cmbCpaTime->itemText(i))) << i;
    ASSERT_EQ(form->cmbAisTrack->count(), static_cast<int>(kAisTrailOfIndex.size()));
    for (int i = 0; i < form->cmbAisTrack->count(); ++i) {
        const TAisTrailChoice shown = TrailOf(form->cmbAisTrack->itemText(i));
        EXPECT_EQ(kAisTrailOfIndex[i].Minutes, shown.Minutes) << i;
        EXPECT_EQ(kAisTrailOfIndex[i].Extra, shown.Extra) << i;
    }
    EXPECT_EQ(form->udShallowCont->Max(), static_cast<int>(kShallowContourOfPosition.size()));
    EXPECT_EQ(form->udDeepCont->Max(), static_cast<int>(kDeepContourOfPosition.size()));
    EXPECT_EQ(form->ud3DCont->Max(), static_cast<int>(kContourIntervalOfPosition.size()));
    EXPECT_EQ(form->ud3DTo->Max(), kReliefToUnlimited);
}

// Both first starts end with the designed settings in the image and nothing changed on screen: with
// the shipped image (copied in as dta.res and pushed into the controls) and with no file at all.
class FirstStart : public ::testing::TestWithParam<bool>, public MainWindowFixture {};

TEST_P(FirstStart, KeepsTheDesignedSettings)
{
    const bool shipped = GetParam();
    ReadStartupIni(ProgramFolder);
    CreateStartupFolders();
    ReliefLinkEnabled = 0;
    if (shipped) {
        fs::create_directories(folder.Path() / "data");
        fs::copy_file(kShippedImage, folder.Path() / "data" / "dta.res");
    }
    const auto before = ControlStates(*form);

    form->LoadSetup();

    EXPECT_EQ(EncodeSetupImage(SetupImage), EncodeSetupImage(DesignedSetupImage()));
    const auto after = ControlStates(*form);
    for (const auto& [name, state] : before) {
        const auto it = after.find(name);
        ASSERT_NE(it, after.end()) << name;
        EXPECT_EQ(it->second, state) << name;
    }
    EXPECT_EQ(fs::exists(folder.Path() / "dta.res"), shipped) << "the shipped image is copied, nothing else made";
    EXPECT_FALSE(fs::exists(folder.Path() / "dta.res.bad"));
}

INSTANTIATE_TEST_SUITE_P(Paths, FirstStart, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "ShippedImage" : "NoFile"; });

namespace {

// Own ship at 59°00.000' N 10°30.000' E (latitude moved on by `step` thousandths of a minute).
std::string ReceiverSecond(int step)
{
    char gga[128];
    std::snprintf(gga, sizeof gga, "GPGGA,1200%02d,59%06.3f,N,01030.000,E,1,08,0.9,5.0,M,40.0,M,,", step % 60,
                  step * 0.001);
    return Nmea(gga) + Nmea("GPVTG,010.0,T,005.0,M,004.0,N,007.4,K");
}

// A vessel `minutes` of latitude north of the own ship (one minute is one nautical mile).
std::string VesselNorth(uint32_t mmsi, double minutes)
{
    PositionReport r;
    r.mmsi = mmsi;
    r.lon = 10 * 600000 + 30 * 10000;
    r.lat = 59 * 600000 + static_cast<int64_t>(std::lround(minutes * 10000));
    return AisSentence("!AIVDM", 1, 1, "", "A", r.Payload(), 0) + "\r\n";
}

class SilentSound : public SoundOutput {
public:
    bool Play(const PcmSound&, const std::atomic<bool>&) override { return true; }
};

// The program as a fresh installation starts it: the shipped image copied in, COM1 in use through
// MarivoV3.ini and Startup.ini, the ticks driven by a fake clock.
class FreshInstallTicks : public ::testing::Test, public MainWindowFixture {
protected:
    void SetUp() override
    {
        clock.now = 1797336000;  // 15 Dec 2026 12:00:00 UTC
        clock.monotonicMs = 1000;
        SetClock(&clock);
        SetSoundOutput(std::make_unique<SilentSound>());
        ReadStartupIni(ProgramFolder);
        CreateStartupFolders();
        ReliefLinkEnabled = 0;
        ClockSettingEnabled = 0;
        for (int i = 0; i < 2000; ++i) TargetTable[i].TargetId = -1;  // free, as the start-up leaves them
        fs::create_directories(folder.Path() / "data");
        fs::copy_file(kShippedImage, folder.Path() / "data" / "dta.res");
        folder.Write("Startup.ini", "[Control]\r\nSetClock=0\r\n[Ports]\r\nCOM1=" + pty.Path() + "\r\n");
        folder.Write("MarivoV3.ini", "[PortActive]\r\n1=1\r\n[PortBaud]\r\n1=1\r\n");
        form->LoadSetup();
        form->Timer1->stop();
        form->Timer2->stop();
        form->iThreadTimers1->stop();
        ChartReady = 1;
        StartupPending = 1;
    }
    void TearDown() override
    {
        CloseComPorts();
        SetSoundOutput(nullptr);
        StopSound();
        SetClock(nullptr);
    }

    void Tick(int n = 1) { ticks.Tick(n); }
    void Second(int n = 1) { ticks.Second(n); }
    void Receive(const std::string& text) { ticks.Receive(text); }
    static bool HasTarget(uint32_t mmsi)
    {
        for (int i = 0; i < 2000; ++i)
            if (TargetTable[i].TargetId == static_cast<int32_t>(mmsi)) return true;
        return false;
    }

    PseudoTerminal pty;
    FakeClock clock;
    WindowTicks ticks{[this] { return form.get(); }, clock, pty};
};

}  // namespace

TEST_F(FreshInstallTicks, NearbyAisVesselsAppearAndTheGpsAlarmRises)
{
    ASSERT_EQ(PortOpen[0], 1) << "COM1 opened from the settings files";
    for (int s = 0; s < 3; ++s) {
        Receive(ReceiverSecond(s));
        Second();
    }
    ASSERT_EQ(TargetsEnabled, 1);

    Receive(VesselNorth(257000001, 3.0) + VesselNorth(257000002, 5.5));
    Tick(2);
    EXPECT_TRUE(HasTarget(257000001)) << "3 NM away, inside the designed range of 5 NM";
    EXPECT_FALSE(HasTarget(257000002)) << "5.5 NM away, outside it";

    // The receiver falls silent: the alarm the designed settings switch on rises in the 7th second.
    Second(6);
    EXPECT_EQ(AlarmActive, 0);
    Second();
    EXPECT_EQ(AlarmActive, 1);
    EXPECT_EQ(AlarmKind, akNoGps);
}
