#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chart/MapManager.h"
#include "chart/MapView.h"
#include "chart/Registry.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "platform/chartengine/ChartDatabase.h"
#include "platform/chartengine/tools/DemoCells.h"

namespace {

// The main view over the demo harbour at 1:10 000 in a chart box of 800 x 600.
class DemoPick : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProgramFolder = MARIVO_RUN_DIR;
        SetRegistryFile({});
        ASSERT_EQ(manager.Init(1), 1);
        ASSERT_EQ(view.Init(0, &manager), 1);
        const LonLat tower = DemoPlaces().sectorLight;
        centre = {deg2nrm(tower.lon), deg2nrm(tower.lat)};
        view.SetCenter(&centre);
        ASSERT_TRUE(view.SetScale(10000));
    }
    void TearDown() override { view.Uninit(); }
    // The classes of the objects picked at a pixel of the chart box.
    std::vector<std::string> ClassesAt(ScreenPoint pixel, int radius = 3)
    {
        GeoPoint at;
        EXPECT_EQ(view.ScreenToGeo(kBox, pixel, &at), 1);
        std::vector<goGUID> objects;
        EXPECT_EQ(view.PickObjectsAt(at, radius, &objects), 1);
        std::vector<std::string> classes;
        for (const goGUID& g : objects) {
            ChartObject o;
            EXPECT_TRUE(g.database != nullptr);
            if (g.database && SUCCEEDED(g.database->GetObject(g.id, &o))) classes.push_back(o.ClassAcronym());
        }
        return classes;
    }
    static constexpr PixelRect kBox{0, 0, 800, 600};
    MapManager manager;
    MapView view;
    GeoPoint centre;
};

}  // namespace

// At the tower's pixel: the landmark and its four lights, never the land or depth areas under them;
// each id names its cell and opens there.
TEST_F(DemoPick, TheTowerAndItsLights)
{
    ScreenPoint pixel;
    ASSERT_EQ(view.GeoToScreen(kBox, centre, &pixel), 1);
    EXPECT_EQ(pixel, (ScreenPoint{400, 300}));
    const std::vector<std::string> classes = ClassesAt(pixel);
    EXPECT_EQ(std::count(classes.begin(), classes.end(), "LNDMRK"), 1);
    EXPECT_EQ(std::count(classes.begin(), classes.end(), "LIGHTS"), 4);
    for (const char* background : {"LNDARE", "DEPARE", "DEPCNT", "COALNE", "SOUNDG", "M_COVR"})
        EXPECT_EQ(std::count(classes.begin(), classes.end(), background), 0) << background;
    // Two pixels off still finds the tower; ten pixels off does not.
    const std::vector<std::string> near = ClassesAt({402, 298});
    EXPECT_EQ(std::count(near.begin(), near.end(), "LNDMRK"), 1);
    const std::vector<std::string> far = ClassesAt({410, 300});
    EXPECT_EQ(std::count(far.begin(), far.end(), "LNDMRK"), 0);
}

// Open sea far from every object: only the areas the sea itself is (sea areas, data quality),
// never a point object.
TEST_F(DemoPick, OpenSeaGivesOnlyTheSeaAreas)
{
    const LonLat deep = DemoPlaces().deepWater;
    const GeoPoint at{deg2nrm(deep.lon), deg2nrm(deep.lat)};
    view.SetCenter(&at);
    const std::vector<std::string> classes = ClassesAt({400, 300});
    EXPECT_FALSE(classes.empty());
    for (const std::string& c : classes) EXPECT_TRUE(c == "SEAARE" || c == "M_QUAL") << c;
}

// Without a projection the pick fails and leaves the caller's list alone.
TEST_F(DemoPick, FailsWithoutAView)
{
    MapView bare;
    std::vector<goGUID> objects(2);
    EXPECT_EQ(bare.PickObjectsAt(centre, 3, &objects), 0);
    EXPECT_EQ(objects.size(), 2u);
    EXPECT_EQ(view.PickObjectsAt(centre, 3, nullptr), 0);
}
