/*
 * Offers the ways out of the program and carries out the chosen one. Opening centres the dialog on
 * the primary screen, and showing it moves the pointer. Exit and Minimize go through the main
 * window, while Shut down asks once more and then runs its own sequence of saving, ending the
 * links and powering off.
 */
#include "core/ui/OffDlg.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include "core/SaveSetup.h"
#include "core/Shutdown.h"
#include "core/ui/Controls.h"
#include "core/ui/FormRegistry.h"
#include "core/ui/PowerOff.h"
#include "core/ui/Unit1.h"
#include "platform/os/MessageBox.h"

TOffDlg* OffDlg = nullptr;

TOffDlg::TOffDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("OffDlg");
    setWindowTitle("Marivo");
    // No border icons: the dialog is left through its buttons only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    setFixedSize(246, 69);

    auto button = [this](const char* name, const QString& caption, const QString& hint, QRect g) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setGeometry(g);
        SetHint(b, hint);
        return b;
    };
    ExitBtn = button("ExitBtn", "Exit", "Exit to Windows desktop", QRect(6, 6, 75, 25));
    MiniBtn = button("MiniBtn", "Minimize", "Run Marivo in background", QRect(86, 6, 75, 25));
    CancelBtn = button("CancelBtn", "Cancel", QString(), QRect(166, 6, 75, 25));
    OffBtn = button("OffBtn", "Shut down", "Shut down Marivo AND computer", QRect(6, 38, 235, 25));
    CancelBtn->setDefault(true);
    CancelBtn->setAutoDefault(true);
    connect(ExitBtn, &QPushButton::clicked, this, &TOffDlg::ExitBtnClick);
    connect(MiniBtn, &QPushButton::clicked, this, &TOffDlg::MiniBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TOffDlg::CancelBtnClick);
    connect(OffBtn, &QPushButton::clicked, this, &TOffDlg::OffBtnClick);
    RegisterForm(this);
}

void TOffDlg::Open()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - QPoint(width() / 2, height() / 2));
    show();
    raise();
    activateWindow();
}

// The dialog stands out in the colour of an active window's caption.
void TOffDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Active, QPalette::Highlight));
}

void TOffDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate();
}

// The offset counts from the window frame, title bar included. Cancel covers 166 to 240 across and
// 6 to 30 down inside the dialog, so with a title bar 24 high the pointer lands at 47 - 24 = 23,
// on the button.
void TOffDlg::FormActivate() { QCursor::setPos(frameGeometry().topLeft() + QPoint(195, 47)); }

// Escape (the cancel button) only hides the dialog.
void TOffDlg::CancelBtnClick() { hide(); }

void TOffDlg::MiniBtnClick()
{
    hide();
    if (Form1) Form1->showMinimized();
}

void TOffDlg::ExitBtnClick()
{
    // Without a main window there is nothing to close down, so only the event loop is ended.
    if (Form1) Form1->ExitProgram();
    else QCoreApplication::exit(0);
}

void TOffDlg::OffBtnClick()
{
    // This dialog stays on top, so it goes before the question appears. The question defaults to
    // No, and No leaves the dialog hidden.
    hide();
    if (ShowMessageBox("Do you really want to switch off Marivo computer ?", "Marivo", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) !=
        IDYES)
        return;
    if (Form1) {
        // Stopped first, so that no tick runs while the settings are saved and the links end.
        Form1->Timer1->stop();
        Form1->Timer2->stop();
        Form1->iThreadTimers1->stop();
    }
    SaveSetup(true);
    // The relief programs are ended here, so no close request goes to them.
    ShutDownLinks();
    QThread::msleep(500);
    // Comes after saving, because the system may end running programs once it accepts the request.
    PowerOffComputer();
    QCoreApplication::exit(0);
}
