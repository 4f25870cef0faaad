// The chart's mouse, the mini chart's button, the keys and the wheel. A click looks at the mode
// flags the tool bars and dialogs set, in a fixed order: the first that matches decides what the
// click does. Keys and other windows make clicks of their own with a null sender.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QSpinBox>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "chart/ChartExtent.h"
#include "chart/ChartLights.h"
#include "chart/ChartMouseModes.h"
#include "chart/ClickState.h"
#include "chart/MapView.h"
#include "chart/OverlayGeometry.h"
#include "chart/ScaleLadder.h"
#include "chart/StaticOverlay.h"
#include "chart/ui/OverlayPainters.h"
#include "chart/ui/OverlaySupport.h"
#include "core/AlarmState.h"
#include "core/Links.h"
#include "core/MainTick.h"
#include "core/OwnShipPosition.h"
#include "core/ProgramClock.h"
#include "core/RedrawRequests.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/ui/ChartInputHooks.h"
#include "core/ui/Controls.h"
#include "core/ui/FormRegistry.h"
#include "core/ui/Unit1.h"
#include "core/ui/VirtualKeys.h"
#include "navinput/ComPorts.h"
#include "navinput/NavRecord.h"
#include "navinput/NmeaParser.h"
#include "navinput/TargetTable.h"
#include "navinput/ui/ArpaDlg.h"
#include "platform/links/PlcLink.h"
#include "platform/os/IniFile.h"
#include "platform/os/MessageBox.h"
#include "userdata/DataTab.h"
#include "userdata/DepthTileFile.h"
#include "userdata/ObjectEditing.h"
#include "userdata/ObjectStore.h"
#include "userdata/ObjectWalker.h"
#include "userdata/WaypointTable.h"
#include "userdata/ui/DbObj.h"
#include "userdata/ui/DptEdit.h"
#include "userdata/ui/QueryDlg.h"
#include "userdata/ui/TrackDlg.h"

namespace {

constexpr int kOwnShipPick = 12;  // pixels, each axis
constexpr int kTargetPick = 12;
constexpr int kPointPick = 6;      // waypoints, trail and track points, tide stations
constexpr int kRepeatedClick = 5;  // a second click this close while drawing adds nothing

// Near leaves the limit itself out and Within takes it in: a limit of 12 in Near reaches 11
// pixels, a limit of 6 in Within reaches 6. Both test the axes separately, so the area around a
// point is a square and not a circle.
bool Near(ScreenPoint a, ScreenPoint b, int limit) { return std::abs(a.x - b.x) < limit && std::abs(a.y - b.y) < limit; }
bool Within(ScreenPoint a, ScreenPoint b, int limit) { return std::abs(a.x - b.x) <= limit && std::abs(a.y - b.y) <= limit; }
bool Visible(const QWidget* w) { return w && !w->isHidden(); }
uint32_t Now() { return static_cast<uint32_t>(NowSeconds); }

// Where the point being dragged was picked up: it goes back there when its drop cannot be stored.
GeoPoint dragOrigin;
bool dragOriginValid = false;
int32_t RecordUnits(int32_t mapUnits) { return MapToRecordUnits(mapUnits); }

// A hook nobody has set answers false here, and Call below does nothing for one. The chart can so
// be used without the dialogs that fill the hooks.
bool Ask(const std::function<bool()>& f) { return f && f(); }
void Call(const std::function<void()>& f)
{
    if (f) f();
}

void RefreshPositionList()
{
    if (Ask(ChartInputHooks.positionListVisible)) Call(ChartInputHooks.positionListRefresh);
}

void FocusPositionDialog() { Call(ChartInputHooks.focusPositionDialog); }

void ShowTarget(int slot)
{
    // The selection is stored even without a dialog, so other code can rely on SelectedTarget
    // after the click.
    SelectedTarget = slot;
    if (ArpaDlg) ArpaDlg->ShowSelectedTarget();
}

// A click first acknowledges an alarm: one that may end ends; a standing one (off track, grounding,
// anchor watch) is silenced, and once silenced the clicks reach the chart again. The area warning
// takes one click. True when the click was taken.
bool TakenByAlarm(bool replayRunning)
{
    if (AlarmActive && !replayRunning) {
        if (!PersistentAlarmRaised() || !AlarmSilenced) {
            AcknowledgeAlarm();
            return true;
        }
        // Reached with a standing alarm that is already silenced. The click goes on to the chart,
        // and the waypoint alarm is dropped on the way because AcknowledgeAlarm is not called for
        // this click.
        ClearAlarm(TAlarmSource::Waypoint);
    }
    // Tested during replay too, unlike the alarm above.
    if (AreaWarning) {
        AreaWarning = 0;
        return true;
    }
    return false;
}

// Copies the state a walk over the objects needs: zoom, pointer and buttons as they are now. A
// button changed later does not reach a view already made, so each click builds its own. The form
// is held by pointer and has to outlive the view.
TObjectWalkView ClickView(TForm1* form)
{
    TObjectWalkView view;
    view.viewRect = form->ChartRect;
    view.geoToScreen = [form](GeoPoint p, ScreenPoint* s) { return GeoToChart(form, p, s); };
    view.zoomLevel = form->ZoomLevel;
    view.cursor = CursorScreenPoint;
    view.trackBtnDown = form->TrackBtn->Down();
    view.symbolBtnDown = form->SymbolBtn->Down();
    view.queryBtnDown = form->QueryBtn->Down();
    view.positionListShown = Ask(ChartInputHooks.positionListVisible);
    return view;
}

// The chart box's events go to the handlers of the main window.
class ChartInputFilter : public QObject {
public:
    explicit ChartInputFilter(TForm1* form) : QObject(form), form_(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        // Qt sends a double-click event in place of the second press. Handling both alike makes
        // two quick clicks count as two, which drawing and zooming depend on.
        case QEvent::MouseButtonDblClick: {
            auto* e = static_cast<QMouseEvent*>(event);
            // The handlers count buttons as 0 left, 1 right, 2 middle and 3 for the rest.
            const int button = e->button() == Qt::LeftButton ? 0 : e->button() == Qt::RightButton ? 1 : e->button() == Qt::MiddleButton ? 2 : 3;
            const QPoint p = e->position().toPoint();
            if (watched == form_->CM93) {
                form_->CM93MouseMove(form_->CM93, e->modifiers(), p.x(), p.y());
                // The chart may have moved under a still pointer: the click's own pixel decides.
                CursorScreenPoint = {p.x(), p.y()};
                // CM93MouseMove returns early when the pixel has not changed, which would leave
                // CursorMapPoint at the place it had before the chart moved. It is worked out
                // again here, since the click handler takes its map position from it.
                if (MainMapView) MainMapView->ScreenToGeo(form_->ChartRect, CursorScreenPoint, &form_->CursorMapPoint);
                form_->CM93MouseDown(form_->CM93, button, e->modifiers(), p.x(), p.y());
            } else {
                form_->CM93miniMouseDown(form_->CM93mini, button, e->modifiers(), p.x(), p.y());
            }
            return true;
        }
        case QEvent::MouseMove:
            // Moves over the mini chart are not handled, and moves over either chart still go on
            // to the widget. Presses end here, by the true returned above.
            if (watched == form_->CM93) {
                auto* e = static_cast<QMouseEvent*>(event);
                form_->CM93MouseMove(form_->CM93, e->modifiers(), e->position().toPoint().x(), e->position().toPoint().y());
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TForm1* form_;
};

// Keys and the wheel reach the main window before its controls.
class FormKeyFilter : public QObject {
public:
    explicit FormKeyFilter(TForm1* form) : QObject(form), form_(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        // The filter sits on the application and so sees the events of other windows as well.
        // Those of dialogs pass untouched and keep their own keys.
        if (!widget || widget->window() != form_) return false;
        if (event->type() == QEvent::KeyPress) {
            auto* e = static_cast<QKeyEvent*>(event);
            int key = VirtualKeyOf(e->key(), e->modifiers());
            if (key == 0) return false;
            form_->FormKeyDown(form_, key, e->modifiers());
            // FormKeyDown sets the key to 0 when it has dealt with it. An early return there
            // leaves the key as it was, and the event then goes on to the control with the focus.
            return key == 0;
        }
        // Only the chart and the window's own background zoom with the wheel. Over a list or a
        // number box the wheel keeps its usual work.
        if (event->type() == QEvent::Wheel && (watched == form_->CM93 || widget == form_)) {
            auto* e = static_cast<QWheelEvent*>(event);
            bool handled = false;
            form_->FormMouseWheel(form_, e->modifiers(), e->angleDelta().y(), e->position().toPoint(), handled);
            return handled;
        }
        return false;
    }

private:
    TForm1* form_;
};

}  // namespace

void TForm1::ConnectChartInput()
{
    auto* chart = new ChartInputFilter(this);
    // One filter serves both charts and tells them apart by the watched object. It is a child of
    // the form and is deleted with it.
    CM93->installEventFilter(chart);
    // Without tracking, Qt reports moves only while a button is held, and the read-outs and rubber
    // bands would stand still.
    CM93->setMouseTracking(true);
    CM93mini->installEventFilter(chart);
    qApp->installEventFilter(new FormKeyFilter(this));
    ConnectObjectBars();
    // The line being edited as the dynamic overlay draws it: its stored points, the dragged one at
    // the pointer.
    OverlayHooks.editedLinePoints = [this] {
        std::vector<ScreenPoint> points;
        if (LineId == 0) return points;
        for (const TObjectPointRecord& p : ReadObjectPoints(LineId)) {
            ScreenPoint s{};
            if (!GeoToChart(this, RecordToMapPoint(p.Lat, p.Lon), &s)) continue;
            points.push_back(s);
        }
        // EditPointIndex counts from 1, and 0 or -1 means that no point is dragged. Index 3 puts
        // the pointer in place of points[2].
        if (EditPointIndex > 0 && EditPointIndex <= static_cast<int32_t>(points.size()))
            points[static_cast<size_t>(EditPointIndex - 1)] = CursorScreenPoint;
        return points;
    };
    OverlayHooks.symbolBeingEdited = [] { return EditSymbolId != 0; };
}

// --- the click -----------------------------------------------------------------------------------

void TForm1::CM93MouseDown(QObject* Sender, int Button, Qt::KeyboardModifiers, int X, int Y)
{
    // Expects CursorScreenPoint and CursorMapPoint to be up to date, as most tests below use them
    // and not X and Y. A null Sender marks a click made by code: it can pick a route in reverse
    // and does not zoom in. Branches that use up the click return; those that move the chart or
    // have no action fall through to the common ending.
    if (!ChartReady) return;
    const ScreenPoint click{X, Y};
    const bool onOwnShip = Near(click, OwnShipScreen, kOwnShipPick);
    // Comes before the alarm test, so the coverage buttons follow the pointer even when the click
    // only acknowledges an alarm.
    UpdateCoverageButtons(CursorMapPoint);
    if (TakenByAlarm(btnReplay->Down())) return;

    bool commonEnding = false;
    if (Button == 0) {
        // --- left ---
        if (DataAreaSelectMode) {
            // The area takes two clicks: the first keeps a corner, the second closes the rectangle
            // and starts the data action at once.
            ++DrawPointCount;
            if (DrawPointCount == 1) {
                EditMapPoint = CursorMapPoint;
                LastObjectScreenPoint = CursorScreenPoint;
            } else {
                // Smaller and larger coordinates are sorted out here, so the corners may be
                // clicked in either order: x 900 and then 400 gives 400 to 900.
                const GeoPoint a = EditMapPoint, b = CursorMapPoint;
                DataAreaExtent = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
                DataArea.North = RecordUnits(DataAreaExtent.north);
                DataArea.South = RecordUnits(DataAreaExtent.south);
                DataArea.East = RecordUnits(DataAreaExtent.east);
                DataArea.West = RecordUnits(DataAreaExtent.west);
                DrawPointCount = 0;
                RepaintChart(TChartRepaint::Dynamic);
                btnDataExecuteClick(nullptr);
            }
            return;
        }
        if (QueryBtn->Down()) {
            // Edits in an open query are saved before the search below can put another object into
            // PickedObjectRecord.
            if (Ask(ChartInputHooks.queryVisible)) Call(ChartInputHooks.querySaveEdits);
            const TObjectWalkView view = ClickView(this);
            // Over the relief with its soundings shown, a click edits the sounding under the cursor.
            if (Show2DBtn->Down() && ck3DMark->isChecked()) {
                TDepthWalkView depths;
                depths.geoToScreen = view.geoToScreen;
                depths.zoomLevel = ZoomLevel;
                depths.depthFactor = SetupImage.Params.DepthFactor;
                depths.cursor = CursorScreenPoint;
                depths.editDepth = EditSounding;
                // A sounding under the cursor ends the click. Without one the search goes on
                // through the objects, but the chart's own objects at the very end are left out in
                // this mode.
                if (WalkDepthSoundings(ChartGeoRect, dwEdit, depths).hit) {
                    ObjectHitFlag = 0;
                    RedrawRequest = 1;
                    return;
                }
            }
            // From here the layers are tried in a fixed order: symbols, the active route, lines,
            // tracks, ring points, target trails, and last the chart's own objects. Each object
            // walk reports through ObjectHitFlag, so the flag is cleared first and tested before
            // the next walk.
            ObjectHitFlag = 0;
            if (SymbolBtn->Down()) {
                ForEachObject(405, view);
                if (!ObjectHitFlag) ForEachObject(406, view);
                if (!ObjectHitFlag) ForEachObject(407, view);
            }
            if (RouteId != 0 && !ObjectHitFlag) {
                // With a route appended, the waypoints in the table can belong to more than one
                // route object. The waypoint under the cursor names its own object, and that one
                // is queried.
                if (RouteAppendMode && FindWaypointAt(CursorScreenPoint.x, CursorScreenPoint.y) != 0 &&
                    QueryWaypointIndex >= 0 && QueryWaypointIndex < kWaypointTableSize) {
                    const int32_t id = WaypointTable[static_cast<size_t>(QueryWaypointIndex)].ObjectId;
                    if (auto route = ReadObjectRecord(otRoute, id)) {
                        PickedObjectRecord = *route;
                        ObjectHitFlag = 1;
                    }
                } else {
                    ForEachObject(402, view);
                }
                // The waypoint's stored sequence is the number its note is kept under.
                if (QueryWaypointIndex >= 0 && QueryWaypointIndex < kWaypointTableSize && ChartInputHooks.queryPointNumber)
                    ChartInputHooks.queryPointNumber(WaypointTable[static_cast<size_t>(QueryWaypointIndex)].PointSequence);
            }
            if (!ObjectHitFlag && (SymbolBtn->Down() || LineId != 0)) ForEachObject(403, view);
            if (!ObjectHitFlag && TrackBtn->Down()) ForEachObject(401, view);
            // The walk has left the object in PickedObjectRecord. A query still open is closed
            // with OK before the new one is shown, and the flag is cleared so that the next click
            // does not take it for its own hit.
            if (ObjectHitFlag) {
                QuerySelectKind = PickedObjectRecord.Type;
                if (Ask(ChartInputHooks.queryVisible)) Call(ChartInputHooks.queryCloseOk);
                Call(ChartInputHooks.queryShow);
                ObjectHitFlag = 0;
                return;
            }
            for (int32_t i = 0; i < RingPointCount && i < static_cast<int32_t>(RingScreenPoints.size()); ++i) {
                if (Within(RingScreenPoints[static_cast<size_t>(i)], CursorScreenPoint, kPointPick)) {
                    if (ChartInputHooks.queryShowTrackPoint) ChartInputHooks.queryShowTrackPoint(RingIndices[static_cast<size_t>(i)]);
                    return;
                }
            }
            if (AisBtn->Down()) {
                for (int t = 0; t < kTargetSlotCount; ++t) {
                    const TTargetRecord& target = TargetTable[static_cast<size_t>(t)];
                    if (target.TargetId == -1 || target.TrackMode == 0) continue;
                    const int count = std::clamp<int>(target.TrailCount, 0, kTrailLength);
                    // The count is held to the size of the trail array before it is used as a
                    // limit. The search starts at entry 1, so entry 0 does not count as a trail
                    // hit.
                    for (int k = 1; k < count; ++k) {
                        if (Within(target.TrailScreen[static_cast<size_t>(k)], CursorScreenPoint, kPointPick)) {
                            ShowTarget(t);
                            return;
                        }
                    }
                }
            }
            if (!(Show2DBtn->Down() && ck3DMark->isChecked()) && ChartInputHooks.showChartObjects)
                ChartInputHooks.showChartObjects(CursorMapPoint);
            ObjectHitFlag = 0;
            return;
        }
        const TObjectWalkView view = ClickView(this);
        if (ObjectEditAction == 1) {
            ForEachObject(301, view);
            RedrawRequest = 1;
            return;
        }
        if (ObjectEditAction == 3) {
            // These three walks run one after the other without a test in between, unlike the
            // query's search, which stops at the first hit.
            ForEachObject(303, view);
            ForEachObject(306, view);
            ForEachObject(307, view);
            RedrawRequest = 1;
            return;
        }
        if (ObjectEditAction == 5) {
            ForEachObject(305, view);
            RedrawRequest = 1;
            return;
        }
        if (TrackCutMode) {
            // Cleared before the walk: a flag left over from an earlier hit would cut an object
            // this click did not touch.
            ObjectHitFlag = 0;
            ForEachObject(401, view);
            if (ObjectHitFlag) {
                ObjectHitFlag = 0;
                SplitObject(Now());
                RedrawRequest = 1;
            }
            return;
        }
        if (SymbolPlaceMode) {
            const auto& p = SetupImage.Params;
            NavRecord.Depth = 0.0f;
            TEventMark mark;
            mark.keyCode = p.SymbolKind;
            mark.colour = p.SymbolColour;
            mark.at = CursorMapPoint;
            AddEventMark(mark, Now());
            // Shown at once: a user who sees nothing clicks again and stores the symbol twice.
            RepaintChart(TChartRepaint::Overlay);
            return;
        }
        if (SymbolEditMode) {
            // Moving a symbol takes two clicks. The first finds it and keeps its id in
            // EditSymbolId; the second moves it to the cursor, even when another symbol lies
            // there. A first click that finds nothing just resets the state.
            ObjectHitFlag = 0;
            if (SymbolBtn->Down()) ForEachObject(405, view);
            if (ObjectHitFlag && EditSymbolId == 0) {
                ObjectHitFlag = 0;
                EditSymbolId = PickedObjectRecord.Id;
                SymbolEditPicked = 1;
                // The mark goes on a fresh overlay and stays until the symbol is moved.
                RepaintChart(TChartRepaint::Overlay);
                if (!OverlayBitmap.isNull()) {
                    QPainter overlay(&OverlayBitmap);
                    PaintSymbolCell(this, overlay, 50, 6, CursorScreenPoint.x, CursorScreenPoint.y);
                }
                CM93Paint(nullptr);
                return;
            }
            // The id is cleared below whether or not the move was stored, so the next click picks
            // a symbol anew.
            if (EditSymbolId != 0) {
                const auto& p = SetupImage.Params;
                if (MoveStoredSymbol(EditSymbolId, CursorMapPoint, p.SymbolColour, p.SymbolKind, Now())) RedrawRequest = 1;
                FocusPositionDialog();
            }
            ObjectHitFlag = 0;
            EditSymbolId = 0;
            SymbolEditPicked = 0;
            return;
        }
        if (SelectObjectKind != 0) {
            ObjectHitFlag = 0;
            // The walk's code follows from the kind: 2 gives 202 for routes, 3 gives 203 for
            // lines.
            ForEachObject(200 + SelectObjectKind, view);
            if (SelectObjectKind == 2) {
                // With no route under the cursor, a track there can be made into one. A result of
                // 0 means none was made; the hit is then taken back and the selection stays open
                // for another click.
                if (ckTrack2Route->isChecked() && RouteId == 0 && !ObjectHitFlag) {
                    ForEachObject(401, view);
                    if (ObjectHitFlag && ChartInputHooks.trackToRoute) {
                        const int32_t route = ChartInputHooks.trackToRoute(PickedObjectRecord.Id);
                        ObjectHitFlag = route != 0;
                        if (route) RouteId = route;
                    }
                }
                if (ObjectHitFlag) {
                    // The point numbers are put in order before the route is started below, as
                    // waypoints are found by them. A result other than 0 is the first waypoint
                    // changed, which the user is asked to check from.
                    if (const int first = RenumberObjectPoints(RouteId); first != 0) {
                        char text[96];
                        std::snprintf(text, sizeof text, "WP %d is repaired. Check route onward from this wp!", first);
                        ShowMessageBox(text, "Warning !", MB_ICONEXCLAMATION | MB_TASKMODAL | MB_TOPMOST);
                    }
                    // If the walk left RouteId at 0, the route kept in SavedRouteId is loaded and
                    // followed again. Otherwise the picked route is started.
                    if (RouteId == 0 && SavedRouteId != 0) {
                        RouteId = SavedRouteId;
                        RouteLoadRequest = 1;
                        RouteMode = kRouteModeFollowing;
                    } else if (RouteId != 0) {
                        RouteStartRequest = 1;
                        // A click with a sender takes the route forwards. The right button and the
                        // Return key come here with a null sender and take it in reverse, which
                        // the mark on its name shows.
                        RouteDirection = Sender ? 1 : 0;
                        btnPickRt->SetDown(false);
                        btnAddRt->SetDown(false);
                        ObjectToolActive = 0;
                        if (!RouteDirection) (RouteAppendMode ? AppendedRouteName : RouteName) += "(<--)";
                    }
                    RefreshPositionList();
                    UpdateDataControls();
                }
            } else if (SelectObjectKind == 3) {
                if (ObjectHitFlag && LineMode == 3) RefreshPositionList();
                if (!ObjectHitFlag) {
                    // With no line under the cursor a track may be meant. It takes the line colour
                    // from the settings, and the line tool is then closed as if OK had been
                    // pressed.
                    ForEachObject(201, view);
                    if (ObjectHitFlag) {
                        RecolourObject(otTrack, ObjectRecordBuffer.Id, SetupImage.Params.LineColour);
                        btnLiEdit->SetDown(false);
                        LiOkExecute(nullptr);
                    }
                }
            }
            // Only a hit ends the selection. A click beside the objects leaves SelectObjectKind
            // set, so the user can try again.
            if (ObjectHitFlag) {
                if (DbObj) DbObj->hide();
                ObjectHitFlag = 0;
                SelectObjectKind = 0;
                RedrawRequest = 1;
            }
            return;
        }
        if (BearingBtn->Down()) {
            // A click on the own ship measures from the ship, and a click elsewhere from that
            // point, kept in EditMapPoint. A far end fixed earlier is let go only in the first
            // case.
            if (onOwnShip) {
                BearingFromPoint = 0;
                BearingPointFixed = 0;
                edCross->clear();
                if (NavRecord.Sog > 1.0f) EtaPanel->show();
                CrossPanel->hide();
            } else {
                BearingFromPoint = 1;
                EtaPanel->hide();
                EditMapPoint = CursorMapPoint;
                LastObjectScreenPoint = CursorScreenPoint;
                // Once a key has been used, a box for typing opens beside the point. While it
                // shows, FormKeyDown lets digits through to it instead of switching layers.
                if (KeyboardInUse) {
                    CrossPanel->move(CM93->x() + X - 34, CM93->y() + Y + 4);
                    edCross->clear();
                    CrossPanel->show();
                    CrossPanel->raise();
                    edCross->setFocus();
                }
            }
            RepaintChart(TChartRepaint::Dynamic);
            return;
        }
        if (ChartInputHooks.placeNameActive && ChartInputHooks.placeNameActive() == 2 && ChartInputHooks.placeNameCursor) {
            ChartInputHooks.placeNameCursor(RecordUnits(CursorMapPoint.x), RecordUnits(CursorMapPoint.y));
            return;
        }
        const auto& params = SetupImage.Params;
        // Shapes from lsCircle upwards are given by two clicks and stored whole on the second.
        // Shapes below that fall through to the drawing point by point further down.
        if (Visible(LineBar) && ObjectToolActive && params.LineShape >= lsCircle) {
            ++DrawPointCount;
            if (DrawPointCount == 1) {
                EditMapPoint = CursorMapPoint;
                LastObjectScreenPoint = CursorScreenPoint;
            } else {
                AddShapeObject(params.LineShape, EditMapPoint, CursorMapPoint, params.LineColour, Now());
                DrawPointCount = 0;
                RedrawRequest = 1;
                FocusPositionDialog();
            }
            return;
        }
        if (RouteMode == kRouteModeDrawing || LineMode == 2) {
            // The second half of a double-click would store the same point twice. With the limit
            // of 5, a click within 4 pixels on both axes of the last point is ignored.
            if (DrawPointCount > 0 && Near(CursorScreenPoint, LastObjectScreenPoint, kRepeatedClick)) return;
            ++DrawPointCount;
            if (DrawPointCount >= kMaxRoutePoints) {
                // The 500th click finishes the drawing: at most 499 points.
                DrawPointCount = kMaxRoutePoints - 1;
                if (RouteMode == kRouteModeDrawing) RtOkExecute(nullptr);
                else LiOkExecute(nullptr);
                return;
            }
            const int type = RouteMode == kRouteModeDrawing ? otRoute : otLine;
            if (AddObjectPoint(type, {CursorMapPoint, CursorScreenPoint}, Now())) {
                EditMapPoint = CursorMapPoint;
                LastObjectScreenPoint = CursorScreenPoint;
            } else {
                --DrawPointCount;  // nothing was stored: the next click tries this point again
            }
            RedrawRequest = 1;
            RefreshPositionList();
            return;
        }
        if (RouteMode == kRouteModeEditing || LineMode == 3) {
            // If LineMode is not 3, the route mode brought us here. One block so serves routes and
            // lines, and the line wins when both modes are set.
            const bool route = LineMode != 3;
            // A point is already being dragged, so this click drops it. The click that picks one
            // up comes further down.
            if (EditPointIndex > 0) {
                const int32_t id = route ? RouteId : LineId;
                const bool reverse = route && RouteDirection == 0;
                const int32_t sequence =
                    route ? StoredSequenceOfWaypoint(EditPointIndex) : StoredSequenceOfPoint(id, EditPointIndex);
                std::optional<uint8_t> flag;
                if (route) {
                    // EditPointIndex counts from 1 in travel order. For index 4 the check bits
                    // come from slot 3 on a forward route and from slot 2 on a reversed one. At
                    // index 1 in reverse the slot would be -1, and the flag is left empty.
                    const int32_t slot = reverse ? EditPointIndex - 2 : EditPointIndex - 1;
                    if (slot >= 0 && slot < kWaypointTableSize) flag = WaypointTable[static_cast<size_t>(slot)].CheckBits;
                }
                // Write first: the point moves in memory only when its record took the move, except
                // on a route that is never stored.
                const bool stored = StoreMovedPoint(id, sequence, CursorMapPoint, flag);
                if (route && (stored || RouteId == kTemporaryRouteId) && EditPointIndex <= WaypointCount) {
                    TWaypoint& w = WaypointTable[static_cast<size_t>(EditPointIndex - 1)];
                    w.Pos = CursorMapPoint;
                    w.Screen = CursorScreenPoint;
                    ComputeRouteLegs();
                } else if (route && !stored && EditPointIndex <= WaypointCount && dragOriginValid) {
                    // CM93MouseMove has already carried the waypoint along in memory. When the
                    // record did not take the move, the position from the pick-up is put back, so
                    // that memory and store agree.
                    WaypointTable[static_cast<size_t>(EditPointIndex - 1)].Pos = dragOrigin;
                }
                // Ends the drag: CM93MouseMove moves a waypoint only while the index is above 0.
                EditPointIndex = -1;
                RedrawRequest = 1;
                RefreshPositionList();
                return;
            }
            if (route) {
                // Points are tried before legs, since a waypoint lies on its legs and would
                // otherwise be hit as one of them. The first match in table order is taken.
                for (int32_t i = 0; i < WaypointCount && i < kWaypointTableSize; ++i) {
                    if (Within(WaypointTable[static_cast<size_t>(i)].Screen, CursorScreenPoint, kPointPick)) {
                        EditPointIndex = i + 1;
                        dragOrigin = WaypointTable[static_cast<size_t>(i)].Pos;
                        dragOriginValid = true;
                        RedrawRequest = 1;
                        FocusPositionDialog();
                        return;
                    }
                }
            }
            // These fields carry the result of the hit test out of DrawObject, so an earlier
            // result has to be cleared first.
            HitSegmentIndex = -1;
            HitInsertFlag = 0;
            ObjectHitFlag = 0;
            DrawObject(route ? 202 : 203, route ? RouteId : LineId, view);
            if (ObjectHitFlag) {
                ObjectHitFlag = 0;
                const int32_t countBefore = WaypointCount;
                // HitInsertFlag means that a leg was hit and not a point. DeleteObjectPoint,
                // called with true, then adds the clicked point to the leg, and the new point is
                // dragged at once.
                if (HitInsertFlag) {
                    if (DeleteObjectPoint(HitSegmentIndex + 1, true, {CursorMapPoint, CursorScreenPoint})) {
                        // Counting from 1, a hit on segment index 2 lies behind point 3, so the
                        // new point is number 4.
                        EditPointIndex = HitSegmentIndex + 2;
                        ++DrawPointCount;
                        if (route) {
                            // On a reversed route the number counts from the other end. With 6
                            // points before the insertion and segment index 2, the new point is
                            // the fourth of 7 stored ones and also the fourth from the end: 6 - 2
                            // = 4. This needs the count from before the insertion.
                            if (RouteDirection == 0) EditPointIndex = countBefore - HitSegmentIndex;
                            // Waypoints behind the new one move up by a slot, and the next stop
                            // has to move with them to stay the same waypoint.
                            if (NextStopWaypoint > HitSegmentIndex) ++NextStopWaypoint;
                        }
                    }
                } else {
                    EditPointIndex = HitSegmentIndex + 1;
                    // Here no point was added, so the present count is right: the point at index 2
                    // of 6 is the fourth from the end.
                    if (route && RouteDirection == 0) EditPointIndex = WaypointCount - HitSegmentIndex;
                }
                if (route && EditPointIndex > 0 && EditPointIndex <= WaypointCount) {
                    // The origin is kept before the move below puts the pointer's position into
                    // the waypoint.
                    dragOrigin = WaypointTable[static_cast<size_t>(EditPointIndex - 1)].Pos;
                    dragOriginValid = true;
                }
                HitSegmentIndex = -1;
                RedrawRequest = 1;
                CursorScreenPoint = {-1, -1};  // so the move below is not taken for the same pixel
                CM93MouseMove(nullptr, {}, X, Y);
                FocusPositionDialog();
            }
            RefreshPositionList();
            return;
        }
        if (AisBtn->Down() && onOwnShip) {
            TargetTable[kOwnTransponderSlot].Kind = tkOwnShipView;
            ShowTarget(kOwnTransponderSlot);
            return;
        }
        // A target takes the click only if the button of its kind is down. A hidden target is
        // passed over and the search goes on, so one that is shown beneath it can still be picked.
        for (int t = 0; t < kTargetSlotCount; ++t) {
            const TTargetRecord& target = TargetTable[static_cast<size_t>(t)];
            if (target.TargetId == -1 || !Near(target.ScreenPos, click, kTargetPick)) continue;
            const bool arpaShown = Arpa1Btn->Down() || Arpa2Btn->Down();
            if ((target.Kind < tkAis && arpaShown) || (target.Kind == tkAis && AisBtn->Down())) {
                ShowTarget(t);
                return;
            }
        }
        if (RouteMode == kRouteModeFollowing) {
            for (int32_t i = 0; i < WaypointCount && i < kWaypointTableSize; ++i) {
                if (!Within(WaypointTable[static_cast<size_t>(i)].Screen, CursorScreenPoint, kPointPick)) continue;
                // The next stop can be set only to the current waypoint or a later one. A click on
                // a waypoint already passed changes nothing, but it is still used up and does not
                // zoom the chart.
                if (i >= CurrentWaypoint) {
                    NextStopWaypoint = i;
                    RedrawRequest = 1;
                }
                return;
            }
        }
        if (ChartInputHooks.showTideStationAt && ChartInputHooks.showTideStationAt(CursorScreenPoint)) return;
        if (ChartInputHooks.pickLight && ChartInputHooks.pickLight(0, CursorScreenPoint.x, CursorScreenPoint.y)) return;
        if (Ask(ChartInputHooks.weatherDialogVisible)) {
            // Every second click opens the diagram: the first only sets the toggle, and the second
            // clears it and shows the place under the cursor.
            if (!WeatherPickToggle) {
                WeatherPickToggle = 1;
            } else {
                WeatherPickToggle = 0;
                if (ChartInputHooks.weatherDiagramAt) ChartInputHooks.weatherDiagramAt(CursorMapPoint);
                RepaintChart(TChartRepaint::Overlay);
            }
            return;
        }
        // The chart is centred while the old scale still applies, since the clicked pixel means
        // the right place only at that scale. The level is lowered after that. The Return key
        // passes a null sender and so does not zoom, while the keypad's plus passes the form and
        // does.
        if (Sender && ZoomLevel > 0 && MainMapView) {
            MainMapView->CenterAtScreenPoint(ChartRect, click);
            --ZoomLevel;
            ApplyChartScale();
        }
        commonEnding = true;
    } else if (Button == 1) {
        // --- right ---
        if (SelectObjectKind == 2) {
            // While a route is being picked, the right button picks it as the left one does. The
            // null sender makes the route run in reverse.
            if (ObjectEditAction == 2) RtOkExecute(nullptr);
            else CM93MouseDown(nullptr, 0, {}, X, Y);
            return;
        }
        // For the symbol tools and the cutting action the right button stands for OK in the symbol
        // bar.
        if (SymbolPlaceMode || SymbolEditMode || ObjectEditAction == 5) {
            btnSyOk->SetDown(true);
            SyOkExecute(btnSyOk);
            return;
        }
        if ((ObjectToolActive && (RouteMode == kRouteModeDrawing || ObjectEditAction == 2)) || SelectObjectKind == 2) {
            RtOkExecute(nullptr);
            return;
        }
        const auto& params = SetupImage.Params;
        if ((ObjectToolActive && Visible(LineBar) && (LineMode == 2 || ObjectEditAction == 3 || params.LineShape > lsPolygon)) ||
            SelectObjectKind == 3) {
            btnLiOk->SetDown(true);
            LiOkExecute(btnLiOk);
            return;
        }
        if (ObjectEditAction == 1 || TrackCutMode) {
            ObjectEditAction = 0;
            TrackCutMode = 0;
            return;
        }
        // The first argument tells the hook which button was used: 0 for the left one, 1 here.
        if (ChartInputHooks.pickLight && ChartInputHooks.pickLight(1, CursorScreenPoint.x, CursorScreenPoint.y)) return;
        if (RouteMode == kRouteModeEditing && EditPointIndex <= 0) {
            // Goes through the whole table, so several waypoints lying under the cursor go with
            // one click. When a deletion fails the index moves on, and the loop cannot hang on
            // that waypoint.
            for (int32_t i = 0; i < WaypointCount && i < kWaypointTableSize;) {
                if (Within(WaypointTable[static_cast<size_t>(i)].Screen, CursorScreenPoint, kPointPick) &&
                    DeleteObjectPoint(i + 1, false, {})) {
                    // Waypoints behind the deleted one move down a slot. With the next stop at 5
                    // and slot 2 deleted, the stop becomes 4 and is still the same waypoint.
                    if (NextStopWaypoint > i) --NextStopWaypoint;
                    DrawPointCount = std::max(0, DrawPointCount - 1);
                    RedrawRequest = 1;
                    continue;  // the next waypoint moved into this slot
                }
                ++i;
            }
            RefreshPositionList();
            return;
        }
        if (LineMode == 3) {
            if (EditPointIndex <= 0) {
                HitSegmentIndex = -1;
                ObjectHitFlag = 0;
                // The click that picked the line may have hit a leg: only this click's hit counts.
                HitInsertFlag = 0;
                DrawObject(203, LineId, ClickView(this));
                // A leg under the cursor does not count here: the right button deletes a point
                // only when the point itself was hit.
                if (ObjectHitFlag && !HitInsertFlag && DeleteObjectPoint(HitSegmentIndex + 1, false, {})) {
                    DrawPointCount = std::max(0, DrawPointCount - 1);
                    RedrawRequest = 1;
                }
                ObjectHitFlag = 0;
                HitSegmentIndex = -1;
                HitInsertFlag = 0;
            }
            RefreshPositionList();
            return;
        }
        if (SelectObjectKind > 0) {
            SelectObjectKind = 0;
            return;
        }
        if (BearingBtn->Down()) {
            // Three cases follow. On the own ship, a bearing from a point gets the ship as its
            // fixed end. Elsewhere, a bearing from a point becomes a route, and a bearing from the
            // ship gets its far end fixed at the cursor.
            if (onOwnShip) {
                BearingPointFixed = BearingFromPoint;
            } else if (BearingFromPoint) {
                BearingPointFixed = 0;
                ClearWaypointTable();
                // The route of the two bearing points lives only in the waypoint table, and the id
                // marks it as one that is not stored. The table is cleared first, so no waypoint
                // of an earlier route is left in it.
                RouteId = kTemporaryRouteId;
                WaypointTable[0].Pos = EditMapPoint;
                WaypointTable[0].Screen = LastObjectScreenPoint;
                WaypointTable[1].Pos = CursorMapPoint;
                WaypointTable[1].Screen = CursorScreenPoint;
                WaypointTable[0].CheckBits = WaypointTable[1].CheckBits = 1;
                RouteDirection = 1;
                // Two equal points would make a leg without length, so they count as one waypoint.
                WaypointCount = EditMapPoint == CursorMapPoint ? 1 : 2;
                RouteStartRequest = 1;
                BearingBtn->SetDown(false);
                RouteBtn->SetDown(true);
                edCross->clear();
                CrossPanel->hide();
            } else {
                BearingPointFixed = 1;
            }
            if (!onOwnShip) {
                // CM93MouseMove and the kept bearing lines read the far end from here, so it is
                // set after the cases above.
                EditMapPoint2 = CursorMapPoint;
                BearingScreenPoint = CursorScreenPoint;
            }
            RepaintChart(TChartRepaint::Dynamic);
            return;
        }
        if (QueryBtn->Down()) {
            QueryBtn->SetDown(false);
            if (TrackBtn->Down()) RedrawRequest = 1;
            Call(ChartInputHooks.hideInspector);
            if (Ask(ChartInputHooks.queryVisible)) Call(ChartInputHooks.queryCloseOk);
            // The query's point marks and labels go with it.
            if (!DataAreaSelectMode) RepaintChart(TChartRepaint::Overlay);
            return;
        }
        if (rgDataData->ItemIndex() == dfDelete) {
            rgDataData->SetItemIndex(dfCopyIn);
            rgDataDataClick(rgDataData);
            return;
        }
        if (Ask(ChartInputHooks.weatherDialogVisible)) {
            Call(ChartInputHooks.weatherNextLayer);
            return;
        }
        if (ZoomLevel < kZoomLevelCount - 1 && MainMapView) {
            // The step to the last level shows the world. It is centred on the clicked x but at y
            // 0, since the whole height is in view there.
            if (ZoomLevel == kZoomLevelCount - 2) {
                const GeoPoint centre{CursorMapPoint.x, 0};
                MainMapView->SetCenter(&centre);
            } else {
                MainMapView->CenterAtScreenPoint(ChartRect, click);
            }
            ++ZoomLevel;
            ApplyChartScale();
        }
        commonEnding = true;
    } else if (Button == 2) {
        // --- middle ---
        if (BearingBtn->Down() && BearingFromPoint) {
            // The rotation moves the lines up by one slot and brings the oldest to slot 0, where
            // the new line then overwrites it.
            std::rotate(KeptBearingLines.rbegin(), KeptBearingLines.rbegin() + 1, KeptBearingLines.rend());
            KeptBearingLines[0] = {EditMapPoint, EditMapPoint2};
            edCross->clear();
            CrossPanel->hide();
            RedrawRequest = 1;
            return;
        }
        if (MainMapView) {
            GeoPoint before{};
            // The centre is read before and after the move and the chart is repainted only if it
            // differs. A click in the middle of the chart so costs no repaint.
            MainMapView->ScreenToGeo(ChartRect, {ChartRect.right / 2, ChartRect.bottom / 2}, &before);
            if (ZoomLevel >= kZoomLevelCount - 1) {
                const GeoPoint centre{CursorMapPoint.x, 0};
                MainMapView->SetCenter(&centre);
            } else {
                MainMapView->CenterAtScreenPoint(ChartRect, click);
            }
            GeoPoint after{};
            MainMapView->ScreenToGeo(ChartRect, {ChartRect.right / 2, ChartRect.bottom / 2}, &after);
            if (!(before == after)) RepaintChart(TChartRepaint::Chart);
        }
        commonEnding = true;
    } else {
        commonEnding = true;
    }

    if (commonEnding) {
        // The chart now stands where the user put it, so following the own ship is switched off.
        AutoBtn->SetDown(false);
        const QPoint centre = CM93->mapToGlobal(QPoint(CM93->width() / 2, CM93->height() / 2));
        // The clicked place has moved to the middle of the chart. The pointer is put there too, so
        // that further clicks zoom on the same place.
        if (ChartInputHooks.movePointer) ChartInputHooks.movePointer(centre);
        else QCursor::setPos(centre);
        if (!ToolBar1->isHidden()) ZoomPanel->setFocus();
    }
}

// --- the pointer moving over the chart -------------------------------------------------------------

void TForm1::CM93MouseMove(QObject*, Qt::KeyboardModifiers, int X, int Y)
{
    // A repeat of the same pixel is dropped. Callers that need the work done for an unmoved
    // pointer first set CursorScreenPoint to -1, -1.
    if (!ChartReady || (X == CursorScreenPoint.x && Y == CursorScreenPoint.y)) return;
    MarkerExchangeCount = 0;
    CursorScreenPoint = {X, Y};
    if (MainMapView) MainMapView->ScreenToGeo(ChartRect, CursorScreenPoint, &CursorMapPoint);

    // The rubber band of a route being drawn ends at the pointer.
    if (RouteMode == kRouteModeDrawing && DrawPointCount >= 0 && DrawPointCount < kMaxRoutePoints) {
        // The slot after the stored points holds the loose end: with 3 points drawn, slots 0 to 2
        // are stored and slot 3 follows the pointer. The next click stores its point there.
        TWaypoint& next = WaypointTable[static_cast<size_t>(DrawPointCount)];
        next.Pos = CursorMapPoint;
        next.Screen = CursorScreenPoint;
    }
    ShowCursorPosition(this, false, CursorMapPoint);

    // A light's text shows while the pointer is on the light; the pass after it leaves takes it away.
    const bool lightWasHovered = HoveredLight >= 0;
    bool lightHovered = false;
    if (ChartInputHooks.hoverLight) lightHovered = ChartInputHooks.hoverLight(X, Y);

    // A dragged waypoint follows the pointer in memory; its record is written at the drop.
    if (EditPointIndex > 0 && LineMode != 3 && EditPointIndex <= WaypointCount && EditPointIndex <= kWaypointTableSize) {
        TWaypoint& w = WaypointTable[static_cast<size_t>(EditPointIndex - 1)];
        w.Pos = CursorMapPoint;
        w.Screen = CursorScreenPoint;
        // The reference point is the waypoint before the dragged one: for number 4, in slot 3, it
        // is slot 2. The first waypoint has none before it and uses its own slot.
        LastObjectScreenPoint = WaypointTable[static_cast<size_t>(std::max(EditPointIndex - 2, 0))].Screen;
    }
    const bool bearingFollows = BearingBtn->Down() && !BearingPointFixed;
    // The index is -1 between two drags, so the test is for above 0 and not for other than 0.
    const bool dragging = EditPointIndex > 0 || DrawPointCount > 0 || EditSymbolId != 0;
    // The dynamic overlay is painted only if something on it follows the pointer. A plain move
    // over the chart changes just the read-outs.
    if (bearingFollows || lightHovered || lightWasHovered || dragging) RepaintChart(TChartRepaint::Dynamic);

    if (BearingBtn->Down()) {
        // The start is the clicked point or the own ship. The end follows the pointer until the
        // right button fixes it: on the ship for a bearing from a point, at EditMapPoint2 for one
        // from the ship.
        if (BearingFromPoint) ShowCursorBearing(this, EditMapPoint, BearingPointFixed ? OwnShipPos : CrossBearingEnd(this));
        else ShowCursorBearing(this, OwnShipPos, BearingPointFixed ? EditMapPoint2 : CursorMapPoint);
    } else if (DrawPointCount != 0 && (SetupImage.Params.LineShape >= lsCircle || LineMode != 2)) {
        ShowCursorBearing(this, EditMapPoint, CursorMapPoint);
    } else {
        ShowCursorBearing(this, OwnShipPos, CursorMapPoint);
    }

    // The tool bar and the side panel make room while the pointer is away from them.
    if (ckHide->isChecked()) {
        const int barHeight = ToolBar1->height();
        // Hiding and showing have different limits, so the bar does not flicker at its edge. With
        // a height of 40 it hides from 41 on and comes back below 30; between these it stays as it
        // is.
        if (!ToolBar1->isHidden() && CM93->y() + Y > barHeight) {
            ToolBar1->hide();
            ArrangeDialogs();
            for (QWidget* bar : {static_cast<QWidget*>(RouteBar), static_cast<QWidget*>(SymbBar), static_cast<QWidget*>(LineBar)})
                bar->move(bar->x(), 0);
            ckHide2Click(nullptr);
        } else if (ToolBar1->isHidden() && CM93->y() + Y < barHeight - 10) {
            ToolBar1->show();
            for (QWidget* bar : {static_cast<QWidget*>(RouteBar), static_cast<QWidget*>(SymbBar), static_cast<QWidget*>(LineBar)})
                bar->move(bar->x(), barHeight);
            ckHide2Click(nullptr);
        }
    }
    if (ckHide2->isChecked()) {
        const int x = CM93->x() + X;
        // The same gap at the right edge: on a screen 1920 wide the panel hides left of 1890 and
        // returns right of 1900. An alarm or an area warning keeps an open panel from hiding.
        if (x < ScreenWidth - 30 && !MainPanel->isHidden() && !AlarmActive && !AreaWarning) {
            MainPanel->hide();
            SlavePanel->move(SlavePanel->x(), ToolBar1->isHidden() ? 0 : ToolBar1->height());
        } else if (x > ScreenWidth - 20 && MainPanel->isHidden()) {
            MainPanel->show();
            if (ToolBar1->isHidden()) SlavePanel->move(SlavePanel->x(), ToolBar1->height());
        }
    }
    if (ChartInputHooks.weatherPointerMoved) ChartInputHooks.weatherPointerMoved();
}

// --- the mini chart --------------------------------------------------------------------------------

void TForm1::CM93miniMouseDown(QObject*, int Button, Qt::KeyboardModifiers, int X, int Y)
{
    if (!MiniMapView) return;
    if (TakenByAlarm(btnReplay->Down())) return;
    if (CM93mini->height() <= 10) return;
    // While the mini chart follows the own ship it stops zooming out at level 8, otherwise at 16.
    // Both ends are tested before the centre is set, so a click that cannot zoom does not shift
    // the chart either.
    const int coarsest = btnMiniAuto->Down() ? 8 : 16;
    if (Button == 1 && MiniZoomLevel >= coarsest) return;
    if (Button == 0 && MiniZoomLevel <= 0) return;  // the finest level: nothing to change
    // When following, the ship stays in the middle wherever the click was. The middle button
    // changes no level and only draws the chart again around the new centre.
    if (btnMiniAuto->Down()) MiniMapView->SetCenter(&OwnShipPos);
    else MiniMapView->CenterAtScreenPoint(MiniRect, {X, Y});
    if (Button == 0) {
        MiniZoomLevel = std::max(0, MiniZoomLevel - 1);
        ApplyMiniChartScale();
    } else if (Button == 1) {
        ++MiniZoomLevel;
        ApplyMiniChartScale();
    } else if (Button == 2) {
        RenderMiniChart();
    }
}

// --- keys ------------------------------------------------------------------------------------------

namespace {

void Toggle(TToolButton* button) { button->SetDown(!button->Down()); }

// A text box of the window that has the focus keeps its typing.
bool TypingIntoAField()
{
    // The test goes by class name and includes derived classes, so number and date boxes count
    // through QAbstractSpinBox.
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return false;
    return focus->inherits("QLineEdit") || focus->inherits("QAbstractSpinBox") || focus->inherits("QTextEdit") ||
           focus->inherits("QPlainTextEdit");
}

void StepCombo(QComboBox* combo)
{
    // An empty list would divide by zero below. After the last entry the step wraps to the first:
    // from index 2 of 3 to 0. Setting the index in code does not emit activated, so the callers
    // run the change handler themselves.
    if (!combo || combo->count() == 0) return;
    combo->setCurrentIndex((combo->currentIndex() + 1) % combo->count());
}

}  // namespace

void TForm1::FormKeyDown(QObject*, int& Key, Qt::KeyboardModifiers)
{
    // Set before the tests below, so even a key that is passed on counts. From then on the bearing
    // tool offers its box for typing.
    KeyboardInUse = 1;
    // The early returns leave Key unchanged. The filter then lets the event through to the control
    // that has the focus.
    if (!ChartReady || Visible(ChainPanel)) return;
    if (Visible(CrossPanel) && Key >= '0' && Key <= '9') return;
    if (Visible(pnDR) && (csDRspd->hasFocus() || csDRcrs->hasFocus())) return;
    // Escape and the function keys work even while the user is typing, so an alarm can be
    // acknowledged and a mark stored without leaving the field.
    if (TypingIntoAField() && Key != vk::Escape && !(Key >= vk::F1 && Key <= vk::F12)) return;
    if (Visible(F1Panel)) F1Panel->hide();

    const int viewWidth = ChartRect.right - ChartRect.left, viewHeight = ChartRect.bottom - ChartRect.top;
    const ScreenPoint centre{ChartRect.right / 2, ChartRect.bottom / 2};
    // A step is 70 percent of the view, so 30 percent of the old picture stays visible: 700 pixels
    // on a chart 1000 wide.
    const int stepX = static_cast<int>(0.7 * viewWidth), stepY = static_cast<int>(0.7 * viewHeight);
    const auto move = [&](int dx, int dy) {
        // Following the own ship is switched off with the step, as it would bring the chart back
        // to the ship.
        AutoBtn->SetDown(false);
        if (!MainMapView) return;
        MainMapView->CenterAtScreenPoint(ChartRect, {centre.x + dx, centre.y + dy});
        RepaintChart(TChartRepaint::Chart);
    };
    const bool moving = NavRecord.Sog >= 1.0f;

    switch (Key) {
    case vk::Return:
        // Return is a left click at the pointer. With the null sender it works the tools but does
        // not zoom, and it picks a route in reverse.
        CM93MouseDown(nullptr, 0, {}, CursorScreenPoint.x, CursorScreenPoint.y);
        break;
    case vk::Escape:
    case vk::Space:
        // While an alarm is active the area warning stays, so a second press is needed for it. The
        // key does not dismiss both at once.
        if (!AlarmActive) AreaWarning = 0;
        AcknowledgeAlarm();
        break;
    case vk::Prior:
        if (ZoomOutBtn->isEnabled()) ZoomOutExecute(ZoomOutBtn);
        break;
    case vk::Next:
        if (ZoomInBtn->isEnabled()) ZoomInExecute(ZoomInBtn);
        break;
    case vk::Home:
        AutoBtn->SetDown(true);
        AutoExecute(AutoBtn);
        break;
    case vk::Left: move(-stepX, 0); break;
    case vk::Right: move(stepX, 0); break;
    case vk::Up: move(0, -stepY); break;
    case vk::Down: move(0, stepY); break;
    case vk::Insert:
        btnPositionClick(btnPosition);
        break;
    case '0':
        // Setting the button in code does not run its action, so the action is called after it.
        // The order matters to actions that read the button's new state.
        Toggle(SymbolBtn);
        SymbolExecute(SymbolBtn);
        break;
    case '1':
        if (ReliefLinkEnabled) {
            Toggle(Show2DBtn);
            Show2DExecute(Show2DBtn);
        }
        break;
    case '2':
        if (WeatherBtn->isVisible() && WeatherBtn->isEnabled()) {
            Toggle(WeatherBtn);
            WeatherExecute(WeatherBtn);
        }
        break;
    case '3':
        if (RadarOverlayEnabled) {
            Toggle(RadarBtn);
            RadarExecute(RadarBtn);
        }
        break;
    case '4':
        Toggle(QueryBtn);
        QueryExecute(QueryBtn);
        break;
    case '5':
        Toggle(BearingBtn);
        BearingExecute(BearingBtn);
        break;
    case '6':
        if (Arpa1Btn->isVisible()) {
            Toggle(Arpa1Btn);
            Arpa1Execute(Arpa1Btn);
        }
        break;
    case '7':
        Toggle(AisBtn);
        AisExecute(AisBtn);
        break;
    case '8':
        Toggle(RouteBtn);
        RouteExecute(RouteBtn);
        // Switching routes on by key goes straight to picking one, and the next click on the chart
        // selects the route.
        if (RouteBtn->Down()) {
            btnPickRt->SetDown(true);
            RtSelectExecute(btnPickRt);
        }
        break;
    case '9':
        Toggle(TrackBtn);
        TrackExecute(TrackBtn);
        break;
    case 'A': WorldExecute(Abtn); break;
    case 'B': OverviewExecute(Bbtn); break;
    case 'C': CrossingExecute(Cbtn); break;
    case 'D': CoastalExecute(Dbtn); break;
    case 'E': ApproachExecute(Ebtn); break;
    case 'F': HarbourExecute(Fbtn); break;
    case 'G': PlanExecute(Gbtn); break;
    case 'W': GlobalExecute(Wbtn); break;
    case 'L':
        if (ChartInputHooks.exportAisTable) ChartInputHooks.exportAisTable();
        break;
    case 'S':
        if (Visible(pnDR)) {
            pnDR->hide();
        } else if (!PositionAlive && MainMapView) {
            GeoPoint c{};
            MainMapView->ScreenToGeo(ChartRect, centre, &c);
            NavRecord.Latitude = nrm2deg(c.y);
            NavRecord.Longitude = nrm2deg(c.x);
            TargetsEnabled = 1;
            QPalette orange = pnDR->palette();
            const uint32_t c7 = ObjectColourTable[6];
            // The table keeps red in the lowest byte and blue in the third: 0x0080FF would be red
            // 255, green 128, blue 0.
            orange.setColor(QPalette::Window, QColor(c7 & 0xFF, (c7 >> 8) & 0xFF, (c7 >> 16) & 0xFF));
            pnDR->setAutoFillBackground(true);
            pnDR->setPalette(orange);
            pnDR->show();
            pnDR->raise();
            ckHide2Click(nullptr);
        }
        break;
    case 'T': {
        auto& p = SetupImage.Params;
        // The colours run from 1 to 6 and begin again: 3 becomes 4, 6 becomes 1, and a value
        // outside the range also becomes 1.
        p.TrackColour = static_cast<uint8_t>(p.TrackColour >= 6 || p.TrackColour < 1 ? 1 : p.TrackColour + 1);
        if (RecordingTrackId != 0) ShowTrackRecording();
        // The open track dialog shows the colour the next points take.
        if (TrackDlg && TrackDlg->isVisible()) TrackDlg->ShowColours(false);
        RedrawRequest = 1;
        break;
    }
    case 'X':
        StepCombo(cmbDepthSave);
        cmbDepthSaveChange(cmbDepthSave);
        break;
    case vk::Multiply:
        StepCombo(Daylight);
        DaylightChange(Daylight);
        break;
    case vk::Add:
        // The plus and minus of the keypad are a left and a right click in the middle of the
        // chart, so they zoom there. An active tool takes them as clicks, as it would from the
        // mouse.
        CM93MouseDown(this, 0, {}, ChartRect.right / 2, ChartRect.bottom / 2);
        break;
    case vk::Subtract:
        CM93MouseDown(this, 1, {}, ChartRect.right / 2, ChartRect.bottom / 2);
        break;
    case vk::F1:
        F1Panel->move(0, 30);
        F1Panel->show();
        F1Panel->raise();
        break;
    case vk::F3:
        if (PlaceNameLinkEnabled) StartPlaceNameProgram();
        break;
    case vk::F4: {
        // The recorder learns from the symbol setting that a key started it.
        const uint8_t saved = SetupImage.Params.SymbolKind;
        SetupImage.Params.SymbolKind = vk::F4;
        btnTrackClick(nullptr);
        SetupImage.Params.SymbolKind = saved;
        break;
    }
    case vk::F6:
    case vk::F7:
        // A pair of marks can be opened only while the ship moves, but an open one can be closed
        // at a standstill.
        if (MarkPairOpen || moving) {
            MarkPairOpen = MarkPairOpen ? 0 : 1;
            // F7 ties the pair to the track recording: a recording that runs is stopped and the
            // pair closed, otherwise one is started and the pair opened. The track's state
            // overrides the toggle made above.
            if (Key == vk::F7) {
                if (btnTrack->Down()) {
                    btnTrack->SetDown(false);
                    btnTrackClick(btnTrack);
                    MarkPairOpen = 0;
                } else {
                    TrackBtn->SetDown(true);
                    UpdateDataControls();
                    btnTrack->SetDown(true);
                    btnTrackClick(btnTrack);
                    MarkPairOpen = 1;
                }
            }
            // The mark goes by the state reached and not by the key pressed. A second F6 closes
            // the pair and stores the mark of F7.
            StoreEventMark(MarkPairOpen ? vk::F6 : vk::F7);
        }
        break;
    case vk::F8:
        // Stored at a standstill too, unlike the marks of the keys below.
        StoreEventMark(999);
        break;
    case 'Q':
    case vk::F5:
    case vk::F9:
    case vk::F10:
    case vk::F11:
    case vk::F12:
        if (moving) StoreEventMark(Key);
        break;
    default:
        break;
    }
    // The key may have moved or rescaled the chart under a still pointer. Setting Key to 0 after
    // it tells the filter that the event is used up, which holds for keys without a case as well.
    ChartMovedUnderPointer();
    Key = 0;
}

void TForm1::ChartMovedUnderPointer()
{
    // A map point still at its default means that no pointer position has been worked out yet, and
    // there is nothing to bring up to date.
    if (!MainMapView || !CM93 || CursorMapPoint == GeoPoint{}) return;
    const QPoint pointer = CM93->mapFromGlobal(QCursor::pos());
    if (!CM93->rect().contains(pointer)) return;
    GeoPoint under{};
    MainMapView->ScreenToGeo(ChartRect, {pointer.x(), pointer.y()}, &under);
    if (under == CursorMapPoint) return;
    // The pointer stayed and the chart moved: the read-outs, a rubber band and a dragged point take
    // the place now under it, as a move of the pointer would.
    CursorScreenPoint = {-1, -1};
    CM93MouseMove(CM93, {}, pointer.x(), pointer.y());
}

void TForm1::StartPlaceNameProgram()
{
    // A program that is already running is brought to the front, and no second one is started.
    if (ChartInputHooks.placeNameRaise && ChartInputHooks.placeNameRaise()) return;
    if (ChartInputHooks.placeNamePutActive) ChartInputHooks.placeNamePutActive(3);
    // The command comes from the start-up file, split like a command line but never given to a shell.
    const IniFile ini(ProgramFolder / "Startup.ini");
    const QString command = QString::fromStdString(ini.ReadString("Programs", "PlaceNames", ""));
    // The splitting respects quotes, so a program path with blanks stays one word. The first word
    // is the program, the others its arguments, and an empty entry starts nothing.
    QStringList words = QProcess::splitCommand(command);
    if (words.isEmpty()) return;
    const QString program = words.takeFirst();
    QProcess::startDetached(program, words, QString::fromStdString(ProgramFolder.string()));
}

// --- the wheel ---------------------------------------------------------------------------------------

void TForm1::FormMouseWheel(QObject*, Qt::KeyboardModifiers, int WheelDelta, QPoint, bool& Handled)
{
    // Set before the limits are tested, so a notch at either end is used up as well and does not
    // go on to another control.
    Handled = true;
    constexpr int kWheelLastLevel = kZoomLevelCount - 2;  // the wheel stops one short of the world
    // A notch changes only the level and the label; the chart is not rescaled here. From the world
    // level the wheel can go in but not back out to it.
    if (WheelDelta > 0 && ZoomLevel > 0) --ZoomLevel;
    else if (WheelDelta < 0 && ZoomLevel < kWheelLastLevel) ++ZoomLevel;
    else return;
    const int32_t scale = ChartScaleTable[ZoomLevel];
    const bool wasFramed = !WheelFrame.isEmpty();
    WheelFrame = {};
    // Back at the scale in use: nothing to apply. (The level button the label pushes down follows
    // every notch, so it cannot tell whether a rescale is still due.)
    if (scale == ScaleDenominator) {
        // Notches that cancel each other out also call off the rescale that was still waiting.
        MoveChartCountdown = 0;
    } else {
        // When the chart follows the own ship the zoom is about the ship, otherwise about the
        // pointer.
        WheelZoomPoint = AutoBtn->Down() ? OwnShipScreen : CursorScreenPoint;
        if (scale < ScaleDenominator && ScaleDenominator > 0 && CM93->width() > 0) {
            // The part of the chart the finer scale will show, framed on the chart until it is applied.
            const int w = static_cast<int>(CM93->width() * static_cast<double>(scale) / ScaleDenominator * 0.5);
            // Half the frame's height, in the proportions of the chart. Going from 50000 to 25000
            // on a chart of 1000 by 800, the half width is 250 and the half height 200, which
            // makes a frame of 500 by 400 around the zoom point.
            const int h = w * CM93->height() / CM93->width();
            WheelFrame = QRect(WheelZoomPoint.x - w, WheelZoomPoint.y - h, 2 * w, 2 * h);
        }
        // Each notch starts the countdown again, so several quick notches lead to one rescale and
        // not to one apiece.
        MoveChartCountdown = 2;
    }
    // The frame is drawn with the moving overlay, so the fixes between two notches leave it whole,
    // and a notch that takes it away repaints the chart without it.
    if (wasFramed || !WheelFrame.isEmpty()) CM93Paint(nullptr);
    ShowScaleLabel(static_cast<uint32_t>(scale), static_cast<uint32_t>(scale));
}
