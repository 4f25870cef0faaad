// The chart components' settings that the original program read from the Windows registry: the
// installation folder, the current chart database and, per presentation topic, the presentations
// with their palette files. They live in "Registry.ini" beside the program, one section per key
// ("SOFTWARE\C-Map\CM93v3\Enum"), one entry per value. Only read, never written by the program.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The file read: "Registry.ini" in the program folder, else beside the executable, else the one
// the build wrote beside the demo charts; tests may name one outright.
std::filesystem::path RegistryFile();
void SetRegistryFile(std::filesystem::path file);  // empty: back to the default

// The named value of the key, or "" when the key or value is absent.
std::string ReadRegistryString(std::string_view keyPath, std::string_view valueName);

// The names of the direct subkeys of a key, in file order, each once ("...\Pres\C-Map" is a
// subkey "C-Map" of "...\Pres"). Key names compare without regard to letter case.
std::vector<std::string> ListRegistrySubkeys(std::string_view keyPath);

// A folder named in the registry: backslashes become separators, and a relative folder is taken
// from the folder of the settings file. "" stays empty.
std::filesystem::path RegistryFolder(std::string_view value);

// Keys the chart layer reads.
inline constexpr char kInstallKey[] = "SOFTWARE\\C-Map\\CM93v3\\Enum";      // value "KeyPath"
inline constexpr char kDatabaseKey[] = "SOFTWARE\\C-Map\\CM93v3\\Database";  // value "Current"
// "SOFTWARE\C-Map\Topics\<topic>\Pres": one subkey per presentation, with "Name" and "Path".
std::string PresentationKey(std::string_view topicText);
