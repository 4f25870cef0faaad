// Writes small GRIB files from ecCodes' own sample templates, with values the test chooses.
#pragma once

#include <eccodes.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// One message for WriteGribFile; the defaults alone make a usable pressure field of 11 by 11
// points, one degree apart. `ni` and `nj` must be at least 2, because the writer divides by `ni -
// 1` and `nj - 1`.
struct TGribMessageFields {
    std::string shortName = "msl";
    long date = 20261217;  // the reference date and time
    long time = 0;         // HHMM
    // For an accumulation this is the hour its range ends.
    long stepHours = 0;    // forecast hour
    long startStepHours = -1;  // an accumulation's start (tp); -1: none
    // A grid across the date line needs `east` above 180, as in 170 to 190, since the spacing and
    // the longitudes come from `east - west`.
    double south = 50, west = 0, north = 60, east = 10;  // degrees, west to east
    long ni = 11, nj = 11;
    bool northToSouth = true;  // rows as most models write them
    long bitsPerValue = 24;    // enough that the test's values come back as written
    // The value at a grid point; NaN writes a missing value.
    std::function<double(double lat, double lon)> value = [](double, double) { return 101300.0; };
};

// Returns an empty string on success, else the first thing that failed. Messages written before
// the failing one stay in the file.
inline std::string WriteGribFile(const std::string& path, const std::vector<TGribMessageFields>& messages, int edition = 2)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return "cannot create " + path;
    std::string error;
    for (const TGribMessageFields& message : messages) {
        codes_handle* h = codes_grib_handle_new_from_samples(
            nullptr, edition == 1 ? "regular_ll_sfc_grib1" : "regular_ll_sfc_grib2");
        if (!h) {
            error = "no sample";
            break;
        }
        // A failed key does not stop the ones after it; only the first failure is kept, and it
        // keeps the message from being written.
        auto setLong = [&](const char* key, long v) {
            if (codes_set_long(h, key, v) != 0 && error.empty()) error = std::string("set ") + key;
        };
        auto setDouble = [&](const char* key, double v) {
            if (codes_set_double(h, key, v) != 0 && error.empty()) error = std::string("set ") + key;
        };
        // This comes before the name and the step range, because the template decides which keys
        // the product section has for them to set.
        if (message.startStepHours >= 0) {
            // An accumulation over a time range.
            if (edition == 2) setLong("productDefinitionTemplateNumber", 8);
            else setLong("timeRangeIndicator", 4);
        }
        size_t length = message.shortName.size();
        if (codes_set_string(h, "shortName", message.shortName.c_str(), &length) != 0 && error.empty())
            error = "set shortName " + message.shortName;
        setLong("dataDate", message.date);
        setLong("dataTime", message.time);
        if (message.startStepHours >= 0) {
            // Start 0 and step 6 give "0-6".
            const std::string range = std::to_string(message.startStepHours) + "-" + std::to_string(message.stepHours);
            size_t rl = range.size();
            if (codes_set_string(h, "stepRange", range.c_str(), &rl) != 0 && error.empty()) error = "set stepRange";
        } else {
            setLong("step", message.stepHours);
        }
        setLong("Ni", message.ni);
        setLong("Nj", message.nj);
        // The first and last latitudes must agree with the scan flag: by default rows run from 60
        // down to 50 with the flag 0.
        const double first = message.northToSouth ? message.north : message.south;
        const double last = message.northToSouth ? message.south : message.north;
        setLong("jScansPositively", message.northToSouth ? 0 : 1);
        setDouble("latitudeOfFirstGridPointInDegrees", first);
        setDouble("longitudeOfFirstGridPointInDegrees", message.west);
        setDouble("latitudeOfLastGridPointInDegrees", last);
        setDouble("longitudeOfLastGridPointInDegrees", message.east);
        setDouble("iDirectionIncrementInDegrees", (message.east - message.west) / (message.ni - 1));
        setDouble("jDirectionIncrementInDegrees", (message.north - message.south) / (message.nj - 1));
        std::vector<double> values;
        bool anyMissing = false;
        for (long j = 0; j < message.nj; ++j) {
            // Multiplying before dividing keeps round grid points exact: row 5 of the default grid
            // is 60 + (-10 * 5) / 10 = 55, so a test's value function may compare with `==`.
            const double lat = first + (last - first) * j / (message.nj - 1);
            for (long i = 0; i < message.ni; ++i) {
                const double lon = message.west + (message.east - message.west) * i / (message.ni - 1);
                double v = message.value(lat, lon);
                // 9999 stands in for NaN and must match the `missingValue` set below. A field with
                // holes must therefore not use 9999 as a real value.
                if (std::isnan(v)) {
                    anyMissing = true;
                    v = 9999;
                }
                values.push_back(v);
            }
        }
        // Both keys, like `bitsPerValue`, go in before the values, because setting the array is
        // what packs them and builds the bitmap.
        if (anyMissing) {
            setLong("bitmapPresent", 1);
            setDouble("missingValue", 9999);
        }
        setLong("bitsPerValue", message.bitsPerValue);
        if (codes_set_double_array(h, "values", values.data(), values.size()) != 0 && error.empty())
            error = "set values";
        const void* buffer = nullptr;
        size_t size = 0;
        // The buffer belongs to the handle, so it is written out before the handle is deleted.
        if (error.empty() && codes_get_message(h, &buffer, &size) == 0) std::fwrite(buffer, 1, size, out);
        codes_handle_delete(h);
        if (!error.empty()) break;
    }
    std::fclose(out);
    return error;
}

// One message from an ecCodes sample grid as it stands (reduced Gaussian, rotated, ...), named
// `shortName`, with the test's value at each of its points.
inline std::string WriteGribSample(const std::string& path, const char* sample, const std::string& shortName,
                                   const std::function<double(double lat, double lon)>& value)
{
    codes_handle* h = codes_grib_handle_new_from_samples(nullptr, sample);
    if (!h) return std::string("no sample ") + sample;
    std::string error;
    size_t length = shortName.size();
    size_t count = 0;
    if (codes_set_string(h, "shortName", shortName.c_str(), &length) != 0) error = "set shortName";
    // The grid stays the sample's own, so the number of points is asked for, not computed from
    // rows and columns. After a failure it stays 0 or the later steps are skipped.
    if (error.empty() && codes_get_size(h, "values", &count) != 0) error = "size";
    std::vector<double> lats(count), lons(count), values(count);
    // Gives the positions in the order of the values array, which lets `values[k]` be replaced
    // point by point; the sample's own values are dropped.
    if (error.empty() && codes_grib_get_data(h, lats.data(), lons.data(), values.data()) != 0) error = "positions";
    for (size_t k = 0; k < count; ++k) values[k] = value(lats[k], lons[k]);
    codes_set_long(h, "bitsPerValue", 24);
    if (error.empty() && codes_set_double_array(h, "values", values.data(), count) != 0) error = "set values";
    if (error.empty() && codes_write_message(h, path.c_str(), "wb") != 0) error = "write";
    codes_handle_delete(h);
    return error;
}

#ifdef MARIVO_GRIB_FILES
// The files ecCodes' tools wrote at build time (platform/weather/tests/GribFiles.cmake).
inline std::string GribTestFile(const std::string& name) { return std::string(MARIVO_GRIB_FILES) + "/" + name; }
#endif
