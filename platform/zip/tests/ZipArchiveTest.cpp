// One-member archives against independent readers and writers: Info-ZIP's unzip and zip, 7-Zip
// for AES, and Python's zipfile; hostile member names, oversized members and damaged files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "platform/zip/FreshFile.h"
#include "platform/zip/ZipArchive.h"
#include "platform/zip/tests/Ae2Archive.h"
#include "platform/zip/tests/ToolRun.h"

namespace fs = std::filesystem;
using namespace ae2test;

namespace {

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "marivo-zip-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempDir()
    {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    fs::path operator/(const std::string& name) const { return path_ / name; }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

std::string Read(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void Write(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// Debian's interpreter first: the one the packages of the setup script extend.
std::string Python() { return fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

// Binary content with every byte value, long enough to be deflated in several blocks.
std::string Payload()
{
    std::string s;
    for (int i = 0; i < 200000; ++i) s.push_back(static_cast<char>((i * 7919) >> 3));
    return s;
}

// Bytes that deflate cannot shrink: 7-Zip stores them.
std::string RandomBytes(size_t n)
{
    std::mt19937 random(42);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(random());
    return s;
}

void Put16(std::string& b, unsigned v)
{
    b.push_back(static_cast<char>(v & 0xFF));
    b.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& b, uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// The keys of the traditional PKWARE encryption.
class TraditionalKeys {
public:
    explicit TraditionalKeys(const std::string& password)
    {
        for (char c : password) Update(static_cast<uint8_t>(c));
    }
    uint8_t Encrypt(uint8_t plain)
    {
        const uint8_t cipher = plain ^ Stream();
        Update(plain);
        return cipher;
    }
    uint8_t Decrypt(uint8_t cipher)
    {
        const uint8_t plain = cipher ^ Stream();
        Update(plain);
        return plain;
    }

private:
    // One byte through the CRC-32 register, without zlib's pre- and post-inversion.
    static uint32_t Crc(uint32_t crc, uint8_t b) { return ~static_cast<uint32_t>(crc32(~crc, &b, 1)); }
    uint8_t Stream() const
    {
        const uint32_t t = (k2_ | 2) & 0xFFFF;
        return static_cast<uint8_t>((t * (t ^ 1)) >> 8);
    }
    void Update(uint8_t b)
    {
        k0_ = Crc(k0_, b);
        k1_ = (k1_ + (k0_ & 0xFF)) * 134775813 + 1;
        k2_ = Crc(k2_, static_cast<uint8_t>(k1_ >> 24));
    }
    uint32_t k0_ = 0x12345678, k1_ = 0x23456789, k2_ = 0x34567890;
};

// A one-member archive "MARVV.DAT" with the traditional encryption, stored or deflated, whose random
// header is picked so that `wrong` passes the one-byte password check too: what one archive in 256
// of Info-ZIP's is for a given wrong password. The check byte is both the CRC's top byte and the
// file time's, whichever a reader takes. Empty when the content's CRC gives no valid time.
std::string TraditionalArchiveLettingThrough(const std::string& content, bool deflated, const std::string& password,
                                             const std::string& wrong)
{
    const auto* bytes = reinterpret_cast<const Bytef*>(content.data());
    const auto crc = static_cast<uint32_t>(crc32(0, bytes, static_cast<uInt>(content.size())));
    const uint8_t check = crc >> 24;
    if (check >= 24 << 3) return {};  // the hour of the time
    std::string data = content;
    if (deflated) {
        z_stream zs{};
        if (deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
        data.assign(deflateBound(&zs, content.size()), '\0');
        zs.next_in = const_cast<Bytef*>(bytes);
        zs.avail_in = static_cast<uInt>(content.size());
        zs.next_out = reinterpret_cast<Bytef*>(data.data());
        zs.avail_out = static_cast<uInt>(data.size());
        const int rc = deflate(&zs, Z_FINISH);
        data.resize(zs.total_out);
        deflateEnd(&zs);
        if (rc != Z_STREAM_END) return {};
    }
    std::string header(12, '\x5A');
    header[11] = static_cast<char>(check);
    for (int n = 0; n < 65536; ++n) {
        header[0] = static_cast<char>(n & 0xFF);
        header[1] = static_cast<char>(n >> 8);
        TraditionalKeys encrypt(password), decrypt(wrong);
        uint8_t last = 0;
        for (char h : header) last = decrypt.Decrypt(encrypt.Encrypt(static_cast<uint8_t>(h)));
        if (last == check) break;
    }
    TraditionalKeys keys(password);
    std::string encrypted;
    for (char c : header + data) encrypted.push_back(static_cast<char>(keys.Encrypt(static_cast<uint8_t>(c))));

    const std::string name = "MARVV.DAT";
    auto fields = [&](std::string& b) {
        Put16(b, 20);      // version needed
        Put16(b, 1);       // encrypted
        Put16(b, deflated ? 8 : 0);
        Put16(b, check << 8);  // time: hour and minute from the check byte
        Put16(b, (40 << 9) | (1 << 5) | 1);  // 2020-01-01
        Put32(b, crc);
        Put32(b, static_cast<uint32_t>(encrypted.size()));
        Put32(b, static_cast<uint32_t>(content.size()));
        Put16(b, static_cast<unsigned>(name.size()));
        Put16(b, 0);  // extra field
    };
    std::string zip;
    Put32(zip, 0x04034B50);
    fields(zip);
    zip += name + encrypted;
    const auto central = static_cast<uint32_t>(zip.size());
    Put32(zip, 0x02014B50);
    Put16(zip, 20);  // made by: MS-DOS
    fields(zip);
    Put16(zip, 0);  // comment
    Put16(zip, 0);  // disk
    Put16(zip, 0);  // internal attributes
    Put32(zip, 0);  // external attributes
    Put32(zip, 0);  // local header
    zip += name;
    const auto centralSize = static_cast<uint32_t>(zip.size()) - central;
    Put32(zip, 0x06054B50);
    Put32(zip, 0);  // disks
    Put16(zip, 1);
    Put16(zip, 1);
    Put32(zip, centralSize);
    Put32(zip, central);
    Put16(zip, 0);
    return zip;
}

class ZipArchiveTest : public ::testing::Test {
protected:
    TempDir dir;
    const SecretText none;
};

TEST_F(ZipArchiveTest, PackedArchiveIsReadByUnzipAndPython)
{
    Write(dir / "marvv.dat", Payload());
    ASSERT_EQ(ZipPackFile(dir / "week1.zip", dir / "marvv.dat", "marvv.dat", none), ZipResult::Ok);
    EXPECT_FALSE(fs::exists(dir / "week1.zip.part"));
    EXPECT_EQ(ZipVerifyMember(dir / "week1.zip", "marvv.dat", dir / "marvv.dat", none), ZipResult::Ok);

    if (!ToolAvailable("unzip")) GTEST_SKIP() << "unzip is not installed";
    std::string listing;
    ASSERT_EQ(RunTool({"unzip", "-l", (dir / "week1.zip").string()}, &listing), 0);
    EXPECT_NE(listing.find("marvv.dat"), std::string::npos) << listing;
    EXPECT_NE(listing.find("200000"), std::string::npos) << listing;

    std::string digest;
    const std::string script =
        "import sys, zipfile, hashlib\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "print(z.namelist(), z.testzip(), hashlib.sha1(z.read('marvv.dat')).hexdigest())\n";
    ASSERT_EQ(RunTool({Python(), "-c", script, (dir / "week1.zip").string()}, &digest), 0);
    std::string expected;
    ASSERT_EQ(RunTool({Python(), "-c", "import sys, hashlib; print(hashlib.sha1(open(sys.argv[1], 'rb').read()).hexdigest())",
                       (dir / "marvv.dat").string()},
                      &expected),
              0);
    EXPECT_EQ(digest, "['marvv.dat'] None " + expected);
}

TEST_F(ZipArchiveTest, PasswordArchiveIsAesAndOpensOnlyWithItsPassword)
{
    Write(dir / "marvv.dat", Payload());
    const SecretText password("s3cret pass");
    ASSERT_EQ(ZipPackFile(dir / "safe.zip", dir / "marvv.dat", "marvv.dat", password), ZipResult::Ok);
    // The password is in no byte of the archive.
    EXPECT_EQ(Read(dir / "safe.zip").find("s3cret"), std::string::npos);
    // The AES extra field (0x9901) marks the member.
    EXPECT_NE(Read(dir / "safe.zip").find(std::string("\x01\x99", 2)), std::string::npos);

    EXPECT_EQ(ZipVerifyMember(dir / "safe.zip", "marvv.dat", dir / "marvv.dat", password), ZipResult::Ok);
    EXPECT_EQ(ZipExtractMember(dir / "safe.zip", "marvv.dat", dir / "out", "marvv.dat", none, 1 << 20),
              ZipResult::NeedPassword);
    fs::create_directory(dir / "out");
    EXPECT_EQ(ZipExtractMember(dir / "safe.zip", "marvv.dat", dir / "out", "marvv.dat", SecretText("wrong"), 1 << 20),
              ZipResult::WrongPassword);
    EXPECT_TRUE(fs::is_empty(dir / "out"));
    ASSERT_EQ(ZipExtractMember(dir / "safe.zip", "marvv.dat", dir / "out", "marvv.dat", password, 1 << 20), ZipResult::Ok);
    EXPECT_EQ(Read(dir / "out" / "marvv.dat"), Payload());

    if (!ToolAvailable("7z")) GTEST_SKIP() << "7z is not installed";
    fs::create_directory(dir / "7z");
    ASSERT_EQ(RunTool({"7z", "x", "-y", "-ps3cret pass", "-o" + (dir / "7z").string(), (dir / "safe.zip").string()}), 0);
    EXPECT_EQ(Read(dir / "7z" / "marvv.dat"), Payload());
    std::string technical;
    ASSERT_EQ(RunTool({"7z", "l", "-slt", "-ps3cret pass", (dir / "safe.zip").string()}, &technical), 0);
    EXPECT_NE(technical.find("AES-256"), std::string::npos) << technical;
}

TEST_F(ZipArchiveTest, TraditionalPasswordArchiveOfInfoZipIsRead)
{
    if (!ToolAvailable("zip")) GTEST_SKIP() << "zip is not installed";
    Write(dir / "MARVV.DAT", "old backup bytes");
    ASSERT_EQ(RunTool({"zip", "-q", "-j", "-P", "oldpw", (dir / "old.zip").string(), (dir / "MARVV.DAT").string()}), 0);
    fs::create_directory(dir / "work");
    EXPECT_EQ(ZipExtractMember(dir / "old.zip", "marvv.dat", dir / "work", "marvv.dat", none, 1 << 20),
              ZipResult::NeedPassword);
    EXPECT_EQ(ZipExtractMember(dir / "old.zip", "marvv.dat", dir / "work", "marvv.dat", SecretText("nope"), 1 << 20),
              ZipResult::WrongPassword);
    // The member is found whatever its letter case, and written under the name we chose.
    ASSERT_EQ(ZipExtractMember(dir / "old.zip", "marvv.dat", dir / "work", "marvv.dat", SecretText("oldpw"), 1 << 20),
              ZipResult::Ok);
    EXPECT_EQ(Read(dir / "work" / "marvv.dat"), "old backup bytes");
}

// About one wrong password in 256 passes the traditional one-byte check; the CRC or the
// decompression then refuses it, and it is still told as a wrong password, not as damage.
TEST_F(ZipArchiveTest, AWrongPasswordPassingTheTraditionalCheckByteIsStillAWrongPassword)
{
    std::string content;
    for (int i = 0; i < 8; ++i) content += "old backup bytes, kept for years. ";
    for (const bool deflate : {false, true}) {
        SCOPED_TRACE(deflate ? "deflated" : "stored");
        const std::string bytes = TraditionalArchiveLettingThrough(content, deflate, "oldpw", "nope");
        ASSERT_FALSE(bytes.empty());
        const fs::path folder = dir / (deflate ? "deflated" : "stored");
        fs::create_directories(folder / "work");
        Write(folder / "old.zip", bytes);
        Write(folder / "marvv.dat", content);
        EXPECT_EQ(ZipExtractMember(folder / "old.zip", "marvv.dat", folder / "work", "marvv.dat", SecretText("nope"), 1 << 20),
                  ZipResult::WrongPassword);
        EXPECT_TRUE(fs::is_empty(folder / "work"));
        EXPECT_EQ(ZipVerifyMember(folder / "old.zip", "marvv.dat", folder / "marvv.dat", SecretText("nope")),
                  ZipResult::WrongPassword);
        // Any other wrong password, and the right one, as with any archive.
        EXPECT_EQ(ZipExtractMember(folder / "old.zip", "marvv.dat", folder / "work", "marvv.dat", SecretText("nope2"), 1 << 20),
                  ZipResult::WrongPassword);
        ASSERT_EQ(ZipExtractMember(folder / "old.zip", "marvv.dat", folder / "work", "marvv.dat", SecretText("oldpw"), 1 << 20),
                  ZipResult::Ok);
        EXPECT_EQ(Read(folder / "work" / "marvv.dat"), content);
    }
}

TEST_F(ZipArchiveTest, MemberNameNeverChoosesWhereTheFileGoes)
{
    fs::create_directories(dir / "work");
    const std::string script =
        "import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
        "    z.writestr('../../escaped.txt', 'outside')\n"
        "    z.writestr('../../tmp/sub/marvv.dat', 'inside')\n";
    ASSERT_EQ(RunTool({Python(), "-c", script, (dir / "evil.zip").string()}), 0);
    ASSERT_EQ(ZipExtractMember(dir / "evil.zip", "marvv.dat", dir / "work", "marvv.dat", none, 1 << 20), ZipResult::Ok);
    EXPECT_EQ(Read(dir / "work" / "marvv.dat"), "inside");
    EXPECT_FALSE(fs::exists(dir.Path().parent_path() / "escaped.txt"));
    // Only the one file, and no output name with a folder in it is taken.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "work"), fs::directory_iterator()), 1);
    EXPECT_EQ(ZipExtractMember(dir / "evil.zip", "marvv.dat", dir / "work", "../x.dat", none, 1 << 20),
              ZipResult::WriteFailed);
    EXPECT_EQ(ZipExtractMember(dir / "evil.zip", "escaped.txt", dir / "work", "..", none, 1 << 20), ZipResult::WriteFailed);
}

TEST_F(ZipArchiveTest, OversizedMemberIsRefusedAndLeavesNothing)
{
    // 50 MB of zeros packs into some 50 KB: what a zip bomb looks like.
    const std::string script =
        "import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    z.writestr('marvv.dat', bytes(50 * 1024 * 1024))\n";
    ASSERT_EQ(RunTool({Python(), "-c", script, (dir / "bomb.zip").string()}), 0);
    fs::create_directories(dir / "work");
    EXPECT_EQ(ZipExtractMember(dir / "bomb.zip", "marvv.dat", dir / "work", "marvv.dat", none, 1024 * 1024),
              ZipResult::TooLarge);
    EXPECT_TRUE(fs::is_empty(dir / "work"));
    EXPECT_EQ(ZipExtractMember(dir / "bomb.zip", "marvv.dat", dir / "work", "marvv.dat", none, 64 * 1024 * 1024),
              ZipResult::Ok);
    EXPECT_EQ(fs::file_size(dir / "work" / "marvv.dat"), 50u * 1024 * 1024);
}

// What 7-Zip writes with -mem=AES256: WinZip AES version 2, whose CRC field is 0 and whose check is
// the authentication code alone.
struct Ae2Case {
    const char* what;
    const char* folder;
    std::string payload;
    bool sevenZip;  // made by 7-Zip, else one of ours turned into AE-2
};

TEST_F(ZipArchiveTest, AesVersion2ArchivesOpenWithTheirPasswordAndTheirCodeIsChecked)
{
    const SecretText password("fjord 42");
    const Ae2Case cases[] = {
        {"7-Zip, deflated", "7z-deflated", Payload(), true},
        {"7-Zip, stored", "7z-stored", RandomBytes(70000), true},
        {"ours as AE-2", "ours", Payload(), false},
    };
    for (const Ae2Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = dir / c.folder;
        fs::create_directories(folder / "out");
        Write(folder / "marvv.dat", c.payload);
        const fs::path archive = folder / "ae2.zip";
        if (!MakeAe2Archive(archive, folder / "marvv.dat", "fjord 42", c.sevenZip)) {
            ASSERT_TRUE(c.sevenZip) << "our own archive could not be made";
            continue;  // no 7-Zip: the archive turned into AE-2 stands for it
        }
        const std::string bytes = Read(archive);
        const size_t aes = bytes.find(std::string("\x01\x99\x07\x00\x02\x00", 6));
        ASSERT_NE(aes, std::string::npos) << "no AE-2 field";
        ASSERT_EQ(Get32(bytes, 14), 0u) << "the CRC field is not 0";

        EXPECT_EQ(ZipExtractMember(archive, "marvv.dat", folder / "out", "marvv.dat", SecretText("fjord 43"), 1 << 20),
                  ZipResult::WrongPassword);
        EXPECT_EQ(ZipExtractMember(archive, "marvv.dat", folder / "out", "marvv.dat", none, 1 << 20), ZipResult::NeedPassword);
        EXPECT_TRUE(fs::is_empty(folder / "out"));
        ASSERT_EQ(ZipExtractMember(archive, "marvv.dat", folder / "out", "marvv.dat", password, 1 << 20), ZipResult::Ok);
        EXPECT_TRUE(Read(folder / "out" / "marvv.dat") == c.payload) << "the member read differs";
        EXPECT_EQ(ZipVerifyMember(archive, "marvv.dat", folder / "marvv.dat", password), ZipResult::Ok);
        EXPECT_EQ(ZipExtractMember(archive, "marvv.dat", folder / "out", "marvv.dat", password, 1000), ZipResult::TooLarge);

        // One bit changed in the encrypted data, and the code no longer fits.
        std::string damaged = bytes;
        damaged[EncryptedDataOffset(bytes) + 100] ^= 0x10;
        Write(folder / "damaged.zip", damaged);
        fs::remove(folder / "out" / "marvv.dat");
        EXPECT_EQ(ZipExtractMember(folder / "damaged.zip", "marvv.dat", folder / "out", "marvv.dat", password, 1 << 20),
                  ZipResult::Damaged);
        EXPECT_TRUE(fs::is_empty(folder / "out"));
    }
}

TEST_F(ZipArchiveTest, ExtractionNeverWritesThroughALinkLeftInTheFolder)
{
    Write(dir / "marvv.dat", Payload());
    ASSERT_EQ(ZipPackFile(dir / "a.zip", dir / "marvv.dat", "marvv.dat", none), ZipResult::Ok);
    fs::create_directories(dir / "work");
    Write(dir / "precious.txt", "precious");
    for (const char* link : {"marvv.dat.part", "marvv.dat"}) {
        SCOPED_TRACE(link);
        // A link to a file of someone else's, and one to a file that is not there yet.
        for (const char* to : {"precious.txt", "created.txt"}) {
            fs::remove(dir / "work" / "marvv.dat");
            fs::remove(dir / "work" / "marvv.dat.part");
            fs::create_symlink(dir / to, dir / "work" / link);
            ASSERT_EQ(ZipExtractMember(dir / "a.zip", "marvv.dat", dir / "work", "marvv.dat", none, 1 << 20), ZipResult::Ok);
            EXPECT_EQ(Read(dir / "precious.txt"), "precious");
            EXPECT_FALSE(fs::exists(dir / "created.txt"));
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "work" / "marvv.dat")));
            EXPECT_TRUE(Read(dir / "work" / "marvv.dat") == Payload()) << "the member read differs";
        }
    }
}

struct BadArchiveCase {
    const char* what;
    std::string bytes;  // empty: no file at all
    const char* member;
    ZipResult expected;
};

TEST_F(ZipArchiveTest, BadArchivesGiveTheirOwnResult)
{
    Write(dir / "marvv.dat", "abc");
    ASSERT_EQ(ZipPackFile(dir / "good.zip", dir / "marvv.dat", "marvv.dat", none), ZipResult::Ok);
    std::string good = Read(dir / "good.zip");
    std::string truncated = good.substr(0, good.size() - 10);
    std::string flipped = good;
    flipped[41] ^= 0x55;  // inside the compressed data (after the 30-byte header and the name)
    // Good bytes, but stored as a symbolic link: no data file.
    const std::string script =
        "import sys, zipfile\n"
        "info = zipfile.ZipInfo('marvv.dat')\n"
        "info.create_system = 3\n"
        "info.external_attr = 0o120777 << 16\n"
        "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
        "    z.writestr(info, 'abc')\n";
    ASSERT_EQ(RunTool({Python(), "-c", script, (dir / "link-entry").string()}), 0);

    const BadArchiveCase cases[] = {
        {"missing", "", "marvv.dat", ZipResult::CannotOpen},
        {"text file", "Marivo V backup\r\n", "marvv.dat", ZipResult::NotAnArchive},
        {"cut short", truncated, "marvv.dat", ZipResult::NotAnArchive},
        {"other member", good, "other.dat", ZipResult::NoSuchMember},
        {"damaged data", flipped, "marvv.dat", ZipResult::Damaged},
        {"link entry", Read(dir / "link-entry"), "marvv.dat", ZipResult::Damaged},
    };
    fs::create_directories(dir / "work");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir / (std::string(c.what) + ".zip");
        if (!c.bytes.empty()) Write(file, c.bytes);
        EXPECT_EQ(ZipExtractMember(file, c.member, dir / "work", "marvv.dat", none, 1 << 20), c.expected);
        EXPECT_TRUE(fs::is_empty(dir / "work"));
    }
}

// The work folder is the folder that was opened: a link in its place is refused, and a folder swapped
// in under its name later is never used. Its files are the owner's alone from their creation.
TEST_F(ZipArchiveTest, WorkFolderIsTheFolderOpenedNeverALinkInItsPlace)
{
    fs::create_directories(dir / "elsewhere");
    fs::create_directory_symlink(dir / "elsewhere", dir / "linked");
    TWorkFolder linked;
    EXPECT_FALSE(linked.Open(dir / "linked"));
    Write(dir / "elsewhere" / "marvv.dat", "someone's");

    const mode_t umask = ::umask(0);
    Write(dir / "marvv.dat", Payload());
    ASSERT_EQ(ZipPackFile(dir / "a.zip", dir / "marvv.dat", "marvv.dat", none), ZipResult::Ok);
    TWorkFolder work;
    ASSERT_TRUE(work.Open(dir / "Temp")) << "made when missing";
    // Swapped for a link after it was opened.
    fs::rename(dir / "Temp", dir / "Temp.old");
    fs::create_directory_symlink(dir / "elsewhere", dir / "Temp");
    EXPECT_EQ(CopyToFreshFile(dir / "a.zip", work, "marvv.zip", 1 << 20), TCopyResult::Ok);
    ASSERT_EQ(ZipExtractMember(work, "marvv.zip", "marvv.dat", "marvv.dat", none, 1 << 20), ZipResult::Ok);
    EXPECT_EQ(ZipVerifyMember(dir / "a.zip", "marvv.dat", work, "marvv.dat", none), ZipResult::Ok);
    ASSERT_EQ(ZipPackFile(dir / "b.zip", work, "marvv.dat", "marvv.dat", none), ZipResult::Ok);
    EXPECT_EQ(ZipVerifyMember(dir / "b.zip", "marvv.dat", dir / "marvv.dat", none), ZipResult::Ok);
    ::umask(umask);
    EXPECT_EQ(Read(dir / "elsewhere" / "marvv.dat"), "someone's");
    for (const char* name : {"marvv.zip", "marvv.dat"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(fs::status(dir / "Temp.old" / name).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    }

    // Clearing takes the links and our files, and leaves the others.
    Write(dir / "Temp.old" / "paths.txt", "kept");
    Write(dir / "Temp.old" / "MARVD.ZIP", "ours");
    fs::create_symlink(dir / "elsewhere" / "marvv.dat", dir / "Temp.old" / "stray");
    work.Clear("marv", "marvv.dat");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "Temp.old"), fs::directory_iterator()), 2);
    EXPECT_TRUE(fs::exists(dir / "Temp.old" / "paths.txt"));
    EXPECT_TRUE(fs::exists(dir / "Temp.old" / "marvv.dat"));
    EXPECT_EQ(Read(dir / "elsewhere" / "marvv.dat"), "someone's");
}

TEST_F(ZipArchiveTest, VerifyFindsAnArchiveThatDoesNotHoldTheFile)
{
    Write(dir / "marvv.dat", Payload());
    ASSERT_EQ(ZipPackFile(dir / "a.zip", dir / "marvv.dat", "marvv.dat", none), ZipResult::Ok);
    std::string changed = Payload();
    changed[123456] ^= 1;
    Write(dir / "changed.dat", changed);
    EXPECT_EQ(ZipVerifyMember(dir / "a.zip", "marvv.dat", dir / "changed.dat", none), ZipResult::Differs);
    Write(dir / "longer.dat", Payload() + "x");
    EXPECT_EQ(ZipVerifyMember(dir / "a.zip", "marvv.dat", dir / "longer.dat", none), ZipResult::Differs);
    EXPECT_EQ(ZipPackFile(dir / "b.zip", dir / "absent.dat", "marvv.dat", none), ZipResult::CannotOpen);
    EXPECT_FALSE(fs::exists(dir / "b.zip"));
    EXPECT_EQ(ZipPackFile(dir / "no" / "such" / "c.zip", dir / "marvv.dat", "marvv.dat", none), ZipResult::WriteFailed);
}

TEST(SecretTextTest, WipeClearsTheTextAndCopiesStayIndependent)
{
    SecretText a("password");
    SecretText b = a;
    a.Wipe();
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(b.str(), "password");
    b = SecretText("x");
    EXPECT_EQ(b.str(), "x");
}

}  // namespace
