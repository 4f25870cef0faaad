/*
 * Looks up the colours of a display palette in constant tables that have one row per colour and
 * one column per palette. SystemColoursOf and ObjectColoursOf check the palette index and return
 * copies; the other two functions build on them and pass an empty result on as false or nullopt.
 * Only SetObjectColourTable changes shared state, the global ObjectColourTable. The rows have no
 * keys, so their order must match TSysColour and the object colour order in the header.
 */
#include "core/ToolPalettes.h"

#include <algorithm>

#include "core/StartupState.h"

namespace {

constexpr uint32_t C(uint8_t r, uint8_t g, uint8_t b) { return ColourRef(r, g, b); }

// Must hold before a palette is used as a column index, since the tables are plain arrays without
// a bounds check.
bool InRange(int palette) { return palette >= 0 && palette < kPaletteCount; }

// One row per window colour, one column per palette.
constexpr uint32_t kSystemColours[kSysColourCount][kPaletteCount] = {
    /* InfoBk */ {C(255, 255, 0), C(255, 255, 0), C(191, 191, 0), C(127, 127, 0), C(127, 127, 0)},
    /* Window */ {C(240, 240, 240), C(192, 192, 192), C(64, 64, 64), C(32, 32, 32), C(16, 16, 16)},
    /* WindowText */ {C(0, 0, 0), C(0, 0, 0), C(208, 208, 208), C(160, 160, 160), C(160, 128, 0)},
    /* CaptionText */ {C(255, 255, 255), C(224, 224, 224), C(255, 255, 255), C(128, 128, 128), C(96, 96, 96)},
    /* BtnText */ {C(0, 0, 0), C(0, 0, 0), C(208, 208, 208), C(160, 160, 160), C(160, 128, 0)},
    /* WindowFrame */ {C(128, 128, 128), C(128, 128, 128), C(80, 80, 80), C(32, 32, 32), C(0, 0, 0)},
    /* 3DLight */ {C(192, 192, 192), C(176, 176, 176), C(128, 128, 128), C(72, 72, 72), C(32, 32, 32)},
    /* BtnHighlight */ {C(255, 255, 255), C(192, 192, 192), C(160, 160, 160), C(96, 96, 96), C(48, 48, 48)},
    /* BtnShadow */ {C(128, 128, 128), C(112, 112, 112), C(96, 96, 96), C(32, 32, 32), C(16, 16, 16)},
    /* BtnFace */ {C(192, 192, 192), C(144, 144, 144), C(80, 80, 80), C(48, 48, 48), C(32, 32, 32)},
    /* GrayText */ {C(128, 128, 128), C(104, 104, 104), C(128, 128, 128), C(72, 72, 72), C(48, 48, 48)},
    /* Highlight */ {C(166, 202, 240), C(240, 240, 240), C(104, 104, 104), C(80, 80, 80), C(32, 32, 32)},
    /* HighlightText */ {C(0, 0, 0), C(0, 0, 0), C(208, 208, 208), C(0, 128, 0), C(0, 80, 0)},
    /* ActiveCaption */ {C(0, 144, 176), C(0, 128, 160), C(0, 96, 128), C(0, 64, 96), C(0, 48, 64)},
    /* GradientActiveCaption */ {C(0, 144, 176), C(0, 128, 160), C(0, 96, 128), C(0, 64, 96), C(0, 48, 64)},
    /* InactiveCaption */ {C(144, 144, 144), C(112, 112, 112), C(64, 64, 64), C(32, 32, 32), C(16, 16, 16)},
    /* GradientInactiveCaption */ {C(144, 144, 144), C(112, 112, 112), C(64, 64, 64), C(32, 32, 32), C(16, 16, 16)},
    /* ActiveBorder */ {C(192, 192, 192), C(176, 176, 176), C(128, 128, 128), C(88, 88, 88), C(32, 32, 32)},
    /* InactiveBorder */ {C(192, 192, 192), C(176, 176, 176), C(128, 128, 128), C(88, 88, 88), C(32, 32, 32)},
    /* InactiveCaptionText */ {C(255, 255, 255), C(224, 224, 224), C(255, 255, 255), C(128, 128, 128), C(96, 96, 96)},
    /* AppWorkspace */ {C(192, 192, 192), C(176, 176, 176), C(80, 80, 80), C(48, 48, 48), C(32, 32, 32)},
};

// The alternative night text of palettes 2, 3 and 4 (window and button text), and the dusk face.
constexpr uint32_t kAltNightText[kPaletteCount] = {0, 0, C(160, 128, 0), C(0, 144, 0), C(0, 112, 0)};
// Takes the place of the 80,80,80 button face, in palette 2 only.
constexpr uint32_t kAltDuskFace = C(64, 64, 64);

// One row per object colour, one column per palette.
constexpr uint32_t kObjectColours[7][kPaletteCount] = {
    /* red */ {C(255, 0, 0), C(224, 0, 0), C(208, 0, 0), C(160, 0, 0), C(128, 0, 0)},
    /* blue */ {C(0, 0, 255), C(0, 0, 224), C(0, 0, 240), C(0, 112, 160), C(0, 96, 128)},
    /* green */ {C(0, 160, 0), C(0, 216, 0), C(0, 192, 0), C(0, 144, 0), C(0, 96, 0)},
    /* yellow */ {C(255, 240, 0), C(224, 208, 0), C(240, 224, 0), C(160, 128, 0), C(112, 80, 0)},
    /* magenta */ {C(255, 0, 255), C(224, 0, 224), C(192, 0, 192), C(160, 0, 160), C(128, 0, 128)},
    /* black */ {C(1, 0, 0), C(1, 0, 0), C(192, 192, 192), C(144, 144, 144), C(96, 96, 96)},
    /* orange */ {C(255, 176, 0), C(224, 160, 0), C(208, 112, 0), C(144, 80, 0), C(96, 48, 0)},
};

}  // namespace

// Copies one column of the table, then lays the alternative text over it. Palette 3 with altNight
// gets 0,144,0 for window and button text instead of 160,160,160, and keeps its other colours.
std::optional<TSystemColours> SystemColoursOf(int palette, bool altNight)
{
    if (!InRange(palette)) return std::nullopt;
    TSystemColours colours{};
    // The enum value is the row number, so a colour added to TSysColour needs its row at the same
    // place in kSystemColours.
    for (int e = 0; e < kSysColourCount; ++e) colours[static_cast<size_t>(e)] = kSystemColours[e][palette];
    // The first two entries of kAltNightText are zero fillers. Without the palette test the day
    // palettes would take them as text colours.
    if (altNight && palette >= 2) {
        colours[scWindowText] = colours[scBtnText] = kAltNightText[palette];
        if (palette == 2) colours[scBtnFace] = kAltDuskFace;
    }
    return colours;
}

std::optional<TObjectColours> ObjectColoursOf(int palette)
{
    if (!InRange(palette)) return std::nullopt;
    TObjectColours colours{};
    for (size_t i = 0; i < colours.size(); ++i) colours[i] = kObjectColours[i][palette];
    return colours;
}

// InitStartUp fills the same table with fixed colours, and a successful call here replaces all
// seven. With palette 0, for example, green goes from 0,192,0 to 0,160,0.
bool SetObjectColourTable(int palette)
{
    const std::optional<TObjectColours> colours = ObjectColoursOf(palette);
    if (!colours) return false;
    // The table is declared with seven entries, the size of TObjectColours; the two must stay
    // equal, as the copy does not check the target.
    std::copy(colours->begin(), colours->end(), ObjectColourTable);
    return true;
}

std::optional<std::array<TSymbolColourEntry, 6>> SymbolColourEntriesOf(int palette, bool altNight)
{
    const std::optional<TObjectColours> o = ObjectColoursOf(palette);
    const std::optional<TSystemColours> s = SystemColoursOf(palette, altNight);
    // Both lookups apply the same range check, so they are empty for the same palettes; the test
    // guards both dereferences below.
    if (!o || !s) return std::nullopt;
    // Object colours 0 to 4 go in by index, and black and orange have no entry here. For palette
    // 3, entry 249 becomes 160,0,0 and entry 248 becomes 128,128,128.
    return std::array<TSymbolColourEntry, 6>{{{249, (*o)[0]},
                                              {252, (*o)[1]},
                                              {250, (*o)[2]},
                                              {245, (*o)[3]},
                                              {253, (*o)[4]},
                                              {248, (*s)[scCaptionText]}}};
}
