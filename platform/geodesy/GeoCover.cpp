// Rectangles, coverage regions and geometry records in map units.
//
// A rectangle holds the map points west <= x <= east, south <= y <= north (edges included), so a
// rectangle of zero width or height still holds its points. A rectangle with west > east crosses
// the 180° meridian: it holds west <= x or x <= east. A region is a union of rectangles, and its
// arithmetic is exact on whole map units.
#include "platform/geodesy/cmgbase.h"

#include <algorithm>

namespace {

constexpr int64_t kLonMax = kMaxLonUnits;
constexpr int64_t kLonMin = -kMaxLonUnits;

// A rectangle that does not cross the 180° meridian, widened to 64 bits so that the edges of
// pieces (a coordinate +- 1) cannot overflow.
struct Piece {
    int64_t west, south, east, north;
};

bool Empty(const Piece& p) { return p.west > p.east || p.south > p.north; }

// The one or two meridian-free pieces of a rectangle; x = -2^31 is the same meridian as -(2^31 - 1).
int Split(const GeoRect& r, Piece out[2])
{
    if (r.south > r.north) {
        return 0;
    }
    const int64_t west = std::max<int64_t>(r.west, kLonMin);
    const int64_t east = std::max<int64_t>(r.east, kLonMin);
    if (west <= east) {
        out[0] = Piece{west, r.south, east, r.north};
        return 1;
    }
    out[0] = Piece{west, r.south, kLonMax, r.north};
    out[1] = Piece{kLonMin, r.south, east, r.north};
    return 2;
}

Piece Intersect(const Piece& a, const Piece& b)
{
    return Piece{std::max(a.west, b.west), std::max(a.south, b.south), std::min(a.east, b.east),
                 std::min(a.north, b.north)};
}

// a - b as up to four pieces: the full-width bands below and above b, then the parts left and
// right of b within b's rows.
void Subtract(const Piece& a, const Piece& b, std::vector<Piece>& out)
{
    const Piece common = Intersect(a, b);
    if (Empty(common)) {
        out.push_back(a);
        return;
    }
    if (a.south < common.south) {
        out.push_back(Piece{a.west, a.south, a.east, common.south - 1});
    }
    if (a.north > common.north) {
        out.push_back(Piece{a.west, common.north + 1, a.east, a.north});
    }
    if (a.west < common.west) {
        out.push_back(Piece{a.west, common.south, common.west - 1, common.north});
    }
    if (a.east > common.east) {
        out.push_back(Piece{common.east + 1, common.south, a.east, common.north});
    }
}

GeoRect ToRect(const Piece& p)
{
    return GeoRect{static_cast<int32_t>(p.west), static_cast<int32_t>(p.south), static_cast<int32_t>(p.east),
                   static_cast<int32_t>(p.north)};
}

// Pieces of one rectangle that meet at the 180° meridian with the same rows join again into one
// rectangle that crosses it; the others are appended as they are, in order.
void AppendJoined(std::vector<Piece>& pieces, std::vector<GeoRect>& out)
{
    std::vector<bool> used(pieces.size(), false);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (used[i]) {
            continue;
        }
        used[i] = true;
        const Piece& p = pieces[i];
        const bool eastEnd = p.east == kLonMax && p.west > kLonMin;
        const bool westEnd = p.west == kLonMin && p.east < kLonMax;
        std::size_t partner = pieces.size();
        if (eastEnd || westEnd) {
            for (std::size_t j = i + 1; j < pieces.size(); ++j) {
                const Piece& q = pieces[j];
                if (used[j] || q.south != p.south || q.north != p.north) {
                    continue;
                }
                if ((eastEnd && q.west == kLonMin && q.east < kLonMax && q.east < p.west) ||
                    (westEnd && q.east == kLonMax && q.west > kLonMin && p.east < q.west)) {
                    partner = j;
                    break;
                }
            }
        }
        if (partner == pieces.size()) {
            out.push_back(ToRect(p));
            continue;
        }
        used[partner] = true;
        const Piece& q = pieces[partner];
        const Piece& eastPart = eastEnd ? p : q;
        const Piece& westPart = eastEnd ? q : p;
        out.push_back(ToRect(Piece{eastPart.west, p.south, westPart.east, p.north}));
    }
}

}  // namespace

bool cross__GeoPoint_GeoRect(const GeoPoint* point, const GeoRect* rect)
{
    if (point == nullptr || rect == nullptr) {
        return false;
    }
    if (point->y < rect->south || point->y > rect->north) {
        return false;
    }
    if (rect->west <= rect->east) {
        return point->x >= rect->west && point->x <= rect->east;
    }
    return point->x >= rect->west || point->x <= rect->east;
}

void GeoCover__asn_GeoRect(GeoCover* cover, const GeoRect* rect)
{
    if (cover == nullptr) {
        return;
    }
    cover->rects.clear();
    if (rect != nullptr && rect->south <= rect->north) {
        cover->rects.push_back(*rect);
    }
}

void GeoCover__mul_GeoRect(GeoCover* cover, const GeoRect* rect)
{
    if (cover == nullptr) {
        return;
    }
    Piece with[2];
    const int withCount = rect != nullptr ? Split(*rect, with) : 0;
    std::vector<GeoRect> result;
    std::vector<Piece> pieces;
    for (const GeoRect& r : cover->rects) {
        Piece own[2];
        const int ownCount = Split(r, own);
        pieces.clear();
        for (int i = 0; i < ownCount; ++i) {
            for (int j = 0; j < withCount; ++j) {
                const Piece common = Intersect(own[i], with[j]);
                if (!Empty(common)) {
                    pieces.push_back(common);
                }
            }
        }
        AppendJoined(pieces, result);
    }
    cover->rects = std::move(result);
}

void GeoCover__sub_GeoRect(GeoCover* cover, const GeoRect* rect)
{
    if (cover == nullptr || rect == nullptr) {
        return;
    }
    Piece without[2];
    const int withoutCount = Split(*rect, without);
    if (withoutCount == 0) {
        return;
    }
    std::vector<GeoRect> result;
    std::vector<Piece> pieces;
    std::vector<Piece> next;
    for (const GeoRect& r : cover->rects) {
        Piece own[2];
        const int ownCount = Split(r, own);
        pieces.assign(own, own + ownCount);
        for (int j = 0; j < withoutCount; ++j) {
            next.clear();
            for (const Piece& p : pieces) {
                Subtract(p, without[j], next);
            }
            pieces.swap(next);
        }
        AppendJoined(pieces, result);
    }
    cover->rects = std::move(result);
}

void GeoCover__clear(GeoCover* cover)
{
    if (cover != nullptr) {
        cover->rects.clear();
    }
}

void TMapMetrics__init(TMapMetrics* metrics, int)
{
    if (metrics != nullptr) {
        *metrics = TMapMetrics{};
    }
}

void TMapMetrics__clear(TMapMetrics* metrics)
{
    if (metrics != nullptr) {
        metrics->kind = 0;
        metrics->points.clear();
        metrics->partCounts.clear();
        metrics->values.clear();
    }
}

void del__TMapMetrics(TMapMetrics* metrics)
{
    if (metrics != nullptr) {
        *metrics = TMapMetrics{};  // gives the memory back
    }
}
