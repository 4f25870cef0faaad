#include "platform/weather/GribData.h"

#include <eccodes.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include <sys/stat.h>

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
    THandle() = default;
    explicit THandle(codes_handle* handle) : h(handle) {}
    THandle(THandle&& other) noexcept : h(std::exchange(other.h, nullptr)) {}
    THandle& operator=(THandle&& other) noexcept
    {
        std::swap(h, other.h);
        return *this;
    }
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

// An unsigned number of `octets` bytes, most significant first, as GRIB codes its lengths.
uint64_t Octets(const unsigned char* bytes, int octets)
{
    uint64_t value = 0;
    for (int k = 0; k < octets; ++k) value = (value << 8) | bytes[k];
    return value;
}

// The fields of a file, one handle each. A GRIB 2 message may carry several fields: after its
// first it repeats its sections 2 to 7, 3 to 7 or 4 to 7, and each field takes the latest of the
// sections before its data (NCEP's NAM packs a wind's two components so). The fields are cut out
// here rather than by ecCodes' multi-field mode, which keeps its state per file in the context
// every reader shares and trusts the lengths the sections give themselves.
class TFieldReader {
public:
    explicit TFieldReader(FILE* file) : file_(file) {}
    // The next field: empty at the end of the file, or, with Damage() set, at a damaged message.
    THandle Next();
    const std::string& Damage() const { return damage_; }
    // The file's message the last field came from, and that field's place in it (from 1).
    int32_t Message() const { return message_; }
    int32_t Field() const { return field_; }
    bool OneOfSeveral() const { return !cuts_.empty(); }

private:
    struct TSpan {
        size_t at = 0, length = 0;
    };
    using TCut = std::array<TSpan, 8>;  // sections 0 to 7 of one field; length 0: none
    std::string Cut(const unsigned char* bytes, size_t size);
    std::string HeaderDamage();
    std::string LargeGrib1(long at, const unsigned char* header, size_t got, uint64_t left, uint64_t* length,
                           uint64_t* least);

    FILE* file_;
    THandle whole_;          // the message whose fields are being given
    std::vector<TCut> cuts_;  // its fields, when it has more than one
    size_t nextCut_ = 0;
    int32_t message_ = 0, field_ = 0;
    std::string damage_;
};

// The fields of a GRIB 2 message, every section checked to lie inside it and to follow the one
// before it; why not when they do not. A message of any other edition is one field.
std::string TFieldReader::Cut(const unsigned char* bytes, size_t size)
{
    cuts_.clear();
    if (size < 16 || bytes[7] != 2) return {};
    if (size < 20 || std::memcmp(bytes + size - 4, "7777", 4) != 0) return "it does not end where its length says";
    const size_t end = size - 4;
    TCut latest{};
    latest[0] = {0, 16};
    TSpan bitmap;  // the last bitmap given in full, for a field that points back to it
    int previous = 0;
    for (size_t at = 16; at < end;) {
        if (end - at < 5) return "its sections do not fill it";
        const size_t length = Octets(bytes + at, 4);
        const int number = bytes[at + 4];
        if (length < 5 || length > end - at) return "its section " + std::to_string(number) + " does not fit in it";
        // Section 1 once, then per field [2] [3] 4 5 6 7; a later field repeats from 2, 3 or 4.
        const bool follows = previous == 0   ? number == 1
                             : previous == 1 ? number == 2 || number == 3
                             : previous == 7 ? number >= 2 && number <= 4
                                             : number == previous + 1;
        if (!follows) return "its sections are out of order";
        TSpan span{at, length};
        if (number == 6) {
            if (length < 6) return "its section 6 does not fit in it";
            const int indicator = bytes[at + 5];
            if (indicator == 254) {
                if (bitmap.length == 0) return "a field of it refers to a bitmap it does not hold";
                span = bitmap;
            } else if (indicator == 0) {
                bitmap = span;
            }
        }
        latest[static_cast<size_t>(number)] = span;
        if (number == 7) cuts_.push_back(latest);
        previous = number;
        at += length;
    }
    if (previous != 7) return "it ends before the data of its last field";
    if (cuts_.size() == 1) cuts_.clear();  // one field: the message as it stands
    return {};
}

// The length in section 0 of the next message, checked before ecCodes reads it: its reader takes
// the length as it stands, allocates that much and copies the header it has read into it, so a
// length shorter than that header writes past its buffer and a vast one asks for terabytes. Why
// not, or empty (also when no further message starts: ecCodes says so itself). The file is left
// where it was.
std::string TFieldReader::HeaderDamage()
{
    const long start = std::ftell(file_);
    struct stat info {};
    if (start < 0 || ::fstat(::fileno(file_), &info) != 0) return {};
    // ecCodes passes over anything before the next "GRIB".
    std::string why;
    unsigned char window[4] = {0, 0, 0, 0};
    for (int c; (c = std::fgetc(file_)) != EOF;) {
        std::memmove(window, window + 1, 3);
        window[3] = static_cast<unsigned char>(c);
        if (std::memcmp(window, "GRIB", 4) != 0) continue;
        const long at = std::ftell(file_) - 4;
        unsigned char header[16];
        std::memcpy(header, "GRIB", 4);
        const size_t got = std::fread(header + 4, 1, 12, file_);
        const uint64_t left = static_cast<uint64_t>(info.st_size - at);
        uint64_t length = 0, least = 0;
        if (got >= 4 && header[7] == 1) {
            length = Octets(header + 4, 3);
            least = 8 + 4;
            if (length & 0x800000) why = LargeGrib1(at, header, got, left, &length, &least);
        } else if (got == 12 && header[7] == 2) {
            length = Octets(header + 8, 8);
            least = 16 + 4;
        } else {
            break;  // ecCodes refuses any other edition, and a header cut short, in words of its own
        }
        if (why.empty() && length < least)
            why = "its length (" + std::to_string(length) + " bytes) is shorter than its own header";
        else if (why.empty() && length > left)
            why = "it is longer (" + std::to_string(length) + " bytes) than the rest of the file";
        break;
    }
    std::fseek(file_, start, SEEK_SET);
    return why;
}

// A GRIB 1 length with its top bit set. Writers give a message of 8 to 16 MB its length as it
// stands; one over 16 MB gives it in units of 120 bytes, marked by a section 4 length below 120: the
// message is then units x 120 - that length + 4 bytes long (ecCodes' rule, which its writer keeps).
// ecCodes reads the sections up to section 4's length to tell, and copies all it has read into the
// message's buffer: each of those lengths must cover its own octets and lie in the file, and the
// message must hold them. Why not, or empty with the message's length and the least it may be.
std::string TFieldReader::LargeGrib1(long at, const unsigned char* header, size_t got, uint64_t left, uint64_t* length,
                                     uint64_t* least)
{
    if (got < 12) return "it ends inside its own header";
    // Section 1 from octet 9: ecCodes has read 8 of its octets, the flags of sections 2 and 3 last.
    const uint64_t section1 = Octets(header + 8, 3);
    if (section1 < 8) return "its section 1 is shorter than its own header";
    const int flags = header[15];
    uint64_t next = 8 + section1;
    auto lengthAt = [&](uint64_t offset, uint64_t* value) {
        unsigned char octets[3];
        if (offset + 3 > left || std::fseek(file_, at + static_cast<long>(offset), SEEK_SET) != 0 ||
            std::fread(octets, 1, 3, file_) != 3)
            return false;
        *value = Octets(octets, 3);
        return true;
    };
    for (const auto& [flag, number] : {std::pair{0x80, 2}, std::pair{0x40, 3}}) {
        if (!(flags & flag)) continue;
        uint64_t section = 0;
        if (!lengthAt(next, &section)) return "its sections run past the end of the file";
        if (section < 3) return "its section " + std::to_string(number) + " is shorter than its own length";
        next += section;
    }
    uint64_t section4 = 0;
    if (!lengthAt(next, &section4)) return "its sections run past the end of the file";
    if (section4 < 120) {
        const int64_t units = static_cast<int64_t>(*length & 0x7fffff);
        *length = static_cast<uint64_t>(std::max<int64_t>(0, units * 120 - static_cast<int64_t>(section4) + 4));
    }
    *least = next + 3 + 4;
    return {};
}

THandle TFieldReader::Next()
{
    if (nextCut_ < cuts_.size()) {
        // The field as a message of its own: its sections, the end marker, and its length in section 0.
        const TCut& cut = cuts_[nextCut_++];
        ++field_;
        const void* data = nullptr;
        size_t size = 0;
        codes_get_message(whole_.h, &data, &size);
        const auto* bytes = static_cast<const unsigned char*>(data);
        std::string field;
        for (const TSpan& s : cut) field.append(reinterpret_cast<const char*>(bytes) + s.at, s.length);
        field += "7777";
        for (int k = 0; k < 8; ++k) field[8 + k] = static_cast<char>(static_cast<uint64_t>(field.size()) >> (56 - 8 * k));
        THandle h{codes_handle_new_from_message_copy(nullptr, field.data(), field.size())};
        if (!h.h) damage_ = "its field " + std::to_string(field_) + " cannot be read";
        return h;
    }
    cuts_.clear();
    nextCut_ = 0;
    if (std::string why = HeaderDamage(); !why.empty()) {
        ++message_;
        damage_ = std::move(why);
        return {};
    }
    int err = 0;
    whole_ = THandle{codes_handle_new_from_file(nullptr, file_, PRODUCT_GRIB, &err)};
    if (!whole_.h) {
        if (err != 0) {
            ++message_;
            damage_ = codes_get_error_message(err);
        }
        return {};
    }
    ++message_;
    field_ = 0;
    const void* data = nullptr;
    size_t size = 0;
    if (codes_get_message(whole_.h, &data, &size) != 0 || !data) {
        damage_ = "it cannot be read";
        return {};
    }
    if (std::string why = Cut(static_cast<const unsigned char*>(data), size); !why.empty()) {
        damage_ = std::move(why);
        return {};
    }
    if (!cuts_.empty()) return Next();
    field_ = 1;
    return std::move(whole_);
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
        {"htsgw", TGribField::WaveHeight},   {"shww", TGribField::WaveHeight},
        {"mwd", TGribField::WaveDirection},
        {"tp", TGribField::Precipitation},   {"prate", TGribField::Precipitation},
    };
    for (const auto& [name, field] : names)
        if (shortName == name) return static_cast<int>(field);
    return -1;
}

// A value as the field can hold it on the earth, in the unit it is kept in; anything beyond is a
// damaged or mislabelled point and reads as missing (drawn, it would run across the chart). The
// slightly negative rain or wave height that packing leaves is none.
float HeldToRange(int field, double value)
{
    static constexpr double kRange[kGribFieldCount][2] = {
        {50000, 120000},  // pressure, Pa
        {-150, 150},      // wind east, m/s
        {-150, 150},      // wind north
        {150, 350},       // temperature, K
        {-30, 30},        // current east, m/s
        {-30, 30},        // current north
        {0, 50},          // wave height, m
        {0, 360},         // wave direction, degrees
        {0, 500},         // precipitation, mm/h
    };
    const double low = kRange[field][0], high = kRange[field][1];
    if (low == 0 && value < 0 && value > -0.5) return 0.0f;
    return value >= low && value <= high ? static_cast<float>(value) : std::numeric_limits<float>::quiet_NaN();
}

// The height of the wind waves alone (as NOAA's digital forecasts give the sea state): the wave
// height where a file gives no height of wind waves and swell together.
bool WindWavesOnly(const std::string& shortName) { return shortName == "shww"; }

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

// Finer than any forecast grid (ECMWF's finest global one has 2560): more latitudes between a pole
// and the equator is damage, and would make the iterator allocate and compute without end.
constexpr long kMostGaussianParallels = 8000;

// A message whose grid or sections contradict themselves. ecCodes' point iterator and its
// unpacking trust these keys and read or write past their arrays when they do not hold (Ni 0 on
// a reduced grid, one latitude for a grid's first and last rows, a bitmap shorter than the grid),
// so they are checked before it runs. That is not every fault of it: about one in 200 randomly
// damaged files that pass still trips one of its own assertions, which is why a file from outside
// is first read in the checker's process. Why not, as the end of "has a damaged message N: ...", or empty.
std::string GridDamage(codes_handle* h, size_t count)
{
    long ni = 0, nj = 0;
    const bool hasNi = GetCount(h, "Ni", &ni) || GetCount(h, "Nx", &ni);
    const bool hasNj = GetCount(h, "Nj", &nj) || GetCount(h, "Ny", &nj);
    const auto points = static_cast<long>(count);
    size_t rows = 0;
    if (codes_is_defined(h, "pl") && codes_get_size(h, "pl", &rows) == 0 && rows > 0) {
        // Rows of their own lengths: no one length for all, one length per row, and at least as many
        // points in the rows as values (a grid over part of the earth takes part of each row).
        if (hasNi) return "its rows have lengths of their own and one length for all (" + std::to_string(ni) + ")";
        if (hasNj && static_cast<size_t>(nj) != rows) return "its grid has " + std::to_string(nj) + " rows but " +
                                                             std::to_string(rows) + " row lengths";
        std::vector<long> pl(rows);
        if (codes_get_long_array(h, "pl", pl.data(), &rows) != 0) return "its row lengths cannot be read";
        int64_t sum = 0;
        for (long n : pl) {
            if (n < 0) return "a row of its grid has a negative length";
            sum += n;
        }
        if (sum < points) return "its values are more than the points of its rows";
        nj = static_cast<long>(rows);
    } else if (hasNi || hasNj) {
        if (!hasNi || !hasNj || ni <= 0 || nj <= 0) return "its grid has no rows or no points in a row";
        if (ni > points || nj > points || ni * nj != points) return "its values do not fill its grid";
    }
    // A Gaussian grid's iterator first works out all 2N latitudes from pole to pole. A damaged flag
    // can make ecCodes name a reduced one "unknown_PLPresent" while its iterator stays Gaussian.
    if (GetString(h, "gridType").find("_gg") != std::string::npos || (rows > 0 && codes_is_defined(h, "N"))) {
        long n = 0;
        if (!GetLong(h, "N", &n) || n < 1 || n > kMostGaussianParallels || 2 * n < nj)
            return "its Gaussian grid has " + std::to_string(n) + " latitudes between a pole and the equator";
    }
    // The iterator divides by the spans between the corners it is given.
    for (const auto& [key, most] : {std::pair{"latitudeOfFirstGridPointInDegrees", 90.0},
                                    std::pair{"latitudeOfLastGridPointInDegrees", 90.0},
                                    std::pair{"longitudeOfFirstGridPointInDegrees", 720.0},
                                    std::pair{"longitudeOfLastGridPointInDegrees", 720.0}}) {
        int err = 0;
        double value = 0;
        if (codes_is_defined(h, key) && !codes_is_missing(h, key, &err) && err == 0 && GetDouble(h, key, &value) &&
            !(std::fabs(value) <= most + 1e-6))
            return std::string("a corner of its grid lies at ") + (most == 90.0 ? "a latitude" : "a longitude") +
                   " that cannot be";
    }
    double first = 0, last = 0;
    if (nj > 1 && GetDouble(h, "latitudeOfFirstGridPointInDegrees", &first) &&
        GetDouble(h, "latitudeOfLastGridPointInDegrees", &last) && first == last)
        return "the first and last rows of its grid lie on one latitude";

    // The bitmap and the packed values must fit in the sections that hold them.
    long edition = 2, bitmap = 0, section = 0;
    GetLong(h, "edition", &edition);
    GetLong(h, "bitmapPresent", &bitmap);
    if (bitmap && GetLong(h, edition == 1 ? "section3Length" : "section6Length", &section) &&
        section - 6 < (points + 7) / 8)
        return "its bitmap is shorter than its grid";
    long coded = 0, bits = 0;
    if (GetLong(h, "numberOfCodedValues", &coded) && (coded < 0 || coded > points))
        return "it packs more values than its grid has points";
    if (GetString(h, "packingType") == "grid_simple" && GetLong(h, "bitsPerValue", &bits) &&
        GetLong(h, edition == 1 ? "section4Length" : "section7Length", &section)) {
        const long header = edition == 1 ? 11 : 5;
        if (bits < 0 || bits > 64 || (static_cast<int64_t>(coded) * bits + 7) / 8 > section - header)
            return "its packed values are longer than its data section";
    }
    return {};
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
    TFieldReader reader(file);
    for (int32_t messages = 0;;) {
        THandle handle = reader.Next();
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
    // Vector components given along the grid's axes, by field and time: as the last message for
    // that time gives them, for it is the one kept.
    std::set<std::pair<int, double>> alongGrid;
    std::vector<TGribStep> windWaves;             // wave heights of the wind waves alone
    int32_t messages = 0;  // fields, each counted as a message of its own
    TFieldReader reader(file.f);
    for (;;) {
        THandle handle = reader.Next();
        if (!handle.h) {
            if (!reader.Damage().empty())
                return fail("has a damaged message (number " + std::to_string(reader.Message()) + "): " + reader.Damage() +
                            ".");
            break;  // end of file
        }
        if (++messages > limits.maxMessages)
            return fail("holds more than the " + std::to_string(limits.maxMessages) + " messages a forecast may have.");
        codes_handle* h = handle.h;
        std::string message = "message " + std::to_string(reader.Message());
        if (reader.OneOfSeveral()) message += " (its field " + std::to_string(reader.Field()) + ")";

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
        if (const std::string why = GridDamage(h, count); !why.empty())
            return fail("has a damaged " + message + ": " + why + ".");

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
                                                                           : HeldToRange(field, v * scale);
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
        if (component) {
            if (GetLong(h, "uvRelativeToGrid", &relative) && relative) alongGrid.insert({field, step.time});
            else alongGrid.erase({field, step.time});
        }
        auto& steps = WindWavesOnly(shortName) ? windWaves : fields_[field];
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
    if (fields_[static_cast<int>(TGribField::WaveHeight)].empty())
        fields_[static_cast<int>(TGribField::WaveHeight)] = std::move(windWaves);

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
        const bool paired = u && v && u->grid.geometry == v->grid.geometry && alongGrid.count({field + 1, time});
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
            if (!alongGrid.count({field - 1, time})) dropped.insert({field, time});
    // Given east and north too, a component without its partner at its time cannot be drawn.
    for (const int u : {static_cast<int>(TGribField::WindU), static_cast<int>(TGribField::CurrentU)})
        for (const auto& [own, partner] : {std::pair{u, u + 1}, std::pair{u + 1, u}})
            for (const TGribStep& s : fields_[own])
                if (!stepAt(partner, s.time)) dropped.insert({own, s.time});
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
