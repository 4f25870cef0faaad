// One radar, sonar, simulated or AIS target on the screen bitmap: the newest part of its trail, its
// vector, its symbol, the selection brackets, the closest-approach points and its label.
#include <QCheckBox>
#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "chart/ClickState.h"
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

QPoint Polar(int x, int y, double r, double angleDeg)
{
    const double a = angleDeg * kDegToRad;
    return {static_cast<int>(x + std::cos(a) * r + 0.5), static_cast<int>(y + std::sin(a) * r + 0.5)};
}

// The closest-approach point of a ship: along its course at its speed for the TCPA; behind it when
// the TCPA lies in the past.
GeoPoint CpaPoint(GeoPoint from, float courseDeg, float speedKnots, float tcpaMinutes)
{
    double distance = static_cast<double>(speedKnots) * tcpaMinutes / 60.0;
    double course = courseDeg;
    if (distance < 0) {
        distance = -distance;
        course += 180.0;
    }
    GeoPoint at;
    DirPosComputation(&from, &at, course * kDegToRad, distance, 0);
    return at;
}

}  // namespace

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
        canvas.setPen(OverlayPen(ColourOf(trailColour), t.TrackMode));
        const int stop = std::max(1, nearCursor ? 0 : std::clamp<int>(t.TrailFirst, 0, kTrailLength));
        for (int k = count - 1; k >= stop; --k) {
            canvas.drawLine(Qp(t.TrailScreen[static_cast<size_t>(k)]), Qp(t.TrailScreen[static_cast<size_t>(k - 1)]));
            Extend(t.TrailScreen[static_cast<size_t>(k)], 2);
            Extend(t.TrailScreen[static_cast<size_t>(k - 1)], 2);
        }
        if (count > 0) {
            const ScreenPoint newest = t.TrailScreen[static_cast<size_t>(count - 1)];
            PaintLine(form, canvas, trailColour, x, y, newest.x, newest.y, t.TrackMode);
            Extend(newest, 2);
        }
    }

    // Speed vector.
    double d = 0.1 * s.VectorLength;
    if (s.VectorInMinutes) d *= t.Speed / 6.0;
    if (!(ais && t.TrackMode == 0 && !selected)) {
        GeoPoint end;
        DirPosComputation_f(&t.Pos, &end, static_cast<float>(t.Course * kDegToRad), static_cast<float>(d), 0);
        ScreenPoint e;
        if (GeoToChart(form, end, &e)) {
            PaintLine(form, canvas, ObjectColour(3), e.x, e.y, x, y, 2);
            Extend(e, 2);
            Extend(at, 2);
        }
    }

    uint32_t colour = ObjectColour(1);
    if (t.Kind == 1) colour = ObjectColour(2);
    if (t.Kind == tkSonar) colour = ObjectColour(7);
    if (t.Kind == tkSimulated) colour = ObjectColour(6);

    if (t.Kind > 0) ComputeCpaTcpa(OwnShipPos, NavRecord.Cog, NavRecord.Sog, t.Pos, t.Course, t.Speed, &t.Tcpa, &t.Cpa);
    const bool dangerous = TargetIsDangerous(t.Cpa, t.Tcpa, t.Range, s.CpaDistance, s.CpaTime);
    const int pulse = dangerous ? (TargetBlinkPhase ? -1 : 1) : 0;

    if (!ais) {
        canvas.setPen(OverlayPen(ColourOf(colour), 4 + pulse));
        if (t.Status == tsTracked) {
            canvas.drawRect(x - 4, y - 4, 9, 9);
        } else {
            const QPoint inner[5] = {{x - 5, y}, {x, y + 8}, {x + 5, y}, {x, y - 8}, {x - 5, y}};
            canvas.drawPolyline(inner, 5);
            canvas.setPen(OverlayPen(ColourOf(colour), 1));
            const QPoint outer[5] = {{x - 5, y}, {x, y + 10}, {x + 7, y}, {x, y - 10}, {x - 7, y}};
            canvas.drawPolyline(outer, 5);
        }
    } else {
        canvas.setPen(OverlayPen(ColourOf(colour), (t.TrackMode != 0 ? 3 : 1) + pulse));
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
            canvas.drawPolyline(hull, 6);
        } else {
            const double turn = heading - form->ChartRotation;
            const QPoint tip = Polar(x, y, 14, -90 + turn);
            const QPoint triangle[4] = {tip, Polar(x, y, 7, 45 + turn), Polar(x, y, 7, 135 + turn), tip};
            canvas.drawPolyline(triangle, 4);
            for (const QPoint& p : triangle) Extend({p.x(), p.y()}, 4);
            if (t.Status == tsTracked && (t.TrackMode != 0 || selected)) {
                canvas.setPen(OverlayPen(Qt::black, 1));
                const QPoint far = Polar(x, y, 45, -90 + turn);
                canvas.drawLine(far, tip);
                Extend({far.x(), far.y()}, 2);
                const int rot = t.AisDynamic.Rot;
                if (std::abs(rot) > 8 && rot != -128) {
                    const QPoint flag = Polar(x, y, 45.5, (rot < 1 ? -100 : -80) + turn);
                    canvas.drawLine(flag, far);
                    Extend({flag.x(), flag.y()}, 2);
                }
            } else if (t.Status != tsTracked) {
                canvas.setPen(OverlayPen(Qt::black, 1));
                canvas.drawLine(x + 10, y - 10, x - 10, y + 10);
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
        const GeoPoint own = CpaPoint(OwnShipPos, NavRecord.Cog, NavRecord.Sog, t.Tcpa);
        ScreenPoint o;
        if (GeoToChart(form, own, &o)) {
            canvas.setPen(OverlayPen(ColourOf(ObjectColour(3)), 1, Qt::DotLine));
            canvas.drawLine(Qp(o), Qp(OwnShipScreen));
            canvas.setPen(OverlayPen(ColourOf(ObjectColour(1)), 2, Qt::DotLine));
            canvas.drawEllipse(Qp(o), 5, 5);
            Extend(o, 7);
        }
        const GeoPoint other = CpaPoint(t.Pos, t.Course, t.Speed, t.Tcpa);
        ScreenPoint q;
        if (GeoToChart(form, other, &q)) {
            canvas.drawRect(q.x - 4, q.y - 4, 8, 8);
            canvas.setPen(OverlayPen(ColourOf(ObjectColour(3)), 1, Qt::DotLine));
            canvas.drawLine(Qp(q), QPoint(x, y));
            Extend(q, 6);
        }
    }

    if (((ais && t.TrackMode == 0) || !s.AisNames) && !nearCursor) {
        ExtendDirtyRect(x - 16, y - 16, x + 16, y + 16);
        return;
    }
    std::string label(t.Name, strnlen(t.Name, sizeof t.Name));
    if (label.empty()) {
        char number[16];
        std::snprintf(number, sizeof number, "%d", static_cast<int>(t.TargetId));
        label = number;
    }
    const int w = PaintTextBox(form, canvas, x + 6, label, RefOf(WindowColour()), y + 6);
    ExtendDirtyRect(x - 16, y - 16, x + 6 + w + 5, y + 6 + QFontMetrics(canvas.font()).height() + 1);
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
