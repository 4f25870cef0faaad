// The main tool bar's chart actions and the side panel's chart buttons: orientation, presentation,
// relief, overlays, zoom, the eight chart levels and the automatic chart choice, query, bearing,
// targets, event mark, display category, position, tide and the mini chart's anti-grounding
// button; and the steps of the ticks that keep the chart centred and the settings applied.
#include "core/ui/Unit1.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>

#include "chart/ui/RadarOverlay.h"
#include "chart/ChartExtent.h"
#include "chart/ChartPlaces.h"
#include "chart/ChartWarnings.h"
#include "chart/ClickState.h"
#include "chart/MapManager.h"
#include "chart/MapView.h"
#include "chart/PresentationSwitch.h"
#include "chart/RedrawState.h"
#include "chart/ScaleLadder.h"
#include "chart/ui/OverlayPainters.h"
#include "core/AlarmState.h"
#include "core/Language.h"
#include "core/Links.h"
#include "core/OwnShipPosition.h"
#include "core/ProgramClock.h"
#include "core/RedrawRequests.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/ui/Controls.h"
#include "core/ui/FormRegistry.h"
#include "core/ui/ReliefViewState.h"
#include "navinput/ComPorts.h"
#include "navinput/NavRecord.h"
#include "navinput/NmeaParser.h"
#include "navinput/SentenceHandlers.h"
#include "navinput/TargetTable.h"
#include "userdata/ObjectEditing.h"
#include "userdata/WaypointTable.h"

namespace {

// Bits of the status words shared with the relief programs.
constexpr uint32_t kCloseViewer = 0x200;  // StatA: the viewer is to close
constexpr uint32_t kClipReading = 0x20;   // StatC: the generator reads the sample file

// A resize of the chart boxes: the next render rebuilds their bitmaps.
class ChartBoxResize : public QObject {
public:
    explicit ChartBoxResize(TForm1* form) : QObject(form), form_(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) {
            if (watched == form_->CM93) {
                form_->MainViewChanged = 1;
                if (ChartReady) FullRedrawFlag = 1;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TForm1* form_;
};

void ShowForm(const char* name, bool shown)
{
    if (QWidget* form = FindForm(QString::fromLatin1(name))) form->setVisible(shown);
}

}  // namespace

void TForm1::ConnectChartActions()
{
    CM93->installEventFilter(new ChartBoxResize(this));
    connect(CM93, &TPaintBox::Paint, this, [this] { PaintChartBox(); });
    connect(CM93mini, &TPaintBox::Paint, this, [this] { CM93miniPaint(CM93mini); });

    using Handler = void (TForm1::*)(QObject*);
    const auto onClick = [this](QAbstractButton* button, Handler handler) {
        connect(button, &QAbstractButton::clicked, this, [this, button, handler] { (this->*handler)(button); });
    };
    onClick(S52Btn, &TForm1::S52Execute);
    onClick(Show2DBtn, &TForm1::Show2DExecute);
    onClick(Show3DBtn, &TForm1::Show3DExecute);
    onClick(WeatherBtn, &TForm1::WeatherExecute);
    onClick(RadarBtn, &TForm1::RadarExecute);
    onClick(ZoomInBtn, &TForm1::ZoomInExecute);
    onClick(ZoomOutBtn, &TForm1::ZoomOutExecute);
    onClick(Wbtn, &TForm1::GlobalExecute);
    onClick(Abtn, &TForm1::WorldExecute);
    onClick(Bbtn, &TForm1::OverviewExecute);
    onClick(Cbtn, &TForm1::CrossingExecute);
    onClick(Dbtn, &TForm1::CoastalExecute);
    onClick(Ebtn, &TForm1::ApproachExecute);
    onClick(Fbtn, &TForm1::HarbourExecute);
    onClick(Gbtn, &TForm1::PlanExecute);
    onClick(AutoBtn, &TForm1::AutoExecute);
    onClick(QueryBtn, &TForm1::QueryExecute);
    onClick(BearingBtn, &TForm1::BearingExecute);
    onClick(Arpa1Btn, &TForm1::Arpa1Execute);
    onClick(Arpa2Btn, &TForm1::Arpa2Execute);
    onClick(AisBtn, &TForm1::AisExecute);
    onClick(EventMarkBtn, &TForm1::EventMarkExecute);
    onClick(btnMiniAuto, &TForm1::btnMiniAutoClick);
    onClick(btnBearNm, &TForm1::btnBearNmClick);
    onClick(btnBearNm2, &TForm1::btnBearNmClick);
    onClick(btnPosition, &TForm1::btnPositionClick);
    onClick(btnPosition2, &TForm1::btnPositionClick);
    onClick(btnTide, &TForm1::btnTideClick);
    onClick(btn3DTide, &TForm1::btn3DTideClick);
    connect(DispMode, &QComboBox::activated, this, [this] { DispModeChange(DispMode); });
    // A radio button's handler runs when it becomes checked, whoever checks it.
    const auto onRadio = [this](QRadioButton* button, Handler handler) {
        connect(button, &QAbstractButton::toggled, this, [this, button, handler](bool on) {
            if (on) (this->*handler)(button);
        });
    };
    onRadio(rbBase, &TForm1::rbBaseClick);
    onRadio(rbStd, &TForm1::rbStdClick);
    onRadio(rbFull, &TForm1::rbFullClick);
    ConnectChartInput();
}

// --- orientation and presentation --------------------------------------------------------------------

void TForm1::DispModeChange(QObject*)
{
    const int i = DispMode->currentIndex();
    Show2DBtn->setEnabled(i == 0);
    Show3DBtn->setEnabled(i == 0);
    FollowRadarOrientation = RadarDisplayChanged = i == 3 ? 1 : 0;
    ChartRotation = i == 0 ? 0.0f : i == 3 ? RadarOrientationCourse : OwnHeading;
    if (MainMapView && MainMapView->DeviceTransform) {
        if (FAILED(MainMapView->DeviceTransform->SetRotation(ChartRotation))) ChartWarning(kWarnMainRotation);
        else ChartStepSucceeded(kWarnMainRotation);
    }
    // The grid is drawn on north-up charts only.
    if (QListWidgetItem* grid = cklChart->item(11))
        grid->setFlags(i == 0 ? grid->flags() | Qt::ItemIsEnabled : grid->flags() & ~Qt::ItemIsEnabled);
    if (ChartReady) RedrawChart(true);
}

void TForm1::S52Execute(QObject*)
{
    if (S52Btn->Down()) {
        SetupImage.Params.S52Off = 0;
        rbFull->setChecked(true);
        // The relief background and the viewer are switched off with the engine's own presentation.
        for (TToolButton* relief : {Show2DBtn, Show3DBtn}) {
            if (!relief->Down()) continue;
            relief->SetDown(false);
            if (relief == Show2DBtn) Show2DExecute(nullptr);
            else Show3DExecute(nullptr);
        }
    } else {
        SetupImage.Params.S52Off = 1;
    }
    ApplyPresentation(true, true, kApplyPresentationChoice | kApplyPalette);
    cklChart->viewport()->update();
}

void TForm1::rbBaseClick(QObject*)
{
    if (MainMapView) MainMapView->SetDisplayCategory(0);
    BuildDisplayParams();
    SettingsApplyCountdown = 1;
}

void TForm1::rbStdClick(QObject*)
{
    if (MainMapView) MainMapView->SetDisplayCategory(1);
    BuildDisplayParams();
    SettingsApplyCountdown = 1;
}

void TForm1::rbFullClick(QObject*)
{
    // Also run without a click (the start, a new chart engine, a changed layer): the button shows
    // the category the chart takes, and the display parameters are built for it.
    if (!rbFull->isChecked()) {
        const QSignalBlocker quiet(rbFull);
        rbFull->setChecked(true);
    }
    SelectFullDisplayCategory(LayerChangePending != 0);
    LayerChangePending = 0;
    SettingsApplyCountdown = 1;
}

// --- relief ------------------------------------------------------------------------------------------

void TForm1::ShowReliefOrTargetPage(bool relief)
{
    TTabSheet* shown = relief ? Tab3D : TabAis;
    TTabSheet* hidden = relief ? TabAis : Tab3D;
    shown->SetTabVisible(true);
    if (ToolDlg->ActivePage() == hidden) ToolDlg->SetActivePageIndex(shown->PageIndex);
    hidden->SetTabVisible(false);
}

void TForm1::Show2DExecute(QObject*)
{
    DispMode->setEnabled(!Show2DBtn->Down() && !Show3DBtn->Down());
    rbFull->setChecked(true);
    RedrawChart(true);
    if (SetupImage.Params.DataSource == 2) {
        rgDataData->SetItemIndex(1);
        UpdateDataControls();
    }
    if (Show2DBtn->Down()) ShowReliefOrTargetPage(true);
    else if (!Show3DBtn->Down()) ShowReliefOrTargetPage(false);
}

void TForm1::Show3DExecute(QObject*)
{
    // Without the relief link there is no viewer to start and no 3D page: the button does not stay down.
    if (Show3DBtn->Down() && (!ReliefLinkEnabled || !TheShLink)) Show3DBtn->SetDown(false);
    DispMode->setEnabled(!Show2DBtn->Down() && !Show3DBtn->Down());
    if (Show3DBtn->Down()) {
        if (TheShLink) TheShLink->AndStatA(~kCloseViewer);
        const bool reading = TheShLink && (TheShLink->_tGetStatC() & kClipReading) != 0;
        if (!Show2DBtn->Down() && ZoomLevel <= 12 && !reading)
            ExportClip3D(ReliefViewStateOf(*this), ChartGeoRect, TheMapManager, MainMapView);
        ViewerProcess = StartReliefProgram("M3DView");
        if (AutoBtn->Down() && NavRecord.Cog > 190.0f && NavRecord.Cog < 300.0f) RecentrePending = 1;
    } else {
        GetShared3DRecord();
        if (TheShLink) TheShLink->OrStatA(kCloseViewer);
        // The read-out showed the viewer's cursor: with the viewer gone it shows the pointer again,
        // or nothing while the pointer has never been on the chart (its point is still zero).
        if (Marker3D.x != 0) {
            Marker3D.x = 0;
            if (CursorMapPoint == GeoPoint{}) ClearCursorPosition(this);
            else ShowCursorPosition(this, false, CursorMapPoint);
        }
    }
    if (Show3DBtn->Down()) ShowReliefOrTargetPage(true);
    else if (!Show2DBtn->Down()) ShowReliefOrTargetPage(false);
}

// --- overlays ----------------------------------------------------------------------------------------

void TForm1::WeatherExecute(QObject*)
{
    QWidget* weather = FindForm(QStringLiteral("WeatherDlg"));
    if (!weather) return;  // no weather manager: the feature is off
    if (WeatherBtn->Down()) {
        const QWidget* radar = FindForm(QStringLiteral("Radar"));
        const QWidget* strip = FindForm(QStringLiteral("RadarCtrl"));
        weather->move(radar && radar->isVisible() && strip ? strip->width() : 0, weather->y());
        weather->show();
    } else {
        weather->hide();
    }
}

void TForm1::RadarExecute(QObject*)
{
    // Acts once a radar manager exists; without one the radar overlay is off for the whole run.
    ToggleRadarOverlay(this);
}

// --- zoom and chart levels ---------------------------------------------------------------------------

void TForm1::ZoomInExecute(QObject*)
{
    if (ZoomLevel <= 0 || !MainMapView) return;
    const int i = ZoomInIndex(ScaleDenominator);
    if (AutoBtn->Down()) PaintDeferCount = 2;
    --ZoomLevel;
    if (ChartLevel == CoverageLevel || ChartLevel == ZoomLevel || !Magnifiable(ChartScaleTable[i])) {
        ApplyChartScale();
        return;
    }
    MagnifyChartLevel(ChartScaleTable[i]);
}

void TForm1::ZoomOutExecute(QObject*)
{
    if (ZoomLevel > 16 || !MainMapView) return;
    const int i = ZoomOutIndex(ScaleDenominator);
    if (AutoBtn->Down()) PaintDeferCount = 2;
    ++ZoomLevel;
    if (ZoomLevel == ChartLevel) {
        ApplyChartScale();
        return;
    }
    if (ZoomLevel == kWorldZoomLevel) {
        // The whole world, centred on the equator at the chart's longitude.
        ScaleDenominator = ChartScaleTable[kWorldZoomLevel];
        ShowZoomStepLabel();
        const GeoPoint equator{MainMapView->Centre.x, 0};
        MainMapView->SetCenter(&equator);
        MainMapView->SetScale(ScaleDenominator);
        ZoomRatio = 1.0;
        if (MainMapView->SetMagnification(1.0, 1.0)) RedrawChart(true);
        return;
    }
    if (!Magnifiable(ChartScaleTable[i])) {
        ApplyChartScale();
        return;
    }
    MagnifyChartLevel(ChartScaleTable[i]);
}

// Whether the chart of the current chart level shows `scale` magnified within the range the zoom
// buttons stay enabled in. Beyond it (the world chart seen at a harbour's scale) the step goes
// along the ladder at true scale instead: a magnification there would grey out the zoom button
// and leave the user on an empty chart.
bool TForm1::Magnifiable(int32_t scale) const
{
    const double ratio = static_cast<double>(scale) / ZoomLevelScale(ChartLevel);
    return ratio > kMinZoomRatio && ratio <= kMaxZoomRatio;
}

// The chart of the current chart level at its own scale, magnified to show `scale`.
void TForm1::MagnifyChartLevel(int32_t scale)
{
    ScaleDenominator = scale;
    ShowZoomStepLabel();
    const int32_t levelScale = ZoomLevelScale(ChartLevel);
    if (MainMapView->Scale != levelScale) MainMapView->SetScale(levelScale);
    ZoomRatio = static_cast<double>(scale) / levelScale;
    if (MainMapView->SetMagnification(ZoomRatio, ZoomRatio)) RedrawChart(true);
}

void TForm1::SelectChartLevel(int zoomLevel, bool recentre)
{
    if (recentre && AutoBtn->Down()) PaintDeferCount = 2;
    for (int level = 1; level < kChartLevelCount; ++level)
        if (kChartLevelZoom[level] == zoomLevel) BringBackToCharts(level);
    ZoomLevel = zoomLevel;
    ApplyChartScale();
    if (recentre) RecentrePending = 1;
    ChartLevel = zoomLevel;
}

// A chart level chosen with no chart under the centre (the user zoomed out and panned away, or
// the chart was left on the equator) brings the chart back: to the own ship when a chart covers
// it, else to the nearest chart of that level.
void TForm1::BringBackToCharts(int coverageLevel)
{
    if (!MainMapView || !TheMapManager || !TheMapManager->Database) return;
    const auto charted = [](GeoPoint p) {
        std::vector<int32_t> levels;
        TheMapManager->GetCoverage(p.x, p.y, &levels);
        return !levels.empty() && levels.back() > 0;
    };
    if (charted(MainMapView->Centre)) return;
    std::optional<GeoPoint> target;
    if (OwnShipPos.y != 0 && charted(OwnShipPos)) target = OwnShipPos;
    else target = NearestChartMiddle(TheMapManager->Database->Cells(), MainMapView->Centre, coverageLevel);
    if (!target) return;
    MainMapView->SetCenter(&*target);
    UpdateCoverageButtons(*target);
}

void TForm1::GlobalExecute(QObject*) { SelectChartLevel(16, false); }
void TForm1::WorldExecute(QObject*) { SelectChartLevel(15, false); }
void TForm1::OverviewExecute(QObject*) { SelectChartLevel(14, false); }
void TForm1::CrossingExecute(QObject*) { SelectChartLevel(12, true); }
void TForm1::CoastalExecute(QObject*) { SelectChartLevel(10, true); }
void TForm1::ApproachExecute(QObject*) { SelectChartLevel(7, true); }
void TForm1::HarbourExecute(QObject*) { SelectChartLevel(4, true); }
void TForm1::PlanExecute(QObject*) { SelectChartLevel(1, true); }

void TForm1::AutoExecute(QObject*)
{
    if (!AutoBtn->Down()) return;
    PaintDeferCount = 2;
    RecentrePending = 1;
    RadarDisplayChanged = 1;
    AutoFollowMoving = 1;
    const int32_t covered = UpdateCoverageButtons(OwnShipPos);
    const std::optional<int> target = AutoChartZoomLevel(covered, ZoomLevel);
    if (!target) return;
    using Action = void (TForm1::*)(QObject*);
    static constexpr std::pair<int, Action> kActions[] = {
        {16, &TForm1::GlobalExecute},   {15, &TForm1::WorldExecute},   {14, &TForm1::OverviewExecute},
        {12, &TForm1::CrossingExecute}, {10, &TForm1::CoastalExecute}, {7, &TForm1::ApproachExecute},
        {4, &TForm1::HarbourExecute},   {1, &TForm1::PlanExecute},
    };
    for (const auto& [level, action] : kActions)
        if (level == *target) (this->*action)(nullptr);
}

// --- query, bearing, targets, event mark -------------------------------------------------------------

void TForm1::QueryExecute(QObject*)
{
    if (!QueryBtn->Down()) {
        ShowForm("CM93Inspector", false);
        ShowForm("QueryDlg", false);
    }
    // The query marks every point of the user's objects, and takes the marks away again.
    RepaintChart(TChartRepaint::Overlay);
}

void TForm1::BearingExecute(QObject*)
{
    BearingFromPoint = 0;
    BearingPointFixed = 0;
    BearingScreenPoint = OwnShipScreen;
    if (BearingBtn->Down()) {
        if (NavRecord.Sog > 1.0f) {
            ckHide2Click(nullptr);
            EtaPanel->show();
        }
        return;
    }
    KeptBearingLines = {};
    edCross->clear();
    CrossPanel->hide();
    EtaPanel->hide();
    // The kept lines lie in the static overlay: it is drawn again without them.
    RepaintChart(TChartRepaint::Overlay);
}

void TForm1::btnBearNmClick(QObject*)
{
    VrmInMetres = VrmInMetres ? 0 : 1;
    const QString caption = VrmInMetres ? QStringLiteral("m.") : QStringLiteral("Nm");
    btnBearNm->setText(caption);
    btnBearNm2->setText(caption);
    SetHint(btnBearNm, QString::fromStdString(NoticeTexts[VrmInMetres ? 20 : 21]));
    txCursVRM->setText(QStringLiteral("---"));
}

void TForm1::ShowTargetPageFor(TToolButton* button)
{
    if (button->Down()) ShowReliefOrTargetPage(false);
    else if (Show2DBtn->Down() || Show3DBtn->Down()) ShowReliefOrTargetPage(true);
}

void TForm1::SelectArpaSource(int source)
{
    if (ArpaSourceState == 3 - source) {
        ArpaSourceState = source;
        ShowForm("ArpaDlg", false);
        for (int i = 0; i < kTargetSlotCount; ++i) {
            TTargetRecord& t = TargetTable[static_cast<size_t>(i)];
            if (t.Kind == tkRadar) t.TargetId = -1;
        }
    }
    RedrawRequest = 1;
}

void TForm1::Arpa1Execute(QObject*)
{
    Arpa2Btn->SetDown(false);
    SelectArpaSource(1);
    ShowTargetPageFor(Arpa1Btn);
}

void TForm1::Arpa2Execute(QObject*)
{
    Arpa1Btn->SetDown(false);
    SelectArpaSource(2);
}

void TForm1::AisExecute(QObject*)
{
    RedrawRequest = 1;
    ShowTargetPageFor(AisBtn);
}

void TForm1::EventMarkExecute(QObject* Sender)
{
    if (!TargetsEnabled) return;
    // A sounding mark ('t') stands where the depth was measured, every other mark at the own ship;
    // without a sender the writer takes the symbol tool's current symbol.
    const uint8_t kind = SetupImage.Params.SymbolKind;
    TEventMark mark;
    mark.keyCode = Sender ? kind : 999;
    mark.colour = SetupImage.Params.SymbolColour;
    mark.at = kind == 't' ? DepthSensorPos : OwnShipPos;
    mark.ownDepthMetres = NavRecord.Depth;
    mark.askName = EventMarkCountdown != 5;
    AddEventMark(mark, static_cast<uint32_t>(NowSeconds));
    ShowEventMarks();
}

void TForm1::ShowEventMarks()
{
    if (!SymbolBtn->Down()) SymbolBtn->SetDown(true);
    UpdateDataControls();
    RedrawRequest = 1;
}

void TForm1::StopRouteMonitoring()
{
    if (RouteId != 0) RouteChanged = 1;
    RouteId = 0;
    RouteMode = 0;
    RouteLoadRequest = 0;
    NextStopWaypoint = -1;
    WpPanel->hide();
    if (MiniMapView) ApplyPresentation(false, true, kApplyPalette);
    if (AlarmActive) {
        ClearAlarm(TAlarmSource::Track);
        ClearAlarm(TAlarmSource::Waypoint);
    }
}

// --- side-panel buttons ------------------------------------------------------------------------------

void TForm1::btnPositionClick(QObject*)
{
    QWidget* dialog = FindForm(QStringLiteral("PositionDlg"));
    const bool show = dialog && dialog->isHidden();
    if (dialog) dialog->setVisible(show);
    btnPosition->SetDown(show);
    btnPosition2->SetDown(show);
}

void TForm1::btnTideClick(QObject*)
{
    if (btnTide->Down()) btn3DTideClick(btnTide);
    else ShowForm("TideWin", false);
}

void TForm1::btnMiniAutoClick(QObject*)
{
    if (!MiniMapView) return;
    if (btnMiniAuto->Down()) {
        MiniMapView->SetCenter(&OwnShipPos);
        MiniZoomLevel = MiniAutoZoomLevel(ZoomLevel);
        ApplyMiniChartScale();
        if (MiniMapView) MiniMapView->SetDisplayCategory(0);
        edMiniSpeed->show();
        udMiniSpeed->show();
    } else {
        if (GroundingAlarm) ClearAlarm(TAlarmSource::Grounding);
        AreaWarning = 0;
        MiniMapView->SetDisplayCategory(3);
        edMiniSpeed->hide();
        udMiniSpeed->hide();
    }
    ApplyMiniPresentation();
}

// --- tick steps --------------------------------------------------------------------------------------

void TForm1::AutoCentreChart()
{
    if (!AutoBtn->Down() || !MainMapView) return;
    const float sog = NavRecord.Sog;
    if (sog >= 1.2f && ZoomLevel < 13) AutoFollowMoving = 1;
    else if (sog <= 0.8f || ZoomLevel >= 13) AutoFollowMoving = 0;
    const int w = ChartRect.right, h = ChartRect.bottom;
    const int dxOff = std::abs(OwnShipScreen.x - ChartCentrePoint.x), dyOff = std::abs(OwnShipScreen.y - ChartCentrePoint.y);
    bool moved = false, pointerFollows = true;
    if (AutoFollowMoving) {
        const bool away = IsShipNearEdge(this, ChartRotation) || RecentrePending || dxOff > static_cast<int>(w * 0.45) ||
                          dyOff > static_cast<int>(h * 0.45);
        if (!away) return;
        // The ship sits behind the centre, looking ahead along its course.
        const double a = (NavRecord.Cog - ChartRotation) * M_PI / 180.0;
        const int offset = tbBoatOff->value() + 1;
        const int dy = static_cast<int>(offset * h * 0.04);
        const int dx = DispMode->currentIndex() != 0 ? dy : static_cast<int>(offset * w * 0.04);
        const ScreenPoint centre{OwnShipScreen.x + static_cast<int>(std::sin(a) * dx),
                                 OwnShipScreen.y - static_cast<int>(std::cos(a) * dy)};
        moved = MainMapView->CenterAtScreenPoint(ChartRect, centre) != 0;
    } else {
        const int sensitivity = 11 - tbBoatSens->value();
        const int mx = static_cast<int>(w * 0.02 * sensitivity), my = static_cast<int>(h * 0.02 * sensitivity);
        if (!RecentrePending && dxOff <= mx && dyOff <= my) return;
        moved = MainMapView->SetCenter(&OwnShipPos) != 0;
        // The pointer stays with the symbol or track dialog the user is working in.
        const auto shown = [](const char* name) {
            const QWidget* dialog = FindForm(QString::fromLatin1(name));
            return dialog != nullptr && dialog->isVisible();
        };
        pointerFollows = !shown("SymbDlg") && !shown("TrackDlg");
    }
    if (moved) RedrawChart(true);
    if (!pointerFollows) return;
    // The pointer stays on the same chart position after the chart moved.
    const QPoint pointer = CM93->mapFromGlobal(QCursor::pos());
    if (pointer.x() < 0 || pointer.x() >= CM93->width() || pointer.y() < 0 || !MainMapView) return;
    ScreenPoint p;
    if (MainMapView->GeoToScreen(ChartRect, CursorMapPoint, &p) && p.x >= 0 && p.y >= 0 && p.x < w && p.y < h)
        QCursor::setPos(CM93->mapToGlobal(QPoint(p.x, p.y)));
    else ChartMovedUnderPointer();  // that position left the chart: the pointer shows where it is
}

void TForm1::FollowMiniChart()
{
    if (!btnMiniAuto->Down() || !MiniMapView || CM93mini->height() <= 10 || QApplication::overrideCursor()) return;
    double d = std::abs(MiniRotation - NavRecord.Cog);
    if (d > 180.0) d = 360.0 - d;
    const int height = CM93mini->height();
    const int length = height * 10 / 23;
    ScreenPoint s;
    if (!MiniMapView->GeoToScreen(MiniRect, OwnShipPos, &s)) return;
    const bool recentre = (s.y < height - length && NavRecord.Sog > 1.0f) || s.x < 50 || s.x > 105 || d > 15.0 || s.y > height;
    if (!recentre) return;
    const double a = (NavRecord.Cog - MiniRotation) * M_PI / 180.0;
    const ScreenPoint centre{s.x + static_cast<int>(std::sin(a) * length), s.y - static_cast<int>(std::cos(a) * length)};
    if (MiniMapView->CenterAtScreenPoint(MiniRect, centre)) RenderMiniChart();
}

void TForm1::ApplyChartSettings()
{
    // Chart texts take their font from the text size setting when they are drawn.
    if (LayerChangePending) rbFullClick(nullptr);
    if (PresentationDirty) {
        PresentationDirty = 0;
        ApplyMiniPresentation();
        RebuildRoute();
    }
    ApplyPresentation(true, false, kApplyPalette | kApplySizeAndParams);
}

void TForm1::RebuildRoute()
{
    // The legs of the route in memory, from its waypoints as they stand, for the monitor and the
    // route panel; the chart shows them at the next tick.
    if (WaypointCount <= 0) return;
    ComputeRouteLegs();
    RedrawRequest = 1;
}

void TForm1::MoveChartAfterWheel()
{
    if (AutoBtn->Down()) {
        PaintDeferCount = 2;
    } else if (MainMapView) {
        MainMapView->CenterAtScreenPoint(ChartRect, WheelZoomPoint);
        QCursor::setPos(CM93->mapToGlobal(QPoint(CM93->width() / 2, CM93->height() / 2)));
    }
    ApplyChartScale();
    // A rescale redraws without the frame; without one, the frame still has to go.
    if (!WheelFrame.isEmpty()) {
        WheelFrame = {};
        CM93Paint(nullptr);
    }
    ChartMovedUnderPointer();
}
