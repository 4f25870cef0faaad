// The world's land for the chart levels below the smallest cell: the GSHHG shorelines (Wessel and
// Smith, LGPL), turned at set-up into a compact land file (tools/MakeWorldLand) that the engine's
// whole-world cell carries. Several resolutions, coarse first, each for a range of scales.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// What an object of the whole-world cell (class kWorldBackgroundClass) is, kept in its FIDS.
// Areas of a GSHHG level: odd levels are land, even levels water (lakes, ponds on islands in lakes).
enum WorldPart : uint16_t {
    kWorldSea = 0,           // the background area, sea where no cell covers
    kWorldLand = 1,
    kWorldLake = 2,
    kWorldIslandInLake = 3,
    kWorldPondOnIsland = 4,
    kWorldCoastline = 5,     // a line along the shore (the areas' edges along tiles and poles are not)
};

// One area, cut to a tile so that every object of the world cell stays small.
struct WorldLandArea {
    uint16_t level = kWorldLand;   // kWorldLand .. kWorldPondOnIsland
    std::vector<int32_t> lonLat;   // microdegrees, longitude and latitude per point; longitudes run on
                                   // past +-180 degrees rather than jump, within +-540
    // Per point: 1 when the edge to the next point is shore (not a tile edge or a pole's closure).
    // The last point's edge back to the first is never shore: a ring all of shore repeats its first
    // point at the end, and a ring with other edges starts where its shore starts.
    std::vector<uint8_t> shore;
};

struct WorldLandResolution {
    int32_t fromScale = 0;  // drawn at 1:fromScale and at smaller scales, unless a coarser one is
    std::vector<WorldLandArea> areas;  // by level: land before the lakes in it
};

struct WorldLand {
    std::vector<WorldLandResolution> resolutions;  // coarse first, fromScale falling
};

// The land file: "MVWLAND1", u32 resolution count, per resolution u32 fromScale, u32 area count,
// per area u8 level, varint point count, per point the differences from the previous point (the
// first from 0, 0) in microdegrees as varints: zigzag(longitude) * 2 + shore, zigzag(latitude).
// Little-endian.
bool WriteWorldLand(const std::filesystem::path& file, const WorldLand& land, std::string* error);
// False, with the reason, for a file that is missing, is no land file or is damaged anywhere;
// `land` is then left empty.
bool ReadWorldLand(const std::filesystem::path& file, WorldLand* land, std::string* error);
bool ParseWorldLand(std::string_view bytes, WorldLand* land, std::string* error);
std::string SerializeWorldLand(const WorldLand& land);
