#include "platform/os/SingleInstance.h"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TempFolder.h"

namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("MARIVO_LOCK_DIR", folder.Path().c_str(), 1); }
    void TearDown() override { ::unsetenv("MARIVO_LOCK_DIR"); }

    // Whether a fresh process can take the lock now (what a second copy of the program sees).
    static bool OtherProcessAcquires(const std::string& key)
    {
        const pid_t child = ::fork();
        if (child == 0) {
            SingleInstanceLock lock(key);
            ::_exit(lock.Acquired() && lock.HoldsLock() ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    TempFolder folder;
};

TEST_F(SingleInstanceTest, LockFileNamesAreSafe)
{
    EXPECT_EQ(SingleInstanceLock::LockFileName("Marivo V3"), "Marivo_V3.lock");
    EXPECT_EQ(SingleInstanceLock::LockFileName("../../etc/passwd"), "_.._.._etc_passwd.lock");
    EXPECT_EQ(SingleInstanceLock::LockFileName(""), "_.lock");
    EXPECT_EQ(SingleInstanceLock::LockFileName(std::string(500, 'a')).size(), 205u);
}

TEST_F(SingleInstanceTest, SecondProcessIsRefusedUntilTheFirstDies)
{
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
    ASSERT_EQ(::read(fromHolder[0], &held, 1), 1);
    ASSERT_EQ(held, 'y');
    EXPECT_TRUE(std::filesystem::exists(folder / "Marivo_V3.lock"));

    EXPECT_FALSE(OtherProcessAcquires("Marivo V3"));
    {
        SingleInstanceLock here("Marivo V3");
        EXPECT_FALSE(here.Acquired());
        EXPECT_TRUE(here.HeldByOther());
    }
    EXPECT_TRUE(OtherProcessAcquires("Another program"));

    // A killed holder leaves no lock behind.
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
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
    EXPECT_TRUE(OtherProcessAcquires("Marivo V3"));
}

TEST(SingleInstanceFolder, ForeignOrOpenFallbackFolderIsRefusedButTheProgramRuns)
{
    // Without the test and runtime folders the lock goes to /tmp/marivo-<uid>; a folder there
    // that others may write to is refused. Run in a child so the environment stays untouched.
    const pid_t child = ::fork();
    if (child == 0) {
        ::unsetenv("MARIVO_LOCK_DIR");
        ::unsetenv("XDG_RUNTIME_DIR");
        const std::string fallback = "/tmp/marivo-" + std::to_string(::geteuid());
        struct stat st {};
        if (::lstat(fallback.c_str(), &st) == 0) ::_exit(77);  // in use on this machine: skip
        ::mkdir(fallback.c_str(), 0777);
        ::chmod(fallback.c_str(), 0777);
        int result;
        {
            SingleInstanceLock lock("Marivo V3");
            result = (lock.Acquired() && !lock.HoldsLock()) ? 0 : 1;
        }
        ::rmdir(fallback.c_str());
        ::_exit(result);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "fallback folder exists on this machine";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
