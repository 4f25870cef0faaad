// A rectangle in pixels as the window system reports a client area: right and bottom lie just
// outside it (a 100 x 50 area at the origin is 0, 0, 100, 50).
#pragma once

#include <cstdint>

struct PixelRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};
