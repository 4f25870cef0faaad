// A cell as the engine keeps it in memory after reading: features with compact attributes and
// geometry in cell-local Mercator metres (x east, y north from the cell's origin; doubles, so a
// metre stays a metre anywhere on Earth), with a grid index over the features' boxes.
#pragma once

#include "platform/geodesy/cmgbase.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What DSID and DSPM say about a cell.
struct CellHeader {
    std::string name;         // DSNM without extension, "ZZ5DEMO1"
    int32_t intendedUsage = 0;
    int32_t compilationScale = 0;
    int32_t edition = 0;
    int32_t update = 0;
    std::string issueDate;
    std::string comment;
    int32_t level = 0;
    bool synthetic = false;   // the comment says it is not for navigation
    bool updatesIncomplete = false;  // GDAL warned while applying an update
};

struct CellBox {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool Intersects(const CellBox& o) const { return minX <= o.maxX && o.minX <= maxX && minY <= o.maxY && o.minY <= maxY; }
    bool Contains(double x, double y) const { return x >= minX && x <= maxX && y >= minY && y <= maxY; }
    void Add(double x, double y);
    bool Empty() const { return minX > maxX; }
    static CellBox Nothing() { return {1, 1, 0, 0}; }
};

struct CellPart {
    uint32_t first = 0;  // index of the first point
    uint32_t count = 0;
};

struct CellAttribute {
    int32_t code = 0;
    uint32_t offset = 0;  // text in ParsedCell::texts
    uint32_t length = 0;
};

struct CellFeature {
    int32_t classCode = 0;
    int32_t kind = 0;  // GeometryKind
    uint16_t agen = 0;
    uint32_t fidn = 0;
    uint16_t fids = 0;
    int32_t scamin = 0;  // 0: none
    uint32_t firstPart = 0;
    uint32_t partCount = 0;
    uint32_t firstAttribute = 0;
    uint32_t attributeCount = 0;
    CellBox box;
};

struct ParsedCell {
    CellHeader header;
    int32_t index = 0;      // in its database
    double originLon = 0;   // radians; x = a (lon - originLon), the difference wrapped to +-pi
    double originY = 0;     // a psi(origin latitude), metres
    std::vector<double> xy;     // x, y per point
    std::vector<float> depth;   // per point: sounding depth in metres (soundings only, else 0)
    std::vector<CellPart> parts;
    std::vector<CellAttribute> attributes;
    std::string texts;
    std::vector<CellFeature> features;
    std::vector<uint32_t> coverageFeatures;  // M_COVR with CATCOV 1
    CellBox box;                // of every feature
    std::vector<std::string> messages;  // from the reader, one line each

    // Grid index: gridSize x gridSize bins over `box`; features listed in every bin they touch.
    int32_t gridSize = 0;
    std::vector<uint32_t> binStart;  // gridSize^2 + 1 offsets into binFeatures
    std::vector<uint32_t> binFeatures;

    std::string_view Text(const CellAttribute& a) const { return std::string_view(texts).substr(a.offset, a.length); }
    const CellAttribute* FindAttribute(const CellFeature& f, int32_t code) const;
    // Map units of a local point and back.
    GeoPoint ToMap(double x, double y) const;
    void FromMap(const GeoPoint& p, double* x, double* y) const;
    size_t MemoryBytes() const;
    void BuildGrid();
    // Calls visit(index) once for each feature whose box meets `box`.
    template <class F>
    void ForEachIn(const CellBox& query, F&& visit) const;
};

template <class F>
void ParsedCell::ForEachIn(const CellBox& query, F&& visit) const
{
    if (gridSize <= 0 || box.Empty() || !box.Intersects(query))
        return;
    const double w = (box.maxX - box.minX) / gridSize, h = (box.maxY - box.minY) / gridSize;
    auto col = [&](double x) {
        int c = w > 0 ? static_cast<int>((x - box.minX) / w) : 0;
        return c < 0 ? 0 : (c >= gridSize ? gridSize - 1 : c);
    };
    auto row = [&](double y) {
        int r = h > 0 ? static_cast<int>((y - box.minY) / h) : 0;
        return r < 0 ? 0 : (r >= gridSize ? gridSize - 1 : r);
    };
    const int c0 = col(query.minX), c1 = col(query.maxX), r0 = row(query.minY), r1 = row(query.maxY);
    std::vector<uint8_t> seen;
    const bool single = c0 == c1 && r0 == r1;
    if (!single)
        seen.assign(features.size(), 0);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            const size_t bin = static_cast<size_t>(r) * gridSize + c;
            for (uint32_t i = binStart[bin]; i < binStart[bin + 1]; ++i) {
                const uint32_t f = binFeatures[i];
                if (!single) {
                    if (seen[f])
                        continue;
                    seen[f] = 1;
                }
                if (features[f].box.Intersects(query))
                    visit(f);
            }
        }
}
