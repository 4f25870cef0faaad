#include "relief/M3DGen/SurfaceTriangulation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <utility>

namespace {

// cross(q - p, r - p): above 0 when p, q, r turn counter-clockwise; 0 when rounding could have
// changed the sign.
double OrientValue(const double* p, const double* q, const double* r)
{
    const double left = (q[0] - p[0]) * (r[1] - p[1]);
    const double right = (q[1] - p[1]) * (r[0] - p[0]);
    const double d = left - right;
    return std::fabs(d) >= 3.3306690738754716e-16 * (std::fabs(left) + std::fabs(right)) ? d : 0.0;
}

// Clockwise turn; the three rotations differ only in rounding, so an unsure sign is asked again.
bool Clockwise(const double* p, const double* q, const double* r)
{
    double s = OrientValue(p, q, r);
    if (s == 0) s = OrientValue(q, r, p);
    if (s == 0) s = OrientValue(r, p, q);
    return s < 0;
}

// True when d lies inside the circle through the counter-clockwise triangle a, b, c.
bool InCircle(const double* a, const double* b, const double* c, const double* d)
{
    const double ax = a[0] - d[0], ay = a[1] - d[1];
    const double bx = b[0] - d[0], by = b[1] - d[1];
    const double cx = c[0] - d[0], cy = c[1] - d[1];
    const double ap = ax * ax + ay * ay, bp = bx * bx + by * by, cp = cx * cx + cy * cy;
    return ax * (by * cp - bp * cy) - ay * (bx * cp - bp * cx) + ap * (bx * cy - by * cx) > 0;
}

// Squared circumradius of a, b, c (infinite or NaN for points on one line).
double CircumRadius2(const double* a, const double* b, const double* c)
{
    const double dx = b[0] - a[0], dy = b[1] - a[1], ex = c[0] - a[0], ey = c[1] - a[1];
    const double bl = dx * dx + dy * dy, cl = ex * ex + ey * ey;
    const double d = 0.5 / (dx * ey - dy * ex);
    const double x = (ey * bl - dy * cl) * d, y = (dx * cl - ex * bl) * d;
    return x * x + y * y;
}

void CircumCentre(const double* a, const double* b, const double* c, double& x, double& y)
{
    const double dx = b[0] - a[0], dy = b[1] - a[1], ex = c[0] - a[0], ey = c[1] - a[1];
    const double bl = dx * dx + dy * dy, cl = ex * ex + ey * ey;
    const double d = 0.5 / (dx * ey - dy * ex);
    x = a[0] + (ey * bl - dy * cl) * d;
    y = a[1] + (dx * cl - ex * bl) * d;
}

double Dist2(double ax, double ay, double bx, double by) { return (ax - bx) * (ax - bx) + (ay - by) * (ay - by); }

// Monotonic in the angle of (dx, dy), in [0, 1).
double PseudoAngle(double dx, double dy)
{
    const double p = dx / (std::fabs(dx) + std::fabs(dy));
    return (dy > 0 ? 3 - p : 1 + p) / 4;
}

class Sweep {
public:
    // c holds the points in the order of the sweep.
    Sweep(const std::vector<double>& c, TTriangulation& out) : c_(c), out_(out)
    {
        const size_t count = c.size() / 2;
        hullPrev_.assign(count, -1);
        hullNext_.assign(count, -1);
        hullTri_.assign(count, -1);
    }

    // Adds the points from the first on to the seed triangle i0, i1, i2 with circumcentre ccx, ccy.
    void Run(int32_t i0, int32_t i1, int32_t i2, double ccx, double ccy);

private:
    const double* P(int32_t i) const { return &c_[2 * static_cast<size_t>(i)]; }
    size_t HashKey(double x, double y) const
    {
        const auto key = static_cast<size_t>(std::floor(PseudoAngle(x - cx_, y - cy_) * static_cast<double>(hashSize_)));
        return key % hashSize_;
    }
    void Link(int32_t a, int32_t b)
    {
        out_.halfedges[static_cast<size_t>(a)] = b;
        if (b != -1) out_.halfedges[static_cast<size_t>(b)] = a;
    }
    int32_t AddTriangle(int32_t i0, int32_t i1, int32_t i2, int32_t a, int32_t b, int32_t c)
    {
        const auto t = static_cast<int32_t>(out_.triangles.size());
        for (int32_t corner : {i0, i1, i2}) out_.triangles.push_back(corner);
        for (int k = 0; k < 3; ++k) out_.halfedges.push_back(-1);
        Link(t, a);
        Link(t + 1, b);
        Link(t + 2, c);
        return t;
    }
    int32_t Legalize(int32_t a);

    const std::vector<double>& c_;
    TTriangulation& out_;
    std::vector<int32_t> hullPrev_, hullNext_, hullTri_, hullHash_, edgeStack_;
    size_t hashSize_ = 1;
    int32_t hullStart_ = 0;
    double cx_ = 0, cy_ = 0;
};

// Flips the edge of half-edge a, and the edges behind it in turn, until all are Delaunay. Returns
// the half-edge that leaves the triangle's third corner towards a's start.
int32_t Sweep::Legalize(int32_t a)
{
    auto& tri = out_.triangles;
    auto& half = out_.halfedges;
    int32_t ar = 0;
    for (;;) {
        const int32_t b = half[static_cast<size_t>(a)];
        const int32_t a0 = a - a % 3;
        ar = a0 + (a + 2) % 3;
        if (b == -1) {  // a hull edge
            if (edgeStack_.empty()) break;
            a = edgeStack_.back();
            edgeStack_.pop_back();
            continue;
        }
        const int32_t b0 = b - b % 3;
        const int32_t al = a0 + (a + 1) % 3;
        const int32_t bl = b0 + (b + 2) % 3;
        const int32_t p0 = tri[static_cast<size_t>(ar)], pr = tri[static_cast<size_t>(a)];
        const int32_t pl = tri[static_cast<size_t>(al)], p1 = tri[static_cast<size_t>(bl)];
        if (InCircle(P(p0), P(pr), P(pl), P(p1))) {
            tri[static_cast<size_t>(a)] = p1;
            tri[static_cast<size_t>(b)] = p0;
            const int32_t hbl = half[static_cast<size_t>(bl)];
            if (hbl == -1) {  // the flipped edge reached the hull: its hull entry moves along
                int32_t e = hullStart_;
                do {
                    if (hullTri_[static_cast<size_t>(e)] == bl) {
                        hullTri_[static_cast<size_t>(e)] = a;
                        break;
                    }
                    e = hullPrev_[static_cast<size_t>(e)];
                } while (e != hullStart_);
            }
            Link(a, hbl);
            Link(b, half[static_cast<size_t>(ar)]);
            Link(ar, bl);
            edgeStack_.push_back(b0 + (b + 1) % 3);
        } else {
            if (edgeStack_.empty()) break;
            a = edgeStack_.back();
            edgeStack_.pop_back();
        }
    }
    return ar;
}

// The seed triangle (the point nearest the middle, its nearest neighbour, and the point that
// makes the smallest circle with both, counter-clockwise) and the order of the sweep: the points
// by their distance from the seed's circumcentre, ties by index. Nothing when all points lie in one
// place or on one line.
std::optional<std::array<int32_t, 3>> SeedAndOrder(const std::vector<double>& c, std::vector<int32_t>& ids, double cx,
                                                   double cy, double& ccx, double& ccy)
{
    const auto P = [&](int32_t i) { return &c[2 * static_cast<size_t>(i)]; };
    int32_t i0 = -1, i1 = -1, i2 = -1;
    double best = std::numeric_limits<double>::infinity();
    for (int32_t i : ids)
        if (const double d = Dist2(cx, cy, P(i)[0], P(i)[1]); d < best) {
            best = d;
            i0 = i;
        }
    best = std::numeric_limits<double>::infinity();
    for (int32_t i : ids)
        if (const double d = Dist2(P(i0)[0], P(i0)[1], P(i)[0], P(i)[1]); i != i0 && d > 0 && d < best) {
            best = d;
            i1 = i;
        }
    if (i1 < 0) return std::nullopt;  // every point in one place
    double minRadius = std::numeric_limits<double>::infinity();
    for (int32_t i : ids) {
        if (i == i0 || i == i1) continue;
        if (const double r = CircumRadius2(P(i0), P(i1), P(i)); r < minRadius) {
            minRadius = r;
            i2 = i;
        }
    }
    if (i2 < 0 || !std::isfinite(minRadius)) return std::nullopt;  // all on one line: no area to cover
    if (Clockwise(P(i0), P(i1), P(i2))) std::swap(i1, i2);
    CircumCentre(P(i0), P(i1), P(i2), ccx, ccy);

    // Sorted as (distance, index) pairs side by side: the same order as comparing distances
    // looked up by index, without a scattered look-up per comparison.
    std::vector<std::pair<double, int32_t>> order;
    order.reserve(ids.size());
    for (int32_t i : ids) order.emplace_back(Dist2(ccx, ccy, P(i)[0], P(i)[1]), i);
    std::sort(order.begin(), order.end());
    for (size_t k = 0; k < order.size(); ++k) ids[k] = order[k].second;
    return std::array<int32_t, 3>{i0, i1, i2};
}

void Sweep::Run(int32_t i0, int32_t i1, int32_t i2, double ccx, double ccy)
{
    const size_t n = c_.size() / 2;
    cx_ = ccx;
    cy_ = ccy;
    hashSize_ = std::max<size_t>(1, static_cast<size_t>(std::ceil(std::sqrt(static_cast<double>(n)))));
    hullHash_.assign(hashSize_, -1);
    hullStart_ = i0;
    hullNext_[static_cast<size_t>(i0)] = hullPrev_[static_cast<size_t>(i2)] = i1;
    hullNext_[static_cast<size_t>(i1)] = hullPrev_[static_cast<size_t>(i0)] = i2;
    hullNext_[static_cast<size_t>(i2)] = hullPrev_[static_cast<size_t>(i1)] = i0;
    hullTri_[static_cast<size_t>(i0)] = 0;
    hullTri_[static_cast<size_t>(i1)] = 1;
    hullTri_[static_cast<size_t>(i2)] = 2;
    for (int32_t i : {i0, i1, i2}) hullHash_[HashKey(P(i)[0], P(i)[1])] = i;

    const size_t maxTriangles = n > 2 ? 2 * n - 5 : 1;
    out_.triangles.reserve(maxTriangles * 3);
    out_.halfedges.reserve(maxTriangles * 3);
    AddTriangle(i0, i1, i2, -1, -1, -1);

    double xp = 0, yp = 0;
    for (size_t k = 0; k < n; ++k) {
        const auto i = static_cast<int32_t>(k);
        const double x = P(i)[0], y = P(i)[1];
        if (k > 0 && x == xp && y == yp) {
            ++out_.duplicates;
            continue;
        }
        xp = x;
        yp = y;
        if (i == i0 || i == i1 || i == i2) continue;

        // A hull point near the new point's angle, then the first hull edge it sees.
        int32_t start = 0;
        const size_t key = HashKey(x, y);
        for (size_t j = 0; j < hashSize_; ++j) {
            start = hullHash_[(key + j) % hashSize_];
            if (start != -1 && start != hullNext_[static_cast<size_t>(start)]) break;
        }
        start = hullPrev_[static_cast<size_t>(start)];
        int32_t e = start, q = 0;
        while (q = hullNext_[static_cast<size_t>(e)], !Clockwise(P(i), P(e), P(q))) {
            e = q;
            if (e == start) {
                e = -1;
                break;
            }
        }
        if (e == -1) {  // sees no edge: it lies on a point already taken
            ++out_.duplicates;
            continue;
        }

        int32_t t = AddTriangle(e, i, hullNext_[static_cast<size_t>(e)], -1, -1, hullTri_[static_cast<size_t>(e)]);
        hullTri_[static_cast<size_t>(i)] = Legalize(t + 2);
        hullTri_[static_cast<size_t>(e)] = t;

        // Onwards along the hull while its edges face the new point.
        int32_t nx = hullNext_[static_cast<size_t>(e)];
        while (q = hullNext_[static_cast<size_t>(nx)], Clockwise(P(i), P(nx), P(q))) {
            t = AddTriangle(nx, i, q, hullTri_[static_cast<size_t>(i)], -1, hullTri_[static_cast<size_t>(nx)]);
            hullTri_[static_cast<size_t>(i)] = Legalize(t + 2);
            hullNext_[static_cast<size_t>(nx)] = nx;  // no longer on the hull
            nx = q;
        }
        // And backwards, when the first edge found was the start of the search.
        if (e == start) {
            while (q = hullPrev_[static_cast<size_t>(e)], Clockwise(P(i), P(q), P(e))) {
                t = AddTriangle(q, i, e, -1, hullTri_[static_cast<size_t>(e)], hullTri_[static_cast<size_t>(q)]);
                Legalize(t + 2);
                hullTri_[static_cast<size_t>(q)] = t;
                hullNext_[static_cast<size_t>(e)] = e;
                e = q;
            }
        }
        hullStart_ = hullPrev_[static_cast<size_t>(i)] = e;
        hullNext_[static_cast<size_t>(e)] = hullPrev_[static_cast<size_t>(nx)] = i;
        hullNext_[static_cast<size_t>(i)] = nx;
        hullHash_[HashKey(x, y)] = i;
        hullHash_[HashKey(P(e)[0], P(e)[1])] = e;
    }
}

}  // namespace

TTriangulation TriangulatePlan(std::span<const double> xy)
{
    TTriangulation out;
    const size_t count = std::min(xy.size() / 2, static_cast<size_t>(std::numeric_limits<int32_t>::max() / 6));
    std::vector<int32_t> ids;
    ids.reserve(count);
    double minX = std::numeric_limits<double>::infinity(), minY = minX, maxX = -minX, maxY = -minX;
    for (size_t i = 0; i < count; ++i) {
        const double x = xy[2 * i], y = xy[2 * i + 1];
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        ids.push_back(static_cast<int32_t>(i));
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    if (ids.size() < 3) return out;
    // Relative to the lower-left corner: whole area units stay whole and the predicates' products
    // stay exact over any area the chart exports.
    std::vector<double> local(2 * count, 0.0);
    for (int32_t i : ids) {
        local[2 * static_cast<size_t>(i)] = xy[2 * static_cast<size_t>(i)] - minX;
        local[2 * static_cast<size_t>(i) + 1] = xy[2 * static_cast<size_t>(i) + 1] - minY;
    }
    double ccx = 0, ccy = 0;
    const auto seed = SeedAndOrder(local, ids, (maxX - minX) / 2, (maxY - minY) / 2, ccx, ccy);
    if (!seed) return out;
    local = {};
    // The sweep works on the points renumbered in its own order, so that the points it adds one
    // after the other and the hull they meet lie close together in memory; the triangles take the
    // samples' indices back at the end. Every test sees the same coordinates in the same order as
    // on the samples' own numbering, so the triangles are the same.
    std::vector<double> swept(2 * ids.size());
    std::vector<int32_t> place(count, -1);
    for (size_t k = 0; k < ids.size(); ++k) {
        const auto i = static_cast<size_t>(ids[k]);
        swept[2 * k] = xy[2 * i] - minX;
        swept[2 * k + 1] = xy[2 * i + 1] - minY;
        place[i] = static_cast<int32_t>(k);
    }
    const auto& [i0, i1, i2] = *seed;
    Sweep sweep(swept, out);
    sweep.Run(place[static_cast<size_t>(i0)], place[static_cast<size_t>(i1)], place[static_cast<size_t>(i2)], ccx, ccy);
    for (int32_t& corner : out.triangles) corner = ids[static_cast<size_t>(corner)];
    return out;
}
