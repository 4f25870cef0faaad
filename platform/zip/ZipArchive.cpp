#include "platform/zip/ZipArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string.h>
#include <system_error>
#include <vector>

#include "platform/zip/FreshFile.h"
#include "platform/zip/WinZipAes2.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kChunk = 64 * 1024;

struct ArchiveCloser {
    void operator()(zip_t* za) const
    {
        if (za) zip_discard(za);
    }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct MemberCloser {
    void operator()(zip_file_t* f) const
    {
        if (f) zip_fclose(f);
    }
};
using Member = std::unique_ptr<zip_file_t, MemberCloser>;

ZipResult ResultOfCode(int code)
{
    switch (code) {
    case ZIP_ER_OK: return ZipResult::Ok;
    case ZIP_ER_NOENT:
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
    case ZIP_ER_SEEK: return ZipResult::CannotOpen;
    case ZIP_ER_NOZIP:
    case ZIP_ER_INCONS: return ZipResult::NotAnArchive;
    case ZIP_ER_NOPASSWD: return ZipResult::NeedPassword;
    case ZIP_ER_WRONGPASSWD: return ZipResult::WrongPassword;
    case ZIP_ER_WRITE:
    case ZIP_ER_TMPOPEN:
    case ZIP_ER_RENAME:
    case ZIP_ER_CLOSE: return ZipResult::WriteFailed;
    default: return ZipResult::Damaged;
    }
}

ZipResult OpenForReading(const fs::path& archive, Archive& out)
{
    int error = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!za) return ResultOfCode(error == ZIP_ER_OK ? ZIP_ER_OPEN : error);
    out.reset(za);
    return ZipResult::Ok;
}

// The same from a descriptor, which the archive then owns (or which is closed on a failure).
ZipResult OpenForReading(int fd, Archive& out)
{
    if (fd < 0) return ZipResult::CannotOpen;
    int error = 0;
    zip_t* za = zip_fdopen(fd, ZIP_CHECKCONS, &error);
    if (!za) {
        ::close(fd);
        return ResultOfCode(error == ZIP_ER_OK ? ZIP_ER_OPEN : error);
    }
    out.reset(za);
    return ZipResult::Ok;
}

// A member stored as a link or a folder (Unix file type in the upper half of its attributes) is no
// data file, whatever its bytes say.
bool IsPlainFileEntry(zip_t* za, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(za, index, 0, &system, &attributes) != 0) return false;
    if (system != ZIP_OPSYS_UNIX) return true;
    const mode_t type = (attributes >> 16) & S_IFMT;
    return type == 0 || type == S_IFREG;
}

// A member opened for reading: libzip decodes and checks it, except an AE-2 member, which carries
// no CRC for libzip to check and is decoded here.
class MemberStream {
public:
    // `size` receives the member's uncompressed size.
    ZipResult Open(zip_t* za, std::string_view memberName, const SecretText& password, uint64_t* size)
    {
        const std::string name(memberName);
        const zip_int64_t found = zip_name_locate(za, name.c_str(), ZIP_FL_NOCASE | ZIP_FL_NODIR);
        if (found < 0) return ZipResult::NoSuchMember;
        const auto index = static_cast<zip_uint64_t>(found);
        if (!IsPlainFileEntry(za, index)) return ZipResult::Damaged;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return ZipResult::Damaged;
        *size = st.size;
        if (IsWinZipAe2(st)) {
            zip_file_t* raw = zip_fopen_index(za, index, ZIP_FL_ENCRYPTED);
            if (!raw) return ResultOfCode(zip_error_code_zip(zip_get_error(za)));
            ae2_ = std::make_unique<TWinZipAe2Reader>();
            return ae2_->Open(raw, st, password);
        }
        zip_file_t* f = zip_fopen_index_encrypted(za, index, 0, password.empty() ? nullptr : password.str().c_str());
        if (!f) return ResultOfCode(zip_error_code_zip(zip_get_error(za)));
        file_.reset(f);
        traditional_ = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method == ZIP_EM_TRAD_PKWARE;
        return ZipResult::Ok;
    }

    // Up to `n` bytes: their count, 0 at the checked end, -1 on a failure (`failure` says which).
    int64_t Read(char* out, size_t n, ZipResult* failure)
    {
        if (ae2_) return ae2_->Read(out, n, failure);
        const zip_int64_t got = zip_fread(file_.get(), out, n);
        if (got < 0) {
            const int code = zip_error_code_zip(zip_file_get_error(file_.get()));
            *failure = code == ZIP_ER_WRONGPASSWD || (traditional_ && IsDataCheckFailure(code)) ? ZipResult::WrongPassword
                                                                                               : ZipResult::Damaged;
        }
        return got;
    }

private:
    // The traditional encryption checks a password against one byte only, so about one wrong
    // password in 256 passes and yields garbage, which fails the CRC or the decompression.
    static bool IsDataCheckFailure(int code)
    {
        return code == ZIP_ER_CRC || code == ZIP_ER_ZLIB || code == ZIP_ER_COMPRESSED_DATA || code == ZIP_ER_EOF ||
               code == ZIP_ER_INCONS;
    }

    Member file_;
    bool traditional_ = false;
    std::unique_ptr<TWinZipAe2Reader> ae2_;
};

// Reads the member in chunks; `sink` takes each one and refuses the rest by returning false (then
// Differs). The member is read to its end all the same: one that does not check (a wrong password
// that passed the quick check, damaged data) is told as such rather than as a difference.
template <class Sink>
ZipResult ReadMember(MemberStream& member, uint64_t limit, Sink&& sink)
{
    std::vector<char> buffer(kChunk);
    uint64_t total = 0;
    bool taken = true;
    for (;;) {
        ZipResult failure = ZipResult::Damaged;
        const int64_t n = member.Read(buffer.data(), buffer.size(), &failure);
        if (n < 0) return failure;
        if (n == 0) return taken ? ZipResult::Ok : ZipResult::Differs;
        total += static_cast<uint64_t>(n);
        if (total > limit) return ZipResult::TooLarge;
        if (taken) taken = sink(buffer.data(), static_cast<size_t>(n));
    }
}

fs::path SiblingTemporary(const fs::path& path)
{
    fs::path tmp = path;
    tmp += ".part";
    return tmp;
}

}  // namespace

const char* ZipResultText(ZipResult result)
{
    switch (result) {
    case ZipResult::Ok: return "no error";
    case ZipResult::CannotOpen: return "the file cannot be opened";
    case ZipResult::NotAnArchive: return "not a zip archive, or a damaged one";
    case ZipResult::NoSuchMember: return "the archive does not hold the data file";
    case ZipResult::NeedPassword: return "the archive is protected by a password";
    case ZipResult::WrongPassword: return "wrong password";
    case ZipResult::TooLarge: return "the data file in the archive is too large";
    case ZipResult::Damaged: return "the data in the archive is damaged";
    case ZipResult::WriteFailed: return "the file cannot be written";
    case ZipResult::Differs: return "the archive does not hold what was written";
    }
    return "unknown";
}

SecretText& SecretText::operator=(const SecretText& other)
{
    if (this != &other) {
        Wipe();
        text_ = other.text_;
    }
    return *this;
}

void SecretText::Wipe()
{
    // Also the spare capacity a shorter assignment may have left behind.
    if (text_.capacity() > 0) explicit_bzero(text_.data(), text_.capacity());
    text_.clear();
}

namespace {

// Packs the stream `file` (which the archive's source takes over) as the one member of `archive`.
ZipResult PackStream(const fs::path& archive, std::FILE* file, std::string_view memberName, const SecretText& password)
{
    std::error_code ec;
    const fs::path tmp = SiblingTemporary(archive);
    fs::remove(tmp, ec);
    int error = 0;
    zip_t* raw = zip_open(tmp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!raw) {
        std::fclose(file);
        return ZipResult::WriteFailed;
    }
    Archive za(raw);
    zip_source_t* source = zip_source_filep(za.get(), file, 0, -1);
    if (!source) {
        std::fclose(file);
        return ZipResult::CannotOpen;
    }
    const std::string name(memberName);
    const zip_int64_t index = zip_file_add(za.get(), name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_GUESS);
    if (index < 0) {
        zip_source_free(source);
        return ZipResult::WriteFailed;
    }
    const auto i = static_cast<zip_uint64_t>(index);
    zip_set_file_compression(za.get(), i, ZIP_CM_DEFLATE, 0);
    if (!password.empty() && zip_file_set_encryption(za.get(), i, ZIP_EM_AES_256, password.str().c_str()) != 0)
        return ZipResult::WriteFailed;
    if (zip_close(za.get()) != 0) {
        const ZipResult r = ResultOfCode(zip_error_code_zip(zip_get_error(za.get())));
        fs::remove(tmp, ec);
        return r == ZipResult::CannotOpen ? r : ZipResult::WriteFailed;
    }
    za.release();  // closed
    fs::rename(tmp, archive, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return ZipResult::WriteFailed;
    }
    return ZipResult::Ok;
}

// Compares the member with what the descriptor `file` holds from its start; closes `file`.
ZipResult VerifyAgainst(const fs::path& archive, std::string_view memberName, int file, const SecretText& password)
{
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{file};
    struct stat st {};
    if (::fstat(file, &st) != 0 || !S_ISREG(st.st_mode)) return ZipResult::CannotOpen;
    const auto expectedSize = static_cast<uint64_t>(st.st_size);
    Archive za;
    if (ZipResult r = OpenForReading(archive, za); r != ZipResult::Ok) return r;
    MemberStream member;
    uint64_t size = 0;
    if (ZipResult r = member.Open(za.get(), memberName, password, &size); r != ZipResult::Ok) return r;
    if (size != expectedSize) return ZipResult::Differs;
    std::vector<char> other(kChunk);
    bool readFailed = false;
    const ZipResult r = ReadMember(member, expectedSize, [&](const char* data, size_t n) {
        size_t got = 0;
        while (got < n) {
            const ssize_t k = ::read(file, other.data() + got, n - got);
            if (k < 0 && errno == EINTR) continue;
            if (k <= 0) {
                readFailed = k < 0;
                return false;
            }
            got += static_cast<size_t>(k);
        }
        return std::memcmp(data, other.data(), n) == 0;
    });
    if (readFailed) return ZipResult::CannotOpen;
    if (r != ZipResult::Ok) return r;
    // Nothing of the file may be left unread.
    char extra;
    return ::read(file, &extra, 1) == 0 ? ZipResult::Ok : ZipResult::Differs;
}

// Extracts into `folder / outputName`; `openFolder` gives the open folder once the member is known
// to open, or -1.
template <class OpenFolder>
ZipResult ExtractInto(Archive& za, std::string_view memberName, OpenFolder&& openFolder, std::string_view outputName,
                      const SecretText& password, uint64_t maxBytes)
{
    // The output is one plain file name inside the folder, whatever anyone passes.
    if (!IsPlainFileName(outputName)) return ZipResult::WriteFailed;
    MemberStream member;
    uint64_t size = 0;
    if (ZipResult r = member.Open(za.get(), memberName, password, &size); r != ZipResult::Ok) return r;
    if (size > maxBytes) return ZipResult::TooLarge;

    const int folder = openFolder();
    if (folder < 0) return ZipResult::WriteFailed;
    const std::string target(outputName);
    const std::string tmp = target + ".part";
    // A new file of our own: never through a link someone left under the name.
    const int out = CreateFreshFileAt(folder, tmp);
    if (out < 0) return ZipResult::WriteFailed;
    bool written = true;
    ZipResult r = ReadMember(member, maxBytes, [&](const char* data, size_t n) {
        while (written && n > 0) {
            const ssize_t put = ::write(out, data, n);
            if (put < 0 && errno == EINTR) continue;
            written = put > 0;
            if (written) {
                data += put;
                n -= static_cast<size_t>(put);
            }
        }
        return written;
    });
    if (::close(out) != 0) written = false;
    if (r == ZipResult::Differs || (r == ZipResult::Ok && !written)) r = ZipResult::WriteFailed;
    // renameat replaces a link of the target's name itself, never what it points to.
    if (r == ZipResult::Ok && ::renameat(folder, tmp.c_str(), folder, target.c_str()) != 0) r = ZipResult::WriteFailed;
    if (r != ZipResult::Ok) ::unlinkat(folder, tmp.c_str(), 0);
    return r;
}

}  // namespace

ZipResult ZipPackFile(const fs::path& archive, const fs::path& file, std::string_view memberName,
                      const SecretText& password)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) ::close(fd);
        return ZipResult::CannotOpen;
    }
    std::FILE* stream = ::fdopen(fd, "rb");
    if (!stream) {
        ::close(fd);
        return ZipResult::CannotOpen;
    }
    return PackStream(archive, stream, memberName, password);
}

ZipResult ZipPackFile(const fs::path& archive, const TWorkFolder& folder, std::string_view fileName,
                      std::string_view memberName, const SecretText& password)
{
    std::FILE* stream = folder.OpenStream(fileName);
    if (!stream) return ZipResult::CannotOpen;
    return PackStream(archive, stream, memberName, password);
}

ZipResult ZipVerifyMember(const fs::path& archive, std::string_view memberName, const fs::path& file,
                          const SecretText& password)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return ZipResult::CannotOpen;
    return VerifyAgainst(archive, memberName, fd, password);
}

ZipResult ZipVerifyMember(const fs::path& archive, std::string_view memberName, const TWorkFolder& folder,
                          std::string_view fileName, const SecretText& password)
{
    const int fd = folder.OpenForReading(fileName);
    if (fd < 0) return ZipResult::CannotOpen;
    return VerifyAgainst(archive, memberName, fd, password);
}

ZipResult ZipExtractMember(const fs::path& archive, std::string_view memberName, const fs::path& folder,
                           std::string_view outputName, const SecretText& password, uint64_t maxBytes)
{
    if (!IsPlainFileName(outputName)) return ZipResult::WriteFailed;
    Archive za;
    if (ZipResult r = OpenForReading(archive, za); r != ZipResult::Ok) return r;
    int dir = -1;
    const ZipResult r = ExtractInto(
        za, memberName, [&] { return dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }, outputName,
        password, maxBytes);
    if (dir >= 0) ::close(dir);
    return r;
}

ZipResult ZipExtractMember(const TWorkFolder& folder, std::string_view archiveName, std::string_view memberName,
                           std::string_view outputName, const SecretText& password, uint64_t maxBytes)
{
    if (!IsPlainFileName(outputName)) return ZipResult::WriteFailed;
    Archive za;
    if (ZipResult r = OpenForReading(folder.OpenForReading(archiveName), za); r != ZipResult::Ok) return r;
    return ExtractInto(za, memberName, [&] { return folder.Descriptor(); }, outputName, password, maxBytes);
}
