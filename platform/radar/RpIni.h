// The radar's settings file "RPFiles/Rp.ini": the copy shipped beside the program is read until
// the user changes a calibration value; the change goes into the user's own copy (made from the
// shipped one on the first change), which is read from then on. Keys stay exactly as written (the
// ini class, never QSettings).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// Beside the program: <program folder>/RPFiles/Rp.ini.
std::filesystem::path RpIniProgramPath();
// The user's copy: $XDG_CONFIG_HOME (else ~/.config) /marivo/RPFiles/Rp.ini.
std::filesystem::path RpIniUserPath();
// The file to read: the user's copy when there is one, else the shipped one.
std::filesystem::path RpIniForReading();
// The file to write: the user's copy, made from the shipped file first when missing. Empty when
// it cannot be made.
std::filesystem::path RpIniForWriting();
// Tests: other folders for the two copies (empty: the defaults again).
void SetRpIniFolders(const std::filesystem::path& programFolder, const std::filesystem::path& userFolder);

// Where the radar video comes from, section "Video".
struct TRadarVideoSource {
    std::string address = "239.255.0.240";
    uint16_t port = 4240;
    int waitMs = 3000;   // how long Start waits for the first spoke
    std::string Text() const { return address + ":" + std::to_string(port); }
};
TRadarVideoSource ReadRadarVideoSource();
