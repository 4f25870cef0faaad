// GSHHG's binned shoreline files (binned_GSHHS_<resolution>.nc of GMT's coastline database, Debian
// package gmt-gshhg-low) read through GDAL's multidimensional netCDF access, and their pieces joined
// back into whole shorelines for the land file.
#pragma once

#include "platform/chartengine/WorldLand.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// One file's arrays as GMT keeps them. Bins run west to east from 0 degrees and north to south
// from 90 N; a shoreline is cut into pieces at the bins' edges, and a piece's points are offsets
// from its bin's south-west corner in 65535ths of the bin's side.
struct GshhgBins {
    int32_t binMinutes = 0;
    int32_t binsAcross = 0;
    int32_t binsDown = 0;
    std::vector<int32_t> binFirstPiece;     // per bin
    std::vector<int32_t> binPieceCount;
    std::vector<int32_t> pieceInfo;         // points << 9 | level << 6 | entry side << 3 | exit side
    std::vector<int32_t> pieceFirstPoint;
    std::vector<int32_t> piecePolygon;      // the GSHHG polygon the piece belongs to
    std::vector<int32_t> pieceAntarctic;    // non-zero: Antarctica's ice front (may be empty)
    std::vector<int32_t> dx, dy;            // per point, 0..65535 (stored as 16-bit words)
    // Per polygon (may be empty): its area in km^2, negative for a river's lake, and the polygon
    // it lies in (-1 for none).
    std::vector<double> polygonArea;
    std::vector<int32_t> polygonParent;
};

bool ReadGshhgBins(const std::filesystem::path& file, GshhgBins* bins, std::string* error);
// Writes the arrays above under GMT's variable names (small test fixtures).
bool WriteGshhgBins(const std::filesystem::path& file, const GshhgBins& bins, std::string* error);

// What assembling left out, for the tool's report.
struct GshhgReport {
    int32_t polygons = 0;
    int32_t openShorelines = 0;  // pieces that did not join into a ring: left out
};

// Joins every polygon's pieces into its ring (Antarctica's ice front closed over the South Pole,
// its grounding line left out), cuts the areas to tiles of the bin size, marks their shore and
// orders them by level. Rivers' lakes, lakes smaller than `smallestLakeKm2` and what lies in them
// are left out: at these scales they would cover the land with shorelines.
bool AssembleWorldLand(const GshhgBins& bins, double smallestLakeKm2, WorldLandResolution* land, GshhgReport* report,
                       std::string* error);
