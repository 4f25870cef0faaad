// Chart colours: the five colour schemes, the palette files that ship beside the program, the
// 63-colour tables of the chart views with the day/night overrides of the "C-Map" presentation, and
// the shared 256-entry palette that every presentation draws through.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/chartengine/Presentation.h"

// Colour schemes 0..4 and their key names in palette files.
inline constexpr int kColourSchemeCount = 5;
extern const char* const ColourSchemeNames[kColourSchemeCount];  // "Day Bright" ... "Night"

// The scheme shown for the item 0..4 of the tool bar's day/night box: 0, 2, 1, 3, 4. Items outside
// the box read as the bright day scheme.
int SchemeOfDaylightIndex(int daylightIndex);

// Colours come as the engine's tagCMColorEntry: 0x00BBGGRR and the word the engine gives with it
// (0 for colours from files).

// One palette-file colour token, upper- or lower-case: "RGB(r,g,b)" with 1 to 3 decimal digits per
// field, each 0..255, or a hexadecimal 0x00BBGGRR value ("0x" optional; reading stops at the first
// non-hex character). Anything else (a field of 4 digits or above 255, a missing field, no hex
// digit at all, a value above 0xFFFFFF) is not a colour.
std::optional<uint32_t> ParseColourToken(std::string_view token);

// A colour list: tokens separated by semicolons or blanks; empty tokens and tokens that are not
// colours are skipped. Only the first kMaxColourListChars characters are read, as the files were
// always written for a reader of that size.
inline constexpr std::size_t kMaxColourListChars = 4096;
void ParseColourList(std::string_view value, std::vector<tagCMColorEntry>* colours);

// Reads the colours of `scheme` from section `section` of an ini-form palette file: key "Colors"
// (0 or missing: no palette here), key "StartIndex" (read into startIndex, not used further) and one
// key per scheme name. Appends the colours and returns the number now in `colours`; 0 for a scheme
// outside 0..4, an empty path, a missing file, "Colors" 0 or an empty list.
int ReadPaletteFile(int scheme, std::string_view section, std::vector<tagCMColorEntry>* colours,
                    int32_t* startIndex, const std::filesystem::path& path);

// --- the colours of a chart view --------------------------------------------------------------

struct TRgb {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    friend bool operator==(const TRgb&, const TRgb&) = default;
};
inline constexpr int kViewColourCount = 63;
using TColourTable = std::array<TRgb, kViewColourCount>;

inline constexpr TRgb RgbOfColour(uint32_t colour)  // 0x00BBGGRR
{
    return {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8), static_cast<uint8_t>(colour >> 16)};
}
inline constexpr uint32_t ColourOfRgb(TRgb c)
{
    return static_cast<uint32_t>(c.red) | static_cast<uint32_t>(c.green) << 8 | static_cast<uint32_t>(c.blue) << 16;
}

// The "C-Map" presentation's own colours for the day/night box item (0..4); the second value of the
// dusk and night water shades applies without the alternative night colours.
void ApplyChartPresentationOverrides(TColourTable* table, int daylightIndex, bool altNightColours);

// With no safety depth there is no safety contour to pick out: the safety contour (24) and the
// deep soundings (27) take the ordinary contour colour (25).
void ApplySafetyDepthZero(TColourTable* table, int safetyDepth);

// The table a view shows: the presentation's colours of the scheme, the "C-Map" overrides when that
// presentation is chosen (chartPresentation 1), then the safety-depth rule.
struct TViewColourSettings {
    int daylightIndex = 0;
    int chartPresentation = 1;  // 0 "S52", 1 "C-Map"
    bool altNightColours = false;
    int safetyDepth = 0;  // metres
};
void AdjustViewColours(TColourTable* table, const TViewColourSettings& settings);

// --- logical palettes ---------------------------------------------------------------------------

inline constexpr uint8_t PC_RESERVED = 0x01;
inline constexpr uint8_t PC_EXPLICIT = 0x02;

struct TPaletteEntry {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t flags = 0;
    friend bool operator==(const TPaletteEntry&, const TPaletteEntry&) = default;
};

// A logical palette (version 0x300): what a palette handle stands for.
struct TLogPalette {
    std::vector<TPaletteEntry> entries;
};
using TPaletteHandle = std::shared_ptr<const TLogPalette>;

// The first entry of exactly this colour (an explicit entry included), else the nearest by squared
// RGB distance; 0 for an empty palette.
uint16_t NearestPaletteIndex(const TLogPalette& palette, TRgb colour);

// The view's palette: ColourCount entries, entry i the table's colour i (flag PC_RESERVED); a
// presentation with more than 63 colours repeats the last colour of the table, so every index the
// presentation draws with lands on a colour. The index map takes each entry to the first entry of
// the same colour.
struct TViewPalette {
    TPaletteHandle palette;
    std::vector<uint16_t> indexMap;
};
TViewPalette MakeViewPalette(const TColourTable& table, int32_t colourCount);

// --- the shared palette of all presentations ------------------------------------------------------

// The system keeps this many entries for itself, half at each end of the 256.
inline constexpr int kReservedSystemColours = 20;

// The palette under construction while the presentations' colours are added one presentation at a
// time; colours shared by two presentations take one entry.
struct symb_palette_t {
    TPaletteHandle palette;  // built so far; null at first
    int scheme = 0;
    std::string name;        // presentation whose colours are being added
    std::array<TPaletteEntry, 256> entries{};
    int highMark = 0;        // first free entry
    int reservedHalf = 0;    // system entries at each end

    explicit symb_palette_t(int colourScheme, int reservedColours = kReservedSystemColours);
    // Adds the colours (pure white becomes 0xE0E0E0 and pure black 0x010101, as the system keeps
    // those two for itself) and returns the index map: for each colour the first non-explicit entry
    // of that colour. When the free entries run out, a colour not yet present maps to the nearest
    // entry already there instead of overwriting the system's entries.
    std::vector<uint16_t> AddColours(const std::vector<tagCMColorEntry>& colours);
    int FreeLimit() const;  // first entry of the system's upper half
};
