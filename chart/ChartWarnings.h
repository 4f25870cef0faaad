// Warnings of the chart display ("C-Map" section, exclamation box) that its timers can raise again
// on every tick while a step keeps failing: a refused scale, magnification or rotation. Each is
// shown once while its step keeps failing, and never a second time on top of its own open box
// (the box runs an event loop in which the timers go on).
#pragma once

#include <cstdint>

// Message numbers of section "C-Map".
inline constexpr int kWarnMagnification = 8;
inline constexpr int kWarnMainScale = 9;
inline constexpr int kWarnMiniScale = 10;
inline constexpr int kWarnMainRotation = 11;
inline constexpr int kWarnMiniRotation = 12;

// Shows warning `number` unless it is open now or was shown since its step last succeeded.
void ChartWarning(int32_t number);
// The step of warning `number` worked: its next failure warns again.
void ChartStepSucceeded(int32_t number);
// Forgets every warning (a new chart engine).
void ResetChartWarnings();
