// The colours both relief programs share: the display palette (4 groups x 26 colours) and the
// colour schemes of "Colors3D.vtk" (16 schemes x 7 colours).
#pragma once

#include <array>
#include <optional>
#include <vector>

struct TReliefColour {
    double r = 0, g = 0, b = 0;
    bool Used() const { return r + g + b != 0.0; }
    friend bool operator==(const TReliefColour&, const TReliefColour&) = default;
};

constexpr int kPaletteGroups = 4;
constexpr int kPaletteColours = 26;
constexpr int kPaletteBackground = 7;
extern const std::array<std::array<TReliefColour, kPaletteColours>, kPaletteGroups> ReliefPaletteTable;

constexpr int kColourSchemes = 16;
constexpr int kSchemeColours = 7;
constexpr int kSchemePoints = kColourSchemes * kSchemeColours;  // 112
using TColourSchemeTable = std::array<std::array<TReliefColour, kSchemeColours>, kColourSchemes>;

// The scheme table from the first 112 points of the file (x, y, z = red, green, blue); nothing when
// the file has fewer points (a short file would leave schemes unset) or a value lies outside 0..1.
std::optional<TColourSchemeTable> ColourSchemesFromPoints(const std::vector<std::array<double, 3>>& points);

// Palette group of a colour scheme: 0-3 -> 0, 4-7 -> 1, 8-11 -> 2, 12-15 -> 3.
int PaletteGroupOf(int colourScheme);
// A palette colour by group and index, both clamped into the table.
const TReliefColour& PaletteColour(int group, int index);

// One point of a colour transfer function: depth in metres (negative below the surface).
struct TColourStop {
    double depth = 0;
    TReliefColour colour;
    friend bool operator==(const TColourStop&, const TColourStop&) = default;
};

// The generator's picture colours for scheme colours k = 2..6 between depth from and depth to
// (both already resolved, metres), in the order they are added.
std::vector<TColourStop> GeneratorColourStops(const std::array<TReliefColour, kSchemeColours>& scheme,
                                              double depthFrom, double depthTo);
// The viewer's colours: land above the surface, the shallow band, then the gradient.
std::vector<TColourStop> ViewerColourStops(const std::array<TReliefColour, kSchemeColours>& scheme,
                                           double depthFrom, double depthTo);
