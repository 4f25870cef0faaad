#include "core/ui/ProgramEntry.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <cstdio>
#include <exception>
#include <memory>

#include "core/Links.h"
#include "core/SetupImage.h"
#include "core/Startup.h"
#include "core/StartupState.h"
#include "core/ui/ProgramWindows.h"
#include "core/ui/Splash.h"
#include "platform/os/MessageBox.h"

namespace {

// Qt has no application-wide hint time: each widget gets it as its first hint is asked for.
class THintTime : public QObject {
public:
    explicit THintTime(int ms) : ms_(ms) {}
    void SetTime(int ms) { ms_ = ms; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ToolTip) {
            if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->toolTipDuration() < 0)
                widget->setToolTipDuration(ms_);
        }
        return false;
    }

private:
    int ms_;
};

void ShowStartFailure(const std::string& what)
{
    if (frmSplash) frmSplash->hide();  // it stays on top and would hide the box
    if (SetupLoadStage == 99) {
        ShowMessageBox("Loading defaults. RESTART Marivo !", "Corrupted setup parameters",
                       MB_ICONSTOP | MB_TASKMODAL | MB_TOPMOST);
        // Kept aside rather than deleted: the user's settings and track may still be saved.
        SetAsideSetupImageFile(ProgramFolder);
        return;
    }
    // Also for a start without a desktop to show the box on.
    std::fprintf(stderr, "marivo: %s\n", what.c_str());
    std::fflush(stderr);
    ShowMessageBox(what, "Marivo V3", MB_ICONSTOP | MB_TASKMODAL | MB_TOPMOST);
}

}  // namespace

void SetHintDisplayTime(int ms)
{
    static QPointer<THintTime> filter;
    if (!filter) {
        filter = new THintTime(ms);
        filter->setParent(qApp);  // goes with the application object
        qApp->installEventFilter(filter);
    }
    filter->SetTime(ms);
}

int RunChartProgram(const std::vector<std::string>& args)
{
    SetHintDisplayTime(kHintDisplayTime);
    try {
        if (!HasNoSplashSwitch(args)) {
            frmSplash = new TfrmSplash;
            frmSplash->show();
            QApplication::processEvents();
        }
        QApplication::setApplicationName("Marivo V3");
        QApplication::setApplicationDisplayName("Marivo V3");

        TProgramWindows windows;
        windows.Start();
        QApplication::exec();
        windows.RethrowStartFailure();
    } catch (const std::exception& e) {
        ShowStartFailure(e.what());
    } catch (...) {
        ShowStartFailure("Marivo V3 stopped on an unexpected error.");
    }
    // The segment names this run created go with it.
    CloseLinks();
    return 0;
}
