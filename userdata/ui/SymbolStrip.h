// The user-symbol strip that every symbol painter draws from: a 256-colour picture of 16 x 16 cells
// at a 17-pixel pitch. Column k holds symbol code k (0..49, and 50 the highlight of a picked symbol);
// row 0 the masks (the shape black on white), row c (1..7) the symbol in object colour c on black.
// The colour rows use the colour-table entries that the palette change recolours (249 red,
// 252 blue, 250 green, 245 yellow, 253 magenta; 248, the caption text, for the light details), so
// the symbols follow the day and night palettes.
#pragma once

#include <QImage>

#include <filesystem>

inline constexpr int kSymbolStripPitch = 17;
inline constexpr int kSymbolStripColumns = 51;  // codes 0..49 and the highlight cell 50
inline constexpr int kSymbolStripRows = 8;      // the masks and colours 1..7
inline constexpr int kSymbolHighlightCell = 50;

// "symbols.bmp" in `folder` when it is there and holds at least the mask row and colours 1..6 of
// symbols 0..49; otherwise the strip drawn from the program's own symbol pictures in the colours
// of `palette`.
QImage LoadSymbolStrip(const std::filesystem::path& folder, int palette);

// The strip drawn from the program's own symbol pictures, in the colours of `palette` (0..4).
QImage BuildSymbolStrip(int palette);
