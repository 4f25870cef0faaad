// The chart program's links when their default names are taken, and when a segment goes away.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Links.h"
#include "core/Startup.h"
#include "core/StartupState.h"
#include "platform/os/MessageBox.h"

namespace fs = std::filesystem;

namespace {

// Probes by opening read-only without O_CREAT, so the check itself can't bring the name into
// being. A failed open of whatever cause counts as absent.
bool NameExists(const std::string& name)
{
    const int fd = ::shm_open(name.c_str(), O_RDONLY, 0);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// The values of one variable in an environment list.
std::vector<std::string> ValuesOf(const std::vector<std::string>& environment, const std::string& variable)
{
    // A position-0 rfind is a starts-with test, and the added "=" keeps a longer variable name
    // with the same beginning from matching. Duplicates are kept, so a comparison with a
    // one-element list also proves that the variable occurs once.
    std::vector<std::string> values;
    for (const std::string& entry : environment)
        if (entry.rfind(variable + "=", 0) == 0) values.push_back(entry.substr(variable.size() + 1));
    return values;
}

// How a name is occupied before startup: not at all, by a link in /dev/shm that points at
// /dev/null, or by a segment owned by another user id.
enum class Taken { No, SymbolicLink, OtherUser };

// Gives each test its own working folder and segment names, passed on through environment
// variables that must be set before the links open. Tests take the two names or open links on
// them, and TearDown clears up even after a failed assertion.
class LinkNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run side by side from sharing a folder or a
        // segment.
        const std::string id = std::to_string(::getpid());
        folder = fs::temp_directory_path() / ("marivo-links-" + id);
        fs::remove_all(folder);
        fs::create_directories(folder);
        // Remembered before the change of folder, because TearDown has to step out of the test
        // folder before it deletes it.
        previous = fs::current_path();
        fs::current_path(folder);
        shlinkName = "/marivo-test-links-shlink-" + id;
        navpubName = "/marivo-test-links-navpub-" + id;
        ::setenv("MARIVO_SHLINK_NAME", shlinkName.c_str(), 1);
        ::setenv("MARIVO_NAVPUB_NAME", navpubName.c_str(), 1);
        ::setenv("MARIVO_PLCLINK_NAME", ("/marivo-test-links-plclink-" + id).c_str(), 1);
    }
    void TearDown() override
    {
        CloseLinks();
        fs::current_path(previous);
        fs::remove_all(folder);
        // Results are ignored here: a test that closed its links or cleaned up itself has already
        // removed these names.
        for (const std::string& name : {shlinkName, navpubName}) {
            ::shm_unlink(name.c_str());
            ::unlink(("/dev/shm" + name).c_str());
        }
    }

    // Takes the name as someone else would; false when that needs root and we are not.
    static bool Take(const std::string& name, Taken how)
    {
        switch (how) {
        case Taken::No: return true;
        case Taken::SymbolicLink: return ::symlink("/dev/null", ("/dev/shm" + name).c_str()) == 0;
        case Taken::OtherUser: {
            // Giving a file to another owner needs root, so this stops before a segment is created
            // that could not be handed over.
            if (::geteuid() != 0) return false;
            // O_EXCL makes the call fail if the name exists, so success means that this call
            // created the segment.
            const int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
            if (fd < 0) return false;
            const bool ok = ::fchown(fd, 54321, 54321) == 0;
            ::close(fd);
            return ok;
        }
        }
        return false;
    }

    static StartupEnvironment OneScreen()
    {
        StartupEnvironment env;
        env.screenWidth = 1280;
        env.screenHeight = 1024;
        env.monitorCount = 1;
        env.virtualScreen = {0, 0, 1280, 1024};
        return env;
    }

    fs::path folder, previous;
    std::string shlinkName, navpubName;
};

}  // namespace

TEST_F(LinkNames, TakenNamesKeepTheLinksOnAndTheReliefProgramsAreToldTheNamesInUse)
{
    struct Case {
        const char* what;
        Taken how;
    };
    const Case cases[] = {
        {"default names free", Taken::No},
        {"names taken by symbolic links", Taken::SymbolicLink},
        {"names taken by another user", Taken::OtherUser},
    };
    ::setenv("MARIVO_LINKS_TEST_KEPT", "yes", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Short-circuit: when the first name can't be taken, the second isn't tried. The assertion
        // below accepts a failed take only from a user other than root; as root it ends the test.
        if (!Take(shlinkName, c.how) || !Take(navpubName, c.how)) {
            ASSERT_NE(::geteuid(), 0u);
            continue;  // another user's names need root to fake
        }
        // Set again in each round so that the outcome of the previous startup can't decide this
        // one.
        ReliefLinkEnabled = 1;
        PlaceNameLinkEnabled = 1;
        MessageBoxRecorder boxes;
        InitStartUp(OneScreen());
        // The message after << is evaluated only when the expectation fails, so boxes[0] isn't
        // read while the list is empty.
        EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
        ASSERT_EQ(ReliefLinkEnabled, 1);
        ASSERT_EQ(NavPublishBound, 1);
        ASSERT_TRUE(TheShLink && TheNavPub);
        // Copied now because CloseLinks runs before the last checks need these names.
        const std::string shlinkInUse = TheShLink->Name(), navpubInUse = TheNavPub->Name();
        // Compares two truths: with free names the link must use the default, and with taken names
        // it must use something else.
        EXPECT_EQ(shlinkInUse == shlinkName, c.how == Taken::No) << shlinkInUse;
        EXPECT_EQ(navpubInUse == navpubName, c.how == Taken::No) << navpubInUse;

        const std::vector<std::string> environment = ReliefProgramEnvironment();
        // SetUp put the default name into this process's environment, so the list must replace
        // that entry; adding a second one would give two values and fail.
        EXPECT_EQ(ValuesOf(environment, "MARIVO_SHLINK_NAME"), std::vector<std::string>{shlinkInUse});
        EXPECT_EQ(ValuesOf(environment, "MARIVO_NAVPUB_NAME"), std::vector<std::string>{navpubInUse});
        EXPECT_EQ(ValuesOf(environment, "MARIVO_LINKS_TEST_KEPT"), std::vector<std::string>{"yes"});

        // The names this run made go at exit; names others hold stay theirs.
        CloseLinks();
        EXPECT_FALSE(NameExists(shlinkInUse));
        EXPECT_FALSE(NameExists(navpubInUse));
        // is_symlink looks at the entry itself and not at its target, so this proves that closing
        // left the foreign link in place.
        if (c.how == Taken::SymbolicLink) {
            EXPECT_TRUE(fs::is_symlink("/dev/shm" + shlinkName));
        }
        if (c.how == Taken::OtherUser) {
            EXPECT_TRUE(NameExists(shlinkName));
        }
        // The next case takes the same names, and both symlink and O_EXCL fail on a name that
        // still exists.
        for (const std::string& name : {shlinkName, navpubName}) {
            ::shm_unlink(name.c_str());
            ::unlink(("/dev/shm" + name).c_str());
        }
    }
    ::unsetenv("MARIVO_LINKS_TEST_KEPT");
}

TEST_F(LinkNames, ALostReliefLinkLeavesTheLocalRecordAsItWas)
{
    // Another process cut the segment to nothing: saving must still find the stored viewer
    // rectangle in the local copy, not zeroes and not a fault.
    ReliefLinkEnabled = 1;
    TheShLink = ShLink::Open();
    ASSERT_TRUE(TheShLink);
    Shared3D.ViewerLeft = 11;
    Shared3D.ViewerWidth = 640;
    PutShared3DRecord();
    // A second descriptor on the same segment plays the other process; it needs write access
    // because ftruncate does.
    const int fd = ::shm_open(TheShLink->Name().c_str(), O_RDWR, 0);
    ASSERT_GE(fd, 0);
    // The existing mapping keeps its address range, but touching a page past the new end of the
    // segment raises SIGBUS on Linux.
    ASSERT_EQ(::ftruncate(fd, 0), 0);
    ::close(fd);

    // The segment last held 11, so 22 after the read proves that the local value was neither
    // overwritten by the old one nor zeroed.
    Shared3D.ViewerLeft = 22;
    GetShared3DRecord();
    EXPECT_EQ(Shared3D.ViewerLeft, 22);
    EXPECT_EQ(Shared3D.ViewerWidth, 640);
    EXPECT_TRUE(TheShLink->Lost());
    PutShared3DRecord();  // harmless
}
