// Reads one S-57 cell (with its updates, which GDAL applies on open) into a ParsedCell. Every
// message GDAL gives is kept with the cell; values from the file are checked before use: features
// with unusable geometry keep their attributes and lose only the bad parts.
#pragma once

#include "platform/chartengine/ParsedCell.h"

#include <filesystem>
#include <memory>
#include <string>

// Null when the file cannot be opened as an S-57 cell at all (the reason in *error).
std::shared_ptr<ParsedCell> ReadS57Cell(const std::filesystem::path& path, std::string* error);

// The same from bytes in memory (the fuzz harness and tests of damaged cells).
std::shared_ptr<ParsedCell> ReadS57CellFromBytes(const std::string& name, const std::string& bytes, std::string* error);

// Depth unit of DSPM DUNI to metres (1 metres, 2 fathoms and feet, 3 feet, 4 fathoms and fractions).
double DepthUnitToMetres(int duni);
