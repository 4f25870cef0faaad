// The built-in colour tables of the presentations: 63 colours in each of the five schemes, as
// 0x00BBGGRR. A shipped palette file may replace them (the chart program reads those).
#pragma once

#include <array>
#include <cstdint>

using ColourTable = std::array<uint32_t, 63>;

// Scheme 0..4 ("Day Bright", "Day Blackback", "Day Whiteback", "Dusk", "Night"); other values
// give scheme 0.
const ColourTable& BuiltInColours(int scheme);

// Red, green, blue of a 0x00BBGGRR colour.
constexpr uint8_t RedOf(uint32_t c) { return static_cast<uint8_t>(c); }
constexpr uint8_t GreenOf(uint32_t c) { return static_cast<uint8_t>(c >> 8); }
constexpr uint8_t BlueOf(uint32_t c) { return static_cast<uint8_t>(c >> 16); }
constexpr uint32_t Bgr(int r, int g, int b) { return static_cast<uint32_t>(r | g << 8 | b << 16); }
