// Settings files in the classic Windows ini format, with the semantics the program was built on:
// case-insensitive section and key names, the first match wins, and every write goes to the disk
// at once and keeps every other line of the file as it was.
//
// Deliberately not QSettings: that one splits "TCP/IP" into groups and re-escapes the whole file.
//
// Format handled:
//   - "[Name]" starts a section (blanks around the name ignored); lines before the first section
//     belong to none.
//   - "Key=Value": the key is the text before the first '=', the value the text after it, both with
//     surrounding blanks (spaces, tabs) trimmed. Lines starting with ';' and lines without '=' are
//     kept but never match a key.
//   - LF and CR LF line ends are read; the file is written with CR LF.
//   - Strings are byte strings; Windows-1252 bytes pass through untouched. Names compare
//     case-insensitively in ASCII only.
//
// Each read opens and parses the file afresh (the files are small), so a change made by another
// program or another IniFile object is seen at once. Not for use from two threads at a time.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class IniFile {
public:
    explicit IniFile(std::filesystem::path file);

    const std::filesystem::path& FileName() const { return file_; }

    // A missing file, section or key gives the default.
    std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
    // Decimal with an optional sign, or hexadecimal with "0x" or "$" (up to 0xFFFFFFFF, taken as a
    // 32-bit pattern); anything else, or a decimal value outside the int range, gives the default.
    int ReadInteger(std::string_view section, std::string_view key, int def) const;
    // An integer value: non-zero is true. A value that is not an integer gives the default.
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;
    // "C" locale ('.' decimal point, whatever the process locale is); a value that is not a whole
    // number or is not finite gives the default.
    double ReadFloat(std::string_view section, std::string_view key, double def) const;

    // Each write updates the file on disk at once: the value of an existing key is replaced in
    // place, a missing key is added at the end of its section, a missing section at the end of
    // the file. The new file replaces the old one atomically (temporary file + rename in the same
    // folder). A line break in the value is stored as a blank so the file keeps its lines. A
    // section or key name that cannot be stored (empty, or holding a line break, a '=' in a key,
    // a ']' in a section) is refused. Returns whether the file now holds the value; a write that
    // changes nothing leaves the file untouched. A missing file is created; a missing folder is
    // not (the write fails). A file that exists but cannot be read whole (no permission, larger
    // than 16 MiB) is never replaced: the write fails and reads give the defaults.
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);
    bool WriteInteger(std::string_view section, std::string_view key, int value);
    bool WriteBool(std::string_view section, std::string_view key, bool value);  // "1" / "0"
    bool WriteFloat(std::string_view section, std::string_view key, double value);  // "C" locale

    // Whether the section holds at least one key (an empty section counts as missing, as with
    // Delphi's TIniFile).
    bool SectionExists(std::string_view section) const;
    // The key names of the section, in file order, each name once.
    std::vector<std::string> ReadSection(std::string_view section) const;
    // Removes every section of that name with all its lines.
    bool EraseSection(std::string_view section);
    // Removes the key (each line of it) from the section that reads see.
    bool DeleteKey(std::string_view section, std::string_view key);

private:
    std::filesystem::path file_;
};
