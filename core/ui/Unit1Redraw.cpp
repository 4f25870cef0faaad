// The chart on screen: the engine's picture of the main view in the chart bitmaps, the overlays
// over it and the copy to the chart box; the scale control with its label and level buttons; the
// mini chart. The engine draws only at a full redraw; between them only the overlays are redrawn.
#include "core/ui/Unit1.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cmath>

#include "chart/ui/RadarOverlay.h"
#include "chart/ChartEngine.h"
#include "chart/ChartExtent.h"
#include "chart/ChartPlaces.h"
#include "platform/chartengine/CellLibrary.h"
#include "platform/chartengine/Declutter.h"
#include "chart/ChartScale.h"
#include "chart/ChartWarnings.h"
#include "chart/MapManager.h"
#include "chart/MapView.h"
#include "chart/PresentationSwitch.h"
#include "chart/RedrawState.h"
#include "chart/ScaleLadder.h"
#include "chart/ui/ChartLightPainter.h"
#include "chart/ui/OverlayPainters.h"
#include "chart/ui/OverlaySupport.h"
#include "core/Links.h"
#include "core/MainTick.h"
#include "core/OwnShipPosition.h"
#include "core/RedrawRequests.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/ColourRef.h"
#include "core/ToolPalettes.h"
#include "core/ui/Controls.h"
#include "core/ui/FormRegistry.h"
#include "core/ui/ReliefViewState.h"
#include "navinput/NavRecord.h"
#include "navinput/NmeaParser.h"
#include "navinput/SentenceHandlers.h"
#include "navinput/TargetTable.h"

namespace {

constexpr int kMiniChartLeastHeight = 11;  // pixels: a lower mini chart is not drawn

// The hourglass for the time of a render; nested renders share it.
class Hourglass {
public:
    Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Hourglass() { QApplication::restoreOverrideCursor(); }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;
};

QColor WarningColour()
{
    const TRgbColour c = RgbOf(kWarningColour);
    return QColor(c.r, c.g, c.b);
}

// A bitmap of the chart box's size; kept when it already has it.
void Size(QImage& image, int width, int height)
{
    if (image.width() == width && image.height() == height && !image.isNull()) return;
    image = QImage(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
}

// The painter a view draws on: origin at the centre of its rectangle as the view's transforms
// place it, y up.
void UseViewMapping(QPainter& painter, const PixelRect& rect)
{
    const ScreenPoint centre = ViewCentre(rect);
    painter.translate(centre.x, centre.y);
    painter.scale(1, -1);
}

// The rectangle of a view moved so that its centre is (0, 0).
PixelRect CentredRect(const PixelRect& rect)
{
    const ScreenPoint c = ViewCentre(rect);
    return {rect.left - c.x, rect.top - c.y, rect.right - c.x, rect.bottom - c.y};
}

}  // namespace

// --- the main chart ----------------------------------------------------------------------------------

TToolButton* TForm1::LevelButton(int coverageLevel) const
{
    TToolButton* const buttons[kChartLevelCount] = {Wbtn, Abtn, Bbtn, Cbtn, Dbtn, Ebtn, Fbtn, Gbtn};
    if (coverageLevel < 0 || coverageLevel >= kChartLevelCount) return nullptr;
    return buttons[coverageLevel];
}

uint8_t TForm1::EnabledLevelButtons() const
{
    uint8_t mask = 0;
    for (int i = 0; i < kChartLevelCount; ++i)
        if (LevelButton(i)->isEnabled()) mask |= static_cast<uint8_t>(1u << i);
    return mask;
}

void TForm1::RedrawChart(bool full)
{
    if (!MainMapView || FatalError) return;
    const TChartRenderScope render;
    const Hourglass hourglass;
    StaticOverlayDirty = 1;
    WheelFrame = {};  // it framed a part of the picture being replaced
    if (full) {
        ReliefPictureShown = 0;
        ReliefUnderlay = QImage();
    }

    // A changed radar range or orientation: the scale follows the radar (the nested redraw of the
    // new scale leaves this step alone), or the radar picture takes the new range.
    if (RadarDisplayChanged && radarRescale_ == 0) {
        if (FollowRadarOrientation) {
            ++radarRescale_;
            ApplyChartScale();
            --radarRescale_;
            if (!MainMapView) return;
        }
        // Without a radar manager there is no radar picture to give the range to.
        RadarDisplayChanged = 0;
    }

    // Rotation: course up follows the heading while AutoBtn is down; the radar's orientation.
    if ((DispMode->currentIndex() == 2 && AutoBtn->Down()) || FollowRadarOrientation) {
        ChartRotation = OwnHeading;
        if (FollowRadarOrientation) {
            if (RadarOrientation == 'N') ChartRotation = 0.0f;
            else if (RadarOrientation == 'C') ChartRotation = RadarOrientationCourse;
        }
        if (!MainMapView->DeviceTransform || FAILED(MainMapView->DeviceTransform->SetRotation(ChartRotation))) {
            ChartWarning(kWarnMainRotation);
        } else {
            ChartStepSucceeded(kWarnMainRotation);
        }
        if (!MainMapView) return;
    }

    // The class filter of the layer items, rebuilt when the kind of redraw changed: a redraw over
    // the relief picture leaves out the classes that would hide it.
    if (full != LayerFilterMode) {
        TClassFilter flags;
        BuildLayerClassFilter(&flags, full);
        MainMapView->ClassFilter = flags;
        LayerFilterMode = full;
    }

    if (MainViewChanged) {
        MainViewChanged = 0;
        ChartRect = {0, 0, CM93->width(), CM93->height()};
        ChartCentrePoint = ViewCentre(ChartRect);
        if (!MainMapView->Palette) {
            // The engine lost the view's colours; it is made again once this render has ended.
            RecreateChartEngine("GetPalette 1");
            return;
        }
        for (QImage* image : {&ChartBitmap, &OverlayBitmap, &ScreenBitmap, &RadarBitmap, &WeatherBitmap})
            Size(*image, ChartRect.right, ChartRect.bottom);
    }
    if (ChartBitmap.isNull() || ChartRect.right <= 0 || ChartRect.bottom <= 0) return;  // no room for a chart

    const PixelRect centred = CentredRect(ChartRect);
    // Every redraw starts afresh, with the relief picture of this area under the chart while the
    // 2D button is down: nothing of an earlier chart or picture stays.
    ChartBitmap.fill(palette().color(QPalette::Button));
    {
        QPainter painter(&ChartBitmap);
        if (Show2DBtn->Down() && !ReliefUnderlay.isNull()) painter.drawImage(0, 0, ReliefUnderlay);
        UseViewMapping(painter, ChartRect);
        ChartDC = &painter;
        MainMapView->Draw(painter, centred);
        MainMapView->ScreenRectToGeoRect(centred, &ChartGeoRect);
        ChartDC = nullptr;
    }
    PixelsPerNm = MeasurePixelsPerNm(*MainMapView, ChartRect);

    // The area the object walker searches, known before the overlays are painted, so the objects of
    // a chart just moved far away are drawn at this paint and not at the next one.
    ObjectSearchExtent = SearchExtentOf(ChartGeoRect);
    if (PlaceNameLinkEnabled && ThePlcLink) {
        const int32_t scale = std::max<int32_t>(50000, static_cast<int32_t>(ScaleDenominator * 2.5));
        ThePlcLink->_TPutLimit(ObjectSearchExtent[1], ObjectSearchExtent[3], ObjectSearchExtent[0],
                               ObjectSearchExtent[2], scale);
        PlaceMarkBlink = 9;  // the place-name program's mark shows again two ticks later
    }
    ObjectSearchExtent = WidenedSearchExtent(ObjectSearchExtent);

    RedrawChartLights(this);
    PaintTidePorts();

    if (PaintDeferCount > 0) {
        PaintDeferCount = 1;
        MainMapView->GeoToScreen(ChartRect, OwnShipPos, &OwnShipScreen);
    } else {
        CM93Paint(nullptr);
    }
    if (!MainMapView) return;

    // The radar picture takes the new chart: its range and its layer.
    RefreshRadarOverlay(this);
    if (full) ReleaseShow3DWithoutViewer(*this);  // no relief area for a viewer that is gone
    if (full && (Show2DBtn->Down() || Show3DBtn->Down()) && ZoomLevel <= 12)
        ExportClip3D(ReliefViewStateOf(*this), ChartGeoRect, TheMapManager, MainMapView);
    UpdateCoverageButtons(MainMapView->Centre);
    RedrawRequest = 0;
}

void TForm1::PaintTidePorts()
{
    TidePortList.clear();
    if (ZoomLevel >= 16 || rbBase->isChecked() || !TheMapManager || !MainMapView) return;
    TidePortList = TidePortsInView(*TheMapManager, *MainMapView, ChartRect);
    if (TidePortList.empty()) return;
    QPainter painter(&ChartBitmap);
    // Magenta of the day/night set of object colours.
    const TRgbColour magenta = RgbOf(ObjectColourTable[4]);
    painter.setPen(QPen(QColor(magenta.r, magenta.g, magenta.b), 2));
    painter.setBrush(Qt::NoBrush);
    const bool large = ZoomLevel <= 11;
    const int w = large ? 8 : 4, h = large ? 12 : 7;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    painter.setFont(font);
    // A station whose diamond would cover one already drawn is left out, in the list's order so the
    // same stations stay from one redraw to the next; the list keeps the ones drawn, for the click.
    TakenPlaces taken;
    std::vector<TMapTidePort> drawn;
    for (const TMapTidePort& port : TidePortList) {
        const int x = port.screenX, y = port.screenY;
        const float pen = 1;  // half the pen's width
        if (!taken.TakeIfFree({x - w - pen, y - h - pen, x + w + pen, y + h + pen, std::nullopt})) continue;
        const QPoint diamond[] = {{x - w, y}, {x, y + h}, {x + w, y}, {x, y - h}, {x - w, y}};
        painter.drawPolyline(diamond, 5);
        if (large) painter.drawText(QRect(x - 3, y - 6, 8, 12), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("T"));
        drawn.push_back(port);
    }
    TidePortList = std::move(drawn);
}

void TForm1::CM93Paint(QObject*)
{
    if (!ChartReady || PaintDeferCount > 0 || !MainMapView || ChartBitmap.isNull()) return;
    const Hourglass hourglass;
    MainMapView->GeoToScreen(ChartRect, OwnShipPos, &OwnShipScreen);
    const QWidget* weather = FindForm(QStringLiteral("WeatherDlg"));
    const bool weatherShown = weather && weather->isVisible();
    // The weather is multiplied into the overlay: it starts from a fresh static overlay each time,
    // or the layer would darken with every paint and leave its old pictures behind.
    if (StaticOverlayDirty || weatherShown) {
        for (int i = 0; i < kTargetSlotCount; ++i) {
            TTargetRecord& t = TargetTable[static_cast<size_t>(i)];
            if (t.TargetId != -1) MainMapView->GeoToScreen(ChartRect, t.Pos, &t.ScreenPos);
        }
        // A zoom or a pan between two fixes moves the point the live track segment ends at.
        PlaceLastTrackPoint();
        PaintStaticOverlay(this);
        StaticOverlayDirty = 0;
    }
    if (OverlayBitmap.size() != ChartBitmap.size()) OverlayBitmap = ChartBitmap;
    if (weatherShown) {
        PaintWeatherLayer(this);
        QPainter overlay(&OverlayBitmap);
        overlay.setCompositionMode(QPainter::CompositionMode_Multiply);  // white is no weather
        overlay.drawImage(0, 0, WeatherBitmap);
    }
    CopyImage(OverlayBitmap, ScreenBitmap);
    MarkScreenBitmapFresh();
    CM93->update();
    PaintDynamicOverlay(this, true);
    btn3DCheck->setVisible(ZoomLevel < 16 && Show2DBtn->Down() && MainMapView->Centre.x > 0);
}

void TForm1::RepaintChart(TChartRepaint what)
{
    switch (what) {
    case TChartRepaint::Dynamic:
        PaintDynamicOverlay(this, false);
        break;
    case TChartRepaint::Overlay:
        StaticOverlayDirty = 1;
        CM93Paint(nullptr);
        break;
    case TChartRepaint::Chart:
        // Rendered here and now: a full-redraw request as well would render it a second time.
        RedrawChart(true);
        break;
    }
}

void TForm1::PaintChartBox()
{
    if (ScreenBitmap.isNull()) return;
    QPainter painter(CM93);
    painter.drawImage(0, 0, ScreenBitmap);
}

void TForm1::CM93miniPaint(QObject*)
{
    if (MiniBitmap.isNull()) return;
    QPainter painter(CM93mini);
    painter.drawImage(0, 0, MiniBitmap);
}

void TForm1::ShowStartChart()
{
    // The chart opens where the ship was last recorded.
    if (OwnShipPos.y != 0 && MainMapView) MainMapView->SetCenter(&OwnShipPos);
    ApplyChartScale();
    // Without a position ever recorded (a fresh installation) the chart opens on the finest chart
    // level covering its centre: the world level holds no chart of its own to show.
    if (OwnShipPos.y == 0 && MainMapView) {
        const int32_t covered = UpdateCoverageButtons(MainMapView->Centre);
        if (covered > 0 && covered < kChartLevelCount) {
            ZoomLevel = kChartLevelZoom[covered];
            ApplyChartScale();
            ChartLevel = ZoomLevel;
        }
    }
    if (MiniMapView) ApplyMiniChartScale();
    FullRedrawFlag = 1;
}

void TForm1::ShowUpdateFrame(const GeoRect& frame)
{
    if (!MainMapView || !MainMapView->Initialised || frame == GeoRect{}) return;
    // The cell's coverage area, highlighted and shown as the inspector shows an object; a cell
    // whose coverage cannot be read is only centred.
    std::string id;
    if (TheMapManager && TheMapManager->Database) id = FrameObjectId(*TheMapManager->Database, frame);
    if (id.empty() || !MainMapView->ShowObject(id, true)) {
        const GeoPoint middle = MiddleOf(frame);
        MainMapView->SetCenter(&middle);
    }
    FullRedrawFlag = 1;
}

void TForm1::SyncScaleToView()
{
    if (!MainMapView) return;
    const int32_t s = MainMapView->Scale;
    ShowScaleLabel(static_cast<uint32_t>(s), static_cast<uint32_t>(s));
    ZoomLevel = ChartLevel;
    // The scale control starts from what is shown, or a level button whose scale it still holds
    // would find nothing to change.
    ScaleDenominator = s;
    ZoomRatio = MainMapView->Magnification[0];
}

// --- scale control -----------------------------------------------------------------------------------

void TForm1::ApplyChartScale()
{
    if (ZoomLevel < 0) {
        ZoomLevel = 0;
        return;
    }
    if (ZoomLevel > kMaxZoomLevel) {
        ZoomLevel = kMaxZoomLevel;
        return;
    }
    if (!MainMapView) return;
    int32_t s = ChartScaleTable[ZoomLevel];
    if (RadarDisplayChanged && FollowRadarOrientation && AutoBtn->Down()) {
        RadarDisplayChanged = 0;
        if (const auto radar = RadarFollowingScale(ScaleDenominator, RadarRangeScale, ExtentHeightNm(ChartGeoRect))) {
            ZoomLevel = radar->zoomLevel;
            s = radar->scale;
        }
    }
    if (ZoomRatio == 1.0 && s == ScaleDenominator) return;

    ScaleDenominator = ShownScaleOf(s).scale;
    ShowScaleLabel(static_cast<uint32_t>(s), static_cast<uint32_t>(ScaleDenominator));
    // The magnification is settled before the scale, so 1:500 000 and 1:50 000 keep theirs whatever
    // magnification the chart had before.
    double magnification = ZoomRatio;
    const int result = ApplyViewScale(*MainMapView, s, &magnification);
    ZoomRatio = magnification;
    if (result == 0) ChartWarning(kWarnMagnification);
    else ChartStepSucceeded(kWarnMagnification);
    if (result < 0) {
        ChartWarning(kWarnMainScale);
    } else {
        ChartStepSucceeded(kWarnMainScale);
        RedrawChart(true);
    }
    // Relief is offered at zoom levels 0..12 only.
    if (ZoomLevel > 12 && Show3DBtn->Down()) {
        Show3DBtn->SetDown(false);
        Show3DExecute(nullptr);
    }
}

void TForm1::ShowScaleLabel(uint32_t nominalScale, uint32_t shownScale)
{
    const auto shown = static_cast<int32_t>(std::min<uint32_t>(shownScale, INT32_MAX));
    ZoomPanel->SetCaption(QString::fromStdString(ScaleLabelText(static_cast<int32_t>(std::min<uint32_t>(nominalScale, INT32_MAX)))));
    const int button = LevelButtonOfScale(shown, EnabledLevelButtons());
    LevelButton(button)->SetDown(true);
    ChartLevel = kChartLevelZoom[button];
    ColourZoomPanel(IsOverZoom(shown, ChartLevel));
}

void TForm1::ShowZoomStepLabel()
{
    ZoomPanel->SetCaption(QString::fromStdString(ZoomStepLabelText(ScaleDenominator)));
    ColourZoomPanel(ZoomLevelScale(ChartLevel) > ScaleDenominator);
}

void TForm1::ColourZoomPanel(bool warning)
{
    // The button face is the panel's own colour: its palette is then left to the window's.
    if (warning) ZoomPanel->SetColour(WarningColour());
    else ZoomPanel->setPalette(QPalette());
    ZoomPanel->setAutoFillBackground(true);
}

int32_t TForm1::UpdateCoverageButtons(GeoPoint centre)
{
    std::vector<int32_t> levels;
    if (TheMapManager) TheMapManager->GetCoverage(centre.x, centre.y, &levels);
    const TCoverageButtons buttons = CoverageButtonsOf(levels);
    // Off the charts (nothing but the world chart here) every level button offers the way back.
    const bool lost = buttons.last <= 0 && TheMapManager && TheMapManager->Database &&
                      !TheMapManager->Database->Library().Entries().empty();
    for (int i = 0; i < kChartLevelCount; ++i)
        LevelButton(i)->setEnabled(lost || ((buttons.enabled >> i) & 1u) != 0);
    if (buttons.coverageLevel) CoverageLevel = *buttons.coverageLevel;
    return buttons.last;
}

// --- the mini chart ----------------------------------------------------------------------------------

void TForm1::ApplyMiniChartScale()
{
    if (MiniZoomLevel < 0) {
        MiniZoomLevel = 0;
        return;
    }
    if (MiniZoomLevel > 16) {
        MiniZoomLevel = 16;
        return;
    }
    const int32_t s = ChartScaleTable[MiniZoomLevel];
    if (s == MiniScaleDenominator || !MiniMapView) return;
    MiniScaleDenominator = s;
    if (MiniMapView->SetScale(s)) {
        ChartStepSucceeded(kWarnMiniScale);
        RenderMiniChart();
    } else {
        ChartWarning(kWarnMiniScale);
    }
}

void TForm1::LayOutMiniChart()
{
    const TBevel* above = !WindBevel->isHidden() ? WindBevel : !DepthBevel->isHidden() ? DepthBevel : TrackBevel;
    const int top = above->y() + 4;
    int height;
    if (!ToolDlg->isHidden()) height = ToolDlg->y() - top;
    else if (!WpPanel->isHidden()) height = WpPanel->y() - top;
    else height = Notice->y() - top - 2;
    CM93mini->setGeometry(1, top, MainPanel->width() - 2, std::max(height, 0));
    pnMiniAuto->move(CM93mini->x() + 1, top + 1);
    // Without room for a chart (the tools panel reaches up to the read-outs) its buttons go with it
    // rather than lie over the tools' tabs; the render shows both again once there is room.
    if (CM93mini->height() < kMiniChartLeastHeight) {
        CM93mini->hide();
        pnMiniAuto->hide();
    } else {
        pnMiniAuto->raise();
    }
}

void TForm1::RenderMiniChart()
{
    if (!ChartReady || !MiniMapView || Notice->y() < 400) return;
    const TChartRenderScope render;
    const Hourglass hourglass;
    MiniRotation = btnMiniAuto->Down() ? NavRecord.Cog : ChartRotation;
    if (!MiniMapView->DeviceTransform || FAILED(MiniMapView->DeviceTransform->SetRotation(MiniRotation))) {
        ChartWarning(kWarnMiniRotation);
    } else {
        ChartStepSucceeded(kWarnMiniRotation);
    }
    if (MiniViewChanged) {
        MiniViewChanged = 0;
        LayOutMiniChart();
        MiniRect = {0, 0, CM93mini->width(), CM93mini->height()};
        if (!MiniMapView->Palette) {
            RecreateChartEngine("GetPalette 2");
            return;
        }
        Size(MiniBitmap, std::max(MiniRect.right, 1), std::max(MiniRect.bottom, 1));
        CM93mini->show();
        pnMiniAuto->show();
        btnMiniAuto->show();
        udMiniSpeed->setVisible(btnMiniAuto->Down());
        edMiniSpeed->setVisible(btnMiniAuto->Down());
    }
    MiniBitmap.fill(palette().color(QPalette::Button));
    if (CM93mini->height() < kMiniChartLeastHeight) {
        for (QWidget* w : {static_cast<QWidget*>(CM93mini), static_cast<QWidget*>(pnMiniAuto),
                           static_cast<QWidget*>(btnMiniAuto), static_cast<QWidget*>(udMiniSpeed),
                           static_cast<QWidget*>(edMiniSpeed)})
            w->hide();
        return;
    }
    QPainter painter(&MiniBitmap);
    painter.save();
    UseViewMapping(painter, MiniRect);
    MiniMapView->Draw(painter, CentredRect(MiniRect));
    painter.restore();

    // The scale in a rounded box in the lower right corner.
    const QString text = QStringLiteral("1:%1").arg(MiniScaleDenominator);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int w = metrics.horizontalAdvance(text), h = metrics.height();
    const int right = MiniRect.right, bottom = MiniRect.bottom;
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setBrush(palette().color(QPalette::Window));
    const QRect box(QPoint(right - w - 7, bottom - h - 4), QPoint(right - 2, bottom - 2));
    painter.drawRoundedRect(box, 3, 2);
    painter.drawText(box, Qt::AlignCenter, text);
    painter.end();
    if (!btnMiniAuto->Down()) CM93mini->update();
}
