// Object and coverage queries.
#include "platform/chartengine/GeoQuery.h"

#include "platform/chartengine/CellLibrary.h"
#include "platform/chartengine/ChartDatabase.h"
#include "platform/chartengine/MapGeometry.h"
#include "platform/chartengine/Projection.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Candidate {
    int32_t level;
    int64_t index;  // -1: the world cell
    bool underscale = false;
};

// Map units from one longitude eastward to another (round the circle).
uint32_t UnitsEastward(int32_t from, int32_t to)
{
    return static_cast<uint32_t>(to) - static_cast<uint32_t>(from);
}

// A cell's level is drawn at display scales down to half its nominal scale.
bool InBand(int32_t level, int32_t scale)
{
    return static_cast<int64_t>(NominalScaleOfLevel(level)) * 2 >= scale;
}

// Below this size on the screen a cell is drawn no more outside its band: it would be a speck,
// and reading it would cost as much as at its own scale.
constexpr double kSmallestUnderscaleMillimetres = 1.0;

double ScreenMillimetres(const GeoRect& extent, int32_t scale)
{
    const double radiansPerUnit = kPi / 2147483648.0;
    const double lonSpan = UnitsEastward(extent.west, extent.east) * radiansPerUnit;
    const double latSpan = (static_cast<double>(extent.north) - extent.south) * radiansPerUnit;
    const double midLat = (static_cast<double>(extent.north) + extent.south) / 2 * radiansPerUnit;
    const double metres = std::max(lonSpan * std::cos(midLat), latSpan) * kWgs84A;
    return metres / std::max(scale, 1) * 1000.0;
}

// Far below its compilation scale (a quarter of it or less) an underscale cell shows only its
// land, water and coast, without their names: its soundings, marks and names would hide the
// little it is on the screen. Producers' SCAMIN does the same for the objects that carry one.
constexpr int32_t kGeneralisedBelow = 4;

bool FarUnderscale(const ParsedCell& cell, int32_t scale)
{
    const int64_t compiled = cell.header.compilationScale > 0 ? cell.header.compilationScale
                                                               : NominalScaleOfLevel(cell.header.level);
    return compiled > 0 && scale >= compiled * kGeneralisedBelow;
}

// The areas that together cover a cell's ground (S-57 group 1), the coastline and the coverage.
bool IsSkinOfTheEarth(int32_t classCode)
{
    switch (classCode) {
    case 42:   // DEPARE
    case 46:   // DRGARE
    case 57:   // FLODOC
    case 65:   // HULKES
    case 71:   // LNDARE
    case 95:   // PONTON
    case 154:  // UNSARE
    case 30:   // COALNE
    case 302:  // M_COVR
    case kWorldBackgroundClass:
        return true;
    default:
        return false;
    }
}

// The part of `a` inside `region` (longitudes on the circle); false when they do not meet.
bool Overlap(const GeoRect& a, const GeoRect& region, GeoRect* out)
{
    if (!RectsMeet(a, region))
        return false;
    const double regionWidth = UnitsEastward(region.west, region.east);
    const double aWidth = UnitsEastward(a.west, a.east);
    // a's west edge as a signed offset from the region's.
    const double aWest = static_cast<double>(static_cast<int32_t>(UnitsEastward(region.west, a.west)));
    const double west = std::max(0.0, aWest), east = std::min(regionWidth, aWest + aWidth);
    if (east < west) {
        *out = region;  // meeting the other way round the world: take the whole region
    } else {
        out->west = static_cast<int32_t>(static_cast<uint32_t>(region.west) + static_cast<uint32_t>(west));
        out->east = static_cast<int32_t>(static_cast<uint32_t>(region.west) + static_cast<uint32_t>(east));
    }
    out->south = std::max(a.south, region.south);
    out->north = std::min(a.north, region.north);
    return true;
}

// Whether the cells of `cover` hide `cell` wherever it meets the region: tested at points of a
// grid over that part of the cell, those inside its coverage. A cell none of whose grid points
// falls inside its coverage counts as not covered.
bool CoveredBy(const CellEntry& cell, const std::vector<const CellEntry*>& cover, const GeoCover& region)
{
    constexpr int kSteps = 12;
    bool tested = false;
    for (const GeoRect& r : region.rects) {
        GeoRect part;
        if (!Overlap(cell.extent, r, &part))
            continue;
        const double width = UnitsEastward(part.west, part.east);
        const double height = static_cast<double>(part.north) - part.south;
        for (int i = 0; i < kSteps; ++i)
            for (int j = 0; j < kSteps; ++j) {
                const GeoPoint p{static_cast<int32_t>(static_cast<uint32_t>(part.west) +
                                                      static_cast<uint32_t>(width * (i + 0.5) / kSteps)),
                                 static_cast<int32_t>(part.south + height * (j + 0.5) / kSteps)};
                if (!PointInRings(cell.coverage, p))
                    continue;
                tested = true;
                bool hidden = false;
                for (const CellEntry* c : cover)
                    if (RectsMeet(c->extent, {p.x, p.y, p.x, p.y}) && PointInRings(c->coverage, p)) {
                        hidden = true;
                        break;
                    }
                if (!hidden)
                    return false;
            }
    }
    return tested;
}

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
    const auto& entries = library.Entries();
    std::vector<Candidate> inBand, finer;
    std::vector<size_t> specks;
    for (size_t i = 0; i < entries.size(); ++i) {
        const int32_t level = entries[i].header.level;
        bool meets = false;
        for (const GeoRect& r : region.rects)
            meets = meets || RectsMeet(entries[i].extent, r);
        if (!meets)
            continue;
        if (InBand(level, scale_))
            inBand.push_back({level, static_cast<int64_t>(i)});
        else if (ScreenMillimetres(entries[i].extent, scale_) >= kSmallestUnderscaleMillimetres)
            finer.push_back({level, static_cast<int64_t>(i), true});
        else
            specks.push_back(i);
    }
    const auto coarseFirst = [](const Candidate& a, const Candidate& b) { return a.level < b.level; };
    std::stable_sort(inBand.begin(), inBand.end(), coarseFirst);
    std::stable_sort(finer.begin(), finer.end(), coarseFirst);
    // A cell finer than the scale stays drawn (underscale) where no coarser cell covers it: the
    // chart never vanishes on zooming out past a cell's band. Each is kept unless the cells of the
    // band and the coarser ones kept before it hide it wherever it meets the region.
    std::vector<const CellEntry*> cover;
    for (const Candidate& c : inBand)
        cover.push_back(&entries[static_cast<size_t>(c.index)]);
    std::vector<Candidate> underscale;
    for (const Candidate& c : finer) {
        const CellEntry& entry = entries[static_cast<size_t>(c.index)];
        if (CoveredBy(entry, cover, region))
            continue;
        underscale.push_back(c);
        cover.push_back(&entry);
    }
    // Cells too small to draw show where they are by their coverage's outline, unless hidden.
    for (size_t i : specks)
        if (!CoveredBy(entries[i], cover, region))
            outlined_.push_back(i);
    // Drawing order, each over the ones before: the world, the underscale cells finest first (the
    // coarser of them suits the scale better), then the cells of the band coarse first.
    std::vector<Candidate> candidates{{0, -1}};
    candidates.insert(candidates.end(), underscale.rbegin(), underscale.rend());
    candidates.insert(candidates.end(), inBand.begin(), inBand.end());
    size_t total = 0;
    const size_t limit = maxCount < 0 ? SIZE_MAX : static_cast<size_t>(maxCount);
    for (const Candidate& c : candidates) {
        std::shared_ptr<const ParsedCell> cell =
            c.index < 0 ? library.World(scale_) : library.Get(static_cast<size_t>(c.index));
        if (!cell)
            continue;
        QueryCellResult result;
        result.cell = cell;
        result.level = c.level;
        result.underscale = c.underscale;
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
        const bool generalised = c.underscale && FarUnderscale(*cell, scale_);
        result.generalised = generalised;
        std::vector<uint32_t> kept;
        for (uint32_t f : result.objects) {
            if (total + kept.size() >= limit)
                break;
            const CellFeature& feature = cell->features[f];
            if (feature.scamin > 0 && feature.scamin < scale_)
                continue;
            if (generalised && !IsSkinOfTheEarth(feature.classCode))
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
    outlined_.clear();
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
