/*
 * Tracks which special areas the ship is heading into, one state per class code. A search round
 * calls Found for the classes it meets, then Finish, which settles the states and picks at most
 * one area to report; Abandon drops the round and its memory of earlier reports.
 */
#include "chart/DangerState.h"

TDangerStateTable DangerStates;

namespace {

// Anchorages, cables and pipeline areas, dredged areas, restricted, caution and military areas,
// fairways, routeing measures and traffic separation parts: the ship is warned once when it heads
// into one.
constexpr int32_t kSpecialAreaClasses[] = {4,  20, 25, 26, 27, 40,  41,  46,  48,  51,  53,  66,  67,  68,  83,  88,
                                           92, 96, 108, 109, 110, 112, 120, 133, 134, 145, 146, 147, 148, 149, 150, 152};

bool InTable(int32_t code) { return code >= 0 && code < kDangerStateCount; }

}  // namespace

TDangerStateTable::TDangerStateTable()
{
    states_.fill(kDangerClass);
    // The codes index the table unchecked, so each one listed must stay below kDangerStateCount.
    for (int32_t code : kSpecialAreaClasses) states_[static_cast<std::size_t>(code)] = kAreaAbsent;
}

TDangerState TDangerStateTable::State(int32_t classCode) const
{
    return InTable(classCode) ? states_[static_cast<std::size_t>(classCode)] : kDangerClass;
}

bool TDangerStateTable::Found(int32_t classCode)
{
    // True means a danger class, as for codes outside the table; area classes return false and are
    // only noted for Finish.
    if (!InTable(classCode)) return true;
    TDangerState& s = states_[static_cast<std::size_t>(classCode)];
    switch (s) {
    case kDangerClass:
        return true;
    case kAreaAbsent:
    case kAreaWaiting:
        s = kAreaFoundNow;
        break;
    case kAreaReported:
        s = kAreaReportedFoundAgain;
        break;
    default:
        break;
    }
    return false;
}

int32_t TDangerStateTable::Finish()
{
    int32_t reported = 0;
    for (int32_t code = 0; code < kDangerStateCount; ++code) {
        TDangerState& s = states_[static_cast<std::size_t>(code)];
        switch (s) {
        case kAreaWaiting:
            s = kAreaAbsent;
            break;
        case kAreaFoundNow:
            // The lowest new code wins and the others wait. If 4 and 20 are found together, 4 is
            // returned; if both are found next round, 20 is.
            if (reported == 0) {
                reported = code;
                s = kAreaReported;
            } else {
                s = kAreaWaiting;
            }
            break;
        case kAreaReported:
            // Not found this round, so the area counts as left and entering it again reports it
            // again.
            s = kAreaAbsent;
            break;
        case kAreaReportedFoundAgain:
            s = kAreaReported;
            break;
        default:
            break;
        }
    }
    return reported;
}

void TDangerStateTable::Abandon()
{
    for (TDangerState& s : states_) {
        if (s > kAreaAbsent) s = kAreaAbsent;
    }
}
