// Archives in WinZip AES version 2 (AE-2), as 7-Zip writes them with -mem=AES256: the CRC field is
// 0 and the authentication code of the encryption is the only check. Made by 7-Zip where it is
// installed, and otherwise from one of our own AES archives (version 1) by rewriting its headers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/zip/ZipArchive.h"
#include "platform/zip/tests/ToolRun.h"

namespace ae2test {

inline uint16_t Get16(const std::string& b, size_t at)
{
    return static_cast<uint16_t>(uint8_t(b.at(at)) | uint8_t(b.at(at + 1)) << 8);
}
inline uint32_t Get32(const std::string& b, size_t at) { return Get16(b, at) | uint32_t{Get16(b, at + 2)} << 16; }

// In the extra fields at `at` (length `length`): the AES field's vendor version becomes 2.
inline void MarkAe2(std::string& b, size_t at, size_t length)
{
    for (size_t p = at; p + 4 <= at + length;) {
        const uint16_t id = Get16(b, p), size = Get16(b, p + 2);
        if (id == 0x9901 && size >= 2) b.at(p + 4) = 2;
        p += 4 + size;
    }
}

// A one-member AES archive of ours (version 1, with its CRC) as 7-Zip makes it: vendor version 2 and
// CRC 0 in the local and the central header; the encrypted data and its code stay as they are.
inline std::string ToAe2(std::string b)
{
    b.replace(14, 4, 4, '\0');
    MarkAe2(b, 30 + Get16(b, 26), Get16(b, 28));
    const size_t end = b.rfind(std::string("PK\x05\x06", 4));
    const size_t central = Get32(b, end + 16);
    b.replace(central + 16, 4, 4, '\0');
    MarkAe2(b, central + 46 + Get16(b, central + 28), Get16(b, central + 30));
    return b;
}

// Where the encrypted data of the first member begins (after its salt of AES-256 and verifier).
inline size_t EncryptedDataOffset(const std::string& b) { return 30 + Get16(b, 26) + Get16(b, 28) + 16 + 2; }

// Packs `member` (its file name is the member's name) into `archive` as AE-2 with AES-256:
// `sevenZip` asks for 7-Zip, which gives false when it is not installed.
inline bool MakeAe2Archive(const std::filesystem::path& archive, const std::filesystem::path& member,
                           const std::string& password, bool sevenZip)
{
    std::error_code ec;
    std::filesystem::remove(archive, ec);
    if (sevenZip) {
        return ToolAvailable("7z") &&
               RunTool({"7z", "a", "-tzip", "-p" + password, "-mem=AES256", archive.string(), member.string()}) == 0;
    }
    std::filesystem::path ae1 = archive;
    ae1 += ".ae1";
    if (ZipPackFile(ae1, member, member.filename().string(), SecretText(password)) != ZipResult::Ok) return false;
    std::ifstream in(ae1, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    std::ofstream(archive, std::ios::binary) << ToAe2(bytes);
    std::filesystem::remove(ae1, ec);
    return true;
}

}  // namespace ae2test
