// What the window tests share: one application object, a fresh program folder, and the main window
// with its exit dialog as the program entry creates them.
#pragma once

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "core/AlarmState.h"
#include "core/AutoSoundings.h"
#include "core/HousekeepingTick.h"
#include "core/Language.h"
#include "core/MainTick.h"
#include "core/NoticeLine.h"
#include "core/RedrawRequests.h"
#include "core/Shutdown.h"
#include "core/StartupState.h"
#include "core/ui/OffDlg.h"
#include "core/ui/ProgramWindows.h"
#include "core/ui/Unit1.h"
#include "navinput/Logs.h"
#include "navinput/NmeaParser.h"
#include "navinput/Replay.h"
#include "navinput/tests/NavStartState.h"
#include "userdata/UserDatabase.h"
#include "userdata/tests/RouteStateReset.h"

inline QApplication& TestApplication()
{
    static int argc = 1;
    static char name[] = "marivo-ui-tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// The colours Qt gave the application before any window recoloured it.
inline const QPalette& StartPalette()
{
    static const QPalette palette = TestApplication().palette();
    return palette;
}

// Runs the event loop until `done` holds or a fatal stop; false when it does not hold after 20 s.
inline bool RunEventsUntil(const std::function<bool()>& done)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || FatalError) loop.quit();
    });
    poll.start(10);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

// Ends the windows a test made as the program makes them, and what the next start must find as a
// fresh program does: no user database open, the start-up not yet run.
inline void CloseProgramWindows(std::unique_ptr<TProgramWindows>& windows)
{
    windows.reset();
    CloseUserDatabase();
    OpenDataFolder = 0;
    ChartReady = 0;
    StartupPending = 0;
}

class TempProgramFolder {
public:
    TempProgramFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "marivo-ui-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempProgramFolder()
    {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& Path() const { return path_; }
    void Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream out(path_ / name, std::ios::binary);
        out << bytes;
    }

private:
    std::filesystem::path path_;
};

// What a fresh program starts with and the window tests change: the input, the targets, the ticks'
// counters, the replay, the alarms and the route. The window tests share one process.
inline void ResetProgramState()
{
    QApplication::setPalette(StartPalette());
    FatalError = 0;
    ResetNmeaParser();
    RestoreNavStartState();
    PositionSourcePort = -1;
    AisPort = -1;
    TargetsEnabled = 0;
    ReplayRunning = 0;
    ReplayFixMark = -1;
    FixAge = 0;
    GpsLabelKey.reset();
    FullRedrawFlag = 0;
    RedrawRequest = 0;
    PaintDeferCount = 0;
    RecentrePending = 0;
    PresentationDirty = 0;
    DynamicRepaintCountdown = 0;
    TenSecondCount = 0;
    TcpRetryCount = 0;
    LastMinute = -1;
    LastWindSpeed = -1.0f;
    LastWindDirection = 0.0f;
    LastWindValid = false;
    RouteBarIdle = 0;
    LastDepthShown = 0.0f;
    AutoSoundingTenths = 0;
    LogIntervalSeconds = 0;
    NextLogTime = 0;
    LastLogPosition = {};
    NoticeTexts.fill({});
    LastHintNumber = -1;
    NoticeLook = TNoticeLook::Idle;
    NoticeFlashCount = 0;
    userdb_test::ResetRouteState();
    RearmShutDownLinks();
}

// The main window and the exit dialog on a 1280 x 1024 screen, with the program folder a fresh
// temporary folder.
struct MainWindowFixture {
    MainWindowFixture()
    {
        TestApplication();
        ResetProgramState();
        ProgramFolder = folder.Path();
        ScreenWidth = 1280;
        ScreenHeight = 1024;
        form = std::make_unique<TForm1>();
        Form1 = form.get();
        offDlg = std::make_unique<TOffDlg>();
        OffDlg = offDlg.get();
        form->show();
        form->setGeometry(0, 0, ScreenWidth, ScreenHeight);
    }
    ~MainWindowFixture()
    {
        OffDlg = nullptr;
        offDlg.reset();
        form.reset();
        ResetProgramState();
    }

    // Runs the event loop until the program ends it or `limitMs` passes; returns exec's result
    // (-1 after the time limit).
    static int RunEventLoop(int limitMs)
    {
        // The limit goes with this loop: a later test's loop is never ended by it.
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
        limit.start(limitMs);
        return QCoreApplication::exec();
    }

    TempProgramFolder folder;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<TOffDlg> offDlg;
};
