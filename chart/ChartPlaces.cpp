/*
 * Finds rectangle middles in wrapping 32-bit map units, ranks cells by the distance of those
 * middles from a point, and turns a cell's first coverage feature into id text.
 */
#include "chart/ChartPlaces.h"

#include <cmath>
#include <limits>

#include "platform/chartengine/CellLibrary.h"
#include "platform/chartengine/ChartTypes.h"
#include "platform/chartengine/ParsedCell.h"

GeoPoint MiddleOf(const GeoRect& rect)
{
    // Two's-complement arithmetic on purpose: across 180° the span wraps to the short way round.
    const auto span = static_cast<uint32_t>(rect.east) - static_cast<uint32_t>(rect.west);
    // West 2147483600 and east -2147483600 give span 96; west plus 48 wraps to -2147483648, the
    // 180° line itself.
    const auto x = static_cast<int32_t>(static_cast<uint32_t>(rect.west) + span / 2);
    return {x, static_cast<int32_t>((static_cast<int64_t>(rect.south) + rect.north) / 2)};
}

std::optional<GeoPoint> NearestChartMiddle(const std::vector<CellSummary>& cells, GeoPoint from, int32_t level)
{
    const auto distance = [&](GeoPoint p) {
        const double lat = nrm2deg(from.y) * M_PI / 180.0;
        // The longitude difference wraps before conversion, and the cosine shrinks it to match
        // degrees of latitude. Squared distances are enough for comparing.
        const double dx = nrm2deg(static_cast<int32_t>(static_cast<uint32_t>(p.x) - static_cast<uint32_t>(from.x))) *
                          std::cos(lat);
        const double dy = nrm2deg(p.y) - nrm2deg(from.y);
        return dx * dx + dy * dy;
    };
    std::optional<GeoPoint> best;
    double bestDistance = std::numeric_limits<double>::max();
    // The second pass runs only when no cell has the level, and skips levels of 0 and below. On
    // equal distances the earlier cell stays.
    for (const bool sameLevel : {true, false}) {
        for (const CellSummary& cell : cells) {
            if (sameLevel ? cell.level != level : cell.level <= 0) continue;
            const GeoPoint middle = MiddleOf(cell.extent);
            if (const double d = distance(middle); d < bestDistance) {
                bestDistance = d;
                best = middle;
            }
        }
        if (best) return best;
    }
    return best;
}

std::string FrameObjectId(GeoDatabase& database, const GeoRect& frame)
{
    CellLibrary& library = database.Library();
    const std::vector<CellEntry>& entries = library.Entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!(entries[i].extent == frame)) continue;
        const std::shared_ptr<const ParsedCell> cell = library.Get(i);
        // The first cell with this extent decides: if it cannot be read, later ones are not tried.
        if (!cell || cell->coverageFeatures.empty()) return {};
        const uint32_t index = cell->coverageFeatures.front();
        if (index >= cell->features.size()) return {};
        const CellFeature& f = cell->features[index];
        return GuidToText(MakeObjectId(f.agen, f.fidn, f.fids, cell->header.name));
    }
    return {};
}
