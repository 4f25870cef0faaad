// The danger query and its limit filter.
#include "platform/chartengine/DangerQuery.h"

#include "platform/chartengine/CellLibrary.h"
#include "platform/chartengine/ChartDatabase.h"
#include "platform/chartengine/MapGeometry.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace {

// S-57 codes of the attributes the limit test reads.
constexpr int32_t kCATOBS = 42, kCATWRK = 71, kDRVAL1 = 87, kVALSOU = 179, kVERCCL = 182, kVERCLR = 181, kWATLEV = 187;

bool InList(int32_t code, std::initializer_list<int32_t> list)
{
    return std::find(list.begin(), list.end(), code) != list.end();
}

}  // namespace

// Filter uses this list to pass an object without a limit test, and Run uses it to place the
// object ahead of the dangers.
bool IsSpecialAreaClass(int32_t classCode)
{
    return InList(classCode, {4,   20,  25,  26,  27,  40,  41,  46,  48,  51,  53,  66,  67,  68,  83,  88,
                              92,  96,  108, 109, 110, 112, 120, 133, 134, 145, 146, 147, 148, 149, 150, 152});
}

ComPtr<GeoLimitFilter> GeoLimitFilter::Create()
{
    // The count starts at 0 and the ComPtr takes the first reference, so the filter lives until
    // the last holder releases it.
    return ComPtr<GeoLimitFilter>(new GeoLimitFilter);
}

HRESULT GeoLimitFilter::SetLimits(double depthLimit, double heightLimit)
{
    depth_ = depthLimit;
    height_ = heightLimit;
    return S_OK;
}

HRESULT GeoLimitFilter::QueryInterface(const Guid& iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IGeoDatabaseQueryFilter) {
        *out = static_cast<IGeoDatabaseQueryFilter*>(this);
        // The caller receives a reference of its own and has to Release it.
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

uint32_t GeoLimitFilter::AddRef()
{
    return ++count_;
}

uint32_t GeoLimitFilter::Release()
{
    // The decision rests on the value this decrement returned; reading count_ again could let two
    // threads both see 0, or touch a deleted object.
    const uint32_t left = --count_;
    if (left == 0)
        delete this;
    return left;
}

HRESULT GeoLimitFilter::Filter(int32_t reserved, const ChartObject* candidate, int32_t* drop)
{
    if (!candidate || !drop)
        return E_INVALIDARG;
    *drop = 1;
    // The drop flag is already 1 here, so an invalid candidate is dropped with S_OK rather than
    // reported as an error.
    if (!candidate->IsValid())
        return S_OK;
    const int32_t c = candidate->ClassCode();
    bool keep = false;
    if (IsSpecialAreaClass(c)) {
        keep = true;
    } else if (InList(c, {71 /*LNDARE*/, 30 /*COALNE*/, 122 /*SLCONS*/, 95 /*PONTON*/, 65 /*HULKES*/, 154 /*UNSARE*/})) {
        keep = true;
    } else if (c == 42 /*DEPARE*/) {
        const auto drval1 = candidate->AttributeDouble(kDRVAL1);
        // The comparison is strict: with a limit of 10, an area with DRVAL1 5 stays and one with
        // 10 is dropped. A missing DRVAL1 also drops it.
        keep = drval1 && *drval1 < depth_;
    } else if (c == 129 /*SOUNDG*/) {
        TMapMetrics m;
        candidate->GetMetrics(&m);
        // One sounding above the limit keeps the whole group; a group without values is dropped.
        keep = std::any_of(m.values.begin(), m.values.end(), [&](double d) { return d < depth_; });
    } else if (InList(c, {86 /*OBSTRN*/, 159 /*WRECKS*/, 153 /*UWTROC*/})) {
        // A known VALSOU decides alone. With a limit of 10, a wreck at 12 is dropped whatever its
        // CATWRK says.
        if (const auto valsou = candidate->AttributeDouble(kVALSOU)) {
            keep = *valsou < depth_;
        } else {
            const auto watlev = candidate->AttributeInt16(kWATLEV);
            const auto catwrk = candidate->AttributeInt16(kCATWRK);
            const auto catobs = candidate->AttributeInt16(kCATOBS);
            // Without a depth, CATWRK counts for wrecks only and CATOBS for obstructions only, so
            // a rock can stay only through WATLEV.
            keep = (watlev && InList(*watlev, {1, 2, 4, 5})) || (c == 159 && catwrk && InList(*catwrk, {2, 4, 5})) ||
                   (c == 86 && catobs && *catobs == 6);
        }
    } else if (InList(c, {11 /*BRIDGE*/, 21 /*CBLOHD*/, 93 /*PIPOHD*/, 34 /*CONVYR*/}) && height_ > 0) {
        auto clearance = candidate->AttributeDouble(kVERCLR);
        if (!clearance)
            clearance = candidate->AttributeDouble(kVERCCL);
        // With neither clearance given the object is dropped. A height limit of 0 never gets here,
        // and overhead objects then keep the default of being dropped.
        keep = clearance && *clearance < height_;
    }
    *drop = keep ? 0 : 1;
    return S_OK;
}

HRESULT DangerEnumeration::Next(ChartObject* object)
{
    if (!object)
        return E_POINTER;
    // At the end the caller's object is left as it was.
    if (next_ >= objects_.size())
        return S_FALSE;
    *object = objects_[next_++];
    return S_OK;
}

HRESULT GeoDangerQuery::Attach(std::shared_ptr<GeoDatabase> database)
{
    database_ = std::move(database);
    return database_ ? S_OK : E_INVALIDARG;
}

HRESULT GeoDangerQuery::SetFilter(IGeoDatabaseQueryFilter* filter)
{
    // The new filter gains its reference before the old one is released, so setting the same
    // filter again is harmless. Null removes the filter, and Run then keeps each object that meets
    // the polygon.
    filter_ = ComPtr<IGeoDatabaseQueryFilter>(filter);
    return S_OK;
}

HRESULT GeoDangerQuery::SetLimits(int32_t maxObjects, int32_t other)
{
    maxObjects_ = maxObjects;
    return S_OK;
}

HRESULT GeoDangerQuery::SetReferencePoint(const GeoPoint& point)
{
    reference_ = point;
    return S_OK;
}

// Needs Attach first; the filter and reference point must be set beforehand, as they are read
// during the run. It picks cells by extent and coverage, tests their features against the polygon,
// filters them and sorts what remains for GetResults.
HRESULT GeoDangerQuery::Run(const TGeoPolygone& polygon)
{
    // Old results go before the checks, so a run that fails leaves nothing for GetResults to hand
    // out.
    found_.clear();
    ran_ = false;
    if (!database_)
        return E_FAIL;
    if (polygon.points.size() < 3)
        return E_INVALIDARG;
    const std::vector<MapRing> area{polygon.points};
    GeoRect bounds{polygon.points[0].x, polygon.points[0].y, polygon.points[0].x, polygon.points[0].y};
    {
        // Bounds taken the short way round from the first point, so a sector across 180° works.
        int64_t minDx = 0, maxDx = 0;
        for (const GeoPoint& p : polygon.points) {
            // Unsigned subtraction wraps and the cast makes the result signed: from x 2147483000
            // to -2147483000 dx is 1296, not about -4.29 billion.
            const int64_t dx = static_cast<int32_t>(static_cast<uint32_t>(p.x) - static_cast<uint32_t>(polygon.points[0].x));
            minDx = std::min(minDx, dx);
            maxDx = std::max(maxDx, dx);
            bounds.south = std::min(bounds.south, p.y);
            bounds.north = std::max(bounds.north, p.y);
        }
        // Adding back also wraps, so west can be numerically greater than east when the polygon
        // crosses 180°.
        bounds.west = static_cast<int32_t>(static_cast<uint32_t>(polygon.points[0].x) + static_cast<uint32_t>(minDx));
        bounds.east = static_cast<int32_t>(static_cast<uint32_t>(polygon.points[0].x) + static_cast<uint32_t>(maxDx));
    }
    CellLibrary& library = database_->Library();
    const auto& entries = library.Entries();
    std::vector<size_t> cells;
    for (size_t i = 0; i < entries.size(); ++i)
        if (RectsMeet(entries[i].extent, bounds) && RectMeetsRings(entries[i].coverage, bounds))
            cells.push_back(i);
    // A coarser cell adds nothing where a finer cell covers the whole polygon.
    int32_t coveringLevel = -1;
    for (size_t i : cells) {
        bool all = true;
        for (const GeoPoint& p : polygon.points)
            all = all && PointInRings(entries[i].coverage, p);
        // If cells of level 2 and 4 both hold every corner, the result is 4: lower levels are
        // skipped below, while level 4 and finer cells are still searched.
        if (all)
            coveringLevel = std::max(coveringLevel, entries[i].header.level);
    }
    // Null when there is no filter or it is of another type; the geometry test then gets an
    // infinite depth, and only the filter call itself can drop objects.
    const auto* limits = dynamic_cast<const GeoLimitFilter*>(filter_.get());
    struct Hit {
        ChartObject object;
        bool special;
        double distance;
    };
    std::vector<Hit> hits;
    for (size_t i : cells) {
        if (entries[i].header.level < coveringLevel)
            continue;
        std::shared_ptr<const ParsedCell> cell = library.Get(i);
        if (!cell)
            continue;
        // The polygon and the reference point in the cell's metres.
        std::vector<double> poly;
        for (const GeoPoint& p : polygon.points) {
            double x, y;
            cell->FromMap(p, &x, &y);
            poly.push_back(x);
            poly.push_back(y);
        }
        double rx, ry;
        // A reference point that was never set has y at INT32_MIN, so latitude is brought into the
        // map's range before conversion.
        cell->FromMap({reference_.x, std::clamp(reference_.y, -kMaxLatUnits, kMaxLatUnits)}, &rx, &ry);
        CellBox box = CellBox::Nothing();
        for (size_t k = 0; k < poly.size(); k += 2)
            box.Add(poly[k], poly[k + 1]);
        std::vector<uint32_t> candidates;
        cell->ForEachIn(box, [&](uint32_t f) { candidates.push_back(f); });
        // Feature order makes the result repeatable, because the stable sort below keeps ties in
        // the order they were added.
        std::sort(candidates.begin(), candidates.end());
        for (uint32_t f : candidates) {
            const CellFeature& feature = cell->features[f];
            const bool special = IsSpecialAreaClass(feature.classCode);
            double distance = 0;
            const double shallowerThan = limits ? limits->DepthLimit() : std::numeric_limits<double>::infinity();
            // Runs before the filter, so a ChartObject is built only for features that meet the
            // polygon. It also supplies the distance used for sorting.
            if (!FeatureMeetsPolygon(*cell, feature, poly, rx, ry, shallowerThan, &distance))
                continue;
            ChartObject object(cell, f, database_);
            if (filter_) {
                int32_t drop = 0;
                // A failing filter call does not drop the object; only success with drop set does.
                if (SUCCEEDED(filter_->Filter(0, &object, &drop)) && drop)
                    continue;
            }
            hits.push_back({std::move(object), special, distance});
        }
    }
    // Special areas compare as equal to each other and keep cell and feature order. A danger at
    // 50, a special area at 900 and a danger at 20 come out as the area, 20, 50.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        if (a.special != b.special)
            return a.special;
        return !a.special && a.distance < b.distance;
    });
    for (Hit& h : hits)
        found_.push_back(std::move(h.object));
    ran_ = true;
    return S_OK;
}

HRESULT GeoDangerQuery::GetResults(std::unique_ptr<DangerEnumeration>* results)
{
    if (!results)
        return E_POINTER;
    results->reset();
    // A run that found nothing and no run at all give the same answer, with the caller's pointer
    // already cleared.
    if (!ran_ || found_.empty())
        return E_NOINTERFACE;
    *results = std::make_unique<DangerEnumeration>(found_);
    return S_OK;
}

// Only the results go; database, filter and reference point stay for the next Run. Enumerations
// already handed out hold their own copies.
HRESULT GeoDangerQuery::Reset()
{
    found_.clear();
    ran_ = false;
    return S_OK;
}
