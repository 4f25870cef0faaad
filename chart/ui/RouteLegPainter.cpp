// One leg of the route in memory: the line with its direction arrow, the lane lines of the leg
// being steered, and the wheel-over line at the waypoint steered to.
#include <QPainter>

#include <cmath>

#include "chart/OverlayGeometry.h"
#include "chart/ui/OverlayPainters.h"
#include "chart/ui/OverlaySupport.h"
#include "core/NavHelpers.h"
#include "core/SetupImage.h"
#include "core/ui/Unit1.h"
#include "userdata/WaypointTable.h"

namespace {
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
}

// Uses the pen already set on the canvas, so the head matches the line drawn before it.
void PaintArrowHead(QPainter& canvas, int x, int y, double angle)
{
    const std::array<ScreenPoint, 2> ends = ArrowHeadEnds(x, y, angle);
    canvas.drawLine(x, y, ends[0].x, ends[0].y);
    canvas.drawLine(x, y, ends[1].x, ends[1].y);
}

// Leg n runs from waypoint n to n + 1. The Screen and LegCourse values must be current;
// PaintStaticOverlay works them out before it draws the route.
void PaintRouteLeg(TForm1* form, QPainter& canvas, int leg, bool lanes)
{
    if (form == nullptr || leg < 0 || leg + 1 >= kWaypointTableSize) return;
    TWaypoint& from = WaypointTable[static_cast<size_t>(leg)];
    const TWaypoint& to = WaypointTable[static_cast<size_t>(leg + 1)];
    const ScreenPoint a = from.Screen, b = to.Screen;
    // An end at exactly 0,0 counts as not placed, and a leg of no length has no direction for the
    // arrow.
    if (b == ScreenPoint{0, 0} || b == a) return;
    const TSetupParams& s = SetupImage.Params;
    const int width = s.RouteLegs ? 2 : 1;
    const QPen legPen = OverlayPen(ColourOf(ObjectColour(2)), width);
    const double lane = s.WaypointLane * 0.01;
    from.TurnStart = from.Pos;

    canvas.setPen(legPen);
    canvas.drawLine(a.x, a.y, b.x, b.y);
    // The angle runs clockwise from screen up, with y growing downwards: a leg going straight
    // right gives atan2(dx, 0), or 90 degrees.
    PaintArrowHead(canvas, (a.x + b.x) / 2, (a.y + b.y) / 2, std::atan2(static_cast<double>(b.x - a.x), static_cast<double>(a.y - b.y)));

    // The wheel-over line needs the leg arriving at the waypoint: the first waypoint has none.
    if (RouteMode == kRouteModeFollowing && leg == CurrentWaypoint && s.WheelOver >= 0 && leg >= 1) {
        const double courseIn = WaypointTable[static_cast<size_t>(leg - 1)].LegCourse;
        const double courseOut = from.LegCourse;
        GeoPoint q;
        // Steps back from the waypoint against the arriving course: a course of 90 and a WheelOver
        // of 30 put q 0.30 away on 270.
        DirPosComputation_f(&from.TurnStart, &q, static_cast<float>((courseIn + 180.0) * kDegToRad), static_cast<float>(s.WheelOver * 0.01), 0);
        const double h = WheelOverHalfLength(lane, courseIn, courseOut);
        // The line runs through q parallel to the departing leg, h to each side; a half-length of
        // 1.0 or more draws none.
        if (h < 1.0) {
            GeoPoint ahead, behind;
            DirPosComputation_f(&q, &ahead, static_cast<float>(courseOut * kDegToRad), static_cast<float>(h), 0);
            DirPosComputation_f(&q, &behind, static_cast<float>((courseOut + 180.0) * kDegToRad), static_cast<float>(h), 0);
            ScreenPoint p1, p2;
            if (GeoToChart(form, ahead, &p1) && GeoToChart(form, behind, &p2)) {
                canvas.setPen(legPen);
                canvas.drawLine(Qp(p1), Qp(p2));
            }
        }
    }

    int margin = 1;
    if (lanes && s.AlarmXte) {
        canvas.setPen(OverlayPen(ColourOf(ObjectColour(3)), width));
        double angle = from.LegCourse * kDegToRad;
        if (form->ChartRotation != 0) angle -= form->ChartRotation * kDegToRad;
        const double reach = lane * CurrentPixelsPerNm(form);
        // Cosine and sine of the course give the offset square to the leg. A WaypointLane of 10 at
        // 200 pixels per mile is a reach of 20; on course 0 the lines lie 20 pixels right and
        // left.
        const auto ox = static_cast<int>(std::cos(angle) * reach), oy = static_cast<int>(std::sin(angle) * reach);
        if (ox != 0 || oy != 0) {
            canvas.drawLine(a.x + ox, a.y + oy, b.x + ox, b.y + oy);
            canvas.drawLine(a.x - ox, a.y - oy, b.x - ox, b.y - oy);
        }
        // The dirty area must take in the lane lines too: a reach of 20 gives a margin of 40.
        margin = static_cast<int>(reach) + 20;
    }
    ExtendDirtyRect(a.x - margin, a.y - margin, a.x + margin, a.y + margin);
    ExtendDirtyRect(b.x - margin, b.y - margin, b.x + margin, b.y + margin);
}
