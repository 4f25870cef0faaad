// The main window's two ticks: the main tick every 100 ms and the housekeeping tick every second.
// Each runs its steps in a fixed order; the computations live in the model (MainTick,
// HousekeepingTick, SafetyChecks, ReliefMarkers, NoticeLine), the steps here apply them to the
// window. Steps whose work belongs to parts of the program not present yet are marked where they
// go.
#include "core/ui/Unit1.h"

#include <QBitmap>
#include <QCheckBox>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>

#include <cmath>

#include "chart/ui/RadarOverlay.h"
#include "chart/ui/ChartLightPainter.h"
#include "chart/ChartExtent.h"
#include "chart/ChartMouseModes.h"
#include "chart/ClickState.h"
#include "chart/MapView.h"
#include "chart/PresentationSwitch.h"
#include "chart/ReliefExport.h"
#include "chart/ReliefLink.h"
#include "chart/ui/ReliefPictureImage.h"
#include "chart/ui/WeatherDlg.h"
#include "chart/ui/OverlayPainters.h"
#include "core/AlarmState.h"
#include "core/HousekeepingTick.h"
#include "core/Links.h"
#include "core/MainTick.h"
#include "core/NoticeLine.h"
#include "core/OwnShipPosition.h"
#include "core/RedrawRequests.h"
#include "core/ReliefMarkers.h"
#include "core/ui/ReliefViewState.h"
#include "relief/link/StatusBits.h"
#include "core/SafetyChecks.h"
#include "core/SaveSetup.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/ToolPalettes.h"
#include "core/ui/Controls.h"
#include "core/ui/FormRegistry.h"
#include "core/ui/Splash.h"
#include "core/ui/ToolImages.h"
#include "navinput/ComOutThread.h"
#include "navinput/ComPorts.h"
#include "navinput/NavInputHooks.h"
#include "navinput/NavRecord.h"
#include "navinput/NmeaParser.h"
#include "navinput/Replay.h"
#include "navinput/SentenceHandlers.h"
#include "navinput/TargetTable.h"
#include "navinput/TargetUpdate.h"
#include "navinput/ui/NmeaTcpOutput.h"
#include "navinput/ui/TcpInputClient.h"
#include "platform/os/Sound.h"
#include "platform/os/TextCodec.h"
#include "userdata/ObjectWalker.h"
#include "userdata/RouteMonitor.h"
#include "userdata/WaypointTable.h"
#include "userdata/ui/QueryDlg.h"
#include "userdata/ui/SymbDlg.h"

namespace {

QString FromCp1252(const std::string& text) { return QString::fromStdString(Cp1252ToUtf8(text)); }

// Sets a flag for the duration of a scope.
class Busy {
public:
    explicit Busy(bool& flag) : flag_(flag) { flag_ = true; }
    ~Busy() { flag_ = false; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    bool& flag_;
};

bool Shown(const QWidget* w) { return w && !w->isHidden(); }

bool FormShown(const char* name)
{
    const QWidget* form = FindForm(name);
    return form && form->isVisible();
}

std::optional<ScreenPoint> OnChart(GeoPoint p)
{
    if (!TheNavInputHooks.geoToScreen) return std::nullopt;
    return TheNavInputHooks.geoToScreen(p);
}

bool Inside(const PixelRect& r, ScreenPoint p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// A pointer of the chart's own, drawn once: black strokes with a white rim.
QCursor DrawnCursor(const std::function<void(QPainter&)>& draw)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::white, 3));
    draw(p);
    p.setPen(QPen(Qt::black, 1));
    draw(p);
    p.end();
    return QCursor(pixmap, 15, 15);
}

QCursor CursorOf(TChartPointer pointer)
{
    using P = TChartPointer;
    switch (pointer) {
    case P::Arrow: return QCursor(Qt::ArrowCursor);
    case P::Drag: return QCursor(Qt::DragMoveCursor);
    case P::Help: return QCursor(Qt::WhatsThisCursor);
    case P::Cross: return QCursor(Qt::CrossCursor);
    case P::None: return QCursor(Qt::BlankCursor);
    case P::Delete: {
        static const QCursor c = DrawnCursor([](QPainter& p) {
            p.drawLine(9, 9, 21, 21);
            p.drawLine(21, 9, 9, 21);
        });
        return c;
    }
    case P::Cut: {
        static const QCursor c = DrawnCursor([](QPainter& p) {
            p.drawLine(15, 4, 15, 26);
            p.drawEllipse(8, 20, 5, 5);
            p.drawEllipse(17, 20, 5, 5);
        });
        return c;
    }
    case P::Hook: {
        static const QCursor c = DrawnCursor([](QPainter& p) {
            p.drawLine(15, 4, 15, 20);
            p.drawArc(9, 14, 12, 12, 180 * 16, 180 * 16);
        });
        return c;
    }
    case P::DelArea: {
        static const QCursor c = DrawnCursor([](QPainter& p) {
            p.drawRect(6, 6, 18, 18);
            p.drawLine(10, 10, 20, 20);
            p.drawLine(20, 10, 10, 20);
        });
        return c;
    }
    case P::Ecs:
    default: {
        // The chart cursor: a cross with an open centre, so the chart under it stays visible.
        static const QCursor c = DrawnCursor([](QPainter& p) {
            p.drawLine(15, 2, 15, 11);
            p.drawLine(15, 19, 15, 28);
            p.drawLine(2, 15, 11, 15);
            p.drawLine(19, 15, 28, 15);
            p.drawEllipse(11, 11, 8, 8);
        });
        return c;
    }
    }
}

// A runaway input (a port that never stops delivering) must not hold the window for ever.
constexpr int kMaxPassesPerTick = 200;

}  // namespace

// The generator's picture: laid under the chart while the 2D button is down.
static void TakeReliefPictureOf(TForm1& form)
{
    const TReliefPictureStep step = TakeReliefPicture(ReliefViewStateOf(form));
    if (!step.redraw) return;
    form.ReliefUnderlay = step.picture ? ReliefPictureImage(*step.picture) : QImage();
    form.RedrawChart(false);
}

void TForm1::Trace(const char* step)
{
    if (TickTrace) TickTrace(step);
}

// --- the main tick ----------------------------------------------------------------------------------

void TForm1::Timer1Timer()
{
    if (inTimer1_) return;
    Busy busy(inTimer1_);
    EdgePan();
    ServeRepaintRequests();
    StartRequestedRoute();
    for (int pass = 0; pass < kMaxPassesPerTick; ++pass) {
        WriteGpsLabels();
        PumpInput();
        if (NewPositionFlag && NavRecord.Latitude < 90.0) {
            ProcessFix();
            continue;
        }
        ShowArpaSourceButtons();
        if (TargetUpdateFlag) {
            RecordTargetTrail();
            continue;
        }
        break;
    }
    TargetUpdateFlag = 0;
    SendTcpOutput();
    DepthTileStep();
    ShowDepth();
    StoreAutoSoundingMark();
    EndRouteAlarmsWithoutRoute();
    ShowReplayOnNotice();
    ShowNotice();
    ShowAisSendNotice();
    SetChartPointer();
    FollowPlaceNameLink();
    TakeReliefPictureOf(*this);
    // Once a tick, fix or not: the viewer's cursor comes back also while no position arrives.
    ExchangeMarkers();
    BlinkLights();
}

void TForm1::EdgePan()
{
    Trace("EdgePan");
    const QPoint pointer = QCursor::pos();
    const bool drawing = ObjectToolActive != 0 || BearingBtn->Down();
    if (EdgePanStep(pointer.x(), pointer.y(), ScreenWidth, ScreenHeight, drawing)) {
        if (AutoBtn->Down()) AutoBtn->SetDown(false);
        // The chart without the rubber bands, then centred on the last chart point under the pointer.
        if (!OverlayBitmap.isNull()) {
            ScreenBitmap = OverlayBitmap.copy();
            CM93->update();
        }
        if (MainMapView && MainMapView->CenterAtScreenPoint(ChartRect, CursorScreenPoint)) RedrawChart(true);
        QCursor::setPos(CM93->mapToGlobal(QPoint(ChartCentrePoint.x, ChartCentrePoint.y)));
    }
}

void TForm1::ServeRepaintRequests()
{
    Trace("ServeRepaintRequests");
    if (FullRedrawFlag || (RadarDisplayChanged && RadarBtn->Down())) {
        RedrawChart(true);
        FullRedrawFlag = 0;
        Check3DRequest = 0;
    }
    if (RedrawRequest > 0 && --RedrawRequest == 0) RepaintChart(TChartRepaint::Overlay);
    if (DynamicRepaintCountdown > 0 && --DynamicRepaintCountdown == 0) RepaintChart(TChartRepaint::Dynamic);
    if (MiniViewChanged) RenderMiniChart();
}

void TForm1::StartRequestedRoute()
{
    Trace("StartRequestedRoute");
    LoadRequestedRoute();
    if (!RouteStartRequest || RouteLoadRequest) return;
    RouteStartRequest = 0;
    if (ObjectEditAction != 2) {
        WpPanel->show();
        StackSidePanel();  // the tools panel above it, kept off the read-outs
        // The mini chart gives up the route read-outs' room at once.
        ApplyPresentation(false, true, kApplyPalette);
    }
    const TStartRouteResult r = StartRoute(ObjectEditAction);
    // A route picked for deletion is deleted (after the question) instead of started.
    if (r.Outcome == TStartRouteOutcome::DeleteRoute) RtDelExecute(nullptr);
    if (r.ShowSidePanel) {
        // Without a fix the route panel is the only guide: the side panel stays, not hiding itself.
        MainPanel->show();
        ckHide2->setChecked(false);
        ckHide2Click(nullptr);
    }
    RedrawRequest = 1;
}

void TForm1::WriteGpsLabels()
{
    Trace("WriteGpsLabels");
    const TGpsLabelKey key = CurrentGpsLabelKey();
    if (GpsLabelKey == key) return;
    GpsLabelKey = key;
    const TGpsLabels labels = GpsLabelsFor(key, ReplayFixMark);
    QPalette pal = txGPS->palette();
    pal.setColor(QPalette::WindowText, labels.alarmColour ? QColor(Qt::red) : palette().color(QPalette::WindowText));
    txGPS->setPalette(pal);
    txSats->setPalette(pal);
    txSats->setText(QString::fromStdString(labels.sats));
    txGPS->setText(QString::fromStdString(labels.gps));
}

void TForm1::PumpInput()
{
    Trace("PumpInput");
    // TCP text waiting in the socket comes in as the input makes room for it: a burst is parsed whole.
    if (ClientSocket1) ClientSocket1->TakeWaitingText();
    PumpPortInput();
}

void TForm1::ProcessFix()
{
    Trace("ProcessFix");
    TargetBlinkPhase ^= 1;
    FixAge = 0;
    NewPositionFlag = 0;
    TargetsEnabled = 1;
    AutoBtn->setEnabled(true);
    btnMiniAuto->setEnabled(true);
    const bool fromReceiver = pnDR->isHidden();
    for (QLabel* l : {txLat, txLon, txCOG, txSOG}) l->setEnabled(fromReceiver);
    ShowFixReadouts();
    PlaceOwnShip();
    SendRadarPosition();
    LookAheadDistance = static_cast<float>(SetupImage.Params.LookAheadTime) * NavRecord.Sog / 60.0f;
    CheckLookAhead();
    Trace("AnchorWatch");
    CheckAnchorWatch(OwnShipPos, RouteAlarmDelay);
    // The own ship is drawn at the new fix here (chart painting); the current track records the fix;
    // then the replay's dead reckoning.
    RecordTrackFix();
    const double replaySeconds = ReplayDeadReckoning();
    if (AisBtn->Down() || Arpa1Btn->Down() || Arpa2Btn->Down()) {
        Trace("DeadReckonTargets");
        if (btnReplay->Down()) DeadReckonReplayTargets(replaySeconds);
        else DeadReckonTargets();
    }
    ManualDeadReckoning();
    PaintDynamicOverlay(this, true);
    PaintMiniChartShip(this);
    if (ChartReady) {
        Trace("SignalComOutThread");
        SignalComOutThread();
    }
    if (AlarmRaised(TAlarmSource::GpsLost) && pnDR->isHidden()) ClearAlarm(TAlarmSource::GpsLost);
    FollowRouteOnFix();
    EventMarkBtn->setEnabled(NavRecord.Sog > 1.0f);
}

void TForm1::ShowFixReadouts()
{
    Trace("ShowFixReadouts");
    const TFixReadouts r = FixReadoutsOf(NavRecord);
    txLat->setText(FromCp1252(r.lat));
    txLon->setText(FromCp1252(r.lon));
    txCOG->setText(FromCp1252(r.cog));
    txSOG->setText(FromCp1252(r.sog));
    txHDT->setText(FromCp1252(r.hdt));
    txSTW->setText(FromCp1252(r.stw));
}

void TForm1::PlaceOwnShip()
{
    Trace("PlaceOwnShip");
    const GeoPoint fix{deg2nrm(NavRecord.Longitude), deg2nrm(NavRecord.Latitude)};
    const TFixPositions p = ComputeFixPositions(fix, OwnHeading, NavRecord.Sog, PositionRepeated != 0, ShipOutline);
    AntennaPoint = p.antenna;
    OwnShipPos = p.ownShip;
    DepthSensorPos = p.sounder;
    RadarAntennaPos = p.radar;
    // The ship is drawn where the chart puts the fix, also between full repaints.
    if (MainMapView) MainMapView->GeoToScreen(ChartRect, OwnShipPos, &OwnShipScreen);
}

void TForm1::CheckLookAhead()
{
    Trace("LookAhead");
    const TSetupParams& s = SetupImage.Params;
    TLookAheadInputs in;
    in.alarmSafety = s.AlarmSafety != 0;
    in.alarmWarning = s.AlarmWarning != 0;
    in.antiGroundingOn = btnMiniAuto->Down();
    in.miniZoomLevel = MiniZoomLevel;
    in.sog = NavRecord.Sog;
    in.miniChartSpeed = s.MiniChartSpeed;
    in.cog = NavRecord.Cog;
    in.sectorDeg = s.LookAheadSector;
    in.safetyDepth = s.SafetyDepth;
    in.shipHeight = s.ShipHeight;
    in.ownShip = OwnShipPos;
    in.routeStartGrace = RouteAlarmDelay;
    // The chart follows the ship into the danger.
    if (RunLookAhead(in).groundingStarted) {
        AutoBtn->SetDown(true);
        AutoExecute(nullptr);
    }
}

void TForm1::ManualDeadReckoning()
{
    if (pnDR->isHidden() || btnReplay->Down()) return;
    Trace("ManualDeadReckoning");
    const GeoPoint from{deg2nrm(NavRecord.Longitude), deg2nrm(NavRecord.Latitude)};
    const GeoPoint to = DeadReckon(from, NavRecord.Cog, NavRecord.Sog, 1.0);
    NavRecord.Longitude = nrm2deg(to.x);
    NavRecord.Latitude = nrm2deg(to.y);
}

void TForm1::FollowRouteOnFix()
{
    if (!RouteIsFollowed()) return;
    Trace("MonitorRoute");
    if (MonitorRoute(RedrawRequest > 0)) RedrawRequest = 1;
    ShowRoutePanel();
}

void TForm1::ExchangeMarkers()
{
    TMarkerExchangeInputs in;
    in.show3DDown = Show3DBtn->Down();
    in.zoomLevel = ZoomLevel;
    // Before the first fix the ship is not on the chart: the viewer shows no marker either.
    in.ownShipOnChart = TargetsEnabled && Inside(ChartRect, OwnShipScreen);
    in.ownShip = OwnShipPos;
    in.courseVectorEnd = CourseVectorEnd;
    in.area = ChartGeoRect;
    in.factor = AreaCosFactor;
    // The viewer's 3D cursor shows in the cursor read-outs, marked "3D".
    if (const std::optional<GeoPoint> cursor = ExchangeReliefMarkers(in, Marker3D))
        ShowCursorPosition(this, true, *cursor);
}

void TForm1::ShowArpaSourceButtons()
{
    Trace("ShowArpaSourceButtons");
    if (ArpaSourceState >= 0) return;
    ArpaSourceState = -ArpaSourceState;
    if (Arpa1Btn->isHidden() || (Arpa2Btn->isHidden() && ArpaSourcePort2 >= 0)) {
        ++ToolBarButtonCount;
        if (Arpa1Btn->isHidden()) {
            Arpa1Btn->show();
        } else {
            Arpa2Btn->show();
        }
        if (ToolBarButtonCount > 0) ToolBar1->SetButtonWidth(ToolBarWidth / ToolBarButtonCount);
    }
}

void TForm1::RecordTargetTrail()
{
    Trace("RecordTargetTrail");
    // Every target the pass updated, not only the last: one read may carry many reports.
    for (const int slot : TakeUpdatedTargetSlots()) {
        TTargetRecord& t = TargetTable[static_cast<size_t>(slot)];
        if (t.TargetId == -1) continue;  // freed since its report
        if (auto screen = OnChart(t.Pos)) t.ScreenPos = *screen;
        const TrailPointResult point =
            RecordTargetTrailPoint(slot, LocalTime.tm_min, SetupImage.Params.AisTrackExtra, static_cast<uint32_t>(NowSeconds));
        if (point.hasLeg) PaintTrailLeg(this, slot, point.legEnd);
        if (slot == SelectedTarget && FormShown("ArpaDlg") && TheNavInputHooks.selectedTargetChanged)
            TheNavInputHooks.selectedTargetChanged();
    }
    TargetUpdateFlag = 0;
}

void TForm1::SendTcpOutput()
{
    Trace("SendTcpOutput");
    SendNmeaTcpOutput(*ClientSocket1);
}

void TForm1::DepthTileStep()
{
    Trace("DepthTileStep");
    HandOverDepthTile();
}

void TForm1::ShowDepth()
{
    Trace("ShowDepth");
    if (NavRecord.Depth == LastDepthShown) return;
    LastDepthShown = NavRecord.Depth;
    if (DepthPanel->isHidden()) {
        // The side panel stacks the wind read-out below the depth by itself.
        DepthPanel->show();
        DepthBevel->show();
        ShowSoundingControl();
    }
    const TDepthReadout r = DepthReadoutOf(NavRecord.Depth, NavRecord.DepthValid, TideDepthOffset,
                                           SetupImage.Params.DepthFactor);
    if (!r.unit.empty()) DepthLabel->setText(QString::fromStdString(r.unit));
    txDpt->setText(QString::fromStdString(r.value));
}

void TForm1::EndRouteAlarmsWithoutRoute()
{
    Trace("EndRouteAlarmsWithoutRoute");
    const bool noRoute = RouteId == 0 || RouteMode == kRouteModeDrawing || RouteMode == kRouteModeEditing;
    if (noRoute && (TrackAlarm || WaypointAlarm)) ClearRouteAlarms();
}

void TForm1::ShowReplayOnNotice()
{
    Trace("ShowReplayOnNotice");
    if (btnReplay->Down()) {
        RaiseAlarm(TAlarmSource::Replay, false);
    } else {
        ClearAlarm(TAlarmSource::Replay);
    }
}

void TForm1::ShowNotice()
{
    Trace("ShowNotice");
    TNoticeInputs in;
    in.alarmActive = AlarmActive != 0;
    in.alarmSilenced = AlarmSilenced != 0;
    in.areaWarning = AreaWarning != 0;
    in.routeTurnError = RouteTurnError != 0;
    in.replay = btnReplay->Down();
    in.alarmKind = AlarmKind;
    in.waypointAlarm = WaypointAlarm != 0;
    in.trackAlarm = TrackAlarm != 0;
    in.groundingAlarm = GroundingAlarm != 0;
    in.dangerAreaCode = DangerAreaCode;
    if (in.replay) {
        if (const QWidget* replay = FindForm("ReplayDlg")) in.replayCaption = Utf8ToCp1252(replay->windowTitle().toStdString());
    }
    const TNoticeStep step = NoticeLineStep(in);
    if (step.showSidePanel && ckHide2->isChecked()) MainPanel->show();
    if (step.look) ApplyNoticeLook(*step.look);
    if (step.playSound) PlaySoundFile(ProgramFolder / "alarm.wav");
    if (step.text) Notice->setText(FromCp1252(*step.text));
    if (step.look || step.text) FitNoticeFont();
}

QSize TForm1::NoticeTextRoom(const QFont& font) const
{
    // A framed label indents its text by half an 'x' from the frame; keep the same room on the right.
    const int indent = Notice->indent() >= 0 ? Notice->indent() : QFontMetrics(font).horizontalAdvance('x') / 2;
    const QRect inside = Notice->contentsRect();
    return {inside.width() - 2 * indent, inside.height()};
}

// An alarm or warning text stands on one line in large type; a text our wider font would push
// against the edge gets a smaller size instead.
void TForm1::FitNoticeFont()
{
    if (noticeLook_ == TNoticeLook::Idle) return;
    const QFont designed = Notice->font();
    QFont f = designed;
    f.setPointSize(noticeLook_ == TNoticeLook::Alarm ? 24 : 12);
    const QStringList lines = Notice->text().split('\n');
    const QFont fitted = FontFittingLines(f, lines, NoticeTextRoom(f));
    if (fitted != designed) Notice->setFont(fitted);
}

// A hint wraps over the lines of the message box; a long one gets a smaller size rather than
// losing its last words below the box.
void TForm1::FitHintFont()
{
    if (noticeLook_ != TNoticeLook::Idle) return;
    QFont f = Notice->font();
    f.setPointSize(8);
    const QSize room = NoticeTextRoom(f);
    const QString text = Notice->text();
    for (qreal pt = 8.0; pt >= 5.0; pt -= 0.5) {
        f.setPointSizeF(pt);
        const QRect needed = QFontMetrics(f).boundingRect(QRect(0, 0, room.width(), 10000), Qt::TextWordWrap, text);
        if (needed.height() <= room.height()) break;
    }
    if (f != Notice->font()) Notice->setFont(f);
}

void TForm1::ApplyNoticeLook(TNoticeLook look)
{
    QPalette pal = Notice->palette();
    QFont font = Notice->font();
    switch (look) {
    case TNoticeLook::Alarm:
        pal.setColor(QPalette::Window, Qt::red);
        pal.setColor(QPalette::WindowText, Qt::yellow);
        font.setPointSize(24);
        break;
    case TNoticeLook::Warning:
        pal.setColor(QPalette::Window, Qt::yellow);
        pal.setColor(QPalette::WindowText, Qt::black);
        font.setPointSize(12);
        break;
    case TNoticeLook::Idle:
        pal.setColor(QPalette::Window, palette().color(QPalette::Button));
        // Black by day; the night palettes' text, so that the hints stay readable on their dark face.
        pal.setColor(QPalette::WindowText, palette().color(QPalette::WindowText));
        font.setPointSize(8);
        break;
    }
    Notice->setPalette(pal);
    Notice->setFont(font);
    noticeLook_ = look;
}

void TForm1::SetChartPointer()
{
    Trace("SetChartPointer");
    TPointerInputs in;
    in.dataAreaSelect = DataAreaSelectMode != 0;
    in.dataFunction = rgDataData->ItemIndex();
    in.queryDown = QueryBtn->Down();
    in.objectEditAction = ObjectEditAction;
    in.trackCut = TrackCutMode != 0;
    in.symbolPlace = SymbolPlaceMode != 0;
    in.symbolEdit = SymbolEditMode != 0;
    in.symbolPicked = SymbolEditPicked != 0;
    in.selectObjectKind = SelectObjectKind;
    in.pickRouteDown = btnPickRt->Down();
    in.addRouteDown = btnAddRt->Down();
    in.bearingDown = BearingBtn->Down();
    in.bearingFromPoint = BearingFromPoint != 0;
    in.drawRouteDown = btnDrawRt->Down();
    in.changeRouteDown = btnChangeRt->Down();
    in.editLineDown = btnLiEdit->Down();
    in.drawLineDown = btnLiDraw->Down();
    in.weatherDialogShown = FormShown("WeatherDlg");
    in.weatherPickToggle = WeatherPickToggle != 0;
    in.weatherLayer = WeatherPointerLayer();
    in.drawPointCount = DrawPointCount;
    in.routeMode = RouteMode;
    in.lineMode = LineMode;
    in.pointPicked = EditPointIndex > 0;
    const THintChoice choice = ChooseHintAndPointer(in);
    if (chartPointer_ != choice.pointer) {
        chartPointer_ = choice.pointer;
        CM93->setCursor(CursorOf(choice.pointer));
    }
    if (choice.hint != LastHintNumber && !AlarmActive && !AreaWarning && !RouteTurnError) {
        Notice->setText(FromCp1252(HintText(choice.hint)));
        LastHintNumber = choice.hint;
        FitHintFont();
    }
}

void TForm1::FollowPlaceNameLink()
{
    Trace("FollowPlaceNameLink");
    if (!PlaceNameLinkEnabled || !ThePlcLink) return;
    // The mark is drawn by the dynamic overlay; here it blinks and moves.
    if (PlaceMarkBlinkStep(ThePlcLink->_TGetActive() != 0)) RepaintChart(TChartRepaint::Dynamic);
    int32_t lon = 0, lat = 0;
    ThePlcLink->_TGetMark(&lon, &lat);
    PlaceMarkMoved(lon, lat);
}

void TForm1::BlinkLights()
{
    Trace("BlinkLights");
    LightBlink ^= 1;
    // Every second tick the chart's lights blink, while a light layer that blinks or shows sectors
    // is on at a zoom level that has lights.
    if (LightBlink == 0 && ZoomLevel < 13 && (cklChart->Checked(14) || cklChart->Checked(15)) && !rbBase->isChecked())
        AnimateLights(this);
}

void TForm1::NoticeClick(QObject*) { AcknowledgeAlarm(); }

// --- the housekeeping tick ------------------------------------------------------------------------

void TForm1::Timer2Timer()
{
    if (!StartupPending || inTimer2_) return;
    Busy busy(inTimer2_);
    const bool startUp = !ChartReady;
    if (startUp) {
        RunFirstTick();
        if (FatalError || !ChartReady) return;
    } else {
        Trace("KeepWindow");
        FillScreen();
    }
    KeepClock();
    MonitorRouteWithoutFix();
    EnableToolButtons();
    AutoCentre();
    FollowMiniChart();  // part of the auto-centre's step
    RunCountdowns();
    TenSecondStep();
    WatchTcp();
    ImportPendingList();
    ShowWind();
    AgeTargetsStep();
    MinuteStep();
    WatchGps();
    LogAndReplayStep();
    // A port in use that failed to open at start-up: the port setup shows until its showing clears it.
    if (PortOpenFailed) {
        Trace("ShowPortSetup");
        if (QWidget* setup = FindForm("SetupPort"); setup && !setup->isVisible()) setup->show();
    }
}

void TForm1::KeepClock()
{
    Trace("KeepClock");
    TakeClock();
}

void TForm1::MonitorRouteWithoutFix()
{
    Trace("MonitorRouteWithoutFix");
    if (PositionAlive || !RouteIsFollowed()) return;
    if (MonitorRoute(RedrawRequest > 0)) RedrawRequest = 1;
    ShowRoutePanel();
}

void TForm1::EnableToolButtons()
{
    Trace("EnableToolButtons");
    // Zooming out is never locked: from any scale a step out leads on to the whole world.
    ZoomOutBtn->setEnabled(ZoomLevel < kMaxZoomLevel);
    ZoomInBtn->setEnabled(ZoomRatio > kMinZoomRatio && ScaleDenominator > 1500);
    QueryBtn->setEnabled(!ObjectToolActive);
    if (!QueryBtn->isEnabled() && QueryBtn->Down()) {
        QueryBtn->SetDown(false);
        if (QWidget* inspector = FindForm("CM93Inspector")) inspector->hide();
        QuerySelectKind = 0;
    }
    if (TrackCutMode) {
        // The pointer as the modes choose it now, not as the main tick last set it: a cut armed
        // since then is not taken for one that another mode overrode.
        SetChartPointer();
        if (chartPointer_ != TChartPointer::Cut) TrackCutMode = 0;
    }

    // A route appended to the one in memory can be neither deleted nor changed as one route.
    const bool routeMerged = RouteAppendMode != 0;
    if (Shown(RouteBar)) {
        if (ObjectToolActive) {
            RouteBarIdle = 60;
        } else if (CountDown(RouteBarIdle)) {
            RtOkExecute(nullptr);  // an idle route bar finishes itself
        }
        const bool route = RouteId != 0;
        for (TToolButton* b : {btnPrintRt, btnCopyRt, btnAddRt}) b->setEnabled(route && RouteMode < 2);
        btnListRt->setEnabled(RouteMode > 1);
        btnCalcRt->setEnabled(route || RouteMode == kRouteModeDrawing);
        btnPickRt->setEnabled(RouteMode < 2 && ObjectEditAction != 2);
        btnDelRt->setEnabled(!routeMerged && !RouteLoadRequest && RouteMode < 2);
        btnChangeRt->setEnabled(RouteMode == kRouteModeFollowing && !routeMerged);
        const bool drawAllowed = !(route && ObjectToolActive) && ObjectEditAction != 2 && !RouteLoadRequest;
        btnDrawRt->setEnabled(drawAllowed);
        btnSar->setEnabled(drawAllowed);
    }
    if (Shown(SymbBar)) {
        for (TToolButton* b : {btnSyDel, btnSyDraw, btnSyEdit}) b->setEnabled(!ObjectToolActive);
    }
    if (Shown(LineBar)) {
        for (TToolButton* b : {btnLiDel, btnLiDraw, btnLine, btnPoly, btnCircle, btnRect}) b->setEnabled(!ObjectToolActive);
        btnLiList->setEnabled(LineMode > 1);
        btnLiEdit->setEnabled(!ObjectToolActive && (btnLine->Down() || btnPoly->Down()));
    }
}

void TForm1::AutoCentre()
{
    Trace("AutoCentre");
    AutoCentreChart();
    RecentrePending = 0;
}

void TForm1::RunCountdowns()
{
    Trace("RunCountdowns");
    // A deferred paint waits for the auto-centre, which has run before this step. When it moved
    // nothing (the ship was centred already, or no new scale came) no redraw lowered the count:
    // the paint is due all the same, or the ship would stay frozen where it was drawn last.
    if (PaintDeferCount > 0) {
        PaintDeferCount = 0;
        CM93Paint(nullptr);
    }
    if (CountDown(SettingsApplyCountdown)) ApplyChartSettings();
    if (CountDown(MoveChartCountdown)) MoveChartAfterWheel();
    // A relief program that ended leaves no lock behind; at 0 the relief countdown sends the
    // changed 3D settings.
    ClearStaleReliefBits();
    ReleaseShow3DWithoutViewer(*this);
    if (CountDown(ReliefRefreshCountdown) && (Show2DBtn->Down() || Show3DBtn->Down()) && TheShLink) {
        SendStateTo3D(ReliefViewStateOf(*this), false);
        TheShLink->OrStatA(saParameters);
    }
    if (CountDown(RedrawCountdown)) RedrawRequest = 1;
    if (CountDown(RouteGridCountdown)) RedrawRequest = 1;
    // An event mark asked for by the alarm port's push button is stored on the tick that finds it;
    // further requests wait until the count has run out.
    if (EventMarkCountdown == 5) EventMarkExecute(this);
    if (EventMarkCountdown > 0) --EventMarkCountdown;
}

void TForm1::TenSecondStep()
{
    Trace("TenSecondStep");
    if (!TenSecondStepDue()) return;
    if (frmSplash && TargetsEnabled) {
        frmSplash->btnOKClick();
        repaint();
        AutoBtn->SetDown(true);
        AutoExecute(nullptr);
    }
    if (AutoBtn->Down()) UpdateCoverageButtons(OwnShipPos);
}

void TForm1::WatchTcp()
{
    Trace("WatchTcp");
    ClientSocket1->Watch(TcpRetryWindow());
}

void TForm1::ShowWind()
{
    Trace("ShowWind");
    // A steady wind still turns with the ship: the direction alone can change. A wind that stops
    // coming, or comes back unchanged, is written again as well.
    const bool valid = WindValid != 0;
    if (NavRecord.WindSpeed == LastWindSpeed && NavRecord.WindDirection == LastWindDirection && valid == LastWindValid)
        return;
    LastWindSpeed = NavRecord.WindSpeed;
    LastWindDirection = NavRecord.WindDirection;
    LastWindValid = valid;
    if (WindPanel->isHidden()) {
        WindPanel->show();
        WindBevel->show();
    }
    const TWindReadout r = WindReadoutOf(NavRecord.WindSpeed, NavRecord.WindDirection, WindValid);
    txWndSpd->setText(FromCp1252(r.speed));
    txWndDir->setText(FromCp1252(r.direction));
}

void TForm1::AgeTargetsStep()
{
    Trace("AgeTargets");
    // While a replay is paused or idle the ages stand still.
    const bool frozen = btnReplay->Down() && !ReplayPlaying();
    const bool keepLost = SetupImage.Params.KeepLostArpa != 0 && (Arpa1Btn->Down() || Arpa2Btn->Down());
    const TAgeingOutcome r = AgeTargetsOneSecond(frozen, keepLost);
    if (r.showSelectedTarget && TheNavInputHooks.showSelectedTarget) TheNavInputHooks.showSelectedTarget();
    // A target freed meanwhile (a simulated target's two days are up) is gone, and its dialog with
    // it; the ageing step itself refreshes the dialog of a simulated target that moved on.
    bool hideDialog = r.hideTargetDialog;
    if (SelectedTarget >= 0 && SelectedTarget < kTargetSlotCount && FormShown("ArpaDlg") &&
        TargetTable[static_cast<size_t>(SelectedTarget)].TargetId == -1)
        hideDialog = true;
    if (hideDialog) {
        for (const char* name : {"SimDlg", "ArpaDlg"})
            if (QWidget* dialog = FindForm(name)) dialog->hide();
    }
    // An expired target's trail goes from the chart with it.
    if (r.repaintTrails) RepaintChart(TChartRepaint::Overlay);
}

void TForm1::MinuteStep()
{
    Trace("MinuteStep");
    if (!MinuteStepDue(btnReplay->Down())) return;
    TimeLabel->setText(QString::fromStdString(TimeLabelText(LocalTime)));
    CheckWatchZonesStep();
    std::optional<TNearestTide> tide;
    if (TheTideLookup) tide = TheTideLookup(OwnShipPos);
    const TTideReadout t = TideReadoutOf(tide, SetupImage.Params.DepthFactor, SetupImage.Params.TideCorrection);
    TideDepthOffset = t.depthOffset;
    NearestTideStation = t.station;
    txTide->setText(FromCp1252(t.text));
    // A station's name is often longer than the button: its start shows, the tooltip has it all.
    const QString station = FromCp1252(t.stationName);
    btn3DTide->setText(btn3DTide->fontMetrics().elidedText(station, Qt::ElideRight, btn3DTide->width() - 8));
    btn3DTide->setToolTip(station);
    if (LocalTime.tm_min == 0) {
        DbtSeen = 0;
        if (!FormShown("SetupSensor")) NavRecord.RadarRange = 0;
        RecentrePending = 1;
        SaveSetup(false);
    }
}

void TForm1::WatchGps()
{
    Trace("WatchGps");
    TGpsWatchInputs in;
    in.alarmGps = SetupImage.Params.AlarmGps != 0;
    in.replayDialogShown = FormShown("ReplayDlg");
    in.portSetupOpen = FormShown("SetupPort");
    const TGpsWatchOutcome out = GpsWatchStep(in);
    if (out.startDeadReckoning) {
        csDRcrs->setValue(out.drCourse);
        csDRspd->setValue(out.drSpeed);
        pnDR->SetColour(QColorOfRef(kWarningColour));  // dead reckoning: the position is not measured
        pnDR->show();
        ckHide2Click(nullptr);
    }
    if (out.positionLost) {
        AutoBtn->setEnabled(false);
        btnMiniAuto->setEnabled(false);
        for (QLabel* l : {txLat, txLon, txCOG}) l->setText("---    ");
        txSOG->setText("---");
    }
}
