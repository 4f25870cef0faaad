/*
 * Edits which user objects the chart draws and starts the tools that work on them. FormShow()
 * loads the controls from the setup parameters, and from then on each change is written back at
 * once by its handler, followed by a redraw request, so there is no OK or Cancel step. The buttons
 * reach the main window through replaceable hooks that the constructor fills with defaults. A
 * panel for the autosave distance of soundings stays hidden until the echo sounder has reported,
 * whether that happens before or after the dialog is created.
 */
#include "userdata/ui/SymbDlg.h"

#include <QCheckBox>
#include <QCursor>
#include <QDateEdit>
#include <QFrame>
#include <QGroupBox>
#include <QHideEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

#include "chart/ChartMouseModes.h"
#include "core/AutoSoundings.h"
#include "core/NavHelpers.h"
#include "core/RedrawRequests.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/ui/Controls.h"
#include "core/ui/DlgFileEdit.h"
#include "core/ui/FormRegistry.h"
#include "core/ui/Unit1.h"
#include "userdata/ObjectWalker.h"
#include "userdata/WaypointTable.h"
#include "userdata/ui/DbObj.h"
#include "userdata/ui/UserObjectDialogs.h"

// Set by the first dialog constructed and reset by its destructor; ShowSymbolDialog() and
// ShowSoundingControl() depend on it being null when there is no dialog.
TSymbDlg* SymbDlg = nullptr;

namespace {

// The height the dialog grows by and the distance the buttons move down; the panel itself is 4
// pixels lower to leave a gap.
constexpr int kSoundingPanelHeight = 36;

// The main window shows its depth read-out from the sounder's first depth on.
bool SounderHasReported() { return Form1 && Form1->DepthPanel && !Form1->DepthPanel->isHidden(); }

// The sounding distance in tenths of a nautical mile, shown as "0.5 Nm" or "off".
class TSoundingUpDown : public QSpinBox {
public:
    explicit TSoundingUpDown(QWidget* parent) : QSpinBox(parent) {}

protected:
    QString textFromValue(int value) const override
    {
        char buffer[16];
        return QString::fromLatin1(AutoSoundingText(value, buffer));
    }
    int valueFromText(const QString& text) const override
    {
        bool ok = false;
        // Works on a copy, since remove() changes the string in place. Text that is not a number,
        // such as "off", ends up as 0, which is the off value.
        const double nm = QString(text).remove(QStringLiteral("Nm")).trimmed().toDouble(&ok);
        // Rounds to the nearest tenth and limits the result to the range: "0.47 Nm" gives 4.7 and
        // so 5, shown again as half a mile.
        return ok ? std::clamp(static_cast<int>(std::lround(nm * 10.0)), 0, kAutoSoundingMaxTenths) : 0;
    }
    QValidator::State validate(QString& text, int&) const override
    {
        if (text == QLatin1String("off")) return QValidator::Acceptable;
        bool ok = false;
        // The copy matters here as well: text is the editor's own string, and removing the unit
        // from it would change what the user is typing. Unfinished input such as "of" is
        // Intermediate, so typing can go on.
        QString(text).remove(QStringLiteral("Nm")).trimmed().toDouble(&ok);
        return ok ? QValidator::Acceptable : QValidator::Intermediate;
    }
};

// Opens one object bar below the tool bar; a route or line tool still at work is finished first.
void OpenObjectBar(TToolBar* TForm1::*bar)
{
    // The bar is passed as a pointer to a TForm1 member, so one function serves each bar and can
    // tell which of them is being opened. The other bars, if showing, get their OK action first
    // and are hidden afterwards; the bar being opened is left out of that, so a tool already at
    // work in it carries on.
    TForm1* f = Form1;
    if (!f) return;
    if (bar != &TForm1::RouteBar && !f->RouteBar->isHidden()) {
        f->RtOkExecute(nullptr);
        f->RouteBar->hide();
    }
    if (bar != &TForm1::LineBar && !f->LineBar->isHidden()) {
        f->LiOkExecute(nullptr);
        f->LineBar->hide();
    }
    if (bar != &TForm1::SymbBar && !f->SymbBar->isHidden()) {
        f->SyOkExecute(nullptr);
        f->SymbBar->hide();
        // The symbol selection belongs to the symbol bar, so it is hidden and its button released
        // together with the bar.
        f->SymbSelection->hide();
        f->SymbSelBtn->SetDown(false);
    }
    TToolBar* shown = f->*bar;
    // Placed directly under the tool bar, or at the top edge when the tool bar is hidden.
    shown->move(0, f->ToolBar1->isHidden() ? 0 : f->ToolBar1->height());
    shown->show();
    shown->raise();
    f->ArrangeDialogs();
    f->RepaintChart(TChartRepaint::Overlay);
}

}  // namespace

TSymbDlg::TSymbDlg(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("SymbDlg");
    setWindowTitle("User Objects");
    setFont(DialogFont());
    setFixedSize(300, 236);

    auto* selection = new QGroupBox("Selection", this);
    selection->setObjectName("gbSelection");
    selection->setGeometry(2, 0, 296, 134);
    // The selection controls are children of the dialog and not of this box, so the box has to
    // stay at the bottom of the stacking order or it would cover them.
    selection->lower();
    cklSelObjColor = ColourCheckList(this, "cklSelObjColor", QRect(6, 16, 96, 112));
    MakeLabel("From", this, "txFrom", QRect(110, 18, 40, 18));
    TimeFrom = DatePicker(this, "TimeFrom", QRect(152, 16, 140, 22));
    MakeLabel("To", this, "txTo", QRect(110, 44, 40, 18));
    TimeTo = DatePicker(this, "TimeTo", QRect(152, 42, 140, 22));
    MakeLabel("After", this, "txAfter", QRect(110, 70, 40, 18));
    TimeAfter = DatePicker(this, "TimeAfter", QRect(152, 68, 140, 22));
    ckSymbols = CheckBox("Symbols", this, "ckSymbols", QRect(110, 94, 90, 20));
    ckLines = CheckBox("Lines/Areas", this, "ckLines", QRect(200, 94, 94, 20));
    ckShowDate = CheckBox("Show date", this, "ckShowDate", QRect(110, 112, 120, 20));
    btnEditSymb = PushButton("Edit Symbol", this, "btnEditSymb", QRect(6, 140, 140, 26));
    btnEditLine = PushButton("Edit Line/Area", this, "btnEditLine", QRect(152, 140, 140, 26));
    btnSelect = PushButton("Select", this, "btnSelect", QRect(6, 170, 140, 26));
    SetHint(btnSelect, "Select important line");
    btnPrint = PushButton("Print", this, "btnPrint", QRect(152, 170, 140, 26));
    SetHint(btnPrint, "Make, edit and print line pos. list");
    btnShow = PushButton("Show", this, "btnShow", QRect(6, 204, 140, 26));
    btnHide = PushButton("Hide", this, "btnHide", QRect(152, 204, 140, 26));
    SoundingPanel = new QFrame(this);
    SoundingPanel->setObjectName("SoundingPanel");
    SoundingPanel->setFrameShape(QFrame::StyledPanel);
    // This overlaps the first button row, which starts at y 140. That is harmless while the panel
    // is hidden, and ShowSoundingPanel() moves the buttons away before showing it.
    SoundingPanel->setGeometry(2, 138, 296, kSoundingPanelHeight - 4);
    txSounding = MakeLabel("Autosave soundings every", SoundingPanel, "txSounding", QRect(6, 6, 170, 20));
    udSounding = new TSoundingUpDown(SoundingPanel);
    udSounding->setObjectName("udSounding");
    udSounding->setGeometry(182, 4, 106, 24);
    udSounding->setRange(0, kAutoSoundingMaxTenths);
    udSounding->setValue(AutoSoundingTenths);
    SoundingPanel->hide();

    // toggled, dateChanged and itemChanged also fire when the program sets a value, which is why
    // the handlers check filling_. The connections come after the initial values, so construction
    // itself stores nothing.
    connect(ckSymbols, &QCheckBox::toggled, this, [this] { ckSymbolsClick(); });
    connect(ckLines, &QCheckBox::toggled, this, [this] { ckLinesClick(); });
    connect(ckShowDate, &QCheckBox::toggled, this, [this] { ckShowDateClick(); });
    connect(TimeFrom, &QDateEdit::dateChanged, this, [this] { TimeFromChange(); });
    connect(TimeTo, &QDateEdit::dateChanged, this, [this] { TimeToChange(); });
    connect(TimeAfter, &QDateEdit::dateChanged, this, [this] { TimeAfterChange(); });
    connect(cklSelObjColor, &QListWidget::itemChanged, this, [this] { cklSelObjColorClick(); });
    connect(btnEditSymb, &QPushButton::clicked, this, [this] { btnEditSymbClick(); });
    connect(btnEditLine, &QPushButton::clicked, this, [this] { btnEditLineClick(); });
    connect(btnShow, &QPushButton::clicked, this, [this] { btnShowClick(); });
    connect(btnHide, &QPushButton::clicked, this, [this] { btnHideClick(); });
    connect(btnSelect, &QPushButton::clicked, this, [this] { btnSelectClick(); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    connect(udSounding, &QSpinBox::valueChanged, this, [this] { udSoundingChangingEx(); });
    OpenSymbolBar = [] { OpenObjectBar(&TForm1::SymbBar); };
    OpenLineBar = [] { OpenObjectBar(&TForm1::LineBar); };
    HideObjectBars = [] {
        // Unlike OpenObjectBar(), this runs no OK action before hiding the bars, and it leaves the
        // route bar alone.
        TForm1* f = Form1;
        if (!f) return;
        f->SymbBar->hide();
        f->SymbSelection->hide();
        f->LineBar->hide();
        f->SymbSelBtn->SetDown(false);
        f->SymbolBtn->SetDown(false);
        f->ArrangeDialogs();
    };
    // The walker fills the list with the lines at the next paint.
    OpenObjectList = [] {
        ListObjectType = otLine;
        if (DbObj) DbObj->show();
    };
    if (!SymbDlg) SymbDlg = this;
    RegisterForm(this);
    // Covers a sounder that reported before this dialog existed; a later first report arrives
    // through ShowSoundingControl().
    if (SounderHasReported()) ShowSoundingPanel();
}

TSymbDlg::~TSymbDlg()
{
    if (SymbDlg == this) SymbDlg = nullptr;
}

void TSymbDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only a show requested by the program reloads the controls; restoring a minimised window does
    // not.
    if (!event->spontaneous()) FormShow();
}

void TSymbDlg::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous()) FormHide();
}

void TSymbDlg::FormShow()
{
    const TSetupParams& p = SetupImage.Params;
    // Keeps the handlers quiet while loading. Otherwise loading Symbols as off while Lines is
    // still unchecked would switch Lines on and overwrite the stored setting.
    filling_ = true;
    SetColourChecks(cklSelObjColor, p.ObjectColourMask);
    TimeFrom->setDate(QDateOfDateTime(p.ObjectTimeFrom));
    TimeTo->setDate(QDateOfDateTime(p.ObjectTimeTo));
    TimeAfter->setDate(QDateOfDateTime(p.ObjectTimeAfter));
    ckSymbols->setChecked(p.ShowSymbols);
    ckLines->setChecked(p.ShowLines);
    ckShowDate->setChecked(p.SymbolShowDate);
    udSounding->setValue(AutoSoundingTenths);
    filling_ = false;
    RedrawRequest = 1;
    // The hook decides if one is set; without it, any nonzero LineId counts as a selected line.
    btnPrint->setEnabled(LineSelected ? LineSelected() : LineId != 0);
    QCursor::setPos(x() + 120, mapToGlobal(btnShow->geometry().topLeft()).y() + 40);
}

void TSymbDlg::FormHide()
{
    if (Form1) Form1->UpdateDataControls();
}

void TSymbDlg::ckSymbolsClick()
{
    if (filling_) return;
    SetupImage.Params.ShowSymbols = ckSymbols->isChecked();
    // One of the two kinds is always drawn.
    if (!ckSymbols->isChecked() && !ckLines->isChecked()) ckLines->setChecked(true);
    SetRedrawCountdown(1);
}

void TSymbDlg::ckLinesClick()
{
    if (filling_) return;
    SetupImage.Params.ShowLines = ckLines->isChecked();
    if (!ckLines->isChecked() && !ckSymbols->isChecked()) ckSymbols->setChecked(true);
    SetRedrawCountdown(1);
}

void TSymbDlg::ckShowDateClick()
{
    if (filling_) return;
    SetupImage.Params.SymbolShowDate = ckShowDate->isChecked();
    RedrawRequest = 1;
}

void TSymbDlg::TimeFromChange()
{
    if (filling_) return;
    // StoreDate is given both the setup parameter and the matching bound of ObjectTimeWindow; the
    // two other date handlers follow the same pattern with their own pair.
    StoreDate(TimeFrom, SetupImage.Params.ObjectTimeFrom, ObjectTimeWindow.From);
    SetRedrawCountdown(3);
}

void TSymbDlg::TimeToChange()
{
    if (filling_) return;
    StoreDate(TimeTo, SetupImage.Params.ObjectTimeTo, ObjectTimeWindow.To);
    SetRedrawCountdown(3);
}

void TSymbDlg::TimeAfterChange()
{
    if (filling_) return;
    StoreDate(TimeAfter, SetupImage.Params.ObjectTimeAfter, ObjectTimeWindow.After);
    SetRedrawCountdown(3);
}

void TSymbDlg::cklSelObjColorClick()
{
    if (filling_) return;
    SetupImage.Params.ObjectColourMask = ColourChecks(cklSelObjColor);
    SetRedrawCountdown(3);
}

void TSymbDlg::btnEditSymbClick()
{
    // The bar is opened before the dialog hides, so the UpdateDataControls() call made by
    // FormHide() already sees the bar on screen.
    if (OpenSymbolBar) OpenSymbolBar();
    // These are global screen coordinates, not positions inside the dialog.
    QCursor::setPos(40, 140);
    hide();
}

void TSymbDlg::btnEditLineClick()
{
    if (OpenLineBar) OpenLineBar();
    hide();
}

void TSymbDlg::btnShowClick()
{
    // There is nothing to store here, because each control has already written its change; the
    // button closes the dialog and asks for a redraw.
    hide();
    SetRedrawCountdown(1);
}

void TSymbDlg::btnHideClick()
{
    if (HideObjectBars) HideObjectBars();
    SetRedrawCountdown(1);
    hide();
}

void TSymbDlg::btnSelectClick()
{
    // Set before the list opens. The redraw below is needed as well, because the list is filled
    // during painting and would otherwise stay empty until the next paint.
    SelectObjectKind = 3;
    if (OpenObjectList) OpenObjectList();
    SetRedrawCountdown(1);
    hide();
}

void TSymbDlg::btnPrintClick()
{
    // Without a configured log folder the listing goes to "log" under the program folder.
    const std::filesystem::path file = (LogFolder.empty() ? ProgramFolder / "log" : LogFolder) / "line.txt";
    // If the listing could not be written, the editor is not opened, so no old or absent file is
    // shown as the current one.
    if (!WritePointListing(file.string())) return;
    DlgFileEditForm()->ShowFile(file, 305, 300);
}

void TSymbDlg::udSoundingChangingEx()
{
    // Setting the control to the stored value, as FormShow() and ShowSoundingPanel() do, ends
    // here, so the setting is written only after a real change. This is why the handler needs no
    // filling_ check.
    if (AutoSoundingTenths == udSounding->value()) return;
    AutoSoundingTenths = udSounding->value();
    WriteAutoSoundingSetting();
}

void TSymbDlg::ShowSoundingPanel()
{
    // isHidden() reports the panel's own state even while the dialog is closed, so a second call
    // cannot enlarge the dialog and move the buttons again.
    if (!SoundingPanel->isHidden()) return;
    // The first call takes the height from 236 to 272 and the first button row from y 140 to 176,
    // just below the panel, which ends at 170.
    setFixedSize(width(), height() + kSoundingPanelHeight);
    for (QPushButton* b : {btnEditSymb, btnEditLine, btnSelect, btnPrint, btnShow, btnHide})
        b->move(b->x(), b->y() + kSoundingPanelHeight);
    udSounding->setValue(AutoSoundingTenths);
    SoundingPanel->show();
}

void ShowSoundingControl()
{
    // With no dialog yet there is nothing to do, since the constructor checks the sounder itself.
    if (SymbDlg) SymbDlg->ShowSoundingPanel();
}

void ShowSymbolDialog()
{
    // The constructor stores the new dialog in SymbDlg, and the main window owns it as parent.
    if (!SymbDlg) new TSymbDlg(Form1);
    SymbDlg->show();
    SymbDlg->raise();
}
