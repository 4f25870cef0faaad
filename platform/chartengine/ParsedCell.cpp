// Parsed cells: attribute lookup, map-unit conversion and the grid index.
#include "platform/chartengine/ParsedCell.h"

#include "platform/chartengine/Projection.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
}

void CellBox::Add(double x, double y)
{
    if (Empty()) {
        minX = maxX = x;
        minY = maxY = y;
        return;
    }
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
}

const CellAttribute* ParsedCell::FindAttribute(const CellFeature& f, int32_t code) const
{
    const uint32_t end = std::min<uint32_t>(f.firstAttribute + f.attributeCount, attributes.size());
    for (uint32_t i = f.firstAttribute; i < end; ++i)
        if (attributes[i].code == code)
            return &attributes[i];
    return nullptr;
}

GeoPoint ParsedCell::ToMap(double x, double y) const
{
    double lonDeg = (originLon + x / kWgs84A) * (180.0 / kPi);
    lonDeg = std::fmod(lonDeg + 180.0, 360.0);
    if (lonDeg < 0)
        lonDeg += 360.0;
    lonDeg -= 180.0;
    const double latDeg = LatitudeOfNorthing(y + originY) * (180.0 / kPi);
    return {deg2nrm(lonDeg), std::clamp(deg2nrm(latDeg), -kMaxLatUnits, kMaxLatUnits)};
}

void ParsedCell::FromMap(const GeoPoint& p, double* x, double* y) const
{
    double d = nrm2rad(p.x) - originLon;
    d = std::remainder(d, 2 * kPi);
    *x = d * kWgs84A;
    *y = MercatorNorthing(nrm2rad(p.y)) - originY;
}

size_t ParsedCell::MemoryBytes() const
{
    return sizeof(ParsedCell) + xy.capacity() * sizeof(double) + depth.capacity() * sizeof(float) +
           parts.capacity() * sizeof(CellPart) + attributes.capacity() * sizeof(CellAttribute) + texts.capacity() +
           features.capacity() * sizeof(CellFeature) + (binStart.capacity() + binFeatures.capacity()) * 4;
}

void ParsedCell::BuildGrid()
{
    box = CellBox::Nothing();
    for (const CellFeature& f : features)
        if (!f.box.Empty()) {
            box.Add(f.box.minX, f.box.minY);
            box.Add(f.box.maxX, f.box.maxY);
        }
    // About 8 features per bin, at most 256 x 256 bins.
    gridSize = std::clamp(static_cast<int32_t>(std::sqrt(features.size() / 8.0)), 1, 256);
    const size_t bins = static_cast<size_t>(gridSize) * gridSize;
    binStart.assign(bins + 1, 0);
    binFeatures.clear();
    if (box.Empty())
        return;
    const double w = (box.maxX - box.minX) / gridSize, h = (box.maxY - box.minY) / gridSize;
    auto cell = [&](double v, double lo, double step) {
        int c = step > 0 ? static_cast<int>((v - lo) / step) : 0;
        return std::clamp(c, 0, gridSize - 1);
    };
    auto forBins = [&](const CellBox& b, auto&& fn) {
        const int c0 = cell(b.minX, box.minX, w), c1 = cell(b.maxX, box.minX, w);
        const int r0 = cell(b.minY, box.minY, h), r1 = cell(b.maxY, box.minY, h);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                fn(static_cast<size_t>(r) * gridSize + c);
    };
    std::vector<uint32_t> counts(bins, 0);
    for (const CellFeature& f : features)
        if (!f.box.Empty())
            forBins(f.box, [&](size_t b) { ++counts[b]; });
    for (size_t b = 0; b < bins; ++b)
        binStart[b + 1] = binStart[b] + counts[b];
    binFeatures.resize(binStart[bins]);
    std::vector<uint32_t> fill(binStart.begin(), binStart.end() - 1);
    for (uint32_t i = 0; i < features.size(); ++i)
        if (!features[i].box.Empty())
            forBins(features[i].box, [&](size_t b) { binFeatures[fill[b]++] = i; });
}
