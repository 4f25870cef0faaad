// Writes small tide files with libtcd's own writer: the demo station the build installs and the
// test fixtures. One reference station per entry, heights in metres.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct TideConstituentData {
    std::string name;      // "M2"
    double speed = 0;      // degrees per hour
    double amplitude = 0;  // metres
    double epoch = 0;      // degrees
};

struct TideStationData {
    std::string name;
    double latitude = 0;
    double longitude = 0;
    double datum = 0;          // metres
    int zoneOffset = 0;        // hours * 100 + minutes east of UTC (100 = UTC+1)
    std::vector<TideConstituentData> constituents;
    std::string timeZone = ":UTC";  // the station's zone as xtide names it (":Europe/Oslo")
};

// Equilibrium arguments 0 and node factors 1 for every year 2000..2059: synthetic stations only.
bool WriteTideFile(const std::filesystem::path& file, const std::vector<TideStationData>& stations, std::string* error);

// The demo cells' tide station (at their T_HMON object), synthetic and named so.
TideStationData DemoTideStation();
