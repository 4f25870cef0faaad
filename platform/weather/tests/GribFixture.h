// Writes small GRIB files from ecCodes' own sample templates, with values the test chooses.
#pragma once

#include <eccodes.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

struct TGribMessageSpec {
    std::string shortName = "msl";
    long date = 20261217;  // the reference date and time
    long time = 0;         // HHMM
    long stepHours = 0;    // forecast hour
    long startStepHours = -1;  // an accumulation's start (tp); -1: none
    double south = 50, west = 0, north = 60, east = 10;  // degrees, west to east
    long ni = 11, nj = 11;
    bool northToSouth = true;  // rows as most models write them
    // The value at a grid point; NaN writes a missing value.
    std::function<double(double lat, double lon)> value = [](double, double) { return 101300.0; };
};

inline std::string WriteGribFile(const std::string& path, const std::vector<TGribMessageSpec>& specs, int edition = 2)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return "cannot create " + path;
    std::string error;
    for (const TGribMessageSpec& spec : specs) {
        codes_handle* h = codes_grib_handle_new_from_samples(
            nullptr, edition == 1 ? "regular_ll_sfc_grib1" : "regular_ll_sfc_grib2");
        if (!h) {
            error = "no sample";
            break;
        }
        auto setLong = [&](const char* key, long v) {
            if (codes_set_long(h, key, v) != 0 && error.empty()) error = std::string("set ") + key;
        };
        auto setDouble = [&](const char* key, double v) {
            if (codes_set_double(h, key, v) != 0 && error.empty()) error = std::string("set ") + key;
        };
        if (spec.startStepHours >= 0) {
            // An accumulation over a time range.
            if (edition == 2) setLong("productDefinitionTemplateNumber", 8);
            else setLong("timeRangeIndicator", 4);
        }
        size_t length = spec.shortName.size();
        if (codes_set_string(h, "shortName", spec.shortName.c_str(), &length) != 0 && error.empty())
            error = "set shortName " + spec.shortName;
        setLong("dataDate", spec.date);
        setLong("dataTime", spec.time);
        if (spec.startStepHours >= 0) {
            const std::string range = std::to_string(spec.startStepHours) + "-" + std::to_string(spec.stepHours);
            size_t rl = range.size();
            if (codes_set_string(h, "stepRange", range.c_str(), &rl) != 0 && error.empty()) error = "set stepRange";
        } else {
            setLong("step", spec.stepHours);
        }
        setLong("Ni", spec.ni);
        setLong("Nj", spec.nj);
        const double first = spec.northToSouth ? spec.north : spec.south;
        const double last = spec.northToSouth ? spec.south : spec.north;
        setLong("jScansPositively", spec.northToSouth ? 0 : 1);
        setDouble("latitudeOfFirstGridPointInDegrees", first);
        setDouble("longitudeOfFirstGridPointInDegrees", spec.west);
        setDouble("latitudeOfLastGridPointInDegrees", last);
        setDouble("longitudeOfLastGridPointInDegrees", spec.east);
        setDouble("iDirectionIncrementInDegrees", (spec.east - spec.west) / (spec.ni - 1));
        setDouble("jDirectionIncrementInDegrees", (spec.north - spec.south) / (spec.nj - 1));
        std::vector<double> values;
        bool anyMissing = false;
        for (long j = 0; j < spec.nj; ++j) {
            const double lat = first + (last - first) * j / (spec.nj - 1);
            for (long i = 0; i < spec.ni; ++i) {
                const double lon = spec.west + (spec.east - spec.west) * i / (spec.ni - 1);
                double v = spec.value(lat, lon);
                if (std::isnan(v)) {
                    anyMissing = true;
                    v = 9999;
                }
                values.push_back(v);
            }
        }
        if (anyMissing) {
            setLong("bitmapPresent", 1);
            setDouble("missingValue", 9999);
        }
        // Enough bits that the test's values come back as written.
        setLong("bitsPerValue", 24);
        if (codes_set_double_array(h, "values", values.data(), values.size()) != 0 && error.empty())
            error = "set values";
        const void* buffer = nullptr;
        size_t size = 0;
        if (error.empty() && codes_get_message(h, &buffer, &size) == 0) std::fwrite(buffer, 1, size, out);
        codes_handle_delete(h);
        if (!error.empty()) break;
    }
    std::fclose(out);
    return error;
}
