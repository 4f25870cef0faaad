// Zip archives of one member, as the backups and transfers use them, on libzip: pack one file,
// read the member back to prove the archive, and extract one named member into a folder we choose.
//
// Reading takes both the traditional PKWARE encryption and WinZip AES; new archives are written
// with AES-256 when a password is given. A member's name never chooses where anything is written:
// the extracted file is always `folder / outputName`. Passwords are never stored or logged here;
// callers keep them in a SecretText, which wipes its bytes when it goes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/zip/FreshFile.h"

enum class ZipResult {
    Ok,
    CannotOpen,      // the archive or the file to pack could not be opened or read
    NotAnArchive,    // not a zip archive, or a damaged one
    NoSuchMember,    // the archive has no member of that name
    NeedPassword,    // the member is encrypted and no password was given
    WrongPassword,   // the password does not open the member
    TooLarge,        // the member is larger than the caller allows
    Damaged,         // the member's data does not check (CRC, short data, unknown compression)
    WriteFailed,     // the archive or the extracted file could not be written
    Differs,         // the member read back is not the file that was packed
};

// A short English text for a result, for messages and test output.
const char* ZipResultText(ZipResult result);

// A password or other secret: its bytes are overwritten before the memory is given back.
class SecretText {
public:
    SecretText() = default;
    explicit SecretText(std::string_view text) : text_(text) {}
    SecretText(const SecretText& other) : text_(other.text_) {}
    SecretText& operator=(const SecretText& other);
    ~SecretText() { Wipe(); }
    void Wipe();
    bool empty() const { return text_.empty(); }
    const std::string& str() const { return text_; }

private:
    std::string text_;
};

// Writes `archive` anew with one member `memberName` holding the bytes of `file`, deflated, and
// encrypted with AES-256 when `password` is not empty. The archive appears only when it is
// complete (written beside and renamed).
ZipResult ZipPackFile(const std::filesystem::path& archive, const std::filesystem::path& file,
                      std::string_view memberName, const SecretText& password);
// The same with the file `fileName` of `folder`, read without following a link.
ZipResult ZipPackFile(const std::filesystem::path& archive, const TWorkFolder& folder, std::string_view fileName,
                      std::string_view memberName, const SecretText& password);

// Reads member `memberName` (letter case ignored, folders in the member's name ignored) and
// compares it with the bytes of `file`: Ok only when they are the same.
ZipResult ZipVerifyMember(const std::filesystem::path& archive, std::string_view memberName,
                          const std::filesystem::path& file, const SecretText& password);
ZipResult ZipVerifyMember(const std::filesystem::path& archive, std::string_view memberName, const TWorkFolder& folder,
                          std::string_view fileName, const SecretText& password);

// Extracts member `memberName` (letter case and folders ignored) into `folder / outputName`, a new
// file of mode 0600 replacing an existing one. The member is refused when it is larger than
// `maxBytes`, and as damaged when the archive stores it as a link or a folder; nothing is left
// behind on a failure.
ZipResult ZipExtractMember(const std::filesystem::path& archive, std::string_view memberName,
                           const std::filesystem::path& folder, std::string_view outputName,
                           const SecretText& password, uint64_t maxBytes);
// The same with the archive `archiveName` of `folder` and the output in that folder.
ZipResult ZipExtractMember(const TWorkFolder& folder, std::string_view archiveName, std::string_view memberName,
                           std::string_view outputName, const SecretText& password, uint64_t maxBytes);
