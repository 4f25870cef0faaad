// A point in pixels of a chart paint box (x to the right, y downwards).
#pragma once

#include <cstdint>

struct ScreenPoint {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};
