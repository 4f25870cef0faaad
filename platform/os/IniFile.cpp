/*
 * Reads and edits an ini file as a list of text lines, keeping nothing in memory between calls but
 * the path. Reads go through Lookup, which loads and splits the file, then finds the first
 * matching section and the key in it; the typed readers convert the text it yields. Changes go
 * through Update, which hands the lines to a lambda and, if that reports a change, joins them and
 * passes them to ReplaceFile. Indexes and spans hold only for the list they were computed from, so
 * an edit must adjust or recompute them.
 */
#include "platform/os/IniFile.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Lines = std::vector<std::string>;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Bytes outside A to Z must match exactly, so accented letters that differ in case make different
// names.
bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

// Settings files are small; a bigger file is not one of ours and is neither parsed nor rewritten.
constexpr size_t kMaxFileSize = 16 * 1024 * 1024;

// The file's bytes. A missing file reads as empty and true; a file that cannot be read whole
// (no permission, I/O error, too big) reads as empty and false, so a write never replaces a file
// it could not read.
bool ReadAll(const std::filesystem::path& file, std::string& content)
{
    content.clear();
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    // Counting a missing file as read is what lets a first write create it.
    if (fd < 0) return errno == ENOENT;
    char buffer[16384];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            content.append(buffer, static_cast<size_t>(n));
            // The size is checked after each chunk, so at most one buffer beyond the limit is
            // held.
            if (content.size() > kMaxFileSize) {
                ok = false;
                break;
            }
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // Zero means end of file, the one way out of the loop that counts as success.
            ok = n == 0;
            break;
        }
    }
    ::close(fd);
    if (!ok) content.clear();
    return ok;
}

// For reads, which treat an unreadable file like an absent one. Update calls the other overload
// because it has to tell the two apart before writing.
std::string ReadAll(const std::filesystem::path& file)
{
    std::string content;
    ReadAll(file, content);
    return content;
}

// Lines without their line ends (LF or CR LF).
Lines SplitLines(std::string_view content)
{
    Lines lines;
    size_t start = 0;
    // A final line end opens no extra line: "a\r\nb\r\n" and "a\r\nb" both give two lines. Blank
    // lines in between are kept as empty strings, so a rewrite does not lose them.
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        const size_t next = end == std::string_view::npos ? content.size() : end + 1;
        if (end == std::string_view::npos) end = content.size();
        std::string_view line = content.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        start = next;
    }
    return lines;
}

// The last line gets an ending too, so a rewritten file ends in CR LF even if it did not before.
std::string JoinLines(const Lines& lines)
{
    std::string content;
    for (const auto& line : lines) {
        content += line;
        content += "\r\n";
    }
    return content;
}

// The section name when the line is a section header.
bool SectionHeader(std::string_view line, std::string_view& name)
{
    line = Trim(line);
    if (line.empty() || line.front() != '[') return false;
    line.remove_prefix(1);
    const size_t close = line.find(']');
    // Text after the first ']' is ignored, and without a ']' the rest of the line is the name:
    // "[Net] x" and "[Net" both give "Net".
    name = Trim(close == std::string_view::npos ? line : line.substr(0, close));
    return true;
}

// Key and value when the line is a key line.
bool KeyLine(std::string_view line, std::string_view& key, std::string_view& value)
{
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[') return false;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    // The key may come out empty, as for "=5"; ReadSection filters such lines itself. Both results
    // are views into the caller's line and last only as long as it does.
    key = Trim(line.substr(0, eq));
    value = Trim(line.substr(eq + 1));
    return true;
}

// The body of the first section of that name: lines [begin, end). begin is the header's index.
struct SectionSpan {
    size_t header = 0;
    size_t end = 0;
    bool found = false;
};

// The section runs up to the next header, whatever its name, or to the end of the file.
size_t SectionEnd(const Lines& lines, size_t header)
{
    std::string_view name;
    size_t i = header + 1;
    while (i < lines.size() && !SectionHeader(lines[i], name)) ++i;
    return i;
}

// Names are compared trimmed on every path, as the file's own names are read trimmed, so a read
// finds what a write with the same arguments wrote.
SectionSpan FindSection(const Lines& lines, std::string_view section, size_t from = 0)
{
    section = Trim(section);
    std::string_view name;
    for (size_t i = from; i < lines.size(); ++i) {
        if (SectionHeader(lines[i], name) && SameName(name, section))
            return {i, SectionEnd(lines, i), true};
    }
    return {};
}

// Index of the first line of the key inside the section, or npos.
size_t FindKey(const Lines& lines, const SectionSpan& span, std::string_view key)
{
    key = Trim(key);
    std::string_view k, v;
    for (size_t i = span.header + 1; i < span.end; ++i)
        if (KeyLine(lines[i], k, v) && SameName(k, key)) return i;
    return std::string::npos;
}

bool Lookup(const std::filesystem::path& file, std::string_view section, std::string_view key, std::string& value)
{
    const Lines lines = SplitLines(ReadAll(file));
    const SectionSpan span = FindSection(lines, section);
    if (!span.found) return false;
    const size_t at = FindKey(lines, span, key);
    if (at == std::string::npos) return false;
    std::string_view k, v;
    // FindKey gives only the index, so the line is parsed again for its value. The views point
    // into the local list, hence the copy into value before returning.
    KeyLine(lines[at], k, v);
    value.assign(v);
    return true;
}

bool ParseInteger(std::string_view text, int& result)
{
    text = Trim(text);
    bool negative = false;
    // The sign comes off before the base prefix, so "-$10" gives -16. A second sign fails, because
    // from_chars takes no sign for an unsigned type.
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    } else if (text.size() > 1 && text[0] == '$') {
        base = 16;
        text.remove_prefix(1);
    }
    if (text.empty()) return false;
    uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    // Checking the end pointer refuses trailing characters, so "12abc" is not read as 12.
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    int64_t value;
    if (base == 16) {
        if (magnitude > 0xFFFFFFFFu) return false;
        value = static_cast<int32_t>(static_cast<uint32_t>(magnitude));  // "$FFFFFFFF" is -1
    } else {
        // One more than INT32_MAX passes here because the sign is applied later: "-2147483648" is
        // valid, while "2147483648" is refused by the range check below.
        if (magnitude > 2147483648u) return false;
        value = static_cast<int64_t>(magnitude);
    }
    // In 64 bits the negation cannot overflow: "-$80000000" becomes 2147483648, which the next
    // check refuses.
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) return false;
    result = static_cast<int>(value);
    return true;
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Refuses names that would not read back as written: SectionHeader stops at the first ']', so
// "a]b" would come back as "a".
bool ValidSection(std::string_view section)
{
    section = Trim(section);
    return !section.empty() && !HasLineBreak(section) && section.find(']') == std::string_view::npos;
}

// A leading ';' or '[' would make KeyLine reject the stored line, and a '=' would split it too
// early: key "a=b" with value "1" would read as key "a" with value "b=1".
bool ValidKey(std::string_view key)
{
    key = Trim(key);
    return !key.empty() && !HasLineBreak(key) && key.find('=') == std::string_view::npos &&
           key.front() != ';' && key.front() != '[';
}

// Writes through a temporary file in the same folder and renames it over the file, so a reader
// or a crash never sees half a file.
bool ReplaceFile(const std::filesystem::path& file, const std::string& content)
{
    static std::atomic<unsigned> serial{0};
    std::filesystem::path target = file;
    std::error_code ec;
    if (std::filesystem::is_symlink(target, ec)) {
        // Write where the link points, and keep the link.
        const auto resolved = std::filesystem::weakly_canonical(target, ec);
        if (!ec) target = resolved;
    }
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;

    // Process id and counter give each attempt its own name, and O_EXCL makes the open fail rather
    // than reuse a file already there. It sits beside the target because rename works only within
    // one file system.
    const std::string tempName = "." + target.filename().string() + ".tmp" + std::to_string(::getpid()) + "-" +
                                 std::to_string(serial.fetch_add(1));
    const std::filesystem::path temp = target.parent_path() / tempName;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = true;
    // The rename puts a new file in the old one's place, so the old permission bits are copied
    // first. A file that did not exist keeps 0666 less the umask.
    if (exists) ok = ::fchmod(fd, existing.st_mode & 07777) == 0;
    size_t done = 0;
    while (ok && done < content.size()) {
        // write may accept fewer bytes than asked for; the loop then continues from the first byte
        // not yet taken.
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            ok = false;
        }
    }
    // Settings must survive a power cut right after the write.
    if (ok) ok = ::fsync(fd) == 0;
    // The descriptor is closed on failure as well, and an error reported by close stops the
    // rename.
    if (::close(fd) != 0) ok = false;
    // Until this call the old file is untouched, so a failure in any earlier step costs only the
    // temporary file, which is removed below.
    if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

// Re-reads the file, lets change() edit its lines, and writes it back when change() reports a
// change (an unchanged file is not touched, not even to convert its line ends).
template <typename Change>
bool Update(const std::filesystem::path& file, Change change)
{
    std::string content;
    if (!ReadAll(file, content)) return false;
    Lines lines = SplitLines(content);
    // Nothing to change counts as success, so deleting a key that is not there returns true.
    if (!change(lines)) return true;
    return ReplaceFile(file, JoinLines(lines));
}

// With no precision given, to_chars writes the shortest text that reads back as the same double,
// so 0.1 is stored as "0.1".
std::string FloatText(double value)
{
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

}  // namespace

IniFile::IniFile(std::filesystem::path file) : file_(std::move(file)) {}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const
{
    std::string value;
    if (!Lookup(file_, section, key, value)) return std::string(def);
    return value;
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int def) const
{
    std::string text;
    int value = 0;
    if (!Lookup(file_, section, key, text) || !ParseInteger(text, value)) return def;
    return value;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool def) const
{
    // The default travels as 1 or 0 and comes back unchanged when ReadInteger falls back to it. A
    // word such as "true" is not an integer, so it gives the default as well.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double IniFile::ReadFloat(std::string_view section, std::string_view key, double def) const
{
    std::string text;
    if (!Lookup(file_, section, key, text) || text.empty()) return def;
    std::string_view s = text;
    // from_chars accepts a leading minus but not a plus.
    if (s.front() == '+') s.remove_prefix(1);
    double value = 0.0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // from_chars also accepts texts such as "inf" and "nan", which is why a successful parse is
    // still tested for being finite.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return def;
    return value;
}

bool IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    // Names are checked before Update runs, so a refused write does not even open the file.
    if (!ValidSection(section) || !ValidKey(key)) return false;
    section = Trim(section);
    key = Trim(key);
    std::string cleanValue(value);
    // Each character is replaced on its own, so "a\r\nb" is stored with two blanks between the
    // letters.
    for (char& c : cleanValue)
        if (c == '\r' || c == '\n') c = ' ';

    return Update(file_, [&](Lines& lines) {
        const SectionSpan span = FindSection(lines, section);
        if (!span.found) {
            // Sets the new section off with a blank line, unless the file is empty or already ends
            // with one.
            if (!lines.empty() && !Trim(lines.back()).empty()) lines.emplace_back();
            lines.push_back("[" + std::string(section) + "]");
            lines.push_back(std::string(key) + "=" + cleanValue);
            return true;
        }
        const size_t at = FindKey(lines, span, key);
        if (at != std::string::npos) {
            std::string_view k, v;
            KeyLine(lines[at], k, v);
            if (v == cleanValue) return false;  // same value: keep the line exactly as it stands
            // The key keeps the spelling found in the file: writing "volume" as 5 over "Volume =
            // 3" gives "Volume=5". The new string is complete before the assignment, so k may
            // point into the line being replaced.
            lines[at] = std::string(k) + "=" + cleanValue;
            return true;
        }
        // After the section's last non-blank line, so blank lines before the next section stay.
        size_t insertAt = span.end;
        while (insertAt > span.header + 1 && Trim(lines[insertAt - 1]).empty()) --insertAt;
        // With "[A]", "x=1", "", "[B]" the span of A ends at 3 and insertAt steps back to 2, which
        // puts the key right below "x=1". In a section of blank lines only, the loop stops just
        // below the header.
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), std::string(key) + "=" + cleanValue);
        return true;
    });
}

bool IniFile::WriteInteger(std::string_view section, std::string_view key, int value)
{
    return WriteString(section, key, std::to_string(value));
}

bool IniFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    return WriteString(section, key, value ? "1" : "0");
}

bool IniFile::WriteFloat(std::string_view section, std::string_view key, double value)
{
    return WriteString(section, key, FloatText(value));
}

// Since it relies on ReadSection, a section holding only comments or lines without a key name also
// counts as missing.
bool IniFile::SectionExists(std::string_view section) const { return !ReadSection(section).empty(); }

std::vector<std::string> IniFile::ReadSection(std::string_view section) const
{
    std::vector<std::string> keys;
    const Lines lines = SplitLines(ReadAll(file_));
    const SectionSpan span = FindSection(lines, section);
    if (!span.found) return keys;
    std::string_view k, v;
    for (size_t i = span.header + 1; i < span.end; ++i) {
        if (!KeyLine(lines[i], k, v) || k.empty()) continue;
        // Repeated names are matched without regard to case and the first spelling stays: "Port"
        // followed by "PORT" lists "Port" alone.
        bool seen = false;
        for (const auto& known : keys) seen = seen || SameName(known, k);
        if (!seen) keys.emplace_back(k);
    }
    return keys;
}

bool IniFile::EraseSection(std::string_view section)
{
    return Update(file_, [&](Lines& lines) {
        bool changed = false;
        // After the erase, the line that followed the section stands at span.header, so the search
        // resumes there; the lines before it have already been ruled out.
        for (SectionSpan span = FindSection(lines, section); span.found; span = FindSection(lines, section, span.header)) {
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(span.header),
                        lines.begin() + static_cast<std::ptrdiff_t>(span.end));
            changed = true;
        }
        return changed;
    });
}

bool IniFile::DeleteKey(std::string_view section, std::string_view key)
{
    return Update(file_, [&](Lines& lines) {
        SectionSpan span = FindSection(lines, section);
        if (!span.found) return false;
        bool changed = false;
        for (size_t at = FindKey(lines, span, key); at != std::string::npos; at = FindKey(lines, span, key)) {
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
            // The section is now one line shorter. Without this step the next FindKey could run
            // into the following section or past the end of the list.
            --span.end;
            changed = true;
        }
        return changed;
    });
}
