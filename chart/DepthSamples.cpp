/*
 * Turns the chart objects inside a view into 3-D samples for relief drawing. CollectDepthPoints
 * runs a class-filtered query over the view's rectangle and handles one object at a time:
 * DepthOfObject settles a depth from its attributes, or rejects it, and GeometryPoints decodes its
 * coordinates. Each point is then made relative to the rectangle's south-west corner, scaled and
 * appended to the caller's list. The two helpers work without the engine and keep no state.
 */
#include "chart/DepthSamples.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "chart/ClassFilter.h"
#include "chart/MapFilters.h"
#include "chart/MapManager.h"
#include "chart/MapView.h"
#include "platform/chartengine/ChartDatabase.h"
#include "platform/chartengine/GeoQuery.h"
#include "platform/chartengine/S57Catalogue.h"

std::optional<double> DepthOfObject(int32_t cls, const TDepthAttributes& a, const TDepthObjectCodes& c,
                                    float obstructionDepth)
{
    if (cls == c.obstrn) {
        if (a.valsou) return -*a.valsou;
        if (a.catobs && *a.catobs == 6) return -static_cast<double>(obstructionDepth);  // foul area
        return std::nullopt;
    }
    if (cls == c.uwtroc) {
        if (a.valsou) return -*a.valsou;
        // Without a sounding these four water levels place the rock half a metre below the
        // surface. Another value, such as 3, or a missing attribute leaves the depth unknown and
        // gives no sample.
        if (a.watlev && (*a.watlev == 1 || *a.watlev == 2 || *a.watlev == 4 || *a.watlev == 5)) return -0.5;
        return std::nullopt;
    }
    if (cls == c.wrecks) return a.valsou ? std::optional<double>(-*a.valsou) : std::nullopt;
    if (cls == c.depcnt) {
        if (!a.valdco) return std::nullopt;
        // The zero contour is lowered to -0.5 so that it does not coincide with the coastline,
        // which lies at 0. A 10 metre contour gives -10.
        return *a.valdco == 0 ? -0.5 : -*a.valdco;
    }
    if (cls == c.coalne) return 0.0;
    // Sounding points carry their own depth, so the value is not used for them; it only has to be
    // present, or the object would be skipped.
    return 10.0;
}

std::vector<TGeometryPoint> GeometryPoints(std::span<const int32_t> w)
{
    std::vector<TGeometryPoint> out;
    // Word 0 must be 0 and word 1 selects the layout: 1 a single point, 2 parts made of vertices,
    // 6 soundings. Anything else yields no points.
    if (w.size() < 2 || w[0] != 0) return out;
    const auto at = [&](size_t i) -> std::optional<int32_t> {
        if (i >= w.size()) return std::nullopt;
        return w[i];
    };
    switch (w[1]) {
    case 1:
        if (w.size() >= 8) out.push_back({{w[6], w[7]}, 0, false});
        break;
    case 2: {
        const auto parts = at(2);
        if (!parts || *parts < 0) break;
        size_t i = 3;
        for (int32_t p = 0; p < *parts; ++p) {
            // Each part is a fixed header, a vertex count, the coordinate pairs, a trailing count
            // and the trailing data. The index i has to step over all of it to reach the next
            // part.
            const auto count = at(i + kGeometryPartHeaderWords);
            if (!count || *count < 0) break;
            i += kGeometryPartHeaderWords + 1;
            // Checked before any vertex is read. Dividing the remaining words by 2 avoids overflow
            // in count * 2, and the min keeps the unsigned subtraction from wrapping below zero.
            if (static_cast<size_t>(*count) > (w.size() - std::min(i, w.size())) / 2) return out;
            for (int32_t v = 0; v < *count; ++v, i += 2) out.push_back({{w[i], w[i + 1]}, 0, false});
            const auto trailing = at(i);
            if (!trailing || *trailing < 0) return out;
            // n x 22 bytes follow; whole words only.
            const size_t bytes = static_cast<size_t>(*trailing) * 22;
            // One word for the count plus the bytes rounded up to whole words: 3 records are 66
            // bytes, which take 17 words, so i moves on by 18.
            i += 1 + (bytes + 3) / 4;
        }
        break;
    }
    case 6: {
        const auto count = at(10);
        if (!count || *count < 0) break;
        // Soundings start at word 11 and take four words each: x, y and a double. The count is cut
        // to what the array holds, so 20 words give at most (20 - 11) / 4 = 2 points.
        const size_t n = std::min(static_cast<size_t>(*count), (w.size() - std::min<size_t>(11, w.size())) / 4);
        for (size_t k = 0; k < n; ++k) {
            const size_t i = 11 + 4 * k;
            uint32_t halves[2] = {static_cast<uint32_t>(w[i + 2]), static_cast<uint32_t>(w[i + 3])};
            // The double is stored low word first; it is put together as 64 bits and copied,
            // because the words need not be aligned for a double.
            const uint64_t bits = halves[0] | (static_cast<uint64_t>(halves[1]) << 32);
            double depth = 0;
            std::memcpy(&depth, &bits, sizeof depth);
            if (!std::isfinite(depth)) continue;
            out.push_back({{w[i], w[i + 1]}, depth, true});
        }
        break;
    }
    default: break;
    }
    return out;
}

namespace {

int32_t ClampToInt32(double v)
{
    // Only NaN differs from itself. It would pass through clamp, and converting it to an integer
    // is undefined.
    if (!(v == v)) return 0;
    return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

}  // namespace

bool CollectDepthPoints(MapManager* manager, MapView* view, float obstructionDepth, float factor,
                        std::list<TMap3DPoint>& points)
{
    if (!manager || !view || !manager->Initialised || !manager->Database || !view->Initialised || !view->Projection ||
        !view->DeviceTransform)
        return false;
    const PixelRect& device = view->DeviceRect;
    GeoRect rect{-kMaxLonUnits, -kMaxLatUnits, kMaxLonUnits, kMaxLatUnits};
    if (!view->ScreenRectToGeoRect(device, &rect)) return false;
    const int32_t width = std::abs(device.right - device.left), height = std::abs(device.bottom - device.top);
    const PixelRect viewRect{0, 0, width, height};
    GeoCover region;
    GeoCover__asn_GeoRect(&region, &rect);
    // One factor for the whole view, taken at the south edge, shortens x as the meridians
    // converge: at 60° it is 0.5, so 1000 units become 500.
    const double cosine = std::cos(nrm2deg(rect.south) * 0.017453292519943295);

    TDepthObjectCodes codes;
    if (const S57Catalogue* catalogue = manager->Catalogue) {
        const auto lookup = [&](int32_t& code, std::string_view acronym, bool attribute) {
            const int32_t found = attribute ? catalogue->AttributeCode(acronym) : catalogue->ClassCode(acronym);
            // A code the catalogue does not know keeps its built-in default from
            // TDepthObjectCodes.
            if (found > 0) code = found;
        };
        lookup(codes.soundg, "SOUNDG", false);
        lookup(codes.obstrn, "OBSTRN", false);
        lookup(codes.uwtroc, "UWTROC", false);
        lookup(codes.depcnt, "DEPCNT", false);
        lookup(codes.coalne, "COALNE", false);
        lookup(codes.wrecks, "WRECKS", false);
        lookup(codes.valsou, "VALSOU", true);
        lookup(codes.watlev, "WATLEV", true);
        lookup(codes.valdco, "VALDCO", true);
        lookup(codes.catobs, "CATOBS", true);
    }

    std::unique_ptr<GeoQuery> query = manager->Database->NewQuery();
    if (!query) return false;
    TClassFilter flags{};
    ClearAllObjectClasses(flags);
    for (int32_t code : {129, 86, 153, 43, 30, 159})
        if (const int index = ClassFilterIndex(code); index >= 0) flags[static_cast<size_t>(index)] = 1;
    MapFilter* filter = MapFilter::Create(flags);
    // The filter starts with no reference. This one keeps it alive during SetFilter; after the
    // release below, the query's reference alone holds it.
    filter->AddRef();
    query->SetFilter(filter);
    filter->Release();
    // Rounded and held within 1 to the largest int32 so that the conversion is defined.
    const auto scale = static_cast<int32_t>(
        std::clamp(std::round(static_cast<double>(view->ViewParams.scale) * view->Magnification[0]), 1.0, 2147483647.0));
    if (FAILED(query->Run(region, scale, scale, -1))) return false;
    if (query->Fetch() != S_OK) return true;  // nothing there

    ChartObject object;
    while (query->Next(&object) == S_OK) {
        if (!object.IsValid()) break;
        const int32_t cls = object.ClassCode();
        if (cls == 0) continue;
        TDepthAttributes a{object.AttributeDouble(codes.valsou), object.AttributeDouble(codes.valdco),
                           object.AttributeInt16(codes.watlev), object.AttributeInt16(codes.catobs)};
        const auto depth = DepthOfObject(cls, a, codes, obstructionDepth);
        if (!depth) continue;
        for (const TGeometryPoint& g : GeometryPoints(object.GeometryArray())) {
            // An object found by the query can reach beyond the view, so each point is tested by
            // itself.
            if (!cross__GeoPoint_GeoRect(&g.point, &rect)) continue;
            TMap3DPoint p;
            // 64 bits: across 180° the difference does not fit 32.
            int64_t dx = static_cast<int64_t>(g.point.x) - rect.west;
            // A full turn is 2^32 units. With west at 2000000000 and x at -2000000000 the
            // difference is -4000000000, which becomes 294967296.
            if (dx < 0) dx += int64_t{1} << 32;  // a view across 180°: east of the line
            p.x = ClampToInt32(std::trunc(static_cast<double>(dx) * cosine));
            p.y = ClampToInt32(static_cast<double>(static_cast<int64_t>(g.point.y) - rect.south));
            // A sounding's depth is positive down and is negated here, while DepthOfObject has
            // already applied the sign. A sounding of 8 with factor 2 gives -16.
            p.z = g.sounding ? -(g.depth * factor) : *depth * factor;
            ScreenPoint s{};
            // A point that cannot be projected is still kept, with screen position 0, 0.
            if (view->GeoToScreen(viewRect, g.point, &s)) {
                p.screenX = s.x;
                p.screenY = s.y;
            }
            points.push_back(p);
        }
    }
    query->Close();
    GeoCover__clear(&region);
    return true;
}
