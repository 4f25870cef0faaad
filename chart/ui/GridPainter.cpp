// The latitude/longitude grid, the cursor read-outs, the re-centring test and the layers that the
// radar and the weather components draw under the chart's mapping.
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "chart/ChartExtent.h"
#include "chart/OverlayGeometry.h"
#include "chart/ui/OverlayPainters.h"
#include "chart/ui/OverlaySupport.h"
#include "core/NavHelpers.h"
#include "core/OwnShipPosition.h"
#include "core/ProgramClock.h"
#include "core/SetupImage.h"
#include "core/ui/Controls.h"
#include "core/ui/FormRegistry.h"
#include "core/ui/Unit1.h"
#include "chart/MapView.h"
#include "navinput/DeccaConverter.h"
#include "navinput/LoranConverter.h"
#include "navinput/NavRecord.h"
#include "platform/os/TextCodec.h"

namespace {

// Bounds both loops of PaintScaleBar, so a mapping whose steps hardly move up the screen cannot
// keep it drawing without end.
constexpr int kMaxScaleBarSegments = 10000;

// The text arrives as Windows-1252 and must be converted first: fromStdString reads UTF-8 and
// would garble any byte above 127. A null label is skipped, so callers pass form members without
// testing them.
void SetText(QLabel* label, const std::string& cp1252)
{
    if (label != nullptr) label->setText(QString::fromStdString(Cp1252ToUtf8(cp1252)));
}

// Takes longitude before latitude, both in grid units, the unit that the plan's values use.
GeoPoint GridPoint(double lonUnits, double latUnits)
{
    return {deg2nrm(lonUnits / kGridUnitsPerDegree), deg2nrm(latUnits / kGridUnitsPerDegree)};
}

// The latitude scale bar: segments of a length that suits the zoom level, alternating with the
// window colour, up the left edge; returns the screen y of its lower end.
int PaintScaleBar(TForm1* form, QPainter& canvas, const TGridPlan& plan, double westUnits, int width, int height)
{
    // Segment lengths are in grid units, which the rotated branch below converts at 300 to the
    // nautical mile: 15 is 0.05 nm, 150 is 0.5, 1500 is 5, 9000 is 30 and 90000 is 300. The tests
    // must run from the highest zoom level down, since level 16 would also satisfy the lower
    // limits.
    int32_t segment = 15;
    uint32_t colour = ObjectColour(4);
    if (form->ZoomLevel >= 16) {
        segment = 90000, colour = ObjectColour(2);
    } else if (form->ZoomLevel == 15) {
        segment = 9000, colour = ObjectColour(2);
    } else if (form->ZoomLevel >= 10) {
        segment = 1500, colour = ObjectColour(6);
    } else if (form->ZoomLevel >= 3) {
        segment = 150, colour = ObjectColour(1);
    }
    const QColor colours[2] = {ColourOf(colour), WindowColour()};
    canvas.setBrush(Qt::NoBrush);
    // Four adjacent one-pixel lines fill the bar between the outlines drawn at the end. The parity
    // of n picks the colour, so each caller has to count its segments from 0.
    auto bar = [&](int n, int y1, int y2) {
        canvas.setPen(OverlayPen(colours[n % 2], 1));
        for (int x = 3; x <= 6; ++x) canvas.drawLine(x, y1, x, y2);
    };
    int lower = height;
    // With north up, the bar walks the latitudes of the grid plan along the west edge. Each
    // segment's upper end becomes the next one's lower end, which leaves no gaps from rounding.
    if (form->ChartRotation == 0) {
        ScreenPoint a;
        if (!GeoToChart(form, GridPoint(westUnits, plan.lat.first), &a)) return lower;
        lower = a.y;
        double lat = plan.lat.first;
        for (int n = 0; n < kMaxScaleBarSegments && lat <= plan.lat.last && a.y >= 0; ++n) {
            ScreenPoint b;
            // The last step is cut off at 90 degrees, so no latitude beyond the pole is projected.
            if (!GeoToChart(form, GridPoint(westUnits, std::min(lat + segment, static_cast<double>(kGrid90))), &b)) break;
            // A segment that ends below the view is not drawn but still advances n, which ties the
            // colours to latitude rather than to the first visible segment.
            if (b.y <= height) bar(n, a.y, b.y);
            a = b;
            lat += segment;
        }
    } else {
        // On a rotated chart, screen height no longer follows latitude. The bar therefore starts
        // at a fixed point 30 pixels above the bottom edge and steps equal distances over the
        // ground from there.
        lower = height - 30;
        GeoPoint p;
        if (MainMapView == nullptr || MainMapView->ScreenToGeo(form->ChartRect, {5, lower}, &p) != 1) return lower;
        const float nm = static_cast<float>(segment / 300.0);
        // The chart's rotation in radians serves as the course of every step, which is meant to
        // lead up the screen; the x of the result is ignored.
        const float up = static_cast<float>(form->ChartRotation * 3.14159265358979323846 / 180.0);
        ScreenPoint a{5, lower};
        for (int n = 0; n < kMaxScaleBarSegments && a.y >= 0; ++n) {
            GeoPoint q;
            DirPosComputation_f(&p, &q, up, nm, 0);
            ScreenPoint b;
            // A step that fails to rise on screen ends the bar, as the loop's own test waits for y
            // to fall below 0.
            if (!GeoToChart(form, q, &b) || b.y >= a.y) break;
            bar(n, a.y, b.y);
            a = b;
            p = q;
        }
    }
    // The first planned latitude can lie below the view; clamping keeps the outline and its
    // closing line inside it.
    lower = std::clamp(lower, 0, height);
    canvas.setPen(OverlayPen(Qt::black, 1));
    canvas.drawLine(3, 0, 3, lower);
    canvas.drawLine(7, 0, 7, lower);
    canvas.drawLine(0, lower, 13, lower);
    (void)width;
    return lower;
}

}  // namespace

void PaintLatLonGrid(TForm1* form, QPainter& canvas)
{
    if (form == nullptr || MainMapView == nullptr) return;
    const double west = nrm2deg(ChartGeoRect.west), south = nrm2deg(ChartGeoRect.south);
    const double east = nrm2deg(ChartGeoRect.east), north = nrm2deg(ChartGeoRect.north);
    const std::optional<TGridPlan> plan = PlanLatLonGrid(west, south, east, north);
    // Without a plan nothing at all is painted, neither the scale bar nor the frame.
    if (!plan) return;
    const int width = form->ChartRect.right - form->ChartRect.left;
    const int height = form->ChartRect.bottom - form->ChartRect.top;
    const double westUnits = west * kGridUnitsPerDegree, southUnits = south * kGridUnitsPerDegree;

    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, false);
    PaintScaleBar(form, canvas, *plan, westUnits, width, height);

    const QPen text = OverlayPen(WindowTextColour(), 1);
    canvas.setPen(text);
    for (int k = 0; k < plan->lat.lines; ++k) {
        const double v = GridLineValue(plan->lat, k, false);
        ScreenPoint p;
        // The line's height is taken at the west edge alone and used across the whole width. A
        // failed projection drops this line and all later ones, not just the one.
        if (!GeoToChart(form, GridPoint(westUnits, v), &p)) break;
        // Every fifth line, counting from the plan's first, is drawn in full and labelled; the
        // others get 8-pixel ticks at both edges.
        if (k % 5 == 0) {
            canvas.drawLine(0, p.y, width, p.y);
            canvas.drawText(QRect(9, p.y - 13, 200, 40), Qt::AlignLeft | Qt::AlignTop,
                            QString::fromStdString(FormatGridLabel(cmgbase::round(v), plan->lat.format)));
        } else {
            canvas.drawLine(0, p.y, 8, p.y);
            canvas.drawLine(width - 8, p.y, width, p.y);
        }
    }
    for (int k = 0; k < plan->lon.lines; ++k) {
        const double v = GridLineValue(plan->lon, k, true);
        ScreenPoint p;
        // Meridians take their x from the south edge, as the parallels take their y from the west
        // edge.
        if (!GeoToChart(form, GridPoint(v, southUnits), &p)) break;
        if (k % 5 == 0) {
            canvas.drawLine(p.x, 0, p.x, height);
            canvas.drawText(QRect(p.x + 3, 4, 200, 40), Qt::AlignLeft | Qt::AlignTop,
                            QString::fromStdString(FormatGridLabel(cmgbase::round(v), plan->lon.format)));
        } else {
            canvas.drawLine(p.x, 0, p.x, 8);
            canvas.drawLine(p.x, height - 8, p.x, height);
        }
    }

    canvas.setBrush(Qt::NoBrush);
    auto frame = [&](int inset, const QColor& colour) {
        canvas.setPen(OverlayPen(colour, 1));
        // drawRect with a one-pixel pen covers one pixel more than its size, hence the extra 1. At
        // width 800 and inset 3 the size is 793, so the right side falls on 796, three pixels
        // inside the last column.
        canvas.drawRect(inset, inset, width - 1 - 2 * inset, height - 1 - 2 * inset);
    };
    // The frame comes last so that it covers the ends of grid lines, ticks and scale bar: two dark
    // lines enclosing a two-pixel band in the window colour.
    frame(0, WindowTextColour());
    frame(3, WindowTextColour());
    frame(1, WindowColour());
    frame(2, WindowColour());
    canvas.restore();
}

void ShowCursorPosition(TForm1* form, bool from3D, GeoPoint p)
{
    if (form == nullptr) return;
    const bool panel = form->MainPanel != nullptr && form->MainPanel->isVisible();
    // FormatLatLon is given ten-thousandths of a minute, 600000 to the degree: 10.5 degrees
    // becomes 6300000. The cast cuts off the rest toward zero, and 180 degrees still fits in 32
    // bits.
    const std::string lon = FormatLatLon(static_cast<int32_t>(nrm2deg(p.x) * 600000), true);
    const std::string lat = FormatLatLon(static_cast<int32_t>(nrm2deg(p.y) * 600000), false);
    SetText(form->txCursLon, lon);
    if (!panel) SetText(form->txCursLon2, lon);
    SetText(panel ? form->txCursLat : form->txCursLat2, lat);
    SetText(panel ? form->txCurs3D : form->txCurs3D2, from3D ? "3D" : "");
    // Loran and Decca share these labels. With both read-outs on, Decca runs second and replaces
    // the first three values, while the fourth keeps its Loran time difference.
    QLabel* values[4] = {form->txLnVal2, form->txLnVal3, form->txLnVal4, form->txLnVal5};
    if (SetupImage.Params.LoranReadout && TheLoranConverter != nullptr) {
        // The labels read "W:" to "Z:": secondary V is not shown.
        const LoranTds tds = TheLoranConverter->ComputeTds(p.x, p.y);
        for (size_t i = 0; i < 4; ++i) {
            char text[32];
            std::snprintf(text, sizeof text, "%09.3f", tds[i + 1]);
            SetText(values[i], text);
        }
    }
    if (SetupImage.Params.DeccaReadout && TheDeccaConverter != nullptr) {
        const DeccaPos d = TheDeccaConverter->ComputePos(p.x, p.y);
        SetText(values[0], FormatDeccaRed(d));
        SetText(values[1], FormatDeccaGreen(d));
        SetText(values[2], FormatDeccaPurple(d));
    }
}

void ClearCursorPosition(TForm1* form)
{
    if (form == nullptr) return;
    // Both label sets are emptied whatever the panel's state, so no old position reappears when
    // the panel is shown or hidden.
    for (QLabel* label : {form->txCursLat, form->txCursLon, form->txCurs3D, form->txCursLat2, form->txCursLon2,
                          form->txCurs3D2})
        SetText(label, "");
    if ((SetupImage.Params.LoranReadout && TheLoranConverter != nullptr) ||
        (SetupImage.Params.DeccaReadout && TheDeccaConverter != nullptr)) {
        for (QLabel* label : {form->txLnVal2, form->txLnVal3, form->txLnVal4, form->txLnVal5}) SetText(label, "");
    }
}

void ShowCursorBearing(TForm1* form, GeoPoint p1, GeoPoint p2)
{
    if (form == nullptr) return;
    double distance = 0, bearing = 0;
    BearingDistance(&distance, &bearing, p1, p2);
    const bool panel = form->MainPanel != nullptr && form->MainPanel->isVisible();
    SetText(panel ? form->txCursEBL : form->txCursEBL2, BearingText(bearing));
    SetText(panel ? form->txCursVRM : form->txCursVRM2, DistanceText(distance, form->VrmInMetres != 0));
    const std::string eta = ArrivalText(distance, NavRecord.Sog, static_cast<int64_t>(NowSeconds));
    // An empty arrival text leaves the label as it was.
    if (!eta.empty()) SetText(form->txEtaEta, eta);
}

void ClearCursorBearing(TForm1* form)
{
    if (form == nullptr) return;
    for (QLabel* label : {form->txCursEBL, form->txCursVRM, form->txCursEBL2, form->txCursVRM2}) SetText(label, "");
}

bool IsShipNearEdge(TForm1* form, float rotation)
{
    if (form == nullptr) return false;
    // The margin follows the track bars and the view's height at every test.
    EdgeMargin = EdgeMarginFor(form->tbBoatSens != nullptr ? form->tbBoatSens->value() : 0, form->ChartRect.bottom - form->ChartRect.top,
                               form->tbBoatOff != nullptr ? form->tbBoatOff->value() : 0);
    // The ship's offset is measured from the chart's centre point in screen pixels, y down.
    // EdgeMargin is shared state and has to be set before this call.
    return ShipNearEdge(NavRecord.Cog, rotation, OwnShipScreen.x - form->ChartCentrePoint.x,
                        OwnShipScreen.y - form->ChartCentrePoint.y, EdgeMargin);
}

namespace {

// A painter on a layer bitmap with the chart's mapping: origin at the view centre, y up.
void WithChartMapping(TForm1* form, QImage& layer, const std::function<void(QPainter&)>& draw)
{
    QPainter canvas(&layer);
    // The fill must precede the mapping, because it addresses the whole bitmap in pixels from the
    // top left corner.
    canvas.fillRect(QRect(0, 0, layer.width(), layer.height()), Qt::white);
    const ScreenPoint centre = ViewCentre(form->ChartRect);
    // Translation first, then the flip: with the centre at (400, 300), a drawn point (10, 20)
    // lands on pixel (410, 280).
    canvas.translate(centre.x, centre.y);
    canvas.scale(1, -1);
    draw(canvas);
}

}  // namespace

void PaintRadarLayer(TForm1* form)
{
    if (form == nullptr || form->RadarBitmap.isNull()) return;
    WithChartMapping(form, form->RadarBitmap, [](QPainter& canvas) {
        // Without a radar hook the bitmap is still wiped to white and the radar window's overlay
        // box still refreshed.
        if (OverlayHooks.drawRadar) OverlayHooks.drawRadar(canvas);
    });
    if (QWidget* radar = FindForm(QStringLiteral("Radar")))
        if (QWidget* box = radar->findChild<QWidget*>(QStringLiteral("CMOlay"))) box->update();
}

int32_t OnRadarFrame(int32_t event, int32_t, const char*)
{
    int state = 0, frameStatus = 0;
    // Only event 0 with a successful status query is processed; the return value is 0 on every
    // path.
    if (event != 0 || !OverlayHooks.radarStatus || !OverlayHooks.radarStatus(&state, &frameStatus)) return 0;
    const std::string text = RadarPulseText(state, frameStatus);
    // State 2 is acknowledged after its text has been made, so the display still reports the state
    // that was read.
    if (state == 2 && OverlayHooks.acknowledgeRadarFailure) OverlayHooks.acknowledgeRadarFailure();
    if (OverlayHooks.showRadarPulse) OverlayHooks.showRadarPulse(text);
    PaintRadarLayer(Form1);
    return 0;
}

void PaintWeatherLayer(TForm1* form)
{
    // Unlike the radar layer, a missing hook leaves the weather bitmap's earlier content in place.
    // Testing it here also lets the lambda call it unchecked.
    if (form == nullptr || form->WeatherBitmap.isNull() || !OverlayHooks.drawWeather) return;
    WithChartMapping(form, form->WeatherBitmap, [](QPainter& canvas) { OverlayHooks.drawWeather(canvas); });
}
