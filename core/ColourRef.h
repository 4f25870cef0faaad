// Colours as the settings, the object colour table and the palettes keep them: Windows colour
// values with red in the low byte (0x00BBGGRR). Every change between that form and separate red,
// green and blue goes through these two functions (the windows add the QColor pair beside them).
#pragma once

#include <cstdint>

struct TRgbColour {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    friend constexpr bool operator==(const TRgbColour&, const TRgbColour&) = default;
};

constexpr uint32_t ColourRef(uint8_t r, uint8_t g, uint8_t b)
{
    return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16;
}

// The top byte (a Windows system-colour flag) is not a colour and is ignored.
constexpr TRgbColour RgbOf(uint32_t ref)
{
    return {static_cast<uint8_t>(ref & 0xFF), static_cast<uint8_t>(ref >> 8 & 0xFF), static_cast<uint8_t>(ref >> 16 & 0xFF)};
}
