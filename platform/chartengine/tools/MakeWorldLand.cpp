// makeworldland <GSHHG folder> <land file>: the world chart's land from GSHHG's binned shorelines
// (crude, low and intermediate, those that are there), written as the engine's land file. The build
// runs it into the run folder's WORLD/land.dat when Debian's gmt-gshhg-low is installed.
#include "platform/chartengine/tools/GshhgLand.h"

#include <cstdio>

namespace {

// Each resolution from the scale whose pixel its tolerance fits (crude 25 km, low 5 km,
// intermediate 1 km): the whole world, then Global, then Zone, Overview and below; lakes from
// about a dozen pixels at the largest of its scales.
struct Resolution {
    char letter;
    int32_t fromScale;
    double smallestLakeKm2;
};
constexpr Resolution kResolutions[] = {{'c', 50000000, 2000}, {'l', 8000000, 300}, {'i', 0, 30}};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: makeworldland <GSHHG folder> <land file>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1], out = argv[2];
    WorldLand land;
    for (const Resolution& r : kResolutions) {
        const std::filesystem::path file = folder / (std::string("binned_GSHHS_") + r.letter + ".nc");
        std::error_code ec;
        if (!std::filesystem::exists(file, ec))
            continue;
        GshhgBins bins;
        std::string error;
        WorldLandResolution resolution;
        resolution.fromScale = r.fromScale;
        GshhgReport report;
        if (!ReadGshhgBins(file, &bins, &error) || !AssembleWorldLand(bins, r.smallestLakeKm2, &resolution, &report, &error)) {
            std::fprintf(stderr, "makeworldland: %s: %s\n", file.c_str(), error.c_str());
            return 1;
        }
        size_t points = 0;
        for (const WorldLandArea& a : resolution.areas)
            points += a.lonLat.size() / 2;
        std::printf("%s: %d shorelines, %zu tiled areas, %zu points", file.filename().c_str(), report.polygons,
                    resolution.areas.size(), points);
        if (report.openShorelines)
            std::printf(", %d open shorelines left out", report.openShorelines);
        std::printf("\n");
        land.resolutions.push_back(std::move(resolution));
    }
    if (land.resolutions.empty()) {
        std::fprintf(stderr, "makeworldland: no binned_GSHHS_[cli].nc in %s\n", folder.c_str());
        return 1;
    }
    land.resolutions.back().fromScale = 0;  // the finest there is serves every larger scale
    std::error_code ec;
    std::filesystem::create_directories(out.parent_path(), ec);
    std::string error;
    if (!WriteWorldLand(out, land, &error)) {
        std::fprintf(stderr, "makeworldland: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
