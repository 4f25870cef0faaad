// The main window's side of the chart engine: creating and re-creating the engine objects, and
// what the chart layer asks of the window while it does (cursor, splash, controls, flags).
#include <QApplication>
#include <QComboBox>
#include <QListWidgetItem>
#include <QRadioButton>

#include "chart/ui/ChartLightPainter.h"
#include "chart/ChartEngine.h"
#include "chart/MapView.h"
#include "chart/PresentationSwitch.h"
#include "chart/ui/RadarOverlay.h"
#include "core/RedrawRequests.h"
#include "core/Links.h"
#include "core/SaveSetup.h"
#include "core/StartupState.h"
#include "core/ui/ChartInputHooks.h"
#include "core/ui/DesktopWindows.h"
#include "core/ui/Controls.h"
#include "core/ui/Splash.h"
#include "core/ui/Unit1.h"

void TForm1::InstallChartHooks()
{
    ChartEngineHooks.hourglass = [](bool busy) {
        if (busy) QApplication::setOverrideCursor(Qt::WaitCursor);
        else QApplication::restoreOverrideCursor();
    };
    ChartEngineHooks.splashStatus = [](const char* text) {
        if (frmSplash) frmSplash->SetStatus(QString::fromLatin1(text));
    };
    ChartEngineHooks.applyPresentation = [](bool main, bool mini, int flags) { ApplyPresentation(main, mini, flags); };
    ChartEngineHooks.applyMiniPresentation = [] { ApplyMiniPresentation(); };
    ChartEngineHooks.applyPalette = [] { ApplyPresentation(true, true, kApplyPalette); };
    // The "Full" display category as its button does it with no sender.
    ChartEngineHooks.fullDisplayCategory = [this] { rbFullClick(nullptr); };

    InstallChartLights(this);

    PresentationHooks.daylightIndex = [this] { return Daylight->currentIndex(); };
    PresentationHooks.category = [this] {
        if (rbBase->isChecked()) return TCategoryChoice::Base;
        if (rbStd->isChecked()) return TCategoryChoice::Standard;
        return TCategoryChoice::Full;
    };
    PresentationHooks.miniAuto = [this] { return btnMiniAuto->Down(); };
    PresentationHooks.enableLayerItems = [this](uint32_t enabled) {
        for (int i = 0; i < cklChart->count(); ++i) {
            QListWidgetItem* item = cklChart->item(i);
            const bool on = i < 32 && (enabled >> i & 1u) != 0;
            item->setFlags(on ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled);
        }
    };
    PresentationHooks.mainViewChanged = [this] { MainViewChanged = 1; };
    PresentationHooks.miniViewChanged = [this](bool changed) { MiniViewChanged = changed ? 1 : 0; };
    // The next main tick redraws the whole chart.
    PresentationHooks.redrawChart = [] { FullRedrawFlag = 1; };
    PresentationHooks.renderMiniChart = [this] { RenderMiniChart(); };
    InstallRadarOverlay(this);
}

void TForm1::RemoveChartHooks()
{
    ChartEngineHooks = {};
    PresentationHooks = {};
    RemoveRadarOverlay();
}

void TForm1::RecreateChartEngine(std::string_view tag)
{
    InstallChartHooks();
    ::RecreateChartEngine(tag);
}

void TForm1::InstallWindowHooks()
{
    // The next start opens the chart where this one left it when no position was recorded.
    TheSaveSetupHooks.mainViewCentre = []() -> std::optional<GeoPoint> {
        if (!MainMapView) return std::nullopt;
        return MainMapView->Centre;
    };
    // The night colours change the whole program's palette; the colours found at start come back.
    startPalette_ = QApplication::palette();
    TheSaveSetupHooks.restoreColours = [this] {
        QApplication::setPalette(startPalette_);
        setPalette(startPalette_);
    };

    // The place-name program: its window by its title, its state and the clicked positions
    // through its link while the link is on.
    ChartInputHooks.placeNameRaise = [] { return RaiseTopLevelWindow("vendloc"); };
    ChartInputHooks.placeNameActive = [] { return PlaceNameLinkEnabled && ThePlcLink ? ThePlcLink->_TGetActive() : 0; };
    ChartInputHooks.placeNameCursor = [](int32_t lon, int32_t lat) {
        if (PlaceNameLinkEnabled && ThePlcLink) ThePlcLink->_TPut_Cursor(lon, lat);
    };
    ChartInputHooks.placeNamePutActive = [](int active) {
        if (PlaceNameLinkEnabled && ThePlcLink) ThePlcLink->_TPutActive(active);
    };
}

void TForm1::RemoveWindowHooks()
{
    TheSaveSetupHooks.mainViewCentre = nullptr;
    TheSaveSetupHooks.restoreColours = nullptr;
    ChartInputHooks.placeNameRaise = nullptr;
    ChartInputHooks.placeNameActive = nullptr;
    ChartInputHooks.placeNameCursor = nullptr;
    ChartInputHooks.placeNamePutActive = nullptr;
}
