// Program entry of the chart program.
#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "core/Links.h"
#include "core/SetupImage.h"
#include "core/Startup.h"
#include "core/StartupState.h"
#include "core/ui/ProgramWindows.h"
#include "core/ui/QtMessageBox.h"
#include "core/ui/Splash.h"
#include "core/ui/Unit1.h"
#include "platform/os/MessageBox.h"
#include "platform/os/SingleInstance.h"

namespace {

int signalPipe[2] = {-1, -1};

void OnTerminateSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] auto n = ::write(signalPipe[1], &byte, 1);
}

// SIGTERM and SIGINT end the program the way Exit does, so the settings are saved.
void RouteTerminateSignals(QApplication& app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier] {
        notifier->setEnabled(false);
        char byte;
        [[maybe_unused]] auto n = ::read(signalPipe[0], &byte, 1);
        if (Form1) Form1->ExitProgram();
        else QApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = OnTerminateSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// The text of the box shown when the single-instance lock cannot be taken safely.
std::string UnprotectedStartText(const std::string& problem)
{
    return "Marivo V3 cannot make sure that no other copy of it is running: " + problem +
           ".\n\nMarivo V3 does not start.";
}

}  // namespace

int main(int argc, char** argv)
{
    // One running copy only; a second one leaves at once, without a window or a message.
    SingleInstanceLock instance("Marivo V3");
    if (instance.HeldByOther()) return 0;

    try {
        QApplication app(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        InstallQtMessageBoxPresenter();
        if (!instance.Acquired()) {
            // A lock that others could take or hold protects nothing: two copies would share the
            // settings image, the ports and the files. Say why and stop.
            const std::string text = UnprotectedStartText(instance.Problem());
            std::fprintf(stderr, "marivo: %s\n", text.c_str());
            std::fflush(stderr);
            ShowMessageBox(text, "Marivo V3", MB_ICONSTOP | MB_TASKMODAL | MB_TOPMOST);
            return 0;
        }
        RouteTerminateSignals(app);

        std::vector<std::string> args(argv + 1, argv + argc);
        if (!HasNoSplashSwitch(args)) {
            frmSplash = new TfrmSplash;
            frmSplash->show();
            QApplication::processEvents();
        }
        QApplication::setApplicationName("Marivo V3");
        QApplication::setApplicationDisplayName("Marivo V3");

        TProgramWindows windows;
        windows.Start();
        app.exec();
    } catch (const std::exception& e) {
        if (SetupLoadStage == 99) {
            ShowMessageBox("Loading defaults. RESTART Marivo !", "Corrupted setup parameters",
                           MB_ICONSTOP | MB_TASKMODAL | MB_TOPMOST);
            // Kept aside rather than deleted: the user's settings and track may still be saved.
            SetAsideSetupImageFile(ProgramFolder);
        } else {
            ShowMessageBox(e.what(), "Marivo V3", MB_ICONSTOP | MB_TASKMODAL | MB_TOPMOST);
        }
    }
    // The segment names this run created go with it.
    CloseLinks();
    return 0;
}
