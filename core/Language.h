// Language files ("*.lng"): the languages found beside the program, the texts of one file, the
// translated run-time texts (NoticeTexts) and the message box whose text comes from the file.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

constexpr int kNoticeTextCount = 40;

// Filled by every language load; slots 16, 17, 23 and 37 stay empty.
extern std::array<std::string, kNoticeTextCount> NoticeTexts;

struct TLanguageEntry {
    std::string Name;            // the file name without ".lng", shown in the language box
    std::filesystem::path File;  // the file as found, so a name in another letter case still opens
};

// The "*.lng" files of `folder` (ordinary files; the extension in any letter case), sorted by file
// name, so that a stored index selects the same language at every start.
std::vector<TLanguageEntry> ListLanguageFiles(const std::filesystem::path& folder);

// The language file of the language now selected; empty while none is. ShowLngMessage reads it.
extern std::filesystem::path SelectedLanguageFile;

// The texts of one language file, read once. Section and key names compare without regard to
// letter case; the first section of a name and the first key of a name win, as with the ini reader
// of the settings files. Texts are Windows-1252 bytes, taken as they stand.
class TLanguageFile {
public:
    TLanguageFile() = default;  // no file: every text is the default
    // A missing or unreadable file gives an empty set of texts.
    explicit TLanguageFile(const std::filesystem::path& file);
    static TLanguageFile FromText(std::string_view content);

    bool Has(std::string_view section, int key) const;
    // Whether any section holds a text under a number, as every text of a language file is kept:
    // false for a missing, unreadable, empty or damaged file, or one of another kind.
    bool HoldsTexts() const;
    // The text of key `key` (written in decimal) of the section, or `def` when it is missing.
    std::string Text(std::string_view section, int key, std::string_view def = "!") const;

private:
    std::map<std::string, std::map<std::string, std::string>> sections_;  // lower-case names
};

// "|" in a notice text is a line break: each becomes CR LF and one space.
std::string ExpandNoticeLineBreaks(std::string_view text);

// What a fatal message needs from the windows: stop both main timers, and end the application at
// its next return to the message loop. Unset hooks are skipped.
struct LngMessageHooks {
    std::function<void()> stopTimers;
    std::function<void()> terminate;
};
extern LngMessageHooks TheLngMessageHooks;

constexpr uint32_t kLngFatal = 0x10;    // hand icon; stops the program
constexpr uint32_t kLngWarning = 0x30;  // exclamation icon

// Key `number` of `section` of the selected language file (english.lng while none is selected), or
// `def` when the file has no such key.
std::string LngText(std::string_view section, int32_t number, std::string_view def);

// Shows key `number` of `section` of the selected language file (english.lng while none is
// selected), with the section as caption; "Error:<number>" when the key is missing. Flags exactly
// 0x10 is fatal: the timers stop, FatalError is set, the box is shown system-modal and the
// application ends afterwards. Any other flags give a task-modal box with those flags.
void ShowLngMessage(std::string_view section, int32_t number, uint32_t flags);
