// A test cell holding a feature of every class of the S-57 catalogue (gdal-data's
// s57objectclasses.csv, the S-57 classes proper: geographic, meta, collection and cartographic),
// one for each geometry primitive the class allows, each class in a square of its own on a grid
// with its acronym written beside it. Key attributes give the classes that need them a typical
// look (a lateral buoy, a red light "Fl(3) R 10s", a dangerous wreck of unknown depth).
#pragma once

#include "platform/chartengine/tools/S57CellWriter.h"

#include <filesystem>
#include <string>

// The cell's south-west corner (the cell lies around the chart program's first view) and the side
// of each class's square.
inline constexpr double kCatalogueCellWest = 10.6064;
inline constexpr double kCatalogueCellSouth = 59.0816;
inline constexpr double kCatalogueSlotMetres = 250;

CellContent BuildCatalogueCell(const std::string& name = "ZZ5EVERY");
// The middle of the cell (degrees).
LonLat CatalogueCellCentre();
// The centre of the square of a class in the cell (degrees); false for a class the cell does not hold.
bool CatalogueSlotCentre(int32_t classCode, LonLat* centre);
bool WriteCatalogueCell(const std::filesystem::path& folder, std::string* error);
