// Writing the settings image (hourly, on setup dialogs' OK and at exit).
#pragma once

#include <functional>
#include <optional>

#include "platform/geodesy/cmgbase.h"

// What SaveSetup needs from the windows; unset hooks are skipped.
struct SaveSetupHooks {
    std::function<std::optional<GeoPoint>()> mainViewCentre;  // the main chart view's centre
    std::function<double()> copyFromDate;                       // the copy-from date picker
    std::function<void()> restoreColours;                       // back to the colours found at start
};
extern SaveSetupHooks TheSaveSetupHooks;

// Does nothing before ChartReady. Returns whether dta.res was written. A failed write keeps the old
// file and is reported in a message box naming the file and the reason, once for each cause until a
// save succeeds again.
bool SaveSetup(bool restoreColours);
// The start told the user that something other than a file stands where dta.res belongs and the
// settings cannot be saved until it is moved away: saves refused for that say nothing more.
void SetupPlaceRefusalTold();
