/*
 * Lets the user look up stored AIS vessels by name, MMSI, IMO or call sign and start a replay at
 * the time a vessel was recorded. An arrow, by key or on the up-down control, runs a lookup with
 * the four texts; the answer overwrites them and sets RecordTime, which the button hands to the
 * replay dialog. KeyNumber holds the field that is searched by, and NewSearch tells the lookup
 * whether a key was pressed in a field. The dialog is a shared instance made on first use.
 */
#include "navinput/ui/AisDbDlg.h"

#include <QDateEdit>

#include <algorithm>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimeEdit>

#include "core/ProgramClock.h"
#include "core/ui/Controls.h"
#include "core/ui/FormRegistry.h"
#include "core/ui/Unit1.h"
#include "navinput/AisDbLookup.h"
#include "navinput/Replay.h"
#include "navinput/TargetUpdate.h"
#include "navinput/ui/ReplayDlg.h"
#include "platform/os/Clock.h"
#include "platform/os/TextCodec.h"

// Null until AisDbDlgForm makes the dialog, and null again after it is destroyed, so the next call
// makes a new one.
TAisDbDlg* AisDbDlg = nullptr;

namespace {

constexpr int kWidth = 292;

std::string Cp1252Of(const QLineEdit* e) { return Utf8ToCp1252(e->text().toStdString()); }
QString TextOf(const std::string& cp1252) { return QString::fromStdString(Cp1252ToUtf8(cp1252)); }

// Upper case as the keys compare, and the field's own length.
class UpperCase : public QValidator {
public:
    explicit UpperCase(QObject* parent) : QValidator(parent) {}
    // Qt passes the text by reference, so changing it here is what puts capitals in the field.
    // Nothing is refused; the length is held by setMaxLength.
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

}  // namespace

TAisDbDlg::TAisDbDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("AisDbDlg");
    setWindowTitle("Ais data");
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);
    setFixedSize(kWidth, 122);
    auto edit = [this](const char* name, QRect g, int maxLength) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setGeometry(g);
        e->setMaxLength(maxLength);
        return e;
    };
    // The limits of 20 here and 7 for the call sign leave a byte for the terminator in the
    // record's fields of 21 and 8.
    edName = edit("edName", QRect(6, 6, 180, 22), 20);
    edName->setValidator(new UpperCase(edName));
    SetHint(edName, "Target info text");
    MakeLabel("MMSI", this, "lbMmsi", QRect(6, 36, 40, 16));
    // MMSI and IMO fields carry 30 bits: a stored number may have ten digits.
    edMmsi = edit("edMmsi", QRect(48, 34, 86, 22), 10);
    edMmsi->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,10}"), edMmsi));
    MakeLabel("IMO", this, "lbImo", QRect(142, 36, 30, 16));
    edImo = edit("edImo", QRect(174, 34, 86, 22), 10);
    edImo->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,10}"), edImo));
    MakeLabel("CALL:", this, "lbCall", QRect(6, 64, 40, 16));
    edCall = edit("edCall", QRect(48, 62, 86, 22), 7);
    edCall->setValidator(new UpperCase(edCall));
    // Only the direction of a press is used; the control's own value is ignored.
    udSeek = new TUpDown(this, "udSeek", QRect(192, 4, 20, 26), -32000, 32000);
    // The recording time in the long date form needs a row of its own.
    btnShow = new QPushButton(this);
    btnShow->setObjectName("btnShow");
    btnShow->setGeometry(6, 92, kWidth - 12, 24);
    // An auto-default button would answer Enter by itself, which the event filter already handles.
    btnShow->setAutoDefault(false);

    connect(udSeek, &TUpDown::changingEx, this, [this](int, int direction) { udSeekChangingEx(direction); });
    connect(btnShow, &QPushButton::clicked, this, [this] { btnShowClick(); });
    installEventFilter(this);
    // Key events go to the widget that has the focus, so each child needs the filter for the
    // dialog's keys to work everywhere.
    for (QLineEdit* e : {edName, edMmsi, edImo, edCall}) e->installEventFilter(this);
    for (QWidget* w : {static_cast<QWidget*>(udSeek), static_cast<QWidget*>(btnShow)}) w->installEventFilter(this);

    KeyNumber = kAisInfoNameKey;
    MarkKeyField();
    RegisterForm(this);
}

TAisDbDlg::~TAisDbDlg()
{
    if (AisDbDlg == this) AisDbDlg = nullptr;
}

QLineEdit* TAisDbDlg::FieldOf(int keyNumber) const
{
    switch (keyNumber) {
    case kAisInfoMmsiKey: return edMmsi;
    case kAisInfoImoKey: return edImo;
    case kAisInfoCallSignKey: return edCall;
    default: return edName;
    }
}

// Colours the field named by KeyNumber as selected and gives the others the dialog's normal
// colours, so it has to follow each change of KeyNumber.
void TAisDbDlg::MarkKeyField()
{
    for (QLineEdit* e : {edName, edMmsi, edImo, edCall}) {
        QPalette p = e->palette();
        p.setColor(QPalette::Base, e == FieldOf(KeyNumber) ? palette().color(QPalette::Highlight) : palette().color(QPalette::Base));
        p.setColor(QPalette::Text, e == FieldOf(KeyNumber) ? palette().color(QPalette::HighlightedText) : palette().color(QPalette::Text));
        e->setPalette(p);
    }
}

void TAisDbDlg::edNameClick()
{
    KeyNumber = kAisInfoNameKey;
    MarkKeyField();
}
void TAisDbDlg::edMmsiClick()
{
    KeyNumber = kAisInfoMmsiKey;
    MarkKeyField();
}
void TAisDbDlg::edImoClick()
{
    KeyNumber = kAisInfoImoKey;
    MarkKeyField();
}
void TAisDbDlg::edCallClick()
{
    KeyNumber = kAisInfoCallSignKey;
    MarkKeyField();
}

void TAisDbDlg::udSeekChangingEx(int direction)
{
    TAisDbQuery q;
    q.keyNumber = KeyNumber;
    q.newSearch = NewSearch;
    q.name = Cp1252Of(edName);
    q.mmsi = Cp1252Of(edMmsi);
    q.imo = Cp1252Of(edImo);
    q.callSign = Cp1252Of(edCall);
    q.direction = direction == TUpDown::Down ? 2 : 1;
    const TAisDbShown shown = AisDbLookup(q);
    {
        const QSignalBlocker a(edName), b(edMmsi), c(edImo), d(edCall);
        edName->setText(TextOf(shown.name));
        edMmsi->setText(TextOf(shown.mmsi));
        edImo->setText(TextOf(shown.imo));
        edCall->setText(TextOf(shown.callSign));
    }
    ReplayFollowMmsi = shown.record.Static.Mmsi;
    // The recording time as the local clock read then: now, less the time since.
    const qint64 ago = static_cast<qint64>(NowSeconds) - shown.record.Static.TimeRecorded;
    RecordTime = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(CurrentClock().Now()) - ago);
    btnShow->setText(QLocale().toString(RecordTime.date(), "dddd d MMMM yyyy") + "  " +
                     QLocale().toString(RecordTime.time(), "HH:mm"));
    FitShowButton();
    NewSearch = false;
}

// Names of days and months differ in length from language to language: the dialog widens for a
// date its row cannot hold.
void TAisDbDlg::FitShowButton()
{
    // A text 300 pixels wide needs a button of 324 and a dialog of 336. Up to 256 pixels the 292
    // of kWidth is enough, so the dialog shrinks back after a long date.
    const int needed = btnShow->fontMetrics().horizontalAdvance(btnShow->text()) + 24;
    const int width = std::max(kWidth, needed + 12);
    if (width == this->width()) return;
    setFixedWidth(width);
    btnShow->setFixedWidth(width - 12);
}

void TAisDbDlg::btnShowClick()
{
    // RecordTime is invalid until a lookup has set it, so the button does nothing before then.
    if (!Form1 || !RecordTime.isValid()) return;
    Form1->btnReplay->SetDown(true);
    Form1->btnReplayClick(nullptr);
    TReplayDlg* replay = ReplayDlgForm();
    replay->dtDate->setDate(RecordTime.date());
    replay->dtTime->setTime(RecordTime.time());
    replay->btnStartClick();
    raise();
    activateWindow();
}

void TAisDbDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TAisDbDlg::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    FormHide();
}

void TAisDbDlg::FormShow()
{
    if (Form1) {
        // Places the dialog at the bottom edge of the main form, just left of MainPanel. It is a
        // window of its own, so the point has to be turned into screen coordinates.
        const int top = Form1->height() - height();
        const int left = Form1->width() - Form1->MainPanel->width() - width();
        move(Form1->mapToGlobal(QPoint(left, top)));
    }
    for (QLineEdit* e : {edName, edMmsi, edImo, edCall}) e->clear();
    NewSearch = false;
    edNameClick();
}

void TAisDbDlg::FormHide()
{
    if (Form1 && Form1->btnAisDb->Down()) Form1->btnAisDb->SetDown(false);
}

// The fields count from 1, and 0 means none has the focus. Right from 4 goes to 1 and left from 1
// to 4; without focus, right takes the name and left only repaints.
void TAisDbDlg::MoveKeyField(int step)
{
    const QLineEdit* fields[] = {edName, edMmsi, edImo, edCall};
    int focused = 0;
    for (int i = 0; i < 4; ++i)
        if (fields[i]->hasFocus()) focused = i + 1;
    if (focused == 0 && step < 0) {
        MarkKeyField();
        return;
    }
    int next = focused + step;
    if (next < 1) next = 4;
    if (next > 4) next = 1;
    const_cast<QLineEdit*>(fields[next - 1])->setFocus();
    // This works only while the key constants follow each other in the order of fields[]: for IMO,
    // next is 3 and the key kAisInfoNameKey + 2.
    KeyNumber = kAisInfoNameKey + next - 1;
    MarkKeyField();
}

void TAisDbDlg::FormKeyDown(int key, QObject*)
{
    switch (key) {
    case Qt::Key_Up: udSeekChangingEx(TUpDown::Up); break;
    case Qt::Key_Down: udSeekChangingEx(TUpDown::Down); break;
    case Qt::Key_Right: MoveKeyField(+1); break;
    case Qt::Key_Left: MoveKeyField(-1); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: btnShowClick(); break;
    default: break;
    }
}

bool TAisDbDlg::eventFilter(QObject* watched, QEvent* event)
{
    const bool field = watched == edName || watched == edMmsi || watched == edImo || watched == edCall;
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool own = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right ||
                         key == Qt::Key_Return || key == Qt::Key_Enter;
        // The dialog's keys first; then any key in a field marks a search from what it shows.
        if (own) FormKeyDown(key, watched);
        // Set after FormKeyDown because a lookup clears the flag: an arrow pressed in a field
        // searches with the old value and leaves true for the next one.
        if (field) NewSearch = true;
        // Swallowing the key keeps Left and Right from moving the text cursor and Enter from
        // reaching the dialog.
        if (own) return true;
    } else if (event->type() == QEvent::MouseButtonPress && field) {
        if (watched == edName) edNameClick();
        else if (watched == edMmsi) edMmsiClick();
        else if (watched == edImo) edImoClick();
        else edCallClick();
    }
    return QDialog::eventFilter(watched, event);
}

TAisDbDlg* AisDbDlgForm()
{
    if (!AisDbDlg) AisDbDlg = new TAisDbDlg(Form1);
    return AisDbDlg;
}
