#include "relief/common/LegacyVtkCheck.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The file read forwards through a buffer of its own; the position is known at every byte, so
// that every count can be set against what is left.
class Scanner {
public:
    // Reads the open file `fd` from its start; the descriptor stays the caller's.
    explicit Scanner(int fd) : file_(nullptr)
    {
        struct stat st {};
        const int own = fd >= 0 ? ::dup(fd) : -1;
        if (own < 0) return;
        if (::fstat(own, &st) != 0 || !S_ISREG(st.st_mode) || ::lseek(own, 0, SEEK_SET) != 0 ||
            !(file_ = ::fdopen(own, "rb"))) {
            ::close(own);
            return;
        }
        size_ = static_cast<uint64_t>(st.st_size);
    }
    ~Scanner() { Close(); }
    Scanner(const Scanner&) = delete;
    Scanner& operator=(const Scanner&) = delete;

    bool Open() const { return file_ != nullptr; }
    uint64_t Left() const { return size_ - pos_; }

    int Get()
    {
        if (at_ == end_ && !Fill()) return EOF;
        ++pos_;
        return static_cast<unsigned char>(buffer_[at_++]);
    }
    int Peek()
    {
        if (at_ == end_ && !Fill()) return EOF;
        return static_cast<unsigned char>(buffer_[at_]);
    }

    // The next whitespace-separated word, as the reader's stream extraction takes it; empty at
    // the end of the file. Words longer than the reader's buffers are refused (false).
    bool Word(std::string& out)
    {
        out.clear();
        int c = Peek();
        while (c != EOF && std::isspace(c)) {
            Get();
            c = Peek();
        }
        while (c != EOF && !std::isspace(c)) {
            if (out.size() >= 255) return false;
            out += static_cast<char>(Get());
            c = Peek();
        }
        return true;
    }

    // The rest of the line up to its line end, which must come within the reader's 256 bytes.
    bool Line(std::string& out)
    {
        out.clear();
        for (int c = Get(); c != '\n'; c = Get()) {
            if (c == EOF) return !out.empty();
            if (out.size() >= 255) return false;
            out += static_cast<char>(c);
        }
        while (!out.empty() && out.back() == '\r') out.pop_back();
        return true;
    }

    bool Skip(uint64_t bytes)
    {
        if (bytes > Left()) return false;
        const uint64_t buffered = end_ - at_;
        if (bytes <= buffered) {
            at_ += bytes;
        } else {
            if (::fseeko(file_, static_cast<off_t>(pos_ + bytes), SEEK_SET) != 0) return false;
            at_ = end_ = 0;
        }
        pos_ += bytes;
        return true;
    }

    bool SkipWords(uint64_t count)
    {
        for (uint64_t i = 0; i < count; ++i) {
            int c = Get();
            while (c != EOF && std::isspace(c)) c = Get();
            if (c == EOF) return false;
            while (Peek() != EOF && !std::isspace(Peek())) Get();
        }
        return true;
    }

private:
    bool Fill()
    {
        if (!file_) return false;
        at_ = 0;
        end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
        return end_ > 0;
    }
    void Close()
    {
        if (file_) std::fclose(file_);
        file_ = nullptr;
    }

    std::FILE* file_;
    uint64_t size_ = 0;
    uint64_t pos_ = 0;
    std::vector<char> buffer_ = std::vector<char>(1 << 16);
    size_t at_ = 0, end_ = 0;
};

std::string Lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool Integer(std::string_view text, int64_t& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// Bytes of one value of a type as the reader takes it from a binary file; 0 for a type this
// check does not let through (bits, strings, variants, anything unknown).
uint64_t BinarySize(const std::string& type)
{
    static const std::pair<const char*, uint64_t> kSizes[] = {
        {"char", 1},  {"signed_char", 1}, {"unsigned_char", 1}, {"short", 2},        {"unsigned_short", 2},
        {"int", 4},   {"unsigned_int", 4}, {"vtkidtype", 4},    {"long", 8},         {"unsigned_long", 8},
        {"float", 4}, {"double", 8},      {"vtktypeint64", 8},  {"vtktypeuint64", 8},
    };
    for (const auto& [name, size] : kSizes)
        if (type == name) return size;
    return 0;
}

class PolyDataCheck {
public:
    explicit PolyDataCheck(Scanner& in) : in_(in) {}

    std::optional<TLegacyVtkFile> Run()
    {
        std::string line;
        int major = 0, minor = 0;
        if (!in_.Line(line) || std::sscanf(line.c_str(), "# vtk DataFile Version %d.%d", &major, &minor) < 1) return {};
        major_ = major;
        if (!in_.Line(line)) return {};  // the title
        std::string word;
        if (!in_.Word(word)) return {};
        word = Lower(word);
        if (word != "ascii" && word != "binary") return {};
        result_.binary = word == "binary";
        if (!Next(word) || word != "dataset" || !Next(word) || word != "polydata") return {};
        while (Next(word)) {
            if (word.empty()) return result_;
            if (!Section(word)) return {};
        }
        return {};
    }

private:
    // The next word as the file has it: the one an array's look for metadata left, or the file's.
    bool RawNext(std::string& word)
    {
        if (!pending_.empty()) {
            word = std::exchange(pending_, {});
            return true;
        }
        return in_.Word(word);
    }
    // The next keyword or type, which the reader takes in any letter case.
    bool Next(std::string& word)
    {
        if (!RawNext(word)) return false;
        word = Lower(word);
        return true;
    }

    bool Count(int64_t& value)
    {
        std::string word;
        return in_.Word(word) && Integer(word, value) && value >= 0;
    }

    bool Section(const std::string& key)
    {
        std::string name, type;
        int64_t a = 0, b = 0;
        if (key == "points") {
            if (!Count(a) || !Next(type)) return false;
            result_.points = a;
            return Array(a, 3, type);
        }
        if (key == "vertices" || key == "lines" || key == "polygons" || key == "triangle_strips") {
            if (!Count(a) || !Count(b)) return false;
            if (major_ < 5) return a <= b && Values(b, 1, 4);  // each cell: its size, then its points
            if (a < 1) return true;                                 // the reader reads no arrays then
            std::string word;
            return Next(word) && word == "offsets" && Next(type) && Array(a, 1, type) && Next(word) &&
                   word == "connectivity" && Next(type) && Array(b, 1, type);
        }
        if (key == "point_data" || key == "cell_data") return Count(attributeCount_);
        if (key == "field") return Field();
        if (attributeCount_ < 0) return false;  // attributes come after their POINT_DATA or CELL_DATA
        const int64_t n = attributeCount_;
        if (key == "scalars") {
            std::string word;
            int64_t components = 1;
            if (!in_.Word(name) || !Next(type) || !Next(word)) return false;
            if (word != "lookup_table") {
                if (!Integer(word, components) || components < 1 || !Next(word)) return false;
            }
            return word == "lookup_table" && in_.Word(name) && Array(n, components, type);
        }
        if (key == "vectors" || key == "normals") return in_.Word(name) && Next(type) && Array(n, 3, type);
        if (key == "tensors" || key == "tensors6")
            return in_.Word(name) && Next(type) && Array(n, key == "tensors" ? 9 : 6, type);
        if (key == "texture_coordinates")
            return in_.Word(name) && Count(a) && a >= 1 && a <= 3 && Next(type) && Array(n, a, type);
        if (key == "global_ids" || key == "pedigree_ids") return in_.Word(name) && Next(type) && Array(n, 1, type);
        if (key == "color_scalars")
            return in_.Word(name) && Count(a) && Array(n, a, result_.binary ? "unsigned_char" : "float");
        if (key == "lookup_table") {
            // Four values (red, green, blue, alpha) per entry; a binary table is read whole.
            if (!in_.Word(name) || !Count(a)) return false;
            if (!result_.binary) return Values(a, 4, 4);
            std::string rest;
            return a <= INT32_MAX && in_.Line(rest) && in_.Skip(static_cast<uint64_t>(a) * 4);
        }
        return false;
    }

    bool Field()
    {
        std::string name, type, word;
        int64_t arrays = 0;
        // Every array needs a line of its own ("name 1 1 int").
        if (!in_.Word(name) || !Count(arrays) || static_cast<uint64_t>(arrays) > in_.Left() / 8) return false;
        for (int64_t i = 0; i < arrays; ++i) {
            int64_t components = 0, tuples = 0;
            if (!RawNext(word) || word.empty()) return false;
            if (word == "NULL_ARRAY") continue;  // in these letters only, as the reader has it
            if (!Count(components) || !Count(tuples) || !Next(type) || !Array(tuples, components, type)) return false;
        }
        return true;
    }

    // n tuples of `components` values; then what the reader looks for behind every array.
    bool Array(int64_t n, int64_t components, const std::string& type)
    {
        const uint64_t size = BinarySize(type);
        if (size == 0 || !Values(n, components, size)) return false;
        return Metadata();
    }

    bool Values(int64_t n, int64_t components, uint64_t binarySize)
    {
        if (n < 0 || components < 0 || n > INT32_MAX || components > INT32_MAX) return false;
        const uint64_t values = static_cast<uint64_t>(n) * static_cast<uint64_t>(components);
        if (values == 0) return true;  // the reader reads nothing, not even the line end
        if (result_.binary) {
            std::string rest;
            return values <= in_.Left() / binarySize && in_.Line(rest) && in_.Skip(values * binarySize);
        }
        // Every text value takes a character and a separator.
        return values <= (in_.Left() + 1) / 2 && in_.SkipWords(values);
    }

    // "METADATA" up to an empty line: component names and information keys, whose counts must fit
    // in what is left of the file as well.
    bool Metadata()
    {
        std::string word;
        if (!in_.Word(word)) return false;
        if (Lower(word).rfind("metadata", 0) != 0) {
            pending_ = word;
            return true;
        }
        std::string line;
        if (!in_.Line(line)) return false;
        while (in_.Peek() != EOF) {
            if (!in_.Line(line)) return false;
            if (line.empty()) break;
            std::vector<std::string> words;
            for (size_t at = 0; at < line.size();) {
                const size_t begin = line.find_first_not_of(" \t", at);
                if (begin == std::string::npos) break;
                const size_t end = std::min(line.find_first_of(" \t", begin), line.size());
                words.push_back(line.substr(begin, end - begin));
                at = end;
            }
            if (words.size() < 2) continue;
            const std::string first = Lower(words[0]);
            int64_t count = 0;
            if ((first == "information" || first == "data") && Integer(words[1], count) &&
                (count < 0 || static_cast<uint64_t>(count) > (in_.Left() + line.size()) / 2))
                return false;
        }
        return true;
    }

    Scanner& in_;
    TLegacyVtkFile result_;
    int major_ = 0;
    int64_t attributeCount_ = -1;
    std::string pending_;
};

}  // namespace

std::optional<TLegacyVtkFile> CheckLegacyPolyData(const std::filesystem::path& path)
{
    const std::unique_ptr<TCheckedVtkFile> file = TCheckedVtkFile::Open(path);
    if (!file) return std::nullopt;
    return file->Facts();
}

std::unique_ptr<TCheckedVtkFile> TCheckedVtkFile::Open(const std::filesystem::path& path)
{
    // Not blocking: a pipe put in the place of a file must not hold the program.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return nullptr;
    std::optional<TLegacyVtkFile> facts;
    {
        Scanner in(fd);
        if (in.Open()) facts = PolyDataCheck(in).Run();
    }
    if (!facts) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<TCheckedVtkFile>(new TCheckedVtkFile(fd, *facts));
}

TCheckedVtkFile::TCheckedVtkFile(int fd, TLegacyVtkFile facts)
    : fd_(fd), facts_(facts), readerPath_("/proc/self/fd/" + std::to_string(fd))
{
}

TCheckedVtkFile::~TCheckedVtkFile() { ::close(fd_); }
