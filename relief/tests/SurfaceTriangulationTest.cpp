// The plan triangulation of the relief surface, checked against what a Delaunay triangulation is:
// triangles that tile the samples' convex hull without overlap, each neighbour pair agreeing, no
// sample inside any triangle's circumcircle, every distinct sample used once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "relief/M3DGen/SurfaceTriangulation.h"

namespace {

using Pt = std::pair<int64_t, int64_t>;

int64_t Cross(Pt o, Pt a, Pt b) { return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first); }

// Twice the area of the convex hull (monotone chain), exact for whole coordinates.
int64_t HullArea2(std::vector<Pt> p)
{
    std::sort(p.begin(), p.end());
    p.erase(std::unique(p.begin(), p.end()), p.end());
    if (p.size() < 3) return 0;
    std::vector<Pt> h(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && Cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && Cross(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
        h[k++] = p[i - 1];
    }
    h.resize(k - 1);
    int64_t area = 0;
    for (size_t i = 0; i < h.size(); ++i) area += Cross({0, 0}, h[i], h[(i + 1) % h.size()]);
    return area;
}

// Above 0 when d lies strictly inside the circle through the counter-clockwise a, b, c (exact).
__int128 InCircle(Pt a, Pt b, Pt c, Pt d)
{
    const __int128 ax = a.first - d.first, ay = a.second - d.second, bx = b.first - d.first, by = b.second - d.second;
    const __int128 cx = c.first - d.first, cy = c.second - d.second;
    return (ax * ax + ay * ay) * (bx * cy - cx * by) - (bx * bx + by * by) * (ax * cy - cx * ay) +
           (cx * cx + cy * cy) * (ax * by - bx * ay);
}

// Checks everything a Delaunay triangulation of points promises; empty when it holds.
std::string Fault(const std::vector<Pt>& points, const TTriangulation& t)
{
    const auto& tri = t.triangles;
    if (tri.size() % 3 != 0 || t.halfedges.size() != tri.size()) return "array sizes";
    auto at = [&](size_t corner) { return points[static_cast<size_t>(tri[corner])]; };
    int64_t area = 0;
    std::set<int32_t> used;
    for (size_t f = 0; f < tri.size(); f += 3) {
        for (size_t k = 0; k < 3; ++k) {
            if (tri[f + k] < 0 || static_cast<size_t>(tri[f + k]) >= points.size()) return "index out of range";
            used.insert(tri[f + k]);
        }
        const int64_t a = Cross(at(f), at(f + 1), at(f + 2));
        if (a <= 0) return "triangle " + std::to_string(f / 3) + " not counter-clockwise";
        area += a;
    }
    for (size_t e = 0; e < tri.size(); ++e) {
        const int32_t o = t.halfedges[e];
        if (o == -1) continue;
        const auto oe = static_cast<size_t>(o);
        if (t.halfedges[oe] != static_cast<int32_t>(e)) return "half-edges not paired at " + std::to_string(e);
        const size_t next = e - e % 3 + (e + 1) % 3, onext = oe - oe % 3 + (oe + 1) % 3;
        if (tri[e] != tri[onext] || tri[next] != tri[oe]) return "paired half-edges join other corners";
        // Local Delaunay: the far corner of the neighbour is not inside this triangle's circle.
        const size_t prev = e - e % 3 + (e + 2) % 3, ofar = oe - oe % 3 + (oe + 2) % 3;
        if (InCircle(at(e), at(next), at(prev), at(ofar)) > 0) return "edge " + std::to_string(e) + " not Delaunay";
    }
    if (area != HullArea2(points)) return "triangles cover " + std::to_string(area) + " of " + std::to_string(HullArea2(points));
    std::set<Pt> distinct(points.begin(), points.end());
    if (used.size() != distinct.size()) return "used " + std::to_string(used.size()) + " of " + std::to_string(distinct.size());
    if (static_cast<size_t>(t.duplicates) != points.size() - distinct.size()) return "duplicates miscounted";
    return {};
}

TTriangulation Triangulate(const std::vector<Pt>& points)
{
    std::vector<double> xy;
    for (const Pt& p : points) {
        xy.push_back(static_cast<double>(p.first));
        xy.push_back(static_cast<double>(p.second));
    }
    return TriangulatePlan(xy);
}

TEST(PlanTriangulation, IsDelaunayOverScatteredGriddedAndCocircularSamples)
{
    std::mt19937 random(7);
    auto scattered = [&](int n, int span) {
        std::uniform_int_distribution<int> u(0, span);
        std::vector<Pt> p;
        for (int i = 0; i < n; ++i) p.push_back({u(random), u(random)});
        return p;
    };
    std::vector<Pt> grid, circle, lines, survey;
    for (int i = 0; i < 41; ++i)
        for (int j = 0; j < 33; ++j) grid.push_back({i * 2500, j * 2500});
    for (int k = 0; k < 24; ++k)  // 24 points on one circle and its centre: every quad is cocircular
        circle.push_back({std::lround(1000 * std::cos(k * M_PI / 12)), std::lround(1000 * std::sin(k * M_PI / 12))});
    circle.push_back({0, 0});
    for (int i = 0; i < 300; ++i) lines.push_back({i % 3 * 50, i});  // three long parallel lines
    // Survey lines in file order with repeated places (a chart sample under a user's sounding).
    for (int line = 0; line < 20; ++line)
        for (int s = 0; s < 60; ++s) survey.push_back({s * 37 + line % 2 * 11, line * 400 + s % 7});
    for (int i = 0; i < 100; ++i) survey.push_back(survey[static_cast<size_t>(i * 7)]);

    struct Case {
        const char* name;
        std::vector<Pt> points;
    } cases[] = {
        {"scattered", scattered(2000, 100000)},
        {"crowded with repeats", scattered(3000, 60)},
        {"grid", grid},
        {"cocircular", circle},
        {"parallel lines", lines},
        {"survey lines", survey},
    };
    for (const Case& c : cases) {
        const TTriangulation t = Triangulate(c.points);
        EXPECT_EQ(Fault(c.points, t), "") << c.name;
        EXPECT_GT(t.triangles.size(), 0u) << c.name;
    }
}

TEST(PlanTriangulation, SamplesWithoutAnAreaGiveNoTriangles)
{
    const double nan = std::nan("");
    struct Case {
        const char* name;
        std::vector<double> xy;
        size_t triangles;
    } cases[] = {
        {"none", {}, 0},
        {"two", {0, 0, 5, 5}, 0},
        {"one place", {3, 3, 3, 3, 3, 3, 3, 3}, 0},
        {"one line", {0, 0, 1, 2, 2, 4, 3, 6, 10, 20}, 0},
        {"a triangle and a point without place", {0, 0, 10, 0, nan, 5, 0, 10}, 1},
        {"a square and an odd coordinate count", {0, 0, 10, 0, 10, 10, 0, 10, 7}, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(TriangulatePlan(c.xy).triangles.size(), 3 * c.triangles) << c.name;
}

}  // namespace
