// The chart program from its application object on, as the program entry runs it.
#pragma once

#include <string>
#include <vector>

// How long a hint stays up, in milliseconds.
inline constexpr int kHintDisplayTime = 8000;

// Gives every hint of the application `ms` milliseconds on the screen, also those of windows made
// later (a widget that sets its own time keeps it).
void SetHintDisplayTime(int ms);

// Sets the hint time, shows the splash unless "/NOSPLASH" is among `args`, makes the windows and
// runs the message loop until the program ends. An exception that ends the start-up or the loop is
// shown in a box (the corrupted-settings box while the settings are being loaded, the settings
// file then set aside); the links are closed in every case. Returns the exit code: 0.
int RunChartProgram(const std::vector<std::string>& args);
