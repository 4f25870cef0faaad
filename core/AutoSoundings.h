// Automatic sounding marks: while under way the main tick stores a depth mark each time the own
// ship has run a chosen distance from the last one. The distance is the symbol dialog's
// "Autosave soundings every" choice in tenths of a nautical mile (0 off); it is kept in
// MarivoV3.ini, section "Soundings", key "Autosave", and written whenever the user changes it.
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/geodesy/cmgbase.h"

inline constexpr int32_t kAutoSoundingMaxTenths = 100;  // 10 Nm

extern int32_t AutoSoundingTenths;  // 0 off .. kAutoSoundingMaxTenths

// The choice from the file (a value outside 0 .. kAutoSoundingMaxTenths counts as off), and back.
void ReadAutoSoundingSetting(const std::filesystem::path& iniFile);
void WriteAutoSoundingSetting(const std::filesystem::path& iniFile);
// The same with ProgramFolder/MarivoV3.ini.
void ReadAutoSoundingSetting();
void WriteAutoSoundingSetting();

// One tick: true when a mark is due at `own`, which then becomes LastSoundingPos. A mark is due
// when the choice is on, the sounder's depth is above 1.0 m and still valid, and the ship has run at
// least the chosen distance from LastSoundingPos.
bool AutoSoundingDue(int32_t tenths, GeoPoint own, float depth, uint8_t depthValid);

// The up-down's text: "0.5 Nm", or "off" for 0.
const char* AutoSoundingText(int32_t tenths, char (&buffer)[16]);
