#include "platform/links/ShLink.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "LinkTestNames.h"

namespace {

using Record = std::array<uint8_t, kShared3DRecordSize>;

Record Filled(uint8_t value)
{
    Record r;
    r.fill(value);
    return r;
}

class ShLinkTest : public ::testing::Test {
protected:
    void TearDown() override { ShLink::Unlink(); }
    ScopedSegmentName name{"MARIVO_SHLINK_NAME"};
};

// Runs body in a child process; returns its exit code.
template <typename Body>
int InChild(Body body)
{
    const pid_t child = ::fork();
    if (child == 0) ::_exit(body());
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(ShLinkTest, StartsAtZero)
{
    auto link = ShLink::Open();
    ASSERT_NE(link, nullptr);
    Record r = Filled(0xAA);
    link->_tGetRec(r.data(), kShared3DRecordSize);
    EXPECT_EQ(r, Filled(0));
    EXPECT_EQ(link->_tGetStatA(), 0u);
    EXPECT_EQ(link->_tGetStatB(), 0u);
    EXPECT_EQ(link->_tGetStatC(), 0u);
}

TEST_F(ShLinkTest, ValuesPutInOneProcessAreReadInAnother)
{
    auto link = ShLink::Open();
    ASSERT_NE(link, nullptr);
    const int code = InChild([] {
        auto other = ShLink::Open();
        if (!other) return 1;
        Record r;
        for (int i = 0; i < kShared3DRecordSize; ++i) r[i] = static_cast<uint8_t>(i + 1);
        other->_tPutRec(r.data(), kShared3DRecordSize);
        other->_tPutStatA(0x300);
        other->_tPutStatB(0x100);
        other->_tPutStatC(0xFF0001);
        return 0;
    });
    ASSERT_EQ(code, 0);
    Record r{};
    link->_tGetRec(r.data(), kShared3DRecordSize);
    for (int i = 0; i < kShared3DRecordSize; ++i) EXPECT_EQ(r[i], i + 1) << i;
    EXPECT_EQ(link->_tGetStatA(), 0x300u);
    EXPECT_EQ(link->_tGetStatB(), 0x100u);
    EXPECT_EQ(link->_tGetStatC(), 0xFF0001u);

    // And back: the child sees what this process put.
    link->_tPutStatA(0x8);
    EXPECT_EQ(InChild([] {
                  auto other = ShLink::Open();
                  return other && other->_tGetStatA() == 0x8 ? 0 : 1;
              }),
              0);
}

TEST_F(ShLinkTest, PrefixCopiesLeaveTheRestAlone)
{
    auto link = ShLink::Open();
    ASSERT_NE(link, nullptr);
    const Record full = Filled(0x11);
    link->_tPutRec(full.data(), kShared3DRecordSize);

    struct Case {
        int length;
        int changed;  // bytes expected to change
    };
    const Case cases[] = {{32, 32}, {56, 56}, {13, 13}, {1, 1}, {0, 0}, {-5, 0}, {500, kShared3DRecordSize}};
    for (const auto& c : cases) {
        link->_tPutRec(full.data(), kShared3DRecordSize);
        const Record marker = Filled(0x22);
        link->_tPutRec(marker.data(), c.length);
        Record r{};
        link->_tGetRec(r.data(), kShared3DRecordSize);
        for (int i = 0; i < kShared3DRecordSize; ++i)
            ASSERT_EQ(r[i], i < c.changed ? 0x22 : 0x11) << "length " << c.length << " byte " << i;
    }
    // A prefix get writes only length bytes into the buffer.
    link->_tPutRec(full.data(), kShared3DRecordSize);
    std::array<uint8_t, kShared3DRecordSize + 4> buffer;
    buffer.fill(0xEE);
    link->_tGetRec(buffer.data(), 12);
    for (size_t i = 0; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], i < 12 ? 0x11 : 0xEE) << i;
    link->_tGetRec(buffer.data(), 1000);  // clamped to the record
    EXPECT_EQ(buffer[kShared3DRecordSize], 0xEE);
    link->_tPutRec(nullptr, 124);  // ignored
    link->_tGetRec(nullptr, 124);
}

TEST_F(ShLinkTest, BitHelpersChangeOnlyTheirBitsAndReturnThePreviousWord)
{
    auto link = ShLink::Open();
    ASSERT_NE(link, nullptr);
    link->_tPutStatC(0x050000 | 0x20);  // viewer stage 5 and a file flag
    EXPECT_EQ(link->OrStatC(0x1), 0x050020u);
    EXPECT_EQ(link->_tGetStatC(), 0x050021u);
    EXPECT_EQ(link->AndStatC(~0x1u), 0x050021u);
    EXPECT_EQ(link->_tGetStatC(), 0x050020u);

    EXPECT_EQ(link->OrStatA(0x300), 0u);
    EXPECT_EQ(link->OrStatA(0x8), 0x300u);
    EXPECT_EQ(link->AndStatA(~0x200u), 0x308u);
    EXPECT_EQ(link->_tGetStatA(), 0x108u);
    EXPECT_EQ(link->OrStatB(0x100), 0u);
    EXPECT_EQ(link->AndStatB(0), 0x100u);
    EXPECT_EQ(link->_tGetStatB(), 0u);
}

TEST_F(ShLinkTest, ConcurrentBitChangesFromTwoProcessesAreNotLost)
{
    auto link = ShLink::Open();
    ASSERT_NE(link, nullptr);
    constexpr int kRounds = 20000;
    const pid_t child = ::fork();
    if (child == 0) {
        auto other = ShLink::Open();
        if (!other) ::_exit(1);
        for (int i = 0; i < kRounds; ++i) {
            other->OrStatA(0x2);
            other->AndStatA(~0x2u);
        }
        other->OrStatA(0x2);
        ::_exit(0);
    }
    for (int i = 0; i < kRounds; ++i) {
        link->OrStatA(0x100);
        link->AndStatA(~0x100u);
    }
    link->OrStatA(0x100);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(link->_tGetStatA(), 0x102u);
}

TEST_F(ShLinkTest, ReaderNeverSeesATornRecord)
{
    auto writerLink = ShLink::Open();
    auto readerLink = ShLink::Open();  // a second mapping, as another process has
    ASSERT_NE(writerLink, nullptr);
    ASSERT_NE(readerLink, nullptr);
    std::atomic<bool> stop{false};
    std::atomic<uint32_t> writes{0};
    std::thread writer([&] {
        for (uint32_t n = 0; !stop.load(std::memory_order_relaxed); ++n) {
            const Record r = Filled(static_cast<uint8_t>(n));
            writerLink->_tPutRec(r.data(), kShared3DRecordSize);
            writes.store(n + 1, std::memory_order_relaxed);
        }
    });
    while (writes.load() == 0) std::this_thread::yield();
    // Reads and writes overlap for a good while: many reads, and many writes during them.
    const uint32_t firstWrite = writes.load();
    int torn = 0;
    for (int reads = 0; reads < 30000 || writes.load() - firstWrite < 30000; ++reads) {
        Record r;
        readerLink->_tGetRec(r.data(), kShared3DRecordSize);
        for (int b = 1; b < kShared3DRecordSize; ++b)
            if (r[b] != r[0]) {
                ++torn;
                break;
            }
    }
    stop = true;
    writer.join();
    EXPECT_EQ(torn, 0);
}

TEST_F(ShLinkTest, AWriterKilledInsideItsLockDoesNotBlockOthers)
{
    auto link = ShLink::Open();
    ASSERT_NE(link, nullptr);
    // A child that keeps writing until it is killed, most likely inside a write.
    const pid_t child = ::fork();
    if (child == 0) {
        auto other = ShLink::Open();
        const Record r = Filled(0x33);
        for (;;) other->_tPutRec(r.data(), kShared3DRecordSize);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    const Record mine = Filled(0x44);
    link->_tPutRec(mine.data(), kShared3DRecordSize);
    Record r{};
    link->_tGetRec(r.data(), kShared3DRecordSize);
    EXPECT_EQ(r, mine);
}

TEST_F(ShLinkTest, StartsAfreshWhenNoProgramHoldsIt)
{
    {
        auto link = ShLink::Open();
        ASSERT_NE(link, nullptr);
        const Record r = Filled(7);
        link->_tPutRec(r.data(), kShared3DRecordSize);
        link->_tPutStatA(0x300);  // the last run asked the relief programs to end
    }
    auto link = ShLink::Open();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->_tGetStatA(), 0u);
    Record r{};
    link->_tGetRec(r.data(), kShared3DRecordSize);
    EXPECT_EQ(r, Filled(0));
}

TEST_F(ShLinkTest, SegmentWithAnotherMagicIsRefused)
{
    // A run that ended without closing the link leaves a proper segment that nobody holds.
    ASSERT_EQ(InChild([] {
                  auto link = ShLink::Open();
                  ::_exit(link ? 0 : 1);
                  return 1;
              }),
              0);
    const int fd = ::shm_open(name.Name().c_str(), O_RDWR, 0600);
    ASSERT_GE(fd, 0);
    const uint32_t other = 0x12345678;
    ASSERT_EQ(::pwrite(fd, &other, sizeof other, 0), static_cast<ssize_t>(sizeof other));
    ::close(fd);
    EXPECT_EQ(ShLink::Open(), nullptr);
}

TEST(ShLinkMissing, InvalidNameMeansMissing)
{
    ::setenv("MARIVO_SHLINK_NAME", "bad/name", 1);
    EXPECT_EQ(ShLink::Open(), nullptr);
    ::unsetenv("MARIVO_SHLINK_NAME");
}

TEST_F(ShLinkTest, ForeignOrShortSegmentIsRefused)
{
    struct Case {
        const char* what;
        size_t size;
        uint8_t fill;
    };
    const Case cases[] = {{"short", 16, 0}, {"foreign contents", 4096, 0x5A}, {"empty but wrong size", 100, 0}};
    for (const auto& c : cases) {
        ShLink::Unlink();
        const int fd = ::shm_open(name.Name().c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0) << c.what;
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(c.size)), 0);
        if (c.fill) {
            std::string bytes(c.size, static_cast<char>(c.fill));
            ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        }
        EXPECT_EQ(ShLink::Open(), nullptr) << c.what;
        ::close(fd);
    }
}

}  // namespace
