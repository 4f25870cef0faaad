// The tides database over libtcd: station lists and harmonic predictions.
#include "platform/chartengine/Tides.h"

#include <tcd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>

namespace {

// Turns the degrees used for speeds, equilibrium arguments and epochs into the radians std::cos
// takes.
constexpr double kPi = 3.14159265358979323846;

// libtcd keeps one open file in global state.
std::mutex& TcdMutex()
{
    // Built on the first call, so it exists before the first use of libtcd whatever the order of
    // static initialisation.
    static std::mutex m;
    return m;
}

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int y, int m, int d)
{
    // January and February count as months 10 and 11 of the year before, which puts the leap day
    // last. 1970-01-01 becomes year 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 +
    // 135080 - 719468 gives 0.
    y -= m <= 2;
    // Integer division rounds toward zero, so negative years are shifted by 399 first to land in
    // the era below, keeping yoe within 0..399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, keeping just the UTC year; Height uses it to pick the yearly
// factors.
int YearOf(int64_t unixSeconds)
{
    // Rounds down for times before 1970: -1 second is day -1, not day 0, and so falls in 1969.
    int64_t days = unixSeconds / 86400 - (unixSeconds % 86400 < 0 ? 1 : 0);
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // Undoes the March-based year: January and February belong to the following civil year.
    return static_cast<int>(yoe + era * 400 + (month <= 2));
}

// "HHMM" encoded offsets (hours * 100 + minutes, signed) to hours.
double EncodedHours(int32_t v)
{
    // The sign is set aside so that hours and minutes are split from a positive number and carry
    // it together: -330 gives 3 + 30 / 60 = 3.5, then -3.5.
    const int32_t a = std::abs(v);
    const double h = a / 100 + (a % 100) / 60.0;
    return v < 0 ? -h : h;
}

// The constituent tables of one file.
struct TideFile {
    // First year of the yearly columns below; Height turns a calendar year into a column by
    // subtracting it.
    int32_t startYear = 0;
    int32_t years = 0;
    std::vector<double> speeds;                   // degrees per hour
    // An inner list may be empty when the file gave no values for that constituent. Height then
    // takes 0 degrees here and 1 for the node factor. Both outer lists have one entry per speed.
    std::vector<std::vector<float>> equilibrium;  // [constituent][year], degrees
    std::vector<std::vector<float>> nodeFactor;
};

// One cosine term of the prediction. The index selects the speed and yearly factors in the
// station's TideFile, so it has meaning only together with that file.
struct Constituent {
    int32_t index;
    double amplitude;  // metres
    double epoch;      // degrees
};

// What is needed to predict one station, with levels already converted to metres. It is shared as
// const between the cache and the ports, so whatever a caller may change belongs in
// HarmonicTidePort.
struct StationData {
    std::shared_ptr<const TideFile> file;
    std::string name;
    std::string zone;     // "Europe/Oslo"; empty for none or UTC
    double datum = 0;     // metres
    // Hours to add to port time to get UTC, the opposite sign of the usual zone offset: a port one
    // hour ahead of UTC has -1.
    double hourOffset = 0;
    std::vector<Constituent> constituents;
    // Subordinate stations: the reference's constants with these corrections.
    double timeAddHours = 0;
    // Height multiplies the whole level, datum included, before adding levelAdd: 2.0 m with 0.8
    // and 0.1 m gives 1.7 m. The defaults leave a reference station unchanged.
    double levelMultiply = 1;
    double levelAdd = 0;
};

// A port holds shared constants plus its own hour offset and one calculated day. CalculateDay must
// succeed before the step heights or extremes can be read; HeightAt predicts directly and needs no
// prior call. There is no lock around the calculated heights.
class HarmonicTidePort : public ITidesPort {
public:
    // The offset is read from data_, not from the parameter, which has already been moved from by
    // then.
    explicit HarmonicTidePort(std::shared_ptr<const StationData> data)
        : data_(std::move(data)), hourOffset_(data_->hourOffset)
    {
    }

    HRESULT CalculateDay(double stepHours, const TideDate& date) override
    {
        // The step test is written as a negation so that NaN is refused too. A refused call leaves
        // the previously calculated day in place.
        if (!(stepHours > 0 && stepHours <= 24) || date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31 ||
            date.year < 1900 || date.year > 2200)
            return E_INVALIDARG;
        // Counts both midnights: a step of 1 hour gives 25 heights, and a step of 5 gives 5,
        // ending at 20:00. The small tolerance keeps the last step when the division falls just
        // short of a whole number.
        const int steps = static_cast<int>(std::floor(24.0 / stepHours + 1e-9)) + 1;
        // Port midnight in UTC: port time = UTC - offset.
        const double start = DaysFromCivil(date.year, date.month, date.day) * 86400.0 + hourOffset_ * 3600.0;
        heights_.clear();
        // The time is computed from the start for each step rather than summed, so rounding errors
        // do not build up over the day.
        for (int i = 0; i < steps; ++i)
            heights_.push_back(Height(start + i * stepHours * 3600.0));
        return S_OK;
    }
    HRESULT GetStepCount(int32_t* count) const override
    {
        if (!count)
            return E_POINTER;
        *count = static_cast<int32_t>(heights_.size());
        return S_OK;
    }
    HRESULT GetHighest(double* height, int32_t* index) const override { return Extreme(height, index, true); }
    HRESULT GetLowest(double* height, int32_t* index) const override { return Extreme(height, index, false); }
    HRESULT GetHeight(int32_t index, double* height) const override
    {
        if (!height)
            return E_POINTER;
        // An index is valid up to the step count minus one; before the first successful
        // CalculateDay there is no valid index.
        if (index < 0 || static_cast<size_t>(index) >= heights_.size())
            return E_INVALIDARG;
        *height = heights_[index];
        return S_OK;
    }
    HRESULT GetHourOffset(double* hours) const override
    {
        if (!hours)
            return E_POINTER;
        *hours = hourOffset_;
        return S_OK;
    }
    HRESULT SetHourOffset(double hours) override
    {
        if (!std::isfinite(hours) || std::fabs(hours) > 24)
            return E_INVALIDARG;
        // Takes effect at the next CalculateDay. Heights already calculated keep the midnight they
        // were made with, and HeightAt is unaffected because it takes UTC.
        hourOffset_ = hours;
        return S_OK;
    }
    HRESULT get_TimeZone(std::string* zone) const override
    {
        if (!zone)
            return E_POINTER;
        *zone = data_->zone;
        return S_OK;
    }
    HRESULT HeightAt(int64_t unixSeconds, double* height) const override
    {
        if (!height)
            return E_POINTER;
        *height = Height(static_cast<double>(unixSeconds));
        return S_OK;
    }
    HRESULT get_PortName(std::string* name) const override
    {
        if (!name)
            return E_POINTER;
        *name = data_->name;
        return S_OK;
    }

private:
    // Sums the datum and one cosine per constituent at a UTC time, then applies the subordinate
    // corrections. A term of 30 degrees per hour with equilibrium 0 and epoch 60 peaks 2 hours
    // into the year.
    double Height(double unixSeconds) const
    {
        const StationData& s = *data_;
        const TideFile& f = *s.file;
        // A subordinate tide runs later than its reference by timeAddHours, so its level now is
        // the reference's level that much earlier. The year is taken from this shifted time as
        // well.
        const double t = unixSeconds - s.timeAddHours * 3600.0;
        const int year = YearOf(static_cast<int64_t>(std::floor(t)));
        // Years outside the file's table use its first or last column, so the prediction goes on
        // with approximate factors. The inner max keeps the clamp range valid when the file has
        // zero years.
        const int y = std::clamp(year - f.startYear, 0, std::max(0, f.years - 1));
        // Phases count from the start of the UTC year, matching equilibrium arguments given per
        // year. The real year is used here even when the column was clamped.
        const double hours = (t - DaysFromCivil(year, 1, 1) * 86400.0) / 3600.0;
        double h = s.datum;
        for (const Constituent& c : s.constituents) {
            const double node = f.nodeFactor[c.index].empty() ? 1.0 : f.nodeFactor[c.index][y];
            const double eq = f.equilibrium[c.index].empty() ? 0.0 : f.equilibrium[c.index][y];
            h += c.amplitude * node * std::cos((f.speeds[c.index] * hours + eq - c.epoch) * kPi / 180.0);
        }
        return h * s.levelMultiply + s.levelAdd;
    }
    // Shared by GetHighest and GetLowest. Both outputs are required, and the index is a step
    // number that GetHeight accepts.
    HRESULT Extreme(double* height, int32_t* index, bool highest) const
    {
        if (!height || !index)
            return E_POINTER;
        // No day has been calculated yet, so there is no height to report.
        if (heights_.empty())
            return E_FAIL;
        size_t best = 0;
        // The strict comparison keeps the earliest step when several heights are equal.
        for (size_t i = 1; i < heights_.size(); ++i)
            if (highest ? heights_[i] > heights_[best] : heights_[i] < heights_[best])
                best = i;
        *height = heights_[best];
        *index = static_cast<int32_t>(best);
        return S_OK;
    }
    std::shared_ptr<const StationData> data_;
    double hourOffset_ = 0;
    std::vector<double> heights_;
};

// libtcd cannot recover from a file it fails to open (the next open or close aborts the program),
// so a file is handed to it only when its text header is one libtcd wrote and the file is as
// long as the header says.
bool LooksLikeTideFile(const std::filesystem::path& path, std::string* reason)
{
    // A closed list: a single header line with a key outside it rejects the file.
    static const std::set<std::string> keys = {
        "AMPLITUDE BITS", "AMPLITUDE SCALE", "CONFIDENCE VALUE BITS", "CONSTITUENT BITS", "CONSTITUENT SIZE",
        "CONSTITUENTS", "COUNTRIES", "COUNTRY BITS", "COUNTRY SIZE", "DATE BITS", "DATUM BITS", "DATUM OFFSET BITS",
        "DATUM OFFSET SCALE", "DATUM SIZE", "DATUM TYPES", "DIRECTION BITS", "DIRECTION UNIT BITS",
        "DIRECTION UNIT SIZE", "DIRECTION UNIT TYPES", "END OF FILE", "EPOCH BITS", "EPOCH SCALE", "EQUILIBRIUM BITS",
        "EQUILIBRIUM OFFSET", "EQUILIBRIUM SCALE", "HEADER SIZE", "LAST MODIFIED", "LATITUDE BITS", "LATITUDE SCALE",
        "LEGALESE BITS", "LEGALESE SIZE", "LEGALESE TYPES", "LEVEL ADD BITS", "LEVEL ADD SCALE", "LEVEL MULTIPLY BITS",
        "LEVEL MULTIPLY SCALE", "LEVEL UNIT BITS", "LEVEL UNIT SIZE", "LEVEL UNIT TYPES", "LONGITUDE BITS",
        "LONGITUDE SCALE", "MAJOR REV", "MINOR REV", "MONTHS ON STATION BITS", "NODE BITS", "NODE OFFSET", "NODE SCALE",
        "NUMBER OF RECORDS", "NUMBER OF YEARS", "RECORD SIZE BITS", "RECORD TYPE BITS", "RESTRICTION BITS",
        "RESTRICTION SIZE", "RESTRICTION TYPES", "SPEED BITS", "SPEED OFFSET", "SPEED SCALE", "START YEAR",
        "STATION BITS", "TIME BITS", "TZFILE BITS", "TZFILE SIZE", "TZFILES", "VERSION", "PEDIGREE BITS",
        "PEDIGREE SIZE", "PEDIGREE TYPES"};
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    // Binary mode keeps line ends and byte counts as they are on disk.
    std::ifstream in(path, std::ios::binary);
    if (ec || !in) {
        *reason = "cannot read";
        return false;
    }
    // The header must end within the first 64 KiB; otherwise the end marker is not found and the
    // file is refused as incomplete.
    std::string text(65536, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    std::map<std::string, std::string> values;
    size_t pos = 0;
    bool ended = false;
    while (pos < text.size()) {
        // A last piece without a line end is ignored, since it may have been cut by the read
        // limit.
        const size_t eol = text.find('\n', pos);
        if (eol == std::string::npos)
            break;
        const std::string line = text.substr(pos, eol - pos);
        pos = eol + 1;
        if (line == "[END OF ASCII HEADER DATA]") {
            ended = true;
            break;
        }
        // For "[HEADER SIZE] = 4096" the bracket closes at 12, so the key is the 11 characters
        // from 1 and the value starts at 16.
        const size_t close = line.find("] = ");
        if (line.empty() || line[0] != '[' || close == std::string::npos || !keys.count(line.substr(1, close - 1))) {
            *reason = "not a tide file header";
            return false;
        }
        values[line.substr(1, close - 1)] = line.substr(close + 4);
    }
    auto number = [&](const char* key, long long* v) {
        auto it = values.find(key);
        if (it == values.end())
            return false;
        char* end = nullptr;
        *v = std::strtoll(it->second.c_str(), &end, 10);
        // Text left over after the digits makes the value invalid, so "12x" is refused rather than
        // read as 12.
        return end && *end == 0;
    };
    long long headerSize = 0, endOfFile = 0, records = 0;
    if (!ended || !number("HEADER SIZE", &headerSize) || !number("NUMBER OF RECORDS", &records) ||
        !values.count("VERSION")) {
        *reason = "incomplete tide file header";
        return false;
    }
    // Bit widths must lie in 0..32. Starting from -1 and testing the result of number() first
    // means an unreadable width is refused as well.
    for (const auto& [key, value] : values)
        if (key.size() > 5 && key.compare(key.size() - 5, 5, " BITS") == 0) {
            long long bits = -1;
            if (!number(key.c_str(), &bits) || bits < 0 || bits > 32) {
                *reason = "bad field width " + key;
                return false;
            }
        }
    // The lower bound is tested before the cast, so a negative header size cannot wrap into a huge
    // unsigned one. END OF FILE is compared with the real size when the header states it as a
    // number.
    if (headerSize < 64 || static_cast<uintmax_t>(headerSize) > size || records < 0 ||
        (number("END OF FILE", &endOfFile) && static_cast<uintmax_t>(endOfFile) != size)) {
        *reason = "the file is shorter or longer than its header says";
        return false;
    }
    return true;
}

// A time zone name from the tide data (":Europe/Oslo"), kept only when it is a plain zone name
// other than UTC: it is later looked up in the system's zone database.
std::string ZoneName(const char* tzfile)
{
    if (!tzfile)
        return {};
    std::string z(tzfile, strnlen(tzfile, 64));
    if (!z.empty() && z[0] == ':')
        z.erase(0, 1);
    // Tested after the colon is removed, so ":UTC" also gives an empty name. Absolute paths and
    // ".." are refused because the name may be used as a path below the zone database.
    if (z.empty() || z == "UTC" || z == "GMT" || z.find("..") != std::string::npos || z[0] == '/')
        return {};
    for (unsigned char c : z)
        if (!std::isalnum(c) && c != '/' && c != '_' && c != '-' && c != '+')
            return {};
    return z;
}

// Gives the factor to metres, or 0 for a unit that is not a known length. ReadStation uses that 0
// to reject a station.
double UnitsToMetres(const char* units)
{
    if (!units)
        return 0;
    if (!std::strcmp(units, "feet"))
        return 0.3048;
    if (!std::strcmp(units, "meters") || !std::strcmp(units, "metres"))
        return 1.0;
    return 0;  // knots and the like: a current station, not a tide
}

// Opens a file with libtcd after checking it; the caller holds TcdMutex() and closes it again, so
// libtcd's single global file never outlives one call (nor meets a writer's).
bool OpenTcd(const std::filesystem::path& path, std::string* problem)
{
    std::string why;
    if (!LooksLikeTideFile(path, &why)) {
        *problem = path.string() + ": " + why;
        return false;
    }
    // A local copy, because open_tide_db takes a writable char pointer.
    std::string name = path.string();
    if (!open_tide_db(name.data())) {
        *problem = "cannot read tide file " + path.string();
        return false;
    }
    return true;
}

// Create it only after OpenTcd has succeeded, and after taking the lock: locals are destroyed in
// reverse order, so the file is closed while TcdMutex() is still held.
struct CloseTcd {
    ~CloseTcd() { close_tide_db(); }
};

// The station list of one file (names and places only; the constants are read per port). Current
// stations, which xtide's files name "... Current", are not tide stations.
bool ReadStationList(const std::filesystem::path& path, std::vector<TideStation>& stations,
                     std::vector<std::shared_ptr<const TideFile>>& files, std::string* problem)
{
    // Held for the whole read, since each libtcd call below works on the one global open file.
    std::lock_guard lock(TcdMutex());
    if (!OpenTcd(path, problem))
        return false;
    CloseTcd closer;
    const DB_HEADER_PUBLIC header = get_tide_db_header();
    // One table is shared by the stations of this file and stays alive as long as a station's data
    // refers to it.
    auto file = std::make_shared<TideFile>();
    file->startYear = header.start_year;
    file->years = static_cast<int32_t>(std::min<uint32_t>(header.number_of_years, 1000));
    const uint32_t constituents = std::min<uint32_t>(header.constituents, MAX_CONSTITUENTS);
    for (uint32_t c = 0; c < constituents; ++c) {
        file->speeds.push_back(get_speed(static_cast<NV_INT32>(c)));
        const NV_FLOAT32* eq = get_equilibriums(static_cast<NV_INT32>(c));
        const NV_FLOAT32* nf = get_node_factors(static_cast<NV_INT32>(c));
        // The arrays belong to libtcd, so they are copied before closer closes the file.
        file->equilibrium.emplace_back(eq ? std::vector<float>(eq, eq + file->years) : std::vector<float>());
        file->nodeFactor.emplace_back(nf ? std::vector<float>(nf, nf + file->years) : std::vector<float>());
    }
    for (uint32_t i = 0; i < header.number_of_records; ++i) {
        TIDE_STATION_HEADER h;
        if (!get_partial_tide_record(static_cast<NV_INT32>(i), &h))
            continue;
        const std::string name(h.name, strnlen(h.name, ONELINER_LENGTH));
        if (name.find("Current") != std::string::npos || !std::isfinite(h.latitude) || !std::isfinite(h.longitude) ||
            std::fabs(h.latitude) > 90 || std::fabs(h.longitude) > 180)
            continue;
        // The two lists grow together, so one index finds both a station and its tables; GetPort
        // relies on this. The record number is kept for the later full read.
        stations.push_back({h.latitude, h.longitude, name, path, static_cast<int32_t>(i)});
        files.push_back(file);
    }
    return true;
}

// One station's constants (a subordinate station's from its reference, with its corrections).
std::shared_ptr<const StationData> ReadStation(const TideStation& station, std::shared_ptr<const TideFile> file)
{
    std::lock_guard lock(TcdMutex());
    std::string problem;
    if (!OpenTcd(station.file, &problem))
        return nullptr;
    CloseTcd closer;
    auto rec = std::make_unique<TIDE_RECORD>();
    if (read_tide_record(station.record, rec.get()) < 0)
        return nullptr;
    auto s = std::make_shared<StationData>();
    s->file = file;
    s->name = station.name;
    // Points at the record that supplies the constants: the station itself, or refRec for a
    // subordinate one. Both records live until the function returns.
    const TIDE_RECORD* ref = rec.get();
    auto refRec = std::make_unique<TIDE_RECORD>();
    if (rec->header.record_type == SUBORDINATE_STATION) {
        // The reference must itself be a reference station, so corrections are one level deep and
        // cannot form a chain or a loop.
        if (rec->header.reference_station < 0 || read_tide_record(rec->header.reference_station, refRec.get()) < 0 ||
            refRec->header.record_type != REFERENCE_STATION)
            return nullptr;
        ref = refRec.get();
        const double unit = UnitsToMetres(get_level_units(rec->level_units));
        // One mean correction for highs and lows: the graph is an estimate anyway.
        s->timeAddHours = (EncodedHours(rec->min_time_add) + EncodedHours(rec->max_time_add)) / 2;
        const double mul = (rec->min_level_multiply + rec->max_level_multiply) / 2;
        // A zero, negative or non-finite mean falls back to 1, which leaves the range unscaled
        // instead of flattening or inverting the curve.
        s->levelMultiply = mul > 0 && std::isfinite(mul) ? mul : 1.0;
        const double add = (rec->min_level_add + rec->max_level_add) / 2 * unit;
        s->levelAdd = std::isfinite(add) ? add : 0.0;
    }
    // Amplitudes and datum are in the reference's units, which may differ from those of the
    // subordinate's level corrections above.
    const double unit = UnitsToMetres(get_level_units(ref->level_units));
    if (unit == 0)
        return nullptr;  // a current station after all
    s->datum = ref->datum_offset * unit;
    s->hourOffset = -EncodedHours(ref->zone_offset);
    // The zone name comes from the station's own record, while the numeric offset comes from the
    // reference.
    s->zone = ZoneName(get_tzfile(rec->header.tzfile));
    // Keeps each index inside both the file's tables and the record's fixed arrays, so Height can
    // index without checking.
    const size_t n = std::min(file->speeds.size(), static_cast<size_t>(MAX_CONSTITUENTS));
    // Constituents with zero amplitude add nothing and are dropped, which shortens the sum made
    // for each height.
    for (size_t c = 0; c < n; ++c)
        if (ref->amplitude[c] != 0 && std::isfinite(ref->amplitude[c]) && std::isfinite(ref->epoch[c]))
            s->constituents.push_back({static_cast<int32_t>(c), ref->amplitude[c] * unit, ref->epoch[c]});
    return s;
}

}  // namespace

// State behind TidesDatabase: the tables parallel to its station list, and a cache of station
// constants keyed by station index. The mutex guards the cache.
struct TidesDatabaseData {
    std::vector<std::shared_ptr<const TideFile>> files;  // per station
    // Stations read so far: the one-second tide read-out asks for the same port again and again.
    std::mutex mutex;
    // Only successful reads are stored, so a station that failed is tried again on the next
    // request.
    std::map<int32_t, std::shared_ptr<const StationData>> read;
};

// Replaces the station list, problems and cache, so indices from an earlier Open no longer apply.
// Ports already handed out keep their own shared data and go on working.
HRESULT TidesDatabase::Open(const std::filesystem::path& folder)
{
    stations_.clear();
    problems_.clear();
    data_ = std::make_shared<TidesDatabaseData>();
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        std::string ext = e.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        if (e.is_regular_file(ec) && ext == ".tcd")
            files.push_back(e.path());
    }
    // A missing folder or an empty one is a program without tide data, not a failure.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        std::string problem;
        // A file that cannot be opened is noted and skipped, so the stations of the others remain
        // available.
        if (!ReadStationList(f, stations_, data_->files, &problem))
            problems_.push_back(problem);
    }
    return S_OK;
}

HRESULT TidesDatabase::GetStationCount(int32_t* count) const
{
    if (!count)
        return E_POINTER;
    *count = static_cast<int32_t>(stations_.size());
    return S_OK;
}

HRESULT TidesDatabase::GetStation(int32_t index, double* latitude, double* longitude, std::string* name) const
{
    if (!latitude || !longitude || !name)
        return E_POINTER;
    if (index < 0 || static_cast<size_t>(index) >= stations_.size())
        return E_INVALIDARG;
    *latitude = stations_[index].latitude;
    *longitude = stations_[index].longitude;
    *name = stations_[index].name;
    return S_OK;
}

// Makes a new port on each call over cached constants, so callers can calculate different days or
// set offsets without affecting one another.
HRESULT TidesDatabase::GetPort(int32_t index, std::shared_ptr<ITidesPort>* port) const
{
    if (!port)
        return E_POINTER;
    port->reset();
    if (!data_ || index < 0 || static_cast<size_t>(index) >= stations_.size())
        return E_INVALIDARG;
    std::shared_ptr<const StationData> station;
    {
        std::lock_guard lock(data_->mutex);
        auto it = data_->read.find(index);
        if (it != data_->read.end())
            station = it->second;
    }
    if (!station) {
        // Done without holding the cache mutex, so a slow file read does not block requests for
        // cached stations. Two threads may read the same station at once; the later one simply
        // replaces the entry with equal data.
        station = ReadStation(stations_[index], data_->files[index]);
        if (!station)
            return E_FAIL;
        std::lock_guard lock(data_->mutex);
        data_->read[index] = station;
    }
    *port = std::make_shared<HarmonicTidePort>(std::move(station));
    return S_OK;
}
