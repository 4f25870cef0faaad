// Program entry of the chart program.
#include <QApplication>
#include <QSocketNotifier>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>
#include <sys/socket.h>
#include <unistd.h>

#include "core/ui/ProgramEntry.h"
#include "core/ui/QtMessageBox.h"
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

// SIGTERM, SIGINT and SIGHUP (the terminal or session it was started from went away) end the
// program the way Exit does, so the settings are saved.
void RouteTerminateSignals(QApplication& app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier] {
        notifier->setEnabled(false);
        char byte;
        [[maybe_unused]] auto n = ::read(signalPipe[0], &byte, 1);
        // Nobody need be at the screen when the program is told to end (a shutdown, a service
        // manager): what the exit has to say goes to the error output, as a box would hold the
        // end up until someone answers it.
        SetMessageBoxPresenter({});
        if (Form1) Form1->ExitProgram();
        else QApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = OnTerminateSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // Started with hang-ups ignored (nohup): it is to outlive its terminal.
    struct sigaction hangUp {};
    if (sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler != SIG_IGN) sigaction(SIGHUP, &action, nullptr);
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
    // One running copy only; a second one leaves at once, without a window or a box, naming the lock
    // that the running copy holds.
    SingleInstanceLock instance("Marivo V3");
    if (instance.HeldByOther()) {
        std::fprintf(stderr, "marivo: Marivo V3 is running already (it holds %s); this copy ends.\n",
                     instance.Path().c_str());
        return 0;
    }

    // Made before everything that can fail: the box that reports a failure needs it.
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
    return RunChartProgram(std::vector<std::string>(argv + 1, argv + argc));
}
