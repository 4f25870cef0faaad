// Object queries: cells by display scale, filters and their reference counts, SCAMIN, the
// geometry array callers read word by word, and attribute forms.
#include "platform/chartengine/ParsedCell.h"
#include "platform/chartengine/tools/S57CellWriter.h"

#include "DemoDatabase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

// A filter that counts its calls and reports its own deletion.
class CountingFilter : public IGeoDatabaseQueryFilter {
public:
    // Both pointers are borrowed from the test and must outlive the filter: the destructor writes
    // through deleted, and each Filter call through calls.
    CountingFilter(int32_t dropClass, bool* deleted, int* calls) : dropClass_(dropClass), deleted_(deleted), calls_(calls) {}
    ~CountingFilter() override { *deleted_ = true; }
    HRESULT QueryInterface(const Guid&, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The count starts at 0, so the first AddRef returns 1. A Release without an AddRef before it
    // would wrap the unsigned count to 4294967295 and the filter would never be deleted.
    uint32_t AddRef() override { return ++count_; }
    uint32_t Release() override
    {
        // The new count is kept in a local because count_ is gone once the filter has deleted
        // itself, yet the caller still needs the value.
        const uint32_t left = --count_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT Filter(int32_t, const ChartObject* candidate, int32_t* drop) override
    {
        // Counted before the class is compared, so dropped candidates count as well as kept ones.
        ++*calls_;
        *drop = candidate->ClassCode() == dropClass_ ? 1 : 0;
        return S_OK;
    }

private:
    int32_t dropClass_;
    bool* deleted_;
    int* calls_;
    uint32_t count_ = 0;
};

GeoCover CoverAround(const LonLat& p, double halfMetres)
{
    GeoCover cover;
    const GeoRect r = AroundPoint(p, halfMetres);
    GeoCover__asn_GeoRect(&cover, &r);
    return cover;
}

TEST_F(DemoDatabaseTest, TheDisplayScaleChoosesTheCellsCoarseFirst)
{
    struct Case {
        int32_t scale;
        std::vector<int32_t> levels;
    };
    // Each coarser scale loses the finest level left: 3000 reaches level 7, 10000 stops at 6,
    // 50000 at 5. Whole vectors are compared, so the coarse-first order is checked along with the
    // choice.
    for (const Case& c : {Case{3000, {0, 3, 4, 5, 6, 7}}, Case{10000, {0, 3, 4, 5, 6}}, Case{50000, {0, 3, 4, 5}},
                          Case{600000, {0, 3}}, Case{20000000, {0, 3}} /* the coarsest cell, underscale */}) {
        auto query = database->NewQuery();
        ASSERT_EQ(query->Run(CoverAround(DemoPlaces().centre, 100), c.scale, c.scale, -1), S_OK);
        std::vector<int32_t> levels;
        for (const QueryCellResult& r : query->Cells())
            levels.push_back(r.level);
        EXPECT_EQ(levels, c.levels) << c.scale;
    }
    auto query = database->NewQuery();
    EXPECT_EQ(query->Fetch(), E_FAIL);  // before a run
    // A negative scale is refused at Run, even with a usable 10 as the second scale.
    EXPECT_EQ(query->Run(CoverAround(DemoPlaces().centre, 100), -1, 10, -1), E_INVALIDARG);
}

TEST_F(DemoDatabaseTest, TheQueryHoldsItsFilterAndItsLastReleaseDeletesIt)
{
    // Declared outside the inner block because the filter writes to both until the query has let
    // it go.
    bool deleted = false;
    int calls = 0;
    {
        auto query = database->NewQuery();
        // SetFilter takes the first reference, raising the count from 0 to 1. The test must not
        // delete the filter itself, as the query's release does that.
        query->SetFilter(new CountingFilter(42 /*DEPARE*/, &deleted, &calls));  // handed over with count 0
        ASSERT_EQ(query->Run(CoverAround(DemoPlaces().centre, 300), 10000, 10000, -1), S_OK);
        ASSERT_EQ(query->Fetch(), S_OK);
        ChartObject o;
        size_t n = 0;
        while (query->Next(&o) == S_OK) {
            EXPECT_NE(o.ClassCode(), 42);
            ++n;
        }
        EXPECT_EQ(n, query->ObjectCount());
        // A dropped object adds a call but not an n, so the count must be strictly greater; equal
        // numbers would mean that no DEPARE was ever offered to the filter.
        EXPECT_GT(calls, static_cast<int>(n));  // asked once per candidate, DEPARE included
        EXPECT_FALSE(deleted);
    }
    // The query went with the block and gave up the filter's only reference.
    EXPECT_TRUE(deleted);
    // Replacing a filter releases the old one.
    bool firstDeleted = false, secondDeleted = false;
    auto query = database->NewQuery();
    query->SetFilter(new CountingFilter(0, &firstDeleted, &calls));
    query->SetFilter(new CountingFilter(0, &secondDeleted, &calls));
    EXPECT_TRUE(firstDeleted);
    EXPECT_FALSE(secondDeleted);
    // Null is a valid argument: it releases the current filter and leaves the query without one.
    query->SetFilter(nullptr);
    EXPECT_TRUE(secondDeleted);
}

TEST_F(DemoDatabaseTest, ACountLimitStopsTheQuery)
{
    auto query = database->NewQuery();
    ASSERT_EQ(query->Run(CoverAround(DemoPlaces().centre, 800), 10000, 10000, 7), S_OK);
    EXPECT_EQ(query->ObjectCount(), 7u);
    // The same query runs again, so the 7 objects of the first run must not linger. A limit of 0
    // still counts as a run, which is why Fetch answers S_FALSE and not the E_FAIL of a query
    // never run.
    ASSERT_EQ(query->Run(CoverAround(DemoPlaces().centre, 800), 10000, 10000, 0), S_OK);
    EXPECT_EQ(query->Fetch(), S_FALSE);
}

TEST_F(DemoDatabaseTest, LightAttributesReadAsTheLightListExpectsThem)
{
    auto query = database->NewQuery();
    ASSERT_EQ(query->Run(CoverAround(DemoPlaces().sectorLight, 5), 10000, 10000, -1), S_OK);
    query->Fetch();
    ChartObject o;
    // A light's colour is a list, so this is a set of lists; repeated sectors collapse into one
    // entry and their order does not matter.
    std::set<std::vector<int32_t>> colours;
    bool flood = false, sectorAcrossNorth = false;
    while (query->Next(&o) == S_OK) {
        if (o.ClassAcronym() != "LIGHTS")
            continue;
        colours.insert(o.AttributeList(75));
        if (o.AttributeList(37) == std::vector<int32_t>{8})
            flood = true;
        // The sector starts at 350 and ends at 10, so it is 10 - 350 + 360 = 20 degrees wide and
        // passes through north. Code that sorted the two limits would turn it into the other 340
        // degrees.
        if (o.AttributeDouble(136) == 350.0 && o.AttributeDouble(137) == 10.0) {
            sectorAcrossNorth = true;
            EXPECT_EQ(o.AttributeText(141), std::optional<std::string>("(2)"));
            EXPECT_EQ(o.AttributeDouble(178), 30.0);  // VALNMR
            EXPECT_EQ(o.AttributeInt16(107), 8);      // LITCHR occulting
            EXPECT_EQ(o.AttributeDouble(142), 6.0);   // SIGPER
        }
    }
    // The checks inside the loop run only for a matching light, so these flags make a missing one
    // fail instead of passing unnoticed.
    EXPECT_TRUE(flood);
    EXPECT_TRUE(sectorAcrossNorth);
    EXPECT_TRUE(colours.count({3}));
    EXPECT_TRUE(colours.count({4}));
}

TEST_F(DemoDatabaseTest, TheGeometryArrayKeepsItsLayoutAndItsWordAlignment)
{
    auto query = database->NewQuery();
    ASSERT_EQ(query->Run(CoverAround(DemoPlaces().centre, 1500), 10000, 10000, -1), S_OK);
    query->Fetch();
    ChartObject o;
    int lines = 0, soundings = 0, points = 0;
    while (query->Next(&o) == S_OK) {
        const std::vector<int32_t> w = o.GeometryArray();
        // Fatal, because the next lines index the first two words, which every kind of geometry
        // has.
        ASSERT_GE(w.size(), 2u);
        EXPECT_EQ(w[0], 0);
        EXPECT_EQ(w[1], o.GeometryKind());
        // The metrics give the same geometry in separate vectors and serve as the reference for
        // the packed words.
        TMapMetrics m;
        ASSERT_EQ(o.GetMetrics(&m), S_OK);
        if (o.GeometryKind() == kGeometryLine) {
            ++lines;
            const int32_t parts = w[2];
            ASSERT_EQ(parts, static_cast<int32_t>(m.partCounts.size()));
            // at is a word index into the array, starting after the zero, the kind and the part
            // count. point is not reset between parts because the metrics keep the points of all
            // parts in one run.
            size_t at = 3, point = 0;
            for (int32_t p = 0; p < parts; ++p) {
                ASSERT_LE(at + 10, w.size());
                // With a first part of 4 points, the header takes words 3 to 11, the count is word
                // 12, the points fill 13 to 20, the zero is word 21 and the next part starts at
                // 22.
                const int32_t n = w[at + 9];  // after the part's 9 header words
                ASSERT_EQ(n, m.partCounts[p]);
                for (int32_t k = 0; k < n; ++k, ++point) {
                    EXPECT_EQ(w[at + 10 + 2 * k], m.points[point].x);
                    EXPECT_EQ(w[at + 11 + 2 * k], m.points[point].y);
                }
                at += 10 + 2 * n;
                EXPECT_EQ(w[at], 0);  // no trailing 22-byte records: the next part stays word aligned
                at += 1;
            }
            EXPECT_EQ(at, w.size());
        } else if (o.GeometryKind() == kGeometrySoundings) {
            ++soundings;
            ASSERT_EQ(w[10], static_cast<int32_t>(m.points.size()));
            // 11 words come before the soundings, and each takes 4: x, y and a double depth spread
            // over two words. Three soundings make 11 + 12 = 23 words.
            ASSERT_EQ(w.size(), 11u + 4u * m.points.size());
            for (size_t k = 0; k < m.points.size(); ++k) {
                EXPECT_EQ(w[11 + 4 * k], m.points[k].x);
                EXPECT_EQ(w[12 + 4 * k], m.points[k].y);
                double z = 0;
                // The depth starts at an odd word, where a double may not be aligned, so its bytes
                // are copied rather than read through a cast pointer.
                std::memcpy(&z, &w[13 + 4 * k], sizeof z);
                EXPECT_FLOAT_EQ(static_cast<float>(z), static_cast<float>(m.values[k]));
            }
        } else if (o.GeometryKind() == kGeometryPoint) {
            ++points;
            ASSERT_EQ(w.size(), 8u);
            EXPECT_EQ(w[6], m.points[0].x);
            EXPECT_EQ(w[7], m.points[0].y);
            const std::vector<int32_t> place = o.PlacementRecord();
            ASSERT_EQ(place.size(), 17u);
            EXPECT_EQ(place[kPlaceKind], kGeometryPoint);
            EXPECT_EQ(place[kPlacePoint], w[6]);
            EXPECT_EQ(place[kPlacePoint + 1], w[7]);
        }
    }
    // Without these minimums a query that found nothing would pass, since the checks above run
    // once per object.
    EXPECT_GT(lines, 5);
    EXPECT_GT(soundings, 0);
    EXPECT_GT(points, 5);
}

TEST(QueryFixture, ObjectsBelowTheirScaminAreLeftOut)
{
    TempFolder temp;
    CellContent cell;
    cell.name = "ZZSCAMIN";
    cell.intendedUsage = 4;  // level 5: drawn down to 1:60 000
    cell.compilationScale = 22000;
    // Both buoys lie at one position and differ in SCAMIN, so a missing buoy can't be blamed on
    // the place or the class.
    cell.features = {
        {"M_COVR", FeatureKind::Area, {{{10, 59}, {10.1, 59}, {10.1, 59.1}, {10, 59.1}}}, {}, {{"CATCOV", "1"}}},
        {"BOYLAT", FeatureKind::Point, {{{10.05, 59.05}}}, {}, {{"CATLAM", "1"}, {"SCAMIN", "20000"}}},
        {"BOYLAT", FeatureKind::Point, {{{10.05, 59.05}}}, {}, {{"CATLAM", "2"}}},
    };
    std::string error;
    ASSERT_TRUE(WriteS57Cell(temp.Path() / "Charts" / "Fix" / "ZZSCAMIN.000", cell, &error)) << error;
    std::shared_ptr<GeoDatabase> db;
    ASSERT_EQ(GeoDatabase::Open({temp.Path() / "Charts", ""}, "Fix", &db), S_OK);
    // The limit itself is included: at 20000 both buoys remain and at 20001 the first goes. 40000
    // is still within the cell's band, so the buoy without SCAMIN stays.
    for (const auto& [scale, buoys] : std::vector<std::pair<int32_t, size_t>>{{10000, 2}, {20000, 2}, {20001, 1}, {40000, 1}}) {
        auto query = db->NewQuery();
        GeoCover cover;
        // The whole world is asked for, so that position leaves nothing out.
        const GeoRect all{-kMaxLonUnits, -kMaxLatUnits, kMaxLonUnits, kMaxLatUnits};
        GeoCover__asn_GeoRect(&cover, &all);
        ASSERT_EQ(query->Run(cover, scale, scale, -1), S_OK);
        query->Fetch();
        ChartObject o;
        size_t n = 0;
        while (query->Next(&o) == S_OK)
            n += o.ClassAcronym() == "BOYLAT";
        EXPECT_EQ(n, buoys) << scale;
    }
}

}  // namespace
