// The main window's chart over the demo charts, for the tests that work on the chart itself.
#pragma once

#include "chart/MapView.h"
#include "chart/Registry.h"
#include "core/RedrawRequests.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/ui/Controls.h"
#include "core/ui/Unit1.h"
#include "platform/chartengine/tools/DemoCells.h"

#include <filesystem>

// Fresh settings, the chart engine over the demo charts in an 800 x 600 chart box centred on the
// demo harbour at `zoomLevel`, ready as after the start-up. False when no chart view came up.
// `chartSettings` names another settings file of the chart components (its charts folder and
// current database) than the build's.
inline bool OpenDemoChart(TForm1& form, int zoomLevel, const std::filesystem::path& chartSettings = {})
{
    SetRegistryFile(chartSettings);
    SetSetupDefaults();
    SetupImage.Params.MonitorSize = 17;
    form.ToolBar1->show();
    form.CM93->setGeometry(0, 30, 800, 600);
    form.MainViewChanged = 1;
    form.RecreateChartEngine("");
    if (MainMapView == nullptr) return false;
    const LonLat c = DemoPlaces().centre;
    const GeoPoint centre{deg2nrm(c.lon), deg2nrm(c.lat)};
    MainMapView->SetCenter(&centre);
    ChartReady = 1;
    StartupPending = 1;
    form.ZoomLevel = zoomLevel;
    form.ApplyChartScale();
    FullRedrawFlag = 0;
    return true;
}
