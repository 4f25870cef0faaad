#include "platform/weather/GribData.h"

#include <eccodes.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <set>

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

struct TIterator {
    codes_iterator* i = nullptr;
    ~TIterator()
    {
        if (i) codes_grib_iterator_delete(i);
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
// A key that is there and not coded as missing.
bool GetCount(codes_handle* h, const char* key, long* value)
{
    int err = 0;
    return codes_is_defined(h, key) && !codes_is_missing(h, key, &err) && err == 0 && GetLong(h, key, value);
}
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

const char* FieldWords(int field)
{
    static const char* const words[kGribFieldCount] = {"pressure", "wind", "wind", "temperature", "current",
                                                       "current", "wave height", "wave direction", "precipitation"};
    return field >= 0 && field < kGribFieldCount ? words[field] : "field";
}

// A grid type as a sailor's text names it.
std::string GridWords(const std::string& type)
{
    static const std::pair<const char*, const char*> names[] = {
        {"regular_ll", "a latitude/longitude grid"},
        {"reduced_ll", "a reduced latitude/longitude grid"},
        {"rotated_ll", "a rotated latitude/longitude grid"},
        {"stretched_ll", "a stretched latitude/longitude grid"},
        {"stretched_rotated_ll", "a stretched rotated latitude/longitude grid"},
        {"regular_gg", "a Gaussian grid"},
        {"reduced_gg", "a reduced Gaussian grid"},
        {"rotated_gg", "a rotated Gaussian grid"},
        {"reduced_rotated_gg", "a reduced rotated Gaussian grid"},
        {"lambert", "a Lambert conformal grid"},
        {"lambert_lam", "a Lambert conformal grid"},
        {"lambert_azimuthal_equal_area", "a Lambert azimuthal equal-area grid"},
        {"polar_stereographic", "a polar stereographic grid"},
        {"mercator", "a Mercator grid"},
        {"transverse_mercator", "a transverse Mercator grid"},
        {"space_view", "a satellite view"},
        {"sh", "spherical harmonics"},
        {"rotated_sh", "rotated spherical harmonics"},
        {"stretched_sh", "stretched spherical harmonics"},
        {"lambert_bf", "bi-Fourier coefficients of a Lambert grid"},
        {"mercator_bf", "bi-Fourier coefficients of a Mercator grid"},
        {"polar_stereographic_bf", "bi-Fourier coefficients of a polar stereographic grid"},
        {"unstructured_grid", "an unstructured grid"},
        {"healpix", "a HEALPix grid"},
    };
    for (const auto& [name, words] : names)
        if (type == name) return words;
    return type.empty() ? "a grid of no known type" : "a grid of type \"" + type + "\"";
}

bool IsSpectral(const std::string& type)
{
    return type == "sh" || type == "rotated_sh" || type == "stretched_sh" || type == "stretched_rotated_sh" ||
           (type.size() > 3 && type.compare(type.size() - 3, 3, "_bf") == 0);
}

double Wrap360(double lon)
{
    lon = std::fmod(lon, 360.0);
    return lon < 0 ? lon + 360.0 : lon;
}

// Where ecCodes puts each point of the message's grid, in the order of the data. Its geoiterator
// gives the positions in an order of its own (a Lambert grid scanned north to south comes out
// south to north), so it runs once over a copy of the message whose values are their own index.
std::string PlacePoints(codes_handle* h, size_t count, TGribGeometry* g)
{
    std::vector<double> lats(count), lons(count), order(count);
    THandle copy{codes_handle_clone(h)};
    bool indexed = false;
    if (copy.h) {
        size_t length = 11;
        indexed = codes_set_string(copy.h, "packingType", "grid_simple", &length) == 0;
        long bitmap = 0;
        if (indexed && GetLong(copy.h, "bitmapPresent", &bitmap) && bitmap)
            indexed = codes_set_long(copy.h, "bitmapPresent", 0) == 0;
        indexed = indexed && codes_set_long(copy.h, "bitsPerValue", 24) == 0;
        if (indexed) {
            for (size_t k = 0; k < count; ++k) order[k] = static_cast<double>(k);
            indexed = codes_set_double_array(copy.h, "values", order.data(), count) == 0 &&
                      codes_grib_get_data(copy.h, lats.data(), lons.data(), order.data()) == 0;
        }
    }
    if (indexed) {
        std::vector<char> seen(count, 0);
        for (size_t k = 0; k < count && indexed; ++k) {
            const double m = std::round(order[k]);
            indexed = m >= 0 && m < static_cast<double>(count) && !seen[static_cast<size_t>(m)];
            if (indexed) seen[static_cast<size_t>(m)] = 1;
        }
    }
    g->lat.resize(count);
    g->lon.resize(count);
    if (indexed) {
        for (size_t k = 0; k < count; ++k) {
            const auto m = static_cast<size_t>(std::round(order[k]));
            g->lat[m] = static_cast<float>(lats[k]);
            g->lon[m] = static_cast<float>(lons[k]);
        }
        return {};
    }
    // The copy could not be made: the message itself, its points taken in the order of its data.
    std::vector<double> values(count);
    const int err = codes_grib_get_data(h, lats.data(), lons.data(), values.data());
    if (err != 0) return codes_get_error_message(err);
    for (size_t k = 0; k < count; ++k) {
        g->lat[k] = static_cast<float>(lats[k]);
        g->lon[k] = static_cast<float>(lons[k]);
    }
    return {};
}

// The message's grid: its points and rows. Empty text when it is usable, else why not, as the end
// of a sentence ("..., which ...").
std::string MakeGeometry(codes_handle* h, size_t count, std::shared_ptr<TGribGeometry>* out)
{
    auto g = std::make_shared<TGribGeometry>();
    g->type = GetString(h, "gridType");
    if (IsSpectral(g->type)) return "which holds coefficients, not values at points";
    if (g->type == "unstructured_grid") return "whose points are not in the file";

    // The rows: a plain grid's Ni by Nj (Nx by Ny), or a reduced grid's points per latitude.
    long ni = 0, nj = 0, iNeg = 0, jPos = 0, jCons = 0;
    const bool sized = (GetCount(h, "Ni", &ni) || GetCount(h, "Nx", &ni)) && (GetCount(h, "Nj", &nj) || GetCount(h, "Ny", &nj));
    GetLong(h, "iScansNegatively", &iNeg);
    GetLong(h, "jScansPositively", &jPos);
    GetLong(h, "jPointsAreConsecutive", &jCons);
    std::vector<long> pl;
    size_t rows = 0;
    if (codes_is_defined(h, "pl") && codes_get_size(h, "pl", &rows) == 0 && rows > 0 && rows <= count) {
        pl.resize(rows);
        if (codes_get_long_array(h, "pl", pl.data(), &rows) != 0) pl.clear();
    }
    if (sized && ni > 0 && nj > 0 && static_cast<size_t>(ni) * static_cast<size_t>(nj) == count && pl.empty()) {
        const long runs = jCons ? ni : nj, length = jCons ? nj : ni;
        for (long r = 0; r <= runs; ++r) g->rowStart.push_back(static_cast<int64_t>(r) * length);
        g->rowAxis = jCons ? (jPos ? 2 : -2) : (iNeg ? -1 : 1);
    } else if (!pl.empty()) {
        int64_t sum = 0;
        for (long n : pl) sum += std::max(0L, n);
        if (sum == static_cast<int64_t>(count)) {
            g->rowStart.push_back(0);
            for (long n : pl)
                if (n > 0) g->rowStart.push_back(g->rowStart.back() + n);
        }
        g->rowAxis = iNeg ? -1 : 1;
    } else {
        return "whose points ecCodes gives without rows";
    }

    if (const std::string why = PlacePoints(h, count, g.get()); !why.empty())
        return "whose points ecCodes cannot place (" + why + ")";
    if (g->rowStart.empty()) {
        // A reduced grid over part of the earth: each row is one latitude.
        if (g->type.find("rotated") != std::string::npos) return "whose rows over part of the earth cannot be followed";
        g->rowStart.push_back(0);
        for (size_t k = 1; k < count; ++k)
            if (g->lat[k] != g->lat[k - 1]) g->rowStart.push_back(static_cast<int64_t>(k));
        g->rowStart.push_back(static_cast<int64_t>(count));
    }
    if (!g->Finish()) return "whose points do not make rows of a grid";
    *out = std::move(g);
    return {};
}

// A first pass over the messages' sections, before any value is decoded: the count of messages
// and of the values of the fields the chart shows must stay within the limits. Empty text when
// they do, else why not.
std::string Budget(FILE* file, uint64_t fileBytes, const TGribLimits& limits)
{
    const int64_t budget = std::min<int64_t>(
        limits.maxTotalPoints,
        limits.maxPointsPerGrid + limits.maxPointsPerFileByte * static_cast<int64_t>(std::min<uint64_t>(fileBytes, 1ull << 40)));
    int64_t total = 0;
    for (int32_t messages = 0;;) {
        int err = 0;
        THandle handle{codes_handle_new_from_file(nullptr, file, PRODUCT_GRIB, &err)};
        if (!handle.h) return {};  // the end, or damage the decoding pass names
        if (++messages > limits.maxMessages)
            return "holds more than the " + std::to_string(limits.maxMessages) + " messages a forecast may have.";
        if (FieldOf(GetString(handle.h, "shortName")) < 0) continue;
        size_t count = 0;
        if (codes_get_size(handle.h, "values", &count) != 0) continue;
        total += static_cast<int64_t>(std::min<size_t>(count, 1ull << 40));
        if (total > budget)
            return "holds more grid values than a forecast of its size may have (more than " + std::to_string(budget) +
                   "): it would take too much memory.";
    }
}

}  // namespace

double OleDate(int year, int month, int day, int hour, int minute, int second)
{
    const int64_t days = DaysFromCivil(year, month, day) - DaysFromCivil(1899, 12, 30);
    return static_cast<double>(days) + (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

bool TGribForecast::Empty() const
{
    return std::all_of(fields_.begin(), fields_.end(), [](const auto& steps) { return steps.empty(); });
}

bool TGribForecast::Has(TGribField field) const { return !fields_[static_cast<int>(field)].empty(); }

const std::vector<TGribStep>& TGribForecast::Steps(TGribField field) const { return fields_[static_cast<int>(field)]; }

namespace {

// Between two values at a fraction of the time from the first to the second; directions turn
// the short way round.
double Between(TGribField field, double v0, double v1, double t)
{
    if (field == TGribField::WaveDirection && std::isfinite(v0) && std::isfinite(v1)) {
        const double delta = std::fmod(v1 - v0 + 540.0, 360.0) - 180.0;
        return Wrap360(v0 + delta * t);
    }
    return v0 * (1 - t) + v1 * t;
}

constexpr double kSecond = 1.0 / 86400.0;

// The steps around a time: one when the time is a step's own, none outside the field's time.
std::pair<const TGribStep*, const TGribStep*> StepsAround(const std::vector<TGribStep>& steps, double time)
{
    if (steps.empty() || !std::isfinite(time)) return {nullptr, nullptr};
    if (time < steps.front().time - kSecond || time > steps.back().time + kSecond) return {nullptr, nullptr};
    auto after = std::lower_bound(steps.begin(), steps.end(), time - kSecond,
                                  [](const TGribStep& s, double t) { return s.time < t; });
    if (after == steps.end()) after = steps.end() - 1;
    if (std::abs(after->time - time) <= kSecond || after == steps.begin()) return {&*after, nullptr};
    return {&*(after - 1), &*after};
}

}  // namespace

double TGribForecast::ValueAt(TGribField field, double time, double lat, double lon) const
{
    const auto [before, after] = StepsAround(fields_[static_cast<int>(field)], time);
    if (!before) return kNaN;
    auto at = [&](const TGribStep* s) {
        return field == TGribField::WaveDirection ? s->grid.DirectionAt(lat, lon) : s->grid.ValueAt(lat, lon);
    };
    if (!after) return at(before);
    const double v0 = at(before), v1 = at(after);
    return Between(field, v0, v1, (time - before->time) / (after->time - before->time));
}

std::vector<float> TGribForecast::ValuesOn(TGribField field, double time, const TGribGeometry& grid,
                                           const std::vector<uint8_t>* wanted) const
{
    const auto count = static_cast<size_t>(grid.Count());
    std::vector<float> out(count, std::numeric_limits<float>::quiet_NaN());
    const auto [before, after] = StepsAround(fields_[static_cast<int>(field)], time);
    if (!before) return out;
    auto want = [&](size_t k) { return !wanted || (k < wanted->size() && (*wanted)[k]); };
    auto on = [&](const TGribStep* s) { return s->grid.geometry.get() == &grid && s->grid.values.size() == count; };
    if (on(before) && (!after || on(after))) {
        const double t = after ? (time - before->time) / (after->time - before->time) : 0;
        for (size_t k = 0; k < count; ++k)
            if (want(k))
                out[k] = static_cast<float>(after ? Between(field, before->grid.values[k], after->grid.values[k], t)
                                                  : before->grid.values[k]);
        return out;
    }
    for (size_t k = 0; k < count; ++k)
        if (want(k)) out[k] = static_cast<float>(ValueAt(field, time, grid.lat[k], grid.lon[k]));
    return out;
}

std::string TGribForecast::FileProblem(const std::string& path, const TGribLimits& limits)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return "cannot be read: " + ec.message() + ".";
    if (size > limits.maxFileBytes)
        return "is larger than the " + std::to_string(limits.maxFileBytes >> 20) + " MB a forecast may have.";
    if (size == 0) return "is empty.";
    return {};
}

bool TGribForecast::Load(const std::string& path, const TGribLimits& limits)
{
    for (auto& steps : fields_) steps.clear();
    start_ = finish_ = 0;
    error_.clear();
    reason_.clear();
    auto fail = [&](std::string reason) {
        for (auto& steps : fields_) steps.clear();
        start_ = finish_ = 0;
        reason_ = std::move(reason);
        error_ = "The forecast file " + path + " " + reason_;
        return false;
    };

    if (std::string why = FileProblem(path, limits); !why.empty()) return fail(std::move(why));
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);

    TFile file{std::fopen(path.c_str(), "rb")};
    if (!file.f) return fail("cannot be opened.");
    if (std::string why = Budget(file.f, size, limits); !why.empty()) return fail(std::move(why));
    std::rewind(file.f);

    // Grids are shared by the messages that lie on them: one look-up of the points per grid.
    std::map<std::string, std::shared_ptr<const TGribGeometry>> grids;
    std::map<std::string, std::string> unusable;  // grid -> why not
    std::string firstSkipped;                     // the first field passed over for its grid
    std::set<std::string> otherNames;             // fields the chart does not show
    std::vector<std::pair<int, double>> alongGrid;  // vector components given along the grid's axes
    int32_t messages = 0;
    for (;;) {
        int err = 0;
        THandle handle{codes_handle_new_from_file(nullptr, file.f, PRODUCT_GRIB, &err)};
        if (!handle.h) {
            if (err != 0)
                return fail("has a damaged message (number " + std::to_string(messages + 1) +
                            "): " + codes_get_error_message(err) + ".");
            break;  // end of file
        }
        if (++messages > limits.maxMessages)
            return fail("holds more than the " + std::to_string(limits.maxMessages) + " messages a forecast may have.");
        codes_handle* h = handle.h;
        const std::string message = "message " + std::to_string(messages);

        const std::string shortName = GetString(h, "shortName");
        const int field = FieldOf(shortName);
        if (field < 0) {
            if (otherNames.size() < 8) otherNames.insert(shortName.empty() || shortName == "unknown" ? "unknown" : shortName);
            continue;
        }

        size_t count = 0;
        if (codes_get_size(h, "values", &count) != 0 || count == 0)
            return fail("has a damaged " + message + ": its values cannot be read.");
        if (static_cast<int64_t>(count) > limits.maxPointsPerGrid)
            return fail("has a grid of " + std::to_string(count) + " points (" + message + "), more than the " +
                        std::to_string(limits.maxPointsPerGrid) + " a forecast may have.");
        long points = 0;
        if (GetLong(h, "numberOfDataPoints", &points) && points != static_cast<long>(count))
            return fail("has a damaged " + message + ": its values do not fill its grid.");

        const std::string gridType = GetString(h, "gridType");
        std::string key = gridType + "/" + std::to_string(count) + "/" + GetString(h, "md5GridSection");
        std::shared_ptr<const TGribGeometry> geometry;
        if (auto at = grids.find(key); at != grids.end()) {
            geometry = at->second;
        } else if (!unusable.count(key)) {
            std::shared_ptr<TGribGeometry> made;
            const std::string why = MakeGeometry(h, count, &made);
            if (why.empty()) geometry = grids[key] = made;
            else unusable[key] = why;
        }
        if (!geometry) {
            if (firstSkipped.empty())
                firstSkipped = std::string("its ") + FieldWords(field) + " (" + shortName + ") lies on " +
                               GridWords(gridType) + ", " + unusable[key];
            continue;
        }

        std::vector<double> raw(count);
        size_t got = count;
        if (codes_get_double_array(h, "values", raw.data(), &got) != 0 || got != count)
            return fail("has a damaged " + message + ": its values cannot be read.");
        // Points without a value: marked by the bitmap, or by the packing's own missing values.
        long bitmap = 0, managed = 0;
        double missing = 9999;
        GetLong(h, "bitmapPresent", &bitmap);
        GetLong(h, "missingValueManagementUsed", &managed);
        GetDouble(h, "missingValue", &missing);
        const bool marked = bitmap != 0 || managed != 0;

        double scale = 1.0;
        if (field == static_cast<int>(TGribField::Precipitation)) {
            // A rate in kg m-2 s-1 becomes mm/h; an accumulation in mm becomes its mean rate over
            // the accumulation period.
            if (shortName == "prate") {
                scale = 3600.0;
            } else {
                long startStep = 0, endStep = 0;
                GetLong(h, "startStep", &startStep);
                GetLong(h, "endStep", &endStep);
                const double hours = static_cast<double>(endStep - startStep);
                scale = hours > 0 ? 1.0 / hours : 1.0;
            }
        }
        TGribGrid grid;
        grid.geometry = geometry;
        grid.values.resize(count);
        for (size_t k = 0; k < count; ++k) {
            const double v = raw[k];
            grid.values[k] = (marked && v == missing) || !std::isfinite(v) ? std::numeric_limits<float>::quiet_NaN()
                                                                           : static_cast<float>(v * scale);
        }

        long date = 0, time = 0;
        if (!GetLong(h, "validityDate", &date) || !GetLong(h, "validityTime", &time))
            return fail("has a " + message + " without its forecast time.");
        const int year = static_cast<int>(date / 10000), month = static_cast<int>(date / 100 % 100),
                  day = static_cast<int>(date % 100);
        if (year < 1900 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || time < 0 || time > 2359 ||
            time % 100 > 59)
            return fail("has a " + message + " with an impossible date (" + std::to_string(date) + " " +
                        std::to_string(time) + ").");
        TGribStep step{OleDate(year, month, day, static_cast<int>(time / 100), static_cast<int>(time % 100)),
                       std::move(grid)};
        long relative = 0;
        const bool component = field == static_cast<int>(TGribField::WindU) || field == static_cast<int>(TGribField::WindV) ||
                               field == static_cast<int>(TGribField::CurrentU) ||
                               field == static_cast<int>(TGribField::CurrentV);
        if (component && GetLong(h, "uvRelativeToGrid", &relative) && relative) alongGrid.emplace_back(field, step.time);
        auto& steps = fields_[field];
        auto at = std::lower_bound(steps.begin(), steps.end(), step.time,
                                   [](const TGribStep& s, double t) { return s.time < t; });
        if (at != steps.end() && std::abs(at->time - step.time) < 1e-7) {
            *at = std::move(step);  // the same time again: the later message counts
        } else {
            if (static_cast<int32_t>(steps.size()) >= limits.maxStepsPerField)
                return fail("holds more than the " + std::to_string(limits.maxStepsPerField) +
                            " forecast times a field may have.");
            steps.insert(at, std::move(step));
        }
    }
    if (messages == 0) return fail("holds no GRIB message: it is not a forecast file.");

    // Winds and currents given along the grid's own axes turn to east and north, the two
    // components of a time together; one without its partner is of no use.
    auto stepAt = [this](int field, double time) -> TGribStep* {
        for (TGribStep& s : fields_[field])
            if (std::abs(s.time - time) < 1e-7) return &s;
        return nullptr;
    };
    std::set<std::pair<int, double>> dropped;
    std::map<const TGribGeometry*, std::vector<std::pair<float, float>>> axes;  // cos, sin of each point's x axis
    for (const auto& [field, time] : alongGrid) {
        if (field != static_cast<int>(TGribField::WindU) && field != static_cast<int>(TGribField::CurrentU)) continue;
        TGribStep* u = stepAt(field, time);
        TGribStep* v = stepAt(field + 1, time);
        const bool paired = u && v && u->grid.geometry == v->grid.geometry &&
                            std::find(alongGrid.begin(), alongGrid.end(), std::make_pair(field + 1, time)) != alongGrid.end();
        if (!paired) {
            dropped.insert({field, time});
            dropped.insert({field + 1, time});
            continue;
        }
        const TGribGeometry& g = *u->grid.geometry;
        auto& axis = axes[&g];
        if (axis.empty()) {
            axis.resize(static_cast<size_t>(g.Count()));
            for (int64_t k = 0; k < g.Count(); ++k) {
                const double a = g.XAxisAngle(k);
                axis[static_cast<size_t>(k)] = {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
            }
        }
        for (size_t k = 0; k < axis.size(); ++k) {
            const double x = u->grid.values[k], y = v->grid.values[k];
            const auto [c, s] = axis[k];
            u->grid.values[k] = static_cast<float>(x * c - y * s);
            v->grid.values[k] = static_cast<float>(x * s + y * c);
        }
    }
    for (const auto& [field, time] : alongGrid)
        if (field == static_cast<int>(TGribField::WindV) || field == static_cast<int>(TGribField::CurrentV))
            if (std::find(alongGrid.begin(), alongGrid.end(), std::make_pair(field - 1, time)) == alongGrid.end())
                dropped.insert({field, time});
    for (const auto& [field, time] : dropped)
        std::erase_if(fields_[field], [time](const TGribStep& s) { return std::abs(s.time - time) < 1e-7; });

    if (Empty()) {
        if (!firstSkipped.empty()) return fail("cannot be shown: " + firstSkipped + ".");
        if (!dropped.empty()) return fail("cannot be shown: its wind or current lacks one of its two components.");
        std::string held;
        for (const std::string& name : otherNames) held += (held.empty() ? "" : ", ") + name;
        return fail("holds no field the chart shows (pressure, wind, temperature, current, waves or precipitation at "
                    "the surface); it holds " + (held.empty() ? std::string("nothing else") : held) + ".");
    }
    bool first = true;
    for (const auto& steps : fields_) {
        if (steps.empty()) continue;
        start_ = first ? steps.front().time : std::min(start_, steps.front().time);
        finish_ = first ? steps.back().time : std::max(finish_, steps.back().time);
        first = false;
    }
    return true;
}
