// MarivoV3.ini: a text copy of the ship geometry, the ports and the TCP address, laid over the
// settings image at start-up and written back whenever the port or sensor dialog closes.
#pragma once

#include <filesystem>

void ReadSetupIni();   // reads ProgramFolder/MarivoV3.ini over SetupImage.Params
void WriteSetupIni();  // writes every key from SetupImage.Params

void ReadSetupIni(const std::filesystem::path& file);
void WriteSetupIni(const std::filesystem::path& file);
