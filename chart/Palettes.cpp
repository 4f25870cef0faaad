/*
 * Turns palette text into colours, recolours a view's colour table and builds palettes with index
 * maps. ReadPaletteFile fetches one scheme's list, ParseColourList splits it and ParseColourToken
 * reads each token. AdjustViewColours edits a table in place, and MakeViewPalette turns such a
 * table into a palette. Only symb_palette_t keeps state between calls: AddColours appends to its
 * free entries and moves none, so index maps it returned earlier stay valid.
 */
#include "chart/Palettes.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "platform/os/IniFile.h"

const char* const ColourSchemeNames[kColourSchemeCount] = {"Day Bright", "Day Blackback", "Day Whiteback", "Dusk",
                                                           "Night"};

int SchemeOfDaylightIndex(int daylightIndex)
{
    // Items 1 and 2 swap places against the scheme order: item 1 gives scheme 2, "Day Whiteback",
    // and item 2 gives scheme 1, "Day Blackback". The columns of kOverrides follow the box item,
    // so the two numbers must not be mixed.
    static constexpr int kScheme[kColourSchemeCount] = {0, 2, 1, 3, 4};
    if (daylightIndex < 0 || daylightIndex >= kColourSchemeCount) return 0;
    return kScheme[daylightIndex];
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// One decimal field of 1..3 digits, 0..255, at `pos`; moves `pos` past it.
std::optional<uint32_t> ReadByteField(std::string_view s, std::size_t* pos)
{
    std::size_t i = *pos;
    uint32_t value = 0;
    int digits = 0;
    while (i < s.size() && IsDigit(s[i])) {
        // Counting digits first keeps the value at 999 or less; "0012" is refused on its fourth
        // digit although its value would fit.
        if (++digits > 3) return std::nullopt;
        value = value * 10 + static_cast<uint32_t>(s[i] - '0');
        ++i;
    }
    if (digits == 0 || value > 255) return std::nullopt;
    *pos = i;
    return value;
}

std::optional<uint32_t> ParseRgbToken(std::string_view s)  // after "RGB("
{
    std::size_t pos = 0;
    uint32_t field[3];
    for (int f = 0; f < 3; ++f) {
        const auto v = ReadByteField(s, &pos);
        if (!v) return std::nullopt;
        field[f] = *v;
        const char expected = f < 2 ? ',' : ')';
        if (pos >= s.size() || s[pos] != expected) return std::nullopt;
        ++pos;
    }
    // Text after the closing bracket makes the whole token invalid, whereas ParseHexToken just
    // stops at a trailing non-hex character.
    if (pos != s.size()) return std::nullopt;
    // Red lands in the low byte: "10,20,30)" gives 0x0A | 0x14 << 8 | 0x1E << 16 = 0x1E140A.
    return field[0] | field[1] << 8 | field[2] << 16;
}

std::optional<uint32_t> ParseHexToken(std::string_view s)
{
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'X' || s[1] == 'x')) s.remove_prefix(2);
    uint32_t value = 0;
    int digits = 0;
    for (char c : s) {
        const int h = HexValue(c);
        if (h < 0) break;
        // Leading zeros do not count against the size of a colour.
        if (value > 0xFFFFFFu) return std::nullopt;
        // The value is at most 0xFFFFFF here, so the shifted result fits in 28 bits.
        value = value << 4 | static_cast<uint32_t>(h);
        ++digits;
    }
    // Catches a bare "0x" with no digit, and a last digit that pushes the value over: the seventh
    // digit of "1000000" is shifted in after the test in the loop has passed.
    if (digits == 0 || value > 0xFFFFFFu) return std::nullopt;
    return value;
}

}  // namespace

std::optional<uint32_t> ParseColourToken(std::string_view token)
{
    std::string upper(token);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper.starts_with("RGB(")) return ParseRgbToken(std::string_view(upper).substr(4));
    return ParseHexToken(upper);
}

void ParseColourList(std::string_view value, std::vector<tagCMColorEntry>* colours)
{
    value = value.substr(0, kMaxColourListChars);
    std::size_t pos = 0;
    while (pos < value.size()) {
        const std::size_t end = value.find_first_of("; ", pos);
        // A blank ends a token too, so an RGB(...) token must have none inside. Adjacent
        // separators such as "; " give an empty token, which is skipped below.
        const std::string_view token = value.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        if (!token.empty()) {
            if (const auto colour = ParseColourToken(token)) colours->push_back({*colour, 0});
        }
        if (end == std::string_view::npos) break;
        pos = end + 1;
    }
}

int ReadPaletteFile(int scheme, std::string_view section, std::vector<tagCMColorEntry>* colours,
                    int32_t* startIndex, const std::filesystem::path& path)
{
    if (scheme < 0 || scheme >= kColourSchemeCount || path.empty() || colours == nullptr) return 0;
    const IniFile ini(path);
    // "Colors" only decides whether the section counts; its number is not compared with the length
    // of the list. When it is 0, `startIndex` stays unwritten.
    if (ini.ReadInteger(section, "Colors", 0) == 0) return 0;
    const int32_t start = ini.ReadInteger(section, "StartIndex", 0);
    if (startIndex) *startIndex = start;
    const std::string value = ini.ReadString(section, ColourSchemeNames[scheme], "");
    if (value.empty()) return 0;
    ParseColourList(value, colours);
    // Entries already in the vector count as well: 3 before the call and 5 read give 8.
    return static_cast<int>(colours->size());
}

// --- view colours ----------------------------------------------------------------------------------

namespace {

struct TOverride {
    int colour;
    // per day/night box item: {with alternative night colours, without}; {-1,...} = keep
    std::array<std::array<int, 6>, kColourSchemeCount> values;
};

constexpr std::array<int, 6> K{-1, -1, -1, -1, -1, -1};
constexpr std::array<int, 6> One(int r, int g, int b) { return {r, g, b, r, g, b}; }
constexpr std::array<int, 6> Two(int r1, int g1, int b1, int r2, int g2, int b2) { return {r1, g1, b1, r2, g2, b2}; }

// Rows name an index into the colour table, columns the box item. Colour 29 at item 2 becomes
// 45,51,57 with the alternative night colours and 60,68,76 without. An index must stay below
// kViewColourCount, since it is used unchecked.
constexpr TOverride kOverrides[] = {
    {0, {One(255, 255, 255), One(185, 185, 185), K, K, K}},
    {2, {K, K, K, K, One(80, 60, 0)}},
    {5, {K, One(220, 0, 0), One(220, 0, 0), One(130, 0, 0), One(90, 0, 0)}},
    {7, {One(255, 255, 0), K, K, K, K}},
    {14, {One(230, 0, 0), One(220, 0, 0), One(220, 0, 0), One(130, 0, 0), One(90, 0, 0)}},
    {15, {One(0, 178, 8), One(0, 178, 8), K, One(0, 100, 8), One(0, 70, 8)}},
    {16, {One(255, 230, 0), K, K, One(110, 85, 0), One(80, 60, 0)}},
    {21, {One(245, 190, 30), One(187, 142, 9), One(150, 100, 0), One(60, 40, 0), One(40, 20, 0)}},
    {24, {K, One(100, 100, 100), K, One(80, 80, 80), One(110, 55, 0)}},
    {25, {K, K, K, K, One(140, 70, 0)}},
    {26, {K, K, One(150, 150, 150), K, One(70, 25, 0)}},
    {27, {K, K, K, One(80, 80, 80), One(90, 50, 0)}},
    {28, {One(235, 245, 255), One(185, 195, 205), K, K, K}},
    {29, {One(220, 230, 240), One(170, 180, 190), Two(45, 51, 57, 60, 68, 76), Two(23, 22, 21, 20, 25, 30),
          Two(15, 14, 13, 15, 20, 25)}},
    {30, {One(190, 225, 255), One(150, 170, 210), One(80, 95, 125), One(30, 40, 60), One(17, 25, 38)}},
    {31, {One(145, 203, 255), One(120, 150, 200), Two(43, 60, 82, 85, 120, 170), Two(20, 25, 35, 40, 50, 70),
          Two(10, 15, 25, 20, 30, 50)}},
    {32, {One(135, 178, 135), One(70, 140, 90), K, K, K}},
};

}  // namespace

void ApplyChartPresentationOverrides(TColourTable* table, int daylightIndex, bool altNightColours)
{
    if (daylightIndex < 0 || daylightIndex >= kColourSchemeCount) return;
    for (const TOverride& o : kOverrides) {
        const auto& v = o.values[static_cast<std::size_t>(daylightIndex)];
        if (v[0] < 0) continue;
        const std::size_t k = altNightColours ? 0 : 3;
        (*table)[static_cast<std::size_t>(o.colour)] = {static_cast<uint8_t>(v[k]), static_cast<uint8_t>(v[k + 1]),
                                                        static_cast<uint8_t>(v[k + 2])};
    }
}

void ApplySafetyDepthZero(TColourTable* table, int safetyDepth)
{
    if (safetyDepth != 0) return;
    (*table)[24] = (*table)[25];
    (*table)[27] = (*table)[25];
}

void AdjustViewColours(TColourTable* table, const TViewColourSettings& settings)
{
    if (settings.chartPresentation == 1)
        ApplyChartPresentationOverrides(table, settings.daylightIndex, settings.altNightColours);
    // Must follow the overrides, because it copies colour 25 as it then stands. At item 4 the
    // overrides make colours 24, 25 and 27 (110,55,0), (140,70,0) and (90,50,0); with depth 0 all
    // three end as (140,70,0).
    ApplySafetyDepthZero(table, settings.safetyDepth);
}

// --- logical palettes ----------------------------------------------------------------------------------

uint16_t NearestPaletteIndex(const TLogPalette& palette, TRgb colour)
{
    uint16_t best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < palette.entries.size(); ++i) {
        const TPaletteEntry& e = palette.entries[i];
        const int dr = e.red - colour.red, dg = e.green - colour.green, db = e.blue - colour.blue;
        const int d = dr * dr + dg * dg + db * db;
        // Strictly less, so the first of equally near entries wins. The largest distance, 3 * 255
        // * 255 = 195075, fits in an int.
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<uint16_t>(i);
            if (d == 0) break;
        }
    }
    return best;
}

TViewPalette MakeViewPalette(const TColourTable& table, int32_t colourCount)
{
    TViewPalette result;
    // A count of 0 or less gives a null palette handle and an empty map.
    if (colourCount <= 0) return result;
    auto palette = std::make_shared<TLogPalette>();
    palette->entries.resize(static_cast<std::size_t>(colourCount));
    for (int32_t i = 0; i < colourCount; ++i) {
        const TRgb c = table[static_cast<std::size_t>(std::min(i, kViewColourCount - 1))];
        palette->entries[static_cast<std::size_t>(i)] = {c.red, c.green, c.blue, PC_RESERVED};
    }
    result.indexMap.resize(static_cast<std::size_t>(colourCount));
    for (int32_t i = 0; i < colourCount; ++i) {
        const TPaletteEntry& e = palette->entries[static_cast<std::size_t>(i)];
        // The colour is itself in the palette, so the search ends in an exact match at or before
        // `i`. Once the zero-depth rule has made 24, 25 and 27 alike, all three map to one entry,
        // 24 or an earlier equal.
        result.indexMap[static_cast<std::size_t>(i)] = NearestPaletteIndex(*palette, {e.red, e.green, e.blue});
    }
    result.palette = std::move(palette);
    return result;
}

// --- the shared palette ----------------------------------------------------------------------------------

symb_palette_t::symb_palette_t(int colourScheme, int reservedColours) : scheme(colourScheme)
{
    // Halving drops an odd one: 20 and 21 both reserve 10 entries at each end and leave 10 to 245
    // free. With 256 nothing is free, and AddColours can only return zeros.
    reservedHalf = std::clamp(reservedColours, 0, 256) / 2;
    for (int i = 0; i < reservedHalf; ++i) {
        // The red byte of an explicit entry carries the entry's own index, not a colour.
        entries[static_cast<std::size_t>(i)] = {static_cast<uint8_t>(i), 0, 0, PC_EXPLICIT};
        entries[static_cast<std::size_t>(255 - i)] = {static_cast<uint8_t>(255 - i), 0, 0, PC_EXPLICIT};
    }
    highMark = reservedHalf;
}

int symb_palette_t::FreeLimit() const { return 256 - reservedHalf; }

namespace {

uint32_t SharedColourOf(uint32_t colour)
{
    // Without the mask a set top byte would keep white and black from being recognised below.
    colour &= 0xFFFFFFu;
    if (colour == 0xFFFFFFu) return 0xE0E0E0u;
    if (colour == 0x000000u) return 0x010101u;
    return colour;
}

bool SameColour(const TPaletteEntry& e, TRgb c) { return e.red == c.red && e.green == c.green && e.blue == c.blue; }

}  // namespace

std::vector<uint16_t> symb_palette_t::AddColours(const std::vector<tagCMColorEntry>& colours)
{
    for (const tagCMColorEntry& entry : colours) {
        const TRgb c = RgbOfColour(SharedColourOf(entry.colour));
        bool present = false;
        for (int i = 0; i < highMark && !present; ++i) {
            const TPaletteEntry& e = entries[static_cast<std::size_t>(i)];
            // Explicit entries are left out because entry 1, holding {1, 0, 0}, would otherwise
            // pass for the colour 0x000001.
            present = !(e.flags & PC_EXPLICIT) && SameColour(e, c);
        }
        if (present || highMark >= FreeLimit()) continue;
        entries[static_cast<std::size_t>(highMark++)] = {c.red, c.green, c.blue, PC_RESERVED};
    }
    auto built = std::make_shared<TLogPalette>();
    // Each call builds a new snapshot; a handle taken earlier keeps its palette, without the
    // colours added since.
    built->entries.assign(entries.begin(), entries.end());
    palette = std::move(built);

    std::vector<uint16_t> map(colours.size(), 0);
    for (std::size_t k = 0; k < colours.size(); ++k) {
        const TRgb c = RgbOfColour(SharedColourOf(colours[k].colour));
        int best = -1;
        int bestDistance = std::numeric_limits<int>::max();
        for (int i = 0; i < 256; ++i) {
            const TPaletteEntry& e = entries[static_cast<std::size_t>(i)];
            // Entries from highMark up are still zeroed or belong to the system; without this test
            // the zeroed ones would attract dark colours as if they were black.
            if (e.flags & PC_EXPLICIT || i >= highMark) continue;
            const int dr = e.red - c.red, dg = e.green - c.green, db = e.blue - c.blue;
            const int d = dr * dr + dg * dg + db * db;
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
                if (d == 0) break;
            }
        }
        // If nothing was found there is no ordinary entry at all, and the map keeps its 0.
        if (best >= 0) map[k] = static_cast<uint16_t>(best);
    }
    return map;
}
