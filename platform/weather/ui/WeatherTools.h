// The weather kit on Qt: the tool that holds the forecast (GRIB) and the tropical storms
// ("cyclone.xml"), its chart clients that draw the layers, and the update object that fetches new
// forecasts from a folder or an HTTP(S) source.
//
// The storm file, our own small form:
//   <cyclones issued="2026-12-17T06:00:00Z">
//     <storm name="ALPHA">
//       <point time="2026-12-17T00:00:00Z" lat="15.2" lon="-45.0" wind="35" pressure="1002"/>
//       ...
//     </storm>
//   </cyclones>
// times in UTC (ISO 8601), lat/lon in degrees, wind in knots, pressure in hPa (both optional).
// At most 4 MiB, 200 storms and 500 points per storm; a damaged file gives no storms.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/weather/GribData.h"
#include "platform/weather/WeatherKit.h"

struct TStormPoint {
    double time = 0;  // days since 30 December 1899
    double lat = 0, lon = 0;
    double windKnots = -1, pressureHpa = -1;  // -1: not given
};
struct TStormTrack {
    std::string name;
    std::vector<TStormPoint> points;
};
struct TStormBulletin {
    double issued = 0;
    std::vector<TStormTrack> storms;
};
// false (and the bulletin empty, error set) for a file that is missing, too large or damaged.
bool ReadStormFile(const std::string& path, TStormBulletin* bulletin, std::string* error);

// Where updates come from: a folder (the default, offline) or an http:// or https:// address.
struct TWeatherSourceSettings {
    std::string source;               // folder path or URL; the folder "WeatherUpdates" when empty
    uint64_t maxDownloadBytes = 256ull << 20;
    int timeoutMs = 60000;            // a source that stays silent longer fails
    // The whole of a request, however steadily the source answers: a status, a download.
    int statusDeadlineMs = 60000;
    int downloadDeadlineMs = 30 * 60000;
    // The program that checks each forecast file before it is read (beside the running program
    // when empty), and the time it has.
    std::string checker;
    int checkSeconds = 120;
};

// Makes the real kit's objects (the program installs it at start-up).
std::shared_ptr<ICMWeatherTool> CreateWeatherTool(const TWeatherSourceSettings& settings = {});
std::shared_ptr<ICMWeatherUpdate> CreateWeatherUpdate(const TWeatherSourceSettings& settings);
void InstallWeatherKit(const TWeatherSourceSettings& settings);
