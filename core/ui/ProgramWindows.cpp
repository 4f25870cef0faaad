#include "core/ui/ProgramWindows.h"

#include <QTimer>

#include "chart/ui/WeatherDlg.h"
#include "core/StartupState.h"
#include "core/ui/OffDlg.h"
#include "core/ui/Splash.h"
#include "core/ui/Unit1.h"
#include "navinput/ui/ArpaDlg.h"
#include "navinput/ui/PositionDlg.h"
#include "navinput/ui/SetupPort.h"
#include "navinput/ui/SetupSensor.h"
#include "navinput/ui/SimDlg.h"

TProgramWindows::TProgramWindows()
{
    InstallWeatherHooks();
    form_ = std::make_unique<TForm1>();
    Form1 = form_.get();
    offDlg_ = std::make_unique<TOffDlg>();
    OffDlg = offDlg_.get();
    arpaDlg_ = std::make_unique<TArpaDlg>();
    setupPort_ = std::make_unique<TSetupPort>(nullptr, form_->ClientSocket1);
    setupSensor_ = std::make_unique<TSetupSensor>(nullptr, form_.get());
    simDlg_ = std::make_unique<TSimDlg>();
    positionDlg_ = std::make_unique<TPositionDlg>(form_.get());
}

TProgramWindows::~TProgramWindows()
{
    OffDlg = nullptr;
    if (SimDlg == simDlg_.get()) SimDlg = nullptr;
    if (SetupSensor == setupSensor_.get()) SetupSensor = nullptr;
    positionDlg_.reset();
    simDlg_.reset();
    setupSensor_.reset();
    setupPort_.reset();
    arpaDlg_.reset();
    offDlg_.reset();
    form_.reset();
}

void TProgramWindows::Start()
{
    form_->show();
    // Made before the main window, the splash with the disclaimer would lie under it where no
    // window manager keeps it on top.
    if (frmSplash) frmSplash->BringToFront();
    StartupPending = 1;
    // The housekeeping timer would first tick a second from now; the chart need not wait for it.
    // An exception in the start-up ends the loop and goes to the entry.
    QTimer::singleShot(0, form_.get(), [this] { form_->RunTimerTick([this] { form_->Timer2Timer(); }); });
}

void TProgramWindows::RethrowStartFailure() const
{
    if (form_->StartFailure) std::rethrow_exception(form_->StartFailure);
}
