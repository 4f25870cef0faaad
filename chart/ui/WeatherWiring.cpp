// The weather feature in the chart program: the real kit with the update source from
// "Startup.ini" (section "Weather", key "Source": a folder or an http(s):// address; the folder
// "WeatherUpdates" beside the program when not set), the manager made with every chart engine,
// its layer drawn in the chart's weather layer, and the dialog that gets the manager's events.
#include <QPainter>

#include "chart/ChartEngine.h"
#include "chart/MapView.h"
#include "chart/WeatherManager.h"
#include "chart/WeatherPoint.h"
#include "chart/ui/OverlayPainters.h"
#include "chart/ui/WeatherDlg.h"
#include "core/StartupState.h"
#include "core/ui/ChartInputHooks.h"
#include "core/ui/Controls.h"
#include "core/ui/Unit1.h"
#include "platform/os/IniFile.h"
#include "platform/os/MessageBox.h"
#include "platform/weather/ui/WeatherTools.h"

void InstallWeatherHooks()
{
    TWeatherSourceSettings settings;
    // Before the start-up has named the program folder it is the current one.
    std::error_code ec;
    const std::filesystem::path folder = ProgramFolder.empty() ? std::filesystem::current_path(ec) : ProgramFolder;
    const IniFile ini(folder / "Startup.ini");
    settings.source = ini.ReadString("Weather", "Source", "");
    if (settings.source.empty()) settings.source = (folder / "WeatherUpdates").string();
    InstallWeatherKit(settings);
    if (!WeatherDlg) new TWeatherDlg(nullptr);

    ChartEngineHooks.createWeatherManager = [] {
        auto* manager = new WeatherManager;
        if (manager->Init(MainMapView) == 1) {
            ShowMessageBox(manager->LastError, "Weather Error", MB_ICONEXCLAMATION | MB_TASKMODAL | MB_TOPMOST);
            WeatherOverlayEnabled = 0;
            if (Form1 && Form1->WeatherBtn) Form1->WeatherBtn->setEnabled(false);
            delete manager;
            TheWeatherManager = nullptr;
            return;
        }
        manager->Callback = [](int32_t kind, int32_t a, int32_t b, int32_t c, const std::string& text) {
            if (WeatherDlg) WeatherDlg->OnWeatherEvent(kind, a, b, c, text);
        };
        TheWeatherManager = manager;
    };
    ChartEngineHooks.deleteWeatherManager = [] {
        delete TheWeatherManager;
        TheWeatherManager = nullptr;
    };
    OverlayHooks.drawWeather = [](QPainter& canvas) {
        if (TheWeatherManager) TheWeatherManager->Draw(&canvas);
    };
    OverlayHooks.paintWeatherValue = [](TForm1* form, QPainter& screen) { PaintWeatherValue(form, screen); };
    // The chart's right click steps through the layers; every second left click sets the point
    // whose diagram and value show.
    ChartInputHooks.weatherNextLayer = [] {
        if (WeatherDlg) WeatherDlg->AdvanceLayer();
    };
    ChartInputHooks.weatherDiagramAt = [](GeoPoint point) {
        WeatherDiagramPoint = point;
        ShowWeatherDiagram();
    };
}
