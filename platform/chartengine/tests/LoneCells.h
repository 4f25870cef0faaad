// Two demo charts as a producer's lone cells with no coarser cell around them: the approach cell
// as a band-4 cell of 1:80 000 (ZZ4LONE1) and the harbour cell as a band-5 cell of 1:12 000
// (ZZ5LONE1). Zooming out leaves them without a cell of the scale's band.
#pragma once

#include "platform/chartengine/tools/DemoCells.h"

#include <filesystem>
#include <string>
#include <vector>

inline std::vector<CellContent> LoneCells()
{
    const std::vector<CellContent> demo = BuildDemoCells();
    CellContent approach = demo[2];
    approach.name = "ZZ4LONE1";
    approach.intendedUsage = 4;
    approach.compilationScale = 80000;
    CellContent harbour = demo[3];
    harbour.name = "ZZ5LONE1";
    harbour.intendedUsage = 5;
    harbour.compilationScale = 12000;
    return {approach, harbour};
}

inline bool WriteCells(const std::filesystem::path& folder, const std::vector<CellContent>& cells, std::string* error)
{
    for (const CellContent& cell : cells)
        if (!WriteS57Cell(folder / (cell.name + ".000"), cell, error))
            return false;
    return true;
}
