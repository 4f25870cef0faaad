/*
 * Turns a log file into the route in memory: each line is checked and parsed on its own, and the
 * accepted ones fill WaypointTable from slot 0 without gaps. The table is emptied before the file
 * is opened, so an unreadable file leaves an empty route, still marked temporary and with its
 * start requested.
 */
#include "core/LogRoute.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/geodesy/cmgbase.h"

namespace {

constexpr size_t kLineLimit = 89;       // characters of a line that are read
constexpr size_t kPositionColumns = 37;  // a line must reach the longitude's hemisphere letter

}  // namespace

std::optional<TWaypoint> LogLineToWaypoint(std::string line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // The length test comes first because the fixed columns up to 36 are read and written below.
    if (line.size() < kPositionColumns || static_cast<unsigned char>(line[15]) != 0xB0) return std::nullopt;
    // A blank hemisphere must be filled in, since %1s skips spaces and would take the next field's
    // first character.
    if (line[23] == ' ') line[23] = 'N';
    if (line[36] == ' ') line[36] = 'E';
    line[6] = '-';
    // The degree and minute signs are blanked so that %6f does not stop at the one and %1s does
    // not take the other as the hemisphere.
    for (size_t column : {15u, 22u, 28u, 35u}) line[column] = ' ';
    char name[12] = "";
    char ns[2] = "", ew[2] = "";
    int latDegrees = 0, lonDegrees = 0;
    float latMinutes = 0, lonMinutes = 0, speed = 0, course = 0;
    const int read = std::sscanf(line.c_str(), "%11s%2d%6f%1s%3d%6f%1s%f%*s%5f", name, &latDegrees, &latMinutes, ns,
                                 &lonDegrees, &lonMinutes, ew, &speed, &course);
    // Ten conversions but nine values: %*s is skipped and not counted.
    if (read != 9) return std::nullopt;
    if (latDegrees == 0 && lonDegrees == 0) return std::nullopt;
    // Written as a negated range so that NaN is refused too.
    if (!(latMinutes >= 0.0f && latMinutes < 60.0f) || !(lonMinutes >= 0.0f && lonMinutes < 60.0f)) return std::nullopt;
    double lat = latDegrees + latMinutes / 60.0;
    double lon = lonDegrees + lonMinutes / 60.0;
    // The latitude is tested before its hemisphere is applied.
    if (!(lat > 0.0) || std::fabs(lat) > 85.0 || std::fabs(lon) > 180.0) return std::nullopt;
    if ((ew[0] != 'E' && ew[0] != 'W') || (ns[0] != 'N' && ns[0] != 'S')) return std::nullopt;
    if (!(speed >= 0.0f && speed < 1000.0f) || !(course >= 0.0f && course <= 360.0f)) return std::nullopt;
    if (ew[0] == 'W') lon = -lon;
    if (ns[0] == 'S') lat = -lat;
    TWaypoint w;
    w.Pos = {deg2nrm(lon), deg2nrm(lat)};
    w.LegCourse = course;
    // Stored in tenths, 12.3 becoming 123; the limit of 1000 above keeps the result within 16
    // bits.
    w.Speed = static_cast<uint16_t>(std::lround(speed * 10.0f));
    w.Direction = 1;
    w.Text = name;
    return w;
}

int ReadLogAsRoute(const std::filesystem::path& logFile)
{
    ClearWaypointTable();
    int count = 0;
    if (std::FILE* file = std::fopen(logFile.c_str(), "rb")) {
        char buffer[kLineLimit + 1];
        while (count < kMaxRoutePoints && std::fgets(buffer, sizeof buffer, file)) {
            std::string line = buffer;
            // The rest of an overlong line is no line of its own.
            if (line.find('\n') == std::string::npos && line.size() == kLineLimit) {
                int c;
                while ((c = std::fgetc(file)) != EOF && c != '\n') {
                }
            }
            if (auto w = LogLineToWaypoint(line)) WaypointTable[static_cast<size_t>(count++)] = std::move(*w);
        }
        std::fclose(file);
    }
    WaypointCount = count;
    RouteId = kTemporaryRouteId;
    RouteStartRequest = 1;
    return count;
}
