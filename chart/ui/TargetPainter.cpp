// One radar, sonar, simulated or AIS target on the screen bitmap: the newest part of its trail, its
// vector, its symbol, the selection brackets, the closest-approach points and its label.
#include <QCheckBox>
#include <QFontMetrics>
#include <QPainter>
#include <QVarLengthArray>
#include <QWidget>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "chart/ClickState.h"
#include "chart/MapView.h"
#include "chart/OverlayGeometry.h"
#include "chart/ui/OverlayPainters.h"
#include "chart/ui/OverlaySupport.h"
#include "core/MainTick.h"
#include "core/NavHelpers.h"
#include "core/OwnShipPosition.h"
#include "core/SetupImage.h"
#include "core/ui/FormRegistry.h"
#include "core/ui/Controls.h"
#include "core/ui/Unit1.h"
#include "navinput/NavRecord.h"
#include "navinput/TargetTable.h"

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
constexpr float kMetresToNm = 0.00054f;

void Extend(ScreenPoint p, int m) { ExtendDirtyRect(p.x - m, p.y - m, p.x + m, p.y + m); }

// Points around a target at angles from its turn on the screen: the turn's sine and cosine are
// taken once for all of them (thousands of targets at each fix).
class TPolar {
public:
    TPolar(int x, int y, double turnDeg) : x_(x), y_(y), cos_(std::cos(turnDeg * kDegToRad)), sin_(std::sin(turnDeg * kDegToRad)) {}
    // At `angleDeg` from the turn (0 to the right, clockwise).
    QPoint At(double r, double angleDeg) const
    {
        const double a = angleDeg * kDegToRad;
        return Corner(r, std::cos(a), std::sin(a));
    }
    // At the angle whose cosine and sine are given, turned.
    QPoint Corner(double r, double c, double s) const { return Place(r, c * cos_ - s * sin_, s * cos_ + c * sin_); }
    // Straight up from the target, turned.
    QPoint Ahead(double r) const { return Place(r, sin_, -cos_); }

private:
    QPoint Place(double r, double c, double s) const { return {static_cast<int>(x_ + c * r + 0.5), static_cast<int>(y_ + s * r + 0.5)}; }
    int x_, y_;
    double cos_, sin_;
};

// The cosine and sine of the AIS triangle's back corners, at 45 and 135 degrees.
const double kHalfRoot2 = std::sqrt(0.5);

// The closest-approach point of a ship on the chart: along its course at its speed for the TCPA;
// behind it when the TCPA lies in the past.
ScreenPoint CpaPointOnScreen(ScreenPoint from, float courseDeg, float speedKnots, float tcpaMinutes, double pixelsPerNm, float rotation)
{
    double distance = static_cast<double>(speedKnots) * tcpaMinutes / 60.0;
    double course = courseDeg;
    if (distance < 0) {
        distance = -distance;
        course += 180.0;
    }
    return VectorEndOnScreen(from, course, distance, pixelsPerNm, rotation);
}

// Every fix labels every target again, mostly with the text it had.
std::array<TTextBoxMemo, kTargetSlotCount> Labels;

}  // namespace

void PrefetchTargetLabels(const TForm1* form, int slot)
{
    if (form == nullptr) return;
    if (slot + 2 < kTargetSlotCount) PrefetchTextBoxMemo(Labels[static_cast<size_t>(slot + 2)]);
    if (slot + 1 < kTargetSlotCount) {
        const ScreenPoint at = TargetTable[static_cast<size_t>(slot + 1)].ScreenPos;
        PrefetchTextBox(Labels[static_cast<size_t>(slot + 1)], form->ScreenBitmap, at.x + 6, at.y + 6);
    }
}

bool TargetDialogShown(int32_t slot, bool* cpaTicked)
{
    QWidget* dialog = FindForm(QStringLiteral("ArpaDlg"));
    const bool shown = dialog != nullptr && dialog->isVisible();
    if (cpaTicked != nullptr) {
        auto* ck = shown ? dialog->findChild<QCheckBox*>(QStringLiteral("ckCpa")) : nullptr;
        *cpaTicked = ck != nullptr && ck->isChecked();
    }
    return shown && slot == SelectedTarget;
}

void PaintTargetOn(TForm1* form, QPainter& canvas, int slot)
{
    if (slot < 0 || slot >= kTargetSlotCount) return;
    TTargetRecord& t = TargetTable[static_cast<size_t>(slot)];
    const int x = t.ScreenPos.x, y = t.ScreenPos.y;
    if (std::abs(x) > 8000 || std::abs(y) > 8000) return;
    const TSetupParams& s = SetupImage.Params;
    const ScreenPoint at{x, y};
    const bool nearCursor = std::abs(x - CursorScreenPoint.x) < 12 && std::abs(y - CursorScreenPoint.y) < 12;
    bool cpaTicked = false;
    const bool selected = TargetDialogShown(slot, &cpaTicked);
    const bool ais = t.Kind == tkAis;
    canvas.setBrush(Qt::NoBrush);

    // Trail: the static overlay drew it up to its drawn count; this adds what came since, or the
    // whole trail while the pointer rests on the target.
    const int count = std::clamp<int>(t.TrailCount, 0, kTrailLength);
    const uint32_t trailColour = ObjectColour(t.Colour);
    if (t.TrailAlways || ((selected || nearCursor) && t.TrackMode != 0)) {
        const int stop = std::max(1, nearCursor ? 0 : std::clamp<int>(t.TrailFirst, 0, kTrailLength));
        QVarLengthArray<QLine, kTrailLength> legs;
        for (int k = count - 1; k >= stop; --k) {
            legs.append(QLine(Qp(t.TrailScreen[static_cast<size_t>(k)]), Qp(t.TrailScreen[static_cast<size_t>(k - 1)])));
            Extend(t.TrailScreen[static_cast<size_t>(k)], 2);
            Extend(t.TrailScreen[static_cast<size_t>(k - 1)], 2);
        }
        DrawWideLines(canvas, ColourOf(trailColour), t.TrackMode, legs.constData(), static_cast<int>(legs.size()));
        if (count > 0) {
            const ScreenPoint newest = t.TrailScreen[static_cast<size_t>(count - 1)];
            PaintLine(form, canvas, trailColour, x, y, newest.x, newest.y, t.TrackMode);
            Extend(newest, 2);
        }
    }

    // Speed vector.
    double d = 0.1 * s.VectorLength;
    if (s.VectorInMinutes) d *= t.Speed / 6.0;
    if (!(ais && t.TrackMode == 0 && !selected) && MainMapView != nullptr) {
        // A vector is a few miles long: it is laid out at the chart's scale at the target's
        // latitude, which puts its end on the pixel the geodesic gives.
        const double ppn = PixelsPerNmAt(OverlayPixelsPerNm, MainMapView->Centre.y, t.Pos.y);
        const ScreenPoint e = VectorEndOnScreen(at, t.Course, d, ppn, form->ChartRotation);
        PaintLine(form, canvas, ObjectColour(3), e.x, e.y, x, y, 2);
        Extend(e, 2);
        Extend(at, 2);
    }

    uint32_t colour = ObjectColour(1);
    if (t.Kind == 1) colour = ObjectColour(2);
    if (t.Kind == tkSonar) colour = ObjectColour(7);
    if (t.Kind == tkSimulated) colour = ObjectColour(6);

    if (t.Kind > 0) TargetCpaTcpa(OwnShipPos, NavRecord.Cog, NavRecord.Sog, t.Pos, t.Course, t.Speed, &t.Tcpa, &t.Cpa);
    const bool dangerous = TargetIsDangerous(t.Cpa, t.Tcpa, t.Range, s.CpaDistance, s.CpaTime);
    const int pulse = dangerous ? (TargetBlinkPhase ? -1 : 1) : 0;

    const QColor symbol = ColourOf(colour);
    if (!ais) {
        const int width = 4 + pulse;
        if (t.Status == tsTracked) {
            const QPoint square[4] = {{x - 4, y - 4}, {x + 5, y - 4}, {x + 5, y + 5}, {x - 4, y + 5}};
            DrawWidePolygon(canvas, symbol, width, square, 4);
        } else {
            const QPoint inner[5] = {{x - 5, y}, {x, y + 8}, {x + 5, y}, {x, y - 8}, {x - 5, y}};
            DrawWidePolyline(canvas, symbol, width, inner, 5);
            const QPoint outer[5] = {{x - 5, y}, {x, y + 10}, {x + 7, y}, {x, y - 10}, {x - 7, y}};
            DrawWidePolyline(canvas, symbol, 1, outer, 5);
        }
    } else {
        const int width = (t.TrackMode != 0 ? 3 : 1) + pulse;
        const double heading = std::abs(static_cast<int>(t.AisDynamic.Heading)) < 360 ? t.AisDynamic.Heading : t.Course;
        const double a = t.AisStatic.ToBow, b = t.AisStatic.ToStern, c = t.AisStatic.ToPort, dd = t.AisStatic.ToStarboard;
        if (form->ZoomLevel < 10 && (a + b) * OverlayPixelsPerNm >= 50001 && t.TrackMode != 0) {
            // Corners ahead of and to starboard of the reference point, in metres; the bow taper is
            // as long as the beam.
            const double corners[5][2] = {{a, (dd - c) / 2}, {a - c - dd, dd}, {-b, dd}, {-b, -c}, {a - c - dd, -c}};
            QPoint hull[6];
            for (int k = 0; k < 5; ++k) {
                const double ahead = corners[k][0], side = corners[k][1];
                const double dist = std::hypot(ahead, side) * kMetresToNm;
                const double angle = (ahead == 0 && side == 0) ? 0.0 : std::atan2(side, ahead);
                GeoPoint p;
                DirPosComputation_f(&t.Pos, &p, static_cast<float>(heading * kDegToRad + angle), static_cast<float>(dist), 0);
                ScreenPoint sp = at;
                GeoToChart(form, p, &sp);
                hull[k] = Qp(sp);
                Extend(sp, 4);
            }
            hull[5] = hull[0];
            DrawWidePolyline(canvas, symbol, width, hull, 6);
        } else {
            const TPolar polar(x, y, heading - form->ChartRotation);
            const QPoint tip = polar.Ahead(14);
            const QPoint triangle[4] = {tip, polar.Corner(7, kHalfRoot2, kHalfRoot2), polar.Corner(7, -kHalfRoot2, kHalfRoot2), tip};
            DrawWidePolyline(canvas, symbol, width, triangle, 4);
            for (const QPoint& p : triangle) Extend({p.x(), p.y()}, 4);
            if (t.Status == tsTracked && (t.TrackMode != 0 || selected)) {
                const QPoint far = polar.Ahead(45);
                const QLine heading(far, tip);
                DrawWideLines(canvas, Qt::black, 1, &heading, 1);
                Extend({far.x(), far.y()}, 2);
                const int rot = t.AisDynamic.Rot;
                if (std::abs(rot) > 8 && rot != -128) {
                    const QPoint flag = polar.At(45.5, rot < 1 ? -100 : -80);
                    const QLine turning(flag, far);
                    DrawWideLines(canvas, Qt::black, 1, &turning, 1);
                    Extend({flag.x(), flag.y()}, 2);
                }
            } else if (t.Status != tsTracked) {
                const QLine slash(x + 10, y - 10, x - 10, y + 10);
                DrawWideLines(canvas, Qt::black, 1, &slash, 1);
                Extend(at, 12);
            }
        }
    }

    if (selected) {
        canvas.setPen(OverlayPen(Qt::black, 1));
        for (int sx : {-1, 1})
            for (int sy : {-1, 1}) {
                const QPoint corner[3] = {{x + 20 * sx, y + 5 * sy}, {x + 20 * sx, y + 15 * sy}, {x + 10 * sx, y + 15 * sy}};
                canvas.drawPolyline(corner, 3);
            }
        ExtendDirtyRect(x - 22, y - 17, x + 22, y + 17);
    }

    if ((form->ckCpaShow != nullptr && form->ckCpaShow->isChecked() && dangerous) || (selected && cpaTicked)) {
        // Both points lie within a few miles of the ships: they are placed at the chart's scale.
        const QColor green = ColourOf(ObjectColour(3));
        const double ppnOwn = PixelsPerNmAt(OverlayPixelsPerNm, MainMapView != nullptr ? MainMapView->Centre.y : 0, OwnShipPos.y);
        const ScreenPoint o = CpaPointOnScreen(OwnShipScreen, NavRecord.Cog, NavRecord.Sog, t.Tcpa, ppnOwn, form->ChartRotation);
        DrawDottedLine(canvas, green, QLine(Qp(o), Qp(OwnShipScreen)));
        DrawDottedRing(canvas, ColourOf(ObjectColour(1)), Qp(o));
        Extend(o, 7);
        const double ppn = PixelsPerNmAt(OverlayPixelsPerNm, MainMapView != nullptr ? MainMapView->Centre.y : 0, t.Pos.y);
        const ScreenPoint q = CpaPointOnScreen(at, t.Course, t.Speed, t.Tcpa, ppn, form->ChartRotation);
        const QColor square = ColourOf(ObjectColour(1));  // still the ring's pen
        DrawDottedLine(canvas, square, QLine(q.x - 4, q.y - 4, q.x + 4, q.y - 4));
        DrawDottedLine(canvas, square, QLine(q.x + 4, q.y - 4, q.x + 4, q.y + 4));
        DrawDottedLine(canvas, square, QLine(q.x + 4, q.y + 4, q.x - 4, q.y + 4));
        DrawDottedLine(canvas, square, QLine(q.x - 4, q.y + 4, q.x - 4, q.y - 4));
        DrawDottedLine(canvas, green, QLine(Qp(q), QPoint(x, y)));
        Extend(q, 6);
    }

    if (((ais && t.TrackMode == 0) || !s.AisNames) && !nearCursor) {
        ExtendDirtyRect(x - 16, y - 16, x + 16, y + 16);
        return;
    }
    std::string_view label(t.Name, strnlen(t.Name, sizeof t.Name));
    char number[16];
    if (label.empty()) {
        const auto written = std::to_chars(number, number + sizeof number, static_cast<int>(t.TargetId));
        label = std::string_view(number, static_cast<size_t>(written.ptr - number));
    }
    const int w = PaintTextBox(form, canvas, x + 6, label, RefOf(WindowColour()), y + 6, &Labels[static_cast<size_t>(slot)]);
    ExtendDirtyRect(x - 16, y - 16, x + 6 + w + 5, y + 6 + LastTextBoxHeight + 1);
}

void PaintTarget(TForm1* form, int slot)
{
    if (form == nullptr || form->ScreenBitmap.isNull()) return;
    OverlayPixelsPerNm = CurrentPixelsPerNm(form);
    QPainter canvas(&form->ScreenBitmap);
    canvas.setFont(ChartTextFont(SetupImage.Params.ChartResolution));
    PaintTargetOn(form, canvas, slot);
}

void PaintTrailLeg(TForm1* form, int slot, ScreenPoint legEnd)
{
    if (form == nullptr || form->OverlayBitmap.isNull() || slot < 0 || slot >= kTargetSlotCount) return;
    const TTargetRecord& t = TargetTable[static_cast<size_t>(slot)];
    const bool arpa = (form->Arpa1Btn != nullptr && form->Arpa1Btn->Down()) || (form->Arpa2Btn != nullptr && form->Arpa2Btn->Down());
    const bool ais = form->AisBtn != nullptr && form->AisBtn->Down();
    if (!(t.Kind != tkAis ? arpa : ais && SetupImage.Params.AisTracks)) return;
    QPainter overlay(&form->OverlayBitmap);
    PaintLine(form, overlay, ObjectColour(t.Colour), t.ScreenPos.x, t.ScreenPos.y, legEnd.x, legEnd.y, t.TrackMode);
}
