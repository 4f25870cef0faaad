// The dynamic overlay: what moves between two chart renders (the own ship with its vector, heading
// line and look-ahead, the bearing tool, rubber bands, marks, the targets and the selection label)
// drawn on the screen bitmap over the static overlay. Only the changed rectangle reaches the chart.
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "chart/ChartLights.h"
#include "chart/ChartMouseModes.h"
#include "chart/ClickState.h"
#include "chart/MapManager.h"
#include "chart/MapView.h"
#include "chart/OverlayGeometry.h"
#include "chart/ui/OverlayPainters.h"
#include "chart/ui/OverlaySupport.h"
#include "core/AlarmState.h"
#include "core/MainTick.h"
#include "core/NavHelpers.h"
#include "core/OwnShipPosition.h"
#include "core/RedrawRequests.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/ui/Controls.h"
#include "core/ui/Unit1.h"
#include "navinput/NavRecord.h"
#include "navinput/NmeaParser.h"
#include "navinput/TargetTable.h"
#include "userdata/ObjectStore.h"
#include "userdata/ObjectWalker.h"
#include "userdata/TrackRecorder.h"
#include "userdata/WaypointTable.h"

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
// Caps the minute-tick loop in PaintOwnShip, so that a very long vector cannot hold up the paint.
constexpr int kMaxMinuteTicks = 1000;

bool Down(const TToolButton* button) { return button != nullptr && button->Down(); }
void Extend(ScreenPoint p, int m) { ExtendDirtyRect(p.x - m, p.y - m, p.x + m, p.y + m); }
void ExtendAround(ScreenPoint p) { ExtendDirtyRect(p.x - 8, p.y - 8, p.x + 12, p.y + 8); }

// The flag is read as a signed byte: 0 counts as no heading, and so does a value with the top bit
// set, such as 255.
bool HeadingValid() { return static_cast<int8_t>(NavRecord.HeadingValid) > 0; }

// The track point last drawn into the static overlay, so that each newly recorded point adds its
// segment once.
GeoPoint DrawnTrackPoint;

// The screen bitmap holds the static overlay alone: nothing to restore from it.
bool ScreenBitmapFresh = false;

// A running recording shows the track even with the track line switched off. Otherwise the line
// must be on and the newest ring point must have a latitude other than 0, which stands for "no
// point".
bool TrackShown()
{
    // The ring holds a point when its newest entry does; right after 499 -> 0 the next index is 0
    // while the ring is full.
    return (SetupImage.Params.TrackLine != 0 && LastTrackPoint().Latitude != 0.0) || RecordingTrackId != 0;
}

void ShowTrackDistance(TForm1* form)
{
    // Without a recorded point the last DistanceSinceTrackPoint stays as it is and still goes into
    // the total.
    if (TrackRecorder.LastPoint.y != 0) {
        float d = 0;
        InvPosComputation_f(&TrackRecorder.LastPoint, &OwnShipPos, &d, nullptr, 0);
        // A result that is not a finite number counts as no distance, so it cannot spoil the total
        // shown below.
        DistanceSinceTrackPoint = std::isfinite(d) ? d : 0.0f;
    }
    if (form->txTrack == nullptr) return;
    // The stored distance is in tenths: 123 stored and 0.4 run since the last point give 12.7.
    // From 100 on the text drops its decimal.
    const double total = 0.1 * SetupImage.Params.CurrentTrackDistance + DistanceSinceTrackPoint;
    char text[32];
    std::snprintf(text, sizeof text, total >= 100 ? "%.0f" : "%.1f", total);
    form->txTrack->setText(QString::fromLatin1(text));
}

// A point newly recorded by the track recorder gets its segment in both bitmaps.
void DrawNewTrackSegment(TForm1* form, QPainter& screen)
{
    const GeoPoint last = TrackRecorder.LastPoint;
    if (last == DrawnTrackPoint) return;
    const GeoPoint previous = DrawnTrackPoint;
    // The point counts as handled even when nothing is drawn for it below. A track shown again
    // later is therefore not joined to a long outdated point by one straight segment.
    DrawnTrackPoint = last;
    // A latitude of 0 means that there was no earlier point: the first recorded point has nothing
    // to be joined to.
    if (previous.y == 0 || !TrackShown()) return;
    ScreenPoint a, b;
    if (!GeoToChart(form, previous, &a) || !GeoToChart(form, last, &b)) return;
    const TSetupParams& s = SetupImage.Params;
    const uint32_t colour = ObjectColour(s.TrackColour);
    const int width = s.TrackLine > 2 ? 2 : 1;
    {
        // The segment has to go into the static overlay as well, because later passes restore the
        // screen bitmap from there and would otherwise wipe it. The block ends this painter before
        // the screen bitmap gets its own copy.
        QPainter overlay(&form->OverlayBitmap);
        PaintLine(form, overlay, colour, b.x, b.y, a.x, a.y, width);
        if (s.TrackLine == 2) {
            overlay.setPen(OverlayPen(ColourOf(colour), 1));
            overlay.setFont(ChartTextFont(s.ChartResolution));
            PaintDepthLabel(form, overlay, NavRecord.Depth, b.x, b.y);
        }
    }
    PaintLine(form, screen, colour, b.x, b.y, a.x, a.y, width);
    Extend(a, 1);
}

// The bearing typed into the cross box: 0 when there is none, above 360 when it is out of range.
int TypedCrossBearing(const TForm1* form)
{
    if (!KeyboardInUse || form->edCross == nullptr) return 0;
    const QString text = form->edCross->text().trimmed();
    // Only plain digits count as a bearing: "-5" and "12.5" read as none, just as an empty box or
    // a typed 0 does.
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= '0' && c <= '9'; })) return 0;
    return text.size() > 4 ? 361 : text.toInt();  // a long number is out of range as any above 360
}

// What BearingTool hands to PaintDynamicOverlay: the line runs from p1, the circle's centre, to p2
// on its rim. The points and the radius in pixels hold only while shown is true.
struct TBearingLineNow {
    bool shown = false;
    ScreenPoint p1, p2;
    int radius = 0;
};

// Works out the line and updates the bearing readout, but paints nothing. With the tool down it
// measures from the fixed point or the own ship; otherwise the readout alone follows the cursor,
// from the edit point during drawing and else from the ship. Only the first case can set shown.
TBearingLineNow BearingTool(TForm1* form)
{
    TBearingLineNow line;
    // The cursor is the zero point until the pointer first comes onto the chart: nothing to measure to.
    const bool noCursor = form->CursorMapPoint == GeoPoint{};
    if (Down(form->BearingBtn)) {
        GeoPoint g1, g2;
        if (form->BearingFromPoint) {
            g1 = form->EditMapPoint;
            // With the start point held and the other end fixed, the line ends at the own ship and
            // so moves with each fix.
            if (form->BearingPointFixed) {
                g2 = OwnShipPos;
            } else {
                if (TypedCrossBearing(form) > 360) form->edCross->clear();  // no bearing: the cursor leads
                g2 = CrossBearingEnd(form);
                form->EditMapPoint2 = g2;
            }
        } else {
            g1 = OwnShipPos;
            g2 = form->BearingPointFixed ? form->EditMapPoint2 : form->CursorMapPoint;
            // Only this case depends on the cursor as its end; a fixed end can be measured to
            // before the pointer has ever been on the chart.
            if (!form->BearingPointFixed && noCursor) {
                ClearCursorBearing(form);
                return line;
            }
        }
        if (GeoToChart(form, g1, &line.p1) && GeoToChart(form, g2, &line.p2)) {
            line.shown = true;
            line.radius = static_cast<int>(std::hypot(static_cast<double>(line.p2.x - line.p1.x), static_cast<double>(line.p2.y - line.p1.y)));
            // The box takes in the whole circle around p1, not just the line, because the circle
            // through p2 reaches equally far to every side.
            ExtendDirtyRect(line.p1.x - line.radius - 1, line.p1.y - line.radius - 1, line.p1.x + line.radius + 1, line.p1.y + line.radius + 1);
        }
        // The readout is updated even when an end could not be placed on the chart and no line is
        // shown.
        ShowCursorBearing(form, g1, g2);
    } else if (DrawPointCount != 0 && (SetupImage.Params.LineShape >= 2 || LineMode != 2)) {
        ShowCursorBearing(form, form->EditMapPoint, form->CursorMapPoint);
    } else if (noCursor) {
        ClearCursorBearing(form);
    } else {
        ShowCursorBearing(form, OwnShipPos, form->CursorMapPoint);
    }
    return line;
}

// Hull outline (when the ship is long enough on the chart), vector start and end.
bool ComputeVectorGeometry(TForm1* form, bool newFix)
{
    const TSetupParams& s = SetupImage.Params;
    // The product serves only as a measure to compare: a ShipLength of 100 at 600 pixels per NM
    // gives 60000, enough for the outline at zoom levels below 10. PaintOwnShip compares the same
    // product with 120000 for the pen width.
    const double hull = s.ShipLength * OverlayPixelsPerNm;
    const bool outline = form->ZoomLevel < 10 && hull > 50000;
    // VectorLength is in tenths of a NM, or in minutes of run when VectorInMinutes is set: 6
    // minutes at 10 knots give 0.6 * 10 / 6 = 1.0 NM. PaintOwnShip repeats this sum for its ticks,
    // so both must change together.
    double d = 0.1 * s.VectorLength;
    if (s.VectorInMinutes) d *= NavRecord.Sog / 6.0;
    const float cog = static_cast<float>(NavRecord.Cog * kDegToRad);
    DirPosComputation_f(&OwnShipPos, &form->CourseVectorEnd, cog, static_cast<float>(d), 0);
    if (outline) {
        // Without a valid heading the hull is turned to the course over ground.
        const double heading = HeadingValid() ? NavRecord.Heading : NavRecord.Cog;
        for (size_t k = 0; k < 5; ++k) {
            GeoPoint corner;
            // The corners are set out from the antenna point, each at its own angle from the
            // heading and its own distance. The first corner becomes the start of the vector and
            // of the heading line.
            DirPosComputation_f(&AntennaPoint, &corner, static_cast<float>(heading * kDegToRad + ShipOutline.HullAngle[k]),
                                ShipOutline.HullDistance[k], 0);
            GeoToChart(form, corner, &HullScreenPoints[k]);
            if (k == 0) VectorStartGeo = corner;
        }
        VectorStartScreen = HullScreenPoints[0];
    } else {
        // Without an outline the vector starts at the ship's position itself. Both forms of the
        // start are set in either case: the screen point for the lines, the geographic one for the
        // minute ticks.
        VectorStartScreen = OwnShipScreen;
        VectorStartGeo = OwnShipPos;
    }
    GeoToChart(form, form->CourseVectorEnd, &VectorEndScreen);
    // The ship's own parts move only with a fix, so passes in between need not add their places to
    // the changed rectangle.
    if (newFix) {
        Extend(VectorEndScreen, 2);
        if (outline)
            for (const ScreenPoint& p : HullScreenPoints) Extend(p, 2);
    }
    return outline;
}

// Draws from the shared screen points that ComputeVectorGeometry and the heading step left, so it
// must run after both. The outline flag has to be the one returned in the same pass, or the hull
// points may belong to an earlier position.
void PaintOwnShip(TForm1* form, QPainter& screen, bool newFix, bool outline)
{
    const TSetupParams& s = SetupImage.Params;
    const ScreenPoint own = OwnShipScreen;
    // No live segment before a point was recorded: an unset point lies at latitude 0.
    if (TrackShown() && TrackRecorder.LastPoint.y != 0) {
        const ScreenPoint last = TrackRecorder.LastScreenPoint;
        // This live piece from the last recorded point to the ship goes on the screen bitmap only,
        // since it changes with each fix. The lasting segments come from DrawNewTrackSegment.
        PaintLine(form, screen, ObjectColour(s.TrackColour), own.x, own.y, last.x, last.y, s.TrackLine > 2 ? 2 : 1);
        if (newFix) ExtendDirtyRect(last.x - 2, last.y - 2, last.x + 3, last.y + 3);
    }
    const uint32_t green = ObjectColour(3);
    PaintLine(form, screen, green, VectorEndScreen.x, VectorEndScreen.y, VectorStartScreen.x, VectorStartScreen.y, 2);
    if (HeadingValid()) PaintLine(form, screen, green, HeadingLineEnd.x, HeadingLineEnd.y, VectorStartScreen.x, VectorStartScreen.y, 1);

    // A tick across the vector for every minute of run, every sixth one heavier.
    if (NavRecord.Sog > 1.0f) {
        double d = 0.1 * s.VectorLength;
        if (s.VectorInMinutes) d *= NavRecord.Sog / 6.0;
        // The small extra keeps a tick off the vector's tip: at 12 knots and 10 minutes the length
        // is 2.0, the ninth tick stands at 1.8009, and the tenth would be at 2.001 and is left
        // out.
        const double step = NavRecord.Sog / 60.0 + 0.0001;
        double a = NavRecord.Cog;
        if (form->ChartRotation != 0) a -= form->ChartRotation;
        a *= kDegToRad;
        // Half a tick, at right angles to the course on the screen. A course straight up gives (6,
        // 0), a level tick; the chart's rotation is taken off first so that this also holds on a
        // turned chart.
        const int ox = static_cast<int>(6 * std::cos(a)), oy = static_cast<int>(6 * std::sin(a));
        int n = 1;
        for (double run = step; run < d && n <= kMaxMinuteTicks; run += step, ++n) {
            GeoPoint p;
            DirPosComputation_f(&VectorStartGeo, &p, static_cast<float>(NavRecord.Cog * kDegToRad), static_cast<float>(run), 0);
            ScreenPoint t;
            // The ticks run outwards in order, so the first one that cannot be placed ends the
            // row.
            if (!GeoToChart(form, p, &t)) break;
            screen.setPen(OverlayPen(ColourOf(green), n % 6 == 0 ? 2 : 1));
            screen.drawLine(t.x - ox, t.y - oy, t.x + ox, t.y + oy);
        }
    }

    // The look-ahead sector as the danger check last used it.
    const bool antiGrounding = s.AlarmSafety || s.AlarmWarning;
    if (antiGrounding && Down(form->btnMiniAuto) && form->MiniZoomLevel < 12 && NavRecord.Sog > s.MiniChartSpeed &&
        (AlarmActive || AreaWarning) && TheMapManager != nullptr && TheMapManager->DangerArea && TheMapManager->DangerAreaCount >= 6) {
        QPolygon sector;
        for (int i = 0; i < 6; ++i) {
            ScreenPoint p;
            if (!GeoToChart(form, TheMapManager->DangerArea[static_cast<size_t>(i)], &p)) break;
            sector << Qp(p);
            Extend(p, 2);
        }
        // drawPolyline does not close a figure, so the leg back to the ship is added as a point of
        // its own.
        sector << Qp(own);
        screen.setPen(OverlayPen(ColourOf(ObjectColour(1)), 1, Qt::DotLine));
        screen.drawPolyline(sector);
    }

    screen.setBrush(Qt::NoBrush);
    const QColor red = ColourOf(ObjectColour(1));
    if (outline) {
        screen.setPen(OverlayPen(red, s.ShipLength * OverlayPixelsPerNm < 120000 ? 2 : 4));
        QPolygon hull;
        for (const ScreenPoint& p : HullScreenPoints) hull << Qp(p);
        screen.drawPolygon(hull);
    } else {
        screen.setPen(OverlayPen(red, 4));
        screen.drawEllipse(Qp(own), 14, 14);
    }
    screen.setPen(OverlayPen(Qt::black, 1));
    if (!outline) screen.drawEllipse(Qp(own), 12, 12);
    // The four arms stop three pixels short of the position, which leaves the chart visible right
    // at the ship.
    screen.drawLine(own.x - 11, own.y, own.x - 3, own.y);
    screen.drawLine(own.x + 11, own.y, own.x + 3, own.y);
    screen.drawLine(own.x, own.y - 11, own.x, own.y - 3);
    screen.drawLine(own.x, own.y + 11, own.x, own.y + 3);

    // The radar's cursor or range ring point, away from the ship itself.
    if (static_cast<int8_t>(NavRecord.RadarValid) > 0 && NavRecord.RadarRange != 0) {
        // The radar range is in hundredths of a NM, 250 being 2.50 NM, and is measured from the
        // radar antenna, not from the ship's reference position.
        GeoPoint p;
        DirPosComputation_f(&RadarAntennaPos, &p, static_cast<float>(NavRecord.RadarBearing * kDegToRad),
                            static_cast<float>(NavRecord.RadarRange * 0.01), 0);
        ScreenPoint r;
        // The cross is left out only when it is within 16 pixels of the ship both across and down;
        // one 20 pixels to the side at the same height is drawn.
        if (GeoToChart(form, p, &r) && !(std::abs(r.x - own.x) < 16 && std::abs(r.y - own.y) < 16)) {
            screen.setPen(OverlayPen(ColourOf(green), 2));
            screen.drawLine(r.x - 20, r.y, r.x + 20, r.y);
            screen.drawLine(r.x, r.y - 20, r.x, r.y + 20);
            if (newFix) Extend(r, 22);
        }
    }
}

// Draws whatever is being placed or moved with the pointer. The pointer moves between fixes too,
// so each part extends the changed rectangle on every pass, not just on a new fix.
void PaintRubberBands(TForm1* form, QPainter& screen)
{
    const TSetupParams& s = SetupImage.Params;
    const ScreenPoint cursor = CursorScreenPoint, anchor = form->LastObjectScreenPoint;
    if ((LineMode == 2 || RouteMode == kRouteModeDrawing) && DrawPointCount >= 1) {
        // Adding both ends is enough for the line: the rectangle that holds them also holds
        // everything straight between them.
        ExtendAround(anchor);
        ExtendAround(cursor);
        const uint32_t colour = LineMode == 2 ? ObjectColour(s.LineColour) : ObjectColour(2);
        PaintLine(form, screen, colour, cursor.x, cursor.y, anchor.x, anchor.y, 2);
        if (RouteMode == kRouteModeDrawing) {
            char number[16];
            // The number is that of the waypoint about to be placed: with three points set it
            // shows 4.
            std::snprintf(number, sizeof number, "%d", static_cast<int>(DrawPointCount + 1));
            PaintTextBox(form, screen, cursor.x - 6, number, ObjectColour(1), cursor.y - 6);
        }
    }
    if (RouteMode == kRouteModeEditing && EditPointIndex >= 1 && EditPointIndex <= WaypointCount &&
        EditPointIndex <= kWaypointTableSize) {
        // The index counts from 1, the table from 0: for point 3 the moved entry is 2, the one
        // before it 1 and the one after it 3. The first point has no leg before it and the last
        // none after it.
        const int p = EditPointIndex;
        const ScreenPoint moved = WaypointTable[static_cast<size_t>(p - 1)].Screen;
        if (p > 1) {
            const ScreenPoint before = WaypointTable[static_cast<size_t>(p - 2)].Screen;
            ExtendAround(before);
            PaintLine(form, screen, ObjectColour(2), moved.x, moved.y, before.x, before.y, 2);
        }
        if (p < WaypointCount && p < kWaypointTableSize) {
            const ScreenPoint after = WaypointTable[static_cast<size_t>(p)].Screen;
            ExtendAround(after);
            PaintLine(form, screen, ObjectColour(2), moved.x, moved.y, after.x, after.y, 2);
        }
        ExtendDirtyRect(moved.x - 10, moved.y - 10, moved.x + 12, moved.y + 10);
        char number[16];
        std::snprintf(number, sizeof number, "%d", p);
        PaintTextBox(form, screen, moved.x - 6, number, ObjectColour(1), moved.y - 6);
    }
    if (LineMode == 3 && OverlayHooks.editedLinePoints) {
        const std::vector<ScreenPoint> points = OverlayHooks.editedLinePoints();
        // The shorter of the two counts is used, so the loop never reads past the hook's points,
        // and a negative DrawPointCount gives no points at all.
        const size_t n = std::min<size_t>(points.size(), static_cast<size_t>(std::max<int32_t>(DrawPointCount, 0)));
        QPolygon line;
        for (size_t i = 0; i < n; ++i) {
            line << Qp(points[i]);
            Extend(points[i], 2);
        }
        screen.setPen(OverlayPen(ColourOf(ObjectColour(s.LineColour)), 2));
        if (n >= 2) screen.drawPolyline(line);
    }
    const bool shapes = form->LineBar != nullptr && form->LineBar->isVisible() && s.LineShape >= 2;
    if ((shapes || DataAreaSelectMode) && DrawPointCount > 0) {
        const bool area = DataAreaSelectMode != 0;
        // Selecting a data area takes precedence over the line bar's shape and uses a fixed colour
        // and shape. The bar's own shapes are passed on shifted by 4, so shape 3 becomes 7.
        PaintObjectSegment(form, screen, form->EditMapPoint, area ? 6 : s.LineColour, area ? 7 : s.LineShape + 4, form->CursorMapPoint);
        if (!area && s.LineShape == 2) {
            // This shape can reach as far from the anchor on any side as the cursor is. That
            // distance is at most 1.42 times the larger of the two offsets, so 1.5 covers it:
            // offsets of 40 and 30 put the cursor 50 pixels away and give a margin of 60.
            const int m = static_cast<int>(1.5 * std::max(std::abs(cursor.x - anchor.x), std::abs(cursor.y - anchor.y)));
            Extend(anchor, m);
        } else {
            Extend(anchor, 2);
            Extend(cursor, 2);
        }
    }
    if (OverlayHooks.symbolBeingEdited && OverlayHooks.symbolBeingEdited()) {
        PaintSymbolCell(form, screen, s.SymbolKind, s.SymbolColour, cursor.x, cursor.y);
        Extend(cursor, 8);
    }
}

// Writes the name of the object under the cursor beside it. The walk answers through globals:
// ObjectHitFlag tells whether something was hit, and ObjectRecordBuffer holds the record.
void PaintSelectionLabel(TForm1* form, QPainter& screen)
{
    if (SelectObjectKind < 1 || SelectObjectKind > 3) return;
    TObjectWalkView view;
    view.viewRect = form->ChartRect;
    view.geoToScreen = [form](GeoPoint p, ScreenPoint* s) { return GeoToChart(form, p, s); };
    view.zoomLevel = form->ZoomLevel;
    view.cursor = CursorScreenPoint;
    view.hoverHitTest = true;
    const int kind = SelectObjectKind;
    ForEachObject(kind + 200, view);
    if (ObjectHitFlag) {
        // The name is a fixed array that may be filled to its last byte without a terminator, so
        // the length search is bounded by its size.
        std::string text(ObjectRecordBuffer.Name.data(), strnlen(ObjectRecordBuffer.Name.data(), ObjectRecordBuffer.Name.size()));
        if (text.empty()) text = "id." + std::to_string(ObjectRecordBuffer.Id);
        const ScreenPoint c = CursorScreenPoint;
        const int w = PaintTextBox(form, screen, c.x + 6, text, RefOf(WindowColour()), c.y - 10);
        ExtendDirtyRect(c.x + 6, c.y - 10, c.x + 6 + w + 5, c.y - 10 + QFontMetrics(screen.font()).height() + 1);
        // The hit is used up here, so that a later pass does not take it for its own.
        ObjectHitFlag = 0;
    }
    // The ids are cleared after the walk with or without a hit; nothing may count on them keeping
    // a value across this call.
    if (kind == 2) RouteId = 0;
    if (kind == 3) LineId = 0;
}

// A QRect made from two points includes both corners, so 0 to 10 is 11 pixels wide. Clipping to
// the image may leave an empty rectangle, which PresentChart tests for.
QRect BoxIn(const TPixelRect& box, const QImage& image)
{
    return QRect(QPoint(box.left, box.top), QPoint(box.right, box.bottom)).intersected(image.rect());
}

// Brings the changed rectangle to the chart's paint box.
void PresentChart(TForm1* form, const TPixelRect& box)
{
    if (form->CM93 == nullptr) return;
    const QRect rect = BoxIn(box, form->ScreenBitmap);
    if (rect.isEmpty()) return;
    // Qt lets a widget be painted only inside its paint event. There the pixels are copied at
    // once; elsewhere an update is requested and the widget is painted later.
    if (form->CM93->testAttribute(Qt::WA_WState_InPaintEvent)) {
        QPainter widget(form->CM93);
        widget.drawImage(rect.topLeft(), form->ScreenBitmap, rect);
    } else {
        form->CM93->update(rect);
    }
}

}  // namespace

GeoPoint CrossBearingEnd(TForm1* form)
{
    const GeoPoint cursor = form->CursorMapPoint;
    const int bearing = TypedCrossBearing(form);
    if (bearing < 1 || bearing > 360) return cursor;
    const GeoPoint origin = form->EditMapPoint;
    float distance = 0.0f;
    InvPosComputation_f(&origin, &cursor, &distance, nullptr, 0);
    // The line runs away from the origin on the reciprocal of the bearing taken towards it.
    const int away = bearing + 180 > 360 ? bearing - 180 : bearing + 180;
    GeoPoint end = cursor;
    // A distance that is not finite counts as 0, which leaves the end at the origin.
    DirPosComputation_f(&origin, &end, static_cast<float>(away * kDegToRad), std::isfinite(distance) ? distance : 0.0f, 0);
    return end;
}

// One pass restores the static overlay where the last pass drew, draws the moving things in order
// from bottom to top, and presents the old and new areas together. The drawing steps share the
// changed rectangle and the ship's screen points, so their order matters. newFix tells that the
// ship's data changed.
void PaintDynamicOverlay(TForm1* form, bool newFix)
{
    // The mark holds for this pass only, whichever way it ends.
    const bool fresh = ScreenBitmapFresh;
    ScreenBitmapFresh = false;
    if (form == nullptr || !ChartReady || form->ScreenBitmap.isNull() || form->OverlayBitmap.isNull()) return;
    // Kept before the rectangle is started anew: it tells where the last pass drew, both for the
    // restore below and for the final update.
    const TPixelRect old = OverlayDirtyRect;
    if (form->ScreenBitmap.size() != form->OverlayBitmap.size()) return;
    if (!fresh) CopyRect(form->OverlayBitmap, form->ScreenBitmap, BoxIn(old, form->OverlayBitmap));
    // This comes after the restore, so a deferred pass leaves the bitmap without moving parts. The
    // rectangle is still unchanged, so the next pass covers the same area again.
    if (PaintDeferCount > 0) return;
    // Set before the geometry step, which decides between hull outline and ring with it;
    // PaintOwnShip reads it again.
    OverlayPixelsPerNm = CurrentPixelsPerNm(form);
    const TSetupParams& s = SetupImage.Params;

    QPainter screen(&form->ScreenBitmap);
    screen.setFont(ChartTextFont(s.ChartResolution));
    screen.setBrush(Qt::NoBrush);
    if (newFix) {
        // A new fix starts the rectangle with a box around the ship. This has to precede every
        // step that extends it, beginning with the new track segment.
        OverlayDirtyValid = 1;
        OverlayDirtyRect = {OwnShipScreen.x - 30, OwnShipScreen.y - 30, OwnShipScreen.x + 30, OwnShipScreen.y + 30};
        ShowTrackDistance(form);
        DrawNewTrackSegment(form, screen);
    } else {
        // Without a fix the rectangle starts out as not valid; if it is still so at the end, only
        // the old area is presented.
        OverlayDirtyValid = 0;
    }

    const TBearingLineNow bearing = BearingTool(form);
    const bool outline = ComputeVectorGeometry(form, newFix);
    if (newFix && HeadingValid()) {
        const int w = form->ChartRect.right - form->ChartRect.left, h = form->ChartRect.bottom - form->ChartRect.top;
        // The ray starts from the vector start just computed, so this cannot move above that step.
        // The end point is kept between fixes and drawn again from there by PaintOwnShip.
        HeadingLineEnd = RayToEdge(VectorStartScreen, NavRecord.Heading - form->ChartRotation, w, h);
        Extend(HeadingLineEnd, 2);
    }
    if (bearing.shown) {
        PaintLine(form, screen, RefOf(WindowTextColour()), bearing.p1.x, bearing.p1.y, bearing.p2.x, bearing.p2.y, 1);
        if (form->ZoomLevel < 16) {
            screen.setPen(OverlayPen(WindowTextColour(), 1));
            screen.drawEllipse(Qp(bearing.p1), bearing.radius, bearing.radius);
        }
    }
    if (static_cast<int8_t>(NavRecord.DfValid) > 0) {
        const double a = NavRecord.DfBearing * kDegToRad;
        // The line runs 1600 pixels out from the ship. Screen y grows downwards, hence the minus:
        // a bearing of 0 points up and one of 90 to the right.
        const ScreenPoint far{OwnShipScreen.x + static_cast<int>(1600 * std::sin(a)), OwnShipScreen.y - static_cast<int>(1600 * std::cos(a))};
        PaintLine(form, screen, ObjectColour(2), far.x, far.y, OwnShipScreen.x, OwnShipScreen.y, 2);
        Extend(far, 2);
    }
    PaintRubberBands(form, screen);

    if (Down(form->Show3DBtn) && form->Marker3D.x != 0) {
        ScreenPoint c;
        if (GeoToChart(form, form->Marker3D, &c)) {
            screen.setPen(OverlayPen(ColourOf(ObjectColour(1)), 1));
            screen.drawLine(c.x - 20, c.y, c.x + 20, c.y);
            screen.drawLine(c.x, c.y - 20, c.x, c.y + 20);
            Extend(c, 22);
        }
    }
    if (PlaceMarkOn) {
        const ScreenPoint m = PlaceMarkPos.Screen;
        screen.setPen(OverlayPen(ColourOf(ObjectColour(1)), 4));
        screen.drawLine(m.x - 10, m.y - 10, m.x + 10, m.y + 10);
        screen.drawLine(m.x + 10, m.y - 10, m.x - 10, m.y + 10);
        // The margin covers the arms of 10 pixels and the thick pen's width beyond their ends.
        Extend(m, 14);
    }
    if (TargetsEnabled) PaintOwnShip(form, screen, newFix, outline);

    const bool lightLayers = form->cklChart != nullptr && (form->cklChart->Checked(14) || form->cklChart->Checked(15));
    if (form->ZoomLevel < 12 && lightLayers && !(form->rbBase != nullptr && form->rbBase->isChecked()) && OverlayHooks.paintDynamicLights)
        OverlayHooks.paintDynamicLights(form, screen, newFix);

    const bool arpa = Down(form->Arpa1Btn) || Down(form->Arpa2Btn), ais = Down(form->AisBtn);
    if (arpa || ais) {
        for (int slot = 0; slot < kTargetSlotCount; ++slot) {
            const TTargetRecord& t = TargetTable[static_cast<size_t>(slot)];
            // An id of -1 marks an empty slot; used slots may follow it, so the search goes on.
            if (t.TargetId == -1) continue;
            // Kinds below tkAis follow the two ARPA buttons, either of which is enough, and tkAis
            // follows its own.
            if ((t.Kind < tkAis && arpa) || (t.Kind == tkAis && ais)) {
                PrefetchTargetLabels(form, slot);
                PaintTargetOn(form, screen, slot);
            }
        }
    }
    // The light the pointer found (the mouse handler decides where lights are told apart).
    if (HoveredLight >= 0 && OverlayHooks.paintHoveredLight) OverlayHooks.paintHoveredLight(form, screen);
    if (newFix) PaintSelectionLabel(form, screen);
    if (OverlayHooks.paintWeatherValue) OverlayHooks.paintWeatherValue(form, screen);
    // The part of the chart a pending wheel zoom will show, until the zoom is applied.
    if (const QRect frame = form->WheelFrame; !frame.isEmpty()) {
        screen.setPen(OverlayPen(ColourOf(ObjectColour(1)), 2));
        screen.setBrush(Qt::NoBrush);
        screen.drawRect(frame);
        // QRect's right and bottom are the last pixels inside, while drawRect sets its outline one
        // further out, hence the wider margin on those two sides.
        ExtendDirtyRect(frame.left() - 2, frame.top() - 2, frame.right() + 3, frame.bottom() + 3);
    }
    // The painter is closed before PresentChart reads the bitmap.
    screen.end();

    TPixelRect box = OverlayDirtyRect;
    if (OverlayDirtyValid) {
        // The old area must reach the widget to clear what has moved away, and the new one to show
        // where it went: 100 to 160 and 120 to 180 give 100 to 180. The joined box stays local and
        // is not written back to OverlayDirtyRect.
        box = {std::min(old.left, box.left), std::min(old.top, box.top), std::max(old.right, box.right), std::max(old.bottom, box.bottom)};
    } else {
        box = old;
    }
    PresentChart(form, box);
}

// To be called once the screen bitmap has been filled with the static overlay alone. The next
// PaintDynamicOverlay then skips its restore; the mark is used up even if that pass returns early.
void MarkScreenBitmapFresh() { ScreenBitmapFresh = true; }

// Draws the ship over the mini chart and works in two steps: called outside the paint event it
// only asks for a repaint, and the connected Paint signal calls it again inside the event to draw.
// The vector end comes from the last ComputeVectorGeometry.
void PaintMiniChartShip(TForm1* form)
{
    if (form == nullptr || form->CM93mini == nullptr || form->CM93mini->height() < 11 || MiniMapView == nullptr) return;
    TPaintBox* box = form->CM93mini;
    if (!box->testAttribute(Qt::WA_WState_InPaintEvent)) {
        // Widgets are painted only in their paint event: the ship follows the mini chart's own
        // drawing there, once this handler is connected after it.
        static QPointer<TPaintBox> connected;
        // Each box is connected once, as a second connection would draw the ship twice. The
        // QPointer turns null when its box is destroyed, so a new box is connected even at the
        // same address.
        if (connected != box) {
            connected = box;
            QObject::connect(box, &TPaintBox::Paint, box, [form] { PaintMiniChartShip(form); });
        }
        box->update();
        return;
    }
    ScreenPoint own, end;
    if (MiniMapView->GeoToScreen(form->MiniRect, OwnShipPos, &own) != 1) return;
    MiniMapView->GeoToScreen(form->MiniRect, form->CourseVectorEnd, &end);
    QPainter p(box);
    p.setPen(OverlayPen(ColourOf(ObjectColour(3)), 2));
    p.drawLine(Qp(own), Qp(end));
    p.setBrush(Qt::NoBrush);
    p.setPen(OverlayPen(ColourOf(ObjectColour(1)), 3));
    p.drawEllipse(Qp(own), 8, 8);
    p.setPen(OverlayPen(ColourOf(ObjectColour(1)), 1));
    p.drawLine(form->MiniRect.left, form->MiniRect.top, form->MiniRect.left, form->MiniRect.bottom);
    p.setPen(OverlayPen(Qt::black, 1));
    p.drawEllipse(Qp(own), 6, 6);
    const TSetupParams& s = SetupImage.Params;
    if ((s.AlarmSafety || s.AlarmWarning) && form->btnMiniAuto != nullptr && form->btnMiniAuto->Down() && form->MiniZoomLevel < 12 &&
        NavRecord.Sog > s.MiniChartSpeed && TheMapManager != nullptr && TheMapManager->DangerArea && TheMapManager->DangerAreaCount >= 6) {
        QPolygon sector;
        sector << Qp(own);
        // The figure starts and ends at the ship, with points 1 to 5 between. A point that cannot
        // be placed is left out and the rest are still joined, whereas PaintOwnShip stops at the
        // first such point.
        for (int i = 1; i <= 5; ++i) {
            ScreenPoint q;
            if (MiniMapView->GeoToScreen(form->MiniRect, TheMapManager->DangerArea[static_cast<size_t>(i)], &q) == 1) sector << Qp(q);
        }
        sector << Qp(own);
        p.setPen(OverlayPen(ColourOf(ObjectColour(1)), 1, Qt::DotLine));
        p.drawPolyline(sector);
    }
}
