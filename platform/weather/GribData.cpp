#include "platform/weather/GribData.h"

#include <eccodes.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct THandle {
    codes_handle* h = nullptr;
    ~THandle()
    {
        if (h) codes_handle_delete(h);
    }
};

struct TFile {
    FILE* f = nullptr;
    ~TFile()
    {
        if (f) std::fclose(f);
    }
};

bool GetLong(codes_handle* h, const char* key, long* value) { return codes_get_long(h, key, value) == 0; }
bool GetDouble(codes_handle* h, const char* key, double* value) { return codes_get_double(h, key, value) == 0; }
std::string GetString(codes_handle* h, const char* key)
{
    char buffer[128] = {};
    size_t length = sizeof buffer;
    if (codes_get_string(h, key, buffer, &length) != 0) return {};
    buffer[sizeof buffer - 1] = 0;
    return buffer;
}

// The field a message carries, by the short name ecCodes gives it in either edition; -1 for
// anything the chart does not show.
int FieldOf(const std::string& shortName)
{
    static const std::pair<const char*, TGribField> names[] = {
        {"msl", TGribField::Pressure},       {"prmsl", TGribField::Pressure},
        {"10u", TGribField::WindU},          {"10v", TGribField::WindV},
        {"2t", TGribField::Temperature},     {"ucurr", TGribField::CurrentU},
        {"vcurr", TGribField::CurrentV},     {"swh", TGribField::WaveHeight},
        {"htsgw", TGribField::WaveHeight},   {"mwd", TGribField::WaveDirection},
        {"tp", TGribField::Precipitation},   {"prate", TGribField::Precipitation},
    };
    for (const auto& [name, field] : names)
        if (shortName == name) return static_cast<int>(field);
    return -1;
}

double Wrap360(double lon)
{
    lon = std::fmod(lon, 360.0);
    return lon < 0 ? lon + 360.0 : lon;
}

}  // namespace

double OleDate(int year, int month, int day, int hour, int minute, int second)
{
    const int64_t days = DaysFromCivil(year, month, day) - DaysFromCivil(1899, 12, 30);
    return static_cast<double>(days) + (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

double TGribGrid::ValueAt(double lat, double lon) const
{
    if (ni < 2 || nj < 2 || !(dlat > 0) || !(dlon > 0) || !std::isfinite(lat) || !std::isfinite(lon)) return kNaN;
    const double fj = (lat - south) / dlat;
    if (fj < -1e-9 || fj > nj - 1 + 1e-9) return kNaN;
    double fi = Wrap360(lon - west) / dlon;
    int32_t i0 = static_cast<int32_t>(std::floor(fi));
    int32_t i1 = i0 + 1;
    if (i0 >= ni - 1) {
        if (wrapsAround && i0 == ni - 1) {
            i1 = 0;  // between the last column and the first one again
        } else if (fi <= ni - 1 + 1e-9) {
            i0 = ni - 2;
            i1 = ni - 1;
        } else {
            // West of the grid, just short of a whole turn: the first column.
            if (fi > 360.0 / dlon - 1e-9) {
                fi = 0;
                i0 = 0;
                i1 = 1;
            } else {
                return kNaN;
            }
        }
    }
    int32_t j0 = std::clamp(static_cast<int32_t>(std::floor(fj)), 0, nj - 2);
    const double tx = std::clamp(fi - i0, 0.0, 1.0);
    const double ty = std::clamp(fj - j0, 0.0, 1.0);
    const double a = At(i0, j0), b = At(i1, j0), c = At(i0, j0 + 1), d = At(i1, j0 + 1);
    if (std::isnan(a) || std::isnan(b) || std::isnan(c) || std::isnan(d)) return kNaN;
    return (a * (1 - tx) + b * tx) * (1 - ty) + (c * (1 - tx) + d * tx) * ty;
}

bool TGribForecast::Empty() const
{
    return std::all_of(fields_.begin(), fields_.end(), [](const auto& steps) { return steps.empty(); });
}

bool TGribForecast::Has(TGribField field) const { return !fields_[static_cast<int>(field)].empty(); }

const std::vector<TGribStep>& TGribForecast::Steps(TGribField field) const { return fields_[static_cast<int>(field)]; }

double TGribForecast::ValueAt(TGribField field, double time, double lat, double lon) const
{
    const auto& steps = fields_[static_cast<int>(field)];
    if (steps.empty() || !std::isfinite(time)) return kNaN;
    constexpr double kSecond = 1.0 / 86400.0;
    if (time < steps.front().time - kSecond || time > steps.back().time + kSecond) return kNaN;
    auto after = std::lower_bound(steps.begin(), steps.end(), time - kSecond,
                                  [](const TGribStep& s, double t) { return s.time < t; });
    if (after == steps.end()) after = steps.end() - 1;
    if (std::abs(after->time - time) <= kSecond || after == steps.begin()) return after->grid.ValueAt(lat, lon);
    const auto before = after - 1;
    const double v0 = before->grid.ValueAt(lat, lon), v1 = after->grid.ValueAt(lat, lon);
    const double t = (time - before->time) / (after->time - before->time);
    if (field == TGribField::WaveDirection && std::isfinite(v0) && std::isfinite(v1)) {
        // Directions turn the short way round.
        double delta = std::fmod(v1 - v0 + 540.0, 360.0) - 180.0;
        return Wrap360(v0 + delta * t);
    }
    return v0 * (1 - t) + v1 * t;
}

bool TGribForecast::Load(const std::string& path, const TGribLimits& limits)
{
    for (auto& steps : fields_) steps.clear();
    start_ = finish_ = 0;
    error_.clear();
    auto fail = [this](std::string text) {
        for (auto& steps : fields_) steps.clear();
        start_ = finish_ = 0;
        error_ = std::move(text);
        return false;
    };

    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return fail("The forecast file " + path + " cannot be read.");
    if (size > limits.maxFileBytes) return fail("The forecast file " + path + " is too large.");
    if (size == 0) return fail("The forecast file " + path + " is empty.");

    TFile file{std::fopen(path.c_str(), "rb")};
    if (!file.f) return fail("The forecast file " + path + " cannot be opened.");

    int32_t messages = 0;
    for (;;) {
        int err = 0;
        THandle handle{codes_handle_new_from_file(nullptr, file.f, PRODUCT_GRIB, &err)};
        if (!handle.h) {
            if (err != 0) return fail("The forecast file " + path + " is damaged (message " +
                                      std::to_string(messages + 1) + ").");
            break;  // end of file
        }
        if (++messages > limits.maxMessages) return fail("The forecast file " + path + " holds too many messages.");
        codes_handle* h = handle.h;

        const int field = FieldOf(GetString(h, "shortName"));
        if (field < 0) continue;
        if (GetString(h, "gridType") != "regular_ll") continue;  // only plain latitude/longitude grids

        long ni = 0, nj = 0, iNeg = 0, jPos = 0, jCons = 0, date = 0, time = 0;
        double lat1 = 0, lon1 = 0, lat2 = 0, lon2 = 0;
        if (!GetLong(h, "Ni", &ni) || !GetLong(h, "Nj", &nj) || !GetLong(h, "iScansNegatively", &iNeg) ||
            !GetLong(h, "jScansPositively", &jPos) || !GetLong(h, "validityDate", &date) ||
            !GetLong(h, "validityTime", &time) || !GetDouble(h, "latitudeOfFirstGridPointInDegrees", &lat1) ||
            !GetDouble(h, "longitudeOfFirstGridPointInDegrees", &lon1) ||
            !GetDouble(h, "latitudeOfLastGridPointInDegrees", &lat2) ||
            !GetDouble(h, "longitudeOfLastGridPointInDegrees", &lon2))
            return fail("The forecast file " + path + " has a message without its grid.");
        GetLong(h, "jPointsAreConsecutive", &jCons);
        if (ni < 2 || nj < 2 || ni * nj > limits.maxPointsPerGrid || jCons != 0)
            return fail("The forecast file " + path + " has a grid the chart cannot use.");
        if (!(std::abs(lat1) <= 90) || !(std::abs(lat2) <= 90) || !std::isfinite(lon1) || !std::isfinite(lon2))
            return fail("The forecast file " + path + " has a grid outside the earth.");

        size_t count = 0;
        if (codes_get_size(h, "values", &count) != 0 || count != static_cast<size_t>(ni * nj))
            return fail("The forecast file " + path + " has a grid whose values do not fill it.");
        std::vector<double> raw(count);
        size_t got = count;
        if (codes_get_double_array(h, "values", raw.data(), &got) != 0 || got != count)
            return fail("The forecast file " + path + " has values that cannot be read.");
        long bitmap = 0;
        double missing = 9999;
        GetLong(h, "bitmapPresent", &bitmap);
        GetDouble(h, "missingValue", &missing);

        TGribGrid grid;
        grid.ni = static_cast<int32_t>(ni);
        grid.nj = static_cast<int32_t>(nj);
        grid.south = std::min(lat1, lat2);
        grid.dlat = std::abs(lat2 - lat1) / (nj - 1);
        // West to east across the rows; a row that runs west may be read backwards.
        const double westLon = iNeg ? lon2 : lon1;
        const double eastLon = iNeg ? lon1 : lon2;
        double span = Wrap360(eastLon - westLon);
        if (span == 0) span = 360.0;
        grid.west = Wrap360(westLon);
        grid.dlon = span / (ni - 1);
        grid.wrapsAround = std::abs(span + grid.dlon - 360.0) < grid.dlon * 0.01;
        if (!(grid.dlat > 0) || !(grid.dlon > 0)) return fail("The forecast file " + path + " has an empty grid.");
        grid.values.resize(count);
        double scale = 1.0;
        if (field == static_cast<int>(TGribField::Precipitation)) {
            // A rate in kg m-2 s-1 becomes mm/h; an accumulation in mm becomes its mean rate over
            // the accumulation period.
            const std::string name = GetString(h, "shortName");
            if (name == "prate") {
                scale = 3600.0;
            } else {
                long startStep = 0, endStep = 0;
                GetLong(h, "startStep", &startStep);
                GetLong(h, "endStep", &endStep);
                const double hours = static_cast<double>(endStep - startStep);
                scale = hours > 0 ? 1.0 / hours : 1.0;
            }
        }
        for (long j = 0; j < nj; ++j) {
            const long row = lat1 <= lat2 ? j : nj - 1 - j;  // rows run from the first latitude to the last
            for (long i = 0; i < ni; ++i) {
                const long col = iNeg ? ni - 1 - i : i;
                double v = raw[static_cast<size_t>(j * ni + i)];
                if ((bitmap && v == missing) || !std::isfinite(v)) v = kNaN;
                else v *= scale;
                grid.values[static_cast<size_t>(row * ni + col)] = v;
            }
        }

        const int year = static_cast<int>(date / 10000), month = static_cast<int>(date / 100 % 100),
                  day = static_cast<int>(date % 100);
        if (year < 1900 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || time < 0 || time > 2359)
            return fail("The forecast file " + path + " has a message with an impossible date.");
        TGribStep step{OleDate(year, month, day, static_cast<int>(time / 100), static_cast<int>(time % 100)),
                       std::move(grid)};
        auto& steps = fields_[field];
        auto at = std::lower_bound(steps.begin(), steps.end(), step.time,
                                   [](const TGribStep& s, double t) { return s.time < t; });
        if (at != steps.end() && std::abs(at->time - step.time) < 1e-7) {
            *at = std::move(step);  // the same time again: the later message counts
        } else {
            if (static_cast<int32_t>(steps.size()) >= limits.maxStepsPerField)
                return fail("The forecast file " + path + " holds too many forecast steps.");
            steps.insert(at, std::move(step));
        }
    }
    if (messages == 0) return fail("The forecast file " + path + " holds no GRIB message.");
    if (Empty()) return fail("The forecast file " + path + " holds no field the chart can show.");
    bool first = true;
    for (const auto& steps : fields_) {
        if (steps.empty()) continue;
        start_ = first ? steps.front().time : std::min(start_, steps.front().time);
        finish_ = first ? steps.back().time : std::max(finish_, steps.back().time);
        first = false;
    }
    return true;
}
