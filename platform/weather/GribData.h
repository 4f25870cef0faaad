// A forecast read from a GRIB file (edition 1 or 2): the fields the chart shows, each a series of
// grids in time. The grid may be of any type whose points ecCodes can place (see GribGrid.h).
// Values at a point are bilinear in the grid's index space and linear in time between the two
// forecast steps around the asked time.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/weather/GribGrid.h"

enum class TGribField : int {
    Pressure,       // Pa
    WindU,          // m/s, towards east
    WindV,          // m/s, towards north
    Temperature,    // K
    CurrentU,       // m/s, towards east
    CurrentV,       // m/s, towards north
    WaveHeight,     // m
    WaveDirection,  // degrees, where the waves come from
    Precipitation,  // mm/h
};
inline constexpr int kGribFieldCount = 9;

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
    // The values of all grids together, counted before any is decoded: at most this many, and at
    // most one largest grid plus so many per byte of the file. A constant field packs into a few
    // bytes whatever its size, so a small file of many large constant grids would otherwise
    // swell to gigabytes.
    int64_t maxTotalPoints = 256'000'000;
    int64_t maxPointsPerFileByte = 64;
};

class TGribForecast {
public:
    // Reads the whole file; false (and the forecast empty) when the file is missing, too large,
    // damaged, or holds no field the chart can show. Messages of fields the chart does not show
    // are passed over; a field on a grid whose points cannot be placed is too, and the file is
    // refused for it only when nothing else is left.
    bool Load(const std::string& path, const TGribLimits& limits = {});
    // Why a file cannot be a forecast before anything of it is read (missing, empty, too large),
    // as Reason() words it; empty when it may be read.
    static std::string FileProblem(const std::string& path, const TGribLimits& limits = {});
    // Why the last Load refused its file, in words: "The forecast file <path> " + Reason().
    const std::string& Error() const { return error_; }
    const std::string& Reason() const { return reason_; }
    bool Empty() const;
    bool Has(TGribField field) const;
    // First and last forecast time over all fields (0 when empty).
    double StartDate() const { return start_; }
    double FinishDate() const { return finish_; }
    const std::vector<TGribStep>& Steps(TGribField field) const;
    // NaN when there is no value at that time and place (before the first or after the last step
    // of the field, outside its grid, or in a hole of missing values).
    double ValueAt(TGribField field, double time, double lat, double lon) const;
    // The field's values at a time at every point of a grid (NaN where none), or only at the
    // points `wanted` marks: point by point in time where the two steps around the time lie on
    // that grid, else through ValueAt at the points' positions.
    std::vector<float> ValuesOn(TGribField field, double time, const TGribGeometry& grid,
                                const std::vector<uint8_t>* wanted = nullptr) const;

private:
    std::array<std::vector<TGribStep>, kGribFieldCount> fields_;
    double start_ = 0, finish_ = 0;
    std::string error_, reason_;
};

// Days since 30 December 1899 of a date and time (UTC).
double OleDate(int year, int month, int day, int hour, int minute, int second = 0);
