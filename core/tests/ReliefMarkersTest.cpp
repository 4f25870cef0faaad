// The marker exchange with the relief viewer through a real shared record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>

#include "chart/ChartExtent.h"
#include "chart/ReliefExport.h"
#include "chart/ReliefLink.h"
#include "core/Links.h"
#include "core/MainTick.h"
#include "core/ReliefMarkers.h"
#include "core/StartupState.h"

namespace {

TEST(ReliefArea, UnitsAreComputedBeyondThirtyTwoBits)
{
    // A chart whose west edge lies far west of the ship: the difference needs 33 bits.
    const GeoRect wide{-2000000000, 0, 2000000000, 0};
    EXPECT_EQ(ReliefAreaX(2000000000, wide, 0.5f), 2000000000);
    EXPECT_EQ(ReliefAreaX(2000000000, wide, 1.0f), 2147483647);
    EXPECT_EQ(ReliefAreaX(-2000000000, GeoRect{2000000000, 0, 2100000000, 0}, 1.0f), -2147483647 - 1);
    EXPECT_EQ(ReliefAreaX(1000, GeoRect{0, 0, 5000, 0}, 0.5f), 500);
    EXPECT_EQ(ReliefAreaX(1001, GeoRect{0, 0, 5000, 0}, 0.5f), 500);  // truncated
    EXPECT_EQ(ReliefAreaY(1073741824, -1073741824), 2147483647);
    EXPECT_EQ(ReliefAreaY(300, 100), 200);
}

TEST(ReliefArea, CursorComesBackOnlyWithARelief)
{
    const GeoPoint origin{1000, 2000};
    EXPECT_EQ(MapPointOfArea(500, 30, origin, 0.5f), (GeoPoint{2000, 2030}));
    EXPECT_FALSE(MapPointOfArea(500, 30, origin, 0.0f));
    EXPECT_FALSE(MapPointOfArea(500, 30, origin, std::nanf("")));
    EXPECT_EQ(MapPointOfArea(2147483647, 0, origin, 1e-9f)->x, 2147483647);
}

// An area from 179.5°E across the date line to 179.5°W: positions east of 180° lie east of its west
// edge, the short way round, going out and coming back.
TEST(ReliefArea, UnitsRunOnAcrossTheDateLine)
{
    const GeoRect area{deg2nrm(179.5), deg2nrm(-0.5), deg2nrm(-179.5), deg2nrm(0.5)};
    const float factor = 0.5f;
    ChartGeoRect = area;
    AreaCosFactor = factor;
    struct Case {
        double lon;
        double east;  // degrees east of the west edge
    } cases[] = {
        {179.5, 0.0},    // the west edge
        {179.9, 0.4},
        {-179.8, 0.7},   // the ship of a chart across the date line
        {-179.5, 1.0},   // the east edge
        {179.0, -0.5},   // just west of the area, not a world away
        {-179.0, 1.5},   // just east of it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lon);
        const int32_t x = ReliefAreaX(deg2nrm(c.lon), area, factor);
        EXPECT_NEAR(x, c.east * kMapUnitsPerDegree * factor, 2);
        EXPECT_EQ(AreaXOf(deg2nrm(c.lon)), x) << "the state and the markers agree";
        const auto back = MapPointOfArea(x, 0, {area.west, area.south}, factor);
        ASSERT_TRUE(back);
        EXPECT_NEAR(nrm2deg(back->x), c.lon, 1e-6);
    }
}

class MarkerExchange : public ::testing::Test {
protected:
    void SetUp() override
    {
        name = "/marivo-tick-shlink-" + std::to_string(::getpid());
        ::setenv("MARIVO_SHLINK_NAME", name.c_str(), 1);
        TheShLink = ShLink::Open();
        ASSERT_TRUE(TheShLink);
        ReliefLinkEnabled = 1;
        ReliefPictureShown = 1;
        MarkerExchangeCount = 0;
        Shared3D = TShared3DRecord{};
        in.show3DDown = true;
        in.zoomLevel = 10;
        in.ownShipOnChart = true;
        in.area = {1000000, 2000000, 1400000, 2300000};
        in.factor = 0.5f;
        in.ownShip = {1100000, 2050000};
        in.courseVectorEnd = {1120000, 2060000};
    }
    void TearDown() override
    {
        TheShLink.reset();
        ShLink::Unlink();
        ReliefLinkEnabled = 0;
    }
    // The viewer's side of the record.
    TShared3DRecord Viewer()
    {
        Shared3DRecordBytes bytes{};
        TheShLink->_tGetRec(bytes.data(), static_cast<int>(bytes.size()));
        TShared3DRecord r;
        DecodeShared3DRecord(bytes, r);
        return r;
    }
    void ViewerWrites(const TShared3DRecord& r)
    {
        const auto bytes = EncodeShared3DRecord(r);
        TheShLink->_tPutRec(bytes.data(), static_cast<int>(bytes.size()));
    }

    std::string name;
    TMarkerExchangeInputs in;
    GeoPoint marker3D{7, 7};
};

TEST_F(MarkerExchange, MarkersGoOutAndTheCursorComesBackFromTheThirdExchange)
{
    TShared3DRecord viewer;
    viewer.CursorX = 40000;
    viewer.CursorY = 30000;
    viewer.DepthFrom = 55;  // beyond the markers: never overwritten
    ViewerWrites(viewer);
    viewer.DepthFrom = 0;

    for (int exchange = 1; exchange <= 2; ++exchange) {
        EXPECT_FALSE(ExchangeReliefMarkers(in, marker3D)) << exchange;
        EXPECT_EQ(marker3D.x, 0);
    }
    const TShared3DRecord r = Viewer();
    EXPECT_EQ(r.OwnShipX, 50000);
    EXPECT_EQ(r.OwnShipY, 50000);
    EXPECT_EQ(r.VectorEndX, 60000);
    EXPECT_EQ(r.VectorEndY, 60000);
    EXPECT_EQ(r.DepthFrom, 55);
    EXPECT_EQ(TheShLink->_tGetStatA() & 0x2u, 0x2u);
    EXPECT_EQ(TheShLink->_tGetStatC() & 0x1u, 0u);

    const auto cursor = ExchangeReliefMarkers(in, marker3D);
    ASSERT_TRUE(cursor);
    EXPECT_EQ(*cursor, (GeoPoint{1080000, 2030000}));
    EXPECT_EQ(marker3D, *cursor);

    // A viewer whose cursor follows the ship gives none back.
    viewer = Viewer();
    viewer.ViewerFlags = 0x100;
    ViewerWrites(viewer);
    EXPECT_FALSE(ExchangeReliefMarkers(in, marker3D));
    EXPECT_EQ(marker3D.x, 0);
}

TEST_F(MarkerExchange, AShipAcrossTheDateLineGoesOutAndItsCursorComesBack)
{
    // The area from 179.5°E to 179.5°W, the ship at 179.8°W heading east, the viewer's cursor on it.
    in.area = {deg2nrm(179.5), deg2nrm(-0.5), deg2nrm(-179.5), deg2nrm(0.5)};
    in.factor = 1.0f;
    in.ownShip = {deg2nrm(-179.8), 0};
    in.courseVectorEnd = {deg2nrm(-179.6), 0};
    const int32_t shipX = static_cast<int32_t>(0.7 * kMapUnitsPerDegree);
    TShared3DRecord viewer;
    viewer.CursorX = shipX;
    viewer.CursorY = -in.area.south;
    ViewerWrites(viewer);
    std::optional<GeoPoint> cursor;
    for (int exchange = 1; exchange <= 3; ++exchange) cursor = ExchangeReliefMarkers(in, marker3D);
    const TShared3DRecord r = Viewer();
    EXPECT_NEAR(r.OwnShipX, shipX, 2);
    EXPECT_NEAR(r.VectorEndX, 0.9 * kMapUnitsPerDegree, 2);
    ASSERT_TRUE(cursor);
    EXPECT_NEAR(nrm2deg(cursor->x), -179.8, 1e-6);
    EXPECT_EQ(cursor->y, 0);
}

// The exchange runs on every main tick: the viewer is told only of markers that moved.
TEST_F(MarkerExchange, MarkersAreSentOnlyWhenTheyMove)
{
    struct Step {
        const char* what;
        bool onChart;
        GeoPoint ship;
        int32_t sentX;  // OwnShipX in the record after the exchange
        bool told;      // the viewer is asked to read the markers
    } const steps[] = {
        {"ship on the chart", true, {1100000, 2050000}, 50000, true},
        {"the same place again", true, {1100000, 2050000}, 50000, false},
        {"the ship moves", true, {1100400, 2050000}, 50200, true},
        {"the ship leaves the chart", false, {1100400, 2050000}, -1, true},
        {"still off the chart", false, {1100400, 2050000}, -1, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        TheShLink->_tPutStatA(0);
        in.ownShipOnChart = s.onChart;
        in.ownShip = s.ship;
        ExchangeReliefMarkers(in, marker3D);
        const TShared3DRecord r = Viewer();
        EXPECT_EQ(r.OwnShipX, s.sentX);
        if (!s.onChart) EXPECT_EQ(r.VectorEndY, -1);
        EXPECT_EQ(TheShLink->_tGetStatA() & 0x2u, s.told ? 0x2u : 0u);
    }
}

TEST_F(MarkerExchange, NothingHappensWhileHeldOrWithoutAPicture)
{
    struct Case {
        const char* what;
        uint32_t statC;
        bool picture;
        bool show3D;
        int32_t zoom;
    } cases[] = {
        {"viewer holds the record", 0x2, true, true, 10},
        {"generator holds the files", 0x4, true, true, 10},
        {"no relief picture", 0, false, true, 10},
        {"3D button up", 0, true, false, 10},
        {"chart at a small scale", 0, true, true, 13},
    };
    for (const Case& c : cases) {
        TheShLink->_tPutStatA(0);
        TheShLink->_tPutStatC(c.statC);
        ReliefPictureShown = c.picture ? 1 : 0;
        in.show3DDown = c.show3D;
        in.zoomLevel = c.zoom;
        MarkerExchangeCount = 2;
        marker3D = {7, 7};
        EXPECT_FALSE(ExchangeReliefMarkers(in, marker3D)) << c.what;
        EXPECT_EQ(TheShLink->_tGetStatA(), 0u) << c.what;
        EXPECT_EQ(TheShLink->_tGetStatC(), c.statC) << c.what;
        EXPECT_EQ(MarkerExchangeCount, 2) << c.what;
        EXPECT_EQ(marker3D, (GeoPoint{7, 7})) << c.what;
        EXPECT_EQ(Viewer().OwnShipX, 0) << c.what;
    }
}

TEST_F(MarkerExchange, NoReliefAreaYetMeansNoCursor)
{
    in.factor = 0.0f;  // nothing exported yet
    TShared3DRecord viewer;
    viewer.CursorX = 400;
    ViewerWrites(viewer);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(ExchangeReliefMarkers(in, marker3D));
    EXPECT_EQ(marker3D.x, 0);
}

}  // namespace
