// Object and coverage queries.
#include "platform/chartengine/GeoQuery.h"

#include "platform/chartengine/CellLibrary.h"
#include "platform/chartengine/ChartDatabase.h"
#include "platform/chartengine/MapGeometry.h"

#include <algorithm>

namespace {

struct Candidate {
    int32_t level;
    int64_t index;  // -1: the world cell
};

}  // namespace

GeoQuery::GeoQuery(std::shared_ptr<GeoDatabase> database) : database_(std::move(database)) {}
GeoQuery::~GeoQuery() = default;

HRESULT GeoQuery::SetFilter(IGeoDatabaseQueryFilter* filter)
{
    filter_ = ComPtr<IGeoDatabaseQueryFilter>(filter);
    return S_OK;
}

HRESULT GeoQuery::Run(const GeoCover& region, int32_t scaleLow, int32_t scaleHigh, int32_t maxCount)
{
    if (scaleLow < 0 || scaleHigh < 0)
        return E_INVALIDARG;
    if (!database_)
        return E_FAIL;
    Close();
    region_ = region;
    scale_ = std::min(scaleLow, scaleHigh);
    CellLibrary& library = database_->Library();
    std::vector<Candidate> candidates{{0, -1}};
    const auto& entries = library.Entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        const int32_t level = entries[i].header.level;
        if (static_cast<int64_t>(NominalScaleOfLevel(level)) * 2 < scale_)
            continue;
        bool meets = false;
        for (const GeoRect& r : region.rects)
            meets = meets || RectsMeet(entries[i].extent, r);
        if (meets)
            candidates.push_back({level, static_cast<int64_t>(i)});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.level < b.level; });
    size_t total = 0;
    const size_t limit = maxCount < 0 ? SIZE_MAX : static_cast<size_t>(maxCount);
    for (const Candidate& c : candidates) {
        std::shared_ptr<const ParsedCell> cell = c.index < 0 ? library.World(scale_) : library.Get(static_cast<size_t>(c.index));
        if (!cell)
            continue;
        QueryCellResult result;
        result.cell = cell;
        result.level = c.level;
        std::vector<uint8_t> seen(cell->features.size(), 0);
        for (const GeoRect& r : region.rects)
            for (const CellBox& box : LocalBoxes(*cell, r))
                cell->ForEachIn(box, [&](uint32_t f) {
                    if (!seen[f]) {
                        seen[f] = 1;
                        result.objects.push_back(f);
                    }
                });
        std::sort(result.objects.begin(), result.objects.end());
        std::vector<uint32_t> kept;
        for (uint32_t f : result.objects) {
            if (total + kept.size() >= limit)
                break;
            const CellFeature& feature = cell->features[f];
            if (feature.scamin > 0 && feature.scamin < scale_)
                continue;
            if (filter_) {
                const ChartObject object(cell, f, database_);
                int32_t drop = 0;
                if (SUCCEEDED(filter_->Filter(0, &object, &drop)) && drop)
                    continue;
            }
            kept.push_back(f);
        }
        result.objects = std::move(kept);
        total += result.objects.size();
        cells_.push_back(std::move(result));
    }
    ran_ = true;
    return S_OK;
}

HRESULT GeoQuery::Fetch()
{
    if (!ran_)
        return E_FAIL;
    nextCell_ = nextObject_ = 0;
    return ObjectCount() ? S_OK : S_FALSE;
}

HRESULT GeoQuery::Next(ChartObject* object)
{
    if (!object)
        return E_POINTER;
    while (nextCell_ < cells_.size()) {
        const QueryCellResult& c = cells_[nextCell_];
        if (nextObject_ < c.objects.size()) {
            *object = ChartObject(c.cell, c.objects[nextObject_++], database_);
            return S_OK;
        }
        ++nextCell_;
        nextObject_ = 0;
    }
    return S_FALSE;
}

HRESULT GeoQuery::Close()
{
    cells_.clear();
    ran_ = false;
    nextCell_ = nextObject_ = 0;
    return S_OK;
}

size_t GeoQuery::ObjectCount() const
{
    size_t n = 0;
    for (const QueryCellResult& c : cells_)
        n += c.objects.size();
    return n;
}

GeoCoverageQuery::GeoCoverageQuery(std::shared_ptr<GeoDatabase> database) : database_(std::move(database)) {}

HRESULT GeoCoverageQuery::Run(const GeoCover& region, int32_t scaleLow, int32_t scaleHigh)
{
    if (!database_)
        return E_FAIL;
    keys_.clear();
    next_ = 0;
    const int64_t lo = std::min(scaleLow, scaleHigh), hi = std::max(scaleLow, scaleHigh);
    const CellLibrary& library = database_->Library();
    auto inRange = [&](int32_t level) {
        const int64_t nominal = NominalScaleOfLevel(level);
        return nominal >= lo && nominal <= hi;
    };
    if (!region.rects.empty() && inRange(0))
        keys_.push_back(MakeCellKey(UINT32_MAX, library.World()->header.name));
    const auto& entries = library.Entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        const CellEntry& e = entries[i];
        if (!inRange(e.header.level))
            continue;
        bool meets = false;
        for (const GeoRect& r : region.rects) {
            if (!RectsMeet(e.extent, r))
                continue;
            if (r.west == r.east && r.south == r.north)
                meets = PointInRings(e.coverage, {r.west, r.south});
            else
                meets = RectMeetsRings(e.coverage, r);
            if (meets)
                break;
        }
        if (meets)
            keys_.push_back(MakeCellKey(static_cast<uint32_t>(i), e.header.name));
    }
    return S_OK;
}

HRESULT GeoCoverageQuery::NextCell(CellKey* key)
{
    if (!key)
        return E_POINTER;
    if (next_ >= keys_.size())
        return S_FALSE;
    *key = keys_[next_++];
    return S_OK;
}
