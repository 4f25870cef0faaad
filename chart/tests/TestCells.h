// Small chart cells for the tests of the chart folder: a base cell covering a 0.1° square at 60° N,
// or an update of it, and the names a folder holds.
#pragma once

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/chartengine/tests/LoneCells.h"
#include "platform/chartengine/tools/S57CellWriter.h"

// Records of an update are numbered apart from its base cell's, as a producer's would be.
inline CellContent TestCell(const std::string& name, int edition, int update, double lon = 5.0)
{
    CellContent c;
    c.name = name;
    c.edition = edition;
    c.update = update;
    c.firstRecordId = 1 + update * 1000;
    if (update == 0) {
        const std::vector<LonLat> ring{{lon, 60.0}, {lon + 0.1, 60.0}, {lon + 0.1, 60.1}, {lon, 60.1}};
        c.features.push_back({"M_COVR", FeatureKind::Area, {ring}, {}, {{"CATCOV", "1"}}});
    }
    return c;
}

inline std::set<std::string> Listing(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// A program folder whose current chart database "Lone" holds the lone cells (LoneCells.h), with
// the run folder's presentations and palettes; its settings file for SetRegistryFile. Empty on
// failure.
inline std::filesystem::path WriteLoneChartFolder(const std::filesystem::path& folder,
                                                  const std::filesystem::path& runFolder)
{
    std::string error;
    if (!WriteCells(folder / "Charts" / "Lone", LoneCells(), &error)) return {};
    std::ifstream in(runFolder / "Registry.ini");
    std::ostringstream out;
    for (std::string line; std::getline(in, line);) {
        if (line == "Current=") line = "Current=Lone";
        if (line == "Path=Palettes") line = "Path=" + (runFolder / "Palettes").string();
        out << line << "\n";
    }
    const std::filesystem::path settings = folder / "Registry.ini";
    std::ofstream(settings) << out.str();
    return settings;
}
