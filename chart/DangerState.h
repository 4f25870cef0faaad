// What the anti-grounding check remembers between checks: for each object class code 0..179
// whether it is a special area (reported once while it stays in the look-ahead sector) or a
// danger (counted on every check).
#pragma once

#include <array>
#include <cstdint>

inline constexpr int kDangerStateCount = 180;
inline constexpr int kMaxReportedDangers = 5;

enum TDangerState : int8_t {
    kDangerClass = 0,          // not a special area: objects count as dangers
    kAreaAbsent = 1,           // special area, not present
    kAreaWaiting = 2,          // found by the last check, not yet reported (another one was)
    kAreaFoundNow = 3,         // found in this check (transient)
    kAreaReported = 4,         // reported by the last check
    kAreaReportedFoundAgain = 5,  // reported by the last check and found again (transient)
};

class TDangerStateTable {
public:
    TDangerStateTable();  // the special-area classes absent, every other class a danger

    // State of a class code; codes outside 0..179 have no entry and read as dangers.
    TDangerState State(int32_t classCode) const;

    // One object found by the current check. Returns whether it counts as a danger: every class
    // without a special-area entry does, including codes beyond the table.
    bool Found(int32_t classCode);
    // Ends a check that ran to its end: the special-area class to report now (the lowest newly
    // found one), or 0. Areas found but not reported wait for a later check.
    int32_t Finish();
    // Ends a check that failed on the way: every area goes back to absent.
    void Abandon();

private:
    std::array<TDangerState, kDangerStateCount> states_{};
};

// Kept for the whole run, across chart-engine restarts.
extern TDangerStateTable DangerStates;
