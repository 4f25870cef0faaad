/*
 * Checks scheme points into a table, looks up display colours, and builds the lists of depth and
 * colour pairs that both programs use to colour the relief. The two ramp builders put their own
 * shallow stops first and leave the part below to AddGradient, so both programs end with the same
 * deep colours. Stops run from high to low when depthTo lies below depthFrom. The only shared data
 * is the constant palette table, so calls may come in any order.
 */
#include "relief/common/ReliefPalette.h"

#include <algorithm>
#include <cmath>

// clang-format off
const std::array<std::array<TReliefColour, kPaletteColours>, kPaletteGroups> ReliefPaletteTable = {{
    {{{0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {1, 0.4, 0}, {0, 0.698, 0.031}, {0.529, 0.698, 0.529},
      {0, 0.275, 0.733}, {0.804, 0.882, 0.941}, {0.863, 0.922, 0.961}, {0.922, 0.961, 1},
      {0.765, 0.765, 0}, {1, 1, 0}, {0.961, 0.745, 0.118}, {0.431, 0.369, 0.259}, {0.824, 0, 0.471},
      {0, 0.275, 1}, {0.373, 0.373, 0.373}, {0.529, 0.529, 0.529}, {0.686, 0.686, 0.686},
      {0.843, 0.843, 0.843}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 1, 0}, {1, 0, 1}, {0, 0, 0}}},
    {{{0, 0, 0}, {0.529, 0.529, 0.529}, {0.863, 0, 0}, {0.447, 0.275, 0}, {0, 0.698, 0.031},
      {0.353, 0.416, 0.337}, {0, 0.275, 0.431}, {0.333, 0.392, 0.49}, {0.392, 0.431, 0.51},
      {0.412, 0.471, 0.529}, {0.412, 0.353, 0}, {0.698, 0.698, 0}, {0.529, 0.435, 0},
      {0.341, 0.275, 0.259}, {0.698, 0, 0.529}, {0, 0, 1}, {0.263, 0.263, 0.263},
      {0.341, 0.341, 0.341}, {0.42, 0.42, 0.42}, {0.498, 0.498, 0.498}, {1, 0, 0}, {0, 0, 1},
      {0, 1, 0}, {1, 1, 0}, {1, 0, 1}, {0, 0, 0}}},
    {{{0.745, 0.392, 0}, {0.039, 0.039, 0.039}, {0.824, 0, 0}, {0.984, 0.51, 0}, {0, 0.698, 0},
      {0, 0.353, 0.353}, {0, 0.51, 0.698}, {0, 0, 0.314}, {0, 0, 0.275}, {0, 0, 0.235},
      {1, 0.827, 0}, {0.686, 0.627, 0}, {0.353, 0.235, 0}, {0.18, 0.165, 0.149}, {0.843, 0, 0.875},
      {0, 0.698, 0.698}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, 1},
      {0, 1, 0}, {1, 1, 0}, {1, 0, 1}, {0, 0, 0}}},
    {{{0.549, 0.275, 0}, {0, 0, 0}, {0.706, 0, 0}, {0.447, 0.259, 0}, {0, 0.588, 0},
      {0, 0.196, 0.18}, {0, 0.314, 0.49}, {0, 0, 0.235}, {0, 0, 0.196}, {0, 0, 0.157},
      {0.451, 0.392, 0}, {0.627, 0.588, 0}, {0.259, 0.157, 0}, {0, 0, 0}, {0.698, 0, 0.529},
      {0, 0.471, 0.471}, {0.498, 0.498, 0.498}, {0.42, 0.42, 0.42}, {0.341, 0.341, 0.341},
      {0.263, 0.263, 0.263}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 1, 0}, {1, 0, 1}, {0, 0, 0}}},
}};
// clang-format on

std::optional<TColourSchemeTable> ColourSchemesFromPoints(const std::vector<std::array<double, 3>>& points)
{
    if (points.size() < static_cast<size_t>(kSchemePoints)) return std::nullopt;
    TColourSchemeTable table{};
    for (int i = 0; i < kSchemePoints; ++i) {
        // Written as a negated range so that NaN, which fails both comparisons, is refused as
        // well.
        for (double v : points[static_cast<size_t>(i)])
            if (!(v >= 0.0 && v <= 1.0)) return std::nullopt;
        const auto& p = points[static_cast<size_t>(i)];
        // Point 20 lands in scheme 20 / 7 = 2 as colour 20 % 7 = 6. Points after the first 112 are
        // ignored.
        table[static_cast<size_t>(i / kSchemeColours)][static_cast<size_t>(i % kSchemeColours)] = {p[0], p[1], p[2]};
    }
    return table;
}

// Clamping comes before the division, so scheme 1000 counts as 15 and gives group 3, and -1 gives
// group 0.
int PaletteGroupOf(int colourScheme) { return std::clamp(colourScheme, 0, kColourSchemes - 1) / 4; }

const TReliefColour& PaletteColour(int group, int index)
{
    return ReliefPaletteTable[static_cast<size_t>(std::clamp(group, 0, kPaletteGroups - 1))]
                             [static_cast<size_t>(std::clamp(index, 0, kPaletteColours - 1))];
}

namespace {

void AddGradient(std::vector<TColourStop>& stops, const std::array<TReliefColour, kSchemeColours>& scheme,
                 double depthFrom, double depthTo)
{
    // Steps are whole metres: from -2 to -50 the quarter is -12, which places colours 3, 4 and 5
    // at -14, -26 and -38.
    const double q = std::trunc((depthTo - depthFrom) * 0.25);
    // A colour that is all zero is skipped, but the others keep their depths because the position
    // follows from k and not from how many are used.
    for (int k = 3; k <= 5; ++k)
        if (scheme[static_cast<size_t>(k)].Used()) stops.push_back({depthFrom + (k - 2) * q, scheme[static_cast<size_t>(k)]});
    stops.push_back({depthTo, scheme[6]});
    // Repeating the last colour 10000 m further down keeps it constant below the deep limit.
    stops.push_back({depthTo - 10000, scheme[6]});
}

}  // namespace

std::vector<TColourStop> GeneratorColourStops(const std::array<TReliefColour, kSchemeColours>& scheme,
                                              double depthFrom, double depthTo)
{
    std::vector<TColourStop> stops{{depthFrom + 10000, scheme[2]}, {depthFrom, scheme[2]}};
    AddGradient(stops, scheme, depthFrom, depthTo);
    return stops;
}

std::vector<TColourStop> ViewerColourStops(const std::array<TReliefColour, kSchemeColours>& scheme,
                                           double depthFrom, double depthTo)
{
    std::vector<TColourStop> stops{{10000, scheme[0]}};
    // This stop has the same colour as its neighbours, so it marks the limit without changing the
    // land.
    if (depthFrom > 0) stops.push_back({depthFrom, scheme[0]});
    stops.push_back({0, scheme[0]});
    // The gap of 1 cm to the stop at 0 makes a sharp edge at the waterline instead of a wide
    // blend.
    stops.push_back({-0.01, scheme[1]});
    stops.push_back({-0.5, scheme[1]});
    stops.push_back({-0.51, scheme[2]});
    // Added only below the shallow band, which keeps the depths descending. The gradient still
    // measures its steps from depthFrom when this stop is left out.
    if (depthFrom < -0.51) stops.push_back({depthFrom, scheme[2]});
    AddGradient(stops, scheme, depthFrom, depthTo);
    return stops;
}
