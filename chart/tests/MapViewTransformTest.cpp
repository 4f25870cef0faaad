#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "chart/ChartEngine.h"
#include "chart/MapView.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"

namespace {

// The scales of the chart's zoom levels 0..17.
constexpr int32_t kZoomScales[18] = {1500,   3000,   5000,   7500,    10000,   15000,   22000,    30000,     50000,
                                     75000,  100000, 150000, 300000,  500000,  1000000, 3000000, 20000000, 100000000};

constexpr PixelRect kView{0, 0, 800, 601};

// A view with its projection and device transform but no engine behind it: the conversions need
// nothing else.
class TransformView : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.Projection = std::make_unique<GeoProjection>();
        view.DeviceTransform = std::make_unique<GeoDeviceTransform>();
        view.Projection->GetParams(&view.ViewParams);
    }
    void Place(double lonDeg, double latDeg, int32_t scale, double rotationDeg)
    {
        const GeoPoint centre{deg2nrm(lonDeg), deg2nrm(latDeg)};
        view.SetCenter(&centre);
        ASSERT_TRUE(view.SetScale(scale));
        ASSERT_EQ(view.DeviceTransform->SetRotation(rotationDeg), S_OK);
    }
    // Ground metres one screen pixel covers at a latitude (the projection is true at the centre).
    double MetresPerPixel(double latDeg) const
    {
        const double centreLat = nrm2deg(view.ViewParams.centreLat) * M_PI / 180.0;
        return static_cast<double>(view.ViewParams.scale) / view.ViewParams.pixelsPerMetreX *
               std::cos(latDeg * M_PI / 180.0) / std::cos(centreLat);
    }
    MapView view;
};

TEST_F(TransformView, TheCentreIsTheMiddleOfTheViewRoundingDown)
{
    Place(kDefaultCentreLon, kDefaultCentreLat, 50000, 0.0);
    ScreenPoint s{-1, -1};
    ASSERT_EQ(view.GeoToScreen(kView, view.Centre, &s), 1);
    EXPECT_EQ(s, (ScreenPoint{400, 300}));
    GeoPoint g;
    ASSERT_EQ(view.ScreenToGeo(kView, {400, 300}, &g), 1);
    EXPECT_NEAR(g.x, view.Centre.x, 200);
    EXPECT_NEAR(g.y, view.Centre.y, 200);
    // Only the size of the rectangle counts, not where it lies.
    ASSERT_EQ(view.GeoToScreen({100, 50, 900, 651}, view.Centre, &s), 1);
    EXPECT_EQ(s, (ScreenPoint{400, 300}));
}

struct TPlace {
    const char* name;
    double lon, lat;
};

TEST_F(TransformView, ScreenToMapAndBackAtEveryZoomLevelAndRotation)
{
    const TPlace places[] = {
        {"home waters", kDefaultCentreLon, kDefaultCentreLat},
        {"east of the date line", 179.99, 0.0},
        {"west of the date line", -179.995, -45.0},
        {"near the north pole", 25.0, 88.0},
        {"near the south pole", -120.0, -89.0},
    };
    for (const TPlace& place : places) {
        for (int32_t scale : kZoomScales) {
            for (double rotation : {0.0, 37.5, -90.0, 180.0}) {
                SCOPED_TRACE(std::string(place.name) + " 1:" + std::to_string(scale) + " rot " +
                             std::to_string(rotation));
                Place(place.lon, place.lat, scale, rotation);
                // A view wider than the parallel through its centre shows the same longitudes
                // again further out; only the turn around the centre maps back to itself.
                const auto halfWayRound =
                    static_cast<int32_t>(static_cast<uint32_t>(view.Centre.x) + static_cast<uint32_t>(deg2nrm(179.99)));
                const double halfTurn = std::abs(view.Projection->MapToProjectionF({halfWayRound, view.Centre.y}).x);
                int checked = 0;
                for (int32_t x = 0; x <= 800; x += 100) {
                    for (int32_t y = 0; y <= 600; y += 75) {
                        const ProjPointF p = view.DeviceTransform->DeviceToProjectionF({x - 400.0, 300.0 - y});
                        GeoPoint g;
                        ASSERT_EQ(view.ScreenToGeo(kView, {x, y}, &g), 1);
                        const double lat = nrm2deg(g.y);
                        ASSERT_LE(std::abs(lat), 89.5 + 1e-6);
                        // Past the projection's latitude limit points pile up on it; no way back there.
                        if (std::abs(lat) > 89.4 || std::abs(p.x) > halfTurn - 2.0) continue;
                        ++checked;
                        ScreenPoint back;
                        ASSERT_EQ(view.GeoToScreen(kView, g, &back), 1);
                        EXPECT_NEAR(back.x, x, 1) << x << "," << y;
                        EXPECT_NEAR(back.y, y, 1) << x << "," << y;

                        // And from the map point: the screen point leads to the same place
                        // within one pixel on the ground.
                        GeoPoint again;
                        view.ScreenToGeo(kView, back, &again);
                        double nm = 0.0;
                        InvPosComputation(&g, &again, &nm, nullptr, 0);
                        EXPECT_LE(nm * 1852.0, 1.5 * MetresPerPixel(lat) + 0.05) << x << "," << y;
                    }
                }
                EXPECT_GE(checked, 1);  // at least the centre, even where the view reaches past the pole
            }
        }
    }
}

TEST_F(TransformView, AcrossTheDateLineMapPointsLieOnTheNearSide)
{
    Place(179.99, 10.0, 100000, 0.0);
    // A point just west of 180° seen from east of it, and the other way round.
    ScreenPoint east, west;
    ASSERT_EQ(view.GeoToScreen(kView, {deg2nrm(-179.99), deg2nrm(10.0)}, &east), 1);
    ASSERT_EQ(view.GeoToScreen(kView, {deg2nrm(179.98), deg2nrm(10.0)}, &west), 1);
    EXPECT_GT(east.x, 400);
    EXPECT_LT(east.x, 800);
    EXPECT_LT(west.x, 400);
    EXPECT_GT(west.x, 0);
    // The right edge of the view lies past 180°: its longitude is west.
    GeoPoint right;
    view.ScreenToGeo(kView, {790, 300}, &right);
    EXPECT_LT(nrm2deg(right.x), -179.9);

    // The rectangle shown crosses 180°: west > east.
    GeoRect shown;
    ASSERT_EQ(view.ScreenRectToGeoRect({-400, -300, 400, 301}, &shown), 1);
    EXPECT_GT(shown.west, shown.east);
    EXPECT_NEAR(nrm2deg(shown.west), 179.9, 0.1);
    EXPECT_NEAR(nrm2deg(shown.east), -179.9, 0.1);
}

TEST_F(TransformView, ARotatedChartTurnsNorthAway)
{
    // Rotation is counter-clockwise: turned 90°, north points to the left of the screen.
    Place(kDefaultCentreLon, kDefaultCentreLat, 10000, 90.0);
    const GeoPoint north{view.Centre.x, view.Centre.y + deg2nrm(0.005)};
    ScreenPoint s;
    ASSERT_EQ(view.GeoToScreen(kView, north, &s), 1);
    EXPECT_LT(s.x, 400 - 50);
    EXPECT_NEAR(s.y, 300, 1);
}

TEST(MapViewTransforms, WithoutProjectionOrTransformNothingIsConverted)
{
    for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE(which);
        MapView view;
        if (which == 1) view.Projection = std::make_unique<GeoProjection>();
        if (which == 2) view.DeviceTransform = std::make_unique<GeoDeviceTransform>();
        ScreenPoint s{-7, -8};
        GeoPoint g{11, 12};
        GeoRect r{1, 2, 3, 4};
        EXPECT_EQ(view.GeoToScreen(kView, {5, 5}, &s), 0);
        EXPECT_EQ(view.ScreenToGeo(kView, {5, 5}, &g), 0);
        EXPECT_EQ(view.ScreenRectToGeoRect({-5, -5, 5, 5}, &r), 0);
        EXPECT_EQ(view.CenterAtScreenPoint(kView, {5, 5}), 0);
        EXPECT_EQ(s, (ScreenPoint{-7, -8}));
        EXPECT_EQ(g, (GeoPoint{11, 12}));
        EXPECT_EQ(r, (GeoRect{1, 2, 3, 4}));
    }
}

TEST_F(TransformView, CentreChangesOnlyForANewPoint)
{
    Place(kDefaultCentreLon, kDefaultCentreLat, 50000, 0.0);
    const GeoPoint same = view.Centre;
    EXPECT_EQ(view.SetCenter(&same), 0);
    EXPECT_EQ(view.SetCenter(nullptr), 0);
    const GeoPoint other{same.x + 1000, same.y};
    EXPECT_EQ(view.SetCenter(&other), 1);
    EXPECT_EQ(view.Centre, other);
    EXPECT_EQ(view.ViewParams.centreLon, other.x);

    // Centring on a screen point moves that point to the middle.
    GeoPoint target;
    view.ScreenToGeo(kView, {700, 100}, &target);
    EXPECT_EQ(view.CenterAtScreenPoint(kView, {700, 100}), 1);
    ScreenPoint s;
    view.GeoToScreen(kView, target, &s);
    EXPECT_NEAR(s.x, 400, 1);
    EXPECT_NEAR(s.y, 300, 1);

    MapView bare;
    const GeoPoint p{5, 5};
    EXPECT_EQ(bare.SetCenter(&p), 0);  // stored, but no projection to give it to
    EXPECT_EQ(bare.Centre, p);
    EXPECT_FALSE(bare.SetScale(5000));
}

TEST_F(TransformView, MagnificationOutsideItsRangeIsRefused)
{
    Place(kDefaultCentreLon, kDefaultCentreLat, 600000, 0.0);
    const int32_t density = view.ViewParams.pixelsPerMetreX;
    const double refused[] = {0.0, -1.0, 0.04, 20.5, 1e300, std::nan(""), INFINITY, -INFINITY};
    for (double m : refused) {
        EXPECT_EQ(view.SetMagnification(m, m), 0) << m;
        EXPECT_EQ(view.SetMagnification(1.0, m), 0) << m;
        EXPECT_EQ(view.ViewParams.pixelsPerMetreX, density) << m;
        EXPECT_EQ(view.Magnification[0], 1.0);
    }
    // 1:600 000 magnified to show as 1:500 000.
    EXPECT_EQ(view.SetMagnification(0.8333, 0.8333), 1);
    EXPECT_EQ(view.ViewParams.pixelsPerMetreX, static_cast<int32_t>(std::floor(5000.0 / 0.8333)));
    EXPECT_EQ(view.ViewParams.pixelsPerMetreY, view.ViewParams.pixelsPerMetreX);
    EXPECT_EQ(view.SetMagnification(1.0, 1.0), 1);
    EXPECT_EQ(view.ViewParams.pixelsPerMetreX, 5000);
}

TEST_F(TransformView, CalibrationMakesScalesTrueOnAWideScreen)
{
    Place(kDefaultCentreLon, kDefaultCentreLat, 10000, 0.0);
    SetupImage.Params.MonitorSize = 24;  // 23.8 inches of picture
    ScreenWidth = 1920;
    ScreenHeight = 1080;
    CalibrateChartView(view);
    const double diagonalMetres = 23.8 * 0.0254;
    const double widthMetres = diagonalMetres * 1920.0 / std::hypot(1920.0, 1080.0);
    const double heightMetres = diagonalMetres * 1080.0 / std::hypot(1920.0, 1080.0);
    EXPECT_NEAR(view.PixelsPerMetre[0], 1920.0 / widthMetres, 1e-6);
    EXPECT_NEAR(view.PixelsPerMetre[1], 1080.0 / heightMetres, 1e-6);
    EXPECT_NEAR(view.PixelsPerMetre[0], view.PixelsPerMetre[1], 1e-6);  // square pixels

    // At 1:10 000 one kilometre of ground is 10 cm of screen.
    const GeoPoint east{view.Centre.x + deg2nrm(1.0 / 60.0), view.Centre.y};
    double nm = 0.0;
    InvPosComputation(&view.Centre, &east, &nm, nullptr, 0);
    ScreenPoint a, b;
    view.GeoToScreen(kView, view.Centre, &a);
    view.GeoToScreen(kView, east, &b);
    const double screenMetres = (b.x - a.x) / view.PixelsPerMetre[0];
    EXPECT_NEAR(screenMetres * 10000.0 / (nm * 1852.0), 1.0, 0.005);

    // A screen of unknown size leaves the view as it was.
    ScreenWidth = 0;
    ScreenHeight = 0;
    MapView other;
    CalibrateChartView(other);
    EXPECT_EQ(other.PixelsPerMetre[0], 5000.0);
}

}  // namespace
