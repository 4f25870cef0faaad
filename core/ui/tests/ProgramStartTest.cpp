// The start of the chart program as its entry runs it, in a program folder of the test's own with
// the run folder's data: what a damaged settings file leaves on the screen, what the user is told,
// how soon the chart comes, the hints, and a start-up that fails.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QToolTip>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <vector>

#include "chart/OverlayGeometry.h"
#include "core/Links.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/ui/ProgramEntry.h"
#include "core/ui/ProgramWindows.h"
#include "core/ui/Unit1.h"
#include "core/ui/tests/ProgramProcess.h"
#include "core/ui/tests/UiTestSupport.h"
#include "platform/os/MessageBox.h"
#include "userdata/TrackRecorder.h"
#include "userdata/UserDatabase.h"

namespace fs = std::filesystem;

namespace {

class ProgramStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApplication();
        Close();
        ReliefLinkEnabled = 1;  // as the program starts; a window before ended its links
        kept = folder.EnterAsTheProgram();
    }
    void TearDown() override
    {
        Close();
        std::error_code ec;
        fs::current_path(kept, ec);
        SetMessageBoxPresenter({});
    }

    // The windows as the entry makes them, started; false when the start-up did not end in time.
    bool StartWindows(const std::function<void(TForm1&)>& afterStart = {})
    {
        windows = std::make_unique<TProgramWindows>();
        windows->Start();
        if (afterStart) afterStart(windows->Form());
        const bool started = RunEventsUntil([] { return ChartReady == 1 && StartupPending == 1; });
        try {
            windows->RethrowStartFailure();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the start-up failed: " << e.what();
        }
        return started;
    }
    void Close()
    {
        CloseProgramWindows(windows);
        SetupLoadStage = 0;
        ResetProgramState();
        ReliefLinkEnabled = 1;
        // What a window before recorded, which a program starting afresh has not.
        TrackRecorder = {};
        DistanceSinceTrackPoint = 0.0f;
    }

    static bool SegmentExists(const std::string& name)
    {
        const int fd = ::shm_open(name.c_str(), O_RDONLY, 0);
        if (fd < 0) return false;
        ::close(fd);
        return true;
    }

    ProgramProcess folder{"start"};
    fs::path kept;
    std::unique_ptr<TProgramWindows> windows;
};

// Bytes as a damaged disk or a stray program leaves them, the same on every run.
std::string RandomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(n, '\0');
    for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
    return bytes;
}

}  // namespace

TEST_F(ProgramStart, ARandomSettingsImageGivesAWindowOnTheScreenWithoutAMadeUpTrack)
{
    folder.Write("dta.res", RandomBytes(kSetupImageSize, 20261218));
    MessageBoxRecorder boxes;
    ASSERT_TRUE(StartWindows()) << "the start-up did not end; " << boxes.boxes.size() << " boxes, the last: "
                                << (boxes.boxes.empty() ? "" : boxes.boxes.back().text);
    TForm1& form = windows->Form();
    // The ordinary tick after the start-up fills the screen.
    form.Timer2Timer();
    QApplication::processEvents();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(form.geometry(), screen);
    const TSetupParams& p = SetupImage.Params;
    EXPECT_GE(p.ViewerLeft, 0);
    EXPECT_LE(p.ViewerLeft + p.ViewerWidth, screen.width());
    EXPECT_LE(p.ViewerTop + p.ViewerHeight, screen.height());

    EXPECT_EQ(StoredTrackPointCount(), 0) << "a track line from garbage";
    form.RedrawChart(true);
    QApplication::processEvents();
    EXPECT_EQ(form.txTrack->text(), "0.0");
    for (int i = 0; i < 12; ++i) EXPECT_EQ(p.PortActive[i], 0) << "COM" << i + 1;
    EXPECT_EQ(PortOpenFailed, 0) << "no port is reported lost";
    for (const MessageBoxRequest& box : boxes.boxes) ADD_FAILURE() << "a box: " << box.text;
}

TEST_F(ProgramStart, ASettingsFileThatWasResetIsToldOnceWithWhereTheOldOneIs)
{
    const std::string image = (folder.Folder() / "dta.res").string();
    const std::string bad = (folder.Folder() / "dta.res.bad").string();
    const auto damaged = [&](int bytes) {
        return "The settings file\n" + image + "\nis damaged: it has " + std::to_string(bytes) +
               " bytes instead of 18586. The settings it could not give were reset.\n\nThe old file is kept as\n" + bad;
    };
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string told;  // empty: nothing is said
    };
    const Case cases[] = {
        {"truncated", [&] { folder.Write("dta.res", std::string(100, '\x01')); }, damaged(100)},
        {"empty", [&] { folder.Write("dta.res", ""); }, damaged(0)},
        {"oversized", [&] { folder.Write("dta.res", std::string(18600, '\0')); }, damaged(18600)},
        {"a folder in its place", [&] { fs::create_directory(folder.Folder() / "dta.res"); },
         "The settings could not be read:\n" + image +
             "\nis not a file. The settings were reset.\n\nIt is left where it is; the settings cannot be saved until "
             "it is moved away."},
        {"sound", [&] { folder.Write("dta.res", std::string(18586, '\0')); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        fs::remove_all(folder.Folder() / "dta.res", ec);
        fs::remove_all(folder.Folder() / "dta.res.bad", ec);
        c.make();
        MessageBoxRecorder boxes;
        ASSERT_TRUE(StartWindows());
        if (c.told.empty()) {
            EXPECT_TRUE(boxes.boxes.empty());
        } else {
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].text, c.told);
            if (c.told.find("kept as") != std::string::npos) {
                EXPECT_TRUE(fs::exists(folder.Folder() / "dta.res.bad"));
            }
        }
        Close();
    }
}

TEST_F(ProgramStart, TheChartIsDrawnWithoutWaitingForTheHousekeepingTimer)
{
    // With the housekeeping timer stopped at once, only the start on show can run the start-up.
    ASSERT_TRUE(StartWindows([](TForm1& form) { form.Timer2->stop(); })) << "the start-up waited for the timer";
    EXPECT_EQ(FatalError, 0);
}

TEST_F(ProgramStart, HintsStayEightSeconds)
{
    QWidget* hinted = nullptr;
    int duration = 0;
    bool shown = false;
    // The program as its entry runs it; once started, a hint is asked for and the program ended.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!(ChartReady == 1 && StartupPending == 1 && Form1)) return;
        poll.stop();
        hinted = Form1->findChild<QWidget*>("ExitBtn");
        if (hinted && !hinted->toolTip().isEmpty()) {
            const QPoint at = hinted->rect().center();
            QHelpEvent help(QEvent::ToolTip, at, hinted->mapToGlobal(at));
            QApplication::sendEvent(hinted, &help);
            duration = hinted->toolTipDuration();
            shown = QToolTip::isVisible() && QToolTip::text() == hinted->toolTip();
        }
        Form1->ExitProgram();
    });
    poll.start(20);
    EXPECT_EQ(RunChartProgram({"/NOSPLASH"}), 0);
    ASSERT_NE(hinted, nullptr);
    EXPECT_TRUE(shown);
    EXPECT_EQ(duration, 8000);
}

TEST_F(ProgramStart, AFailedStartUpIsShownInABoxAndTheLinksAreClosed)
{
    // The box that tells of the damaged settings file is the one place the test can break in;
    // what it throws goes up to the program's entry as a fault in the start-up would.
    struct Case {
        const char* what;
        std::function<void()> fail;
        std::string told;
    };
    const Case cases[] = {
        {"a standard exception", [] { throw std::runtime_error("the chart folder cannot be read"); },
         "the chart folder cannot be read"},
        {"anything else", [] { throw 42; }, "Marivo V3 stopped on an unexpected error."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        folder.Write("dta.res", "");
        std::vector<MessageBoxRequest> boxes;
        bool linksOpen = false;
        SetMessageBoxPresenter([&](const MessageBoxRequest& box) {
            boxes.push_back(box);
            if (boxes.size() == 1) {
                linksOpen = TheShLink && TheNavPub && SegmentExists(folder.LinkName("shlink"));
                c.fail();
            }
            return IDOK;
        });
        EXPECT_EQ(RunChartProgram({"/NOSPLASH"}), 0);
        SetMessageBoxPresenter({});
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[1].text, c.told);
        EXPECT_EQ(boxes[1].caption, "Marivo V3");
        EXPECT_TRUE(linksOpen);
        EXPECT_EQ(TheShLink, nullptr);
        EXPECT_EQ(TheNavPub, nullptr);
        EXPECT_FALSE(SegmentExists(folder.LinkName("shlink"))) << "the links are closed, their names gone";
        EXPECT_FALSE(SegmentExists(folder.LinkName("navpub")));
        Close();
    }
}
