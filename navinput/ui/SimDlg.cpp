/*
 * Takes course, speed and age from edit fields and passes them to PlaceSimTarget, either to make a
 * simulated target or to change the one selected in the target dialog. Which of the two applies is
 * not stored: EditedSlot works it out again when the form fills its fields, on OK and on Cancel.
 * Each show that the program asks for refills the fields through FormShow. OK reads the texts of
 * the edits, not CourseValue or SpeedValue, which only serve to fill and step the fields.
 */
#include "navinput/ui/SimDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>

#include "chart/MapView.h"
#include "core/ProgramClock.h"
#include "core/ui/Controls.h"
#include "core/ui/FormRegistry.h"
#include "core/ui/Unit1.h"
#include "navinput/SimTarget.h"
#include "navinput/TargetTable.h"
#include "navinput/ui/ArpaDlg.h"
#include "platform/os/MessageBox.h"

TSimDlg* SimDlg = nullptr;

namespace {

QLineEdit* Edit(QWidget* parent, const char* name, QRect g, const QString& text)
{
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(name);
    e->setGeometry(g);
    return e;
}

// The pointer test comes first because the target dialog may not exist; a hidden one counts as not
// shown.
bool ArpaDlgShown() { return ArpaDlg && ArpaDlg->isVisible(); }

}  // namespace

TSimDlg::TSimDlg(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("SimDlg");
    setWindowTitle("Simulated target");
    SetHint(this, "Parameters");
    QFont f = font();
    f.setBold(true);
    f.setPointSize(8);
    setFont(f);
    setFixedSize(236, 150);

    txTop = MakeLabel("From chart centre", this, "txTop", QRect(8, 6, 220, 18));
    txCourse = MakeLabel("Course", this, "txCourse", QRect(8, 32, 70, 18));
    edCourse = Edit(this, "edCourse", QRect(80, 30, 60, 22), "0");
    // The limits lie one step outside 0 to 359, so that a step past either end is still reported
    // and can be wrapped. The minutes below do the same with -1 and 60.
    udCourse = new TUpDown(this, "udCourse", QRect(140, 30, 16, 22), -1, 360, edCourse);
    txSpeed = MakeLabel("Speed", this, "txSpeed", QRect(8, 58, 70, 18));
    edSpeed = Edit(this, "edSpeed", QRect(80, 56, 60, 22), "0.0");
    // No edit is attached and the range is very wide: only the direction of a click matters, and
    // udSpeedChangingEx writes the text itself.
    udSpeed = new TUpDown(this, "udSpeed", QRect(140, 56, 16, 22), -1000000, 1000000);
    txAge = MakeLabel("Age", this, "txAge", QRect(8, 84, 70, 18));
    SetHint(txAge, "Last known position");
    edHour = Edit(this, "edHour", QRect(80, 82, 32, 22), "0");
    udHour = new TUpDown(this, "udHour", QRect(112, 82, 16, 22), 0, kSimMaxAgeHours, edHour);
    MakeLabel("h", this, "txHour", QRect(130, 84, 12, 18));
    edMin = Edit(this, "edMin", QRect(146, 82, 32, 22), "0");
    udMin = new TUpDown(this, "udMin", QRect(178, 82, 16, 22), -1, 60, edMin);
    MakeLabel("m", this, "txMin", QRect(198, 84, 16, 18));
    udSpeed->SetPosition(0);
    udCourse->SetPosition(0);
    udMin->SetPosition(0);
    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setGeometry(40, 116, 80, 26);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    CancelBtn->setGeometry(126, 116, 80, 26);

    // Course and minutes wrap round.
    auto wrap = [](TUpDown* ud, int last) {
        // For the course, a step up from 359 arrives as 360 and becomes 0; a step down from 0
        // arrives as -1 and becomes 359. `last` is captured by value because the handler outlives
        // this constructor.
        connect(ud, &TUpDown::changingEx, ud, [ud, last](int position, int) {
            if (position > last) ud->SetPosition(0);
            else if (position < 0) ud->SetPosition(last);
        });
    };
    wrap(udCourse, 359);
    wrap(udMin, 59);
    connect(udSpeed, &TUpDown::changingEx, this, [this](int, int direction) { udSpeedChangingEx(direction); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    // The first dialog made keeps the global; a further one leaves it alone.
    if (!SimDlg) SimDlg = this;
    RegisterForm(this);
}

// The form's global goes with it, so nothing reaches a deleted form through it.
TSimDlg::~TSimDlg()
{
    if (SimDlg == this) SimDlg = nullptr;
}

// A teal dialog.
void TSimDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 128, 128));
}

void TSimDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window; refilling then would wipe out what the user has typed.
    if (!event->spontaneous()) FormShow();
}

int TSimDlg::EditedSlot() const
{
    // Only a simulated target shown by the target dialog is changed; any other selection makes a new one.
    return ArpaDlgShown() && IsSimTargetSlot(SelectedTarget) ? SelectedTarget : -1;
}

void TSimDlg::FormShow()
{
    if (Form1 && Form1->CM93) {
        const QPoint chart = Form1->CM93->mapToGlobal(QPoint(0, 0));
        // Beside the target dialog, offset by its width, when that is open; otherwise against the
        // right edge of the chart.
        const int left = ArpaDlgShown() ? ArpaDlg->width()
                                        : Form1->mapToGlobal(QPoint(Form1->ChartRect.right, 0)).x() - width();
        move(left, chart.y());
    }
    const int slot = EditedSlot();
    if (slot >= 0) {
        const TTargetRecord& t = TargetTable[slot];
        // The cast drops the fraction: 45.9 is shown as 45.
        CourseValue = static_cast<int>(t.Course);
        SpeedValue = t.Speed;
        const uint32_t d = static_cast<uint32_t>(NowSeconds) - t.StartTime;
        // The age is split into whole hours and minutes, each capped to its field. An age of 7384
        // s gives 2 h, and the remaining 184 s give 3 min.
        const uint32_t hours = std::min<uint32_t>(d / 3600, kSimMaxAgeHours);
        udHour->SetPosition(static_cast<int>(hours));
        udMin->SetPosition(static_cast<int>(std::min<uint32_t>((d - std::min(d, hours * 3600)) / 60, 59)));
        txTop->setText("From start");
        CancelBtn->setText("Delete");
    } else {
        CourseValue = 0;
        SpeedValue = 0.0f;
        udHour->setEnabled(true);
        udMin->setEnabled(true);
        udHour->SetPosition(0);
        udMin->SetPosition(0);
        txTop->setText("From chart centre");
        CancelBtn->setText("Cancel");
    }
    udCourse->SetPosition(CourseValue);
    edSpeed->setText(QString::asprintf("%.1f", SpeedValue));
}

void TSimDlg::udSpeedChangingEx(int direction)
{
    const bool ok = !edSpeed->text().isEmpty();
    // Text that is not a number converts to 0, and an empty field steps on from the last
    // SpeedValue.
    if (ok) SpeedValue = std::clamp(edSpeed->text().toFloat(), 0.0f, kSimSpeedLimit);
    SpeedValue = SimSpeedStep(SpeedValue, direction == TUpDown::Up);
    edSpeed->setText(QString::asprintf("%.1f", SpeedValue));
}

void TSimDlg::OKBtnClick()
{
    TSimTargetValues values;
    const TSimField bad = ReadSimTargetValues(edCourse->text().toStdString(), edSpeed->text().toStdString(),
                                              edHour->text().toStdString(), edMin->text().toStdString(), values);
    // The enum value indexes both arrays below, so their order must match TSimField. The dialog
    // stays open with the focus on the bad field.
    if (bad != TSimField::None) {
        static const char* const kLimits[] = {"", "Course: 0 .. 359", "Speed: 0 .. 500", "Age: 0 .. 95 h",
                                              "Age: 0 .. 59 m"};
        ShowMessageBox(kLimits[static_cast<int>(bad)], "Simulated target", MB_OK | MB_ICONEXCLAMATION | MB_TOPMOST);
        QLineEdit* edits[] = {nullptr, edCourse, edSpeed, edHour, edMin};
        edits[static_cast<int>(bad)]->setFocus();
        return;
    }
    // ChartCentre has priority over the main view; with neither, the position stays zero.
    GeoPoint centre{};
    if (ChartCentre) centre = ChartCentre();
    else if (MainMapView) centre = MainMapView->Centre;
    const int edited = EditedSlot();
    // A non-negative `edited` also means that ArpaDlg exists, as EditedSlot has tested it, so the
    // call below needs no check of its own.
    const int slot = PlaceSimTarget(edited, values, centre, NowSeconds);
    // The target dialog shows the course and speed just given, not those the target had.
    if (edited >= 0 && slot == edited) ArpaDlg->Update();
    // isHidden is true only for a button hidden itself, not for one whose parent window is hidden,
    // so a button already counted is not counted twice.
    if (slot >= 0 && Form1 && Form1->Arpa1Btn && Form1->Arpa1Btn->isHidden()) {
        // The ARPA button makes simulated targets visible like radar targets.
        ++Form1->ToolBarButtonCount;
        Form1->Arpa1Btn->show();
        // The buttons share the bar's width evenly: 600 pixels and 12 buttons give 50 each. The
        // count test guards the division.
        if (Form1->ToolBar1 && Form1->ToolBarButtonCount > 0)
            Form1->ToolBar1->SetButtonWidth(Form1->ToolBarWidth / Form1->ToolBarButtonCount);
    }
    hide();
}

void TSimDlg::CancelBtnClick()
{
    // With a simulated target selected this button reads "Delete": the record's id becomes -1
    // before the target dialog's OK handler runs. Otherwise the window just closes and no target
    // is touched.
    if (const int slot = EditedSlot(); slot >= 0) {
        TargetTable[slot].TargetId = -1;
        ArpaDlg->btnOKClick();
    }
    hide();
}
