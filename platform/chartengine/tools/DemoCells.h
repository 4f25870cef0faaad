// The synthetic demo cells: a fictional coast around 59.0951 N 10.6436 E in five nested cells
// ZZ2DEMO1 .. ZZ6DEMO1 (levels 3 to 7), never traced from a real chart. ZZ5DEMO1 carries every
// object the chart program's tests look for; ZZ5DEMO1.001 inserts a wreck. Everything comes from a
// fixed seed and fixed dates, so two runs write the same bytes.
#pragma once

#include "platform/chartengine/tools/S57CellWriter.h"

#include <filesystem>
#include <string>
#include <vector>

inline constexpr double kDemoCentreLat = 59.0951;
inline constexpr double kDemoCentreLon = 10.6436;
inline constexpr char kDemoComment[] = "SYNTHETIC DEMO - NOT FOR NAVIGATION";

// The five base cells, coarse first, then the update of ZZ5DEMO1 (update = 1).
std::vector<CellContent> BuildDemoCells();

// Positions of named objects of ZZ5DEMO1 that tests aim at (degrees).
struct DemoLandmarks {
    LonLat centre;          // the chart centre, at sea
    LonLat deepWater;       // a place in ZZ5DEMO1 deeper than 50 m with nothing on it
    LonLat island;          // centre of the island
    LonLat sectorLight;     // the landmark carrying the white/red/green sector light
    LonLat updateWreck;     // the wreck the update inserts
    LonLat tideStation;     // the T_HMON object
};
DemoLandmarks DemoPlaces();

// Depth of the demo sea floor in metres at a place (negative: drying or land).
double DemoDepthAt(const LonLat& place);

// Writes the cells into `folder` (created when missing): ZZnDEMO1.000 and ZZ5DEMO1.001.
bool WriteDemoCells(const std::filesystem::path& folder, std::string* error);

// One line per feature: cell, FIDN, class, kind, point count, attributes (a readable twin of the
// binary cells).
std::string DemoCellTable(const std::vector<CellContent>& cells);
