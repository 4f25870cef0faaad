// The position entry dialog.
#include "navinput/ui/PositionDlg.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "chart/ChartMouseModes.h"
#include "chart/ClickState.h"
#include "chart/MapView.h"
#include "chart/ui/OverlayPainters.h"
#include "core/SetupImage.h"
#include "core/ui/Controls.h"
#include "core/ui/FormRegistry.h"
#include "core/ui/Unit1.h"
#include "navinput/PositionEntry.h"
#include "userdata/ObjectWalker.h"
#include "userdata/WaypointTable.h"

// Held in the chart's normalised coordinates, y for latitude and x for longitude; FormShow turns
// them into degrees with nrm2deg.
GeoPoint EnteredPosition{};
std::function<void(ScreenPoint at)> PositionEntryChartClick;
TPositionDlg* PositionDlg = nullptr;

namespace {

QString Text(const std::string& s) { return QString::fromStdString(s); }

// A caption another dialog carries in the language in use, or its English text.
QString CaptionOf(const char* form, const char* control, const char* english)
{
    // A form that is not found, a control that is not a button and an empty caption all fall
    // through to the English text.
    if (QWidget* f = FindForm(QString::fromLatin1(form)))
        if (auto* b = f->findChild<QAbstractButton*>(QString::fromLatin1(control)); b && !b->text().isEmpty())
            return b->text();
    return QString::fromLatin1(english);
}

// The caption tells what the next press of OK will do. In esIdle it is empty, as OK then only
// moves the focus.
QString StateCaption(int32_t state)
{
    switch (state) {
    case esEdited: return CaptionOf("SarDlg", "rgStart_1", "Chart centre");
    case esPointEntry: return CaptionOf("ArpaDlg", "Save", "Save");
    case esPointAdded: return CaptionOf("TideWin", "m_btnClose", "Close");
    default: return {};
    }
}

// A point of the chart placed where the drawing tools take it: a click on the chart would now add
// a point, place or move a symbol, or start a circle or rectangle.
bool PointPlacingMode(const TForm1* form)
{
    if (SymbolPlaceMode) return true;
    if (SymbolEditMode && ObjectHitFlag) return true;
    // The object tool counts only while its bar is visible and the shape is 2 or 3; other shapes
    // do not take an entered point here.
    if (form != nullptr && form->LineBar != nullptr && form->LineBar->isVisible() && ObjectToolActive &&
        (SetupImage.Params.LineShape == 2 || SetupImage.Params.LineShape == 3))
        return true;
    if (RouteMode == kRouteModeDrawing || LineMode == 2) return true;
    // While an existing route or line is edited, a click needs a point already picked; an
    // EditPointIndex below 0 means there is none.
    return (RouteMode == kRouteModeEditing || LineMode == 3) && EditPointIndex >= 0;
}

// Runs a tool bar's OK as a press of its button.
void PressOk(TToolButton* button)
{
    if (button == nullptr) return;
    // click() toggles a checkable button, so one that is already down is raised first; otherwise
    // the click would switch it off.
    if (button->isCheckable()) button->setChecked(false);
    button->click();
}

}  // namespace

TPositionDlg::TPositionDlg(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("PositionDlg"));
    setWindowTitle(QStringLiteral("Enter position"));
    setModal(false);
    setFixedSize(236, 96);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0, 128, 128));  // teal
    setPalette(p);

    auto edit = [this](const char* name, int x, int width) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setGeometry(x, 10, width, 24);
        e->setAlignment(Qt::AlignRight);
        // The filter lets FormKeyDown take the arrow keys, which a line edit would otherwise use
        // to move its caret.
        e->installEventFilter(this);
        // textChanged also fires when the program sets the text, so a step of the up-down control
        // counts as an edit just as typing does.
        connect(e, &QLineEdit::textChanged, this, [this] { edLatDegChange(this); });
        return e;
    };
    auto upDown = [this](const char* name, int x, int min, int max) { return new TUpDown(this, name, QRect(x, 10, 14, 24), min, max); };
    auto side = [this](const char* name, int x, const char* a, const char* b) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        c->addItems({QString::fromLatin1(a), QString::fromLatin1(b)});
        c->setGeometry(x, 10, 44, 24);
        c->installEventFilter(this);
        connect(c, &QComboBox::currentIndexChanged, this, [this] { edLatDegChange(this); });
        return c;
    };
    auto dot = [this](const char* name, int x, int y) {
        auto* l = new QLabel(QStringLiteral("."), this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(x, y, 6, 24);
        return l;
    };

    edLatDeg = edit("edLatDeg", 4, 26);
    // Degrees run from 0 to their limit and carry nowhere, unlike the minutes and thousandths.
    udLatDeg = upDown("udLatDeg", 30, 0, kMaxLatDegrees);
    edLatMin = edit("edLatMin", 48, 26);
    // Minutes and thousandths step one past their ends, where the handler wraps and carries.
    udLatMin = upDown("udLatMin", 74, -1, 60);
    Label1 = dot("Label1", 90, 10);
    edLatDes = edit("edLatDes", 96, 34);
    udLatDes = upDown("udLatDes", 130, -1, 1000);
    edNS = side("edNS", 150, "N", "S");

    // The helpers place their controls at a common height; this loop and the one for longitude
    // then set the two rows at 8 and 38.
    for (QWidget* w : std::initializer_list<QWidget*>{edLatDeg, udLatDeg, edLatMin, udLatMin, Label1, edLatDes, udLatDes, edNS})
        w->move(w->x(), 8);
    edLonDeg = edit("edLonDeg", 4, 26);
    udLonDeg = upDown("udLonDeg", 30, 0, kMaxLonDegrees);
    edLonMin = edit("edLonMin", 48, 26);
    udLonMin = upDown("udLonMin", 74, -1, 60);
    Label2 = dot("Label2", 90, 38);
    edLonDes = edit("edLonDes", 96, 34);
    udLonDes = upDown("udLonDes", 130, -1, 1000);
    edEW = side("edEW", 150, "E", "W");
    for (QWidget* w : std::initializer_list<QWidget*>{edLonDeg, udLonDeg, edLonMin, udLonMin, Label2, edLonDes, udLonDes, edEW})
        w->move(w->x(), 38);

    OKBtn = new QPushButton(this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(4, 66, 190, 26);
    OKBtn->setDefault(true);
    OKBtn->setAutoDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(OKBtn); });

    connect(udLatDeg, &TUpDown::changingEx, this, [this](int v, int d) { udLatDegChangingEx(udLatDeg, v, d); });
    connect(udLatMin, &TUpDown::changingEx, this, [this](int v, int d) { udLatMinChangingEx(udLatMin, v, d); });
    connect(udLatDes, &TUpDown::changingEx, this, [this](int v, int d) { udLatDesChangingEx(udLatDes, v, d); });
    connect(udLonDeg, &TUpDown::changingEx, this, [this](int v, int d) { udLonDegChangingEx(udLonDeg, v, d); });
    connect(udLonMin, &TUpDown::changingEx, this, [this](int v, int d) { udLonMinChangingEx(udLonMin, v, d); });
    connect(udLonDes, &TUpDown::changingEx, this, [this](int v, int d) { udLonDesChangingEx(udLonDes, v, d); });

    RegisterForm(this);
    // The first dialog made becomes the global one; a later instance leaves the pointer alone.
    if (PositionDlg == nullptr) PositionDlg = this;
    // The static overlay marks the entered position while the dialog is open.
    OverlayHooks.positionDialogPoint = []() -> std::optional<GeoPoint> {
        // The hook reads the globals and captures no dialog, so it yields a point only while the
        // global dialog exists and is visible.
        if (PositionDlg != nullptr && PositionDlg->isVisible()) return EnteredPosition;
        return std::nullopt;
    };
}

TPositionDlg::~TPositionDlg()
{
    // Only the global instance clears the pointer and the hook, so destroying another dialog does
    // not take the cross from this one.
    if (PositionDlg == this) {
        PositionDlg = nullptr;
        OverlayHooks.positionDialogPoint = nullptr;
    }
}

// The order is the order of focus: latitude at 0 to 3, longitude at 4 to 7. NewFocus steps through
// these indexes.
std::array<QWidget*, 8> TPositionDlg::Fields() const
{
    return {edLatDeg, edLatMin, edLatDes, edNS, edLonDeg, edLonMin, edLonDes, edEW};
}

// The chart's static overlay carries the cross at the entered position while the dialog is open: it
// is drawn again when the dialog comes and when it goes.
void TPositionDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The fields and EnteredPosition are set before the repaint, so the cross is drawn at the new
    // centre and not at the position of the last visit.
    FormShow(this);
    if (Form1 != nullptr) Form1->RepaintChart(TChartRepaint::Overlay);
}

void TPositionDlg::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (Form1 != nullptr) Form1->RepaintChart(TChartRepaint::Overlay);
}

void TPositionDlg::SetState(int32_t state)
{
    EntryState = state;
    OKBtn->setText(StateCaption(state));
}

void TPositionDlg::ShowField(QLineEdit* field, int value, bool three)
{
    // Outside FormShow a changed text reaches edLatDegChange and puts the dialog in esEdited.
    field->setText(Text(three ? ThreeDigits(value) : TwoDigits(value)));
}

void TPositionDlg::FormShow(QObject*)
{
    // Without a map view the last entered position stays and is shown again.
    if (MainMapView != nullptr) EnteredPosition = MainMapView->Centre;
    const TDegreeParts lat = SplitDegrees(nrm2deg(EnteredPosition.y));
    const TDegreeParts lon = SplitDegrees(nrm2deg(EnteredPosition.x));
    // Every setText and setCurrentIndex below fires a change signal; the flag keeps edLatDegChange
    // from taking the filling for an edit by the user.
    filling_ = true;
    // The sign goes to the combo box: a negative latitude selects index 1, which is S, and a
    // negative longitude likewise selects W.
    edNS->setCurrentIndex(lat.negative ? 1 : 0);
    // The up-down controls get the same numbers as the texts, so that the first step starts from
    // what is shown.
    udLatDeg->SetPosition(lat.degrees);
    udLatMin->SetPosition(lat.minutes);
    udLatDes->SetPosition(lat.thousandths);
    ShowField(edLatDeg, lat.degrees, false);
    ShowField(edLatMin, lat.minutes, false);
    ShowField(edLatDes, lat.thousandths, true);
    edEW->setCurrentIndex(lon.negative ? 1 : 0);
    udLonDeg->SetPosition(lon.degrees);
    udLonMin->SetPosition(lon.minutes);
    udLonDes->SetPosition(lon.thousandths);
    ShowField(edLonDeg, lon.degrees, false);
    ShowField(edLonMin, lon.minutes, false);
    ShowField(edLonDes, lon.thousandths, true);
    filling_ = false;
    SetState(esIdle);
}

void TPositionDlg::edLatDegChange(QObject*)
{
    if (filling_) return;
    // An edit made after the position was confirmed leaves esPointEntry or esPointAdded, so the
    // next OK reads the fields again instead of placing the old point or finishing the object.
    if (EntryState != esEdited) SetState(esEdited);
}

void TPositionDlg::udLatDegChangingEx(QObject*, int NewValue, int)
{
    // Stepping below zero shows 0; the hemisphere is not switched.
    ShowField(edLatDeg, NewValue < 0 ? 0 : NewValue, false);
}

void TPositionDlg::udLonDegChangingEx(QObject*, int NewValue, int)
{
    ShowField(edLonDeg, NewValue < 0 ? 0 : NewValue, false);
}

// With last 59, a step from 59 gives 60, which becomes 0 and adds one to the next field; a step
// from 0 gives -1, which becomes 59 and takes one away. With last 999 the thousandths carry into
// the minutes in the same way.
void TPositionDlg::WrapStep(QLineEdit* field, TUpDown* own, TUpDown* next, int value, int last, bool three)
{
    if (value < 0) {
        value = last;
        next->SetPosition(next->Position() - 1);
    } else if (value > last) {
        value = 0;
        next->SetPosition(next->Position() + 1);
    }
    // The control takes the wrapped value too, so its number and the text agree.
    own->SetPosition(value);
    ShowField(field, value, three);
}

void TPositionDlg::udLatMinChangingEx(QObject*, int NewValue, int) { WrapStep(edLatMin, udLatMin, udLatDeg, NewValue, 59, false); }
void TPositionDlg::udLatDesChangingEx(QObject*, int NewValue, int) { WrapStep(edLatDes, udLatDes, udLatMin, NewValue, 999, true); }
void TPositionDlg::udLonMinChangingEx(QObject*, int NewValue, int) { WrapStep(edLonMin, udLonMin, udLonDeg, NewValue, 59, false); }
void TPositionDlg::udLonDesChangingEx(QObject*, int NewValue, int) { WrapStep(edLonDes, udLonDes, udLonMin, NewValue, 999, true); }

// One button walks through the states. esEdited reads the fields and centres the chart, going on
// to esPointEntry if a tool waits for a point; esPointEntry clicks there and goes to esPointAdded;
// esPointAdded presses the tool bar's OK and returns to esIdle.
void TPositionDlg::OKBtnClick(QObject*)
{
    TForm1* form = Form1;
    switch (EntryState) {
    case esPointAdded:
        if (form != nullptr) {
            // The bars are tested one by one, so each visible one gets its OK pressed; hidden bars
            // are left alone.
            if (form->SymbBar != nullptr && form->SymbBar->isVisible()) PressOk(form->btnSyOk);
            if (form->LineBar != nullptr && form->LineBar->isVisible()) PressOk(form->btnLiOk);
            if (form->RouteBar != nullptr && form->RouteBar->isVisible()) PressOk(form->btnRtOk);
        }
        SetState(esIdle);
        break;
    case esPointEntry: {
        if (form == nullptr || MainMapView == nullptr) break;
        ScreenPoint at;
        // A position that cannot be put on the screen places nothing and the state stays
        // esPointEntry, so OK can be pressed again.
        if (!MainMapView->GeoToScreen(form->ChartRect, EnteredPosition, &at)) break;
        if (form->CM93 != nullptr) QCursor::setPos(form->CM93->mapToGlobal(QPoint(at.x, at.y)));
        // The cursor's map and screen points are set before the click, so both already name the
        // entered position when the click handler runs.
        form->CursorMapPoint = EnteredPosition;
        CursorScreenPoint = at;
        if (PositionEntryChartClick) PositionEntryChartClick(at);
        else form->CM93MouseDown(nullptr, 0, {}, at.x, at.y);  // the left button, as a click on the chart
        SetState(esPointAdded);
        break;
    }
    case esEdited: {
        TPositionFieldTexts f;
        f.latDeg = edLatDeg->text().toStdString();
        f.latMin = edLatMin->text().toStdString();
        f.latDes = edLatDes->text().toStdString();
        f.ns = edNS->currentText().toStdString();
        f.lonDeg = edLonDeg->text().toStdString();
        f.lonMin = edLonMin->text().toStdString();
        f.lonDes = edLonDes->text().toStdString();
        f.ew = edEW->currentText().toStdString();
        // The texts are judged together as typed; no value means that at least one field or their
        // combination was refused.
        const std::optional<GeoPoint> point = EnteredMapPoint(f);
        if (!point) {
            // Refused: the first field that does not read shows selected; nothing moves.
            QLineEdit* bad = edLatDeg;
            for (QLineEdit* e : {edLatDeg, edLatMin, edLatDes, edLonDeg, edLonMin, edLonDes}) {
                // The other fields hold zeros with N and E, so a refusal of the probe can be
                // blamed on the one field under test. With minutes that do not read, only the
                // probe carrying them in latMin or lonMin fails.
                TPositionFieldTexts probe{"0", "0", "0", "N", "0", "0", "0", "E"};
                const std::string t = e->text().toStdString();
                if (e == edLatDeg) probe.latDeg = t;
                else if (e == edLatMin) probe.latMin = t;
                else if (e == edLatDes) probe.latDes = t;
                else if (e == edLonDeg) probe.lonDeg = t;
                else if (e == edLonMin) probe.lonMin = t;
                else probe.lonDes = t;
                if (!EnteredMapPoint(probe)) {
                    bad = e;
                    break;
                }
            }
            // If every field passes alone and only the combination is refused, the latitude
            // degrees are selected, as bad starts there.
            bad->setFocus();
            bad->selectAll();
            // Returning here skips the focus change at the end, which would move the user away
            // from the refused field.
            return;
        }
        // Released only once the position is accepted, so a refused entry leaves the button as it
        // was.
        if (form != nullptr && form->AutoBtn != nullptr && form->AutoBtn->Down()) form->AutoBtn->SetDown(false);
        EnteredPosition = *point;
        if (form != nullptr && MainMapView != nullptr) {
            if (MainMapView->SetCenter(&EnteredPosition)) form->RedrawChart(true);
            else form->RepaintChart(TChartRepaint::Overlay);  // the cross moves though the chart stays
            if (form->CM93 != nullptr)
                QCursor::setPos(form->CM93->mapToGlobal(QPoint(form->ChartCentrePoint.x, form->ChartCentrePoint.y)));
        }
        // With no tool waiting the state stays esEdited, and another OK centres the chart on the
        // fields again.
        if (PointPlacingMode(form)) SetState(esPointEntry);
        break;
    }
    default:
        break;
    }
    edLatDeg->setFocus();
}

void TPositionDlg::NewFocus(int step)
{
    const std::array<QWidget*, 8> fields = Fields();
    int current = -1;
    for (int i = 0; i < 8; ++i)
        if (fields[static_cast<size_t>(i)]->hasFocus()) current = i;
    // With no field focused, a step right enters at the first field and a step left goes nowhere.
    // The ends do not wrap: from 7 a step right gives 8, which is ignored.
    int target = current < 0 ? (step > 0 ? 0 : -1) : current + step;
    if (target < 0 || target > 7) return;
    fields[static_cast<size_t>(target)]->setFocus();
}

bool TPositionDlg::FormKeyDown(int key)
{
    switch (key) {
    // The arrows count as taken even at either end, so they never reach the field's caret or
    // change a combo box.
    case Qt::Key_Left: NewFocus(-1); return true;
    case Qt::Key_Right: NewFocus(1); return true;
    case Qt::Key_Escape:
    case Qt::Key_Insert:
        // Closing through the main window's button handler is preferred; without a main window the
        // dialog just hides itself.
        if (Form1 != nullptr) Form1->btnPositionClick(nullptr);
        else hide();
        return true;
    case Qt::Key_Return:
    // Taking Enter here keeps it from going on to the dialog's default button, so one key press
    // runs OK once.
    case Qt::Key_Enter: OKBtn->click(); return true;
    default: return false;
    }
}

bool TPositionDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The dialog sees the keys before its fields.
    if (event->type() == QEvent::KeyPress && FormKeyDown(static_cast<QKeyEvent*>(event)->key())) return true;
    // Keys that FormKeyDown does not take, such as digits and Backspace, go on to the field.
    return QDialog::eventFilter(watched, event);
}
