// The links against other processes of the user that scribble on or shrink the segments, and
// against names that someone else took first.
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "LinkTestNames.h"
#include "platform/links/NavPub.h"
#include "platform/links/PlcLink.h"
#include "platform/links/SharedSegment.h"
#include "platform/links/ShLink.h"

namespace {

using namespace std::chrono_literals;

// Runs body in a child process of its own group and waits at most `limit`. A child still running
// then is killed with its group and reported as hung (-1); a crash gives 128 + signal.
int RunBounded(const std::function<int()>& body, std::chrono::seconds limit = 30s)
{
    // Parent and child both call setpgid because either may run first after the fork, and the
    // group has to exist before kill(-child) can reach it. Objects local to body are destroyed
    // when body returns, so links opened there close normally; _exit then skips the exit handlers
    // the child inherited from the test program.
    const pid_t child = ::fork();
    if (child == 0) {
        ::setpgid(0, 0);
        ::_exit(body());
    }
    ::setpgid(child, child);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        // WNOHANG makes waitpid return 0 while the child runs, so the loop polls every 10 ms. A
        // death by signal 11 comes back as 139, clear of the small exit codes the bodies use.
        if (::waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // Tested after waitpid, so a child that ended during the last sleep still has its real
        // result reported.
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(10ms);
    }
    ::kill(-child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return -1;
}

bool NameExists(const std::string& name)
{
    // Read-only and without O_CREAT, so the question never makes the name it asks about. A name
    // that cannot be opened counts as absent too.
    const int fd = ::shm_open(name.c_str(), O_RDONLY, 0);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// Writes through a descriptor of its own, past the link's put methods, so no sequence word moves
// and no lock is taken. The ASSERT macros return from this helper only; the calling test goes on.
void Scribble(const std::string& name, off_t offset, const std::vector<uint8_t>& bytes)
{
    const int fd = ::shm_open(name.c_str(), O_RDWR, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// Existing mappings stay in place after the cut, but touching a page wholly beyond the new end
// raises SIGBUS. A larger size grows the segment instead, and the added bytes read as zero.
void Shrink(const std::string& name, off_t size)
{
    const int fd = ::shm_open(name.c_str(), O_RDWR, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

std::vector<uint8_t> RawBytes(const std::string& name, off_t offset, size_t length)
{
    std::vector<uint8_t> bytes(length);
    const int fd = ::shm_open(name.c_str(), O_RDONLY, 0);
    // A failed open and a short read both give an empty vector, so a comparison with expected
    // bytes fails instead of matching zeroes.
    if (fd < 0 || ::pread(fd, bytes.data(), length, offset) != static_cast<ssize_t>(length)) bytes.clear();
    if (fd >= 0) ::close(fd);
    return bytes;
}

// Another process of the user: random bytes over the whole segment every 10 ms for 400 ms, then
// the segment cut to nothing.
pid_t StartScribbler(const std::string& name, size_t size)
{
    // Only the parent returns; the child leaves through _exit, with 3, 4 or 5 for the step that
    // failed. The name is opened in the child, so the caller has to keep the segment in existence
    // until then, and has to reap the pid.
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    const int fd = ::shm_open(name.c_str(), O_RDWR, 0);
    if (fd < 0) ::_exit(3);
    // The fixed seed makes every run write the same byte sequence; only the timing differs.
    std::mt19937 random(20240611);
    std::vector<uint8_t> bytes(size);
    for (int round = 0; round < 40; ++round) {
        for (auto& b : bytes) b = static_cast<uint8_t>(random());
        if (::pwrite(fd, bytes.data(), size, 0) != static_cast<ssize_t>(size)) ::_exit(4);
        std::this_thread::sleep_for(10ms);
    }
    ::_exit(::ftruncate(fd, 0) == 0 ? 0 : 5);
}

// Calls step() until the scribbler has ended and then 50 times more; 0 when all went well.
int KeepWorkingThrough(pid_t scribbler, const std::function<bool()>& step)
{
    // Steps finished before the scribbler was reaped.
    int during = 0;
    // after stays at -1 while the scribbler runs. Reaping it sets 0, and each later step adds one,
    // so the loop ends 50 steps after the segment was cut to nothing.
    for (int after = -1; after < 50;) {
        if (!step()) return 20;
        if (after >= 0) {
            ++after;
            continue;
        }
        ++during;
        int status = 0;
        if (::waitpid(scribbler, &status, WNOHANG) == scribbler) {
            // The scribbler's own failures (exit codes 3 to 5) become 21, so a run in which
            // nothing was scribbled or cut cannot pass.
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 21;
            after = 0;
        }
    }
    // The scribbler sleeps for at least 40 * 10 ms. Steps that took over 100 ms each would fit
    // only about four times into that span and give 22.
    return during >= 5 ? 0 : 22;  // the work overlapped the scribbling
}

using Record = std::array<uint8_t, kShared3DRecordSize>;

// ---- Another process writes random bytes and then shrinks the segment ----------------------

TEST(SegmentSafety, AnotherProcessScribblingAndShrinkingNeitherHangsNorCrashes)
{
    // Each chart body runs inside the child that RunBounded forks and starts its scribbler from
    // there, because waitpid only reaps a process's own children. The scribbler inherits the
    // child's process group, so a timeout kills both. Code 10 means a link did not open, 11 that a
    // loss went unnoticed, 12 that a failed get was wrong, and 20 to 22 come from
    // KeepWorkingThrough.
    struct Case {
        const char* link;
        const char* variable;
        std::function<int()> chart;  // the chart program's side; 0 when it ended cleanly
    };
    const Case cases[] = {
        {"NAVPUB", "MARIVO_NAVPUB_NAME",
         [] {
             auto pub = NavPub::Open();
             auto reader = NavPubReader::Open();
             if (!pub || !reader) return 10;
             const std::vector<uint8_t> nav(125, 0x42);
             int counter = 0;
             // 200 is the whole NAVPUB segment, so header, sequence block, length and record are
             // all overwritten in each round.
             const int code = KeepWorkingThrough(StartScribbler(pub->Name(), 200), [&] {
                 pub->_BLPutRx(++counter, nav.data(), 125);
                 int c = 0;
                 std::vector<uint8_t> record;
                 // Contents are not compared, since random bytes may be lying in the record when
                 // it is read. A failed read is fine as well; only a success with more than the
                 // 125 bytes published would fail the step.
                 const bool read = reader->Read(c, record);
                 reader->Publications();
                 return !read || record.size() <= 125;  // a scribbled length never reaches the reader
             });
             if (code != 0) return code;
             if (!pub->Lost() || !reader->Lost()) return 11;  // cut to nothing: both let it go
             return 0;
         }},
        {"SHLINK", "MARIVO_SHLINK_NAME",
         [] {
             auto chart = ShLink::Open();
             auto relief = ShLink::Open();  // a second mapping, as the relief programs have
             if (!chart || !relief) return 10;
             const Record mine = [] {
                 Record r;
                 r.fill(0x24);
                 return r;
             }();
             // 208 is the whole SHLINK segment, status words included, so no value read here can
             // be predicted. The step therefore returns true each time, and the test is that every
             // call comes back without a crash.
             const int code = KeepWorkingThrough(StartScribbler(chart->Name(), 208), [&] {
                 chart->_tPutRec(mine.data(), kShared3DRecordSize);
                 Record r{};
                 relief->_tGetRec(r.data(), kShared3DRecordSize);
                 chart->OrStatA(0x2);
                 relief->AndStatA(~0x2u);
                 chart->_tPutStatC(chart->_tGetStatC() | 0x1);
                 relief->_tGetStatB();
                 return true;
             });
             if (code != 0) return code;
             if (!chart->Lost() || !relief->Lost()) return 11;
             Record untouched;
             untouched.fill(0x77);
             // 0x77 stands in the buffer beforehand, so a get that fails but still writes shows in
             // the first byte.
             if (chart->_tGetRec(untouched.data(), kShared3DRecordSize) || untouched[0] != 0x77) return 12;
             return 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        ScopedSegmentName name(c.variable);
        EXPECT_EQ(RunBounded(c.chart), 0) << "-1: hung; above 128: died of a signal";
        // The chart body's links are destroyed before its process exits, so even a link that lost
        // its segment has to have removed the name by now.
        EXPECT_FALSE(NameExists(name.Name())) << "the run that created the name removes it at the end";
        ::shm_unlink(name.Name().c_str());
    }
}

// ---- Scribbled sequence words cost a bounded wait, never a hang ----------------------------

TEST(SegmentSafety, ScribbledSequenceWordsDoNotStopPutsAndGets)
{
    // Drawn once from a fixed seed, so both links get the same 48 bytes in every run.
    std::vector<uint8_t> random(48);
    std::mt19937 generator(7);
    for (auto& b : random) b = static_cast<uint8_t>(generator());
    struct Case {
        const char* what;
        std::vector<uint8_t> head;  // over the 48-byte sequence block
    };
    // The first case sets only the first four bytes, giving 7 in little-endian order. That is an
    // odd sequence value, which stands for a write begun and not finished.
    const Case cases[] = {
        {"a writer died in the middle of a write", {7, 0, 0, 0}},
        {"every byte 0xFF", std::vector<uint8_t>(48, 0xFF)},
        {"random bytes", random},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Links are opened, scribbled on and used inside the child, so a put that waits forever
        // costs 30 seconds and a -1 instead of stopping the test program.
        const int code = RunBounded([&] {
            ScopedSegmentName shName("MARIVO_SHLINK_NAME");
            ScopedSegmentName navName("MARIVO_NAVPUB_NAME");
            auto link = ShLink::Open();
            auto pub = NavPub::Open();
            auto reader = NavPubReader::Open();
            if (!link || !pub || !reader) return 10;
            // The sequence block ends where the data begins: 32 + 48 = 80 is the SHLINK record,
            // and 16 + 48 = 64 is the NAVPUB counter. The head vectors thus never reach the data
            // itself.
            Scribble(link->Name(), 32, c.head);
            Scribble(pub->Name(), 16, c.head);

            Record put;
            // Neighbouring bytes differ, so a record copied from the wrong offset would not
            // compare equal.
            for (int i = 0; i < kShared3DRecordSize; ++i) put[i] = static_cast<uint8_t>(i * 3);
            link->_tPutRec(put.data(), kShared3DRecordSize);
            Record got{};
            // A single put has to bring the link back into order: the very next get must succeed
            // and return exactly what was put.
            if (!link->_tGetRec(got.data(), kShared3DRecordSize) || got != put) return 11;

            const std::vector<uint8_t> nav(125, 0x5A);
            pub->_BLPutRx(9, nav.data(), 125);
            int counter = 0;
            std::vector<uint8_t> record;
            if (!reader->Read(counter, record) || counter != 9 || record != nav) return 12;
            return 0;
        });
        EXPECT_EQ(code, 0) << "-1: hung; above 128: died of a signal";
    }
}

// ---- A segment that shrank is let go ---------------------------------------------------------

TEST(SegmentSafety, ShrunkSegmentsAreLetGoAndNeverTouchedAgain)
{
    // At 0 the mapped page has nothing behind it and an access faults. At 16 the first page still
    // exists, so reads beyond byte 16 would not fault and the loss can only be noticed from the
    // size.
    for (const off_t size : {off_t{0}, off_t{16}}) {
        SCOPED_TRACE(size);
        ScopedSegmentName shName("MARIVO_SHLINK_NAME");
        ScopedSegmentName navName("MARIVO_NAVPUB_NAME");
        ScopedSegmentName plcName("MARIVO_PLCLINK_NAME");
        auto link = ShLink::Open();
        auto pub = NavPub::Open();
        auto reader = NavPubReader::Open();
        auto program = PlcLink::CreateForTest();
        auto chart = PlcLink::OpenExisting();
        ASSERT_TRUE(link && pub && reader && program && chart);
        // Nonzero values go in before the cut, so the zeroes expected afterwards cannot be what
        // was stored.
        link->_tPutStatA(0x300);
        const std::vector<uint8_t> nav(125, 1);
        pub->_BLPutRx(5, nav.data(), 125);
        program->PutMark(10, 20);
        program->PutActiveState(2);

        // All three segments are cut before any link is used again, so each link meets the loss in
        // its own next call.
        for (const std::string& n : {link->Name(), pub->Name(), program->Name()}) Shrink(n, size);

        Record r;
        r.fill(0xEE);
        EXPECT_FALSE(link->_tGetRec(r.data(), kShared3DRecordSize));
        EXPECT_EQ(r[0], 0xEE) << "a failed get leaves the buffer alone";
        // With no segment left the status getter has only zero to give; 0x300 was stored before
        // the cut.
        EXPECT_EQ(link->_tGetStatA(), 0u);
        // Puts and bit changes on a lost link return without doing anything the caller could
        // notice; they must not fault.
        link->_tPutRec(r.data(), kShared3DRecordSize);
        link->OrStatA(1);
        EXPECT_TRUE(link->Lost());

        // Counter 6 goes nowhere. The reader must not hand out the earlier publication 5 either.
        pub->_BLPutRx(6, nav.data(), 125);
        int counter = 0;
        std::vector<uint8_t> record;
        EXPECT_FALSE(reader->Read(counter, record));
        EXPECT_EQ(reader->Publications(), 0u);
        EXPECT_TRUE(pub->Lost());
        EXPECT_TRUE(reader->Lost());

        // Both start at 1 and the stored mark was 10, 20, so a longitude of 0 shows that the
        // getter wrote to the output itself and did not merely return early.
        int32_t lon = 1, lat = 1;
        chart->_TGetMark(&lon, &lat);
        EXPECT_EQ(lon, 0);
        EXPECT_EQ(chart->_TGetActive(), 0);
        chart->_TPutLimit(1, 2, 3, 4, 5);
        chart->_TPut_Cursor(1, 2);
        EXPECT_TRUE(chart->Lost());

        // Grown back (zeroes): still let go; what the other side writes is never read again.
        for (const std::string& n : {link->Name(), pub->Name(), program->Name()}) Shrink(n, 4096);
        // Offset 16 holds status word A. A link that still looked at the segment, now that its
        // size would pass again, would return 8 here.
        Scribble(link->Name(), 16, {0x08, 0, 0, 0});
        EXPECT_EQ(link->_tGetStatA(), 0u);
        EXPECT_FALSE(link->_tGetRec(r.data(), kShared3DRecordSize));
        // The word written from outside is still there, so the gets on the lost link changed
        // nothing in it.
        EXPECT_EQ(RawBytes(link->Name(), 16, 4), (std::vector<uint8_t>{0x08, 0, 0, 0}));
        ::shm_unlink(program->Name().c_str());
    }
}

TEST(SegmentSafety, FaultOnASegmentThatShrinksDuringAnAccessIsCaught)
{
    // The size check cannot close the gap between the check and the access: a segment that
    // shrinks inside it faults, and that fault must not end the program.
    ScopedSegmentName name("MARIVO_TEST_SEGMENT");
    auto segment = marivo_links::SharedSegment::Attach(name.Name(), 64, 0x54534554,
                                                       marivo_links::SharedSegment::Mode::CreateFresh,
                                                       [](void*) {}, true);
    ASSERT_NE(segment, nullptr);
    // The check passes here and the cut follows on the next line. That produces the gap between
    // check and access in a fixed order, with no race to win.
    ASSERT_TRUE(segment->Usable());
    // Cut to 0 and not merely shorter, because a page that is still partly backed can be read
    // without a fault.
    Shrink(name.Name(), 0);
    // The child inherits the mapping and the signal handling over fork, so an uncaught fault ends
    // the child and not the test program.
    const int code = RunBounded([&] {
        // volatile keeps the compiler from dropping or merging the read and the write; both have
        // to reach memory.
        auto* bytes = static_cast<volatile uint8_t*>(segment->Data());
        const uint8_t first = bytes[0];  // the access that faults
        bytes[8] = 1;
        // The faulting read gives 0, the write after it goes through without another death, and
        // the segment now reports itself lost.
        return first == 0 && segment->Lost() && !segment->Usable() ? 0 : 1;
    });
    EXPECT_EQ(code, 0) << "above 128: died of a signal";

    // Faults on other memory still end the program as before.
    const int other = RunBounded([] {
        ::raise(SIGBUS);
        // Reached only if something swallowed the signal, which would leave other at 0. Death by
        // SIGBUS, signal 7 on common Linux machines, gives 135.
        return 0;
    });
    EXPECT_NE(other, 0);
}

// ---- Names that someone else took first ------------------------------------------------------

enum class Taken { SymbolicLink, OpenToOthers, OtherUser };

// Text for SCOPED_TRACE, worded to follow "name ".
const char* Describe(Taken how)
{
    switch (how) {
    case Taken::SymbolicLink: return "a symbolic link";
    case Taken::OpenToOthers: return "open to other users";
    case Taken::OtherUser: return "another user's";
    }
    return "";
}

// fchown takes any number, so no account with this id has to exist.
constexpr uid_t kOtherUid = 54321;
// Written at the start of a taken segment and read back later, to show that the links left it
// alone.
const std::string kForeignBytes = "someone else's segment";

// Takes the name as someone else would; false when this cannot be done here (not root).
bool TakeName(const std::string& name, Taken how, const std::string& linkTarget)
{
    // Giving a file to another user needs root. Asking first means that nothing has been created
    // when the answer is no.
    if (how == Taken::OtherUser && ::geteuid() != 0) return false;
    // On Linux the shared memory names are files in /dev/shm, and segment names bring their own
    // leading slash. The target does not exist, so anything that followed the link while creating
    // would make it appear.
    if (how == Taken::SymbolicLink) return ::symlink(linkTarget.c_str(), ("/dev/shm" + name).c_str()) == 0;
    // O_EXCL fails on a name that is already there, so a leftover segment is not mistaken for the
    // one taken here.
    const int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return false;
    bool ok = ::pwrite(fd, kForeignBytes.data(), kForeignBytes.size(), 0) == static_cast<ssize_t>(kForeignBytes.size());
    // Set by fchmod because the umask would strip bits from a mode passed to shm_open.
    if (how == Taken::OpenToOthers) ok = ok && ::fchmod(fd, 0666) == 0;
    if (how == Taken::OtherUser) ok = ok && ::fchown(fd, kOtherUid, kOtherUid) == 0;
    ::close(fd);
    return ok;
}

void ExpectUntouched(const std::string& name, Taken how, const std::string& linkTarget)
{
    // readlink looks at the link itself without following it. It adds no terminating zero, hence
    // the zeroed buffer and the size less one.
    if (how == Taken::SymbolicLink) {
        char target[256] = {};
        EXPECT_GT(::readlink(("/dev/shm" + name).c_str(), target, sizeof target - 1), 0);
        EXPECT_EQ(std::string(target), linkTarget);
        EXPECT_FALSE(std::filesystem::exists(linkTarget)) << "nothing is made through the link";
        return;
    }
    const std::vector<uint8_t> bytes = RawBytes(name, 0, kForeignBytes.size());
    // RawBytes gives an empty vector if the segment is gone, so a removed name fails here just
    // like a changed one.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), kForeignBytes);
}

void ExpectOursAndPrivate(const std::string& name)
{
    const int fd = ::shm_open(name.c_str(), O_RDONLY, 0);
    ASSERT_GE(fd, 0) << name;
    struct stat st {};
    ASSERT_EQ(::fstat(fd, &st), 0);
    ::close(fd);
    EXPECT_EQ(st.st_uid, ::geteuid());
    // The mask 07777 keeps the set-id and sticky bits as well, so the mode has to be exactly 0600.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

void Release(const std::string& name, Taken how)
{
    if (how == Taken::SymbolicLink) ::unlink(("/dev/shm" + name).c_str());
    else ::shm_unlink(name.c_str());
}

// Runs each way of taking a name against both links that may create their segment. Each round goes
// the whole way: the name is taken, the link opens under a fresh one, a child joins through that
// fresh name, and closing removes it while the taken name stays as it was.
TEST(SegmentNames, ANameSomeoneElseTookGivesAFreshNameThatIsHandedOn)
{
    for (const Taken how : {Taken::SymbolicLink, Taken::OpenToOthers, Taken::OtherUser}) {
        for (const char* variable : {"MARIVO_SHLINK_NAME", "MARIVO_NAVPUB_NAME"}) {
            SCOPED_TRACE(std::string(variable) + ", name " + Describe(how));
            ScopedSegmentName name(variable);
            const std::string linkTarget = "/dev/shm" + name.Name() + "-target";
            if (!TakeName(name.Name(), how, linkTarget)) {
                // As root every way of taking a name has to work, so a failure there is an error
                // and not a reason to skip.
                ASSERT_NE(::geteuid(), 0u) << "could not take the name";
                continue;  // another user's name needs root to fake
            }
            const bool shlink = std::string(variable) == "MARIVO_SHLINK_NAME";
            std::unique_ptr<ShLink> link;
            std::unique_ptr<NavPub> pub;
            std::string used, second;
            if (shlink) {
                link = ShLink::Open();
                ASSERT_NE(link, nullptr) << "the link is not switched off";
                used = link->Name();
                // A marker for the child below, which can only see it if it maps this same
                // segment.
                link->_tPutStatA(0x1234);
                // The variable still holds the taken name, so this second open has to find a fresh
                // name too. The temporary link is closed at the end of the statement, after its
                // name was copied.
                second = ShLink::Open()->Name();
            } else {
                pub = NavPub::Open();
                ASSERT_NE(pub, nullptr) << "publication is not dropped";
                used = pub->Name();
                const std::vector<uint8_t> nav(125, 3);
                pub->_BLPutRx(77, nav.data(), 125);
                second = NavPub::Open()->Name();
            }
            EXPECT_NE(used, name.Name());
            // rfind with position 0 matches at the start only, so this tests for the prefix: the
            // usual name and a dash.
            EXPECT_EQ(used.rfind(name.Name() + "-", 0), 0u) << used;
            // One character for the dash and 32 for the random part, at four bits a hex digit.
            EXPECT_GE(used.size(), name.Name().size() + 1 + 32) << "unpredictable: 128 random bits";
            EXPECT_NE(second, used) << "every fresh name is new";
            ExpectOursAndPrivate(used);
            ExpectUntouched(name.Name(), how, linkTarget);

            // A program started with the name in its environment finds the same segment.
            const int code = RunBounded([&] {
                ::setenv(variable, used.c_str(), 1);
                // The variable is set in the child only; the test program's own environment goes
                // on naming the taken segment. The parent still holds its link, so the fresh name
                // exists while the child looks for it.
                if (shlink) {
                    auto other = ShLink::Open();
                    return other && other->_tGetStatA() == 0x1234 ? 0 : 1;
                }
                auto other = NavPubReader::Open();
                int counter = 0;
                std::vector<uint8_t> record;
                return other && other->Read(counter, record) && counter == 77 ? 0 : 1;
            });
            EXPECT_EQ(code, 0);

            // Only one of the two was opened in this round; resetting the empty one does nothing.
            link.reset();
            pub.reset();
            EXPECT_FALSE(NameExists(used)) << "our fresh name goes when we close";
            ExpectUntouched(name.Name(), how, linkTarget);
            Release(name.Name(), how);
        }
    }
}

TEST(SegmentNames, SegmentsThatAreNotOursAreNeverOpened)
{
    // The place-name program's segment and a publisher's segment are only opened, never created:
    // one that is not ours means the link stays off.
    for (const Taken how : {Taken::SymbolicLink, Taken::OpenToOthers, Taken::OtherUser}) {
        SCOPED_TRACE(Describe(how));
        // Skipped before anything is created, so there is nothing to clean up.
        if (how == Taken::OtherUser && ::geteuid() != 0) continue;
        ScopedSegmentName plcName("MARIVO_PLCLINK_NAME");
        ScopedSegmentName navName("MARIVO_NAVPUB_NAME");
        if (how == Taken::SymbolicLink) {
            // Links to proper segments of ours.
            const std::string plcTarget = plcName.Name() + "-real", navTarget = navName.Name() + "-real";
            ::setenv("MARIVO_PLCLINK_NAME", plcTarget.c_str(), 1);
            ::setenv("MARIVO_NAVPUB_NAME", navTarget.c_str(), 1);
            // The variables name the targets at this point, so both segments are made properly
            // under those names. Afterwards the variables go back to the usual names, which are
            // now symbolic links.
            auto program = PlcLink::CreateForTest();
            auto pub = NavPub::Open();
            ASSERT_TRUE(program && pub);
            ASSERT_EQ(::symlink(("/dev/shm" + plcTarget).c_str(), ("/dev/shm" + plcName.Name()).c_str()), 0);
            ASSERT_EQ(::symlink(("/dev/shm" + navTarget).c_str(), ("/dev/shm" + navName.Name()).c_str()), 0);
            ::setenv("MARIVO_PLCLINK_NAME", plcName.Name().c_str(), 1);
            ::setenv("MARIVO_NAVPUB_NAME", navName.Name().c_str(), 1);
            // The segment behind each link is a proper one of our own, so the link itself is the
            // only reason to refuse it.
            EXPECT_EQ(PlcLink::OpenExisting(), nullptr);
            EXPECT_EQ(NavPubReader::Open(), nullptr);
            ::unlink(("/dev/shm" + plcName.Name()).c_str());
            ::unlink(("/dev/shm" + navName.Name()).c_str());
            ::shm_unlink(plcTarget.c_str());
            // The place-name target was unlinked by hand because its maker does not remove it; the
            // publisher's target goes when pub is destroyed.
            continue;
        }
        auto program = PlcLink::CreateForTest();
        auto pub = NavPub::Open();
        ASSERT_TRUE(program && pub);
        // The control: the same segments open before their mode or owner changes, so the refusals
        // below come from that change alone.
        ASSERT_TRUE(PlcLink::OpenExisting() && NavPubReader::Open()) << "ours: opened";
        for (const std::string& n : {program->Name(), pub->Name()}) {
            const int fd = ::shm_open(n.c_str(), O_RDWR, 0);
            ASSERT_GE(fd, 0);
            // 0644 only adds reading for others, and even that is enough for a refusal.
            EXPECT_EQ(how == Taken::OpenToOthers ? ::fchmod(fd, 0644) : ::fchown(fd, kOtherUid, kOtherUid), 0);
            ::close(fd);
        }
        EXPECT_EQ(PlcLink::OpenExisting(), nullptr);
        EXPECT_EQ(NavPubReader::Open(), nullptr);
        ::shm_unlink(program->Name().c_str());
        ::shm_unlink(pub->Name().c_str());
    }
}

// Follows who removes a name: its creator on closing does, a joiner does not, and a creator whose
// name has passed to a different segment does not either.
TEST(SegmentNames, TheRunThatCreatedANameRemovesItWhenItCloses)
{
    ScopedSegmentName name("MARIVO_SHLINK_NAME");
    auto creator = ShLink::Open();
    ASSERT_NE(creator, nullptr);
    EXPECT_EQ(creator->Name(), name.Name());
    {
        // The inner scope closes the joiner before the name is checked, while the creator still
        // holds the segment.
        auto joiner = ShLink::Open();
        ASSERT_NE(joiner, nullptr);
        EXPECT_EQ(joiner->Name(), name.Name());
    }
    EXPECT_TRUE(NameExists(name.Name())) << "a program that only joined leaves the name";
    creator.reset();
    EXPECT_FALSE(NameExists(name.Name()));

    // A name that meanwhile names another segment is left to it.
    creator = ShLink::Open();
    // The creator keeps its mapping when the name is unlinked below, so for a while the name and
    // the mapped segment are two different things.
    ASSERT_NE(creator, nullptr);
    ::shm_unlink(name.Name().c_str());
    const int other = ::shm_open(name.Name().c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(other, 0);
    ::close(other);
    // Removing by name alone would take the new segment's name away. The creator has to notice
    // that the name no longer leads to its own segment.
    creator.reset();
    EXPECT_TRUE(NameExists(name.Name()));
    ::shm_unlink(name.Name().c_str());

    // The place-name program's segment outlives the link object of its maker.
    ScopedSegmentName plc("MARIVO_PLCLINK_NAME");
    // The link object is destroyed at once, so only the segment it made can keep the name in
    // existence.
    PlcLink::CreateForTest().reset();
    EXPECT_TRUE(NameExists(plc.Name()));
    ::shm_unlink(plc.Name().c_str());
}

// A link as a test opens it: the object and the name it went on under.
struct OpenedLink {
    // Holds either link type. A shared_ptr<void> made from a unique_ptr keeps the typed deleter,
    // so reset() closes the link properly.
    std::shared_ptr<void> link;
    std::string name;
};
template <typename L>
OpenedLink Opened(std::unique_ptr<L> link)
{
    // Read before the move, which leaves link empty. A link that did not open gives an empty name
    // and a null pointer.
    std::string name = link ? link->Name() : std::string();
    return {std::move(link), std::move(name)};
}

// A process of ours that opens the link, says so, and waits to be killed: a run the user ends with
// SIGKILL, or a relief program it started that lives on.
class LinkHolder {
public:
    // Returns only after the child has reported, so the link is open, or known to have failed,
    // before the test goes on.
    explicit LinkHolder(const std::function<OpenedLink()>& open)
    {
        int ready[2];
        // With no pipe, pid_ stays -1 and held_ false, so the test's check of Held() fails and
        // Kill() has nothing to do.
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            const OpenedLink opened = open();
            const char held = opened.link ? 1 : 0;
            if (::write(ready[1], &held, 1) != 1) ::_exit(1);
            // opened is never destroyed in this process, so the link gets no chance to close or to
            // remove its name.
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char held = 0;
        // The parent has closed its write end, so a child that dies before reporting makes read
        // return 0 and held_ stays false, with no endless wait.
        held_ = ::read(ready[0], &held, 1) == 1 && held == 1;
        ::close(ready[0]);
    }
    // Also ends the child when a failed ASSERT leaves the test early.
    ~LinkHolder() { Kill(); }
    bool Held() const { return held_; }
    void Kill()
    {
        // Makes a second call harmless. It also matters for the value itself: kill with -1 would
        // signal every process the user may signal.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        // Set after waitpid has returned, when the process is gone and with it whatever it held on
        // the segment.
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    bool held_ = false;
};

TEST(SegmentNames, ANameAKilledRunLeftGoesWithTheNextCleanExit)
{
    struct Link {
        const char* variable;
        std::function<OpenedLink()> open;
    };
    const Link links[] = {
        {"MARIVO_SHLINK_NAME", [] { return Opened(ShLink::Open()); }},
        {"MARIVO_NAVPUB_NAME", [] { return Opened(NavPub::Open()); }},
    };
    for (const Link& l : links) {
        SCOPED_TRACE(l.variable);
        ScopedSegmentName name(l.variable);
        // The first holder creates the name and the second joins it. Killing the first leaves a
        // living joiner and no creator.
        LinkHolder killedRun(l.open);
        ASSERT_TRUE(killedRun.Held());
        // A relief program of the killed run that still runs keeps the name in use: a later run
        // joins it and leaves it to it.
        LinkHolder leftOver(l.open);
        ASSERT_TRUE(leftOver.Held());
        killedRun.Kill();
        ASSERT_TRUE(NameExists(name.Name()));
        // The temporary link joins and is closed within this statement, so the next check sees
        // what a clean exit leaves behind.
        EXPECT_EQ(l.open().name, name.Name()) << "joined";
        EXPECT_TRUE(NameExists(name.Name())) << "a run that joined a living holder leaves the name";

        // Once nobody holds it, the next run takes it over, and its clean exit removes the name.
        leftOver.Kill();
        ASSERT_TRUE(NameExists(name.Name()));
        OpenedLink next = l.open();
        ASSERT_NE(next.link, nullptr);
        EXPECT_EQ(next.name, name.Name()) << "the usual name, not a fresh one";
        // This run did not create the name, yet it removes it, because it found it with no living
        // holder.
        next.link.reset();
        EXPECT_FALSE(NameExists(name.Name()));
        ::shm_unlink(name.Name().c_str());
    }
}

// ---- The layouts other programs map ----------------------------------------------------------

TEST(SegmentLayout, RecordsSitWhereOtherProgramsLookForThem)
{
    // Each value is put through the links and then looked up as raw bytes at fixed offsets.
    // Programs that map these segments depend on the offsets, so a failure here means the layout
    // has moved for them as well.
    ScopedSegmentName shName("MARIVO_SHLINK_NAME");
    ScopedSegmentName navName("MARIVO_NAVPUB_NAME");
    ScopedSegmentName plcName("MARIVO_PLCLINK_NAME");
    auto link = ShLink::Open();
    auto pub = NavPub::Open();
    auto program = PlcLink::CreateForTest();
    auto chart = PlcLink::OpenExisting();
    ASSERT_TRUE(link && pub && program && chart);

    Record r;
    for (int i = 0; i < kShared3DRecordSize; ++i) r[i] = static_cast<uint8_t>(i + 1);
    link->_tPutRec(r.data(), kShared3DRecordSize);
    link->_tPutStatA(0x11);
    link->_tPutStatB(0x22);
    link->_tPutStatC(0x33);
    // The record is given as three bytes, so the length field reads 3 and the record begins 1, 2,
    // 3. Counter 0x0102 is stored low byte first, as 02 01 00 00.
    pub->_BLPutRx(0x0102, r.data(), 3);
    chart->_TPutLimit(1, 2, 3, 4, 5);
    // Cursor, window position and mark are each put exactly once, which is why the count after
    // each pair is 1 in the table.
    chart->_TPut_Cursor(6, 7);
    chart->_TPutWPos(8, 9);
    program->PutMark(10, 11);
    program->PutActiveState(12);
    chart->_TPutActive(13);

    // Spells out words low byte first whatever the machine's own order: 0x11 becomes 11 00 00 00.
    const auto le = [](std::initializer_list<uint32_t> words) {
        std::vector<uint8_t> bytes;
        for (uint32_t w : words)
            for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<uint8_t>(w >> (8 * b)));
        return bytes;
    };
    struct Case {
        const char* what;
        std::string name;
        off_t offset;
        std::vector<uint8_t> bytes;
    };
    // The PLCLINK groups start on multiples of eight. The limit's five words end at 64 + 20 = 84
    // and the cursor starts at 88; the cursor's three end at 100 and the window position starts at
    // 104. The activity pair ends at 136 + 8 = 144, the segment's size.
    const Case cases[] = {
        {"SHLINK magic and size", link->Name(), 0, le({0x314C5348, 208})},
        {"SHLINK status words", link->Name(), 16, le({0x11, 0x22, 0x33})},
        {"SHLINK record", link->Name(), 80, std::vector<uint8_t>(r.begin(), r.end())},
        {"NAVPUB magic and size", pub->Name(), 0, le({0x31504E4E, 200})},
        {"NAVPUB counter, length, record", pub->Name(), 64, {0x02, 0x01, 0, 0, 3, 0, 0, 0, 1, 2, 3}},
        {"PLCLINK magic and size", program->Name(), 0, le({0x314C4350, 144})},
        {"PLCLINK limit", program->Name(), 64, le({1, 2, 3, 4, 5})},
        {"PLCLINK cursor and its count", program->Name(), 88, le({6, 7, 1})},
        {"PLCLINK window position", program->Name(), 104, le({8, 9, 1})},
        {"PLCLINK mark", program->Name(), 120, le({10, 11, 1})},
        {"PLCLINK activity", program->Name(), 136, le({12, 13})},
    };
    // EXPECT lets the loop run on, so one moved field does not hide the others.
    for (const Case& c : cases) EXPECT_EQ(RawBytes(c.name, c.offset, c.bytes.size()), c.bytes) << c.what;
    ::shm_unlink(program->Name().c_str());
}

}  // namespace
