/*
 * Tests a lock that lets one process per key run, with forked children playing the other copy of
 * the program. The fixture points MARIVO_LOCK_DIR at a fresh folder, which children inherit, and
 * pipes tell the parent when a child has tried the lock. The results keep two refusals apart:
 * HeldByOther for a live holder, and Problem for a place that cannot be used. Release is checked
 * both through the destructor and through the death of the holder.
 */
#include "platform/os/SingleInstance.h"

#include <csignal>
#include <functional>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TempFolder.h"

namespace {

// The folder member is built before SetUp and destroyed after TearDown, so the variable names an
// existing folder for the whole test body.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("MARIVO_LOCK_DIR", folder.Path().c_str(), 1); }
    void TearDown() override { ::unsetenv("MARIVO_LOCK_DIR"); }

    // Whether a fresh process can take the lock now (what a second copy of the program sees).
    static bool OtherProcessAcquires(const std::string& key)
    {
        const pid_t child = ::fork();
        if (child == 0) {
            // _exit skips destructors, so the child's copy of the fixture does not delete the
            // folder the parent still uses. The lock goes away with the process.
            SingleInstanceLock lock(key);
            ::_exit(lock.Acquired() && lock.HoldsLock() ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child that died from a signal counts as not having acquired the lock.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    TempFolder folder;
};

TEST_F(SingleInstanceTest, LockFileNamesAreSafe)
{
    EXPECT_EQ(SingleInstanceLock::LockFileName("Marivo V3"), "Marivo_V3.lock");
    // Slashes become underscores, and one more is put before the leading dot, so the result stays
    // a single visible name inside the lock folder.
    EXPECT_EQ(SingleInstanceLock::LockFileName("../../etc/passwd"), "_.._.._etc_passwd.lock");
    EXPECT_EQ(SingleInstanceLock::LockFileName(""), "_.lock");
    // 200 characters of the key are kept and ".lock" adds 5, which stays below the usual limit of
    // 255 bytes for a file name.
    EXPECT_EQ(SingleInstanceLock::LockFileName(std::string(500, 'a')).size(), 205u);
}

TEST_F(SingleInstanceTest, SecondProcessIsRefusedUntilTheFirstDies)
{
    // fromHolder carries the child's one-byte report. Nothing is written to toHolder, so reading
    // it just keeps the child and its lock alive until the kill.
    int toHolder[2], fromHolder[2];
    ASSERT_EQ(::pipe(toHolder), 0);
    ASSERT_EQ(::pipe(fromHolder), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        SingleInstanceLock lock("Marivo V3");
        const char held = lock.HoldsLock() ? 'y' : 'n';
        (void)!::write(fromHolder[1], &held, 1);
        char c;
        (void)!::read(toHolder[0], &c, 1);  // wait until killed
        ::_exit(0);
    }
    char held = 0;
    // This blocking read is the meeting point: without it the checks below could run before the
    // child has taken the lock.
    ASSERT_EQ(::read(fromHolder[0], &held, 1), 1);
    ASSERT_EQ(held, 'y');
    EXPECT_TRUE(std::filesystem::exists(folder / "Marivo_V3.lock"));

    EXPECT_FALSE(OtherProcessAcquires("Marivo V3"));
    {
        // Tries from the parent itself, since OtherProcessAcquires gives a bare yes or no and
        // cannot show that the refusal is reported as HeldByOther.
        SingleInstanceLock here("Marivo V3");
        EXPECT_FALSE(here.Acquired());
        EXPECT_TRUE(here.HeldByOther());
    }
    // The key selects the lock file, so a different key is free although "Marivo V3" is held.
    EXPECT_TRUE(OtherProcessAcquires("Another program"));

    // A killed holder leaves no lock behind.
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    // SIGKILL lets no destructor run, so the release comes from the process ending. The waitpid
    // above must come first, or the holder might still be on its way out.
    SingleInstanceLock after("Marivo V3");
    EXPECT_TRUE(after.Acquired());
    EXPECT_TRUE(after.HoldsLock());
    EXPECT_FALSE(OtherProcessAcquires("Marivo V3"));
}

TEST_F(SingleInstanceTest, ReleasedWhenTheLockObjectEnds)
{
    {
        SingleInstanceLock first("Marivo V3");
        ASSERT_TRUE(first.HoldsLock());
        EXPECT_FALSE(OtherProcessAcquires("Marivo V3"));
    }
    // The first lock's scope has ended but this process lives on, so here it is the destructor
    // that released the lock.
    EXPECT_TRUE(OtherProcessAcquires("Marivo V3"));
}

TEST(SingleInstanceFolder, OpenFallbackFolderIsRefusedWithAReason)
{
    // Without the test and runtime folders the lock goes to /tmp/marivo-<uid>; a folder there
    // that others may write to is refused, and the program must not run unprotected. Run in a
    // child so the environment stays untouched.
    const pid_t child = ::fork();
    if (child == 0) {
        ::unsetenv("MARIVO_LOCK_DIR");
        ::unsetenv("XDG_RUNTIME_DIR");
        // Must be the same path the lock builds for itself, because the test puts an open folder
        // there beforehand.
        const std::string fallback = "/tmp/marivo-" + std::to_string(::geteuid());
        struct stat st {};
        // lstat does not follow links, so even a dangling link counts as in use. 77 is kept apart
        // from 0 and 1 so that the parent can turn it into a skip.
        if (::lstat(fallback.c_str(), &st) == 0) ::_exit(77);  // in use on this machine: skip
        ::mkdir(fallback.c_str(), 0777);
        ::chmod(fallback.c_str(), 0777);
        // The result is carried out of an inner scope so that the lock is destroyed before rmdir;
        // _exit would not run its destructor.
        int result;
        {
            SingleInstanceLock lock("Marivo V3");
            result = (!lock.Acquired() && !lock.HeldByOther() &&
                      lock.Problem().find(fallback) != std::string::npos)
                         ? 0
                         : 1;
        }
        ::rmdir(fallback.c_str());
        ::_exit(result);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A crashed child has no exit code to read, so this is checked before the code is used.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "fallback folder exists on this machine";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(SingleInstanceTest, ALockOthersCouldTakeOrHoldIsRefused)
{
    namespace fs = std::filesystem;
    constexpr uid_t kOtherUid = 54321;
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* what;
        const char* reason;  // part of the problem text
        bool needsRoot;
        std::function<fs::path(const fs::path&)> prepare;  // makes the place, returns the lock folder
    };
    // The table's lambdas capture this helper by reference and run later in the loop, so it must
    // stay in scope with them. Mode 01777 is like /tmp: the sticky bit limits deleting, but others
    // can still create files.
    const auto folderWith = [](const fs::path& base, mode_t mode) {
        // The mode is set by a separate chmod because the umask could strip the very write bits
        // that a case is about.
        fs::create_directory(base / "lock");
        ::chmod((base / "lock").c_str(), mode);
        return base / "lock";
    };
    const Case cases[] = {
        {"folder others may write to", "may write", false, [&](const fs::path& b) { return folderWith(b, 0777); }},
        {"folder with the sticky bit, open to all", "may write", false,
         [&](const fs::path& b) { return folderWith(b, 01777); }},
        {"folder is a symbolic link", "symbolic link", false,
         [&](const fs::path& b) {
             // The target is a private folder that would pass on its own, so the refusal has to
             // come from the link.
             folderWith(b, 0700);
             fs::create_directory_symlink(b / "lock", b / "link");
             return b / "link";
         }},
        {"folder is a file", "not a folder", false,
         [](const fs::path& b) {
             WriteBytes(b / "file", "x");
             return b / "file";
         }},
        {"lock file is a symbolic link", "symbolic link", false,
         [&](const fs::path& b) {
             const fs::path f = folderWith(b, 0700);
             // The target does not exist. Creating the lock file through the link would make
             // "elsewhere", which the loop checks for at its end.
             fs::create_symlink(b / "elsewhere", f / "Marivo_V3.lock");
             return f;
         }},
        {"lock file others may open", "may open", false,
         [&](const fs::path& b) {
             const fs::path f = folderWith(b, 0700);
             // Read permission for others is enough to matter, since flock also works on a file
             // opened just for reading.
             WriteBytes(f / "Marivo_V3.lock", "");
             ::chmod((f / "Marivo_V3.lock").c_str(), 0644);
             return f;
         }},
        {"lock file is a FIFO", "not a plain file", false,
         [&](const fs::path& b) {
             const fs::path f = folderWith(b, 0700);
             ::mkfifo((f / "Marivo_V3.lock").c_str(), 0600);
             return f;
         }},
        {"lock file is a folder", "cannot be opened", false,
         [&](const fs::path& b) {
             const fs::path f = folderWith(b, 0700);
             fs::create_directory(f / "Marivo_V3.lock");
             return f;
         }},
        {"folder of another user", "another user", true,
         [&](const fs::path& b) {
             const fs::path f = folderWith(b, 0700);
             // The mode stays 0700, so the owner is the one thing wrong with this folder.
             EXPECT_EQ(::chown(f.c_str(), kOtherUid, kOtherUid), 0);
             return f;
         }},
        {"lock file of another user", "another user", true,
         [&](const fs::path& b) {
             const fs::path f = folderWith(b, 0700);
             WriteBytes(f / "Marivo_V3.lock", "");
             ::chmod((f / "Marivo_V3.lock").c_str(), 0600);
             EXPECT_EQ(::chown((f / "Marivo_V3.lock").c_str(), kOtherUid, kOtherUid), 0);
             return f;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !root) continue;  // another user's files need root to fake
        // A new base for each row keeps one row's links and files from affecting the next. It is
        // declared before the lock, so it is removed after the lock is gone.
        TempFolder base;
        const fs::path folder = c.prepare(base.Path());
        ::setenv("MARIVO_LOCK_DIR", folder.c_str(), 1);
        SingleInstanceLock lock("Marivo V3");
        EXPECT_FALSE(lock.Acquired());
        EXPECT_FALSE(lock.HoldsLock());
        EXPECT_FALSE(lock.HeldByOther()) << "not a second copy: the lock itself is unsafe";
        EXPECT_NE(lock.Problem().find(c.reason), std::string::npos) << lock.Problem();
        EXPECT_FALSE(fs::exists(base / "elsewhere")) << "nothing is made through a link";
    }
}

}  // namespace

TEST_F(SingleInstanceTest, ALockHeldElsewhereIsNamedByItsPath)
{
    const std::string path = (folder.Path() / "Marivo_V3.lock").string();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        SingleInstanceLock lock("Marivo V3");
        // A failed expectation in the child would not reach the parent's test result, so both
        // checks are folded into the byte that is sent back.
        const char held = lock.HoldsLock() && lock.Path() == path ? 'y' : 'n';
        (void)!::write(ready[1], &held, 1);
        ::pause();
        ::_exit(0);
    }
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    EXPECT_EQ(held, 'y');
    SingleInstanceLock second("Marivo V3");
    EXPECT_TRUE(second.HeldByOther());
    EXPECT_FALSE(second.Acquired());
    // A refused lock still knows its path, so a message to the user can name the file.
    EXPECT_EQ(second.Path(), path);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
}
