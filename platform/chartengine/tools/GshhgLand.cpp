// GSHHG binned shorelines: reading, writing fixtures, and joining the pieces into tiled areas.
#include "platform/chartengine/tools/GshhgLand.h"

#include <gdal_priv.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <type_traits>
#include <utility>

namespace {

// Offsets in a bin are 16-bit and run from 0 to 65535 inclusive, so the side is 65535, not 65536:
// offset 65535 in column 0 and offset 0 in column 1 then give the same global x, and pieces on
// either side of a bin border meet exactly.
constexpr int64_t kSide = 65535;  // a bin's side in point units
// Caps the length a file may claim before memory is set aside for it: 268,435,456 values, or 1 GiB
// as 32-bit integers.
constexpr size_t kMostValues = size_t{1} << 28;

// Whole numbers, so that the ends of two pieces can be compared exactly when they are joined.
struct Point64 {
    int64_t x = 0, y = 0;  // point units from 0 E, 90 S; x unwrapped (a ring may run on past 360)
};

// Floating point, since cuts at tile sides and overlaps fall between whole units. A list of these
// is a closed ring: the last vertex's edge leads back to the first, which is not repeated.
struct Vertex {
    double x = 0, y = 0;
    uint8_t shore = 0;  // the edge to the next vertex is shore
};

// The remainder in 0..b-1 also for negative a, for b above zero: Mod(-1, 360) is 359, where %
// gives -1.
int64_t Mod(int64_t a, int64_t b)
{
    const int64_t m = a % b;
    return m < 0 ? m + b : m;
}

// Sutherland-Hodgman against one side of a tile. An edge entering the tile keeps its shore mark;
// the new edge that runs along the tile's side from where the ring leaves is no shore.
std::vector<Vertex> ClipSide(const std::vector<Vertex>& in, bool alongY, double at, bool keepAbove)
{
    std::vector<Vertex> out;
    // An earlier cut may have left nothing, and in.back() below needs at least one vertex.
    if (in.empty())
        return out;
    // A vertex exactly on the line counts as inside. So cut is called only for two ends whose
    // coordinates differ, and its division never has a zero divisor.
    auto inside = [&](const Vertex& v) { return keepAbove ? (alongY ? v.y : v.x) >= at : (alongY ? v.y : v.x) <= at; };
    auto cut = [&](const Vertex& p, const Vertex& q, uint8_t shore) {
        if (alongY)
            return Vertex{p.x + (at - p.y) / (q.y - p.y) * (q.x - p.x), at, shore};
        return Vertex{at, p.y + (at - p.x) / (q.x - p.x) * (q.y - p.y), shore};
    };
    // Starting from the last vertex brings the closing edge through the same test as the others.
    const Vertex* p = &in.back();
    for (const Vertex& q : in) {
        const bool pIn = inside(*p), qIn = inside(q);
        if (qIn) {
            if (!pIn)
                out.push_back(cut(*p, q, p->shore));
            out.push_back(q);
        } else if (pIn) {
            out.push_back(cut(*p, q, 0));
        }
        p = &q;
    }
    return out;
}

// A tile's piece of a ring as a land-file area: microdegrees, repeated points dropped, started where
// its shore starts (or closed by repeating its first point when it is shore all round).
bool ToArea(const std::vector<Vertex>& ring, int64_t shiftX, double microdegreesPerUnit, uint16_t level,
            WorldLandArea* area)
{
    struct P {
        int32_t lon, lat;
        uint8_t shore;
    };
    // Points are compared after rounding to whole microdegrees, because vertices that differ in
    // point units can become one point here.
    std::vector<P> pts;
    for (const Vertex& v : ring) {
        // y counts from the south pole, hence the 90 degrees taken off: with 60-minute bins, y =
        // 90 * 65535 becomes 90,000,000 - 90,000,000 = 0, the equator. shiftX is added before
        // scaling, so it must be in point units.
        const P p{static_cast<int32_t>(std::llround((v.x + static_cast<double>(shiftX)) * microdegreesPerUnit)),
                  static_cast<int32_t>(std::llround(v.y * microdegreesPerUnit) - 90000000), v.shore};
        if (!pts.empty() && pts.back().lon == p.lon && pts.back().lat == p.lat)
            pts.back().shore = p.shore;  // the edge of zero length goes, the next one stays
        else
            pts.push_back(p);
    }
    // The same clean-up across the ring's end. The dropped last point had a closing edge of zero
    // length, so its mark goes with it, and the point before it now leads to the first.
    while (pts.size() > 1 && pts.back().lon == pts.front().lon && pts.back().lat == pts.front().lat)
        pts.pop_back();
    if (pts.size() < 3)
        return false;
    // Twice the signed area by the shoelace sum. Only zero matters, a ring flattened to a line;
    // either winding direction is accepted.
    double twiceArea = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        const P& a = pts[i];
        const P& b = pts[(i + 1) % pts.size()];
        twiceArea += static_cast<double>(a.lon) * b.lat - static_cast<double>(b.lon) * a.lat;
    }
    if (twiceArea == 0)
        return false;
    const auto notShore = std::find_if(pts.begin(), pts.end(), [](const P& p) { return !p.shore; });
    if (notShore == pts.end()) {
        // Shore all round has no gap to start at, so A B C with marks 1 1 1 becomes A B C A with
        // marks 1 1 1 0, and the closing edge is kept as an ordinary one.
        pts.push_back(pts.front());
        pts.back().shore = 0;
    } else {
        // Moves the first unmarked point to the end, so no run of shore is broken between the
        // list's end and its start: marks 1 0 1 1 become 1 1 1 0.
        std::rotate(pts.begin(), notShore + 1, pts.end());
    }
    // The area is touched only once the ring has passed the checks above. lonLat holds two
    // numbers, longitude then latitude, for each mark in shore.
    area->level = level;
    area->lonLat.clear();
    area->shore.clear();
    for (const P& p : pts) {
        area->lonLat.push_back(p.lon);
        area->lonLat.push_back(p.lat);
        area->shore.push_back(p.shore);
    }
    area->shore.back() = 0;
    return true;
}

// Puts a vertex where an edge crosses the line x (or y) = at; both halves keep the edge's mark.
std::vector<Vertex> SplitAt(const std::vector<Vertex>& in, bool alongY, double at)
{
    std::vector<Vertex> out;
    out.reserve(in.size() + 8);
    for (size_t i = 0; i < in.size(); ++i) {
        const Vertex& p = in[i];
        const Vertex& q = in[(i + 1) % in.size()];
        out.push_back(p);
        const double a = alongY ? p.y : p.x, b = alongY ? q.y : q.x;
        // Strict on both sides: an edge that merely touches the line or runs along it gets no
        // extra vertex, and b - a cannot be zero.
        if ((a < at && b > at) || (a > at && b < at)) {
            const double t = (at - a) / (b - a);
            out.push_back(alongY ? Vertex{p.x + t * (q.x - p.x), at, p.shore}
                                 : Vertex{at, p.y + t * (q.y - p.y), p.shore});
        }
    }
    return out;
}

// Cuts a ring to the bins' tiles, each piece moved by whole turns so its tile lies in -180..180.
// A piece reaches a hundredth of a tile into its neighbours: the drawing thins points closer than
// half a pixel, and the overlap keeps the thinned edges of neighbouring pieces from parting. Its
// shore is only what lies in its own tile, so no shore is drawn twice.
void AddTiled(const std::vector<Vertex>& ring, uint16_t level, const GshhgBins& bins, std::vector<WorldLandArea>* areas)
{
    // The ring must not be empty. Its bounding box decides which tiles are tried.
    double minX = ring[0].x, maxX = minX, minY = ring[0].y, maxY = minY;
    for (const Vertex& v : ring) {
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
    }
    const double side = static_cast<double>(kSide), overlap = side / 100;
    const int64_t c0 = static_cast<int64_t>(std::floor(minX / side));
    // Rounding up and taking one off keeps a ring that ends exactly on a tile's side out of the
    // next tile: x from 0 to 65535 gives columns 0 to 0. The max keeps one column when the ring
    // has no width and lies on a side.
    const int64_t c1 = std::max(c0, static_cast<int64_t>(std::ceil(maxX / side)) - 1);
    const int64_t r0 = static_cast<int64_t>(std::floor(minY / side));
    const int64_t r1 = std::max(r0, static_cast<int64_t>(std::ceil(maxY / side)) - 1);
    const double microdegreesPerUnit = bins.binMinutes * 1e6 / 60.0 / side;
    const int64_t half = bins.binsAcross / 2;
    for (int64_t c = c0; c <= c1; ++c) {
        // Whole turns that bring column c into the range centred on 0 E. With 360 bins across, c =
        // 200 gives Mod(380, 360) - 180 - 200 = -360 columns, so the tile lands at column -160.
        const int64_t shift = (Mod(c + half, bins.binsAcross) - half - c) * kSide;
        const double x0 = static_cast<double>(c * kSide), x1 = x0 + side;
        for (int64_t r = r0; r <= r1; ++r) {
            const double y0 = static_cast<double>(r * kSide), y1 = y0 + side;
            std::vector<Vertex> piece = ring;
            // A ring within a single tile is passed on uncut and keeps its marks.
            if (c0 != c1 || r0 != r1) {
                // Splitting at the tile's true sides comes before clipping to the wider box, so
                // that each edge lies wholly on one side of each of them. The midpoint test below
                // relies on this. An edge from x = 65000 to 66000 is split at 65535: tile 0 keeps
                // the first half as shore and tile 1 the second, though both keep the whole edge
                // as outline.
                piece = SplitAt(SplitAt(SplitAt(SplitAt(piece, false, x0), false, x1), true, y0), true, y1);
                piece = ClipSide(piece, false, x0 - overlap, true);
                piece = ClipSide(piece, false, x1 + overlap, false);
                piece = ClipSide(piece, true, y0 - overlap, true);
                piece = ClipSide(piece, true, y1 + overlap, false);
                for (size_t i = 0; i < piece.size(); ++i) {
                    const Vertex& p = piece[i];
                    const Vertex& q = piece[(i + 1) % piece.size()];
                    const double mx = (p.x + q.x) / 2, my = (p.y + q.y) / 2;
                    if (mx < x0 || mx > x1 || my < y0 || my > y1)
                        piece[i].shore = 0;
                }
            }
            WorldLandArea area;
            // Pieces that clipping has emptied or rounding has flattened are dropped here without
            // an error.
            if (ToArea(piece, shift, microdegreesPerUnit, level, &area))
                areas->push_back(std::move(area));
        }
    }
}

// Reads a one-dimensional variable whole. A missing optional one succeeds with an empty list,
// which AssembleWorldLand takes as not given. Any T but double is read as a 32-bit integer, so it
// must be of that size; GDAL converts from the stored type.
template <class T>
bool ReadArray(GDALGroup& root, const char* name, bool optional, std::vector<T>* out, std::string* error)
{
    out->clear();
    const std::shared_ptr<GDALMDArray> array = root.OpenMDArray(name);
    if (!array) {
        if (!optional && error)
            *error = std::string("no variable ") + name;
        return optional;
    }
    if (array->GetDimensionCount() != 1) {
        if (error)
            *error = std::string(name) + " is not a list";
        return false;
    }
    const GUInt64 size = array->GetDimensions()[0]->GetSize();
    if (size > kMostValues) {
        if (error)
            *error = std::string(name) + " is too long";
        return false;
    }
    // Sized only after the limit check, since the length comes from the file.
    out->resize(static_cast<size_t>(size));
    if (out->empty())
        return true;
    // One start and one count for the single dimension; the null step and stride mean every value,
    // packed closely.
    const GUInt64 start = 0;
    const size_t count = out->size();
    const GDALDataType type = std::is_same_v<T, double> ? GDT_Float64 : GDT_Int32;
    if (!array->Read(&start, &count, nullptr, nullptr, GDALExtendedDataType::Create(type), out->data())) {
        if (error)
            *error = std::string("cannot read ") + name;
        return false;
    }
    return true;
}

// Single values are stored as lists of length one. The value is left alone on failure.
bool ReadScalar(GDALGroup& root, const char* name, int32_t* value, std::string* error)
{
    std::vector<int32_t> v;
    if (!ReadArray(root, name, false, &v, error))
        return false;
    if (v.size() != 1) {
        if (error)
            *error = std::string(name) + " is not one value";
        return false;
    }
    *value = v[0];
    return true;
}

// Returns false so that a caller can set the message and leave in one statement; error may be
// null.
bool Fail(std::string* error, const std::string& why)
{
    if (error)
        *error = why;
    return false;
}

}  // namespace

bool ReadGshhgBins(const std::filesystem::path& file, GshhgBins* bins, std::string* error)
{
    GDALAllRegister();
    // Only the netCDF driver may try the file, so another format is refused at opening.
    const char* const drivers[] = {"netCDF", nullptr};
    std::unique_ptr<GDALDataset> data(
        GDALDataset::Open(file.string().c_str(), GDAL_OF_MULTIDIM_RASTER | GDAL_OF_READONLY, drivers, nullptr, nullptr));
    if (!data)
        return Fail(error, "cannot open " + file.string());
    const std::shared_ptr<GDALGroup> root = data->GetRootGroup();
    if (!root)
        return Fail(error, "no netCDF groups in " + file.string());
    // Filled on the side and moved into bins as the last link of the chain. The chain stops at the
    // first failure, so the caller's bins stay unchanged and the message names the variable that
    // failed.
    GshhgBins b;
    return ReadScalar(*root, "Bin_size_in_minutes", &b.binMinutes, error) &&
           ReadScalar(*root, "N_bins_in_360_longitude_range", &b.binsAcross, error) &&
           ReadScalar(*root, "N_bins_in_180_degree_latitude_range", &b.binsDown, error) &&
           ReadArray(*root, "Id_of_first_segment_in_a_bin", false, &b.binFirstPiece, error) &&
           ReadArray(*root, "N_segments_in_a_bin", false, &b.binPieceCount, error) &&
           ReadArray(*root, "Embedded_npts_levels_exit_entry_for_a_segment", false, &b.pieceInfo, error) &&
           ReadArray(*root, "Id_of_first_point_in_a_segment", false, &b.pieceFirstPoint, error) &&
           ReadArray(*root, "Id_of_GSHHS_ID", false, &b.piecePolygon, error) &&
           ReadArray(*root, "Embedded_ANT_flag", true, &b.pieceAntarctic, error) &&
           ReadArray(*root, "Relative_longitude_from_SW_corner_of_bin", false, &b.dx, error) &&
           ReadArray(*root, "Relative_latitude_from_SW_corner_of_bin", false, &b.dy, error) &&
           ReadArray(*root, "The_km_squared_area_of_polygons", true, &b.polygonArea, error) &&
           ReadArray(*root, "Id_of_parent_polygons", true, &b.polygonParent, error) &&
           (*bins = std::move(b), true);
}

bool WriteGshhgBins(const std::filesystem::path& file, const GshhgBins& bins, std::string* error)
{
    GDALAllRegister();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("netCDF");
    if (!driver)
        return Fail(error, "GDAL has no netCDF driver");
    std::unique_ptr<GDALDataset> data(driver->CreateMultiDimensional(file.string().c_str(), nullptr, nullptr));
    if (!data)
        return Fail(error, "cannot create " + file.string());
    const std::shared_ptr<GDALGroup> root = data->GetRootGroup();
    // Keyed by length, not name: lists of equal length share the dimension created first, under
    // its name. ReadArray looks only at a dimension's size, so reading back does not depend on the
    // names.
    std::map<size_t, std::shared_ptr<GDALDimension>> dimensions;
    auto dimension = [&](const char* name, size_t size) {
        auto& d = dimensions[size];
        if (!d)
            d = root->CreateDimension(name, std::string(), std::string(), size);
        return d;
    };
    auto put = [&](const char* name, const char* dimensionName, const auto& values, GDALDataType type) {
        // A dimension gets at least length one, so an empty list still has its variable, with
        // nothing written to it.
        const auto d = dimension(dimensionName, std::max<size_t>(values.size(), 1));
        const auto array = root->CreateMDArray(name, {d}, GDALExtendedDataType::Create(type));
        if (!array || values.empty())
            return static_cast<bool>(array);
        const GUInt64 start = 0;
        const size_t count = values.size();
        if (type == GDT_Float64) {
            const std::vector<double> v(values.begin(), values.end());
            return array->Write(&start, &count, nullptr, nullptr, GDALExtendedDataType::Create(GDT_Float64), v.data());
        }
        const std::vector<int32_t> v(values.begin(), values.end());
        if (type == GDT_Int16) {  // GMT's 16-bit words: 0..65535 kept as their bit patterns
            std::vector<int16_t> words(v.size());
            // 65535 is stored as -1; AssembleWorldLand masks point offsets with 0xffff and gets
            // 65535 back.
            for (size_t i = 0; i < v.size(); ++i)
                words[i] = static_cast<int16_t>(static_cast<uint16_t>(v[i]));
            return array->Write(&start, &count, nullptr, nullptr, GDALExtendedDataType::Create(GDT_Int16), words.data());
        }
        return array->Write(&start, &count, nullptr, nullptr, GDALExtendedDataType::Create(GDT_Int32), v.data());
    };
    const char* const one = "Dimension_of_scalar";
    const char* const perBin = "Dimension_of_bin_arrays";
    const char* const perPiece = "Dimension_of_segment_arrays";
    const char* const perPoint = "Dimension_of_point_arrays";
    const char* const perPolygon = "Dimension_of_polygon_array";
    // Writing stops at the first failure. Empty optional lists are skipped altogether, so that
    // they read back as missing and therefore empty.
    const bool ok =
        put("Bin_size_in_minutes", one, std::vector{bins.binMinutes}, GDT_Int32) &&
        put("N_bins_in_360_longitude_range", one, std::vector{bins.binsAcross}, GDT_Int32) &&
        put("N_bins_in_180_degree_latitude_range", one, std::vector{bins.binsDown}, GDT_Int32) &&
        put("Id_of_first_segment_in_a_bin", perBin, bins.binFirstPiece, GDT_Int32) &&
        put("N_segments_in_a_bin", perBin, bins.binPieceCount, GDT_Int16) &&
        put("Embedded_npts_levels_exit_entry_for_a_segment", perPiece, bins.pieceInfo, GDT_Int32) &&
        put("Id_of_first_point_in_a_segment", perPiece, bins.pieceFirstPoint, GDT_Int32) &&
        put("Id_of_GSHHS_ID", perPiece, bins.piecePolygon, GDT_Int32) &&
        (bins.pieceAntarctic.empty() || put("Embedded_ANT_flag", perPiece, bins.pieceAntarctic, GDT_Int16)) &&
        put("Relative_longitude_from_SW_corner_of_bin", perPoint, bins.dx, GDT_Int16) &&
        put("Relative_latitude_from_SW_corner_of_bin", perPoint, bins.dy, GDT_Int16) &&
        (bins.polygonArea.empty() || put("The_km_squared_area_of_polygons", perPolygon, bins.polygonArea, GDT_Float64)) &&
        (bins.polygonParent.empty() || put("Id_of_parent_polygons", perPolygon, bins.polygonParent, GDT_Int32));
    if (!ok)
        return Fail(error, "cannot write " + file.string());
    data.reset();  // closes the file
    return true;
}

// Checks the lists, gathers the pieces by polygon, joins them end to start into rings and cuts
// those into tiles. land is also an input: its fromScale is carried over, and the rest is replaced
// only on success. report may be null.
bool AssembleWorldLand(const GshhgBins& bins, double smallestLakeKm2, WorldLandResolution* land, GshhgReport* report,
                       std::string* error)
{
    // 21600 and 10800 are the minutes in 360 and 180 degrees, so 60-minute bins must be 360 across
    // and 180 down. The zero test has to come before the remainder.
    if (bins.binMinutes <= 0 || bins.binMinutes > 10800 || 21600 % bins.binMinutes != 0 ||
        bins.binsAcross != 21600 / bins.binMinutes || bins.binsDown != 10800 / bins.binMinutes)
        return Fail(error, "the bins do not tile the world");
    const size_t binCount = static_cast<size_t>(bins.binsAcross) * static_cast<size_t>(bins.binsDown);
    const size_t pieces = bins.pieceInfo.size(), points = bins.dx.size();
    // From here on one index serves the lists of bins, another those of pieces and a third both dx
    // and dy, without further length checks.
    if (bins.binFirstPiece.size() != binCount || bins.binPieceCount.size() != binCount ||
        bins.pieceFirstPoint.size() != pieces || bins.piecePolygon.size() != pieces ||
        (!bins.pieceAntarctic.empty() && bins.pieceAntarctic.size() != pieces) || bins.dy.size() != points ||
        (!bins.polygonParent.empty() && bins.polygonParent.size() != bins.polygonArea.size()))
        return Fail(error, "the lists of bins, pieces and points do not agree");
    // Left out with what lies in them: rivers' lakes, and lakes (or ponds) smaller than the smallest.
    // A polygon's parent is one level up.
    auto leftOut = [&](int32_t polygon, int level) {
        // Walks from the polygon up through its parents. With a smallest lake of 10 km2, a level 3
        // island in a 5 km2 lake passes its own test, being at an odd level, but goes because its
        // parent at level 2 fails. The falling level ends the walk even if the parents form a
        // loop; without areas nothing is left out.
        for (; level >= kWorldLand && polygon >= 0 && static_cast<size_t>(polygon) < bins.polygonArea.size(); --level) {
            const double area = bins.polygonArea[polygon];
            if (area < 0 || (level % 2 == 0 && area < smallestLakeKm2))
                return true;
            if (static_cast<size_t>(polygon) >= bins.polygonParent.size())
                break;
            polygon = bins.polygonParent[polygon];
        }
        return false;
    };

    struct Piece {
        uint16_t level = 0;
        bool inside = false;  // a whole ring within its bin
        std::vector<Point64> pts;
    };
    std::map<int32_t, std::vector<Piece>> byPolygon;  // ordered, so the output is too
    for (size_t b = 0; b < binCount; ++b) {
        const int64_t first = bins.binFirstPiece[b], count = bins.binPieceCount[b];
        // The sum is made in 64 bits, so large values cannot wrap round and slip past the test.
        if (first < 0 || count < 0 || static_cast<uint64_t>(first + count) > pieces)
            return Fail(error, "a bin names pieces that are not there");
        const int64_t column = static_cast<int64_t>(b) % bins.binsAcross;
        // Bins are listed row by row from the north, while y grows from the south. With 360 by 180
        // bins, bin 0 is column 0 of row 179 and bin 360 is column 0 of row 178.
        const int64_t row = bins.binsDown - 1 - static_cast<int64_t>(b) / bins.binsAcross;  // from the south
        for (int64_t s = first; s < first + count; ++s) {
            const int32_t info = bins.pieceInfo[s];
            // One word packs the point count above three fields of three bits. 2660 is 5 * 512 + 1
            // * 64 + 4 * 8 + 4: five points, level 1, entry 4, exit 4.
            const int64_t n = info >> 9, start = bins.pieceFirstPoint[s];
            const int level = (info >> 6) & 7, entry = (info >> 3) & 7, exit = info & 7;
            // Entry and exit of 4 are allowed because 4 marks a ring that stays within its bin.
            // Checking the point range here lets the copying loop below index dx and dy directly.
            if (info < 0 || n < 2 || start < 0 || static_cast<uint64_t>(start + n) > points || entry > 4 || exit > 4)
                return Fail(error, "a piece of shoreline is damaged");
            const bool antarctic = !bins.pieceAntarctic.empty() && bins.pieceAntarctic[s] != 0;
            // Antarctica twice: its ice front (flagged) is the shore a ship meets; the grounding line
            // under the ice shelf (level 6) is left out.
            if (level == 6 && !antarctic)
                continue;
            Piece piece;
            // The flagged ice front becomes level 1 whatever level it carries, so it is filtered
            // and drawn as ordinary land.
            piece.level = static_cast<uint16_t>(antarctic ? 1 : level);
            if (piece.level < kWorldLand || piece.level > kWorldPondOnIsland ||
                leftOut(bins.piecePolygon[s], piece.level))
                continue;
            piece.inside = entry == 4;
            piece.pts.reserve(static_cast<size_t>(n));
            for (int64_t k = start; k < start + n; ++k)
                piece.pts.push_back({column * kSide + (bins.dx[k] & 0xffff), row * kSide + (bins.dy[k] & 0xffff)});
            byPolygon[bins.piecePolygon[s]].push_back(std::move(piece));
        }
    }

    // The whole world in point units: with 60-minute bins, a turn is 360 * 65535 = 23,592,600 and
    // the north pole is at 180 * 65535 = 11,796,300.
    const int64_t turn = bins.binsAcross * kSide, top = bins.binsDown * kSide;
    GshhgReport counts;
    WorldLandResolution out;
    out.fromScale = land->fromScale;
    for (auto& [polygon, parts] : byPolygon) {
        // Counts polygons that have pieces left after the filter, whether or not their rings
        // close.
        ++counts.polygons;
        // Where each piece starts, a turn of longitude taken out: pieces meet there across bins.
        std::multimap<std::pair<int64_t, int64_t>, size_t> starts;
        for (size_t i = 0; i < parts.size(); ++i)
            if (!parts[i].inside)
                starts.emplace(std::pair{Mod(parts[i].pts[0].x, turn), parts[i].pts[0].y}, i);
        std::vector<bool> used(parts.size(), false);
        // A polygon can give several rings: each piece not yet used starts another, and its level
        // becomes that of the whole ring.
        for (size_t i = 0; i < parts.size(); ++i) {
            if (used[i])
                continue;
            used[i] = true;
            std::vector<Point64> ring = parts[i].pts;
            const std::pair<int64_t, int64_t> home{Mod(ring[0].x, turn), ring[0].y};
            bool closed = parts[i].inside;
            // Each pass closes the ring, uses up one more piece or gives up, so the loop ends.
            // Whole rings within a bin skip it.
            while (!closed) {
                const Point64 end = ring.back();
                const std::pair<int64_t, int64_t> key{Mod(end.x, turn), end.y};
                // Closing is tested before a further piece is sought, so a finished ring does not
                // run on into another piece that starts at the same point.
                if (key == home && ring.size() > 2) {
                    closed = true;
                    break;
                }
                auto [from, to] = starts.equal_range(key);
                // Several pieces may start at one point; the first unused one is taken.
                while (from != to && used[from->second])
                    ++from;
                if (from == to)
                    break;
                const Piece& next = parts[from->second];
                used[from->second] = true;
                // The keys matched with turns taken out, so this is a whole number of turns. If
                // the ring ends at x = 23,592,600 and the next piece starts at 0, the piece is
                // moved by 23,592,600 and the ring runs on without a jump. Its first point is
                // skipped as already present.
                const int64_t offset = end.x - next.pts[0].x;
                for (size_t k = 1; k < next.pts.size(); ++k)
                    ring.push_back({next.pts[k].x + offset, next.pts[k].y});
            }
            if (!closed) {
                // The ring is counted and dropped, and the pieces joined so far stay used.
                ++counts.openShorelines;
                continue;
            }
            std::vector<Vertex> vertices;
            // Zero for an ordinary ring; a whole number of turns for one that met its start again
            // after going round the world.
            const int64_t drift = ring.back().x - ring.front().x;
            // Tested rather than assumed, because a ring within its bin is taken as closed whether
            // or not it repeats its first point.
            if (drift == 0 && ring.back().y == ring.front().y)
                ring.pop_back();
            for (const Point64& p : ring)
                vertices.push_back({static_cast<double>(p.x), static_cast<double>(p.y), 1});
            if (drift != 0) {
                // Round the world (Antarctica): closed over the pole, which is no shore.
                int64_t sumY = 0;
                for (const Point64& p : ring)
                    sumY += p.y;
                // The mean latitude picks the pole: below the middle it is the south one at y = 0,
                // otherwise the north one.
                const double pole = sumY / static_cast<int64_t>(ring.size()) < top / 2 ? 0.0 : static_cast<double>(top);
                // The last point's edge now runs to the pole, so its mark goes. From x = 0 to
                // 23,592,600 in the south, the two corners added are (23,592,600, 0) and (0, 0),
                // which turn the open line into an area that AddTiled can clip.
                vertices.back().shore = 0;
                vertices.push_back({vertices.back().x, pole, 0});
                vertices.push_back({vertices.front().x, pole, 0});
            }
            if (vertices.size() >= 3)
                AddTiled(vertices, parts[i].level, bins, &out.areas);
        }
    }
    // Lower levels come first, so land precedes the lakes in it. Being stable, the sort keeps
    // polygon and tile order within a level, and equal input gives equal output.
    std::stable_sort(out.areas.begin(), out.areas.end(),
                     [](const WorldLandArea& a, const WorldLandArea& b) { return a.level < b.level; });
    *land = std::move(out);
    if (report)
        *report = counts;
    return true;
}
