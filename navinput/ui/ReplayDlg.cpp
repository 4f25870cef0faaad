/*
 * Drives playback of a recorded day from a small tool window. The start button turns the chosen
 * date and time into a file path and a start minute, opens that file and plays one minute; the
 * play button then lets ReplayTick, called from outside at a steady beat, fetch further minutes.
 * The replay core reaches back into the user interface through TheReplayHooks, which the
 * constructor fills and the destructor empties. The day lives in the ReplayDay, ReplayMonth and
 * ReplayYear globals, the tick counter in Form1, and the speed in the dialog. A failed open or a
 * minute that cannot be played ends in CloseReplay.
 */
#include "navinput/ui/ReplayDlg.h"

#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimeEdit>

#include <cstdio>

#include "chart/MapView.h"
#include "core/Language.h"
#include "core/ui/Controls.h"
#include "core/ui/FormRegistry.h"
#include "platform/os/TextCodec.h"
#include "core/ui/Unit1.h"
#include "navinput/ComPorts.h"
#include "navinput/NavRecord.h"
#include "navinput/Replay.h"

TReplayDlg* ReplayDlg = nullptr;

namespace {

// Joins the global replay day with a minute counted from midnight. Minute 754 on 5 March 2021
// gives "05.03.21  12:34", since 754 / 60 is 12 and 754 % 60 is 34. The day globals must be set
// before the first call.
QString ReplayTimeText(int minuteOfDay)
{
    char text[40];
    std::snprintf(text, sizeof text, "%02d.%02d.%02d  %02d:%02d", ReplayDay, ReplayMonth, ReplayYear % 100,
                  minuteOfDay / 60, minuteOfDay % 60);
    return QString::fromLatin1(text);
}

// Gives the loaded language's text for a slot, or the English fallback while that slot is empty.
// The slot indexes NoticeTexts without a range check, so callers must pass one that exists.
QString NoticeOr(int slot, const char* fallback)
{
    const std::string& text = NoticeTexts[static_cast<size_t>(slot)];
    return text.empty() ? QString::fromLatin1(fallback) : QString::fromStdString(Cp1252ToUtf8(text));
}

}  // namespace

TReplayDlg::TReplayDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("ReplayDlg");
    setWindowTitle("Replay");
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);
    setFixedSize(336, 92);

    dtDate = new QDateEdit(this);
    dtDate->setObjectName("dtDate");
    dtDate->setDisplayFormat("dddd d MMMM yyyy");
    dtDate->setCalendarPopup(true);
    dtDate->setGeometry(6, 6, 224, 22);
    dtTime = new QTimeEdit(this);
    dtTime->setObjectName("dtTime");
    dtTime->setDisplayFormat("HH:mm");
    dtTime->setGeometry(6, 34, 70, 22);
    btnStart = new QPushButton("Show positions", this);
    btnStart->setObjectName("btnStart");
    btnStart->setGeometry(82, 33, 148, 24);
    btnStart->setAutoDefault(false);
    ckDR = new QCheckBox("Use DR", this);
    ckDR->setObjectName("ckDR");
    ckDR->setGeometry(238, 8, 92, 18);
    ckDR->setChecked(true);
    btnSpd = new QPushButton("Start", this);
    btnSpd->setObjectName("btnSpd");
    btnSpd->setCheckable(true);
    btnSpd->setAutoDefault(false);
    btnSpd->setGeometry(238, 33, 92, 24);
    edSpd = new QLineEdit(" x 1", this);
    edSpd->setObjectName("edSpd");
    edSpd->setReadOnly(true);
    edSpd->setGeometry(6, 64, 46, 22);
    tbSpd = new QSlider(Qt::Horizontal, this);
    tbSpd->setObjectName("tbSpd");
    tbSpd->setRange(0, 10);
    tbSpd->setPageStep(1);
    tbSpd->setTickPosition(QSlider::TicksBelow);
    tbSpd->setGeometry(58, 62, 272, 26);

    connect(btnStart, &QPushButton::clicked, this, [this] { btnStartClick(); });
    connect(btnSpd, &QPushButton::clicked, this, [this] { btnSpdClick(); });
    connect(tbSpd, &QSlider::valueChanged, this, [this] { tbSpdChange(); });
    connect(dtTime, &QTimeEdit::timeChanged, this, [this] { dtTimeChange(); });
    // The dialog sees the keys before its controls.
    installEventFilter(this);
    // The search covers nested children too, so the inner editors of the date and time fields are
    // filtered as well. It has to run after all controls are built; one created later would handle
    // Enter and Space by itself.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);

    // tbSpdChange below rescales the tick counter from the old TicksPerMinute to the new one, so
    // this needs a real value first.
    TicksPerMinute = 60;
    Playing = false;
    dtDate->setDate(QDate::currentDate());
    tbSpdChange();
    InstallHooks();
    RegisterForm(this);
}

// The hooks hold a pointer to this dialog, so they are emptied before it goes; a later call
// through them would otherwise touch freed memory.
TReplayDlg::~TReplayDlg()
{
    TheReplayHooks = {};
    if (ReplayDlg == this) ReplayDlg = nullptr;
}

void TReplayDlg::InstallHooks()
{
    TheReplayHooks.showMinute = [this](int minute) {
        {
            QSignalBlocker quiet(dtTime);  // a played minute is no new time chosen by the user
            // The hour is taken modulo 24, so minute 1440 shows as 00:00 instead of making an
            // invalid QTime. Were the signal let through, dtTimeChange would disable the play
            // button after each played minute.
            dtTime->setTime(QTime(minute / 60 % 24, minute % 60));
        }
        const QString text = ReplayTimeText(minute);
        if (Form1) Form1->TimeLabel->setText(text);
        // The message line shows the dialog's caption while replaying: the replay time.
        setWindowTitle(text);
    };
    TheReplayHooks.runMainTick = [] {
        if (Form1) Form1->Timer1Timer();
    };
    // Takes the chart out of its automatic mode by releasing AutoBtn, then redraws just when
    // SetCenter reports true, which spares a redraw otherwise.
    TheReplayHooks.followVessel = [](GeoPoint position) {
        if (!Form1) return;
        if (Form1->AutoBtn->Down()) Form1->AutoBtn->SetDown(false);
        if (MainMapView && MainMapView->SetCenter(&position)) Form1->RedrawChart(true);
    };
}

void TReplayDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TReplayDlg::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    FormHide();
}

// Enter and Space are consumed here whichever control has the focus, even when FormKeyDown finds
// nothing to do. Without that, Space on a focused button or check box would also press that
// control.
bool TReplayDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            FormKeyDown(key);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TReplayDlg::FormShow()
{
    if (Form1) {
        // Places the dialog in the lower part of the main window, against the left side of
        // MainPanel. With a main window 1000 wide, a panel of 200 and this dialog's 336, left is
        // 464.
        const int top = Form1->height() - height();
        const int left = Form1->width() - Form1->MainPanel->width() - width();
        move(Form1->mapToGlobal(QPoint(left, top)));
        // isHidden asks about the button's own state, whatever its parents do. The button is
        // counted once when it appears, and the toolbar width is then shared among the new number
        // of buttons.
        if (Form1->Arpa1Btn->isHidden()) {
            Form1->Arpa1Btn->show();
            ++Form1->ToolBarButtonCount;
            if (Form1->ToolBarButtonCount > 0)
                Form1->ToolBar1->SetButtonWidth(Form1->ToolBarWidth / Form1->ToolBarButtonCount);
        }
        Form1->Arpa1Btn->SetDown(true);
        Form1->AisBtn->SetDown(true);
    }
    dtDate->setEnabled(true);
    dtTime->setEnabled(true);
    btnStart->setEnabled(true);
    // Play stays unavailable until btnStartClick has opened a file.
    btnSpd->setEnabled(false);
    NavRecord.HeadingValid = 0;
}

void TReplayDlg::FormHide()
{
    // If the replay button is already up, there is nothing to release. Otherwise it is put up
    // first and its click handler is run, and hiding_ stops a second pass should that handler hide
    // the dialog again.
    if (hiding_ || !Form1 || !Form1->btnReplay->Down()) return;
    hiding_ = true;
    Form1->btnReplay->SetDown(false);
    Form1->btnReplayClick(nullptr);
    hiding_ = false;
}

void TReplayDlg::btnStartClick()
{
    // Targets and track are dropped before the file is opened, so nothing drawn earlier mixes with
    // the replayed day, even if the open fails.
    FreeAllTargets();
    ClearCurrentTrack();
    const QDate date = dtDate->date();
    ReplayYear = static_cast<uint16_t>(date.year());
    ReplayMonth = static_cast<uint16_t>(date.month());
    ReplayDay = static_cast<uint16_t>(date.day());
    const QTime time = dtTime->time();
    // The path takes a two-digit year, 2021 becoming 21, and the start is a minute of the day:
    // 13:45 is 13 * 60 + 45 = 825.
    const std::filesystem::path path = ReplayFilePath(ReplayYear % 100, ReplayMonth, ReplayDay);
    NewPositionFlag = 1;
    if (!OpenReplayFile(path, static_cast<uint16_t>(time.hour() * 60 + time.minute()))) {
        CloseReplay();
        return;
    }
    btnSpd->setChecked(false);
    btnSpd->setEnabled(true);
    // Shows the first minute at once, without waiting for the play button. If it cannot be played,
    // the file is closed again and play is disabled.
    if (!PlayReplayMinute()) CloseReplay();
}

void TReplayDlg::tbSpdChange()
{
    const TReplaySpeed speed = ReplaySpeedOf(tbSpd->value());
    // The counter must be rescaled while TicksPerMinute still holds the old speed; assigning the
    // new one first would lose the ratio and make the next minute come early or late.
    if (Form1) Form1->ReplayTickCount = RescaleReplayTickCount(Form1->ReplayTickCount, TicksPerMinute, speed.TicksPerMinute);
    SecondsPerTick = speed.SecondsPerTick;
    TicksPerMinute = speed.TicksPerMinute;
    edSpd->setText(QString(" x %1").arg(SecondsPerTick));
}

// Takes the state from the button, so the button must already be switched. FormKeyDown and
// CloseReplay call this themselves because setChecked sends no clicked signal. While playing, the
// date, time and start controls are locked.
void TReplayDlg::btnSpdClick()
{
    Playing = btnSpd->isChecked();
    ShowPlayCaption();
    btnStart->setEnabled(!Playing);
    dtDate->setEnabled(!Playing);
    dtTime->setEnabled(!Playing);
}

void TReplayDlg::ShowPlayCaption() { btnSpd->setText(Playing ? NoticeOr(39, "Stop") : NoticeOr(38, "Start")); }

// A newly chosen time no longer matches the opened position in the file, so the user must press
// the start button again before playing.
void TReplayDlg::dtTimeChange() { btnSpd->setEnabled(false); }

// Follows the buttons' enabled state: Enter does nothing while playing, and Space does nothing
// before a file is open.
void TReplayDlg::FormKeyDown(int key)
{
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && btnStart->isEnabled()) {
        btnStartClick();
    } else if (key == Qt::Key_Space && btnSpd->isEnabled()) {
        btnSpd->setChecked(!btnSpd->isChecked());
        btnSpdClick();
    }
}

void TReplayDlg::CloseReplay()
{
    CloseReplayFile();
    Playing = false;
    btnSpd->setChecked(false);
    // Run after the button is up, so the caption returns to its start text and the date, time and
    // start controls are unlocked. Play is disabled last, as no file is open any more.
    btnSpdClick();
    btnSpd->setEnabled(false);
}

void TReplayDlg::AdvanceTime(int seconds)
{
    // Blocked for the same reason as in showMinute: this is the clock moving, not the user.
    // addSecs wraps at midnight, so 23:59:50 plus 20 seconds is 00:00:10.
    QSignalBlocker quiet(dtTime);
    dtTime->setTime(dtTime->time().addSecs(seconds));
}

void TReplayDlg::ReplayTick()
{
    if (!Form1) return;
    // ReplayClockTick decides from the counter, the speed, the play state and the DR box whether
    // to move the shown time, to play a minute, or neither. The dialog merely carries out the
    // answer.
    const TReplayClockStep step = ReplayClockTick(Form1->ReplayTickCount, TicksPerMinute, Playing, ckDR->isChecked());
    if (step.advanceTime) AdvanceTime(SecondsPerTick);
    if (step.playMinute && !PlayReplayMinute()) CloseReplay();
}

// Builds the dialog as a child of Form1, which then owns it. The destructor resets the global, so
// a call after its deletion builds a new one.
TReplayDlg* ReplayDlgForm()
{
    if (!ReplayDlg) ReplayDlg = new TReplayDlg(Form1);
    return ReplayDlg;
}
