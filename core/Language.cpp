/*
 * Reads language files and shows messages with texts from them. A file is parsed once into a map
 * of sections, each a map of keys to texts, and the lookups work on that map alone. Failure to
 * read is not reported: it leaves the map empty, so lookups return their defaults. LngText builds
 * a fresh TLanguageFile at each call from SelectedLanguageFile, and ShowLngMessage puts its result
 * in a message box.
 */
#include "core/Language.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/StartupState.h"
#include "platform/os/MessageBox.h"

namespace fs = std::filesystem;

std::array<std::string, kNoticeTextCount> NoticeTexts;
fs::path SelectedLanguageFile;
LngMessageHooks TheLngMessageHooks;

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::string Lower(std::string_view s)
{
    // Changes only A to Z, whatever the locale; Windows-1252 letters such as accented capitals
    // keep their bytes and so must match exactly.
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Language files are small; anything bigger is not one and is not read.
constexpr std::uintmax_t kMaxLanguageFileSize = 4 * 1024 * 1024;

}  // namespace

std::vector<TLanguageEntry> ListLanguageFiles(const fs::path& folder)
{
    std::vector<TLanguageEntry> list;
    std::error_code ec;
    // The error_code forms do not throw on file system errors: a missing folder gives an empty
    // list, and an error while stepping ends the list with what was found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string name = it->path().filename().string();
        // The length test must come first, since size() - 4 would wrap round for a shorter name.
        if (name.size() < 4 || Lower(name.substr(name.size() - 4)) != ".lng") continue;
        list.push_back({name.substr(0, name.size() - 4), it->path()});
    }
    // A directory is read in no fixed order, so without the sort an index could mean another
    // language next time.
    std::sort(list.begin(), list.end(), [](const TLanguageEntry& a, const TLanguageEntry& b) {
        return a.File.filename().string() < b.File.filename().string();
    });
    return list;
}

TLanguageFile::TLanguageFile(const fs::path& file)
{
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    // Each early return leaves sections_ empty, the same state as a default-constructed object.
    if (ec || size > kMaxLanguageFileSize) return;
    std::ifstream in(file, std::ios::binary);
    if (!in) return;
    const std::string content{std::istreambuf_iterator<char>(in), {}};
    *this = FromText(content);
}

TLanguageFile TLanguageFile::FromText(std::string_view content)
{
    TLanguageFile result;
    // Points into result.sections_. Nodes of a std::map do not move when others are added, so it
    // stays valid while later sections come in.
    std::map<std::string, std::string>* current = nullptr;  // null outside a section or in a repeat
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        // The last line may lack its line feed; start then becomes size + 1 and ends the loop.
        if (end == std::string_view::npos) end = content.size();
        std::string_view line = content.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        const std::string_view trimmed = Trim(line);
        if (trimmed.empty() || trimmed.front() == ';') continue;
        if (trimmed.front() == '[') {
            std::string_view name = trimmed.substr(1);
            const std::size_t close = name.find(']');
            // A heading without its closing bracket takes the rest of the line as its name.
            if (close != std::string_view::npos) name = name.substr(0, close);
            const auto [it, added] = result.sections_.try_emplace(Lower(Trim(name)));
            // A repeated section is never read: the first one of a name wins.
            current = added ? &it->second : nullptr;
            continue;
        }
        const std::size_t eq = line.find('=');
        if (!current || eq == std::string_view::npos) continue;
        // Split at the first equals sign, so a text may contain more of them: "5 = a=b" stores
        // "a=b" under "5". try_emplace leaves an earlier key of the same name alone.
        current->try_emplace(Lower(Trim(line.substr(0, eq))), std::string(Trim(line.substr(eq + 1))));
    }
    return result;
}

bool TLanguageFile::Has(std::string_view section, int key) const
{
    // Numbers are looked up in plain decimal, so key 7 finds "7" but not "07".
    const auto s = sections_.find(Lower(section));
    return s != sections_.end() && s->second.count(std::to_string(key)) != 0;
}

bool TLanguageFile::HoldsTexts() const
{
    for (const auto& [section, keys] : sections_) {
        for (const auto& [key, text] : keys) {
            // all_of is true for an empty range, so a line that begins with the equals sign needs
            // the separate test for an empty key.
            if (!key.empty() && std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return true;
        }
    }
    return false;
}

std::string TLanguageFile::Text(std::string_view section, int key, std::string_view def) const
{
    const auto s = sections_.find(Lower(section));
    if (s == sections_.end()) return std::string(def);
    const auto k = s->second.find(std::to_string(key));
    // A key that is present without a text returns an empty string, not def.
    return k == s->second.end() ? std::string(def) : k->second;
}

std::string ExpandNoticeLineBreaks(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // "A|B" grows by two characters, to A, CR, LF, a space and B.
        if (c == '|') out += "\r\n ";
        else out += c;
    }
    return out;
}

std::string LngText(std::string_view section, int32_t number, std::string_view def)
{
    const fs::path file = SelectedLanguageFile.empty() ? ProgramFolder / "english.lng" : SelectedLanguageFile;
    // The file is read again for each text, so a new selection takes effect at the next call,
    // without any reload.
    return TLanguageFile(file).Text(section, number, def);
}

void ShowLngMessage(std::string_view section, int32_t number, uint32_t flags)
{
    const std::string text = LngText(section, number, "Error:" + std::to_string(number));

    // Compared as a whole: 0x10 combined with another flag takes the ordinary path and does not
    // end the program.
    if (flags == kLngFatal) {
        // The timers stop before the box opens, because a message box runs its own message loop
        // and the ticks would go on behind it.
        if (TheLngMessageHooks.stopTimers) TheLngMessageHooks.stopTimers();
        FatalError = 1;
        ShowMessageBox(text, section, MB_ICONSTOP | MB_SYSTEMMODAL | MB_TOPMOST);
        // Called after the user has closed the box, so the message can be read first.
        if (TheLngMessageHooks.terminate) TheLngMessageHooks.terminate();
        return;
    }
    ShowMessageBox(text, section, flags | MB_TASKMODAL | MB_TOPMOST);
}
