// The look-ahead danger query: which objects inside a polygon are dangers for a draught and an
// air draught, the special areas first, and the limit filter's rules.
#include "platform/chartengine/DangerQuery.h"
#include "platform/chartengine/S57Catalogue.h"

#include "DemoDatabase.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Where the generator put the first feature of a class with the given attribute value.
LonLat PlaceOf(const std::string& acronym, const std::string& attribute, const std::string& value)
{
    // Only ZZ5DEMO1 is searched, in the generator's order, and the first match wins. Values are
    // compared as text, so "4.2" finds a feature that "4.20" would miss. The result is the first
    // vertex of the first part, which for an area is a corner of its outline, not its middle.
    for (const CellContent& cell : BuildDemoCells())
        if (cell.name == "ZZ5DEMO1")
            for (const FeatureContent& f : cell.features)
                if (f.acronym == acronym)
                    for (const auto& [k, v] : f.attributes)
                        if (k == attribute && v == value)
                            return f.parts[0][0];
    // ADD_FAILURE records the failure and carries on, because gtest's fatal macros cannot be used
    // in a function that returns a value. The caller then goes on with a default LonLat, so later
    // failures in the same test may only follow from this one.
    ADD_FAILURE() << "no " << acronym << " " << attribute << "=" << value;
    return {};
}

// The corners run south-west, south-east, north-east, north-west, and the ring is not closed by
// repeating the first. The south-west corner comes first, and Check takes that one as its
// reference point. The side is twice halfMetres.
TGeoPolygone Square(const LonLat& centre, double halfMetres)
{
    const GeoRect r = AroundPoint(centre, halfMetres);
    TGeoPolygone p;
    for (GeoPoint q : {GeoPoint{r.west, r.south}, GeoPoint{r.east, r.south}, GeoPoint{r.east, r.north}, GeoPoint{r.west, r.north}})
        TGeoPolygone__add_GeoPoint(&p, &q);
    return p;
}

class DangerQueryTest : public DemoDatabaseTest {
protected:
    // Classes found, in the order the query gives them.
    std::vector<std::string> Check(const TGeoPolygone& polygon, double depth, double height)
    {
        // Each call makes its own query and filter, so the limits and results of one table row
        // cannot carry over into the next.
        GeoDangerQuery query;
        EXPECT_EQ(query.Attach(database), S_OK);
        ComPtr<GeoLimitFilter> filter = GeoLimitFilter::Create();
        filter->SetLimits(depth, height);
        EXPECT_EQ(query.SetFilter(filter.get()), S_OK);
        EXPECT_EQ(query.SetLimits(1000, -1), S_OK);
        // The order of a polygon's corners matters to the caller: the first one is the point from
        // which nearness is judged. The polygon must have at least one point.
        EXPECT_EQ(query.SetReferencePoint(polygon.points[0]), S_OK);
        EXPECT_EQ(query.Run(polygon), S_OK);
        std::unique_ptr<DangerEnumeration> results;
        std::vector<std::string> classes;
        const HRESULT hr = query.GetResults(&results);
        // E_NOINTERFACE is the query's answer when it holds no results, so it becomes an empty
        // list rather than a failure. The out pointer must still be null then.
        if (hr == E_NOINTERFACE) {
            EXPECT_EQ(results, nullptr);
            return classes;
        }
        EXPECT_EQ(hr, S_OK);
        ChartObject object;
        // The check above does not stop the function, so the null test on results keeps a failed
        // GetResults from being dereferenced here.
        while (results && results->Next(&object) == S_OK)
            classes.push_back(object.ClassAcronym());
        // After Reset the query must answer as if nothing had been found, although the enumeration
        // already handed out was read to its end.
        EXPECT_EQ(query.Reset(), S_OK);
        EXPECT_EQ(query.GetResults(&results), E_NOINTERFACE);
        return classes;
    }
    static bool Has(const std::vector<std::string>& v, const std::string& c) { return std::find(v.begin(), v.end(), c) != v.end(); }
};

// Several rows come in pairs on either side of a limit: the 4.2 m obstruction counts for a draught
// of 5 but not of 4, the 18 m bridge for an air draught of 20 but not of 15. Objects without a
// depth must count even at a draught of 0.5.
TEST_F(DangerQueryTest, EachDangerCountsOnlyBelowItsLimit)
{
    struct Case {
        const char* what;
        LonLat where;
        // Metres, handed to the filter unchanged. A height of 0 means that no air draught is set,
        // so the bridge row with 0 expects no danger.
        double depth, height;
        const char* acronym;
        bool danger;
    };
    const LonLat obstruction = PlaceOf("OBSTRN", "VALSOU", "4.2");
    const LonLat rock = PlaceOf("UWTROC", "VALSOU", "1.8");
    const LonLat awash = PlaceOf("UWTROC", "WATLEV", "5");
    const LonLat wreck = PlaceOf("WRECKS", "VALSOU", "3.4");
    const LonLat deepWreck = PlaceOf("WRECKS", "VALSOU", "25");
    const LonLat showing = PlaceOf("WRECKS", "CATWRK", "4");
    const LonLat foul = PlaceOf("OBSTRN", "CATOBS", "6");
    const LonLat bridge = PlaceOf("BRIDGE", "VERCLR", "18");
    const LonLat cable = PlaceOf("CBLOHD", "VERCLR", "25");
    const Case cases[] = {
        {"obstruction 4.2 m, draught 5", obstruction, 5, 0, "OBSTRN", true},
        {"obstruction 4.2 m, draught 4", obstruction, 4, 0, "OBSTRN", false},
        {"rock 1.8 m, draught 2", rock, 2, 0, "UWTROC", true},
        {"rock 1.8 m, draught 1.5", rock, 1.5, 0, "UWTROC", false},
        {"rock awash without depth", awash, 0.5, 0, "UWTROC", true},
        {"wreck 3.4 m, draught 4", wreck, 4, 0, "WRECKS", true},
        {"wreck 25 m, draught 10", deepWreck, 10, 0, "WRECKS", false},
        {"wreck showing its hull", showing, 0.5, 0, "WRECKS", true},
        {"foul ground without depth", foul, 0.5, 0, "OBSTRN", true},
        {"bridge 18 m, air draught 20", bridge, 1, 20, "BRIDGE", true},
        {"bridge 18 m, air draught 15", bridge, 1, 15, "BRIDGE", false},
        {"bridge with no air draught set", bridge, 1, 0, "BRIDGE", false},
        {"overhead cable 25 m, air draught 30", cable, 1, 30, "CBLOHD", true},
    };
    // A square of 30 m a side is tested round each place. Only the row's own class is looked for,
    // so other classes found there do not disturb the result, and comparing with the flag covers
    // both found and not found.
    for (const Case& c : cases)
        EXPECT_EQ(Has(Check(Square(c.where, 15), c.depth, c.height), c.acronym), c.danger) << c.what;
}

TEST_F(DangerQueryTest, DeepWaterHoldsNothing)
{
    EXPECT_TRUE(Check(Square(DemoPlaces().deepWater, 80), 5, 20).empty());
}

TEST_F(DangerQueryTest, TheIslandIsLandShoalAndRocks)
{
    const auto found = Check(Square(DemoPlaces().island, 200), 5, 0);
    for (const char* c : {"LNDARE", "COALNE", "DEPARE", "UWTROC"})
        EXPECT_TRUE(Has(found, c)) << c;
    // The exact count also catches a rock that is reported twice.
    EXPECT_EQ(std::count(found.begin(), found.end(), "UWTROC"), 2);
    EXPECT_FALSE(Has(found, "BOYCAR"));  // buoys are no danger
    EXPECT_FALSE(Has(found, "LIGHTS"));
}

TEST_F(DangerQueryTest, SpecialAreasComeBeforeAnyDanger)
{
    // Over the reserve and its shallow corner: the walk that stops after a few dangers must still
    // meet every special area.
    const LonLat reserve = PlaceOf("RESARE", "RESTRN", "14");
    // PlaceOf gives a corner of the reserve, so this square of 1 km a side is centred on its
    // outline and reaches both inside and outside it.
    TGeoPolygone sector = Square(reserve, 500);
    const auto found = Check(sector, 30, 0);
    ASSERT_GT(found.size(), 3u);
    // firstDanger starts past the end so that the minimum works from the first danger on. For
    // special, special, danger the loop ends with 1 and 2 and passes; for special, danger, special
    // it ends with 2 and 1 and fails.
    size_t lastSpecial = 0, firstDanger = found.size();
    for (size_t i = 0; i < found.size(); ++i) {
        const int32_t code = S57Catalogue::Instance().ClassCode(found[i]);
        if (IsSpecialAreaClass(code))
            lastSpecial = i;
        else
            firstDanger = std::min(firstDanger, i);
    }
    EXPECT_TRUE(Has(found, "RESARE"));
    EXPECT_LT(lastSpecial, firstDanger);
}

TEST_F(DangerQueryTest, DangersComeNearestFirst)
{
    // A strip from deep water over the obstruction (4.2 m) to the wreck showing its hull near the shore.
    const LonLat obstruction = PlaceOf("OBSTRN", "VALSOU", "4.2");
    const LonLat rock = PlaceOf("UWTROC", "VALSOU", "1.8");
    TGeoPolygone strip;
    const GeoRect a = AroundPoint(obstruction, 20), b = AroundPoint(rock, 20);
    for (GeoPoint q : {GeoPoint{a.west, a.south}, GeoPoint{a.east, a.south}, GeoPoint{b.east, b.north}, GeoPoint{b.west, b.north}})
        TGeoPolygone__add_GeoPoint(&strip, &q);
    // A draught of 4.5 exceeds both 4.2 m and 1.8 m, so both objects count and only their distance
    // decides the order.
    const auto found = Check(strip, 4.5, 0);
    const auto obstructionAt = std::find(found.begin(), found.end(), "OBSTRN");
    const auto rockAt = std::find(found.begin(), found.end(), "UWTROC");
    // Both must be present before the iterators are compared: a missing rock would give end(),
    // which lies after the obstruction and would pass.
    ASSERT_NE(obstructionAt, found.end());
    ASSERT_NE(rockAt, found.end());
    EXPECT_LT(obstructionAt, rockAt);  // the reference point is the strip's first corner, at the obstruction
}

TEST_F(DangerQueryTest, RefusesWhatCannotBeChecked)
{
    GeoDangerQuery query;
    TGeoPolygone two;
    GeoPoint p{0, 0};
    TGeoPolygone__add_GeoPoint(&two, &p);
    TGeoPolygone__add_GeoPoint(&two, &p);
    // The missing database is reported ahead of the bad polygon: the same two points give E_FAIL
    // here and E_INVALIDARG once a database is attached.
    EXPECT_EQ(query.Run(two), E_FAIL);  // no database attached
    std::unique_ptr<DangerEnumeration> results;
    EXPECT_EQ(query.GetResults(&results), E_NOINTERFACE);
    ASSERT_EQ(query.Attach(database), S_OK);
    EXPECT_EQ(query.Run(two), E_INVALIDARG);
    EXPECT_EQ(query.GetResults(nullptr), E_POINTER);
}

TEST(GeoLimitFilter, CountsLikeTheProgramsOwnFiltersAndAnswersTheFilterInterface)
{
    ComPtr<GeoLimitFilter> filter = GeoLimitFilter::Create();
    // Create hands the filter out with a count of 1, held by the ComPtr, so one more reference
    // makes 2.
    EXPECT_EQ(filter->AddRef(), 2u);
    EXPECT_EQ(filter->Release(), 1u);
    // A non-null start value shows that a successful call really writes the pointer.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(filter->QueryInterface(IID_IGeoDatabaseQueryFilter, &out), S_OK);
    EXPECT_EQ(out, static_cast<IGeoDatabaseQueryFilter*>(filter.get()));
    // A successful QueryInterface adds a reference that belongs to the caller, and it has to be
    // given back here or the filter would never be freed.
    static_cast<IGeoDatabaseQueryFilter*>(out)->Release();
    EXPECT_EQ(filter->QueryInterface(kChartTopic, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    // 7 is neither keep nor drop, so the 1 found at the end must have been written by Filter.
    int32_t drop = 7;
    EXPECT_EQ(filter->Filter(0, nullptr, &drop), E_INVALIDARG);
    // An object with nothing in it is dropped without an error, unlike a null pointer, which is
    // refused.
    const ChartObject empty;
    EXPECT_EQ(filter->Filter(0, &empty, &drop), S_OK);
    EXPECT_EQ(drop, 1);
}

}  // namespace
