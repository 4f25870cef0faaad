/*
 * Turns depth tiles into variable-length records and back, and walks the stored records to sample,
 * draw, clean, edit, delete or export soundings. Reading, rewriting and deleting a tile by key
 * start with a lookup, because the calls that follow act on the record it made current. A walk
 * decodes records into one scratch tile, or visits the global DepthTile in place of the record
 * with the same key, and hands the cells that pass its tests to the code for its mode. A tile
 * changed by cleaning or deleting is written back once, after its last cell.
 */
#include "userdata/DepthTileFile.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/StartupState.h"
#include "navinput/ByteOrder.h"
#include "navinput/DepthGrid.h"
#include "platform/isam/ctree.h"
#include "userdata/UserDatabase.h"
#include "userdata/UserRecords.h"

using byteorder::Get;
using byteorder::Put;

int32_t ExportedDepthCount = 0;
int32_t EditedDepth = 0;

namespace {

constexpr size_t kCellCount = size_t{kDepthTileCells} * kDepthTileCells;

class TSeadptTileStore : public TDepthTileStore {
public:
    void Write(const TDepthTile& tile) override { WriteStoredDepthTile(tile); }
    bool Read(int16_t latitudeTile, int16_t longitudeTile, TDepthTile& tile) override
    {
        return ReadStoredDepthTile(latitudeTile, longitudeTile, tile);
    }
};

// Makes the record of a key current; false when none is stored.
bool FindTileRecord(int16_t latitudeTile, int16_t longitudeTile)
{
    IsamLibrary& isam = CtreeStd();
    auto key = DepthTileKey(latitudeTile, longitudeTile);
    // TransformKey rewrites the key in place into the form the index compares, so it has to run
    // before the search.
    if (isam.TransformKey(kDepthKey, key.data(), key.size()) != kIsamOk) return false;
    uint8_t fixed[kDepthTileRecordHeader];
    return isam.GetEqual(kDepthKey, key.data(), key.size(), fixed, sizeof fixed) == kIsamOk;
}

// The current record, whole (at most the limit).
bool ReadCurrentTileRecord(std::vector<uint8_t>& bytes)
{
    IsamLibrary& isam = CtreeStd();
    const long length = isam.GetVLength(kDepthDataFile);
    if (length < static_cast<long>(kDepthTileRecordHeader)) return false;
    bytes.assign(std::min<size_t>(static_cast<size_t>(length), kDepthTileRecordMax), 0);
    return isam.ReadVData(kDepthDataFile, bytes.data(), bytes.size()) == kIsamOk;
}

// The longitude stretch of a tile row as the depth grid computes it: at the row's boundary on the
// equator side.
double RowLatFactor(int32_t latitudeTile)
{
    // The 64-bit products keep a large row index times the tile size from overflowing before the
    // clamp. With a size of 1000, row 2 gives 2000, rows 0 and -1 both give 0 and row -2 gives
    // -1000.
    const int64_t size = DepthTileSize > 0 ? DepthTileSize : 1;
    const int64_t boundary = latitudeTile >= 0 ? latitudeTile * size : (int64_t{latitudeTile} + 1) * size;
    return DepthCellLatFactor(static_cast<int32_t>(std::clamp<int64_t>(boundary, INT32_MIN, INT32_MAX)), false);
}

bool InsideRect(const GeoPoint& p, const GeoRect& r)
{
    if (p.y < r.south || p.y > r.north) return false;
    // A rectangle whose west lies east of its east crosses 180 degrees.
    return r.west <= r.east ? (p.x >= r.west && p.x <= r.east) : (p.x >= r.west || p.x <= r.east);
}

int16_t TileIndex(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

// Thinning of the drawn and exported samples: every n-th cell above zoom level 7.
int CellStep(int mode, int32_t zoomLevel)
{
    if ((mode == dwSamples || mode == dwDraw) && zoomLevel > 7) return zoomLevel - 6;
    return 1;
}

int CleaningRadius(double depth)
{
    if (depth < 100) return 5;
    if (depth < 200) return 9;
    if (depth < 400) return 17;
    if (depth < 800) return 33;
    if (depth < 1600) return 65;
    return 32;
}

// Empties the cell when it differs from the mean of its non-empty neighbours by more than the
// tolerance, or has none. True when it was emptied.
bool CleanCell(TDepthTile& tile, int i, int j, double depth)
{
    const int r = CleaningRadius(depth);
    int64_t sum = 0;
    int count = 0;
    // The window stops at the tile's edges, so a cell in a corner is judged by fewer neighbours
    // and cells of adjoining tiles are not consulted. Cells emptied earlier in the same walk have
    // depth 0 and no longer count.
    for (int a = std::max(0, i - r); a <= std::min(kDepthTileCells - 1, i + r); ++a) {
        for (int b = std::max(0, j - r); b <= std::min(kDepthTileCells - 1, j + r); ++b) {
            if ((a == i && b == j) || tile.Cells[a][b].Depth == 0) continue;
            sum += tile.Cells[a][b].Depth;
            ++count;
        }
    }
    TDepthCell& cell = tile.Cells[i][j];
    bool empty = count == 0;
    if (!empty) {
        const double mean = static_cast<double>(sum) / count;
        // Mean and tolerance are in decimetres. A mean of 1000 allows 200, that is 20 m; a mean of
        // 5000 allows 200 + 0.2 * 2000 = 600.
        const double tolerance = mean > 3000 ? 200 + 0.2 * (mean - 3000) : 200;
        empty = std::fabs(cell.Depth - mean) > tolerance;
    }
    if (empty) {
        cell.Depth = 0;
        cell.Count = 0;
    }
    return empty;
}

// The limits are metres and the value decimetres, hence the factor 10: limits 5 and 20 accept 50
// to 200 inclusive, and a limit of 0 leaves its side open. Bit 1 of the selection accepts the cell
// without looking at the limits.
bool Selected(uint16_t value, const TDepthWalkView& view)
{
    if (view.dataSelection & 1) return true;
    return (view.reliefDepthFrom == 0 || value >= int64_t{view.reliefDepthFrom} * 10) &&
           (view.reliefDepthTo == 0 || value <= int64_t{view.reliefDepthTo} * 10);
}

// One walk's state.
class TDepthWalk {
public:
    TDepthWalk(const GeoRect& rect, int mode, const TDepthWalkView& view) : rect_(rect), mode_(mode), view_(view) {}

    TDepthWalkResult Run()
    {
        // An export with the depths ticked and without the limited-area bit ignores the rectangle
        // and starts at the lowest key.
        const bool wholeFile = mode_ == dwExport && view_.depthsChecked && !(view_.dataSelection & 4);
        if (mode_ == dwExport) {
            ExportedDepthCount = 0;
            if (!view_.exportStream) return result_;
        }
        const bool cleaning = mode_ == dwDraw && view_.cleaning && !view_.reliefPictureShown;
        if (cleaning && view_.showCheckPanel) view_.showCheckPanel(true);

        const int64_t size = DepthTileSize > 0 ? DepthTileSize : 1;
        // For a negative edge, subtracting size - 1 first makes the truncating division round
        // down: with a size of 1000, -1 gives -1 and -1001 gives -2. The search starts one row
        // further south still; cells outside the rectangle are dropped in VisitTile.
        const int32_t southTile = TileIndex((rect_.south >= 0 ? rect_.south / size : (rect_.south - size + 1) / size) - 1);
        const int32_t northTile = TileIndex(rect_.north >= 0 ? rect_.north / size : (rect_.north - size + 1) / size);
        const bool liveUsable = (DepthTileLoaded || DepthTileDirty) != 0;
        bool liveMet = false;

        IsamLibrary& isam = CtreeStd();
        // The lowest column index puts the search at the start of the southern row; a whole-file
        // walk starts at the lowest row too.
        auto key = DepthTileKey(TileIndex(wholeFile ? INT16_MIN : southTile), INT16_MIN);
        uint8_t fixed[kDepthTileRecordHeader];
        int rc = isam.TransformKey(kDepthKey, key.data(), key.size());
        if (rc == kIsamOk) rc = isam.GetGreaterOrEqual(kDepthKey, key.data(), key.size(), fixed, sizeof fixed);
        std::vector<uint8_t> bytes;
        while (rc == kIsamOk && !stop_) {
            const auto latTile = Get<int16_t>(std::span<const uint8_t>(fixed), 2);
            const auto lonTile = Get<int16_t>(std::span<const uint8_t>(fixed), 4);
            // Keys are ordered by latitude row first, so the first row past the northern one ends
            // the walk.
            if (!wholeFile && latTile > northTile) break;
            // The cells in memory may be newer than the record with the same key, so they replace
            // it; liveMet keeps the tile from being visited again after the loop.
            const bool live = liveUsable && latTile == DepthTile.Row && lonTile == DepthTile.Column;
            if (live) {
                liveMet = true;
                VisitTile(DepthTile, true, wholeFile);
            } else if (ReadCurrentTileRecord(bytes) && DecodeDepthTileRecord(bytes, Scratch())) {
                VisitTile(Scratch(), false, wholeFile);
            }
            rc = isam.GetNext(kDepthKey, fixed, sizeof fixed);
        }
        // The tile in memory that was never stored yet.
        if (!stop_ && !liveMet && DepthTileDirty && (wholeFile || (DepthTile.Row >= southTile && DepthTile.Row <= northTile)))
            VisitTile(DepthTile, true, wholeFile);

        if (cleaning) {
            if (view_.showCheckPanel) view_.showCheckPanel(false);
        }
        if (mode_ == dwDraw) result_.repaint = true;
        return result_;
    }

private:
    TDepthTile& Scratch()
    {
        // A tile takes 393,220 bytes, so it lives on the heap. It is made at the first need and
        // then reused, which works because decoding empties all cells first.
        if (!scratch_) scratch_ = std::make_unique<TDepthTile>();
        return *scratch_;
    }

    void VisitTile(TDepthTile& tile, bool live, bool wholeFile)
    {
        const double f = RowLatFactor(tile.Row);
        const double size = DepthTileSize > 0 ? DepthTileSize : 1;
        const double cell = size / kDepthTileCells;
        // A tile entirely east or west of the rectangle (and not wrapping) needs no cell tests.
        const double tileWest = tile.Column * size * f;
        const double tileEast = tileWest + size * f;
        if (!wholeFile && rect_.west <= rect_.east && (tileEast < rect_.west || tileWest > rect_.east)) return;

        const int step = CellStep(mode_, view_.zoomLevel);
        bool changed = false;
        for (int i = 0; i < kDepthTileCells && !stop_; ++i) {
            for (int j = 0; j < kDepthTileCells && !stop_; ++j) {
                TDepthCell& c = tile.Cells[i][j];
                if (c.Depth == 0) continue;
                // The counter runs over non-empty cells, inside the rectangle or not, and carries
                // on from tile to tile: a step of 3 takes cells 0, 3, 6 and so on.
                if (step > 1 && (counter_++ % step) != 0) continue;
                // The position is the cell's centre: with a tile size of 2560 a cell is 10 wide,
                // so index 0 lies 5 and index 255 lies 2555 from the tile's corner, before
                // longitudes are stretched by f. The clamp keeps the conversion to 32 bits in
                // range.
                const GeoPoint p{static_cast<int32_t>(std::clamp((tile.Column * size + (2 * i + 1) * cell / 2) * f, -2147483647.0, 2147483647.0)),
                                 static_cast<int32_t>(std::clamp(tile.Row * size + (2 * j + 1) * cell / 2, -2147483647.0, 2147483647.0))};
                if (!wholeFile && !InsideRect(p, rect_)) continue;
                const double d = c.Depth * 0.1 * view_.depthFactor;
                // The |= evaluates its right side even when changed is already true, so later
                // cells are still visited.
                changed |= VisitCell(tile, live, i, j, p, d);
            }
        }
        if (changed) {
            WriteStoredDepthTile(tile);
            // The tile in memory now equals its stored copy.
            if (live) DepthTileDirty = 0;
        }
    }

    bool ScreenOf(const GeoPoint& p, ScreenPoint* s) const { return view_.geoToScreen && view_.geoToScreen(p, s); }

    // True when the cell was changed.
    bool VisitCell(TDepthTile& tile, bool live, int i, int j, const GeoPoint& p, double d)
    {
        TDepthCell& c = tile.Cells[i][j];
        ScreenPoint s;
        switch (mode_) {
        case dwSamples:
            if (d > 0 && ScreenOf(p, &s) && view_.writeSample) {
                view_.writeSample(p, -d, s);
                ++result_.samples;
            }
            return false;
        case dwDraw: {
            // Cleaning comes before the screen test, so an outlier that has no screen position is
            // removed as well, and an emptied cell is not drawn.
            if (view_.cleaning && !view_.reliefPictureShown && CleanCell(tile, i, j, d)) {
                ++result_.cellsEmptied;
                return true;
            }
            if (!ScreenOf(p, &s)) return false;
            uint32_t colour = view_.colours[5];
            if (view_.reliefPictureShown) {
                const double upper = view_.reliefDepthTo == 0 ? 10000.0 : view_.reliefDepthTo;
                colour = d >= view_.reliefDepthFrom && d <= upper ? view_.colours[1] : view_.colours[3];
            }
            char text[32] = "";
            int dot = 1;
            if (view_.zoomLevel == 0) std::snprintf(text, sizeof text, "%.1f", d);
            else if (view_.zoomLevel == 1) std::snprintf(text, sizeof text, "%.0f", d);
            else if (view_.zoomLevel <= 11) dot = 2;
            if (view_.drawSounding) view_.drawSounding(s, colour, text, dot);
            ++result_.drawn;
            return false;
        }
        case dwEdit:
            // A hit lies less than 4 pixels from the cursor on both axes. The first such cell in
            // walk order is taken, not the nearest, since Edit stops the walk.
            if (!ScreenOf(p, &s) || std::abs(s.x - view_.cursor.x) >= 4 || std::abs(s.y - view_.cursor.y) >= 4) return false;
            Edit(tile.Row, tile.Column, i, j, s, d);
            return false;  // Edit writes what it changed itself
        case dwDelete:
            if (!Selected(c.Depth, view_)) return false;
            c.Depth = 0;
            c.Count = 0;
            ++result_.cellsEmptied;
            return true;
        case dwExport:
            // Ten bytes a sounding: x at 0, y at 4 and the depth in decimetres at 8. Depths of
            // 3000 m or more are left out, and only complete writes are counted.
            if (Selected(c.Depth, view_) && c.Depth > 0 && c.Depth < 30000) {
                uint8_t record[10];
                std::span<uint8_t> r(record);
                Put(r, 0, p.x);
                Put(r, 4, p.y);
                Put(r, 8, c.Depth);
                if (std::fwrite(record, sizeof record, 1, view_.exportStream) == 1) ++ExportedDepthCount;
            }
            return false;
        default:
            return false;
        }
    }

    void Edit(int16_t row, int16_t column, int i, int j, ScreenPoint s, double d)
    {
        stop_ = true;
        result_.hit = true;
        // The dialog works in whole units, so 12.7 is offered as 12. Leaving 12 in place returns
        // early below and keeps the stored 12.7.
        const auto shown = static_cast<int32_t>(std::trunc(d));
        EditedDepth = shown;
        if (view_.editDepth) EditedDepth = view_.editDepth(s, shown);
        if (EditedDepth == shown) return;
        double value = EditedDepth * 10.0;
        // Converts tenths of the shown unit back to decimetres; adding 5 first makes up for the
        // truncations. With a factor of 3.28, 40 becomes 400 and then trunc(405 / 3.28) = 123,
        // shown again as 40; without the 5 it would be 121, shown as 39.
        if (view_.depthFactor != 1.0f && view_.depthFactor > 0) value = std::trunc((value + 5) / view_.depthFactor);
        // Anything under 10 decimetres, negative entries included, becomes 0 and so empties the
        // cell.
        const uint16_t depth = value < 10 ? 0 : SaturateU16(value);
        // The dialog ran the timers: the tile may have been handed over or stored meanwhile, so the
        // edit goes to the newest copy of the tile, found again by its key.
        if ((DepthTileLoaded || DepthTileDirty) && DepthTile.Row == row && DepthTile.Column == column) {
            DepthTile.Cells[i][j].Depth = depth;
            if (depth == 0) DepthTile.Cells[i][j].Count = 0;
            WriteStoredDepthTile(DepthTile);
            DepthTileDirty = 0;
            return;
        }
        TDepthTile& fresh = Scratch();
        std::vector<uint8_t> bytes;
        if (!FindTileRecord(row, column) || !ReadCurrentTileRecord(bytes) || !DecodeDepthTileRecord(bytes, fresh)) return;
        fresh.Cells[i][j].Depth = depth;
        if (depth == 0) fresh.Cells[i][j].Count = 0;
        WriteStoredDepthTile(fresh);
    }

    GeoRect rect_;
    int mode_;
    const TDepthWalkView& view_;
    TDepthWalkResult result_;
    std::unique_ptr<TDepthTile> scratch_;
    int64_t counter_ = 0;
    bool stop_ = false;
};

}  // namespace

std::vector<uint8_t> EncodeDepthTileRecord(const TDepthTile& tile)
{
    std::vector<uint8_t> out;
    out.reserve(kDepthTileRecordHeader + 64 * kDepthCellSize);
    out.resize(kDepthTileRecordHeader, 0);
    Put(std::span<uint8_t>(out), 2, tile.Row);
    Put(std::span<uint8_t>(out), 4, tile.Column);
    for (int i = 0; i < kDepthTileCells; ++i) {
        for (int j = 0; j < kDepthTileCells; ++j) {
            const TDepthCell& c = tile.Cells[i][j];
            if (c.Depth == 0) continue;
            // The cell's index bytes place it when read back; they are its place, whatever the
            // cell's own copy says.
            const uint8_t cell[kDepthCellSize] = {static_cast<uint8_t>(i), static_cast<uint8_t>(j),
                                                  static_cast<uint8_t>(c.Depth & 0xFF), static_cast<uint8_t>(c.Depth >> 8),
                                                  c.Count, 0};
            out.insert(out.end(), cell, cell + kDepthCellSize);
        }
    }
    return out;
}

bool DecodeDepthTileRecord(std::span<const uint8_t> bytes, TDepthTile& tile)
{
    if (bytes.size() < kDepthTileRecordHeader) return false;
    bytes = bytes.first(std::min(bytes.size(), kDepthTileRecordMax));
    std::memset(&tile.Cells, 0, sizeof tile.Cells);
    tile.Row = Get<int16_t>(bytes, 2);
    tile.Column = Get<int16_t>(bytes, 4);
    // Only complete cells are taken: in a record of 20 bytes the cells at 6 and 12 are read and
    // bytes 18 and 19 are dropped. A place that occurs twice keeps the later cell.
    for (size_t at = kDepthTileRecordHeader; at + kDepthCellSize <= bytes.size(); at += kDepthCellSize) {
        const uint8_t i = bytes[at], j = bytes[at + 1];
        TDepthCell& c = tile.Cells[i][j];
        c.X = i;
        c.Y = j;
        c.Depth = Get<uint16_t>(bytes, at + 2);
        c.Count = bytes[at + 4];
        c.Spare = 0;
    }
    return true;
}

TDepthTileStore& SeadptTileStore()
{
    // Built at the first call and kept until the program ends, so a pointer to it given to
    // SetDepthTileStore stays valid.
    static TSeadptTileStore store;
    return store;
}

bool ReadStoredDepthTile(int16_t latitudeTile, int16_t longitudeTile, TDepthTile& tile)
{
    std::vector<uint8_t> bytes;
    if (!FindTileRecord(latitudeTile, longitudeTile) || !ReadCurrentTileRecord(bytes)) return false;
    // Decoding goes through a tile of its own because it empties its target first and takes the
    // key from the record; the caller's tile changes only on success and keeps the key asked for.
    auto scratch = std::make_unique<TDepthTile>();
    if (!DecodeDepthTileRecord(bytes, *scratch)) return false;
    std::memcpy(&tile.Cells, &scratch->Cells, sizeof tile.Cells);
    tile.Row = latitudeTile;
    tile.Column = longitudeTile;
    return true;
}

void WriteStoredDepthTile(const TDepthTile& tile)
{
    IsamLibrary& isam = CtreeStd();
    const std::vector<uint8_t> record = EncodeDepthTileRecord(tile);
    const bool empty = record.size() == kDepthTileRecordHeader;
    // The lookup also makes the record current, which the delete and the rewrite act on. An empty
    // tile without a record writes nothing, so no header-only record is added.
    if (FindTileRecord(tile.Row, tile.Column)) {
        if (empty) isam.DeleteVRecord(kDepthDataFile);
        else isam.RewriteVRecord(kDepthDataFile, record.data(), record.size());
    } else if (!empty) {
        isam.AddVRecord(kDepthDataFile, record.data(), record.size());
    }
}

TDepthWalkResult WalkDepthSoundings(const GeoRect& rect, int mode, const TDepthWalkView& view)
{
    if (mode < dwSamples || mode > dwExport) return {};
    return TDepthWalk(rect, mode, view).Run();
}

GeoPoint DepthCellPosition(int32_t latitudeTile, int32_t longitudeTile, int i, int j)
{
    // The formula is the one in VisitTile; the two have to change together, or positions computed
    // here no longer match those the walk reports.
    const double size = DepthTileSize > 0 ? DepthTileSize : 1;
    const double cell = size / kDepthTileCells;
    const double f = RowLatFactor(latitudeTile);
    return {static_cast<int32_t>(std::clamp((longitudeTile * size + (2 * i + 1) * cell / 2) * f, -2147483647.0, 2147483647.0)),
            static_cast<int32_t>(std::clamp(latitudeTile * size + (2 * j + 1) * cell / 2, -2147483647.0, 2147483647.0))};
}
