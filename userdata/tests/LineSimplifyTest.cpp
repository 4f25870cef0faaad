// A recorded track thinned to a route: which points stay, that no dropped point lies farther than
// the deviation from the route, long and deep tracks, and the route as the store then holds it.
#include "userdata/LineSimplify.h"

#include <link.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>

#include "userdata/WaypointTable.h"
#include "userdata/tests/UserDbTestSupport.h"

using namespace userdb_test;

namespace {

double SegmentDistance(TPlanePoint p, TPlanePoint a, TPlanePoint b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 == 0.0 ? 0.0 : ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Every input point between two kept neighbours lies within the tolerance of the span joining them
// as output (moved vertices included).
void ExpectWithinTolerance(const std::vector<TPlanePoint>& in, const std::vector<TPlanePoint>& out,
                           const std::vector<int>& kept, double tolerance)
{
    ASSERT_EQ(out.size(), kept.size());
    ASSERT_GE(kept.size(), 2u);
    EXPECT_EQ(kept.front(), 0);
    EXPECT_EQ(kept.back(), static_cast<int>(in.size()) - 1);
    int worst = -1;
    double worstDistance = 0.0;
    for (size_t j = 0; j + 1 < kept.size(); ++j) {
        ASSERT_LT(kept[j], kept[j + 1]);
        for (int i = kept[j] + 1; i < kept[j + 1]; ++i) {
            const double d = SegmentDistance(in[i], out[j], out[j + 1]);
            if (d > worstDistance) worstDistance = d, worst = i;
        }
    }
    EXPECT_LE(worstDistance, tolerance * (1.0 + 1e-9)) << "point " << worst;
}

// A vessel's meander: a random walk of small steps with slow course changes.
std::vector<TPlanePoint> Meander(int n, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> turn(0.0, 0.08);
    std::vector<TPlanePoint> points;
    double x = 0.0, y = 0.0, course = 0.3;
    for (int i = 0; i < n; ++i) {
        points.push_back({x, y});
        course += turn(random);
        x += 300.0 * std::sin(course);
        y += 300.0 * std::cos(course);
    }
    return points;
}

// A sawtooth whose peaks are all farther than the tolerance and grow a little towards the end:
// every point stays, and each split falls on the last point inside its span, so the splits nest
// as deep as there are points, each inside the first (left) half of the one before.
std::vector<TPlanePoint> Sawtooth(int n, double height)
{
    std::vector<TPlanePoint> points;
    for (int i = 0; i < n; ++i) points.push_back({i * 100.0, (i % 2) * (height + i * 0.01)});
    return points;
}

// The static TLS of every module loaded so far: glibc carves it from each new thread's stack.
size_t StaticTlsSize()
{
    size_t total = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& h = info->dlpi_phdr[i];
                if (h.p_type != PT_TLS) continue;
                const size_t align = std::max<size_t>(h.p_align, 1);
                *static_cast<size_t*>(data) += (h.p_memsz + align - 1) / align * align;
            }
            return 0;
        },
        &total);
    return total;
}

}  // namespace

// --- the reduction ------------------------------------------------------------------------------

TEST(SimplifyPolyline, StraightTrackKeepsItsTwoEnds)
{
    std::vector<TPlanePoint> line;
    for (int i = 0; i < 50; ++i) line.push_back({1000.0 + i * 731.0, 5000.0 + i * 211.0});
    std::vector<int> kept;
    const auto out = SimplifyPolyline(line, 1000.0, &kept);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], line.front());
    EXPECT_EQ(out[1], line.back());
    EXPECT_EQ(kept, (std::vector<int>{0, 49}));
}

TEST(SimplifyPolyline, ZigzagKeepsItsCornersWhereTheyAre)
{
    // Three legs of 20 points each: corners at indices 19 and 39, far beyond the tolerance.
    std::vector<TPlanePoint> zigzag;
    for (int i = 0; i < 20; ++i) zigzag.push_back({i * 1000.0, 0.0});
    for (int i = 1; i <= 20; ++i) zigzag.push_back({19000.0 + i * 500.0, i * 1000.0});
    for (int i = 1; i <= 20; ++i) zigzag.push_back({29000.0 + i * 1000.0, 20000.0});
    std::vector<int> kept;
    const auto out = SimplifyPolyline(zigzag, 200.0, &kept);
    EXPECT_EQ(kept, (std::vector<int>{0, 19, 39, 59}));
    ASSERT_EQ(out.size(), 4u);
    for (size_t j = 0; j < kept.size(); ++j) EXPECT_EQ(out[j], zigzag[kept[j]]) << j;
}

TEST(SimplifyPolyline, OnePointOffAParallelStaysOrGoesWithTheTolerance)
{
    // 0.2 minute of latitude = 2000 units north of a track along a parallel.
    const std::vector<TPlanePoint> track{{0, 0}, {5000, 0}, {10000, 2000}, {15000, 0}, {20000, 0}};
    struct Case {
        double tolerance;
        size_t points;
    } cases[] = {{1000.0, 3}, {2500.0, 2}};
    for (const Case& c : cases) {
        std::vector<int> kept;
        const auto out = SimplifyPolyline(track, c.tolerance, &kept);
        EXPECT_EQ(out.size(), c.points) << c.tolerance;
        ExpectWithinTolerance(track, out, kept, c.tolerance);
    }
}

TEST(SimplifyPolyline, EveryDroppedPointLiesWithinTheToleranceOfItsSpan)
{
    for (const double tolerance : {100.0, 1000.0, 2500.0}) {
        for (unsigned seed : {1u, 2u, 3u}) {
            const auto track = Meander(2000, seed);
            std::vector<int> kept;
            const auto out = SimplifyPolyline(track, tolerance, &kept);
            EXPECT_LT(out.size(), track.size());
            ExpectWithinTolerance(track, out, kept, tolerance);
        }
    }
}

TEST(SimplifyPolyline, ZeroToleranceKeepsEveryPointOffItsSpanAndMovesNone)
{
    // Only the point exactly halfway along the first leg lies on its span.
    const std::vector<TPlanePoint> track{{0, 0}, {1000, 0}, {2000, 0}, {2000, 1000}, {3000, 3000}, {4000, 2000}, {4100, 2050}};
    std::vector<int> kept;
    const auto out = SimplifyPolyline(track, 0.0, &kept);
    EXPECT_EQ(kept, (std::vector<int>{0, 2, 3, 4, 5, 6}));
    for (size_t j = 0; j < kept.size(); ++j) EXPECT_EQ(out[j], track[kept[j]]) << j;
}

TEST(SimplifyPolyline, ClosedRingStartsAtItsLowestIndexAndEndsWhereItBegan)
{
    // A square ring, started in the middle of its south side; first and last point equal.
    std::vector<TPlanePoint> ring;
    for (int i = 0; i <= 10; ++i) ring.push_back({5000.0 + i * 500.0, 0.0});
    for (int i = 1; i <= 20; ++i) ring.push_back({10000.0, i * 500.0});
    for (int i = 1; i <= 20; ++i) ring.push_back({10000.0 - i * 500.0, 10000.0});
    for (int i = 1; i <= 20; ++i) ring.push_back({0.0, 10000.0 - i * 500.0});
    for (int i = 1; i <= 10; ++i) ring.push_back({i * 500.0, 0.0});
    ASSERT_EQ(ring.front(), ring.back());
    std::vector<int> kept;
    const auto out = SimplifyPolyline(ring, 100.0, &kept);
    ASSERT_GE(out.size(), 5u);
    EXPECT_EQ(out.front(), ring[kept.front()]);
    EXPECT_EQ(out.back(), out.front());
    EXPECT_EQ(kept.front(), *std::min_element(kept.begin(), kept.end() - 1));
    for (const TPlanePoint corner : {TPlanePoint{10000, 0}, TPlanePoint{10000, 10000}, TPlanePoint{0, 10000}})
        EXPECT_NE(std::find(out.begin(), out.end(), corner), out.end()) << corner.x << " " << corner.y;
}

TEST(SimplifyPolyline, DegenerateInputsGiveWhatTheyHave)
{
    EXPECT_TRUE(SimplifyPolyline({}, 100.0).empty());
    EXPECT_EQ(SimplifyPolyline({{1, 2}}, 100.0).size(), 1u);
    const std::vector<TPlanePoint> still(20, TPlanePoint{7, 7});
    const auto out = SimplifyPolyline(still, 100.0);
    for (const TPlanePoint p : out) EXPECT_EQ(p, still[0]);
}

TEST(SimplifyPolyline, HundredThousandPointTrackIsReducedWithinTheTolerance)
{
    const auto track = Meander(100000, 11);
    std::vector<int> kept;
    const auto out = SimplifyPolyline(track, 1000.0, &kept);
    EXPECT_LT(out.size(), track.size() / 10);
    ExpectWithinTolerance(track, out, kept, 1000.0);
}

// Splits nested as deep as the track is long must not need the caller's stack: run on a thread
// whose stack leaves 256 KiB above what the libraries take from it, far less than one frame per
// nesting level of a 12 000 point track would need.
TEST(SimplifyPolyline, DeeplyNestedSplitsRunOnASmallStack)
{
    struct Job {
        std::vector<TPlanePoint> in, out;
        std::vector<int> kept;
    } job;
    job.in = Sawtooth(12001, 1000.0);
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t stack = (PTHREAD_STACK_MIN + StaticTlsSize() + 256 * 1024 + page - 1) / page * page;
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, stack), 0);
    pthread_t thread;
    auto run = [](void* p) -> void* {
        auto* j = static_cast<Job*>(p);
        j->out = SimplifyPolyline(j->in, 100.0, &j->kept);
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, run, &job), 0) << "stack of " << stack << " bytes";
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(job.out.size(), job.in.size());
    ExpectWithinTolerance(job.in, job.out, job.kept, 100.0);
}

TEST(PlaneLongitudeFactor, WholeDegreesAndAFiniteFactorAtThePoles)
{
    struct Case {
        int32_t lat;
        double factor;
    } cases[] = {
        {0, 1.0},
        {static_cast<int32_t>(60.5 * 600000), 2.0},   // 60 degrees 30 minutes: cos 60
        {static_cast<int32_t>(-60.5 * 600000), 2.0},
        {90 * 600000, 1.0 / std::cos(89.0 * M_PI / 180.0)},
        {-90 * 600000, 1.0 / std::cos(89.0 * M_PI / 180.0)},
    };
    for (const Case& c : cases) EXPECT_NEAR(PlaneLongitudeFactor(c.lat), c.factor, 1e-9) << c.lat;
}

// --- the route stored ---------------------------------------------------------------------------

namespace {

class TrackToRoute : public UserDbFolder {
protected:
    void SetUp() override
    {
        UserDbFolder::SetUp();
        ASSERT_TRUE(OpenUserDatabase(1));
        SetupImage.Params.TrackDeviation = 10;  // 0.10 Nm
        RouteId = 0;
    }

    // Stores a track with the points and leaves it in PickedObjectRecord, as the chart mouse's hit does.
    int32_t StoreTrack(int32_t id, const std::vector<std::pair<int32_t, int32_t>>& latLon)
    {
        TObjectIdRecord r = MakeObject(otTrack, id, latLon.empty() ? 0 : latLon[0].first,
                                       latLon.empty() ? 0 : latLon[0].second, 3);
        r.PointCount = static_cast<uint16_t>(latLon.size());
        EXPECT_EQ(AddObjectRecord(r), kIsamOk);
        for (size_t i = 0; i < latLon.size(); ++i)
            AddPoint(id, static_cast<uint16_t>(i + 1), latLon[i].first, latLon[i].second);
        PickedObjectRecord = r;
        return id;
    }
};

}  // namespace

TEST_F(TrackToRoute, StraightTrackBecomesARouteOfItsEnds)
{
    std::vector<std::pair<int32_t, int32_t>> track;
    for (int i = 0; i < 50; ++i) track.push_back({35700000 + i * 1000, 6450000 + i * 1700});
    StoreTrack(1001, track);
    ASSERT_TRUE(SimplifyObjectToRoute());
    ASSERT_NE(RouteId, 0);
    const auto route = ReadObjectRecord(otRoute, RouteId);
    ASSERT_TRUE(route);
    EXPECT_EQ(route->Colour, ocBlue);
    EXPECT_EQ(route->Lat, track.front().first);
    EXPECT_EQ(route->Lon, track.front().second);
    const auto points = PointsOf(RouteId);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].Sequence, 1);
    EXPECT_EQ(points[1].Sequence, 2);
    EXPECT_EQ(points[1].Lat, track.back().first);
    EXPECT_EQ(points[1].Lon, track.back().second);
}

TEST_F(TrackToRoute, EastWestOffsetsWeighByTheAnchorLatitude)
{
    // A track due north with its middle point 600 units (0.06 minute of longitude) east: beyond
    // 0.10 Nm at 60 degrees 30 minutes (where it weighs twice), within it at the equator. Stored
    // longitudes come back exactly.
    struct Case {
        int32_t lat;
        size_t points;
    } cases[] = {{static_cast<int32_t>(60.5 * 600000), 3}, {0, 2}};
    int32_t id = 1001;
    for (const Case& c : cases) {
        StoreTrack(id, {{c.lat, 6452500}, {c.lat + 3000, 6452500}, {c.lat + 6000, 6453100},
                        {c.lat + 9000, 6452500}, {c.lat + 12000, 6452500}});
        ASSERT_TRUE(SimplifyObjectToRoute()) << c.lat;
        const auto points = PointsOf(RouteId);
        EXPECT_EQ(points.size(), c.points) << c.lat;
        for (const auto& p : points) EXPECT_TRUE(p.Lon == 6452500 || p.Lon == 6453100) << p.Lon;
        ++id;
    }
}

TEST_F(TrackToRoute, TracksTooShortGiveNoRoute)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int32_t, int32_t>> points;
        uint16_t count;
    } cases[] = {
        {"no points", {}, 0},
        {"one point", {{100, 100}}, 1},
        {"count says more than stored", {{100, 100}}, 5},
        {"never moved", {{100, 100}, {100, 100}, {100, 100}}, 3},
    };
    int32_t id = 1001;
    for (const Case& c : cases) {
        StoreTrack(id, c.points);
        PickedObjectRecord.PointCount = c.count;
        RouteId = 77;
        EXPECT_FALSE(SimplifyObjectToRoute()) << c.what;
        EXPECT_EQ(RouteId, 77) << c.what;
        ++id;
    }
    for (const auto& o : AllObjects()) EXPECT_NE(o.Type, otRoute);
}

TEST_F(TrackToRoute, AtMostFiveHundredPointsAreStored)
{
    std::vector<std::pair<int32_t, int32_t>> track;
    for (int i = 0; i < 700; ++i) track.push_back({(i % 2) * 5000, i * 1000});
    StoreTrack(1001, track);
    ASSERT_TRUE(SimplifyObjectToRoute());
    const auto points = PointsOf(RouteId);
    ASSERT_EQ(points.size(), 500u);
    EXPECT_EQ(points.back().Sequence, 500);
}

TEST_F(TrackToRoute, SecondRouteFromTheSameStartStepsAside)
{
    const std::vector<std::pair<int32_t, int32_t>> track{{1000, 2000}, {5000, 9000}};
    StoreTrack(1001, track);
    ASSERT_TRUE(SimplifyObjectToRoute());
    const int32_t first = RouteId;
    StoreTrack(1002, track);
    ASSERT_TRUE(SimplifyObjectToRoute());
    ASSERT_NE(RouteId, first);
    EXPECT_EQ(ReadObjectRecord(otRoute, first)->Lon, 2000);
    EXPECT_EQ(ReadObjectRecord(otRoute, RouteId)->Lon, 2001);
}

TEST_F(TrackToRoute, TrackNearThePoleGivesARoute)
{
    StoreTrack(1001, {{89 * 600000 + 59000, 1000}, {89 * 600000 + 59000, 600000}, {89 * 600000 + 50000, 1200000}});
    ASSERT_TRUE(SimplifyObjectToRoute());
    const auto points = PointsOf(RouteId);
    ASSERT_GE(points.size(), 2u);
    EXPECT_EQ(points.front().Lon, 1000);
    EXPECT_EQ(points.back().Lon, 1200000);
}
