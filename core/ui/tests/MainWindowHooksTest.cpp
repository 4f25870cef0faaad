// The main window as the program builds it installs every hook the models call and reaches every
// form: a hook only a test installs is code the running program skips. The window is made by the
// program's own TProgramWindows in a program folder of the test's own and runs its first tick.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTimer>

#include <array>
#include <fstream>
#include <regex>
#include <set>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "chart/ChartEngine.h"
#include "chart/ChartExtent.h"
#include "chart/MapView.h"
#include "chart/PresentationSwitch.h"
#include "chart/RadarManager2.h"
#include "chart/ui/OverlayPainters.h"
#include "core/Language.h"
#include "core/SafetyChecks.h"
#include "core/SaveSetup.h"
#include "core/StartupState.h"
#include "core/Tide.h"
#include "core/ui/ChartInputHooks.h"
#include "core/ui/Controls.h"
#include "core/ui/FormRegistry.h"
#include "core/ui/ProgramWindows.h"
#include "core/ui/Unit1.h"
#include "core/ui/tests/ProgramProcess.h"
#include "core/ui/tests/ProgramWindowFixture.h"
#include "core/ui/tests/UiTestSupport.h"
#include "navinput/ComPorts.h"
#include "navinput/Logs.h"
#include "navinput/NavInputHooks.h"
#include "navinput/NmeaParser.h"
#include "navinput/Replay.h"
#include "navinput/ui/PositionDlg.h"
#include "userdata/AisWatchZones.h"
#include "userdata/Backup.h"
#include "userdata/DataTab.h"
#include "userdata/DepthTile.h"
#include "userdata/DepthTileFile.h"
#include "userdata/ObjectEditing.h"
#include "userdata/UserDatabase.h"

namespace fs = std::filesystem;

namespace {

struct THook {
    const char* name;
    bool installed;
};

// Every member of a hook table, listed by hand: the table's size holds the list to the struct, so a
// member added to the table fails to compile here until it is listed (all members are
// std::function, which has one size whatever it calls).
template <typename Table, std::size_t N>
std::vector<THook> Members(const std::array<THook, N>& listed)
{
    static_assert(sizeof(Table) == N * sizeof(std::function<void()>), "a member of the table is not listed");
    return {listed.begin(), listed.end()};
}
#define MEMBER(instance, member) THook{#instance "." #member, static_cast<bool>(instance.member)}

std::vector<THook> InstalledHooks()
{
    std::vector<std::vector<THook>> tables = {
        Members<NavInputHooks>(std::to_array({
            MEMBER(TheNavInputHooks, geoToScreen),
            MEMBER(TheNavInputHooks, selectedTargetChanged),
            MEMBER(TheNavInputHooks, showSelectedTarget),
            MEMBER(TheNavInputHooks, setDeadReckoningCourse),
            MEMBER(TheNavInputHooks, setDeadReckoningSpeed),
            MEMBER(TheNavInputHooks, safetyMessage),
            MEMBER(TheNavInputHooks, aisAlarm),
            MEMBER(TheNavInputHooks, beep),
            MEMBER(TheNavInputHooks, chartRotation),
        })),
        Members<SaveSetupHooks>(std::to_array({
            MEMBER(TheSaveSetupHooks, mainViewCentre),
            MEMBER(TheSaveSetupHooks, copyFromDate),
            MEMBER(TheSaveSetupHooks, restoreColours),
        })),
        Members<TChartInputHooks>(std::to_array({
            MEMBER(ChartInputHooks, queryVisible),
            MEMBER(ChartInputHooks, querySaveEdits),
            MEMBER(ChartInputHooks, queryShow),
            MEMBER(ChartInputHooks, queryCloseOk),
            MEMBER(ChartInputHooks, queryShowTrackPoint),
            MEMBER(ChartInputHooks, queryPointNumber),
            MEMBER(ChartInputHooks, positionListVisible),
            MEMBER(ChartInputHooks, positionListRefresh),
            MEMBER(ChartInputHooks, positionListShow),
            MEMBER(ChartInputHooks, focusPositionDialog),
            MEMBER(ChartInputHooks, showChartObjects),
            MEMBER(ChartInputHooks, hideInspector),
            MEMBER(ChartInputHooks, hoverLight),
            MEMBER(ChartInputHooks, weatherPointerMoved),
            MEMBER(ChartInputHooks, exportAisTable),
            MEMBER(ChartInputHooks, pickLight),
            MEMBER(ChartInputHooks, showTideStationAt),
            MEMBER(ChartInputHooks, weatherDialogVisible),
            MEMBER(ChartInputHooks, weatherNextLayer),
            MEMBER(ChartInputHooks, weatherDiagramAt),
            MEMBER(ChartInputHooks, trackToRoute),
            MEMBER(ChartInputHooks, showTrackDialog),
            MEMBER(ChartInputHooks, showSymbolDialog),
            MEMBER(ChartInputHooks, showSearchPatternDialog),
            MEMBER(ChartInputHooks, placeNameRaise),
            MEMBER(ChartInputHooks, placeNameActive),
            MEMBER(ChartInputHooks, placeNameCursor),
            MEMBER(ChartInputHooks, placeNamePutActive),
            MEMBER(ChartInputHooks, movePointer),
        })),
        Members<TOverlayHooks>(std::to_array({
            MEMBER(OverlayHooks, paintLights),
            MEMBER(OverlayHooks, paintLightTexts),
            MEMBER(OverlayHooks, paintDynamicLights),
            MEMBER(OverlayHooks, paintHoveredLight),
            MEMBER(OverlayHooks, drawRadar),
            MEMBER(OverlayHooks, radarStatus),
            MEMBER(OverlayHooks, acknowledgeRadarFailure),
            MEMBER(OverlayHooks, showRadarPulse),
            MEMBER(OverlayHooks, drawWeather),
            MEMBER(OverlayHooks, paintWeatherValue),
            MEMBER(OverlayHooks, positionDialogPoint),
            MEMBER(OverlayHooks, editedLinePoints),
            MEMBER(OverlayHooks, symbolBeingEdited),
        })),
        Members<TPresentationHooks>(std::to_array({
            MEMBER(PresentationHooks, daylightIndex),
            MEMBER(PresentationHooks, category),
            MEMBER(PresentationHooks, miniAuto),
            MEMBER(PresentationHooks, recolourToolImages),
            MEMBER(PresentationHooks, enableLayerItems),
            MEMBER(PresentationHooks, mainViewChanged),
            MEMBER(PresentationHooks, miniViewChanged),
            MEMBER(PresentationHooks, redrawChart),
            MEMBER(PresentationHooks, renderMiniChart),
        })),
        Members<TChartEngineHooks>(std::to_array({
            MEMBER(ChartEngineHooks, hourglass),
            MEMBER(ChartEngineHooks, splashStatus),
            MEMBER(ChartEngineHooks, applyPresentation),
            MEMBER(ChartEngineHooks, applyMiniPresentation),
            MEMBER(ChartEngineHooks, createRadarManager),
            MEMBER(ChartEngineHooks, deleteRadarManager),
            MEMBER(ChartEngineHooks, createWeatherManager),
            MEMBER(ChartEngineHooks, deleteWeatherManager),
            MEMBER(ChartEngineHooks, fullDisplayCategory),
            MEMBER(ChartEngineHooks, applyPalette),
        })),
        Members<LngMessageHooks>(std::to_array({
            MEMBER(TheLngMessageHooks, stopTimers),
            MEMBER(TheLngMessageHooks, terminate),
        })),
        Members<TEditingHooks>(std::to_array({
            MEMBER(EditingHooks, openQueryOnPicked),
            MEMBER(EditingHooks, hideQuery),
        })),
        Members<TBackupHooks>(std::to_array({
            MEMBER(TheBackupHooks, movePointer),
            MEMBER(TheBackupHooks, applyChartView),
        })),
        Members<TReplayHooks>(std::to_array({
            MEMBER(TheReplayHooks, showMinute),
            MEMBER(TheReplayHooks, followVessel),
            MEMBER(TheReplayHooks, runMainTick),
        })),
        // The hooks that stand alone. PositionEntryChartClick is not among them: while it is empty
        // the position entry's click goes to the chart mouse itself, as the program wants it.
        {
            {"NewPositionHook", NewPositionHook != nullptr},
            {"MonitorLineHook", MonitorLineHook != nullptr},
            {"AisLogCreatedHook", static_cast<bool>(AisLogCreatedHook)},
            {"OwnShipLogCreatedHook", static_cast<bool>(OwnShipLogCreatedHook)},
            {"WatchZoneLogWriter", static_cast<bool>(WatchZoneLogWriter)},
            {"BackupTransferRunner", static_cast<bool>(BackupTransferRunner)},
            {"TheAnchorGuard", static_cast<bool>(TheAnchorGuard)},
            {"TheDangerQuery", static_cast<bool>(TheDangerQuery)},
            {"TheTideLookup", static_cast<bool>(TheTideLookup)},
            {"RadarEventPoster", static_cast<bool>(RadarEventPoster)},
        },
    };
    std::vector<THook> all;
    for (const auto& table : tables) all.insert(all.end(), table.begin(), table.end());
    return all;
}

// Nothing left from an earlier window of the same process: what is set afterwards, the window set.
void ClearHooks()
{
    TheNavInputHooks = {};
    TheSaveSetupHooks = {};
    ChartInputHooks = {};
    OverlayHooks = {};
    PresentationHooks = {};
    ChartEngineHooks = {};
    TheLngMessageHooks = {};
    EditingHooks = {};
    TheBackupHooks = {};
    TheReplayHooks = {};
    NewPositionHook = nullptr;
    MonitorLineHook = nullptr;
    AisLogCreatedHook = nullptr;
    OwnShipLogCreatedHook = nullptr;
    WatchZoneLogWriter = nullptr;
    BackupTransferRunner = nullptr;
    TheAnchorGuard = nullptr;
    TheDangerQuery = nullptr;
    TheTideLookup = nullptr;
    RadarEventPoster = nullptr;
}

// The program's window, with no hook left from an earlier window of the same process.
class ProgramWindow : public ProgramWindowFixture {
protected:
    ProgramWindow() : ProgramWindowFixture("window") {}
    void SetUp() override
    {
        ClearHooks();
        StartProgram();
    }
};

// A left click on the chart at a pixel of it.
void ClickChart(TForm1& form, QPoint at)
{
    const QPointF local(at), global(form.CM93->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.CM93, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.CM93, &release);
}

// A sounding stored in the middle of a depth tile, the chart moved onto it and the soundings shown
// over the relief picture (the button's state only: its click would start the relief programs): a
// click on the sounding with the query button down opens the depth editor, modal, closed again at
// once.
void EditASounding(TForm1& form)
{
    if (!MainMapView) return;
    // A tile near the chart's place; at these latitudes a tile is about twice as wide as high.
    const int16_t row = static_cast<int16_t>(MainMapView->Centre.y / DepthTileSize);
    const int16_t column = static_cast<int16_t>(MainMapView->Centre.x / DepthTileSize / 2);
    auto tile = std::make_unique<TDepthTile>();
    tile->Row = row;
    tile->Column = column;
    tile->Cells[128][128] = {128, 128, 123, 1, 0};
    WriteStoredDepthTile(*tile);
    const GeoPoint at = DepthCellPosition(row, column, 128, 128);
    MainMapView->SetCenter(&at);
    form.RedrawChart(true);
    ScreenPoint pixel;
    MainMapView->GeoToScreen(form.ChartRect, at, &pixel);
    form.Show2DBtn->SetDown(true);
    form.ck3DMark->setChecked(true);
    form.QueryBtn->SetDown(true);
    QTimer::singleShot(0, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    ClickChart(form, {pixel.x, pixel.y});
    form.QueryBtn->SetDown(false);
    form.Show2DBtn->SetDown(false);
}

// The forms the program opens, each by the name the program finds it with; a form made when the
// user first asks for it is asked for through the window's own controls.
struct TForm {
    const char* name;
    std::function<void(TForm1&)> ask;  // empty: made with the window
};
std::vector<TForm> ProgramForms()
{
    return {
        {"Form1", {}},
        {"OffDlg", {}},
        {"SymbDlg", [](TForm1& f) { f.SymbolBtn->click(); }},
        {"ArpaDlg", {}},
        {"TrackDlg", [](TForm1& f) { f.TrackBtn->click(); }},
        {"SetupPort", {}},
        {"SetupSensor", {}},
        {"DbObj", {}},
        {"QueryDlg", [](TForm1&) { if (ChartInputHooks.queryShow) ChartInputHooks.queryShow(); }},
        {"PositionDlg", {}},
        {"SimDlg", {}},
        {"DptEdit", EditASounding},
        {"SarDlg", [](TForm1& f) { f.btnSar->click(); }},
        {"Radar", {}},
        {"RadarCtrl", {}},
        {"TideWin", {}},
        {"CM93Inspector",
         [](TForm1&) {
             if (ChartInputHooks.showChartObjects) ChartInputHooks.showChartObjects(MainMapView ? MainMapView->Centre : GeoPoint{});
         }},
        {"ListDlg", [](TForm1& f) { f.btnListRt->click(); }},
        {"ReplayDlg", {}},
        {"AisDbDlg", {}},
        {"WeatherDlg", {}},
        {"UpdateMsgDlg", {}},
        {"DlgFileEdit", {}},
        {"ChartDatabase", {}},
        {"ChartUpdate", {}},
    };
}

}  // namespace

TEST_F(ProgramWindow, InstallsEveryHook)
{
    // The anchor watch's guard comes with the query dialog, the only place a guard is set: the
    // window is asked for the dialog first, as the chart click asks for it.
    if (ChartInputHooks.queryShow) ChartInputHooks.queryShow();
    std::string missing;
    for (const THook& hook : InstalledHooks())
        if (!hook.installed) missing += std::string("\n  ") + hook.name;
    EXPECT_TRUE(missing.empty()) << "not installed by the window:" << missing;
}

TEST_F(ProgramWindow, ReachesEveryForm)
{
    const auto reached = [this](const char* name) {
        const QString objectName = QString::fromLatin1(name);
        return FindForm(objectName) != nullptr || Form().findChild<QWidget*>(objectName) != nullptr;
    };
    for (const TForm& form : ProgramForms()) {
        if (form.ask && !reached(form.name)) form.ask(Form());
        EXPECT_TRUE(reached(form.name)) << form.name;
    }
}

// The program looks its forms up by name: a name that is no form's finds nothing, silently.
TEST(ProgramForms, EveryNameTheProgramLooksUpIsAForm)
{
    std::set<std::string> names;
    for (const TForm& form : ProgramForms()) names.insert(form.name);
    const std::regex lookUp(R"re((?:FindForm|FormShown)\((?:QStringLiteral\()?"(\w+)")re");
    int found = 0;
    for (const char* folder : {"core", "chart", "navinput", "userdata"}) {
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(MARIVO_SOURCE_DIR) / folder)) {
            if (entry.path().extension() != ".cpp" || entry.path().string().find("/tests/") != std::string::npos) continue;
            std::ifstream in(entry.path());
            const std::string text{std::istreambuf_iterator<char>(in), {}};
            for (std::sregex_iterator m(text.begin(), text.end(), lookUp), end; m != end; ++m) {
                ++found;
                EXPECT_TRUE(names.contains((*m)[1].str())) << (*m)[1].str() << " in " << entry.path().filename().string();
            }
        }
    }
    EXPECT_GT(found, 10);
}
