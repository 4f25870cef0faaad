/*
 * Measures the scale and the extents that a redraw of the chart leaves in the globals defined
 * here. The functions only return their results and assign none of these globals, so the caller
 * has to store them. SearchExtentOf gives its four values in the order west, north, east, south,
 * and WidenedSearchExtent relies on that same order.
 */
#include "chart/RedrawState.h"

#include <cmath>

#include "chart/MapView.h"
#include "core/PixelRect.h"

float PixelsPerNm = 0.0f;
std::array<int32_t, 4> ObjectSearchExtent{};
bool LayerFilterMode = true;
uint8_t AutoFollowMoving = 0;
std::vector<TMapTidePort> TidePortList;

namespace {

// 1/10000 minute per degree.
constexpr double kTenThousandthMinutes = 600000.0;

// Sums in int64 and keeps the result an int32.
int32_t Shifted(int32_t value, int64_t by)
{
    const int64_t r = static_cast<int64_t>(value) + by;
    if (r > INT32_MAX) return INT32_MAX;
    if (r < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(r);
}

}  // namespace

float MeasurePixelsPerNm(const MapView& view, const PixelRect& viewRect)
{
    const int32_t row = (viewRect.bottom - viewRect.top) >> 1;
    GeoPoint a, b;
    if (!view.ScreenToGeo(viewRect, {0, row}, &a) || !view.ScreenToGeo(viewRect, {1000, row}, &b)) return 0.0f;
    float distance = 0.0f, bearing = 0.0f;
    InvPosComputation_f(&a, &b, &distance, &bearing, 0);
    // The negated comparison lets a NaN fail as well, and the lower limit keeps the division below
    // away from zero. If the 1000 pixels span 5 nautical miles, the result is 200.
    if (!(distance >= 1e-6f) || !std::isfinite(distance)) return 0.0f;
    return 1000.0f / distance;
}

double ExtentHeightNm(const GeoRect& extent)
{
    const GeoPoint south{extent.west, extent.south};
    const GeoPoint north{extent.west, extent.north};
    double distance = 0.0, bearing = 0.0;
    InvPosComputation(&south, &north, &distance, &bearing, 0);
    return distance;
}

std::array<int32_t, 4> SearchExtentOf(const GeoRect& extent)
{
    const auto units = [](int32_t v) { return static_cast<int32_t>(std::trunc(nrm2deg(v) * kTenThousandthMinutes)); };
    return {units(extent.west), units(extent.north), units(extent.east), units(extent.south)};
}

std::array<int32_t, 4> WidenedSearchExtent(const std::array<int32_t, 4>& extent)
{
    constexpr int64_t kEightDegrees = 4800000;
    constexpr int64_t kSixteenDegrees = 9600000;
    // West and south go down, north and east go up: a north edge of 54 degrees, 32400000, becomes
    // 37200000, which is 62 degrees.
    return {Shifted(extent[0], -kSixteenDegrees), Shifted(extent[1], kEightDegrees), Shifted(extent[2], kSixteenDegrees),
            Shifted(extent[3], -kEightDegrees)};
}

std::vector<TMapTidePort> TidePortsInView(const MapManager& manager, const MapView& view, const PixelRect& viewRect)
{
    std::vector<TMapTidePort> inView;
    manager.ListTidePorts(&view, viewRect, &inView);
    return inView;
}
