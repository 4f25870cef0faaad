/*
 * Exercises ShLink from both ends: records and status words put through one link and read through
 * another, in the same process or in a forked child that finds the segment by name. Children
 * report through their exit codes, because a failed gtest check in a child would not reach the
 * parent's results. The later tests prepare a leftover segment, damage it through a raw descriptor
 * and open the link again. They hold Open to one rule: a damaged segment that nobody holds is made
 * anew under its name, and one that a living process holds stays as it is while the link goes on
 * under a fresh name.
 */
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
#include <vector>

#include "LinkTestNames.h"

namespace {

using Record = std::array<uint8_t, kShared3DRecordSize>;

Record Filled(uint8_t value)
{
    Record r;
    r.fill(value);
    return r;
}

// TearDown runs before the fixture's members are destroyed, so name is still in force when Unlink
// is called.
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
    // The body's links are closed when it returns, ahead of _exit, which skips the exit handlers
    // inherited from the test program. An exit code keeps only eight bits, so bodies return small
    // numbers.
    if (child == 0) ::_exit(body());
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(ShLinkTest, StartsAtZero)
{
    auto link = ShLink::Open();
    ASSERT_NE(link, nullptr);
    // Filled with 0xAA first, so the zeroes have to come from the get.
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
    // The lambda captures nothing: the child has to find the segment by its name. The parent's
    // link stays open meanwhile, so the values outlive the child's link.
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

// Puts a marker of each length over a full record and checks where the change stops, then does the
// same for gets with a buffer that has guard bytes behind the record.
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
    // A negative length copies nothing, and one beyond the record is cut to the record's size.
    const Case cases[] = {{32, 32}, {56, 56}, {13, 13}, {1, 1}, {0, 0}, {-5, 0}, {500, kShared3DRecordSize}};
    for (const auto& c : cases) {
        // Refilled for every case, or the marker bytes of the case before would count as changed.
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
    // The four extra bytes keep 0xEE unless a get writes past the end of the record.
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
    // Two separate fields are set, so a helper that wrote the whole word in place of its own bits
    // would lose one of them.
    link->_tPutStatC(0x050000 | 0x20);  // viewer stage 5 and a file flag
    EXPECT_EQ(link->OrStatC(0x1), 0x050020u);
    EXPECT_EQ(link->_tGetStatC(), 0x050021u);
    EXPECT_EQ(link->AndStatC(~0x1u), 0x050021u);
    EXPECT_EQ(link->_tGetStatC(), 0x050020u);

    // Word A goes from 0 to 0x300, then 0x308, and clearing 0x200 leaves 0x108. Each call returns
    // the value before its own change.
    EXPECT_EQ(link->OrStatA(0x300), 0u);
    EXPECT_EQ(link->OrStatA(0x8), 0x300u);
    EXPECT_EQ(link->AndStatA(~0x200u), 0x308u);
    EXPECT_EQ(link->_tGetStatA(), 0x108u);
    EXPECT_EQ(link->OrStatB(0x100), 0u);
    EXPECT_EQ(link->AndStatB(0), 0x100u);
    EXPECT_EQ(link->_tGetStatB(), 0u);
}

// Two processes switch different bits of the same word. If a helper loaded the word, changed it
// and stored it in separate steps, it could write back an old state of the other side's bit.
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
        // Both sides finish with their bit set, so the word must end at 0x2 | 0x100 = 0x102.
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
    // Two mappings in one process stand in for two programs, so that plain atomics can steer the
    // writer thread.
    auto readerLink = ShLink::Open();  // a second mapping, as another process has
    ASSERT_NE(writerLink, nullptr);
    ASSERT_NE(readerLink, nullptr);
    std::atomic<bool> stop{false};
    std::atomic<uint32_t> writes{0};
    std::thread writer([&] {
        for (uint32_t n = 0; !stop.load(std::memory_order_relaxed); ++n) {
            // All bytes of a record are equal, so any byte that differs from the first proves a
            // mix of two writes. The value wraps after 256 writes, which does no harm because only
            // bytes within one record are compared.
            const Record r = Filled(static_cast<uint8_t>(n));
            writerLink->_tPutRec(r.data(), kShared3DRecordSize);
            writes.store(n + 1, std::memory_order_relaxed);
        }
    });
    while (writes.load() == 0) std::this_thread::yield();
    // Reads and writes overlap for a good while: many reads, and many writes during them.
    const uint32_t firstWrite = writes.load();
    int torn = 0;
    // Goes on until both counts reach 30000, so neither a fast reader nor a fast writer can end
    // the test with little overlap.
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
    // Time for the child to open the link and get into its write loop. Where in a write the kill
    // lands differs from run to run.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    const Record mine = Filled(0x44);
    // If the child died inside a write, this put has to get past what it left behind, and the get
    // below must see the new record whole.
    link->_tPutRec(mine.data(), kShared3DRecordSize);
    Record r{};
    link->_tGetRec(r.data(), kShared3DRecordSize);
    EXPECT_EQ(r, mine);
}

// The inner scope closes the only link, so the second open must not bring back the record or the
// status word of the first.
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

// What a killed run, a scribbling process or another layout can leave under our name.
struct Damage {
    const char* what;
    size_t size;                     // of the segment
    // Written after the resize, so these bytes are the last thing done to the segment.
    off_t at;                        // where `bytes` go
    std::vector<uint8_t> bytes;
};

// A proper segment as a run that ended without closing the link leaves it, then damaged.
void LeaveDamaged(const std::string& name, const Damage& d)
{
    // _exit inside the lambda skips the link's destructor, so the name stays behind as after a
    // kill, with no process holding it.
    ASSERT_EQ(InChild([] {
                  auto link = ShLink::Open();
                  ::_exit(link ? 0 : 1);
                  // Never reached; it gives the lambda the int result that InChild passes to
                  // _exit.
                  return 1;
              }),
              0);
    const int fd = ::shm_open(name.c_str(), O_RDWR, 0600);
    ASSERT_GE(fd, 0);
    // At 208 this changes nothing, and the damage lies in the bytes alone. The other sizes cut or
    // extend the segment.
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(d.size)), 0);
    ASSERT_EQ(::pwrite(fd, d.bytes.data(), d.bytes.size(), d.at), static_cast<ssize_t>(d.bytes.size()));
    ::close(fd);
}

// Empty when the name does not exist, which is how the tests check that nothing was left behind.
std::vector<uint8_t> SegmentBytes(const std::string& name)
{
    std::vector<uint8_t> bytes;
    const int fd = ::shm_open(name.c_str(), O_RDONLY, 0);
    if (fd < 0) return bytes;
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        bytes.resize(static_cast<size_t>(st.st_size));
        if (::pread(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) bytes.clear();
    }
    ::close(fd);
    return bytes;
}

// 208 is the proper size. The first three cases each spoil one header word: the magic at 0, the
// size at 4 (0x1000 in place of 208) and the version at 8. The one cut to 16 bytes keeps the right
// magic, so only its length gives it away.
const Damage kDamages[] = {
    {"another magic", 208, 0, {0x78, 0x56, 0x34, 0x12}},
    {"another size word", 208, 4, {0x00, 0x10, 0x00, 0x00}},
    {"another layout version", 208, 8, {0x02, 0x00, 0x00, 0x00}},
    {"cut short", 16, 0, {0x48, 0x53, 0x4C, 0x31}},
    {"grown, foreign contents", 4096, 0, std::vector<uint8_t>(4096, 0x5A)},
    {"empty but of another size", 100, 0, {0}},
};

TEST_F(ShLinkTest, ADamagedSegmentNobodyHoldsIsMadeAnew)
{
    for (const Damage& d : kDamages) {
        // Starts each case without a name, even if the one before failed to remove its own.
        ShLink::Unlink();
        LeaveDamaged(name.Name(), d);
        auto link = ShLink::Open();
        ASSERT_NE(link, nullptr) << d.what << ": the relief link must not go missing";
        EXPECT_EQ(link->Name(), name.Name()) << d.what;
        EXPECT_EQ(link->_tGetStatA(), 0u) << d.what;
        const std::vector<uint8_t> bytes = SegmentBytes(name.Name());
        ASSERT_EQ(bytes.size(), 208u) << d.what;
        // The header words in order: magic, size 208 and version 1, each stored low byte first.
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12),
                  (std::vector<uint8_t>{'H', 'S', 'L', '1', 208, 0, 0, 0, 1, 0, 0, 0}))
            << d.what;
        link->_tPutStatB(0x42);
        // A relief program started after it joins the same segment.
        EXPECT_EQ(InChild([] {
                      auto other = ShLink::Open();
                      return other && other->_tGetStatB() == 0x42 ? 0 : 1;
                  }),
                  0)
            << d.what;
        link.reset();
        EXPECT_TRUE(SegmentBytes(name.Name()).empty()) << d.what << ": nothing is left behind at the end";
    }
}

TEST_F(ShLinkTest, ADamagedSegmentALivingProcessHoldsIsLeftToItUnderAFreshName)
{
    // A relief program of a killed run still holds the link, which someone has scribbled on.
    int ready[2], release[2];
    // The holder reports on ready, then blocks reading release until the parent closes its end.
    // The child closes its own copy of release[1], since its read would otherwise never see the
    // end of the pipe.
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        auto link = ShLink::Open();
        const char ok = link ? 1 : 0;
        if (::write(ready[1], &ok, 1) != 1) ::_exit(1);
        char ignored;
        while (::read(release[0], &ignored, 1) > 0) {
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    // Only a holder that really has the link open makes this the case of a living process.
    ASSERT_EQ(ok, 1);
    const int fd = ::shm_open(name.Name().c_str(), O_RDWR, 0);
    ASSERT_GE(fd, 0);
    // Lands on the magic at offset 0 while the holder still maps the segment.
    const uint32_t scribble = 0x12345678;
    ASSERT_EQ(::pwrite(fd, &scribble, sizeof scribble, 0), static_cast<ssize_t>(sizeof scribble));
    ::close(fd);
    // Taken after the scribble, so the comparison below covers the damaged bytes too: Open may not
    // repair them.
    const std::vector<uint8_t> held = SegmentBytes(name.Name());

    auto link = ShLink::Open();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->Name().rfind(name.Name() + "-", 0), 0u) << link->Name();
    EXPECT_EQ(SegmentBytes(name.Name()), held) << "what a living process holds stays as it is";
    // Closed while the holder still lives; only then does closing release[1] let the holder end.
    link.reset();
    ::close(release[1]);
    ::close(ready[0]);
    int status = 0;
    ::waitpid(holder, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Outside the fixture because it sets the variable itself, to a name with a slash inside it. Open
// answers with a null link and does not fall back to another name.
TEST(ShLinkMissing, InvalidNameMeansMissing)
{
    ::setenv("MARIVO_SHLINK_NAME", "bad/name", 1);
    EXPECT_EQ(ShLink::Open(), nullptr);
    ::unsetenv("MARIVO_SHLINK_NAME");
}

}  // namespace
