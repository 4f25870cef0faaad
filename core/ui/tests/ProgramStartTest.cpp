// The start of the chart program as its entry runs it, in a program folder of the test's own with
// the run folder's data: what a damaged settings file leaves on the screen, what the user is told,
// how soon the chart comes, the hints, a start-up that fails and a tick that fails later.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QToolTip>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "chart/OverlayGeometry.h"
#include "core/Links.h"
#include "core/SaveSetup.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/ui/ProgramEntry.h"
#include "core/ui/FormRegistry.h"
#include "core/ui/ProgramWindows.h"
#include "core/ui/Unit1.h"
#include "core/ui/tests/ProgramProcess.h"
#include "core/ui/tests/SettingControls.h"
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

// What a random image of the right size holds is used as it is read, so every setting lands in the
// program as a value its control shows: the Tools pages show what the program computes with (not a
// 60 min course vector on the page while 20 841 min are drawn), the sensor and port dialogs show
// what is stored, and the next save writes only such values.
TEST_F(ProgramStart, EverySettingOfARandomImageIsWhatItsControlShowsAndIsSavedSo)
{
    // The own ship's measures and the spin edit of the sensor dialog that shows each.
    const std::pair<const char*, int16_t TSetupParams::*> sensors[] = {
        {"csLength", &TSetupParams::ShipLength},   {"csWidth", &TSetupParams::ShipBeam},
        {"csDepth", &TSetupParams::ShipDraught},   {"csHeight", &TSetupParams::ShipHeight},
        {"csConning", &TSetupParams::ConningBow},  {"csConnHgt", &TSetupParams::ConningHeight},
        {"csGpsBow", &TSetupParams::GpsBow},       {"csGpsStbd", &TSetupParams::GpsStbd},
        {"csDptBow", &TSetupParams::DepthBow},     {"csDptDpt", &TSetupParams::DepthSurf},
        {"csRadarBow", &TSetupParams::RadarBow},   {"csRadarStbd", &TSetupParams::RadarStbd},
    };
    for (const unsigned seed : {20261218u, 7u, 31337u, 424242u}) {
        SCOPED_TRACE(seed);
        std::error_code ec;
        fs::remove(folder.Folder() / "MarivoV3.ini", ec);
        folder.Write("dta.res", RandomBytes(kSetupImageSize, seed));
        MessageBoxRecorder boxes;
        ASSERT_TRUE(StartWindows());
        TForm1& form = windows->Form();
        for (const Shown& s : ShownFields(form, SetupImage.Params)) EXPECT_EQ(s.table, s.control) << s.field;

        // The hourly save writes the settings as the program holds them.
        ASSERT_TRUE(SaveSetup(false));
        std::ifstream in(folder.Folder() / "dta.res", std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ASSERT_EQ(bytes.size(), kSetupImageSize);
        auto saved = std::make_unique<TSetupImage>();
        DecodeSetupImage(bytes, *saved);
        const TSetupParams& p = saved->Params;
        for (const Shown& s : ShownFields(form, p)) EXPECT_EQ(s.table, s.control) << "saved " << s.field;

        // The dialogs show the stored values as they are.
        QWidget* sensor = FindForm("SetupSensor");
        ASSERT_NE(sensor, nullptr);
        sensor->show();
        for (const auto& [name, field] : sensors) {
            const auto* spin = sensor->findChild<QSpinBox*>(name);
            ASSERT_NE(spin, nullptr) << name;
            EXPECT_EQ(spin->value(), p.*field) << "saved for " << name;
        }
        sensor->hide();
        QWidget* ports = FindForm("SetupPort");
        ASSERT_NE(ports, nullptr);
        ports->show();
        const auto* tcpPort = ports->findChild<QLineEdit*>("edTcpPort");
        ASSERT_NE(tcpPort, nullptr);
        EXPECT_EQ(tcpPort->text(), QString::number(p.TcpPort));
        EXPECT_GE(p.TcpPort, 0);
        EXPECT_LE(p.TcpPort, 65535) << "no TCP port";
        ports->hide();
        for (const MessageBoxRequest& box : boxes.boxes) ADD_FAILURE() << "a box: " << box.text;
        Close();
    }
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

// Something other than a file where the settings file belongs is the user's: the start says once
// that it is left where it is and the settings cannot be saved, and no save replaces it or says so
// again.
TEST_F(ProgramStart, SomethingElseInThePlaceOfTheSettingsFileIsLeftThereAndToldOnce)
{
    const fs::path image = folder.Folder() / "dta.res";
    struct Case {
        const char* what;
        std::function<void()> make;
        std::function<bool()> stillThere;
    };
    const Case cases[] = {
        {"a folder",
         [&] {
             fs::create_directory(image);
             std::ofstream(image / "notes.txt") << "mine";
         },
         [&] { return fs::is_directory(image) && fs::exists(image / "notes.txt"); }},
        {"a named pipe", [&] { ASSERT_EQ(::mkfifo(image.c_str(), 0600), 0); },
         [&] { return fs::is_fifo(fs::symlink_status(image)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        fs::remove_all(image, ec);
        c.make();
        MessageBoxRecorder boxes;
        ASSERT_TRUE(StartWindows());
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_NE(boxes.boxes[0].text.find("It is left where it is"), std::string::npos) << boxes.boxes[0].text;
        EXPECT_FALSE(SaveSetup(false)) << "the hourly save";
        EXPECT_FALSE(SaveSetup(true)) << "the save at exit";
        for (size_t i = 1; i < boxes.boxes.size(); ++i) ADD_FAILURE() << "told again: " << boxes.boxes[i].text;
        EXPECT_TRUE(c.stillThere());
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

TEST_F(ProgramStart, AFaultInATickIsToldOnceAndTheProgramGoesOnAndSavesAtTheEnd)
{
    // Each timer of the main window meets a fault at one of its steps until the user has answered
    // the box; meanwhile the timers keep firing and the fault comes again.
    struct Case {
        const char* timer;
        const char* step;
    };
    const Case cases[] = {
        {"main tick", "ShowDepth"},
        {"housekeeping tick", "ShowWind"},
        {"lights timer", "AdvanceLightPhases"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timer);
        std::error_code ec;
        bool failing = true;
        int faults = 0, runsAfter = 0;
        std::vector<MessageBoxRequest> boxes;
        // A box waits for the user as a real one does, in an event loop of its own.
        SetMessageBoxPresenter([&](const MessageBoxRequest& box) {
            boxes.push_back(box);
            QEventLoop waiting;
            QTimer::singleShot(1500, &waiting, &QEventLoop::quit);
            waiting.exec();
            failing = false;
            return IDOK;
        });
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!(ChartReady == 1 && StartupPending == 1 && Form1) || Form1->TickTrace) return;
            // Only a save from here on makes the file again.
            fs::remove(folder.Folder() / "dta.res", ec);
            Form1->TickTrace = [&](const char* step) {
                if (std::string(step) != c.step) return;
                if (failing) {
                    ++faults;
                    throw std::out_of_range("no such entry at " + std::string(step));
                }
                if (++runsAfter == 3) Form1->ExitProgram();
            };
        });
        poll.start(20);
        EXPECT_EQ(RunChartProgram({"/NOSPLASH"}), 0);
        poll.stop();
        SetMessageBoxPresenter({});
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Marivo V3 met an error and goes on:\n\nno such entry at " + std::string(c.step));
        EXPECT_EQ(boxes[0].caption, "Marivo V3");
        EXPECT_GT(faults, 1) << "the fault did not come again while the box was up";
        EXPECT_EQ(runsAfter, 3) << "the ticks did not go on after the box";
        EXPECT_EQ(fs::file_size(folder.Folder() / "dta.res", ec), kSetupImageSize) << "the settings were not saved";
        Close();
    }
}
