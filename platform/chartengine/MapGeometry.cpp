// Geometry in map units and cell-local metres.
#include "platform/chartengine/MapGeometry.h"

#include "platform/chartengine/ChartTypes.h"
#include "platform/chartengine/Projection.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.14159265358979323846;

int64_t LonOffset(int32_t lon, int32_t from)
{
    return static_cast<int32_t>(static_cast<uint32_t>(lon) - static_cast<uint32_t>(from));
}

bool SegmentsCross(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy)
{
    auto side = [](double px, double py, double qx, double qy, double rx, double ry) {
        const double v = (qx - px) * (ry - py) - (qy - py) * (rx - px);
        return (v > 0) - (v < 0);
    };
    const int d1 = side(ax, ay, bx, by, cx, cy), d2 = side(ax, ay, bx, by, dx, dy);
    const int d3 = side(cx, cy, dx, dy, ax, ay), d4 = side(cx, cy, dx, dy, bx, by);
    if (d1 != d2 && d3 != d4)
        return true;
    auto on = [](double px, double py, double qx, double qy, double rx, double ry) {
        return std::min(px, qx) <= rx && rx <= std::max(px, qx) && std::min(py, qy) <= ry && ry <= std::max(py, qy);
    };
    return (d1 == 0 && on(ax, ay, bx, by, cx, cy)) || (d2 == 0 && on(ax, ay, bx, by, dx, dy)) ||
           (d3 == 0 && on(cx, cy, dx, dy, ax, ay)) || (d4 == 0 && on(cx, cy, dx, dy, bx, by));
}

double SegmentDistance(double px, double py, double ax, double ay, double bx, double by)
{
    const double vx = bx - ax, vy = by - ay;
    const double len2 = vx * vx + vy * vy;
    double t = len2 > 0 ? ((px - ax) * vx + (py - ay) * vy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (ax + t * vx), py - (ay + t * vy));
}

}  // namespace

bool LongitudeInRange(int32_t lon, int32_t west, int32_t east)
{
    const uint32_t width = static_cast<uint32_t>(east) - static_cast<uint32_t>(west);
    return static_cast<uint32_t>(lon) - static_cast<uint32_t>(west) <= width;
}

bool RectsMeet(const GeoRect& a, const GeoRect& b)
{
    if (a.south > b.north || b.south > a.north)
        return false;
    return LongitudeInRange(a.west, b.west, b.east) || LongitudeInRange(b.west, a.west, a.east);
}

bool PointInRings(const std::vector<MapRing>& rings, const GeoPoint& point)
{
    bool inside = false;
    for (const MapRing& ring : rings) {
        const size_t n = ring.size();
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            const double xi = static_cast<double>(LonOffset(ring[i].x, point.x)), yi = ring[i].y - static_cast<double>(point.y);
            const double xj = static_cast<double>(LonOffset(ring[j].x, point.x)), yj = ring[j].y - static_cast<double>(point.y);
            if ((yi > 0) != (yj > 0)) {
                const double x = xi + (0 - yi) * (xj - xi) / (yj - yi);
                if (x > 0)
                    inside = !inside;
            }
        }
    }
    return inside;
}

bool RectMeetsRings(const std::vector<MapRing>& rings, const GeoRect& rect)
{
    const GeoPoint corners[4] = {{rect.west, rect.south}, {rect.east, rect.south}, {rect.east, rect.north}, {rect.west, rect.north}};
    for (const GeoPoint& c : corners)
        if (PointInRings(rings, c))
            return true;
    // Offsets from the rectangle's west edge, so the rectangle is [0, width] in x.
    const double width = static_cast<double>(static_cast<uint32_t>(rect.east) - static_cast<uint32_t>(rect.west));
    auto rx = [&](int32_t lon) {
        double d = static_cast<double>(LonOffset(lon, rect.west));
        return d;
    };
    for (const MapRing& ring : rings) {
        const size_t n = ring.size();
        for (size_t i = 0; i < n; ++i) {
            const double x = rx(ring[i].x);
            if (x >= 0 && x <= width && ring[i].y >= rect.south && ring[i].y <= rect.north)
                return true;
        }
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            const double ax = rx(ring[j].x), ay = ring[j].y, bx = rx(ring[i].x), by = ring[i].y;
            const double s = rect.south, nn = rect.north;
            if (SegmentsCross(ax, ay, bx, by, 0, s, width, s) || SegmentsCross(ax, ay, bx, by, width, s, width, nn) ||
                SegmentsCross(ax, ay, bx, by, width, nn, 0, nn) || SegmentsCross(ax, ay, bx, by, 0, nn, 0, s))
                return true;
        }
    }
    return false;
}

std::vector<CellBox> LocalBoxes(const ParsedCell& cell, const GeoRect& rect)
{
    const double y0 = MercatorNorthing(nrm2rad(std::min(rect.south, rect.north))) - cell.originY;
    const double y1 = MercatorNorthing(nrm2rad(std::max(rect.south, rect.north))) - cell.originY;
    const double turn = 2 * kPi * kWgs84A;
    const double widthUnits = static_cast<double>(static_cast<uint32_t>(rect.east) - static_cast<uint32_t>(rect.west));
    if (widthUnits >= 4294967294.0 - 4)  // the whole world
        return {{-turn, y0, turn, y1}};
    const double width = widthUnits / 4294967296.0 * turn;
    double x0 = std::remainder(nrm2rad(rect.west) - cell.originLon, 2 * kPi) * kWgs84A;
    const double x1 = x0 + width;
    std::vector<CellBox> out{{x0, y0, x1, y1}};
    // Cell-local x lies within half a turn of the cell's origin: a box reaching past it has its
    // other end a turn away.
    if (x1 > turn / 2)
        out.push_back({x0 - turn, y0, x1 - turn, y1});
    return out;
}

bool PointInFeatureRings(const ParsedCell& cell, const CellFeature& f, double x, double y)
{
    bool inside = false;
    for (uint32_t p = 0; p < f.partCount; ++p) {
        const CellPart& part = cell.parts[f.firstPart + p];
        const double* xy = &cell.xy[2 * part.first];
        for (uint32_t i = 0, j = part.count - 1; i < part.count; j = i++) {
            const double xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
            if ((yi > y) != (yj > y) && x < xi + (y - yi) * (xj - xi) / (yj - yi))
                inside = !inside;
        }
    }
    return inside;
}

bool FeatureNear(const ParsedCell& cell, const CellFeature& f, double x, double y, double tolerance)
{
    if (f.kind == kGeometryArea && PointInFeatureRings(cell, f, x, y))
        return true;
    for (uint32_t p = 0; p < f.partCount; ++p) {
        const CellPart& part = cell.parts[f.firstPart + p];
        const double* xy = &cell.xy[2 * part.first];
        if (f.kind == kGeometryPoint || f.kind == kGeometrySoundings || part.count == 1) {
            for (uint32_t i = 0; i < part.count; ++i)
                if (std::fabs(xy[2 * i] - x) <= tolerance && std::fabs(xy[2 * i + 1] - y) <= tolerance)
                    return true;
            continue;
        }
        for (uint32_t i = 1; i < part.count; ++i)
            if (SegmentDistance(x, y, xy[2 * i - 2], xy[2 * i - 1], xy[2 * i], xy[2 * i + 1]) <= tolerance)
                return true;
    }
    return false;
}

bool PointInPolygon(const std::vector<double>& polygon, double x, double y)
{
    bool inside = false;
    const size_t n = polygon.size() / 2;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const double xi = polygon[2 * i], yi = polygon[2 * i + 1], xj = polygon[2 * j], yj = polygon[2 * j + 1];
        if ((yi > y) != (yj > y) && x < xi + (y - yi) * (xj - xi) / (yj - yi))
            inside = !inside;
    }
    return inside;
}

bool FeatureMeetsPolygon(const ParsedCell& cell, const CellFeature& f, const std::vector<double>& polygon, double rx,
                         double ry, double shallowerThan, double* distance)
{
    bool hit = false;
    double best = std::numeric_limits<double>::infinity();
    auto consider = [&](double x, double y) { best = std::min(best, std::hypot(x - rx, y - ry)); };
    const size_t n = polygon.size() / 2;
    for (uint32_t p = 0; p < f.partCount; ++p) {
        const CellPart& part = cell.parts[f.firstPart + p];
        const double* xy = &cell.xy[2 * part.first];
        for (uint32_t i = 0; i < part.count; ++i) {
            if (f.kind == kGeometrySoundings && !(cell.depth[part.first + i] < shallowerThan))
                continue;
            if (PointInPolygon(polygon, xy[2 * i], xy[2 * i + 1])) {
                hit = true;
                consider(xy[2 * i], xy[2 * i + 1]);
            }
        }
        if (f.kind != kGeometryLine && f.kind != kGeometryArea)
            continue;
        // Edges of the feature crossing edges of the polygon.
        const uint32_t segments = f.kind == kGeometryArea ? part.count : (part.count ? part.count - 1 : 0);
        for (uint32_t i = 0; i < segments && !hit; ++i) {
            const uint32_t k = (i + 1) % part.count;
            for (size_t a = 0, b = n - 1; a < n; b = a++)
                if (SegmentsCross(xy[2 * i], xy[2 * i + 1], xy[2 * k], xy[2 * k + 1], polygon[2 * b], polygon[2 * b + 1],
                                  polygon[2 * a], polygon[2 * a + 1])) {
                    hit = true;
                    consider(xy[2 * i], xy[2 * i + 1]);
                    break;
                }
        }
    }
    if (f.kind == kGeometryArea) {
        if (PointInFeatureRings(cell, f, rx, ry)) {
            hit = hit || PointInPolygon(polygon, rx, ry);
            best = 0;
        }
        for (size_t a = 0; a < n && !hit; ++a)
            if (PointInFeatureRings(cell, f, polygon[2 * a], polygon[2 * a + 1])) {
                hit = true;
                consider(polygon[2 * a], polygon[2 * a + 1]);
            }
    }
    if (distance)
        *distance = std::isfinite(best) ? best : 0;
    return hit;
}

bool ClipSegmentToBox(double x, double y, double dx, double dy, double left, double low, double right, double high,
                      double* t0, double* t1)
{
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x - left, right - x, y - low, high - y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0)
            *t0 = std::max(*t0, r);
        else
            *t1 = std::min(*t1, r);
        if (*t0 > *t1)
            return false;
    }
    return true;
}
