/*
 * Checks the integer rectangle arithmetic behind coverage regions, then the small helpers that
 * fill and empty polygons and geometry records. Tables of cases build a cover from one rectangle,
 * apply one operation and compare the resulting pieces in order; a longer scenario chains
 * operations and probes the result with the point-in-rectangle test. Edges belong to the rectangle
 * throughout, so neighbouring pieces are one map unit apart instead of sharing an edge.
 */
#include "platform/geodesy/cmgbase.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

// Stays outside the unnamed namespace: GoogleTest finds a printer through the namespace of
// GeoRect, which is the global one, and would otherwise print failing rectangles as raw bytes.
std::ostream& operator<<(std::ostream& os, const GeoRect& r)
{
    return os << "{" << r.west << "," << r.south << "," << r.east << "," << r.north << "}";
}

namespace {

// The largest longitude deg2nrm returns, so M and -M stand for the two sides of the 180° meridian.
constexpr int32_t M = kMaxLonUnits;

TEST(cross__GeoPoint_GeoRect, EdgesIncludedAndDateLineRectangles)
{
    struct Case {
        GeoRect rect;
        GeoPoint point;
        bool inside;
    };
    const GeoRect box{0, 0, 10, 10};
    const GeoRect wrapped{M - 10, 0, -M + 10, 10};  // crosses 180°
    const Case cases[] = {
        {box, {5, 5}, true},
        {box, {0, 0}, true},
        {box, {10, 10}, true},
        {box, {0, 10}, true},
        {box, {-1, 5}, false},
        {box, {11, 5}, false},
        {box, {5, -1}, false},
        {box, {5, 11}, false},
        {GeoRect{7, 7, 7, 7}, {7, 7}, true},  // a single point
        {wrapped, {M, 5}, true},
        {wrapped, {M - 10, 5}, true},
        {wrapped, {-M, 5}, true},
        {wrapped, {-M + 10, 5}, true},
        {wrapped, {0, 5}, false},
        {wrapped, {M - 11, 5}, false},
        {wrapped, {M, 11}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cross__GeoPoint_GeoRect(&c.point, &c.rect), c.inside)
            << c.rect << " " << c.point.x << "," << c.point.y;
    }
}

enum class Op { Mul, Sub };

// The order of expected is part of the check, because the pieces are compared index by index.
struct CoverCase {
    const char* name;
    GeoRect start;
    Op op;
    GeoRect operand;
    std::vector<GeoRect> expected;  // in order
};

TEST(GeoCover, RectangleArithmetic)
{
    const GeoRect box{0, 0, 10, 10};
    const GeoRect wrapped{M - 10, 0, -M + 10, 10};
    const GeoRect world{-M, -1073741824, M, 1073741824};
    // Subtraction yields the full-width strips south and north of the operand first, then the west
    // and east pieces between them. Taking 3..6 out of 0..10 leaves rows 0..2 and 7..10 at full
    // width, then columns 0..2 and 7..10 for rows 3..6. A result that still spans 180° stays one
    // rectangle with west > east; it becomes two only when the operand separates its sides.
    const CoverCase cases[] = {
        {"intersect overlap", box, Op::Mul, {5, 5, 15, 15}, {{5, 5, 10, 10}}},
        {"intersect inside", box, Op::Mul, {2, 3, 4, 5}, {{2, 3, 4, 5}}},
        {"intersect disjoint", box, Op::Mul, {11, 0, 20, 10}, {}},
        {"intersect shared edge", box, Op::Mul, {10, 0, 20, 10}, {{10, 0, 10, 10}}},
        {"intersect with nothing", box, Op::Mul, {0, 5, 10, 4}, {}},
        {"subtract hole", box, Op::Sub, {3, 3, 6, 6},
         {{0, 0, 10, 2}, {0, 7, 10, 10}, {0, 3, 2, 6}, {7, 3, 10, 6}}},
        {"subtract corner", box, Op::Sub, {5, 5, 20, 20}, {{0, 0, 10, 4}, {0, 5, 4, 10}}},
        {"subtract all", box, Op::Sub, {-5, -5, 15, 15}, {}},
        {"subtract disjoint", box, Op::Sub, {20, 20, 30, 30}, {box}},
        {"subtract edge line", box, Op::Sub, {10, -5, 20, 15}, {{0, 0, 9, 10}}},
        {"date line kept", wrapped, Op::Mul, world, {wrapped}},
        {"date line east part", wrapped, Op::Mul, {M - 5, 0, M, 20}, {{M - 5, 0, M, 10}}},
        {"date line both ends", wrapped, Op::Mul, {-M + 5, 2, M - 5, 8}, {{M - 10, 2, M - 5, 8}, {-M + 5, 2, -M + 10, 8}}},
        {"date line with date line", wrapped, Op::Mul, {M - 5, 0, -M + 5, 10}, {{M - 5, 0, -M + 5, 10}}},
        {"date line minus east end", wrapped, Op::Sub, {M - 5, 0, M, 10}, {{M - 10, 0, M - 6, 10}, {-M, 0, -M + 10, 10}}},
        {"date line minus band", wrapped, Op::Sub, {-M, 5, M, 20}, {{M - 10, 0, -M + 10, 4}}},
        {"world minus date line strip", world, Op::Sub, {M - 10, -1073741824, -M + 10, 1073741824},
         {{-M + 11, -1073741824, M - 11, 1073741824}}},
    };
    for (const CoverCase& c : cases) {
        GeoCover cover;
        GeoCover__asn_GeoRect(&cover, &c.start);
        if (c.op == Op::Mul) {
            GeoCover__mul_GeoRect(&cover, &c.operand);
        } else {
            GeoCover__sub_GeoRect(&cover, &c.operand);
        }
        // Must stop the test on a mismatch, since the loop below indexes both lists by the
        // expected size.
        ASSERT_EQ(cover.rects.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(cover.rects[i], c.expected[i]) << c.name << " #" << i;
        }
    }
}

TEST(GeoCover, SubtractionsThenIntersectionKeepEveryPointExactlyOnce)
{
    // The weather request's use: an area minus subscribed zones, then the rest clipped per zone.
    const GeoRect area{-100, -100, 100, 100};
    GeoCover cover;
    GeoCover__asn_GeoRect(&cover, &area);
    const GeoRect zoneA{-50, -50, 0, 0};
    const GeoRect zoneB{-20, -200, 20, 200};
    GeoCover__sub_GeoRect(&cover, &zoneA);
    GeoCover__sub_GeoRect(&cover, &zoneB);
    // The step of 5 puts samples exactly on the edges of the area and of both zones, where a
    // shared or lost edge would show up as 2 hits or 0.
    for (int32_t x = -110; x <= 110; x += 5) {
        for (int32_t y = -110; y <= 110; y += 5) {
            const GeoPoint p{x, y};
            int hits = 0;
            for (const GeoRect& r : cover.rects) {
                hits += cross__GeoPoint_GeoRect(&p, &r) ? 1 : 0;
            }
            const bool want = cross__GeoPoint_GeoRect(&p, &area) && !cross__GeoPoint_GeoRect(&p, &zoneA) &&
                              !cross__GeoPoint_GeoRect(&p, &zoneB);
            EXPECT_EQ(hits, want ? 1 : 0) << x << "," << y;
        }
    }

    const GeoRect clip{50, -100, 100, 100};
    GeoCover__mul_GeoRect(&cover, &clip);
    // Zone A leaves a south strip up to y = -51, a north strip from y = 1 and side pieces for
    // -50..0. Zone B cuts these at x = 21, and the clip then moves the west edge to 50, keeping
    // the order of the pieces.
    const std::vector<GeoRect> clipped = {{50, -100, 100, -51}, {50, 1, 100, 100}, {50, -50, 100, 0}};
    EXPECT_EQ(cover.rects, clipped);

    GeoCover__clear(&cover);
    EXPECT_TRUE(cover.rects.empty());
    // South above north describes no area, so assigning it gives an empty cover and not one with
    // an inverted rectangle.
    const GeoRect upsideDown{0, 10, 10, 0};
    GeoCover__asn_GeoRect(&cover, &upsideDown);
    EXPECT_TRUE(cover.rects.empty());
}

TEST(TGeoPolygone, AddAndClear)
{
    TGeoPolygone polygon;
    const GeoPoint a{1, 2};
    const GeoPoint b{3, 4};
    TGeoPolygone__add_GeoPoint(&polygon, &a);
    TGeoPolygone__add_GeoPoint(&polygon, &b);
    ASSERT_EQ(polygon.points.size(), 2u);
    EXPECT_EQ(polygon.points[1], b);
    TGeoPolygone__clear(&polygon);
    EXPECT_TRUE(polygon.points.empty());
}

TEST(TMapMetrics, InitClearAndDeleteEmptyTheRecord)
{
    TMapMetrics m;
    m.kind = 3;
    m.points = {{1, 1}, {2, 2}};
    m.partCounts = {2};
    m.values = {1.5, 2.5};
    TMapMetrics__clear(&m);
    EXPECT_EQ(m.kind, 0);
    EXPECT_TRUE(m.points.empty() && m.partCounts.empty() && m.values.empty());
    m.points = {{1, 1}};
    // Releases the storage as well, hence the capacity check below, but not the record itself: m
    // is a local variable and is used again afterwards.
    del__TMapMetrics(&m);
    EXPECT_TRUE(m.points.empty());
    EXPECT_EQ(m.points.capacity(), 0u);
    m.kind = 6;
    TMapMetrics__init(&m, 0);
    EXPECT_EQ(m.kind, 0);
}

}  // namespace
