// Creating, re-creating and taking down the chart-engine objects: the map manager, the main and
// mini chart views, and the radar and weather managers that lean on the main view. The main window
// runs the sequence and supplies what only it can do through the hooks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class MapView;

// The weather overlay is available; cleared for the rest of the run when its manager fails.
extern uint8_t WeatherOverlayEnabled;

// What the re-creation asks of the main window. Unset hooks are skipped.
struct TChartEngineHooks {
    std::function<void(bool busy)> hourglass;       // true: show it; false: restore the cursor
    std::function<void(const char* text)> splashStatus;
    std::function<void(bool main, bool mini, int flags)> applyPresentation;
    std::function<void()> applyMiniPresentation;
    // Radar and weather managers: make one bound to the main view (a failure clears the feature
    // flag itself), and delete the one that exists.
    std::function<void()> createRadarManager;
    std::function<void()> deleteRadarManager;
    std::function<void()> createWeatherManager;
    std::function<void()> deleteWeatherManager;
    std::function<void()> fullDisplayCategory;  // the "Full" display category with no sender
    // The colours of the day/night choice into both views: new views start with the day colours,
    // and a night display must not turn bright when the engine is made again.
    std::function<void()> applyPalette;
};
extern TChartEngineHooks ChartEngineHooks;

// Deletes the engine objects (weather manager, radar manager, mini view, main view, map manager,
// each when it exists) and creates them again: the manager, the main view with its presentation,
// the mini view, the colours of the day/night choice, then the radar and weather managers. The new
// views show the centre, scale, magnification and rotation the old ones showed. A non-empty tag names the step that failed
// and first shows the restart warning. A fatal message stops it. The presentation it applies may
// fail and ask for another re-creation from inside this one: the inner one then finishes the job
// and the outer one stops where it is, so there is never a second manager, view or overlay
// manager; a third failure in a row without a completed re-creation ends the program.
void RecreateChartEngine(std::string_view tag);

// A render of an engine view in progress (the main chart, the mini chart). A re-creation asked for
// meanwhile would delete the views under it (a timer firing inside a box the render opened, a
// palette lost while drawing): it waits and runs once the outermost render has ended. A request
// made while the restart warning of another re-creation is open is dropped: that one rebuilds the
// engine as soon as its box closes.
class TChartRenderScope {
public:
    TChartRenderScope();
    ~TChartRenderScope();
    TChartRenderScope(const TChartRenderScope&) = delete;
    TChartRenderScope& operator=(const TChartRenderScope&) = delete;
};
bool ChartRenderInProgress();

// Takes the engine objects down in the destructor's order; views always before the manager.
void DeleteChartEngine();

// Calibrates a view for true 1:n scales on this screen: the stored monitor size less 0.2 inch as
// diagonal and the screen's own aspect (its pixels are taken as square), 4:3 when the screen size
// is unknown.
void CalibrateChartView(MapView& view);

// How many re-creations in a row failed on the way (for the limit above).
int ChartEngineFailuresInARow();

// Hands the main tick's anti-grounding look-ahead to the map manager's danger check (depths and
// heights in metres). Done by every re-creation; without a manager the look-ahead finds nothing.
void InstallChartDangerCheck();
