// The chart object pick: the objects the main view's presentation shows within a few pixels of a
// point, every class but the background ones.
#include <algorithm>
#include <cmath>

#include "chart/ClassFilter.h"
#include "chart/MapFilters.h"
#include "chart/MapManager.h"
#include "chart/MapView.h"
#include "platform/chartengine/ChartDatabase.h"
#include "platform/chartengine/GeoQuery.h"

namespace {

// Coastline, depth areas and contours, land areas, soundings, coverage and the engine's own
// background: under every click, so never picked.
constexpr int32_t kBackgroundClasses[] = {30, 42, 43, 71, 129, 302, 10001};

}  // namespace

int MapView::PickObjectsAt(const GeoPoint& position, int radius, std::vector<goGUID>* objects) const
{
    if (objects == nullptr || Manager == nullptr || !Manager->Database || !Projection || !DeviceTransform ||
        !Presentation_)
        return 0;
    TClassFilter flags{};
    SetAllObjectClasses(flags);
    for (int32_t code : kBackgroundClasses)
        if (const int index = ClassFilterIndex(code); index >= 0) flags[static_cast<size_t>(index)] = 0;

    // The square of the radius in screen pixels around the point, whatever the view's magnification
    // and rotation: built in device pixels and taken back to the map.
    const int r = std::clamp(radius, 0, 10000);
    const ProjPointF device = DeviceTransform->ProjectionToDeviceF(Projection->MapToProjectionF(position));
    if (!std::isfinite(device.x) || !std::isfinite(device.y) || std::abs(device.x) > 1e9 || std::abs(device.y) > 1e9)
        return 0;
    const auto cx = static_cast<int32_t>(std::lround(device.x)), cy = static_cast<int32_t>(std::lround(device.y));
    ProjRect projected;
    if (FAILED(DeviceTransform->DeviceRectToProjectionRect({cx - r, cy - r, cx + r, cy + r}, &projected))) return 0;
    GeoRect area;
    if (FAILED(Projection->ProjectionRectToMapRect(projected, &area))) return 0;

    HRESULT fetched = E_FAIL;
    const std::unique_ptr<GeoQuery> query = RunClassQuery(*Manager->Database, area, flags, &fetched);
    if (!query) return 0;

    std::vector<goGUID> found;
    if (fetched == S_OK) {
        const std::shared_ptr<GeoDatabase> database = Manager->Database;
        const HRESULT listed = Presentation_->EnumerateObjects(
            *query, EngineParameters(), [&](const ChartObject& o) { found.push_back(goGUID{o.Id(), database}); });
        query->Close();
        if (FAILED(listed)) return 0;
    }
    *objects = std::move(found);
    return 1;
}

std::unique_ptr<GeoQuery> MapView::RunClassQuery(GeoDatabase& database, const GeoRect& area, const TClassFilter& flags,
                                                 HRESULT* fetched) const
{
    std::unique_ptr<GeoQuery> query = database.NewQuery();
    if (!query) return nullptr;
    IGeoDatabaseQueryFilter* filter = MapFilter::Create(flags);
    filter->AddRef();  // held across the hand-over so a refusing query still frees it
    const HRESULT set = query->SetFilter(filter);
    filter->Release();
    if (FAILED(set)) return nullptr;

    GeoCover region;
    GeoCover__asn_GeoRect(&region, &area);
    const double shown = static_cast<double>(ViewParams.scale) * Magnification[0];
    const auto scale = static_cast<int32_t>(std::clamp(std::round(shown), 1.0, 2147483647.0));
    const HRESULT ran = query->Run(region, scale, scale, -1);
    GeoCover__clear(&region);
    if (FAILED(ran)) return nullptr;
    const HRESULT result = query->Fetch();
    if (FAILED(result)) return nullptr;
    if (fetched != nullptr) *fetched = result;
    return query;
}
