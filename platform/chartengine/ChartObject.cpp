// Chart object handles over parsed cells.
#include "platform/chartengine/ChartObject.h"

#include "platform/chartengine/ParsedCell.h"
#include "platform/chartengine/S57Catalogue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Answers questions about one feature of a parsed cell, which it reaches through a shared cell
// pointer and an index. The constructor settles whether the handle is valid, and the other methods
// rely on that: an empty handle gives back defaults or an error. The attribute getters share one
// path, from the stored text through strict parsers to a typed value. The geometry methods walk
// the feature's parts, convert the vertices from cell to map units and pack them in different
// layouts.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The whole trimmed text must be one finite number: "12.5 m" is refused, and the finite check is
// needed because from_chars also accepts "inf" and "nan".
std::optional<double> ParseDouble(std::string_view s)
{
    s = Trim(s);
    if (s.empty())
        return std::nullopt;
    double v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || ptr != s.data() + s.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Parses into 64 bits so that callers can check the range before narrowing; 70000 then fails as an
// int16 instead of wrapping to 4464.
std::optional<int64_t> ParseInteger(std::string_view s)
{
    s = Trim(s);
    if (s.empty())
        return std::nullopt;
    int64_t v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || ptr != s.data() + s.size())
        return std::nullopt;
    return v;
}

GeoRect RectOf(const ParsedCell& cell, const CellBox& box)
{
    if (box.Empty())
        return {};
    const GeoPoint sw = cell.ToMap(box.minX, box.minY), ne = cell.ToMap(box.maxX, box.maxY);
    return {sw.x, sw.y, ne.x, ne.y};
}

}  // namespace

ChartObject::ChartObject(std::shared_ptr<const ParsedCell> cell, uint32_t index, std::shared_ptr<GeoDatabase> database)
    : cell_(std::move(cell)), index_(index), database_(std::move(database))
{
    // An index past the features drops the cell and so makes the handle invalid. The methods below
    // index the features without a further check because of this.
    if (cell_ && index_ >= cell_->features.size())
        cell_.reset();
}

int32_t ChartObject::ClassCode() const
{
    return cell_ ? cell_->features[index_].classCode : 0;
}

std::string ChartObject::ClassAcronym() const
{
    const int32_t code = ClassCode();
    if (const ObjectClassEntry* e = S57Catalogue::Instance().Class(code))
        return e->acronym;
    return "?" + std::to_string(code);
}

int32_t ChartObject::GeometryKind() const
{
    return cell_ ? cell_->features[index_].kind : kGeometryNone;
}

// Built from the same four values that GeoDatabase::GetObject compares when it searches for a
// feature.
ObjectId ChartObject::Id() const
{
    if (!cell_)
        return {};
    const CellFeature& f = cell_->features[index_];
    return MakeObjectId(f.agen, f.fidn, f.fids, cell_->header.name);
}

CellKey ChartObject::Cell() const
{
    // A cell index of -1 becomes UINT32_MAX here, the value GeoDatabase::GetCellInfo takes for the
    // world chart.
    return cell_ ? MakeCellKey(static_cast<uint32_t>(cell_->index), cell_->header.name) : CellKey{};
}

bool ChartObject::HasAttribute(int32_t code) const
{
    return cell_ && cell_->FindAttribute(cell_->features[index_], code);
}

std::optional<std::string> ChartObject::AttributeText(int32_t code) const
{
    if (!cell_)
        return std::nullopt;
    const CellAttribute* a = cell_->FindAttribute(cell_->features[index_], code);
    if (!a)
        return std::nullopt;
    return std::string(cell_->Text(*a));
}

std::optional<double> ChartObject::AttributeDouble(int32_t code) const
{
    auto t = AttributeText(code);
    return t ? ParseDouble(*t) : std::nullopt;
}

std::optional<int16_t> ChartObject::AttributeInt16(int32_t code) const
{
    auto t = AttributeText(code);
    if (!t)
        return std::nullopt;
    // An enumerated list gives its first value.
    std::string_view s = *t;
    // Without a comma the whole text is kept. "3,1" gives 3, while ",3" gives nullopt since its
    // first item is empty.
    s = s.substr(0, s.find(','));
    auto v = ParseInteger(s);
    if (!v || *v < std::numeric_limits<int16_t>::min() || *v > std::numeric_limits<int16_t>::max())
        return std::nullopt;
    return static_cast<int16_t>(*v);
}

// Skipped items leave no gap, so positions in the result need not match the text: "1,x,3" gives
// {1, 3}. A trailing comma adds nothing, because the loop ends on the empty rest.
std::vector<int32_t> ChartObject::AttributeList(int32_t code) const
{
    std::vector<int32_t> out;
    auto t = AttributeText(code);
    if (!t)
        return out;
    std::string_view s = *t;
    while (!s.empty()) {
        const size_t comma = s.find(',');
        auto v = ParseInteger(s.substr(0, comma));
        if (v && *v >= std::numeric_limits<int32_t>::min() && *v <= std::numeric_limits<int32_t>::max())
            out.push_back(static_cast<int32_t>(*v));
        if (comma == std::string_view::npos)
            break;
        s.remove_prefix(comma + 1);
    }
    return out;
}

std::vector<std::pair<int32_t, std::string>> ChartObject::Attributes() const
{
    std::vector<std::pair<int32_t, std::string>> out;
    if (!cell_)
        return out;
    const CellFeature& f = cell_->features[index_];
    // The second bound stops the walk at the end of the cell's attribute table if the feature's
    // range runs past it.
    for (uint32_t i = f.firstAttribute; i < f.firstAttribute + f.attributeCount && i < cell_->attributes.size(); ++i)
        out.emplace_back(cell_->attributes[i].code, std::string(cell_->Text(cell_->attributes[i])));
    return out;
}

GeoRect ChartObject::Extent() const
{
    return cell_ ? RectOf(*cell_, cell_->features[index_].box) : GeoRect{};
}

std::vector<int32_t> ChartObject::PlacementRecord() const
{
    std::vector<int32_t> r(kPlacementWords, 0);
    if (!cell_)
        return r;
    const CellFeature& f = cell_->features[index_];
    r[kPlaceKind] = f.kind;
    if (f.box.Empty())
        return r;
    const GeoRect e = Extent();
    r[kPlaceExtentPresent] = 1;
    const int32_t rect[4] = {e.west, e.south, e.east, e.north};
    std::copy(rect, rect + 4, r.begin() + kPlaceExtent);
    if (f.kind == kGeometryPoint && f.partCount > 0) {
        const CellPart& p = cell_->parts[f.firstPart];
        const GeoPoint g = cell_->ToMap(cell_->xy[2 * p.first], cell_->xy[2 * p.first + 1]);
        r[kPlacePoint] = g.x;
        r[kPlacePoint + 1] = g.y;
    } else if (f.kind == kGeometryLine) {
        // Lines fill words 8 to 11 and areas 13 to 16, so word 12 stays 0; soundings get only the
        // common extent.
        std::copy(rect, rect + 4, r.begin() + kPlaceLineExtent);
    } else if (f.kind == kGeometryArea) {
        std::copy(rect, rect + 4, r.begin() + kPlaceAreaExtent);
    }
    return r;
}

HRESULT ChartObject::GetMetrics(TMapMetrics* metrics) const
{
    if (!metrics)
        return E_POINTER;
    // The loops below append, so a structure used again has to be emptied first. Doing it before
    // the validity check means a failed call leaves no old geometry.
    TMapMetrics__clear(metrics);
    if (!cell_)
        return E_INVALIDARG;
    const CellFeature& f = cell_->features[index_];
    metrics->kind = f.kind;
    for (uint32_t i = 0; i < f.partCount; ++i) {
        const CellPart& p = cell_->parts[f.firstPart + i];
        for (uint32_t k = 0; k < p.count; ++k) {
            const uint32_t pt = p.first + k;
            metrics->points.push_back(cell_->ToMap(cell_->xy[2 * pt], cell_->xy[2 * pt + 1]));
            if (f.kind == kGeometrySoundings)
                metrics->values.push_back(cell_->depth[pt]);
        }
        // The counts cut the flat point list into parts: 3 and 2 mean points 0 to 2 and 3 to 4.
        metrics->partCounts.push_back(static_cast<int32_t>(p.count));
    }
    return S_OK;
}

std::vector<int32_t> ChartObject::GeometryArray() const
{
    std::vector<int32_t> w;
    if (!cell_)
        return w;
    const CellFeature& f = cell_->features[index_];
    const GeoRect e = Extent();
    auto point = [&](uint32_t pt) { return cell_->ToMap(cell_->xy[2 * pt], cell_->xy[2 * pt + 1]); };
    switch (f.kind) {
    case kGeometryPoint: {
        w = {0, kGeometryPoint, e.west, e.south, e.east, e.north, 0, 0};
        if (f.partCount > 0 && cell_->parts[f.firstPart].count > 0) {
            const GeoPoint g = point(cell_->parts[f.firstPart].first);
            w[6] = g.x;
            w[7] = g.y;
        }
        break;
    }
    case kGeometryLine:
    case kGeometryArea: {
        w = {0, f.kind, static_cast<int32_t>(f.partCount)};
        for (uint32_t i = 0; i < f.partCount; ++i) {
            const CellPart& p = cell_->parts[f.firstPart + i];
            // A part takes 9 + 1 + 2 * count + 1 words, and readers step to the next part by this
            // length. One line of three vertices makes 17 words, 20 with the three in front.
            w.insert(w.end(), kGeometryPartHeaderWords, 0);
            w.push_back(static_cast<int32_t>(p.count));
            for (uint32_t k = 0; k < p.count; ++k) {
                const GeoPoint g = point(p.first + k);
                w.push_back(g.x);
                w.push_back(g.y);
            }
            w.push_back(0);  // no trailing 22-byte records
        }
        break;
    }
    case kGeometrySoundings: {
        // Sounding k starts at word 11 + 4 * k, so two soundings make 19 words.
        w = {0, kGeometrySoundings, e.west, e.south, e.east, e.north, 0, 0, 0, 0, 0};
        int32_t n = 0;
        for (uint32_t i = 0; i < f.partCount; ++i) {
            const CellPart& p = cell_->parts[f.firstPart + i];
            for (uint32_t k = 0; k < p.count; ++k) {
                const GeoPoint g = point(p.first + k);
                const double z = cell_->depth[p.first + k];
                int32_t zw[2];
                // Copies the bits in the machine's own byte order. They start at an odd word, 13
                // for the first sounding, so readers need to copy them out too instead of pointing
                // a double at them.
                std::memcpy(zw, &z, sizeof z);
                w.insert(w.end(), {g.x, g.y, zw[0], zw[1]});
                ++n;
            }
        }
        w[10] = n;
        break;
    }
    default:
        // Only two words, so a reader has to check the kind before it looks for an extent.
        w = {0, kGeometryNone};
    }
    return w;
}
