// Shared by the ISAM library tests: a temporary folder, the file sets the program defines, records
// laid out as the program writes them, and a child process runner.
#pragma once

#include "platform/isam/ctree.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <ostream>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace isamtest {

using Bytes = std::vector<uint8_t>;

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "isam-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A case label fit for a test name.
inline std::string Label(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return out;
}

inline void PutLe(Bytes& record, size_t offset, int64_t value, int width) {
    for (int b = 0; b < width; ++b) record.at(offset + b) = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * b));
}
inline int64_t GetLeSigned(const uint8_t* p, int width) {
    uint64_t v = 0;
    for (int b = 0; b < width; ++b) v |= uint64_t{p[b]} << (8 * b);
    const int shift = 64 - 8 * width;
    return static_cast<int64_t>(v << shift) >> shift;
}
inline void PutText(Bytes& record, size_t offset, const std::string& text, size_t width) {
    for (size_t i = 0; i < width; ++i) record.at(offset + i) = i < text.size() ? static_cast<uint8_t>(text[i]) : 0;
}

// The AIS vessel file: data file 10, 84-byte records; 11 name, 12 MMSI (unique), 13 IMO, 14 call sign.
inline IsamFileSetDef AisInfoDef(const std::filesystem::path& folder, bool shared = false) {
    IsamFileSetDef def;
    def.fileName = folder / "aisinfo";
    def.dataFileNumber = 10;
    def.recordLength = 84;
    def.dataExtent = def.indexExtent = 4096;
    def.dataMode = def.indexMode = shared ? 0x03 : 0x42;
    def.indexes = {
        {11, 16, true, {{18, 12, IsamSegmentType::UpperCaseText}}},
        {12, 4, false, {{2, 4, IsamSegmentType::SignedInteger}}},
        {13, 8, true, {{6, 4, IsamSegmentType::SignedInteger}}},
        {14, 12, true, {{10, 8, IsamSegmentType::UpperCaseText}}},
    };
    return def;
}

inline Bytes AisRecord(int32_t mmsi, int32_t imo, const std::string& callSign, const std::string& name) {
    Bytes r(84, 0);
    PutLe(r, 2, mmsi, 4);
    PutLe(r, 6, imo, 4);
    PutText(r, 10, callSign, 8);
    PutText(r, 18, name, 20);
    return r;
}
inline int32_t MmsiOf(const uint8_t* record) { return static_cast<int32_t>(GetLeSigned(record + 2, 4)); }
inline std::string NameOf(const uint8_t* record) {
    return std::string(reinterpret_cast<const char*>(record + 18), strnlen(reinterpret_cast<const char*>(record + 18), 20));
}

// The object point file: data file 4, 38-byte records, key 5 = object id and sequence.
inline IsamFileSetDef PointDef(const std::filesystem::path& folder, bool shared = false) {
    IsamFileSetDef def;
    def.fileName = folder / "point";
    def.dataFileNumber = 4;
    def.recordLength = 38;
    def.dataExtent = def.indexExtent = 4096;
    def.dataMode = def.indexMode = shared ? 0x03 : 0x42;
    def.indexes = {{5, 6, false, {{2, 4, IsamSegmentType::SignedInteger}, {6, 2, IsamSegmentType::SignedInteger}}}};
    return def;
}

inline Bytes PointRecord(int32_t id, int16_t sequence, int32_t latitude = 0) {
    Bytes r(38, 0);
    PutLe(r, 2, id, 4);
    PutLe(r, 6, sequence, 2);
    PutLe(r, 8, latitude, 4);
    return r;
}

// The note file: data file 6, variable-length records with an 8-byte fixed part, key 7 unique.
inline IsamFileSetDef InfoDef(const std::filesystem::path& folder, bool shared = false) {
    IsamFileSetDef def;
    def.fileName = folder / "info";
    def.dataFileNumber = 6;
    def.recordLength = 8;
    def.dataExtent = def.indexExtent = 4096;
    def.dataMode = shared ? 0x07 : 0x46;
    def.indexMode = shared ? 0x03 : 0x42;
    def.indexes = {{7, 6, false, {{2, 4, IsamSegmentType::SignedInteger}, {6, 2, IsamSegmentType::SignedInteger}}}};
    return def;
}

inline Bytes InfoRecord(int32_t id, int16_t sequence, const std::string& text) {
    Bytes r(8 + text.size(), 0);
    PutLe(r, 2, id, 4);
    PutLe(r, 6, sequence, 2);
    std::memcpy(r.data() + 8, text.data(), text.size());
    return r;
}

// A key value laid out like key 5 / key 7: object id, then sequence.
inline Bytes IdSeqKey(int32_t id, int16_t sequence) {
    Bytes k(6, 0);
    PutLe(k, 0, id, 4);
    PutLe(k, 4, sequence, 2);
    return k;
}
inline Bytes IntKey(int32_t value) {
    Bytes k(4, 0);
    PutLe(k, 0, value, 4);
    return k;
}
inline Bytes TextKey(const std::string& text, size_t width) {
    Bytes k(width, 0);
    PutText(k, 0, text, width);
    return k;
}

inline Bytes ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
inline void WriteFileBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Runs `body` in a forked child and returns its exit code (the child never returns here).
inline int RunInChild(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid == 0) {
        int code = 99;
        try {
            code = body();
        } catch (...) {
        }
        _exit(code);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// A started library with the given file sets created empty.
class IsamFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(isam.InitISAM(18, 15, 8), kIsamOk); }
    void Create(const IsamFileSetDef& def) { ASSERT_EQ(isam.CreateFileSet(def), kIsamOk); }

    // Transforms a key value and returns it.
    Bytes Stored(int keyNumber, Bytes value) {
        EXPECT_EQ(isam.TransformKey(keyNumber, value.data(), value.size()), kIsamOk);
        return value;
    }

    TempFolder folder;
    IsamLibrary isam;
};

}  // namespace isamtest
