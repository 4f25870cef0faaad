/*
 * Looks up chart settings in an ini file by key path and value name, and finds the keys below a
 * key by scanning the section headers. Both lookups ask RegistryFile for the path on each call, so
 * a file set through SetRegistryFile takes effect at the next read. PresentationKey builds a key
 * path in the form these lookups take.
 */
#include "chart/Registry.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "core/StartupState.h"
#include "platform/os/IniFile.h"
#include "platform/os/Process.h"

namespace {

std::filesystem::path& RegistryFileOverride()
{
    static std::filesystem::path file;
    return file;
}

std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string Trim(std::string_view s)
{
    // The file is read in binary mode, so a line may still end in a carriage return, which would
    // hide the closing bracket from the header test.
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return std::string(s.substr(first, last - first + 1));
}

// The section names of the file, in order.
std::vector<std::string> SectionNames(const std::filesystem::path& file)
{
    std::vector<std::string> names;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        const std::string t = Trim(line);
        if (t.size() >= 2 && t.front() == '[' && t.back() == ']') names.push_back(Trim(t.substr(1, t.size() - 2)));
    }
    return names;
}

}  // namespace

std::filesystem::path RegistryFile()
{
    if (!RegistryFileOverride().empty()) return RegistryFileOverride();
    std::vector<std::filesystem::path> candidates{ProgramFolder / "Registry.ini", ExecutableFolder() / "Registry.ini"};
#ifdef MARIVO_BUILD_RUN_DIR
    // A program or test started from the build tree finds the demo charts the build wrote.
    candidates.push_back(std::filesystem::path(MARIVO_BUILD_RUN_DIR) / "Registry.ini");
#endif
    // With an error code, a path that cannot be examined counts as not found instead of throwing,
    // and the next candidate is tried.
    std::error_code ec;
    for (const auto& file : candidates) {
        if (std::filesystem::is_regular_file(file, ec)) return file;
    }
    return candidates.front();
}

void SetRegistryFile(std::filesystem::path file) { RegistryFileOverride() = std::move(file); }

std::string ReadRegistryString(std::string_view keyPath, std::string_view valueName)
{
    return IniFile(RegistryFile()).ReadString(keyPath, valueName, "");
}

std::vector<std::string> ListRegistrySubkeys(std::string_view keyPath)
{
    // The trailing backslash keeps a sibling such as "Pres2" from matching "Pres". For the key
    // "A\Pres", the section "a\pres\C-Map\X" leaves "C-Map\X", which is cut to "C-Map", so a
    // subkey is found even if only a deeper section names it.
    const std::string prefix = Lower(keyPath) + "\\";
    std::vector<std::string> subkeys;
    std::vector<std::string> seen;
    for (const std::string& section : SectionNames(RegistryFile())) {
        if (section.size() <= prefix.size() || Lower(section.substr(0, prefix.size())) != prefix) continue;
        std::string rest = section.substr(prefix.size());
        rest = rest.substr(0, rest.find('\\'));
        if (rest.empty()) continue;
        const std::string key = Lower(rest);
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
        seen.push_back(key);
        subkeys.push_back(rest);
    }
    return subkeys;
}

std::filesystem::path RegistryFolder(std::string_view value)
{
    std::string text(value);
    std::replace(text.begin(), text.end(), '\\', '/');
    // This must come before the relative test: an empty path is relative too and would turn into
    // the settings file's own folder.
    if (text.empty()) return {};
    std::filesystem::path folder(text);
    if (folder.is_relative()) folder = RegistryFile().parent_path() / folder;
    return folder;
}

std::string PresentationKey(std::string_view topicText)
{
    return "SOFTWARE\\C-Map\\Topics\\" + std::string(topicText) + "\\Pres";
}
