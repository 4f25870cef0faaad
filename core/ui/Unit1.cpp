#include "core/ui/Unit1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include "core/Links.h"
#include "core/NavHelpers.h"
#include "core/OwnShipPosition.h"
#include "core/SaveSetup.h"
#include "core/SetupImage.h"
#include "core/SetupIni.h"
#include "core/Startup.h"
#include "core/StartupState.h"
#include "core/ui/Splash.h"
#include "platform/os/MessageBox.h"
#include "platform/os/Process.h"

TForm1* Form1 = nullptr;

namespace {

void SplashStatus(const char* text)
{
    if (frmSplash) frmSplash->SetStatus(QString::fromLatin1(text));
}

StartupEnvironment ReadScreens()
{
    StartupEnvironment env;
    const QList<QScreen*> screens = QGuiApplication::screens();
    env.monitorCount = static_cast<int>(screens.size());
    if (const QScreen* primary = QGuiApplication::primaryScreen()) {
        env.screenWidth = primary->geometry().width();
        env.screenHeight = primary->geometry().height();
        const QRect v = primary->virtualGeometry();
        env.virtualScreen = {v.left(), v.top(), v.width(), v.height()};
    }
    return env;
}

}  // namespace

TForm1::TForm1(QWidget* owner) : QMainWindow(owner)
{
    setObjectName("Form1");
    setWindowTitle("Marivo V3");
    resize(1024, 768);
    ChartReady = 0;
    if (frmSplash) resize(frmSplash->size());
    setAttribute(Qt::WA_OpaquePaintEvent);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    Timer2 = new QTimer(this);
    Timer2->setObjectName("Timer2");
    Timer2->setInterval(1000);
    connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
    Timer2->start();

    WeatherPickToggle = 1;
    WeatherLayerDirty = 1;
    SplashStatus("Building UI");
}

TForm1::~TForm1()
{
    // Relief programs still running get their grace time, then are ended by their kept pid.
    if (ReliefLinkEnabled) {
        EndProcess(ViewerProcess, 500);
        EndProcess(GeneratorProcess, 500);
    }
    if (Form1 == this) Form1 = nullptr;
}

void TForm1::Timer1Timer()
{
    if (!ChartReady) return;
}

void TForm1::Timer2Timer()
{
    if (!StartupPending) return;
    if (!ChartReady) {
        RunFirstTick();
        if (FatalError || !ChartReady) return;
    } else if (!isMaximized()) {
        showMaximized();
    }
}

void TForm1::RunFirstTick()
{
    StartupPending = 0;
    SplashStatus("StartUp");
    InitStartUp(ReadScreens());
    if (FatalError) return;
    LoadSetup();
    if (FatalError) return;
    SplashStatus("Initialize");
    ChartReady = 1;
    if (frmSplash) {
        frmSplash->btnOK->show();
        SplashStatus("Ready");
    }
    StartupPending = 1;
}

void TForm1::LoadSetup()
{
    SplashStatus("Setup");
    if (ReadSetupImageFile(ProgramFolder)) {
        SetupLoadStage = 99;
        try {
            LoadSetupPushControls();
        } catch (const std::exception&) {
            // A stored value the controls cannot take: keep the file aside and start clean next time.
            ShowMessageBox("Loading defaut. RESTART Marivo !", "Corrupted setup parameters",
                           MB_ICONSTOP | MB_TASKMODAL | MB_TOPMOST);
            SetAsideSetupImageFile(ProgramFolder);
            Timer1->stop();
            Timer2->stop();
            FatalError = 1;
            QCoreApplication::exit(0);
            return;
        }
        TSetupParams& p = SetupImage.Params;
        p.DataSource = 1;
        p.DataScope = 1;
        TrackTimeWindow = {DateToTimeT(&p.TrackTimeFrom), DateToTimeT(&p.TrackTimeTo), DateToTimeT(&p.TrackTimeAfter)};
        ObjectTimeWindow = {DateToTimeT(&p.ObjectTimeFrom), DateToTimeT(&p.ObjectTimeTo),
                            DateToTimeT(&p.ObjectTimeAfter)};
        if (!(p.CurrentTrackNext >= 0 && p.CurrentTrackNext < kCurrentTrackRingSize)) p.CurrentTrackNext = 0;
        // The chart starts where the ship was last recorded.
        OwnShipPos = OwnShipPreviousPos = OwnShipPaintedPos = LastTrackPoint().Position;
        SetupLoadStage = 0;
    } else {
        SetSetupDefaults();
    }
    ReadSetupIni();
    ClampSetupParams();
    ComputeShipOutline();

    TSetupParams& p = SetupImage.Params;
    ToolBarButtonCount = 20;
    LayerChangePending = 0;
    SettingsApplyCountdown = 0;
    if (ReliefLinkEnabled) {
        if (!TwoMonitors) {
            Shared3D.ViewerLeft = p.ViewerLeft;
            Shared3D.ViewerTop = p.ViewerTop;
            Shared3D.ViewerWidth = p.ViewerWidth;
            Shared3D.ViewerHeight = p.ViewerHeight;
        }
        if (p.ReliefExaggeration == 0) p.ReliefExaggeration = 5;
        PutShared3DRecord();
        TheShLink->_tPutStatA(0);
        TheShLink->_tPutStatB(0);
        TheShLink->_tPutStatC(0);
    }
    ToolBarWidth = ScreenWidth - 246;
    Timer1->start();
}

void TForm1::LoadSetupPushControls()
{
    // The controls of the tool panels take the stored values here once they exist.
}

void TForm1::ExitProgram()
{
    if (exiting_) return;
    exiting_ = true;
    Timer1->stop();
    Timer2->stop();
    SaveSetup(true);
    if (ReliefLinkEnabled && TheShLink) {
        TheShLink->OrStatA(0x300);  // generator and viewer are to end
        QThread::msleep(500);
    }
    QApplication::quit();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    ExitProgram();
    event->accept();
}
