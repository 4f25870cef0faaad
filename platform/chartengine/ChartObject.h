// One chart object (an S-57 feature of a cell) as the engine hands it out: class, attributes,
// geometry in map units, the placement record and the geometry array that callers read word by
// word. A ChartObject is a cheap handle; it keeps its parsed cell alive while it is held.
#pragma once

#include "platform/chartengine/ChartTypes.h"
#include "platform/chartengine/EngineResult.h"
#include "platform/geodesy/cmgbase.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct ParsedCell;

// Words of the placement record (17 int32).
enum PlacementWord : int {
    kPlaceExtentPresent = 0,  // non-zero: words 2..5 hold the object's extent
    kPlaceKind = 1,           // geometry kind
    kPlaceExtent = 2,         // west, south, east, north (map units)
    kPlacePoint = 6,          // lon, lat of a point object
    kPlaceLineExtent = 8,     // west, south, east, north of a line object
    kPlaceAreaExtent = 13,    // west, south, east, north of an area object
    kPlacementWords = 17,
};

// Layout of the geometry array (int32 words; the layout binds every reader):
//   word 0: 0; word 1: kind; words 2..5: extent (west, south, east, north).
//   kind 1 (point): lon, lat at words 6, 7.
//   kind 2 (lines) and 3 (areas): part count at word 2 (the extent is then not present), parts
//     from word 3: 9 header words (0), the vertex count, count x (lon, lat), then a trailing
//     count n followed by n x 22 bytes. The engine always writes n = 0, so every part stays on a
//     4-byte boundary.
//   kind 6 (soundings): point count at word 10, from word 11 per point lon, lat (int32) and the
//     depth in metres, positive down, as a little-endian double over two words.
inline constexpr int kGeometryPartHeaderWords = 9;

class ChartObject {
public:
    ChartObject() = default;
    ChartObject(std::shared_ptr<const ParsedCell> cell, uint32_t index, std::shared_ptr<GeoDatabase> database);

    bool IsValid() const { return cell_ != nullptr; }
    int32_t ClassCode() const;            // S-57 code; 0 for an empty handle
    std::string ClassAcronym() const;     // "DEPARE"; "?" plus the code when not in the catalogue
    int32_t GeometryKind() const;         // GeometryKind
    ObjectId Id() const;
    CellKey Cell() const;
    std::shared_ptr<GeoDatabase> Database() const { return database_; }

    // Attributes by S-57 attribute code. Values come as GDAL read them from the cell; a value that
    // does not parse as asked gives nullopt (never a made-up number).
    bool HasAttribute(int32_t code) const;
    std::optional<double> AttributeDouble(int32_t code) const;
    std::optional<int16_t> AttributeInt16(int32_t code) const;  // out-of-range values: nullopt
    std::vector<int32_t> AttributeList(int32_t code) const;     // "1,3" -> {1, 3}; junk entries skipped
    std::optional<std::string> AttributeText(int32_t code) const;
    // Every attribute as (code, text), in the cell's order (the object inspector lists them).
    std::vector<std::pair<int32_t, std::string>> Attributes() const;

    GeoRect Extent() const;                     // map units; all zero without geometry
    std::vector<int32_t> PlacementRecord() const;  // kPlacementWords words
    // Geometry in map units: kind, points and part counts (depths in `values` for soundings).
    HRESULT GetMetrics(TMapMetrics* metrics) const;
    std::vector<int32_t> GeometryArray() const;

    // For the engine itself.
    const ParsedCell* cell() const { return cell_.get(); }
    uint32_t index() const { return index_; }

private:
    std::shared_ptr<const ParsedCell> cell_;
    uint32_t index_ = 0;
    std::shared_ptr<GeoDatabase> database_;
};
