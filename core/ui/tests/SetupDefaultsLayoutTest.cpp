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

// The number a list item shows: "20 Nm" 20, "    12 min." 12; "no limit" is 9999.
int NumberIn(const QString& text)
{
    const QRegularExpressionMatch m = QRegularExpression("\\d+").match(text);
    return m.hasMatch() ? m.captured().toInt() : 9999;
}

// What an AIS trail item stands for: "4 h.  (2m)" is 4 hours at one point every 2 minutes, so 120
// points and 1 extra minute between them; "    45 min." is 45 points a minute apart.
TAisTrailChoice TrailOf(const QString& text)
{
    const QRegularExpressionMatch length = QRegularExpression("([\\d.]+)\\s*(h|min)").match(text);
    const QRegularExpressionMatch step = QRegularExpression("\\((\\d+)m\\)").match(text);
    const double minutes = length.captured(1).toDouble() * (length.captured(2) == "h" ? 60 : 1);
    const int spacing = step.hasMatch() ? step.captured(1).toInt() : 1;
    return {static_cast<int16_t>(std::lround(minutes / spacing)), static_cast<int16_t>(spacing - 1)};
}

// The depth factor a depth unit item stands for, in 1/10000.
long FactorOf(const QString& unit)
{
    if (unit == "mtr.") return 10000;
    if (unit == "feet") return 32808;
    if (unit == "fath") return 5468;
    return -1;
}

// The button of a group on a tool bar that is down: its number counted from `first`, -1 for none.
int DownIn(const TToolBar* bar, int first, int count)
{
    for (int i = 0; i < count; ++i)
        if (const TToolButton* b = bar->Button(first + i); b && b->Down()) return i;
    return -1;
}

struct Shown {
    const char* field;
    long long table;    // the value in the defaults
    long long control;  // what the main window's control shows for it
};

std::vector<Shown> ShownFields(const TForm1& f, const TSetupParams& p)
{
    // Contour depths by up-down position, as the Chart page's handlers give them.
    static const int kShallow[] = {1, 2, 3, 4, 5, 10, 20, 30, 40, 50};
    static const int kDeep[] = {10, 20, 30, 40, 50, 100};
    const int shallowPos = f.udShallowCont->Position();
    const int deepPos = f.udDeepCont->Position();
    const int toPos = f.ud3DTo->Position();
    long long layers = 0;
    for (int i = 0; i < 16; ++i) layers |= (f.cklChart->Checked(i) ? 1LL : 0LL) << i;
    long long tableLayers = 0;
    for (int i = 0; i < 16; ++i) tableLayers |= (p.ChartLayers[i] ? 1LL : 0LL) << i;
    long long select = 0;
    long long show = 0;
    for (int i = 0; i < 6; ++i) {
        select |= (f.ckDb[i]->isChecked() ? 1LL : 0LL) << i;
        show |= (f.ckDbx[i]->isChecked() ? 1LL : 0LL) << i;
    }
    const long long scope = (f.rbDataAll->isChecked() ? 1 : 0) | (f.rbDataShown->isChecked() ? 2 : 0) |
                            (f.ckDataArea->isChecked() ? 4 : 0);
    const int dotted = f.rb3DDot5->isChecked() ? 5 : f.rb3DDot10->isChecked() ? 10 : f.rb3DDot20->isChecked() ? 20 : 0;
    const TAisTrailChoice trail = TrailOf(f.cmbAisTrack->currentText());

    return {
        // Setup page
        {"MonitorSize", p.MonitorSize, f.udMonitor->Position()},
        {"ShowHints", p.ShowHints, f.ckHints->isChecked()},
        {"AlarmGps", p.AlarmGps, f.ckAlarmGps->isChecked()},
        {"AlarmWaypoint", p.AlarmWaypoint, f.ckAlarmWp->isChecked()},
        {"AlarmXte", p.AlarmXte, f.ckAlarmXte->isChecked()},
        {"AlarmSafety", p.AlarmSafety, f.ckAlarmSafety->isChecked()},
        {"AlarmWarning", p.AlarmWarning, f.ckAlarmWarning->isChecked()},
        {"LoranReadout", p.LoranReadout, f.ckLoranPos->isChecked()},
        {"DeccaReadout", p.DeccaReadout, f.ckDeccaPos->isChecked()},
        {"RouteLegs", p.RouteLegs, f.ckRouteLeg->isChecked()},
        {"ScreenKeyboard", p.ScreenKeyboard, f.ckScreenKeyb->isChecked()},
        {"AltNightColours", p.AltNightColours, f.ckAltNight->isChecked()},
        {"DeccaRedCorr", p.DeccaRedCorr, f.csRedCorr->value()},
        {"DeccaGreenCorr", p.DeccaGreenCorr, f.csGreenCorr->value()},
        {"DeccaPurpleCorr", p.DeccaPurpleCorr, f.csPurpleCorr->value()},
        // Chart page
        {"ChartResolution", p.ChartResolution, f.udResolution->Position()},
        {"ShallowContourIndex", p.ShallowContourIndex, shallowPos},
        {"ShallowContour", p.ShallowContour, shallowPos >= 1 && shallowPos <= 10 ? kShallow[shallowPos - 1] : -1},
        {"SafetyDepth", p.SafetyDepth, f.udSafety->Position()},
        {"DeepContourIndex", p.DeepContourIndex, deepPos},
        {"DeepContour", p.DeepContour, deepPos >= 1 && deepPos <= 6 ? kDeep[deepPos - 1] : -1},
        {"LookAheadTime", p.LookAheadTime, f.udFwd->Position()},
        {"LookAheadSector", p.LookAheadSector, f.udSector->Position()},
        {"DepthFactor", std::lround(p.DepthFactor * 10000), FactorOf(f.cmbDepthUnit->currentText())},
        {"ChartLayers", tableLayers, layers},
        // Boat page
        {"BoatOffset", p.BoatOffset, f.tbBoatOff->value()},
        {"BoatSensitivity", p.BoatSensitivity, f.tbBoatSens->value()},
        {"VectorLength", p.VectorLength, f.udBoatVector->Position()},
        {"VectorInMinutes", p.VectorInMinutes, f.rbVectorMin->isChecked() && !f.rbVectorNm->isChecked()},
        {"TrackToRoute", p.TrackToRoute, f.ckTrack2Route->isChecked()},
        {"TrackDeviation", p.TrackDeviation, f.udBoatConv->Position()},
        {"ShowLane", p.ShowLane, f.ckShowLane->isChecked()},
        {"WaypointLane", p.WaypointLane, f.udWpLane->Position()},
        {"WheelOver", p.WheelOver, f.udWpRadius->Position()},
        {"MagneticVariation", p.MagneticVariation, f.udBoatMag->Position()},
        // 2D/3D page
        {"ReliefDataIndex", p.ReliefDataIndex, f.cmb3Ddata->currentIndex()},
        {"ReliefPalette", p.ReliefPalette, f.cmb3DPal->currentIndex()},
        {"ReliefFromIndex", p.ReliefFromIndex, f.ud3DFrom->Position()},
        {"ReliefDepthFrom", p.ReliefDepthFrom, f.ud3DFrom->Position() * 10},
        {"ReliefToIndex", p.ReliefToIndex, toPos},
        {"ReliefDepthTo", p.ReliefDepthTo, toPos == f.ud3DTo->Max() ? 0 : toPos * 10},
        {"ReliefContours", p.ReliefContours, f.ck3DCont->isChecked()},
        {"ContourIntervalIndex", p.ContourIntervalIndex, f.ud3DCont->Position()},
        {"ContourInterval", p.ContourInterval, f.ed3DCont->text().toInt()},
        {"ContourColour", p.ContourColour, f.cmb3DCont->currentIndex()},
        {"ReliefShading", p.ReliefShading, f.ck3DRelief->isChecked()},
        {"MarkCells", p.MarkCells, f.ck3DMark->isChecked()},
        {"ReliefExaggeration", p.ReliefExaggeration, f.ud3DDepth->Position()},
        {"TideCorrection", p.TideCorrection, f.ud3DTide->Position()},
        {"DottedLineDepth", p.DottedLineDepth, dotted},
        // Data and Log pages
        {"DatabaseSelect", p.DatabaseSelect, select},
        {"DatabaseShow", p.DatabaseShow, show},
        {"DataSource", p.DataSource, f.rgDataData->ItemIndex()},
        {"DataScope", p.DataScope, scope},
        {"LogActive", p.LogActive, f.ckLogActive->isChecked()},
        {"LogInterval", p.LogInterval, f.cbLogInterval->currentIndex()},
        // Target page
        {"AisRangeIndex", p.AisRangeIndex, f.cmbAisRange->currentIndex()},
        {"AisRange", p.AisRange, NumberIn(f.cmbAisRange->currentText())},
        {"AisTrackIndex", p.AisTrackIndex, f.cmbAisTrack->currentIndex()},
        {"AisTrackMinutes", p.AisTrackMinutes, trail.Minutes},
        {"AisTrackExtra", p.AisTrackExtra, trail.Extra},
        {"AisTracks", p.AisTracks, f.ckAisTracks->isChecked()},
        {"AisNames", p.AisNames, f.ckAisNames->isChecked()},
        {"CpaDistance", p.CpaDistance, f.udCpaDist->Position()},
        {"CpaTimeIndex", p.CpaTimeIndex, f.cmbCpaTime->currentIndex()},
        {"CpaTime", p.CpaTime, NumberIn(f.cmbCpaTime->currentText())},
        {"CpaShow", p.CpaShow, f.ckCpaShow->isChecked()},
        {"AisWarnings", p.AisWarnings, f.ckAisWarnings->isChecked()},
        {"AisMessages", p.AisMessages, f.ckAisMsgs->isChecked()},
        // Tool bar, side panel, object bars
        {"S52Off", p.S52Off, f.S52Btn->Down() ? 0 : 1},
        {"DepthSaveMode", p.DepthSaveMode, f.cmbDepthSave->currentIndex()},
        {"MiniChartSpeed", p.MiniChartSpeed, f.udMiniSpeed->Position()},
        {"SymbolButton", p.SymbolButton, DownIn(f.SymbBar, 5, 17)},
        {"SymbolColour", p.SymbolColour, DownIn(f.SymbBar, 23, 7)},
        {"LineShape", p.LineShape, DownIn(f.LineBar, 6, 4)},
        {"LineColour", p.LineColour, DownIn(f.LineBar, 10, 7)},
    };
}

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
