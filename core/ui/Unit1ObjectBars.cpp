// The route, line and symbol tool bars: their buttons put the chart mouse into drawing, editing,
// picking or deleting, and their OK buttons finish what was drawn. Every point is already stored
// by the chart click that placed it; the finish only tidies up.
#include <QCursor>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>

#include "chart/ChartLights.h"
#include "chart/ChartMouseModes.h"
#include "chart/MapManager.h"
#include "chart/OverlayGeometry.h"
#include "chart/RedrawState.h"
#include "chart/ui/CM93Inspector.h"
#include "chart/ui/ChartLightPainter.h"
#include "chart/ui/OverlayPainters.h"
#include "chart/ui/TideWin.h"
#include "chart/ui/WeatherDlg.h"
#include "core/AlarmState.h"
#include "core/HousekeepingTick.h"
#include "core/Language.h"
#include "core/OwnShipPosition.h"
#include "core/ProgramClock.h"
#include "core/RedrawRequests.h"
#include "core/SetupImage.h"
#include "core/ToolSettings.h"
#include "core/ui/ChartInputHooks.h"
#include "core/ui/Controls.h"
#include "core/ui/FormRegistry.h"
#include "core/ui/Unit1.h"
#include "navinput/Logs.h"
#include "navinput/NavRecord.h"
#include "navinput/NmeaParser.h"
#include "platform/os/MessageBox.h"
#include "userdata/DataTab.h"
#include "userdata/ObjectEditing.h"
#include "userdata/ObjectStore.h"
#include "userdata/ObjectWalker.h"
#include "userdata/WaypointTable.h"
#include "userdata/LineSimplify.h"
#include "userdata/ObjectQuery.h"
#include "userdata/RouteMonitor.h"
#include "userdata/ui/RoutePanelPaint.h"
#include "platform/os/TextCodec.h"
#include "userdata/ui/DbObj.h"
#include "userdata/ui/ListDlg.h"
#include "userdata/ui/QueryDlg.h"
#include "userdata/ui/SarDlg.h"
#include "userdata/ui/SymbDlg.h"
#include "userdata/ui/TrackDlg.h"

// Turns tool bar clicks into changes of shared state: ObjectToolActive says a tool is in use,
// ObjectEditAction and SelectObjectKind say what a chart pick is for, and RouteMode, LineMode and
// the symbol flags say how far the work has gone. ConnectObjectBars binds the buttons and fills
// ChartInputHooks, through which dialogs are reached without naming them. A tool handler sets the
// state and the OK handler of its bar clears it; on the line and symbol bars, OK with no tool
// active hides the bar. Most handlers set RedrawRequest instead of painting themselves.
TChartInputHooks ChartInputHooks;

namespace {

// Asks for the widget's own hidden flag, not whether it is on screen: a bar inside a window that
// is itself hidden still counts as visible. Null counts as not visible.
bool Visible(const QWidget* w) { return w && !w->isHidden(); }

uint32_t Now() { return static_cast<uint32_t>(NowSeconds); }

void ReleaseAll(std::initializer_list<TToolButton*> buttons)
{
    for (TToolButton* b : buttons)
        if (b) b->SetDown(false);
}

// The empty point is harmless because the installed hook moves the list only when it is shown.
void HidePositionList()
{
    if (ChartInputHooks.positionListShow) ChartInputHooks.positionListShow(false, {});
}

}  // namespace

// Call this once per form: the connections are lambdas, which Qt does not recognise as duplicates,
// so a second call would make each click run its handler twice.
void TForm1::ConnectObjectBars()
{
    using Handler = void (TForm1::*)(QObject*);
    // The handler gets the button itself as Sender, which the list and symbol handlers need to
    // read its state. A null button is passed over, so a bar may lack some of them.
    const auto on = [this](QAbstractButton* button, Handler handler) {
        if (button) connect(button, &QAbstractButton::clicked, this, [this, button, handler] { (this->*handler)(button); });
    };
    on(RouteBtn, &TForm1::RouteExecute);
    on(TrackBtn, &TForm1::TrackExecute);
    on(SymbolBtn, &TForm1::SymbolExecute);
    on(btnDrawRt, &TForm1::RtDrawExecute);
    on(btnChangeRt, &TForm1::RtEditExecute);
    on(btnPickRt, &TForm1::RtSelectExecute);
    on(btnAddRt, &TForm1::RtAddExecute);
    on(btnDelRt, &TForm1::RtDelExecute);
    on(btnCopyRt, &TForm1::RtCopyExecute);
    on(btnRtOk, &TForm1::RtOkExecute);
    on(btnSar, &TForm1::RtSarExecute);
    on(btnListRt, &TForm1::btnListRtClick);
    on(btnLiDraw, &TForm1::LiDrawExecute);
    on(btnLiEdit, &TForm1::LiEditExecute);
    on(btnLiDel, &TForm1::LiDdelExecute);
    on(btnLiOk, &TForm1::LiOkExecute);
    on(btnLiList, &TForm1::btnLiListClick);
    on(btnSyDraw, &TForm1::sy_drawExecute);
    on(btnSyEdit, &TForm1::sy_editExecute);
    on(btnSyDel, &TForm1::sy_delExecute);
    on(btnSyOk, &TForm1::SyOkExecute);
    on(SymbSelBtn, &TForm1::SyChange);
    for (TToolButton* b : SyBtn) on(b, &TForm1::SyExecute);
    // The counter advances even when a button is null, so the others keep their numbers: btnLine
    // 0, btnPoly 1, btnCircle 2, btnRect 3. These numbers go into LineShape unchanged, so the
    // order of this list matters.
    int shape = 0;
    for (TToolButton* b : {btnLine, btnPoly, btnCircle, btnRect}) {
        if (b) connect(b, &QAbstractButton::clicked, this, [this, shape] { LiShapeExecute(shape); });
        ++shape;
    }
    // The colour buttons follow the shapes on the line bar and the symbols on the symbol bar.
    for (int c = 1; c <= 6; ++c) {
        // Colours 1 to 6 sit at places 11 to 16 here and at 24 to 29 on the symbol bar. Adding a
        // button ahead of them on either bar shifts these offsets.
        if (TToolButton* b = LineBar->Button(10 + c)) connect(b, &QAbstractButton::clicked, this, [this, c] { LiColourExecute(c); });
        if (TToolButton* b = SymbBar->Button(23 + c)) connect(b, &QAbstractButton::clicked, this, [this, c] { SyColourExecute(c); });
    }
    InstallChartInputHooks();
    if (!DbObj) new TDbObj(this);
    connect(paintXTE, &TPaintBox::Paint, this, [this] {
        // Inside the form paintXTE names the paint box; the leading :: on the next line reaches
        // the free drawing function of the same name. The error and lane width are read at paint
        // time, so an update() of the box is enough to show new values.
        QPainter painter(paintXTE);
        ::paintXTE(painter, paintXTE->size(), CrossTrackError, SetupImage.Params.WaypointLane, palette());
    });
    connect(PaintCrs, &TPaintBox::Paint, this, [this] {
        QPainter painter(PaintCrs);
        ::PaintCrs(painter, RoutePanelTexts.CourseDeviation, palette());
    });
    // The writers open the query dialog on a new object when a keyboard is at hand.
    EditingHooks.openQueryOnPicked = [] {
        if (ChartInputHooks.queryShow) ChartInputHooks.queryShow();
    };
    EditingHooks.hideQuery = [] {
        if (ChartInputHooks.queryVisible && ChartInputHooks.queryVisible()) {
            if (QWidget* query = FindForm(QStringLiteral("QueryDlg"))) query->hide();
        }
    };
}

// The hooks look up the dialog pointers at each call, not now, so dialogs may be created after
// this runs. Several hooks capture the form and must not be called once it is gone.
void TForm1::InstallChartInputHooks()
{
    TChartInputHooks& h = ChartInputHooks;
    h.queryVisible = [] { return QueryDlg && QueryDlg->isVisible(); };
    h.querySaveEdits = [] {
        if (QueryDlg) QueryDlg->SaveObjectEdits();
    };
    h.queryShow = [] { ShowQueryDialog(); };
    h.queryCloseOk = [] {
        if (QueryDlg) QueryDlg->OKBtnClick();
    };
    h.queryShowTrackPoint = [](int ring) { ShowTrackPointQuery(ring); };
    h.queryPointNumber = [](int32_t number) { QueryPointNumber = number; };
    h.showChartObjects = [this](GeoPoint p) { ShowChartObjectsAt(this, p); };
    h.hideInspector = [] {
        if (CM93Inspector) CM93Inspector->hide();
    };
    h.pickLight = [this](int button, int x, int y) { return PickLight(this, button, x, y); };
    h.hoverLight = [this](int x, int y) {
        // Lights are told apart only at harbour scales, with the base presentation off and the
        // light texts not shown anyway: then the last light in its sector under the pointer wins,
        // else the first near one.
        HoveredLight = -1;
        // Leaving here keeps HoveredLight at -1, so no light from an earlier pointer position
        // remains selected.
        if (ZoomLevel >= 13 || rbBase->isChecked() || cklChart->Checked(13)) return false;
        for (size_t i = 0; i < LightList.size(); ++i) {
            const TChartLight& l = LightList[i];
            // The catch area reaches 11 pixels to each side of the light; at 12 it is already
            // missed. If light 2 is near, 5 is near and in its sector, and 7 is only near, the
            // loop takes 2, replaces it with 5 and ignores 7.
            if (std::abs(l.ScreenX - x) >= 12 || std::abs(l.ScreenY - y) >= 12) continue;
            if (HoveredLight < 0 || l.InSector) HoveredLight = static_cast<int32_t>(i);
        }
        return HoveredLight >= 0;
    };
    // The result says whether the click landed on a station, not whether a tide window opened: a
    // station without a port, or a port that cannot be fetched, still returns true. The first
    // station within 6 pixels wins.
    h.showTideStationAt = [](ScreenPoint at) {
        if (!TheMapManager) return false;
        // The stations as the last redraw drew them, with their screen points.
        for (const TMapTidePort& port : TidePortList) {
            if (std::abs(port.screenX - at.x) > 6 || std::abs(port.screenY - at.y) > 6) continue;
            if (port.portIndex == kNoTidePort) return true;
            std::shared_ptr<ITidesPort> tides;
            if (TideWin && TheMapManager->GetTidePort(port.portIndex, &tides)) TideWin->ShowPort(tides);
            return true;
        }
        return false;
    };
    h.weatherDialogVisible = [] { return WeatherDlg && WeatherDlg->isVisible(); };
    h.weatherPointerMoved = [] {
        if (WeatherDlg && WeatherDlg->SelectedLayer >= 0) ShowWeatherDiagram();
    };
    // The simplifier takes no id and works on the picked object, so a track other than the picked
    // one is refused. Zero means no route was made.
    h.trackToRoute = [](int32_t trackId) -> int32_t {
        if (PickedObjectRecord.Id != trackId) return 0;
        return SimplifyObjectToRoute() ? RouteId : 0;
    };
    h.showTrackDialog = [] { ShowTrackDialog(); };
    h.showSymbolDialog = [] { ShowSymbolDialog(); };
    h.showSearchPatternDialog = [] { ShowSarDialog(); };
    h.positionListVisible = [] { return ListDlg && ListDlg->isVisible(); };
    h.positionListRefresh = [] { RefreshPositionList(); };
    h.positionListShow = [this](bool shown, QPoint topLeft) {
        // ListDlg is tested only after this call, and the anchor callback is installed once, on
        // the first use that finds the dialog.
        ShowPositionList(shown);
        if (!ListDlg) return;
        // A typed point is the last point placed: the bearing read-out and the shape preview
        // measure from it, as from a clicked one.
        if (!ListDlg->SetAnchor) {
            ListDlg->SetAnchor = [this](int32_t lat, int32_t lon) {
                // The coordinates come in units of 1/600000 degree: 32400000 gives 54.0 degrees.
                // The .0 in the divisor keeps the fraction that integer division would drop. The
                // point takes longitude first, though the callback receives latitude first.
                EditMapPoint = {deg2nrm(lon / 600000.0), deg2nrm(lat / 600000.0)};
            };
        }
        if (shown) ListDlg->move(topLeft);
    };
    h.exportAisTable = [] { ExportAisTable(); };
}

// Only copies texts already prepared in RoutePanelTexts; nothing is calculated here. They are held
// in code page 1252 while fromStdString expects UTF-8, so without the conversion characters such
// as the degree sign would come out wrong. The two update() calls lead to the Paint handlers
// connected in ConnectObjectBars.
void TForm1::ShowRoutePanel()
{
    const TRoutePanelTexts& t = RoutePanelTexts;
    const auto show = [](QLabel* label, const std::string& text) { label->setText(QString::fromStdString(Cp1252ToUtf8(text))); };
    boxETA->setTitle(QString::fromStdString(Cp1252ToUtf8(t.boxETA)));
    boxCTS->setTitle(QString::fromStdString(Cp1252ToUtf8(t.boxCTS)));
    txWpEta->setText(QStringLiteral("ETA:"));
    txDTG->setText(QStringLiteral("DTG:"));
    show(txETA, t.txETA);
    show(txDTGend, t.txDTGend);
    show(txCTS, t.txCTS);
    show(txCTS2, t.txCTS2);
    show(txDTGwp, t.txDTGwp);
    show(txTTG, t.txTTG);
    show(txXTE, t.txXTE);
    show(txDev, t.txDev);
    paintXTE->update();
    PaintCrs->update();
}

// --- the main tool buttons -------------------------------------------------------------------------

void TForm1::RouteExecute(QObject*)
{
    // The button works as a switch: a shown bar is closed and following stops, a hidden one is
    // opened. First the data tab is taken out of delete mode, and its click handler is called
    // after the index is set so that it acts on the new choice.
    if (rgDataData->ItemIndex() == dfDelete) {
        rgDataData->SetItemIndex(dfCopyIn);
        rgDataDataClick(rgDataData);
    }
    if (DbObj) DbObj->hide();
    const bool barShown = Visible(RouteBar);
    if (barShown || RouteId != 0) ListObjectType = 0;
    if (barShown) {
        StopRouteMonitoring();
        ObjectToolActive = 0;
        NextStopWaypoint = -1;
        DrawPointCount = 0;
        SelectObjectKind = 0;
        ReleaseAll({btnDelRt, btnPickRt, btnAddRt});
        RouteBtn->SetDown(false);
        RouteBar->hide();
        ArrangeDialogs();
        UpdateDataControls();
        RedrawRequest = 1;
        return;
    }
    RouteBtn->SetDown(true);
    // The OK handler alone is not enough: with a tool active it only ends the tool and leaves the
    // bar open. Hence the bar is also hidden here, and likewise the line bar below, where OK must
    // run first to finish a line still being drawn.
    if (Visible(SymbBar)) {
        SyOkExecute(nullptr);
        SymbBar->hide();
        SymbSelection->hide();
    }
    if (Visible(LineBar)) {
        LiOkExecute(nullptr);
        LineBar->hide();
    }
    RouteBarIdle = 60;
    RouteBar->move(0, ToolBar1->isHidden() ? 0 : ToolBar1->height());
    RouteBar->show();
    RouteBar->raise();
    ArrangeDialogs();
    if (RouteId == 0 && ChartInputHooks.movePointer) ChartInputHooks.movePointer(mapToGlobal(QPoint(40, 140)));
    ObjectToolActive = 0;
    if (QueryBtn->Down()) {
        QueryBtn->SetDown(false);
        if (ChartInputHooks.hideInspector) ChartInputHooks.hideInspector();
    }
    ObjectEditAction = 0;
}

void TForm1::TrackExecute(QObject*)
{
    if (QueryBtn->Down()) {
        QueryBtn->SetDown(false);
        if (ChartInputHooks.hideInspector) ChartInputHooks.hideInspector();
    }
    // Only action 1 is dropped; a pending deletion of a route (2), line (3) or symbol (5) stays in
    // force.
    if (ObjectEditAction == 1) ObjectEditAction = 0;
    TrackCutMode = 0;
    if (ChartInputHooks.showTrackDialog) ChartInputHooks.showTrackDialog();
    RedrawRequest = 1;
}

void TForm1::SymbolExecute(QObject*)
{
    if (rgDataData->ItemIndex() == dfDelete) {
        rgDataData->SetItemIndex(dfCopyIn);
        rgDataDataClick(rgDataData);
    }
    if (DbObj) DbObj->hide();
    SelectObjectKind = 0;
    if (QueryBtn->Down()) {
        QueryBtn->SetDown(false);
        if (ChartInputHooks.hideInspector) ChartInputHooks.hideInspector();
    }
    SymbolBtn->SetDown(true);
    if (ChartInputHooks.showSymbolDialog) {
        ChartInputHooks.showSymbolDialog();
    } else {
        // Without the symbol dialog the symbol bar opens at once.
        RouteBar->hide();
        LineBar->hide();
        SymbBar->move(0, ToolBar1->isHidden() ? 0 : ToolBar1->height());
        SymbBar->show();
        SymbBar->raise();
        ArrangeDialogs();
    }
    RedrawRequest = 1;
}

// --- the route bar -----------------------------------------------------------------------------------

void TForm1::RtDrawExecute(QObject*)
{
    // Following stops before the route id and the waypoint table are emptied under it. With
    // RouteId 0 the drawing starts a new route, and the names are cleared so it does not inherit
    // those of the last one.
    StopRouteMonitoring();
    ObjectToolActive = 1;
    ObjectEditAction = 0;
    DrawPointCount = 0;
    RouteMode = kRouteModeDrawing;
    RouteId = 0;
    RouteLength = 0.0f;
    RouteDirection = 1;
    RouteLoadRequest = 1;
    RouteAppendMode = 0;
    RouteName.clear();
    AppendedRouteName.clear();
    ClearWaypointTable();
    btnDrawRt->SetDown(true);
    RouteBarIdle = 60;
}

void TForm1::RtEditExecute(QObject*)
{
    ObjectToolActive = 1;
    // Both kinds of added point must be gone before DrawPointCount is taken below. With 5 stored
    // points, the ship's own position and 10 great-circle points, the table holds 16 entries, but
    // the edit has to start from 5.
    if (OwnPositionInserted) RemoveInsertedOwnPosition();
    // Edits address stored points by their place in the table: the points put on great-circle legs
    // for following go, and come back when the edited route is read again to be followed.
    if (RemoveGreatCirclePoints()) ComputeRouteLegs();
    RouteMode = kRouteModeEditing;
    DrawPointCount = WaypointCount;
    btnChangeRt->SetDown(true);
    RouteBarIdle = 60;
}

void TForm1::RtSelectExecute(QObject*)
{
    StopRouteMonitoring();
    ObjectToolActive = 1;
    SavedRouteId = 0;
    RouteDirection = 1;
    NextStopWaypoint = -1;
    RouteLoadRequest = 1;
    RouteAppendMode = 0;
    // This value makes RtOkExecute hand its click to the object list instead of finishing a route.
    SelectObjectKind = 2;
    ListObjectType = otRoute;
    ClearWaypointTable();
    if (DbObj) {
        DbObj->show();
        DbObj->raise();
    }
    UpdateDataControls();
    RedrawRequest = 1;
}

void TForm1::RtAddExecute(QObject*)
{
    ObjectToolActive = 1;
    // The current id must be saved before the next line clears it. Unlike RtSelectExecute, this
    // leaves the waypoint table as it is, so the points already loaded remain while another route
    // is picked.
    SavedRouteId = RouteId;
    RouteId = 0;
    NextStopWaypoint = -1;
    RouteMode = kRouteModeNone;
    RouteLoadRequest = 1;
    SelectObjectKind = 2;
    ListObjectType = otRoute;
    if (DbObj) {
        DbObj->show();
        DbObj->raise();
    }
    RedrawRequest = 1;
}

void TForm1::RtDelExecute(QObject*)
{
    ObjectToolActive = 1;
    // With no route loaded, one has to be picked first: action 2 marks the pick as being for
    // deletion, and RtSelectExecute leaves that mark alone.
    if (RouteId == 0) {
        ObjectEditAction = 2;
        RtSelectExecute(nullptr);
        // Must come after the call, which sets the request to 1; a route picked for deletion is
        // not to be loaded through it.
        RouteLoadRequest = 0;
        return;
    }
    if (ChartInputHooks.movePointer)
        ChartInputHooks.movePointer(CM93->mapToGlobal(QPoint(CM93->width() / 2 + 130, CM93->height() / 2 + 55)));
    const int answer = ShowMessageBox(NoticeTexts[28], "???", MB_OKCANCEL | MB_ICONQUESTION | MB_TASKMODAL | MB_TOPMOST);
    if (answer == IDOK) {
        // The temporary route gets no DeleteObject call; clearing the variables below is all that
        // removes it. On Cancel the route stays, but the tool still ends.
        if (RouteId != kTemporaryRouteId) DeleteObject(otRoute, RouteId);
        RouteId = 0;
        DrawPointCount = 0;
        RouteMode = kRouteModeNone;
        RouteChanged = 1;
        WpPanel->hide();
        RedrawRequest = 1;
    }
    // Asked: a route picked for deletion has had its answer, and the next route picked is followed.
    if (ObjectEditAction == 2) ObjectEditAction = 0;
    ObjectToolActive = 0;
    btnDelRt->SetDown(false);
}

void TForm1::RtCopyExecute(QObject*)
{
    if (ChartInputHooks.movePointer)
        ChartInputHooks.movePointer(CM93->mapToGlobal(QPoint(CM93->width() / 2 + 30, CM93->height() / 2 + 55)));
    const int answer = ShowMessageBox(NoticeTexts[33], "???", MB_OKCANCEL | MB_ICONQUESTION | MB_TASKMODAL | MB_TOPMOST);
    if (answer == IDOK) {
        // The copy is made from the waypoint table as it stands. A result of 0 means nothing was
        // copied, so no redraw is asked for.
        if (CopyRouteFromTable(Now()) != 0) RedrawRequest = 1;
    }
    btnCopyRt->SetDown(false);
}

void TForm1::RtOkExecute(QObject*)
{
    // While a pick is pending, OK belongs to the object list and none of the state below is
    // touched here.
    if (SelectObjectKind == 2) {
        if (DbObj) DbObj->OKClick(nullptr);
        return;
    }
    // With no tool active OK closes the bar, and the route button stays down as long as a route is
    // loaded. The finishing steps further down run in both cases.
    if (!ObjectToolActive) {
        RouteBar->hide();
        ArrangeDialogs();
        if (RouteId == 0) RouteBtn->SetDown(false);
    } else {
        ObjectToolActive = 0;
        ReleaseAll({btnDelRt, btnDrawRt, btnChangeRt});
        ObjectEditAction = 0;
        SelectObjectKind = 0;
        RouteLoadRequest = 0;
        if (Visible(DbObj)) DbObj->OKClick(nullptr);
    }
    btnRtOk->SetDown(false);
    btnListRt->SetDown(false);
    HidePositionList();
    EditPointIndex = -1;

    // Worked out before RouteMode can change below, because the reload at the end still needs to
    // know that a stored route was edited.
    const bool editedStoredRoute = RouteMode == kRouteModeEditing && RouteId != kTemporaryRouteId;
    if (RouteMode == kRouteModeEditing) {
        // An edited temporary route goes straight back to being followed: it is not passed to
        // FinishStoredRoute and no start is requested.
        if (RouteId == kTemporaryRouteId) {
            RouteMode = kRouteModeFollowing;
            RedrawRequest = 1;
            return;
        }
        // The count passed here is at least 2; shorter routes are left to the block below. If one
        // point remains and DrawPointCount is 1, that block calls FinishStoredRoute again with 1
        // and then drops RouteId.
        FinishStoredRoute(RouteId, std::max(WaypointCount, 2));
    }
    if (RouteMode > kRouteModeFollowing) {
        RouteLength = 0.0f;
        NextStopWaypoint = -1;
        if (DrawPointCount < 2) {
            // A drawing or edit that leaves fewer than two points leaves no route behind.
            if (RouteId != 0) FinishStoredRoute(RouteId, DrawPointCount);
            RouteId = 0;
            RouteMode = kRouteModeNone;
            WaypointCount = 0;
        }
    }
    DrawPointCount = 0;
    if (RouteId != 0 && WaypointCount > 0) {
        RouteStartRequest = 1;
        // RtEditExecute took the great-circle points out of the table, so the route must be read
        // again to get them back before it is followed.
        if (editedStoredRoute && HasGreatCircleLeg()) {
            RouteAppendMode = 0;
            RouteLoadRequest = 1;
        }
    }
    RedrawRequest = 1;
}

void TForm1::RtSarExecute(QObject*)
{
    if (ChartInputHooks.showSearchPatternDialog) ChartInputHooks.showSearchPatternDialog();
    ObjectToolActive = 1;
}

void TForm1::btnListRtClick(QObject* Sender)
{
    auto* button = qobject_cast<TToolButton*>(Sender);
    // Down shows the list and up hides it. When called without a button as Sender, the route bar's
    // own list button is read instead.
    const bool down = button ? button->Down() : btnListRt->Down();
    if (ChartInputHooks.positionListShow)
        ChartInputHooks.positionListShow(down, mapToGlobal(QPoint(LineBar->width(), CM93->y())));
}

// --- the line bar ------------------------------------------------------------------------------------

void TForm1::LiDrawExecute(QObject*)
{
    ObjectToolActive = 1;
    ObjectEditAction = 0;
    DrawPointCount = 0;
    // With LineId 0 no stored line is in hand, and LiOkExecute finishes nothing until one has been
    // given an id. Shapes beyond lsPolygon leave LineMode unchanged.
    LineId = 0;
    if (SetupImage.Params.LineShape <= lsPolygon) LineMode = 2;
    btnLiDraw->SetDown(true);
}

void TForm1::LiEditExecute(QObject*)
{
    ObjectToolActive = 1;
    ObjectEditAction = 0;
    LineMode = 3;
    SelectObjectKind = 3;
    btnLiEdit->SetDown(true);
}

void TForm1::LiDdelExecute(QObject*)
{
    ObjectToolActive = 1;
    // Action 3 together with LineMode 0 keeps LiOkExecute from finishing a line when the deletion
    // ends.
    ObjectEditAction = 3;
    LineMode = 0;
    btnLiDel->SetDown(true);
}

void TForm1::LiOkExecute(QObject*)
{
    const auto& p = SetupImage.Params;
    // Finishing has to come before LineId and DrawPointCount are cleared below. The third argument
    // is true for an edited line and false for a newly drawn one; with LineId 0 neither call is
    // made.
    if (LineMode == 3 && p.LineShape <= lsPolygon && ObjectEditAction != 3 && LineId != 0)
        FinishStoredLine(LineId, DrawPointCount, true, p.LineColour);
    else if (LineMode == 2 && LineId != 0)
        FinishStoredLine(LineId, DrawPointCount, false, p.LineColour);
    ReleaseAll({btnLiOk, btnLiList, btnLiDraw, btnLiEdit, btnLiDel});
    HidePositionList();
    EditPointIndex = -1;
    if (ObjectToolActive) {
        ObjectToolActive = 0;
        ObjectEditAction = 0;
        SelectObjectKind = 0;
        LineId = 0;
        DrawPointCount = 0;
        if (LineMode > 1) LineMode = 0;
    } else {
        LineBar->hide();
        ArrangeDialogs();
        RepaintChart(TChartRepaint::Overlay);
    }
    RedrawRequest = 1;
}

void TForm1::btnLiListClick(QObject* Sender)
{
    auto* button = qobject_cast<TToolButton*>(Sender);
    const bool down = button ? button->Down() : btnLiList->Down();
    if (ChartInputHooks.positionListShow)
        ChartInputHooks.positionListShow(down, mapToGlobal(QPoint(LineBar->width(), CM93->y())));
}

void TForm1::LiShapeExecute(int shape)
{
    // Checked before the narrowing cast, which would turn -1 into 255.
    if (shape < lsLine || shape > lsRoundRect) return;
    SetupImage.Params.LineShape = static_cast<uint8_t>(shape);
}

void TForm1::LiColourExecute(int colour)
{
    // LiOkExecute passes the colour current at that moment, so a colour chosen halfway through a
    // drawing is the one the finished line gets.
    if (colour < 1 || colour > 6) return;
    SetupImage.Params.LineColour = static_cast<uint8_t>(colour);
}

// --- the symbol bar ----------------------------------------------------------------------------------

void TForm1::sy_drawExecute(QObject*)
{
    ObjectToolActive = 1;
    SymbolPlaceMode = 1;
    SymbolEditMode = 0;
    ObjectEditAction = 0;
    btnSyDraw->SetDown(true);
}

void TForm1::sy_editExecute(QObject*)
{
    ObjectToolActive = 1;
    SymbolEditMode = 1;
    SymbolPlaceMode = 0;
    ObjectEditAction = 0;
    // Editing starts with no symbol in hand, so one picked during an earlier edit is not carried
    // over.
    EditSymbolId = 0;
    SymbolEditPicked = 0;
    btnSyEdit->SetDown(true);
}

void TForm1::sy_delExecute(QObject*)
{
    ObjectToolActive = 1;
    SymbolPlaceMode = 0;
    SymbolEditMode = 0;
    ObjectEditAction = 5;
    btnSyDel->SetDown(true);
}

void TForm1::SyOkExecute(QObject*)
{
    btnSyOk->SetDown(false);
    // Nothing is stored here, unlike on the line bar: the first click only leaves the mode, and a
    // click with no tool active closes the bar and its symbol selection.
    if (ObjectToolActive) {
        ObjectToolActive = 0;
        SymbolPlaceMode = 0;
        SymbolEditMode = 0;
        ObjectEditAction = 0;
        EditSymbolId = 0;
        SymbolEditPicked = 0;
        ReleaseAll({btnSyDraw, btnSyEdit, btnSyDel});
    } else {
        SymbBar->hide();
        SymbSelection->hide();
        SymbSelBtn->SetDown(false);
        ArrangeDialogs();
        RepaintChart(TChartRepaint::Overlay);
    }
    RedrawRequest = 1;
}

void TForm1::SyExecute(QObject* Sender)
{
    auto* button = qobject_cast<TToolButton*>(Sender);
    if (!button) return;
    auto& p = SetupImage.Params;
    // A button without a Tag counts as 0, and a Tag of 20 becomes 16. If the button's image has no
    // symbol code, the next line keeps the previous SymbolKind.
    p.SymbolButton = static_cast<uint8_t>(std::clamp(button->property("Tag").toInt(), 0, 16));
    if (const auto code = SymbolCodeOfImage(button->ImageIndex)) p.SymbolKind = *code;
}

void TForm1::SyChange(QObject*)
{
    // The new state comes from the panel, not from the button, and the button is then set to
    // match, so the two agree even if the panel was hidden elsewhere, as SyOkExecute does.
    const bool show = SymbSelection->isHidden();
    SymbSelection->move(SymbBar->x() + SymbBar->width(), SymbBar->y());
    SymbSelection->setVisible(show);
    if (show) SymbSelection->raise();
    SymbSelBtn->SetDown(show);
}

void TForm1::SyColourExecute(int colour)
{
    if (colour < 1 || colour > 6) return;
    SetupImage.Params.SymbolColour = static_cast<uint8_t>(colour);
}

// --- event marks -------------------------------------------------------------------------------------

void TForm1::StoreEventMark(int keyCode)
{
    if (!TargetsEnabled) return;
    // Put back after AddEventMark, so the symbol chosen on the bar survives whatever the mark
    // needed. A DepthSensorPos with y 0 counts as no position, and the mark then stands at the
    // ship even for key 116.
    const uint8_t saved = SetupImage.Params.SymbolKind;
    TEventMark mark;
    mark.keyCode = keyCode;
    mark.colour = SetupImage.Params.SymbolColour;
    // A sounding mark stands where the depth was measured.
    mark.at = (keyCode == 116 && DepthSensorPos.y != 0) ? DepthSensorPos : OwnShipPos;
    mark.ownDepthMetres = NavRecord.Depth;
    AddEventMark(mark, Now());
    SetupImage.Params.SymbolKind = saved;
    ShowEventMarks();
}
