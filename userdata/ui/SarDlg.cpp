/*
 * Builds a search pattern from the dialog's controls and stores it as a route or a line. The
 * up-downs hold the values as whole numbers and the read-only edits only display them. Settings()
 * gathers the controls, MakePattern() picks the start point, stores the points and then runs the
 * matching tool's finish hook, and the button handlers hide the dialog. Hiding also releases the
 * SAR button in the main window.
 */
#include "userdata/ui/SarDlg.h"

#include <QHideEvent>
#include <QLineEdit>
#include <QPushButton>

#include "chart/MapView.h"
#include "core/OwnShipPosition.h"
#include "core/ProgramClock.h"
#include "core/RedrawRequests.h"
#include "core/ui/Controls.h"
#include "core/ui/FormRegistry.h"
#include "core/ui/Unit1.h"

// Set by the first dialog constructed and cleared by that dialog's destructor, so it does not
// dangle when the parent deletes the dialog.
TSarDlg* SarDlg = nullptr;

namespace {

QLineEdit* ReadOnlyEdit(QWidget* parent, const char* name, QRect g)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setGeometry(g);
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    return e;
}

QPushButton* Button(const QString& caption, QWidget* parent, const char* name, QRect g)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setGeometry(g);
    return b;
}

}  // namespace

TSarDlg::TSarDlg(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("SarDlg");
    setWindowTitle("S. A. R.");
    QFont f("DejaVu Sans");
    f.setPixelSize(11);
    setFont(f);
    setFixedSize(300, 236);

    // The order of the captions matters: Settings() uses the item index as the pattern kind and
    // takes index 1 of the second group as the chart centre.
    rgType = new TRadioGroup("Type", this, "rgType", QRect(6, 4, 140, 82), {"Sector", "Extended square", "Parallel"});
    rgStart = new TRadioGroup("Start from", this, "rgStart", QRect(154, 4, 140, 62), {"Own position", "Chart centre"});
    rgType->SetItemIndex(0);
    rgStart->SetItemIndex(0);

    // Each row carries the addresses of the member pointers, so the loop below can create the
    // controls and store them in the members. The up-down limits are in raw steps: course 0..35
    // means 0..350 degrees, distance and width 1..100 mean 0.1..10.0 Nm.
    struct Row {
        const char* labelName;
        const char* label;
        const char* edit;
        const char* upDown;
        QLineEdit** e;
        TUpDown** ud;
        int min, max;
    } rows[] = {
        {"txCourse", "Start course", "edCourse", "udCourse", &edCourse, &udCourse, 0, 35},  // steps of 10 degrees
        {"txDistance", "Leg distance", "edDistance", "udDistanse", &edDistance, &udDistanse, 1, 100},
        {"txIterations", "Iterations", "edIterations", "udIterations", &edIterations, &udIterations, 1, 100},
        {"txWidth", "Field width", "edWidth", "udWidth", &edWidth, &udWidth, 1, 100},
    };
    int top = 94;
    for (const Row& r : rows) {
        MakeLabel(r.label, this, r.labelName, QRect(10, top + 3, 110, 18));
        *r.e = ReadOnlyEdit(this, r.edit, QRect(124, top, 80, 22));
        *r.ud = new TUpDown(this, r.upDown, QRect(204, top, 16, 22), r.min, r.max);
        top += 26;
    }
    btnRoute = Button("Route", this, "btnRoute", QRect(8, 202, 90, 26));
    btnLine = Button("Line", this, "btnLine", QRect(104, 202, 90, 26));
    btnCancel = Button("Cancel", this, "btnCancel", QRect(200, 202, 90, 26));

    // Start values: course 0, leg 0.5 Nm, 2 iterations, field 1.0 Nm.
    udCourse->SetPosition(0);
    udDistanse->SetPosition(5);
    udIterations->SetPosition(2);
    udWidth->SetPosition(10);
    // The signals are not connected yet, so the handlers are called by hand to fill the edits with
    // the start values.
    udCourseChangingEx();
    udDistanseChangingEx();
    udIterationsChangingEx();
    udWidthChangingEx();

    connect(udCourse, &TUpDown::changingEx, this, [this] { udCourseChangingEx(); });
    connect(udDistanse, &TUpDown::changingEx, this, [this] { udDistanseChangingEx(); });
    connect(udIterations, &TUpDown::changingEx, this, [this] { udIterationsChangingEx(); });
    connect(udWidth, &TUpDown::changingEx, this, [this] { udWidthChangingEx(); });
    connect(btnRoute, &QPushButton::clicked, this, [this] { btnRouteClick(); });
    connect(btnLine, &QPushButton::clicked, this, [this] { btnLineClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    // The route and line bars' OK finish the tool as after drawing by hand.
    FinishRouteTool = [] {
        // Form1 is looked up when the hook runs and not when it is set, so the dialog also works
        // without a main window. Callers may replace both hooks after construction.
        if (Form1) Form1->RtOkExecute(nullptr);
    };
    FinishLineTool = [] {
        if (Form1) Form1->LiOkExecute(nullptr);
    };
    if (!SarDlg) SarDlg = this;
    RegisterForm(this);
}

TSarDlg::~TSarDlg()
{
    if (SarDlg == this) SarDlg = nullptr;
}

TSarPatternSettings TSarDlg::Settings() const
{
    TSarPatternSettings s;
    // With no item selected the index would be negative; the first kind is used then.
    s.kind = std::max(rgType->ItemIndex(), 0);
    s.fromChartCentre = rgStart->ItemIndex() == 1;
    // One step is 10 degrees, so position 9 gives 90. The distance and width stay in tenths of a
    // nautical mile, so position 5 is 0.5 Nm.
    s.startCourse = udCourse->Position() * 10;
    s.legTenths = udDistanse->Position();
    s.iterations = udIterations->Position();
    s.widthTenths = udWidth->Position();
    return s;
}

void TSarDlg::udCourseChangingEx() { edCourse->setText(QString("%1 \u00B0").arg(udCourse->Position() * 10)); }
void TSarDlg::udDistanseChangingEx()
{
    edDistance->setText(QString::asprintf("%.1f Nm", udDistanse->Position() * 0.1));
}
void TSarDlg::udIterationsChangingEx() { edIterations->setText(QString::number(udIterations->Position())); }
void TSarDlg::udWidthChangingEx() { edWidth->setText(QString::asprintf("%.1f Nm", udWidth->Position() * 0.1)); }

int32_t TSarDlg::MakePattern(int asLine)
{
    const TSarPatternSettings pattern = Settings();
    GeoPoint start;
    if (pattern.fromChartCentre) {
        // The hook takes precedence over the main view. With neither, start keeps its default
        // value.
        if (ChartCentre) start = ChartCentre();
        else if (MainMapView) start = MainMapView->Centre;
    } else {
        start = OwnPosition ? OwnPosition() : OwnShipPos;
    }
    // The pattern is stored before the finish hook runs, because for a route the main tick loads
    // what is stored here.
    const int32_t id = StoreSarPattern(SarPatternPoints(start, pattern), asLine != 0, static_cast<uint32_t>(NowSeconds));
    if (asLine) {
        if (FinishLineTool) FinishLineTool();
        // The Symbol button is set down after the line tool has finished, then the data controls
        // are updated and a redraw is requested so that the new line appears.
        if (Form1 && Form1->SymbolBtn) Form1->SymbolBtn->SetDown(true);
        if (Form1) Form1->UpdateDataControls();
        RedrawRequest = 1;
    } else {
        // The main tick loads the stored route and starts it from its first point.
        if (FinishRouteTool) FinishRouteTool();
    }
    return id;
}

void TSarDlg::btnRouteClick()
{
    MakePattern(0);
    hide();
}

void TSarDlg::btnLineClick()
{
    MakePattern(1);
    hide();
}

void TSarDlg::btnCancelClick()
{
    // Nothing is stored here, but the route tool is still finished, in the same way as after
    // storing a route.
    hide();
    if (FinishRouteTool) FinishRouteTool();
}

void TSarDlg::FormHide()
{
    if (Form1 && Form1->btnSar) Form1->btnSar->SetDown(false);
}

void TSarDlg::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // Spontaneous hides come from the window system, for example when the window is minimised; the
    // SAR button stays down for those.
    if (!event->spontaneous()) FormHide();
}

void ShowSarDialog()
{
    // The result of new is not kept here because the constructor sets SarDlg itself. The main
    // window, as parent, owns the dialog.
    if (!SarDlg) new TSarDlg(Form1);
    SarDlg->show();
    SarDlg->raise();
}
