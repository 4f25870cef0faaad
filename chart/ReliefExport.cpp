/*
 * Supplies the user's own depths to a relief export as two callbacks, one for stored soundings and
 * one for sounding symbols. Each takes the area rectangle, writes its points in area coordinates
 * through WriteUserSample and marks the export grid cells at their screen positions. AreaCosFactor
 * is read when a sample is written, so it must hold the area's value before either callback runs.
 */
#include "chart/ReliefExport.h"

#include <cmath>
#include <cstring>
#include <string>

#include "chart/MapView.h"
#include "core/NavHelpers.h"
#include "core/ReliefMarkers.h"
#include "core/SetupImage.h"
#include "platform/isam/ctree.h"
#include "userdata/DepthTileFile.h"
#include "userdata/UserDatabase.h"
#include "userdata/UserRecords.h"

float AreaCosFactor = 0.0f;

namespace {

// A user's sounding in the sample file, placed in the relief area as the markers and the chart's
// own samples are (across 180° too).
void WriteUserSample(const GeoRect& rect, GeoPoint p, double depth)
{
    WriteClipPoint(ReliefAreaX(p.x, rect, AreaCosFactor), ReliefAreaY(p.y, rect.south), depth);
}

void WriteStoredSoundings(const TUserSoundingView& v, const GeoRect& rect)
{
    TDepthWalkView walk;
    walk.geoToScreen = v.geoToScreen;
    walk.zoomLevel = v.zoomLevel;
    walk.depthFactor = v.depthUnitFactor;
    // The rectangle is captured by reference, so this callback must not be kept beyond the walk.
    walk.writeSample = [&rect](GeoPoint p, double depth, ScreenPoint at) {
        WriteUserSample(rect, p, depth);
        MarkExportGridCell(at.x, at.y);
    };
    WalkDepthSoundings(rect, dwSamples, walk);
}

// The sounding symbols in the order of key 1 (type, id).
void WriteSoundingSymbols(const TUserSoundingView& v, const GeoRect& rect)
{
    IsamLibrary& isam = CtreeStd();
    auto key = ObjectTypeIdKey(otSymbol, 0);
    TObjectIdBytes bytes{};
    int rc = isam.TransformKey(kIdTypeKey, key.data(), key.size());
    if (rc == kIsamOk) rc = isam.GetGreaterOrEqual(kIdTypeKey, key.data(), key.size(), bytes.data(), bytes.size());
    for (; rc == kIsamOk; rc = isam.GetNext(kIdTypeKey, bytes.data(), bytes.size())) {
        const TObjectIdRecord r = DecodeObjectIdRecord(bytes);
        // The key sorts by type first, so the first record of another type means that no symbols
        // are left.
        if (r.Type != otSymbol) break;
        // A name that fills its whole field has no terminating zero, so the field size bounds the
        // search.
        const std::string name(r.Name.data(), strnlen(r.Name.data(), r.Name.size()));
        if (name.empty() || (name[0] != '@' && name[0] != '/')) continue;
        // Records keep positions in 1/10000 minute.
        const GeoPoint p = RecordToMapPoint(r.Lat, r.Lon);
        if (!cross__GeoPoint_GeoRect(&p, &rect)) continue;
        ScreenPoint at{};
        if (v.geoToScreen && v.geoToScreen(p, &at)) MarkExportGridCell(at.x, at.y);
        if (const auto depth = UserSoundingDepth(name.c_str(), static_cast<uint16_t>(r.Value), v.depthUnitFactor))
            WriteUserSample(rect, p, -*depth);
    }
}

}  // namespace

TClipSources UserClipSources(const TUserSoundingView& view)
{
    TClipSources sources;
    // Each callback holds its own copy of the view, because the argument may be a local that is
    // gone when the callback runs, as in the overload below.
    sources.storedSoundings = [view](const GeoRect& rect) { WriteStoredSoundings(view, rect); };
    sources.userSoundings = [view](const GeoRect& rect) { WriteSoundingSymbols(view, rect); };
    return sources;
}

TClipSources UserClipSources(MapView* view, int32_t zoomLevel)
{
    if (!view) return {};
    TUserSoundingView v;
    // The chart window's pixels, as the chart samples get theirs: the cells compare like with like.
    const PixelRect& device = view->DeviceRect;
    const PixelRect window{0, 0, std::abs(device.right - device.left), std::abs(device.bottom - device.top)};
    // The window size is fixed at this point, but the view is reached through its pointer on each
    // call, so the MapView must outlive the returned sources.
    v.geoToScreen = [view, window](GeoPoint p, ScreenPoint* s) { return view->GeoToScreen(window, p, s) != 0; };
    v.zoomLevel = zoomLevel;
    v.depthUnitFactor = SetupImage.Params.DepthFactor;
    // Written as a negated range test so that a NaN factor also falls back to 1.
    if (!(v.depthUnitFactor >= 0.1f && v.depthUnitFactor <= 10.0f)) v.depthUnitFactor = 1.0f;
    return v.geoToScreen ? UserClipSources(v) : TClipSources{};
}
