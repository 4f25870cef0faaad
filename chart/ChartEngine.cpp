#include "chart/ChartEngine.h"

#include <array>
#include <optional>
#include <string>

#include "chart/ChartWarnings.h"
#include "chart/MapManager.h"
#include "chart/MapView.h"
#include "core/Language.h"
#include "core/SafetyChecks.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"

uint8_t WeatherOverlayEnabled = 1;
TChartEngineHooks ChartEngineHooks;

namespace {

// Each re-creation takes a new generation; one that finds a newer generation after a step that
// may nest knows an inner re-creation has done the work.
int Generation = 0;
int FailuresInARow = 0;
constexpr int kMaxFailuresInARow = 3;

// What a view shows, kept across a re-creation so the new views show the same place at the same
// scale and rotation, as the window's scale control and label still say.
struct TViewState {
    bool valid = false;
    GeoPoint centre;
    int32_t scale = 0;
    std::array<double, 2> magnification{1.0, 1.0};
    double rotation = 0.0;
};
struct TKeptViews {
    TViewState main, mini;
};
TKeptViews Kept;
int RecreationDepth = 0;  // re-creations running, nested ones included

TViewState StateOf(const MapView* view)
{
    if (view == nullptr || !view->Initialised || !view->DeviceTransform) return {};
    return {true, view->Centre, view->Scale, view->Magnification, view->DeviceTransform->Rotation()};
}

void Restore(MapView& view, const TViewState& state)
{
    if (!state.valid) return;
    view.SetCenter(&state.centre);
    view.SetScale(state.scale);
    view.SetMagnification(state.magnification[0], state.magnification[1]);
    if (view.DeviceTransform) view.DeviceTransform->SetRotation(state.rotation);
}

class TRecreationDepth {
public:
    TRecreationDepth() { ++RecreationDepth; }
    ~TRecreationDepth() { --RecreationDepth; }
    TRecreationDepth(const TRecreationDepth&) = delete;
    TRecreationDepth& operator=(const TRecreationDepth&) = delete;
};

int RenderDepth = 0;
std::optional<std::string> PendingTag;  // a re-creation waiting for the render to end
bool RestartWarningOpen = false;

constexpr char kSection[] = "C-Map";

void Splash(const char* text)
{
    if (ChartEngineHooks.splashStatus) ChartEngineHooks.splashStatus(text);
}

void Run(const std::function<void()>& hook)
{
    if (hook) hook();
}

// Still the re-creation in charge, and the program not ending?
bool StillCurrent(int generation) { return generation == Generation && !FatalError; }

// Hourglass for the time of one re-creation; a fatal end leaves it, the program is ending then.
class THourglass {
public:
    THourglass()
    {
        if (ChartEngineHooks.hourglass) ChartEngineHooks.hourglass(true);
    }
    ~THourglass()
    {
        if (!FatalError && ChartEngineHooks.hourglass) ChartEngineHooks.hourglass(false);
    }
    THourglass(const THourglass&) = delete;
    THourglass& operator=(const THourglass&) = delete;
};

}  // namespace

int ChartEngineFailuresInARow() { return FailuresInARow; }

TChartRenderScope::TChartRenderScope() { ++RenderDepth; }

TChartRenderScope::~TChartRenderScope()
{
    if (--RenderDepth > 0 || !PendingTag) return;
    const std::string tag = *PendingTag;
    PendingTag.reset();
    RecreateChartEngine(tag);
}

bool ChartRenderInProgress() { return RenderDepth > 0; }

void CalibrateChartView(MapView& view)
{
    const double diagonal = SetupImage.Params.MonitorSize - 0.2;
    double across = 4.0, down = 3.0;
    if (ScreenWidth > 0 && ScreenHeight > 0) {
        across = ScreenWidth;
        down = ScreenHeight;
    }
    view.SetMonitorSize(diagonal, across, down, ScreenWidth, ScreenHeight);
}

void InstallChartDangerCheck()
{
    TheDangerQuery = [](const TLookAheadPolygon& sector, float depthLimit, float heightLimit) {
        TDangerQueryResult r;
        if (TheMapManager == nullptr || !TheMapManager->Initialised) return r;
        TheMapManager->SetDangerArea(sector.data(), static_cast<int>(sector.size()));
        r.result = TheMapManager->CheckDangerArea(depthLimit, heightLimit, &r.depthHits, &r.areaCode, 0);
        return r;
    };
}

void DeleteChartEngine()
{
    Run(ChartEngineHooks.deleteWeatherManager);
    // The radar manager holds the main view: it goes before the views.
    Run(ChartEngineHooks.deleteRadarManager);
    delete MiniMapView;
    MiniMapView = nullptr;
    delete MainMapView;
    MainMapView = nullptr;
    delete TheMapManager;
    TheMapManager = nullptr;
}

void RecreateChartEngine(std::string_view tag)
{
    if (FatalError || RestartWarningOpen) return;
    if (RenderDepth > 0) {
        // A failure's tag wins over a planned re-creation's empty one: its warning is still due.
        if (!PendingTag || (PendingTag->empty() && !tag.empty())) PendingTag = std::string(tag);
        return;
    }
    const THourglass hourglass;
    if (!tag.empty()) {
        if (++FailuresInARow >= kMaxFailuresInARow) {
            // The engine keeps failing as it is rebuilt: give up rather than loop.
            ShowLngMessage(kSection, 4, kLngFatal);
            return;
        }
        RestartWarningOpen = true;
        ShowLngMessage(kSection, 13, kLngWarning);
        RestartWarningOpen = false;
        if (FatalError) return;
    }
    const int generation = ++Generation;
    InstallChartDangerCheck();

    // A nested re-creation finds only the half-made views of the one it interrupted.
    if (RecreationDepth == 0) Kept = {StateOf(MainMapView), StateOf(MiniMapView)};
    const TRecreationDepth depth;
    DeleteChartEngine();
    ResetChartWarnings();

    TheMapManager = new MapManager;
    Splash("C-Map start");
    if (!TheMapManager->Init(1)) {
        ShowLngMessage(kSection, 4, kLngFatal);
        if (FatalError) return;
    }
    Splash("C-Map init");

    MainMapView = new MapView;
    if (!MainMapView->Init(0, TheMapManager)) {
        ShowLngMessage(kSection, 5, kLngFatal);
        if (FatalError) return;
    }
    TheMapManager->Views.push_back(MainMapView);

    Splash("Presentation");
    if (ChartEngineHooks.applyPresentation) ChartEngineHooks.applyPresentation(true, false, 9);
    if (!StillCurrent(generation)) return;
    CalibrateChartView(*MainMapView);
    Restore(*MainMapView, Kept.main);

    Splash("Antigrounding");
    MiniMapView = new MapView;
    if (!MiniMapView->Init(1, TheMapManager)) {
        ShowLngMessage(kSection, 6, kLngFatal);
        if (FatalError) return;
    }
    TheMapManager->Views.push_back(MiniMapView);
    Run(ChartEngineHooks.applyMiniPresentation);
    if (!StillCurrent(generation)) return;
    CalibrateChartView(*MiniMapView);
    Restore(*MiniMapView, Kept.mini);
    Run(ChartEngineHooks.applyPalette);
    if (!StillCurrent(generation)) return;

    if (RadarOverlayEnabled) {
        Splash("Radar");
        Run(ChartEngineHooks.createRadarManager);
    }
    if (WeatherOverlayEnabled) {
        Splash("Weather");
        Run(ChartEngineHooks.createWeatherManager);
    }
    Run(ChartEngineHooks.fullDisplayCategory);
    if (!StillCurrent(generation)) return;

    FailuresInARow = 0;
}
