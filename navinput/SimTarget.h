// Simulated targets: a target of kind 3 that starts at the chart centre (or at a time in the past)
// and runs on a straight line with the course and speed the user gives. The housekeeping tick moves
// it each second and frees it two days after it was made.
#pragma once

#include <cstdint>
#include <ctime>
#include <string_view>

#include "platform/geodesy/cmgbase.h"

// A simulated target's number: this base plus its slot, clear of radar target numbers and of MMSIs.
inline constexpr int32_t kSimTargetIdBase = 9000000;
inline constexpr float kSimSpeedLimit = 500.0f;
inline constexpr int kSimMaxAgeHours = 95;

// The speed after one step of the up-down: 0.1 kn steps up to 5, 0.2 to 10, 1 to 100, then 10; no
// step up from 499 or more and none down from 0.09 or less.
float SimSpeedStep(float speed, bool up);

struct TSimTargetValues {
    int course = 0;       // degrees, 0..359
    float speed = 0.0f;   // knots, 0..500
    int hours = 0;        // age of the start, 0..95
    int minutes = 0;      // 0..59
};

// What the user typed, checked field by field; the first field out of its range or not a number.
enum class TSimField { None, Course, Speed, Hours, Minutes };
TSimField ReadSimTargetValues(std::string_view course, std::string_view speed, std::string_view hours,
                              std::string_view minutes, TSimTargetValues& values);

// Whether `slot` holds a simulated target in use.
bool IsSimTargetSlot(int slot);

// Puts the values into `slot` when it holds a simulated target; otherwise makes a new one in the first
// free slot, completely reset as any new target, starting at `centre`. Returns the slot, -1 when the
// table is full.
int PlaceSimTarget(int slot, const TSimTargetValues& values, GeoPoint centre, std::time_t now);
