// The S-57 catalogue from gdal-data's CSV files.
#include "platform/chartengine/S57Catalogue.h"

#include <charconv>
#include <cstdlib>
#include <fstream>

namespace {

// One CSV line split on commas, with double-quoted fields ("a, b" stays one field).
std::vector<std::string> SplitCsv(const std::string& line)
{
    // Starts with one empty field, so even an empty line yields a single empty string. Each
    // unquoted comma opens another field: `7,"a, b",` gives three, the last one empty.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (char c : line) {
        // A quote only flips the state and is never copied, so fields arrive without their quotes.
        // The state starts afresh with each line.
        if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            fields.emplace_back();
        else if (c != '\r')
            fields.back() += c;
    }
    return fields;
}

bool ParseInt(const std::string& text, int32_t* value)
{
    // The whole text must be the number: from_chars stops at the first foreign character, and the
    // pointer test then rejects "12x", although *value is already 12. Empty or overflowing text
    // fails and leaves *value as it was.
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, *value);
    return ec == std::errc() && ptr == end;
}

// Reads a CSV whose first line must be `header`; calls row(fields) for each later line.
template <class F>
bool ReadCsv(const std::filesystem::path& path, const std::string& header, std::vector<std::string>* problems, F&& row)
{
    // Binary mode keeps the '\r' of CRLF files on every platform; it is dropped below for the
    // header and in SplitCsv for the rows.
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line)) {
        if (problems)
            problems->push_back("cannot read " + path.string());
        return false;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // The comparison is on the raw text, quotes included. The row callbacks address columns by
    // position, so a file with another column order must not get past here.
    if (line != header) {
        if (problems)
            problems->push_back("unexpected header in " + path.string());
        return false;
    }
    while (std::getline(in, line))
        row(SplitCsv(line));
    return true;
}

// "Point;Line;Area;" (older tables write "P;L;A"): the primitive bits.
uint8_t PrimitivesOf(const std::string& text)
{
    uint8_t bits = 0;
    size_t start = 0;
    // The <= allows one last pass on the empty text after a closing ';', which matches no word.
    // Setting start past the end then finishes the loop.
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        std::string word = text.substr(start, end - start);
        // For a word of blanks only, npos erases everything here, and in the next line npos + 1
        // wraps to 0, which is harmless on an empty string.
        word.erase(0, word.find_first_not_of(' '));
        word.erase(word.find_last_not_of(' ') + 1);
        if (word == "Point" || word == "P")
            bits |= kPrimitivePoint;
        else if (word == "Line" || word == "L")
            bits |= kPrimitiveLine;
        else if (word == "Area" || word == "A")
            bits |= kPrimitiveArea;
        start = end + 1;
    }
    return bits;
}

std::filesystem::path GdalDataFolder()
{
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("GDAL_DATA"); env && *env)
        return env;
    return "/usr/share/gdal";
}

}  // namespace

S57Catalogue S57Catalogue::Load(const std::filesystem::path& folder, std::vector<std::string>* problems)
{
    // The three reads are independent: a file that fails leaves its own maps empty and the others
    // still load.
    S57Catalogue c;
    ReadCsv(folder / "s57objectclasses.csv",
            "\"Code\",\"ObjectClass\",\"Acronym\",\"Attribute_A\",\"Attribute_B\",\"Attribute_C\",\"Class\",\"Primitives\"",
            problems, [&](const std::vector<std::string>& f) {
                int32_t code = 0;
                // The size test comes first because it guards f[0] and f[2]; rows that fail are
                // skipped without a report.
                if (f.size() < 3 || !ParseInt(f[0], &code) || f[2].empty())
                    return;
                ObjectClassEntry entry{code, f[2], f[1]};
                if (f.size() > 6 && f[6].size() == 1)
                    entry.kind = f[6][0];
                if (f.size() > 7)
                    entry.primitives = PrimitivesOf(f[7]);
                // On a duplicate code the last row wins, whereas emplace below keeps the first
                // code given for an acronym.
                c.classes_[code] = std::move(entry);
                c.classByAcronym_.emplace(f[2], code);
            });
    ReadCsv(folder / "s57attributes.csv", "\"Code\",\"Attribute\",\"Acronym\",\"Attributetype\",\"Class\"", problems,
            [&](const std::vector<std::string>& f) {
                int32_t code = 0;
                if (f.size() < 4 || !ParseInt(f[0], &code) || f[2].empty())
                    return;
                AttributeType type = AttributeType::Unknown;
                // The enumerators of AttributeType are these very letters, so a listed letter can
                // be cast directly; others stay Unknown.
                if (f[3].size() == 1 && std::string("ELFIA").find(f[3][0]) != std::string::npos)
                    type = static_cast<AttributeType>(f[3][0]);
                c.attributes_[code] = {code, f[2], f[1], type};
                c.attributeByAcronym_.emplace(f[2], code);
            });
    ReadCsv(folder / "s57expectedinput.csv", "\"Code\",\"ID\",\"Meaning\"", problems,
            [&](const std::vector<std::string>& f) {
                int32_t code = 0, id = 0;
                if (f.size() < 3 || !ParseInt(f[0], &code) || !ParseInt(f[1], &id))
                    return;
                // Keyed by attribute and value together, since the same value id recurs under
                // different attributes.
                c.meanings_[{code, id}] = f[2];
            });
    return c;
}

const S57Catalogue& S57Catalogue::Instance()
{
    // Initialised once, even when threads race for the first call. No problem list is passed, so
    // unreadable files go unreported here.
    static const S57Catalogue instance = Load(GdalDataFolder());
    return instance;
}

int32_t S57Catalogue::ClassCode(std::string_view acronym) const
{
    auto it = classByAcronym_.find(acronym);
    return it == classByAcronym_.end() ? -1 : it->second;
}

int32_t S57Catalogue::AttributeCode(std::string_view acronym) const
{
    auto it = attributeByAcronym_.find(acronym);
    return it == attributeByAcronym_.end() ? -1 : it->second;
}

const ObjectClassEntry* S57Catalogue::Class(int32_t code) const
{
    // Answered before the map, so it works without the CSV files. This entry is not added to
    // Classes() or ClassCount().
    if (code == 10001) {
        static const ObjectClassEntry world{10001, "_WORLD", "World background", 'G', kPrimitiveArea};
        return &world;
    }
    auto it = classes_.find(code);
    return it == classes_.end() ? nullptr : &it->second;
}

const AttributeEntry* S57Catalogue::Attribute(int32_t code) const
{
    // The pointer refers into the map, so it stays valid only as long as this catalogue does.
    auto it = attributes_.find(code);
    return it == attributes_.end() ? nullptr : &it->second;
}

std::string S57Catalogue::ValueMeaning(int32_t attributeCode, int32_t value) const
{
    auto it = meanings_.find({attributeCode, value});
    return it == meanings_.end() ? std::string() : it->second;
}
