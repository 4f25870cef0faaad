#include "platform/weather/GribGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kDegree = 3.14159265358979323846 / 180.0;
// How far outside its cell a position may be found, in the cell's own units: a cell's edge is
// straight in the plane it is seen in but may be curved on the earth (a parallel of a rotated
// grid), and positions are kept as floats.
constexpr double kCellSlack = 0.01;

double Dot(double ax, double ay, double az, double bx, double by, double bz) { return ax * bx + ay * by + az * bz; }

// Solves p = (1-s)(1-t) a + s(1-t) b + (1-s)t c + st d for (s, t): Newton's method from the
// cell's middle, which a convex or mildly bent cell reaches in a few steps.
bool InverseBilinear(const double a[2], const double b[2], const double c[2], const double d[2], const double p[2],
                     double* s, double* t)
{
    const double ex = b[0] - a[0], ey = b[1] - a[1];  // along s
    const double fx = c[0] - a[0], fy = c[1] - a[1];  // along t
    const double gx = d[0] - b[0] - c[0] + a[0], gy = d[1] - b[1] - c[1] + a[1];
    double u = 0.5, v = 0.5;
    for (int k = 0; k < 20; ++k) {
        const double rx = a[0] + u * ex + v * fx + u * v * gx - p[0];
        const double ry = a[1] + u * ey + v * fy + u * v * gy - p[1];
        const double j11 = ex + v * gx, j12 = fx + u * gx;
        const double j21 = ey + v * gy, j22 = fy + u * gy;
        const double det = j11 * j22 - j12 * j21;
        if (!(std::abs(det) > 1e-300)) return false;
        const double du = (rx * j22 - ry * j12) / det, dv = (ry * j11 - rx * j21) / det;
        u -= du;
        v -= dv;
        if (!std::isfinite(u) || !std::isfinite(v) || std::abs(u) > 1e6 || std::abs(v) > 1e6) return false;
        if (std::abs(du) + std::abs(dv) < 1e-13) break;
    }
    *s = u;
    *t = v;
    return true;
}

}  // namespace

TGribGeometry::TVec TGribGeometry::Unit(int64_t index) const
{
    const double la = lat[static_cast<size_t>(index)] * kDegree, lo = lon[static_cast<size_t>(index)] * kDegree;
    return {std::cos(la) * std::cos(lo), std::cos(la) * std::sin(lo), std::sin(la)};
}

bool TGribGeometry::Finish()
{
    const int64_t count = Count();
    if (count < 2 || lon.size() != lat.size() || rowStart.size() < 2 || rowStart.front() != 0 ||
        rowStart.back() != count || count > std::numeric_limits<int32_t>::max())
        return false;
    for (size_t r = 0; r + 1 < rowStart.size(); ++r)
        if (rowStart[r + 1] <= rowStart[r]) return false;
    for (int64_t k = 0; k < count; ++k) {
        float& la = lat[static_cast<size_t>(k)];
        float& lo = lon[static_cast<size_t>(k)];
        if (!std::isfinite(la) || !std::isfinite(lo) || std::abs(la) > 90.0f + 1e-4f) return false;
        la = std::clamp(la, -90.0f, 90.0f);
        double l = std::fmod(static_cast<double>(lo), 360.0);
        if (l >= 180.0) l -= 360.0;
        if (l < -180.0) l += 360.0;
        lo = static_cast<float>(l);
    }
    const int32_t rows = Rows();
    plain_ = true;
    for (int32_t r = 1; r < rows; ++r) plain_ = plain_ && RowLength(r) == RowLength(0);
    if (plain_ && rows < 2) return false;  // a single row has no cells

    // Measured on a middle row: a row closes when its last point lies about a step from its first.
    auto chord = [this](int64_t a, int64_t b) {
        const TVec p = Unit(a), q = Unit(b);
        return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
    };
    int32_t middle = rows / 2;
    while (middle > 0 && RowLength(middle) < 3) --middle;
    double along = 0, across = 0;
    if (RowLength(middle) >= 3) {
        const int64_t first = rowStart[middle], last = rowStart[middle + 1] - 1;
        along = chord(first, first + 1);
        closed_ = along > 0 && chord(last, first) <= 1.5 * along;
    }
    if (rows >= 2) {
        const int32_t other = middle + 1 < rows ? middle + 1 : middle - 1;
        across = chord(rowStart[middle], rowStart[other]);
    }
    spacing_ = 2.0 * std::asin(std::min(1.0, std::max(along, across) / 2.0)) / kDegree;
    return spacing_ > 0;
}

int32_t TGribGeometry::RowOf(int64_t index) const
{
    if (plain_) return static_cast<int32_t>(index / RowLength(0));
    return static_cast<int32_t>(std::upper_bound(rowStart.begin(), rowStart.end(), index) - rowStart.begin()) - 1;
}

int64_t TGribGeometry::Next(int32_t row, int64_t column, int step) const
{
    const int64_t length = RowLength(row);
    column += step;
    if (column < 0 || column >= length) {
        if (!closed_) return -1;
        column = (column % length + length) % length;
    }
    return rowStart[row] + column;
}

void TGribGeometry::BuildTree() const
{
    const int64_t count = Count();
    tree_.resize(static_cast<size_t>(count));
    axis_.assign(static_cast<size_t>(count), 0);
    for (int64_t k = 0; k < count; ++k) {
        const TVec v = Unit(k);
        tree_[static_cast<size_t>(k)] = {{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)},
                                         static_cast<int32_t>(k)};
    }
    BuildTree(0, static_cast<int32_t>(count));
}

// Each range's middle element splits it along the axis where its points spread most.
void TGribGeometry::BuildTree(int32_t lo, int32_t hi) const
{
    while (hi - lo > 1) {
        // The spread from a sample of the range: enough to choose the axis.
        float low[3] = {2, 2, 2}, high[3] = {-2, -2, -2};
        const int32_t step = std::max<int32_t>(1, (hi - lo) / 64);
        for (int32_t k = lo; k < hi; k += step)
            for (int a = 0; a < 3; ++a) {
                low[a] = std::min(low[a], tree_[k].at[a]);
                high[a] = std::max(high[a], tree_[k].at[a]);
            }
        int axis = 0;
        for (int a = 1; a < 3; ++a)
            if (high[a] - low[a] > high[axis] - low[axis]) axis = a;
        const int32_t mid = lo + (hi - lo) / 2;
        std::nth_element(tree_.begin() + lo, tree_.begin() + mid, tree_.begin() + hi,
                         [axis](const TNode& p, const TNode& q) { return p.at[axis] < q.at[axis]; });
        axis_[mid] = static_cast<uint8_t>(axis);
        BuildTree(lo, mid);
        lo = mid + 1;
    }
}

void TGribGeometry::Search(int32_t lo, int32_t hi, const float* q, int32_t* best, float* bestDistance) const
{
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const float* p = tree_[mid].at;
        const float d = (p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]);
        if (d < *bestDistance) {
            *bestDistance = d;
            *best = tree_[mid].index;
        }
        if (hi - lo == 1) return;
        const float diff = q[axis_[mid]] - p[axis_[mid]];
        if (diff < 0) {
            Search(lo, mid, q, best, bestDistance);
            if (diff * diff >= *bestDistance) return;
            lo = mid + 1;
        } else {
            Search(mid + 1, hi, q, best, bestDistance);
            if (diff * diff >= *bestDistance) return;
            hi = mid;
        }
    }
}

int64_t TGribGeometry::Nearest(const TVec& p) const
{
    std::call_once(treeOnce_, [this] { BuildTree(); });
    const float q[3] = {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
    int32_t best = -1;
    float distance = std::numeric_limits<float>::infinity();
    Search(0, static_cast<int32_t>(tree_.size()), q, &best, &distance);
    return best;
}

// Walks along the row from a guess while the points come nearer.
int64_t TGribGeometry::NearestInRow(int32_t row, const TVec& p, int64_t guess) const
{
    const int64_t length = RowLength(row);
    int64_t column = std::clamp<int64_t>(guess, 0, length - 1);
    auto distance = [&](int64_t c) {
        const TVec q = Unit(rowStart[row] + c);
        return (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y) + (q.z - p.z) * (q.z - p.z);
    };
    double here = distance(column);
    for (int64_t steps = 0; steps < length; ++steps) {
        bool moved = false;
        for (int step : {1, -1}) {
            const int64_t next = Next(row, column, step);
            if (next < 0) continue;
            const double there = distance(next - rowStart[row]);
            if (there < here) {
                here = there;
                column = next - rowStart[row];
                moved = true;
                break;
            }
        }
        if (!moved) break;
    }
    return column;
}

bool TGribGeometry::Locate(double latDeg, double lonDeg, TGribCorners* out) const
{
    if (!out || !std::isfinite(latDeg) || !std::isfinite(lonDeg) || std::abs(latDeg) > 90) return false;
    const double la = latDeg * kDegree, lo = lonDeg * kDegree;
    const TVec p{std::cos(la) * std::cos(lo), std::cos(la) * std::sin(lo), std::sin(la)};
    const int64_t nearest = Nearest(p);
    if (nearest < 0) return false;
    const TVec n = Unit(nearest);
    // Farther than a few steps from every point: outside.
    const double reach = 2.0 * std::sin(std::min(90.0, 3.0 * spacing_) * kDegree / 2.0);
    if ((n.x - p.x) * (n.x - p.x) + (n.y - p.y) * (n.y - p.y) + (n.z - p.z) * (n.z - p.z) > reach * reach) return false;
    const int32_t row = RowOf(nearest);
    const int64_t column = nearest - rowStart[row];
    if (!plain_) return LocateBetweenRows(row, column, p, latDeg, lonDeg, out);

    // The cells of four round the nearest point, seen in a plane that touches the earth there. Away from
    // the poles it is the plate carree scaled at that latitude, where a latitude/longitude cell
    // is a rectangle and its values exactly bilinear in latitude and longitude; any other small
    // cell is near enough a parallelogram in it. Near a pole: the gnomonic view, where great
    // circles stay straight.
    const double nearLat = lat[static_cast<size_t>(nearest)], nearLon = lon[static_cast<size_t>(nearest)];
    const bool polar = std::abs(nearLat) > 75;
    const double stretch = std::cos(nearLat * kDegree);
    TVec e{-n.y, n.x, 0};
    double length = std::sqrt(e.x * e.x + e.y * e.y);
    if (length < 1e-9) e = {1, 0, 0}, length = 1;  // at a pole
    e = {e.x / length, e.y / length, e.z / length};
    const TVec f{n.y * e.z - n.z * e.y, n.z * e.x - n.x * e.z, n.x * e.y - n.y * e.x};
    auto plane = [&](double la, double lo, double out2[2]) {
        if (!polar) {
            const double dl = std::remainder(lo - nearLon, 360.0);
            if (std::abs(dl) > 60) return false;
            out2[0] = dl * stretch;
            out2[1] = la - nearLat;
            return true;
        }
        const double c = std::cos(la * kDegree);
        const TVec v{c * std::cos(lo * kDegree), c * std::sin(lo * kDegree), std::sin(la * kDegree)};
        const double d = Dot(v.x, v.y, v.z, n.x, n.y, n.z);
        if (d < 0.2) return false;
        out2[0] = Dot(v.x, v.y, v.z, e.x, e.y, e.z) / d;
        out2[1] = Dot(v.x, v.y, v.z, f.x, f.y, f.z) / d;
        return true;
    };
    auto at = [&](int64_t k, double out2[2]) { return plane(lat[static_cast<size_t>(k)], lon[static_cast<size_t>(k)], out2); };
    double target[2];
    if (!plane(latDeg, lonDeg, target)) return false;

    for (int dr : {1, -1}) {
        const int32_t other = row + dr;
        if (other < 0 || other >= Rows()) continue;
        for (int d : {-1, 0}) {
            const int64_t a0 = Next(row, column, d), a1 = a0 < 0 ? -1 : Next(row, a0 - rowStart[row], 1);
            const int64_t b0 = Next(other, column, d), b1 = b0 < 0 ? -1 : Next(other, b0 - rowStart[other], 1);
            if (a0 < 0 || a1 < 0 || b0 < 0 || b1 < 0) continue;
            double c[4][2];
            if (!at(a0, c[0]) || !at(a1, c[1]) || !at(b0, c[2]) || !at(b1, c[3])) continue;
            double s = 0, t = 0;
            if (!InverseBilinear(c[0], c[1], c[2], c[3], target, &s, &t)) continue;
            if (s < -kCellSlack || s > 1 + kCellSlack || t < -kCellSlack || t > 1 + kCellSlack) continue;
            s = std::clamp(s, 0.0, 1.0);
            t = std::clamp(t, 0.0, 1.0);
            *out = {{a0, a1, b0, b1}, {(1 - s) * (1 - t), s * (1 - t), (1 - s) * t, s * t}};
            return true;
        }
    }
    return false;
}

// Rows of their own lengths have no cells of four points: two neighbouring points of one row may
// face points of the other that lie well apart. The value is linear along each of the two rows
// around the position, at the position's longitude, and then linear in latitude from the one row
// to the other. Seen in longitude and latitude, where such rows are straight (also round a pole).
bool TGribGeometry::LocateBetweenRows(int32_t row, int64_t column, const TVec& p, double latDeg, double lonDeg,
                                      TGribCorners* out) const
{
    auto at = [&](int64_t k, double xy[2]) {
        xy[0] = std::remainder(lon[static_cast<size_t>(k)] - lonDeg, 360.0);
        xy[1] = lat[static_cast<size_t>(k)] - latDeg;
    };
    struct TAlong {
        int64_t first = -1, second = -1;
        double s = 0;            // from the first point to the second
        double point[2] = {};    // where the row passes the position
        double direction[2] = {};
    };
    // The stretch of row r next to column c that passes the position.
    auto along = [&](int32_t r, int64_t c, TAlong* found) {
        for (int d : {-1, 0}) {
            const int64_t a = Next(r, c, d), b = a < 0 ? -1 : Next(r, a - rowStart[r], 1);
            if (a < 0 || b < 0) continue;
            double pa[2], pb[2];
            at(a, pa);
            at(b, pb);
            const double ex = pb[0] - pa[0], ey = pb[1] - pa[1], length2 = ex * ex + ey * ey;
            if (!(length2 > 0)) continue;
            const double s = -(pa[0] * ex + pa[1] * ey) / length2;  // the position is the origin
            if (s < -kCellSlack || s > 1 + kCellSlack) continue;
            found->first = a;
            found->second = b;
            found->s = std::clamp(s, 0.0, 1.0);
            found->point[0] = pa[0] + found->s * ex;
            found->point[1] = pa[1] + found->s * ey;
            found->direction[0] = ex;
            found->direction[1] = ey;
            return true;
        }
        return false;
    };
    TAlong here;
    if (!along(row, column, &here)) return false;
    for (int dr : {1, -1}) {
        const int32_t other = row + dr;
        if (other < 0 || other >= Rows()) continue;
        TAlong there;
        const int64_t guess = (column * RowLength(other) + RowLength(row) / 2) / RowLength(row);
        if (!along(other, NearestInRow(other, p, guess), &there)) continue;
        // Across the rows: the share of the way from this row's line to the other's.
        const double nx = -here.direction[1], ny = here.direction[0];
        const double gap = (there.point[0] - here.point[0]) * nx + (there.point[1] - here.point[1]) * ny;
        if (!(std::abs(gap) > 0)) continue;
        const double t = -(here.point[0] * nx + here.point[1] * ny) / gap;
        if (t < -kCellSlack || t > 1 + kCellSlack) continue;
        const double u = std::clamp(t, 0.0, 1.0);
        *out = {{here.first, here.second, there.first, there.second},
                {(1 - here.s) * (1 - u), here.s * (1 - u), (1 - there.s) * u, there.s * u}};
        return true;
    }
    return false;
}

void TGribGeometry::ForEachCell(const std::function<void(const int64_t* corners, int count)>& visit) const
{
    const int32_t rows = Rows();
    if (plain_) {
        const int64_t length = RowLength(0);
        const int64_t columns = closed_ ? length : length - 1;
        for (int32_t r = 0; r + 1 < rows; ++r)
            for (int64_t c = 0; c < columns; ++c) {
                const int64_t a = rowStart[r] + c, b = rowStart[r] + (c + 1) % length;
                const int64_t cell[4] = {a, b, b + length, a + length};
                visit(cell, 4);
            }
        return;
    }
    std::call_once(trianglesOnce_, [this] { BuildTriangles(); });
    int64_t cell[3];
    for (size_t k = 0; k + 2 < triangles_.size(); k += 3) {
        cell[0] = triangles_[k], cell[1] = triangles_[k + 1], cell[2] = triangles_[k + 2];
        visit(cell, 3);
    }
}

// Between two rows of their own lengths: triangles, each step taking the shorter diagonal.
void TGribGeometry::BuildTriangles() const
{
    auto distance = [this](int64_t a, int64_t b) {
        const TVec p = Unit(a), q = Unit(b);
        return (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z);
    };
    for (int32_t r = 0; r + 1 < Rows(); ++r) {
        const int64_t n = RowLength(r), m = RowLength(r + 1), a0 = rowStart[r], b0 = rowStart[r + 1];
        int64_t a = 0, b = 0;
        if (closed_) {
            double best = distance(a0, b0);
            for (int64_t k = 1; k < m; ++k)
                if (const double d = distance(a0, b0 + k); d < best) best = d, b = k;
        }
        const int64_t stepsA = closed_ ? n : n - 1, stepsB = closed_ ? m : m - 1;
        int64_t doneA = 0, doneB = 0;
        while (doneA < stepsA || doneB < stepsB) {
            const int64_t ai = a0 + a % n, an = a0 + (a + 1) % n, bi = b0 + b % m, bn = b0 + (b + 1) % m;
            const bool takeA = doneB == stepsB || (doneA < stepsA && distance(an, bi) <= distance(ai, bn));
            const int64_t third = takeA ? an : bn;
            for (int64_t k : {ai, third, bi}) triangles_.push_back(static_cast<int32_t>(k));
            if (takeA) ++a, ++doneA;
            else ++b, ++doneB;
        }
    }
}

bool TGribGeometry::OnEdge(int64_t index) const
{
    const int32_t row = RowOf(index);
    if (row == 0 || row == Rows() - 1) return true;
    const int64_t column = index - rowStart[row];
    return !closed_ && (column == 0 || column == RowLength(row) - 1);
}

double TGribGeometry::XAxisAngle(int64_t index) const
{
    const int32_t row = RowOf(index);
    const int64_t column = index - rowStart[row];
    int64_t before = Next(row, column, -1), after = Next(row, column, 1);
    if (before < 0) before = index;
    if (after < 0) after = index;
    if (before == after) return 0;
    const TVec p = Unit(before), q = Unit(after);
    const double la = lat[static_cast<size_t>(index)] * kDegree, lo = lon[static_cast<size_t>(index)] * kDegree;
    const double dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
    const double east = -std::sin(lo) * dx + std::cos(lo) * dy;
    const double north = -std::sin(la) * std::cos(lo) * dx - std::sin(la) * std::sin(lo) * dy + std::cos(la) * dz;
    const double along = std::atan2(north, east);
    constexpr double kQuarter = 3.14159265358979323846 / 2;
    switch (rowAxis) {
    case -1: return along + 2 * kQuarter;
    case 2: return along - kQuarter;
    case -2: return along + kQuarter;
    default: return along;
    }
}

namespace {

// The corners' values by their weights. Near a hole the corners with values carry it, as long as
// they hold at least half the weight (the position is nearer them than the hole); a direction in
// degrees goes by its unit vector, so that 350 and 10 make 0, not 180.
double Weighted(const TGribGrid& grid, double lat, double lon, bool direction)
{
    TGribCorners corners;
    if (!grid.geometry || grid.values.size() != static_cast<size_t>(grid.geometry->Count()) ||
        !grid.geometry->Locate(lat, lon, &corners))
        return kNaN;
    double sum = 0, east = 0, north = 0, weight = 0;
    for (int k = 0; k < 4; ++k) {
        const double w = corners.weight[k];
        const double v = grid.values[static_cast<size_t>(corners.index[k])];
        if (w <= 1e-9 || std::isnan(v)) continue;
        sum += v * w;
        east += std::sin(v * kDegree) * w;
        north += std::cos(v * kDegree) * w;
        weight += w;
    }
    if (weight < 0.5) return kNaN;
    if (!direction) return sum / weight;
    const double degrees = std::atan2(east, north) / kDegree;
    return degrees < 0 ? degrees + 360 : degrees;
}

}  // namespace

double TGribGrid::ValueAt(double lat, double lon) const { return Weighted(*this, lat, lon, false); }

double TGribGrid::DirectionAt(double lat, double lon) const { return Weighted(*this, lat, lon, true); }
