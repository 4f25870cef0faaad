// State of the static overlay painter shared with the pick and query code.
#pragma once

#include <array>
#include <cstdint>

#include "core/ScreenPoint.h"

inline constexpr int kRingPointCapacity = 500;

// The current track as last drawn, oldest first: screen point, depth in metres and ring index of
// each drawn point. The first RingPointCount entries are valid.
extern std::array<ScreenPoint, kRingPointCapacity> RingScreenPoints;
extern std::array<float, kRingPointCapacity> RingDepths;
extern std::array<int32_t, kRingPointCapacity> RingIndices;
extern int32_t RingPointCount;
