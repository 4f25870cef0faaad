#include "chart/ChartWarnings.h"

#include <set>

#include "core/Language.h"

namespace {

std::set<int32_t> Shown;

}  // namespace

void ChartWarning(int32_t number)
{
    // Marked before the box opens, so a tick inside the box's event loop finds it shown.
    if (!Shown.insert(number).second) return;
    ShowLngMessage("C-Map", number, kLngWarning);
}

void ChartStepSucceeded(int32_t number) { Shown.erase(number); }

void ResetChartWarnings() { Shown.clear(); }
