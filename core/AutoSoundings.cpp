/*
 * Decides when the ship has run far enough for another depth mark, and keeps the chosen distance
 * in the ini file. The read and write functions move that distance between the file and
 * AutoSoundingTenths. AutoSoundingDue gets it as a parameter and keeps its own progress in
 * LastSoundingPos.
 */
#include "core/AutoSoundings.h"

#include <cstdio>

#include "core/OwnShipPosition.h"
#include "core/StartupState.h"
#include "platform/os/IniFile.h"

int32_t AutoSoundingTenths = 0;

namespace {

constexpr const char* kSection = "Soundings";
constexpr const char* kKey = "Autosave";

std::filesystem::path SettingsFile() { return ProgramFolder / "MarivoV3.ini"; }

}  // namespace

void ReadAutoSoundingSetting(const std::filesystem::path& iniFile)
{
    const int v = IniFile(iniFile).ReadInteger(kSection, kKey, 0);
    // An out-of-range value is not clamped: 150 gives 0, not 100.
    AutoSoundingTenths = v >= 0 && v <= kAutoSoundingMaxTenths ? v : 0;
}

void WriteAutoSoundingSetting(const std::filesystem::path& iniFile)
{
    IniFile(iniFile).WriteInteger(kSection, kKey, AutoSoundingTenths);
}

void ReadAutoSoundingSetting() { ReadAutoSoundingSetting(SettingsFile()); }
void WriteAutoSoundingSetting() { WriteAutoSoundingSetting(SettingsFile()); }

bool AutoSoundingDue(int32_t tenths, GeoPoint own, float depth, uint8_t depthValid)
{
    // Off stores nothing, and a depth the sounder no longer reports is not a sounding.
    if (tenths <= 0 || depthValid == 0 || !(depth > 1.0f)) return false;
    double distanceNm = 0.0, bearing = 0.0;
    InvPosComputation(&own, &LastSoundingPos, &distanceNm, &bearing, 0);
    // Compared in tenths: with 5 chosen, 0.49 Nm gives 4.9 and is not due, 0.6 Nm is. The negated
    // form also refuses a NaN distance.
    if (!(tenths <= distanceNm * 10.0)) return false;
    // Moved only when a mark is due; moving it each tick would keep the distance near zero.
    LastSoundingPos = own;
    return true;
}

const char* AutoSoundingText(int32_t tenths, char (&buffer)[16])
{
    // The buffer stays unwritten here, so callers must use the returned pointer.
    if (tenths == 0) return "off";
    std::snprintf(buffer, sizeof buffer, "%.1f Nm", tenths * 0.1);
    return buffer;
}
