// The five display palettes of the program's own windows (0 and 1 day, 2 dusk, 3 and 4 night): the
// window colours, the seven object colours every painter draws the user's objects with, and the
// symbol colours. Colours are Windows colour values (ColourRef.h).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "core/ColourRef.h"

inline constexpr int kPaletteCount = 5;

// The window colours of a palette, in the order they are listed and applied.
enum TSysColour : int {
    scInfoBk,
    scWindow,
    scWindowText,
    scCaptionText,
    scBtnText,
    scWindowFrame,
    sc3DLight,
    scBtnHighlight,
    scBtnShadow,
    scBtnFace,
    scGrayText,
    scHighlight,
    scHighlightText,
    scActiveCaption,
    scGradientActiveCaption,
    scInactiveCaption,
    scGradientInactiveCaption,
    scActiveBorder,
    scInactiveBorder,
    scInactiveCaptionText,
    scAppWorkspace,
    kSysColourCount
};
using TSystemColours = std::array<uint32_t, kSysColourCount>;

// The window colours of palette 0..4; `altNight` gives palettes 2 to 4 their amber or green text.
// Nothing for any other index.
std::optional<TSystemColours> SystemColoursOf(int palette, bool altNight);

// Object colours 1..7 (red, blue, green, yellow, magenta, black, orange) at indices 0..6. Black is
// 1,0,0 in the day palettes: painters take a pure 0 as "no colour".
using TObjectColours = std::array<uint32_t, 7>;
std::optional<TObjectColours> ObjectColoursOf(int palette);

// Sets ObjectColourTable to the palette's object colours; false, and the table unchanged, for an
// index outside 0..4.
bool SetObjectColourTable(int palette);

// The entries of the symbol pictures' colour table that carry the symbol colours, and the colour
// each takes: 249 red, 252 blue, 250 green, 245 yellow, 253 magenta, 248 the caption text.
struct TSymbolColourEntry {
    int entry = 0;
    uint32_t colour = 0;
};
std::optional<std::array<TSymbolColourEntry, 6>> SymbolColourEntriesOf(int palette, bool altNight);

// Orange of warnings: a chart shown larger than its level, the depth recording "fld".
inline constexpr uint32_t kWarningColour = ColourRef(255, 176, 0);
