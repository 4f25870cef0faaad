// Other programs' windows on the desktop, found by their title.
#pragma once

#include <string_view>

// Brings the top-level window titled `title` to the front; false when there is none (or no X11
// display to look on).
bool RaiseTopLevelWindow(std::string_view title);
