// The main window's side of the tide stations and of the chart database and update dialogs:
// the nearest station's tide for the depth read-out, the tide button, and the dialogs made once.
#include <optional>

#include "chart/MapManager.h"
#include "chart/MapView.h"
#include "chart/ui/ChartDatabaseDlg.h"
#include "chart/ui/TideWin.h"
#include "core/OwnShipPosition.h"
#include "core/RedrawRequests.h"
#include "core/Tide.h"
#include "core/ui/Controls.h"
#include "core/ui/Unit1.h"

void TForm1::ConnectTides()
{
    auto* tideWin = new TTideWin(this);
    tideWin->OnHidden = [this] {
        btnTide->SetDown(false);
    };
    TheTideLookup = [](GeoPoint at) -> std::optional<TNearestTide> {
        TNearestTide tide;
        if (!TheMapManager || !TheMapManager->GetNearestTide(at, &tide.station, &tide.name, &tide.heightMetres))
            return std::nullopt;
        return tide;
    };

    // One of each: the setup list shows the same dialog again instead of stacking copies of it.
    auto* database = new TCm93Database(this);
    database->OnChartsChanged = [this] {
        RecreateChartEngine("");
        GlobalExecute(nullptr);
    };
    auto* update = new TCm93Update(this);
    update->ChartWidth = [this] { return CM93->width(); };
    update->MainHeight = [this] { return height(); };
    update->ShowFrame = [this](int west, int south, int east, int north) { ShowUpdateFrame({west, south, east, north}); };
    new TUpdateMsgDlg(this);
}

void TForm1::btn3DTideClick(QObject*)
{
    std::shared_ptr<ITidesPort> port;
    if (!TheMapManager || !TideWin || !TheMapManager->GetTidePort(NearestTideStation, &port)) {
        btnTide->SetDown(false);  // no station to show
        return;
    }
    TideWin->ShowPort(port);
}
