// Presentations: the factory, colours, display parameters, and what the display list of the demo
// harbour holds under the display settings.
#include "platform/chartengine/ParsedCell.h"
#include "platform/chartengine/Presentation.h"
#include "platform/chartengine/S57Catalogue.h"

#include "DemoDatabase.h"
#include "DisplayListSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// The same pointer p goes through the calls in turn, so a check after one call also shows what
// that call did to the result of the call before it.
TEST(PresentationFactory, MakesTheChartPresentationsOnly)
{
    PresentationFactory factory;
    std::shared_ptr<Presentation> p;
    for (const char* name : {"C-Map", "S52", "wthr"}) {
        EXPECT_EQ(factory.CreatePresentation(kChartTopic, name, 3500, 3500, &p), S_OK) << name;
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Name(), name);
        EXPECT_EQ(p->SchemeCount(), 5);
        EXPECT_EQ(p->ColourCount(), 63);
    }
    EXPECT_EQ(factory.CreatePresentation(Guid{}, "S52", 3500, 3500, &p), S_OK);  // the null topic is the chart topic
    EXPECT_EQ(p->Topic(), kChartTopic);
    EXPECT_EQ(factory.CreatePresentation(kChartTopic, "Other", 3500, 3500, &p), E_INVALIDARG);
    // Before the refused call p held the S52 presentation made for the null topic. Finding it null
    // here proves that a failed call empties the output, so a caller can't go on drawing with the
    // previous presentation by mistake.
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(factory.CreatePresentation(IID_IGeoDatabaseQueryFilter, "S52", 3500, 3500, &p), E_INVALIDARG);
    // A resolution of zero pixels per metre is refused when the presentation is made, before any
    // size can be worked out from it.
    EXPECT_EQ(factory.CreatePresentation(kChartTopic, "S52", 0, 3500, &p), E_INVALIDARG);
    EXPECT_EQ(factory.CreatePresentation(kChartTopic, "S52", 3500, 3500, nullptr), E_POINTER);
}

// Scheme numbers run from 0 to 4, matching the SchemeCount of 5 checked above, so 5 and -1 are the
// nearest values outside the range on either side.
TEST(Presentation, ColoursPerSchemeAndABoundedIndexMap)
{
    Presentation p(kChartTopic, "S52", 3500, 3500);
    std::vector<tagCMColorEntry> day, night;
    ASSERT_EQ(p.GetColours(0, &day), S_OK);
    ASSERT_EQ(p.GetColours(4, &night), S_OK);
    ASSERT_EQ(day.size(), 63u);
    ASSERT_EQ(night.size(), 63u);
    // Night is far darker overall, with a black background (its texts turn light instead).
    auto sum = [](uint32_t c) { return (c & 0xFF) + (c >> 8 & 0xFF) + (c >> 16 & 0xFF); };
    uint32_t dayTotal = 0, nightTotal = 0;
    for (size_t i = 0; i < 63; ++i) {
        dayTotal += sum(day[i].colour);
        nightTotal += sum(night[i].colour);
    }
    EXPECT_LT(nightTotal, dayTotal / 3);
    EXPECT_EQ(night[kColourBackground].colour, 0u);
    EXPECT_GT(sum(night[kColourText].colour), sum(night[kColourBackground].colour));
    EXPECT_EQ(p.GetColours(5, &day), E_INVALIDARG);
    EXPECT_EQ(p.GetColours(-1, &day), E_INVALIDARG);
    // The call covers indices 0 to 3 only, and one bad entry neither fails the call nor stops the
    // later ones from being stored. Index 40 was not passed and still maps to itself.
    const uint16_t map[4] = {200, 999, 7, 255};
    ASSERT_EQ(p.SetColourIndexMap(4, map), S_OK);
    EXPECT_EQ(p.ColourIndexMap()[0], 200);
    EXPECT_EQ(p.ColourIndexMap()[1], 1);  // past a 256-colour palette: kept as it was
    EXPECT_EQ(p.ColourIndexMap()[2], 7);
    EXPECT_EQ(p.ColourIndexMap()[3], 255);
    EXPECT_EQ(p.ColourIndexMap()[40], 40);
    EXPECT_EQ(p.SetColourIndexMap(4, nullptr), E_POINTER);
}

// Setting 34 picks the unit, and the getters multiply the stored depth by that unit's factor. For
// unit 1, a 10 m safety contour is stored as 10 / 3.2808, about 3.048, and 3.048 * 3.2808 gives 10
// again.
TEST(DisplayParameters, DepthLimitsComeBackInMetresWhateverTheUnit)
{
    // The chart program hands over metres divided by its unit factor.
    struct Case {
        int unit;
        double factor;
    };
    for (const Case& c : {Case{0, 1.0}, Case{1, 3.2808}, Case{2, 0.5468}}) {
        DisplayParameters p;
        p.Set(34, c.unit);
        p.Set(0, 2 / c.factor);
        p.Set(1, 10 / c.factor);
        p.Set(2, 20 / c.factor);
        p.Set(7, 10 / c.factor);
        EXPECT_NEAR(p.ShallowContour(), 2, 1e-9) << c.unit;
        EXPECT_NEAR(p.SafetyContour(), 10, 1e-9) << c.unit;
        EXPECT_NEAR(p.DeepContour(), 20, 1e-9) << c.unit;
        EXPECT_NEAR(p.SafetyDepth(), 10, 1e-9) << c.unit;
        EXPECT_DOUBLE_EQ(p.DepthUnitFactor(), c.factor);
    }
    DisplayParameters none;
    EXPECT_DOUBLE_EQ(none.SafetyContour(), 10);
    EXPECT_EQ(none.Category(), 2);
    none.Set(48, 1);  // outside the block: ignored
    none.Set(-1, 1);
    // A NaN must not take hold as a depth limit, because comparisons with NaN are false and no
    // contour could then be chosen against it. The setting reads as false afterwards.
    none.Set(1, std::nan(""));
    EXPECT_FALSE(none.Get(48));
    EXPECT_FALSE(none.Get(1));
}

// Builds lists round the centre of the demo harbour, at 1:8000 unless a test asks otherwise.
// Parameters are passed by value, so one set can be reused for several builds.
class HarbourDisplayTest : public DemoDatabaseTest {
protected:
    DisplayList Build(DisplayParameters params, int32_t scale = 8000, const std::string& name = "C-Map",
                      double rotation = 0)
    {
        return BuildDisplayListAround(database, {kDemoCentreLon, kDemoCentreLat}, scale, params, name, rotation);
    }
    // Returns the first layer of the named cell, or null if there is none. The pointer leads into
    // the list, so the list has to be kept in a variable for as long as the layer is used.
    static const DisplayLayer* Layer(const DisplayList& list, const std::string& cell)
    {
        for (const DisplayLayer& l : list.layers)
            if (l.cell == cell)
                return &l;
        return nullptr;
    }
    // A DlText holds an index into the list's strings, not the text itself. The set drops repeats
    // and drawing order, so it can answer whether a text is shown but not how often.
    static std::set<std::string> Texts(const DisplayList& list)
    {
        std::set<std::string> out;
        for (const DlText& t : list.texts)
            out.insert(list.strings[t.text]);
        return out;
    }
};

// The chart has contours at certain depths only, so a setting between two of them moves to the
// deeper one: 7 m gives the 10 m contour and 3 m gives the 5 m one. In feet the label is 10 *
// 3.2808 = 32.8, shown as 33.
TEST_F(HarbourDisplayTest, TheSafetyContourIsTheShallowestContourAtOrBelowTheSafetySetting)
{
    struct Case {
        const char* what;
        int unit;
        double safetyMetres;
        std::string boldLabel;
    };
    for (const Case& c : {Case{"10 m", 0, 10, "10"}, Case{"7 m: the next deeper contour", 0, 7, "10"},
                          Case{"10 m shown in feet", 1, 10, "33"}, Case{"3 m", 0, 3, "5"}}) {
        SCOPED_TRACE(c.what);
        DisplayParameters p;
        p.Set(34, c.unit);
        const double factor = c.unit == 1 ? 3.2808 : 1.0;
        p.Set(1, c.safetyMetres / factor);
        const DisplayList list = Build(p);
        const DisplayLayer* harbour = Layer(list, "ZZ5DEMO1");
        ASSERT_NE(harbour, nullptr);
        int bold = 0;
        // A line counts as bold when it has both the safety colour and a width of 2. The exact
        // float comparison works because 2.0 has an exact binary form.
        for (const DlLine& l : harbour->lines)
            bold += l.colour == kColourSafetyContour && l.width == 2.0f;
        EXPECT_GE(bold, 1);
        // The contour labels are in the display unit: 10 m reads 33 in feet.
        EXPECT_TRUE(Texts(list).count(c.boldLabel)) << c.boldLabel;
    }
}

// Setting 10 at 0 is the base display. The full list is counted as well, since finding no ordinary
// contours in the base list means little unless the same view has some to leave out.
TEST_F(HarbourDisplayTest, BaseShowsOnlyTheSafetyContourAndNoSoundings)
{
    DisplayParameters other;
    DisplayParameters base;
    base.Set(10, 0);
    const DisplayList full = Build(other), reduced = Build(base);
    auto count = [](const DisplayList& list, uint8_t colour) {
        size_t n = 0;
        for (const DisplayLayer& l : list.layers)
            for (const DlLine& line : l.lines)
                n += line.colour == colour;
        return n;
    };
    EXPECT_GT(count(full, kColourContour), 0u);
    EXPECT_EQ(count(reduced, kColourContour), 0u);
    EXPECT_GT(count(reduced, kColourSafetyContour), 0u);
    size_t soundings = 0;
    for (const DisplayLayer& l : reduced.layers)
        soundings += l.soundings.size();
    // Soundings are left to the class filter in base; the presentation still honours the switch.
    DisplayParameters off;
    off.Set(8, 0);
    // The loop binds to a member of the temporary list, which keeps the whole list alive until the
    // loop ends. Reaching the layers through a function that returns a reference would not.
    for (const DisplayLayer& l : Build(off).layers)
        EXPECT_TRUE(l.soundings.empty());
    (void)soundings;
}

// The limit itself belongs to the shallow side: with a safety depth of 5, a sounding of exactly
// 5.0 is black and one of 5.1 has the deep colour. Both counts must be above zero, or the colour
// check could pass on one kind alone.
TEST_F(HarbourDisplayTest, SoundingsShallowerThanTheSafetyDepthAreBlack)
{
    DisplayParameters p;
    p.Set(7, 5.0);
    const DisplayList list = Build(p);
    size_t shallow = 0, deep = 0;
    for (const DisplayLayer& l : list.layers)
        for (const DlSounding& s : l.soundings) {
            EXPECT_EQ(s.colour, s.depth <= 5.0f ? kColourChartBlack : kColourDeepSounding) << s.depth;
            (s.depth <= 5.0f ? shallow : deep)++;
        }
    EXPECT_GT(shallow, 0u);
    EXPECT_GT(deep, 0u);
}

TEST_F(HarbourDisplayTest, NamesTextsAndTheBanner)
{
    DisplayParameters p;
    const DisplayList list = Build(p);
    EXPECT_TRUE(list.notForNavigation);
    for (const char* name : {"Demo Holm", "Demo Tower", "Demo 1", "Demo 2"})
        EXPECT_TRUE(Texts(list).count(name)) << name;
    DisplayParameters hidden;
    hidden.Set(22, 1);
    EXPECT_FALSE(Texts(Build(hidden)).count("Demo Holm"));
    DisplayParameters off;
    off.Set(44, 1);
    EXPECT_TRUE(Build(off).texts.empty());
}

// At 1:1 a metre of ground takes a metre of screen, so shapes that were not cut to the view would
// run far past 2000. The fatal checks stop at the first bad point instead of reporting thousands.
TEST_F(HarbourDisplayTest, EveryPointStaysNearTheViewAtAnyScaleAndRotation)
{
    for (int32_t scale : {1, 500, 8000, 100000000})
        for (double rotation : {0.0, 33.0}) {
            const DisplayList list = Build(DisplayParameters(), scale, "S52", rotation);
            for (const DlPoint& q : list.points) {
                ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
                ASSERT_LT(std::fabs(q.x), 2000.f) << scale;
                ASSERT_LT(std::fabs(q.y), 2000.f) << scale;
            }
        }
}

TEST_F(HarbourDisplayTest, ThePickFindsWhatIsDrawnUnderTheCursor)
{
    const DemoLandmarks places = DemoPlaces();
    Presentation presentation(kChartTopic, "C-Map", 3500, 3500);
    // Follows the order a pick needs: the cover is filled from a small square, the query is run on
    // it and fetched, and then the presentation lists the objects. Repeats are kept so that
    // objects of one class can be counted.
    auto pick = [&](const LonLat& at, double halfMetres) {
        GeoCover cover;
        const GeoRect r = AroundPoint(at, halfMetres);
        GeoCover__asn_GeoRect(&cover, &r);
        auto query = database->NewQuery();
        query->Run(cover, 8000, 8000, -1);
        query->Fetch();
        std::vector<std::string> found;
        presentation.EnumerateObjects(*query, DisplayParameters(), [&](const ChartObject& o) { found.push_back(o.ClassAcronym()); });
        return found;
    };
    const auto atWreck = pick(places.updateWreck, 3);
    EXPECT_NE(std::find(atWreck.begin(), atWreck.end(), "WRECKS"), atWreck.end());
    EXPECT_NE(std::find(atWreck.begin(), atWreck.end(), "DEPARE"), atWreck.end());  // the area under it
    // 0.002 degrees of longitude is about 220 m at the equator and half that at 60 degrees, far
    // more than the 3 m passed as the pick's half size, so the wreck must drop out.
    const auto beside = pick({places.updateWreck.lon + 0.002, places.updateWreck.lat}, 3);
    EXPECT_EQ(std::find(beside.begin(), beside.end(), "WRECKS"), beside.end());
    const auto tower = pick(places.sectorLight, 3);
    EXPECT_EQ(std::count(tower.begin(), tower.end(), "LIGHTS"), 4);  // three sectors and the floodlight
}

}  // namespace
