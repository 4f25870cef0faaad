/*
 * Defines the storage for the drawn track's points and count.
 */
#include "chart/StaticOverlay.h"

std::array<ScreenPoint, kRingPointCapacity> RingScreenPoints;
std::array<float, kRingPointCapacity> RingDepths{};
std::array<int32_t, kRingPointCapacity> RingIndices{};
int32_t RingPointCount = 0;
