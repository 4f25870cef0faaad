// The shared-state operations over a real shared segment.
#include "relief/link/ReliefLink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/links/ShLink.h"
#include "platform/links/tests/LinkTestNames.h"

namespace {

using namespace std::chrono;

// Gives each test an open segment with two ways into it: shlink sets and inspects the raw words
// and record, playing the other programs, while link is the object under test.
class ReliefLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shlink = ShLink::Open();
        ASSERT_TRUE(shlink);
        link = std::make_unique<ReliefLink>(*shlink);
        // Short limits keep the tests with a lock that is never freed quick; the defaults are 2
        // and 10 seconds.
        link->RecordWait = 300ms;
        link->FileWait = 300ms;
    }
    void TearDown() override
    {
        // link holds a reference to the object shlink owns, so it must go first.
        link.reset();
        shlink.reset();
        ShLink::Unlink();
    }
    // Reads the segment directly, without regard to lock bits, so a test can look at the record
    // while it holds a lock.
    TShared3DRecord Shared()
    {
        Shared3DRecordBytes bytes{};
        EXPECT_TRUE(shlink->_tGetRec(bytes.data(), 124));
        TShared3DRecord r;
        DecodeShared3DRecord(bytes, r);
        return r;
    }
    // Writes the whole record past the locks, as setup or in the role of another program.
    void PutShared(const TShared3DRecord& r)
    {
        const auto bytes = EncodeShared3DRecord(r);
        shlink->_tPutRec(bytes.data(), 124);
    }
    // Declared first, so it is constructed before the two pointers and destroyed after them.
    ScopedSegmentName name{"MARIVO_SHLINK_NAME"};
    std::unique_ptr<ShLink> shlink;
    std::unique_ptr<ReliefLink> link;
};

TEST_F(ReliefLinkTest, TestAndClearTakesOnlyTheMaskAndTellsWhetherAllOfItWasSet)
{
    struct Case {
        uint32_t before, mask, after;
        bool result;
    };
    const Case cases[] = {
        {0x8, 0xc, 0x0, false},         // half the mask set: cleared, yet not taken
        {0xc, 0xc, 0x0, true},
        {0x30d, 0x1, 0x30c, true},      // other requests stay
        {0x300, 0x1, 0x300, false},
        {0xab0040, 0x40, 0xab0000, true},  // the viewer's stage number survives
    };
    for (const Case& c : cases) {
        shlink->_tPutStatA(c.before);
        EXPECT_EQ(link->TestAndClearStatA(c.mask), c.result) << std::hex << c.before;
        EXPECT_EQ(shlink->_tGetStatA(), c.after) << std::hex << c.before;
        // The same table runs on StatC, so both words must follow the same rules.
        shlink->_tPutStatC(c.before);
        EXPECT_EQ(link->TestAndClearStatC(c.mask), c.result);
        EXPECT_EQ(shlink->_tGetStatC(), c.after);
    }
}

TEST_F(ReliefLinkTest, BitChangesOfTwoProcessesAtOnceAreNeverLost)
{
    // The parent sets and clears bit 0x1, the child bit 0x2, many times; a lost update would leave
    // the other process's bit wrong at the end.
    const pid_t child = ::fork();
    if (child == 0) {
        // The child opens the segment for itself, as a separate program would, instead of using
        // the parent's object.
        auto own = ShLink::Open();
        ReliefLink l(*own);
        for (int i = 0; i < 200000; ++i) {
            l.SetStatB(0x2);
            l.ClearStatB(0x2);
        }
        // The child ends with its bit set and the parent with its bit cleared, so the expected
        // word is exactly 0x2. _exit skips the exit handlers and buffers copied from the parent.
        l.SetStatB(0x2);
        ::_exit(0);
    }
    for (int i = 0; i < 200000; ++i) {
        link->SetStatB(0x1);
        link->ClearStatB(0x1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(shlink->_tGetStatB(), 0x2u);
}

TEST_F(ReliefLinkTest, WriteIsRefusedUnderAnyRecordLockAndChangesNothing)
{
    TShared3DRecord before;
    before.AreaWidth = 5;
    PutShared(before);
    for (uint32_t lock : {scChartLock, scViewerLock, scSceneLock}) {
        // 0x20 is a bit that is not a record lock; it must neither cause the refusal nor be lost.
        shlink->_tPutStatC(lock | 0x20);
        link->Record.AreaWidth = 99;
        EXPECT_FALSE(link->WriteSharedRecord(124, scViewerLock));
        EXPECT_EQ(Shared().AreaWidth, 5);
        EXPECT_EQ(shlink->_tGetStatC(), lock | 0x20) << "the other program's bits stay as they were";
    }
    shlink->_tPutStatC(0x20);
    // Record still holds 99 from the loop, since a refused write does not alter the local copy.
    EXPECT_TRUE(link->WriteSharedRecord(124, scSceneLock));
    EXPECT_EQ(Shared().AreaWidth, 99);
    EXPECT_EQ(shlink->_tGetStatC(), 0x20u) << "only the writer's own bit is dropped";
}

TEST_F(ReliefLinkTest, APrefixWriteLeavesTheViewersFieldsBehindIt)
{
    TShared3DRecord viewer;
    viewer.CameraDirX = 11;
    viewer.CameraDirY = 12;
    viewer.CameraDirZ = 13;
    viewer.CursorX = 14;
    viewer.CursorY = 15;
    PutShared(viewer);
    // The local camera and cursor fields are zero, so writing more than the prefix would wipe the
    // viewer's values and show below.
    link->Record = TShared3DRecord{};
    link->Record.OwnShipX = 7;
    link->Record.VectorEndY = 8;
    // 32 bytes are the first eight fields, up to and including VectorEndY. The camera starts at
    // byte 96.
    ASSERT_TRUE(link->WriteSharedRecord(32));
    const TShared3DRecord r = Shared();
    EXPECT_EQ(r.OwnShipX, 7);
    EXPECT_EQ(r.VectorEndY, 8);
    EXPECT_EQ(r.CameraDirX, 11);
    EXPECT_EQ(r.CameraDirZ, 13);
    EXPECT_EQ(r.CursorX, 14);
    EXPECT_EQ(r.CursorY, 15);
}

TEST_F(ReliefLinkTest, ChangeKeepsOtherProgramsFieldsAndGivesUpOnAStaleLock)
{
    TShared3DRecord other;
    other.AreaWidth = 1234;
    other.ViewerFlags = 0x40;
    PutShared(other);
    // The local Record is still all zero here, so AreaWidth survives only because the change reads
    // the shared record first.
    ASSERT_TRUE(link->ChangeSharedRecord([](TShared3DRecord& r) { r.CursorX = 77; }));
    EXPECT_EQ(Shared().AreaWidth, 1234);
    EXPECT_EQ(Shared().CursorX, 77);

    // A program that died holding its lock: the change gives up after its wait instead of hanging.
    shlink->_tPutStatC(scChartLock);
    const auto start = steady_clock::now();
    EXPECT_FALSE(link->ChangeSharedRecord([](TShared3DRecord& r) { r.CursorX = 78; }));
    // The wait is 300 ms; the wide margin allows for a slow machine while still catching a hang.
    EXPECT_LT(steady_clock::now() - start, 5s);
    EXPECT_EQ(Shared().CursorX, 77);
}

TEST_F(ReliefLinkTest, ReadWaitsForTheLockToClear)
{
    // Far longer than the writer's 100 ms, so a late start of the thread does not use up the wait.
    link->RecordWait = 3s;
    shlink->_tPutStatC(scChartLock);
    std::thread writer([&] {
        std::this_thread::sleep_for(100ms);
        TShared3DRecord r;
        r.AreaHeight = 4321;
        // The record goes in before the lock is dropped, so a read that honours the lock must find
        // 4321.
        PutShared(r);
        shlink->AndStatC(~static_cast<uint32_t>(scChartLock));
    });
    EXPECT_TRUE(link->ReadSharedRecord(124));
    writer.join();
    EXPECT_EQ(link->Record.AreaHeight, 4321) << "the read came after the writer's record";
}

TEST_F(ReliefLinkTest, AShortReadChangesOnlyTheFieldsItCovers)
{
    TShared3DRecord r;
    r.PictureWidth = 1;
    r.AreaWidth = 3;
    r.AreaHeight = 4;
    PutShared(r);
    link->Record.AreaHeight = 99;
    // 12 bytes cover three fields. AreaHeight starts at byte 12, so it keeps the local 99 and not
    // the shared 4.
    ASSERT_TRUE(link->ReadSharedRecord(12));
    EXPECT_EQ(link->Record.AreaWidth, 3);
    EXPECT_EQ(link->Record.AreaHeight, 99);
}

TEST_F(ReliefLinkTest, FileWaitSetsItsFlagWhileWaitingAndIsBounded)
{
    shlink->_tPutStatC(scSurfaceWriting);
    std::thread writer([&] {
        std::this_thread::sleep_for(150ms);
        // Looks halfway through the 300 ms limit, while the main thread should still be waiting.
        EXPECT_TRUE((shlink->_tGetStatC() & scViewerWaiting) != 0);
        shlink->AndStatC(~static_cast<uint32_t>(scSurfaceWriting));
    });
    EXPECT_TRUE(link->WaitWhileStatC(scSurfaceWriting, scViewerWaiting, 20));
    writer.join();
    // Zero means that the busy bit was dropped by the writer and the waiting bit by the waiter.
    EXPECT_EQ(shlink->_tGetStatC(), 0u);

    shlink->_tPutStatC(scSurfaceReading);  // left behind by a viewer that died
    EXPECT_FALSE(link->WaitWhileStatC(scSurfaceReading, scGeneratorWaiting, 20));
    // The waiting bit is taken back after a timeout as well, while the busy bit of the other
    // program stays.
    EXPECT_EQ(shlink->_tGetStatC(), static_cast<uint32_t>(scSurfaceReading));
}

TEST_F(ReliefLinkTest, StageReplacesOnlyTheStageBits)
{
    // Sets one bit above and one below the stage byte, so damage on either side would show.
    shlink->_tPutStatC(0x10000080 | (5u << 16));
    link->SetStage(12);
    EXPECT_EQ(shlink->_tGetStatC(), 0x10000080u | (12u << 16));
    // 300 is 0x12c. Unmasked, its ninth bit would land on scViewerWaiting; the mask leaves 0x2c in
    // the stage byte.
    link->SetStage(300);  // out of range: kept inside its byte
    EXPECT_EQ(shlink->_tGetStatC() & ~static_cast<uint32_t>(scViewerStageMask), 0x10000080u);
}

}  // namespace
