// Class filters: one int32 flag per known chart object class, 182 in all. A flag of 0 drops the
// class; any other value keeps it. Classes outside the table are always kept.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int kObjectClassCount = 182;
using TClassFilter = std::array<int32_t, kObjectClassCount>;

// The flag position of a class code: 1..160 -> 0..159, 300..312 -> 160..172, 400..402 ->
// 173..175, 500..504 -> 176..180, 10001 -> 181; -1 for any other code.
int ClassFilterIndex(int32_t classCode);
// The class code at a flag position 0..181; 0 outside.
int32_t ClassCodeAt(int index);

void SetAllObjectClasses(TClassFilter& flags);
void ClearAllObjectClasses(TClassFilter& flags);

// Whether the filter keeps objects of the class.
bool ClassKept(const TClassFilter& flags, int32_t classCode);
