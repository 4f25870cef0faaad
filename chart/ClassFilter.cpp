/*
 * Translates between sparse class codes and dense flag positions through one range table, which
 * both directions scan, so they stay inverse to each other.
 */
#include "chart/ClassFilter.h"

namespace {

struct TClassRange {
    int32_t first;
    int32_t last;
    int position;  // of the first code
};

// Each position must equal the previous position plus that range's count: 160 + 13 codes gives 173
// for code 400.
constexpr TClassRange kRanges[] = {
    {1, 160, 0}, {300, 312, 160}, {400, 402, 173}, {500, 504, 176}, {10001, 10001, 181},
};

}  // namespace

int ClassFilterIndex(int32_t classCode)
{
    for (const TClassRange& r : kRanges) {
        if (classCode >= r.first && classCode <= r.last) return r.position + (classCode - r.first);
    }
    return -1;
}

int32_t ClassCodeAt(int index)
{
    for (const TClassRange& r : kRanges) {
        const int count = r.last - r.first + 1;
        if (index >= r.position && index < r.position + count) return r.first + (index - r.position);
    }
    return 0;
}

void SetAllObjectClasses(TClassFilter& flags) { flags.fill(1); }

void ClearAllObjectClasses(TClassFilter& flags) { flags.fill(0); }

bool ClassKept(const TClassFilter& flags, int32_t classCode)
{
    const int index = ClassFilterIndex(classCode);
    // The negative index is tested first, so unknown codes never reach the array.
    return index < 0 || flags[static_cast<std::size_t>(index)] != 0;
}
