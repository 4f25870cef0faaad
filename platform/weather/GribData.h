// A forecast read from a GRIB file (edition 1 or 2): the fields the chart shows, each a series of
// regular latitude/longitude grids in time. Values at a point are bilinear in space and linear in
// time between the two forecast steps around the asked time.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

enum class TGribField : int {
    Pressure,       // Pa
    WindU,          // m/s, towards east
    WindV,          // m/s, towards north
    Temperature,    // K
    CurrentU,       // m/s
    CurrentV,       // m/s
    WaveHeight,     // m
    WaveDirection,  // degrees, where the waves come from
    Precipitation,  // mm/h
};
inline constexpr int kGribFieldCount = 9;

// A regular grid, rows from south to north, each row from west to east. NaN = no value.
struct TGribGrid {
    int32_t ni = 0, nj = 0;
    double south = 0, west = 0;  // degrees of the first row and column
    double dlat = 0, dlon = 0;   // degrees, positive
    bool wrapsAround = false;    // the rows go all the way round the earth
    std::vector<double> values;  // nj * ni
    double At(int32_t i, int32_t j) const { return values[static_cast<size_t>(j) * ni + i]; }
    // Bilinear value at a point; NaN outside the grid or next to a missing value.
    double ValueAt(double lat, double lon) const;
};

struct TGribStep {
    double time = 0;  // days since 30 December 1899
    TGribGrid grid;
};

// What the reader accepts; anything larger is refused as damaged or hostile.
struct TGribLimits {
    uint64_t maxFileBytes = 256ull << 20;
    int32_t maxMessages = 5000;
    int64_t maxPointsPerGrid = 4'000'000;
    int32_t maxStepsPerField = 1000;
};

class TGribForecast {
public:
    // Reads the whole file; false (and the forecast empty, Error() saying why) when the file is
    // missing, too large, damaged, or holds no field the chart shows.
    bool Load(const std::string& path, const TGribLimits& limits = {});
    const std::string& Error() const { return error_; }
    bool Empty() const;
    bool Has(TGribField field) const;
    // First and last forecast time over all fields (0 when empty).
    double StartDate() const { return start_; }
    double FinishDate() const { return finish_; }
    const std::vector<TGribStep>& Steps(TGribField field) const;
    // NaN when there is no value at that time and place (before the first or after the last step
    // of the field, outside its grid, or next to a missing value).
    double ValueAt(TGribField field, double time, double lat, double lon) const;

private:
    std::array<std::vector<TGribStep>, kGribFieldCount> fields_;
    double start_ = 0, finish_ = 0;
    std::string error_;
};

// Days since 30 December 1899 of a date and time (UTC).
double OleDate(int year, int month, int day, int hour, int minute, int second = 0);
