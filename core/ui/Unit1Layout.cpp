// The main window's controls, in the places and sizes of its design.
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>
#include <iterator>

#include "core/LanguageMap.h"
#include "core/SettingRanges.h"
#include "core/StartupState.h"
#include "core/ui/Controls.h"
#include "core/ui/Unit1.h"

namespace {

// Besides the bar itself, the tops of the chart and the side panel and the starting places of
// ChainPanel and F1Panel are measured from this height, so they move together. The bar's buttons
// are 26 high and have to fit inside it.
constexpr int kToolBarHeight = 30;
// The chart gives up this width at its right and the side panel takes it, so the two meet without
// a gap. The controls inside the side panel have fixed places that reach as far as 158, so a
// smaller number would cut them off.
constexpr int kSidePanelWidth = 160;
// The full height of the tools panel and the upper bound in StackSidePanel. The lowest groups of
// the Chart and Data pages end at 386, which leaves 60 for the tabs and the frame; a control
// placed lower needs a greater height here or has to be scrolled to.
constexpr int kToolDlgHeight = 446;
// Three rows of tabs and room for a few controls: on a screen too short even for this the route
// read-outs stay in front of the tools' lowest part.
constexpr int kToolDlgLeastHeight = 160;

// The makers give a control its parent, object name and place in one call. The parent owns the new
// control and deletes it with itself, so a caller may keep the plain pointer or drop it, but must
// not delete it while the parent lives. The rectangle counts from the parent's top left corner,
// not from the window's.
QCheckBox* Check(QWidget* parent, const char* name, const QString& caption, QRect g)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setGeometry(g);
    return box;
}

// Radio buttons that share a parent switch each other off, so the parent decides which buttons
// form one choice. Two independent choices on one page need a group or panel each, as with gbPres
// and gb3DDot.
QRadioButton* Radio(QWidget* parent, const char* name, const QString& caption, QRect g)
{
    auto* button = new QRadioButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(g);
    return button;
}

QPushButton* Push(QWidget* parent, const char* name, const QString& caption, QRect g)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(g);
    return button;
}

// For buttons that stand outside a tool bar. The constructor takes the object name itself, which
// is why it is not set here. Callers that leave out the last argument get a button with two
// states, so a plain push action has to pass false or use Push.
TToolButton* Speed(QWidget* parent, const char* name, const QString& caption, QRect g, bool twoState = true)
{
    auto* button = new TToolButton(caption, parent, name, twoState);
    button->setAutoRaise(false);
    button->setGeometry(g);
    return button;
}

// With items given, the first one becomes the current one as soon as it is added. Without items
// the combo starts empty with current index -1, as cmbLoran and cmbLanguage do, and code that
// reads the index has to allow for that until the list is filled.
QComboBox* Combo(QWidget* parent, const char* name, QRect g, const QStringList& items = {})
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setGeometry(g);
    combo->addItems(items);
    return combo;
}

// An edit that shows a value set through its up-down.
QLineEdit* Edit(QWidget* parent, const char* name, QRect g, const QString& text = {})
{
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    edit->setGeometry(g);
    // Typing is shut off so that the text cannot drift away from the value held by the up-down. A
    // field meant for typing has to lift this after the call, as edCross does.
    edit->setReadOnly(true);
    return edit;
}

// The up-downs, track bars and spin edits of settings take their ranges from the one table the
// load holds the settings to, so they show every value the program uses.
TUpDown* UpDown(QWidget* parent, const char* name, QRect g, TSettingRange range, QLineEdit* associate)
{
    // The edit must exist before its up-down, because its pointer is handed over here. Each caller
    // therefore makes the edit on the line before and passes that same pointer.
    return new TUpDown(parent, name, g, range.Min, range.Max, associate);
}

QGroupBox* Group(QWidget* parent, const char* name, const QString& caption, QRect g)
{
    auto* group = new QGroupBox(caption, parent);
    group->setObjectName(name);
    group->setGeometry(g);
    return group;
}

QSpinBox* Spin(QWidget* parent, const char* name, QRect g, int min, int max)
{
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setGeometry(g);
    // A new spin box stands at 0. Setting a range that leaves 0 out moves the value to the nearest
    // end, so the box starts inside its range but not necessarily at the value of the setting.
    spin->setRange(min, max);
    return spin;
}

QSpinBox* Spin(QWidget* parent, const char* name, QRect g, TSettingRange range)
{
    return Spin(parent, name, g, range.Min, range.Max);
}

// A list of settings: one item for each value its range holds.
template <TSettingRange Range, std::size_t N>
QComboBox* Choices(QWidget* parent, const char* name, QRect g, const char* const (&items)[N])
{
    // Range is a template argument rather than a function argument so that this can be checked
    // while compiling. With the lowest value at 0, the index of an item is the value of the
    // setting: the three depth units need a range of three values, where 0 is "mtr." and 2 is
    // "fath". Adding a text without widening the range, or the other way round, stops the build.
    static_assert(Range.Min == 0 && static_cast<std::size_t>(Range.Count()) == N, "one item for each value");
    QStringList texts;
    for (const char* item : items) texts << QString::fromUtf8(item);
    return Combo(parent, name, g, texts);
}

QSlider* Track(QWidget* parent, const char* name, QRect g, TSettingRange range)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(name);
    slider->setGeometry(g);
    slider->setRange(range.Min, range.Max);
    slider->setTickPosition(QSlider::TicksBelow);
    // Qt's page step is 10 by default. With 1, a click beside the handle moves the setting by a
    // single step, like an arrow key, instead of jumping over values.
    slider->setPageStep(1);
    return slider;
}

QDateEdit* Date(QWidget* parent, const char* name, QRect g)
{
    // Today's date is read once, when the control is built. Nothing here moves it on at midnight,
    // so in a program left running it stays at the day of the start until it is set again.
    auto* date = new QDateEdit(QDate::currentDate(), parent);
    date->setObjectName(name);
    date->setGeometry(g);
    date->setCalendarPopup(true);
    date->setDisplayFormat("dd.MM.yy");
    return date;
}

// Passes its arguments on to MakeLabel in that function's order, so that label lines read like
// those of the other makers: parent, name, text, place.
QLabel* Label(QWidget* parent, const char* name, const QString& text, QRect g)
{
    return MakeLabel(text, parent, name, g);
}

// A hidden holder of a picture or font used when painting.
QLabel* Holder(QWidget* parent, const char* name)
{
    QLabel* label = MakeLabel(QString(), parent, name, QRect(0, 0, 16, 16));
    // A child hidden explicitly stays hidden when its parent is shown later. Without this call the
    // holder would appear in the window's top left corner together with the window.
    label->hide();
    return label;
}

}  // namespace

// Makes the controls of the window once and stores them in the form's members; a second call would
// make a second set and leave the first in the window. The four builders do not depend on one
// another's controls, but their order sets what lies over what, since a new child comes on top of
// its older siblings. The floating panels are made along with the chart, below the side panel, and
// are therefore lifted afterwards.
void TForm1::BuildLayout()
{
    // The window's font has to be set before any control is made: the builders copy font() for
    // their smaller variants, and FitLabelFont works on labels that have taken this font over from
    // their parents. Set later, the copies would keep the old family and the fitted sizes would no
    // longer belong to the font.
    QFont f = font();
    f.setBold(true);
    f.setPointSize(8);
    setFont(f);

    // The chart first, so that everything else lies over it.
    BuildChartArea();
    BuildToolBar();
    BuildObjectBars();
    BuildSidePanel();
    // Each raise puts its panel on top of everything raised before, so the order of the list
    // counts: where panels overlap, F1Panel lies over CheckPanel and CheckPanel over CrossPanel.
    // The casts give the list one element type, which the braces need. Most of these panels are
    // still hidden here, but the stacking order is kept for when they are shown.
    for (QWidget* panel : {static_cast<QWidget*>(SlavePanel), static_cast<QWidget*>(LoranPanel),
                           static_cast<QWidget*>(pnDR), static_cast<QWidget*>(EtaPanel), static_cast<QWidget*>(ChainPanel),
                           static_cast<QWidget*>(CrossPanel), static_cast<QWidget*>(CheckPanel),
                           static_cast<QWidget*>(F1Panel)})
        panel->raise();
    // Raised last, so that no floating panel can cover the bar where they meet.
    ToolBar1->raise();
}

// Fills the bar in the order of the calls, so moving a line moves the button. Controls that are
// not tool buttons are made with the bar as parent and then handed to it by AddControl, or by
// AddAtEnd for the Hide box.
void TForm1::BuildToolBar()
{
    ToolBar1 = new TToolBar(this, "ToolBar1", Qt::Horizontal, QSize(27, 26));
    // The width is the window's width at this moment. The builders read width() and height() once,
    // so the window needs a sensible size before BuildLayout runs.
    ToolBar1->setGeometry(0, 0, width(), kToolBarHeight);
    ToolBar1->setFrameStyle(QFrame::NoFrame);
    QFont small = font();
    small.setBold(false);
    small.setPointSize(7);

    // The smaller font is set on each button because it would otherwise take over the window's
    // bold 8 points, too wide for captions such as "Approach" on a button 27 wide. The lambda
    // returns the button so that the caller can store it in its member.
    auto add = [&](const QString& caption, const char* name, bool twoState, const QString& hint) {
        TToolButton* b = ToolBar1->AddButton(caption, name, twoState);
        b->setFont(small);
        SetHint(b, hint);
        return b;
    };
    ExitBtn = add("Exit", "ExitBtn", false, "Window dialog");
    // The rectangle supplies the size of 40 by 22. DispMode and ZoomPanel also start at 0,0, so
    // they would lie on top of each other if they were not handed to the bar.
    Daylight = Combo(ToolBar1, "Daylight", QRect(0, 0, 40, 22), {"1", "2", "3", "4", "5"});
    Daylight->setMaxVisibleItems(5);
    SetHint(Daylight, "Day/Night mode");
    ToolBar1->AddControl(Daylight);
    DispMode = Combo(ToolBar1, "DispMode", QRect(0, 0, 40, 22), {"1", "2", "3", "4"});
    SetHint(DispMode, "Chart orientation");
    ToolBar1->AddControl(DispMode);
    S52Btn = add("S52", "S52Btn", true, "Chart presentation");
    Show2DBtn = add("Show2D", "Show2DBtn", true, "3D Relief chart background");
    Show3DBtn = add("Show3D", "Show3DBtn", true, "Extra chart Window");
    WeatherBtn = add("WeatherBtn", "WeatherBtn", true, {});
    RadarBtn = add("RadarBtn", "RadarBtn", true, {});
    ZoomInBtn = add("ZoomIn", "ZoomInBtn", false, "Zoom in");
    // The text is a sample scale that fills the panel until the real one is written. Its font is
    // set apart from the buttons' small one, at bold 10 points, so that the scale can be read from
    // a distance.
    ZoomPanel = new TPanel(ToolBar1, "ZoomPanel", QRect(0, 0, 66, 26), "1:30000");
    ZoomPanel->SetBevelLowered();
    QFont zoomFont = font();
    zoomFont.setBold(true);
    zoomFont.setPointSize(10);
    ZoomPanel->setFont(zoomFont);
    SetHint(ZoomPanel, "Displayed scale");
    ToolBar1->AddControl(ZoomPanel);
    ZoomOutBtn = add("ZoomOut", "ZoomOutBtn", false, "Zoom out");
    LevelButtons = new TButtonGroupAllUp(this);
    Wbtn = add("Global", "Wbtn", true, "Global");
    Abtn = add("World", "Abtn", true, "Zone");
    Bbtn = add("Overview", "Bbtn", true, "Overview");
    Cbtn = add("Crossing", "Cbtn", true, "General");
    Dbtn = add("Coastal", "Dbtn", true, "Coastal");
    Ebtn = add("Approach", "Ebtn", true, "Approach");
    Fbtn = add("Harbour", "Fbtn", true, "Harbour");
    Gbtn = add("Plan", "Gbtn", true, "Berthing");
    // The buttons join the group from the widest chart level to the most detailed one, Wbtn first
    // and Gbtn eighth, the same order as on the bar. AutoBtn stays out of the group, so its state
    // does not depend on which level is pressed.
    for (TToolButton* b : {Wbtn, Abtn, Bbtn, Cbtn, Dbtn, Ebtn, Fbtn, Gbtn}) LevelButtons->Add(b);
    AutoBtn = add("Auto", "AutoBtn", true, "Auto");
    // Starts disabled; the code that makes automatic levels possible has to enable it.
    AutoBtn->setEnabled(false);
    QueryBtn = add("Query", "QueryBtn", true, "Query at cursor position");
    BearingBtn = add("Bearing", "BearingBtn", true, "Bearing");
    Arpa1Btn = add("Arpa1", "Arpa1Btn", true, "Show arpa targets");
    Arpa2Btn = add("Arpa2", "Arpa2Btn", true, "Targets from alternative arpa radar");
    AisBtn = add("Ais", "AisBtn", true, {});
    EventMarkBtn = add("EventMark", "EventMarkBtn", false, "Event mark or MOB");
    RouteBtn = add("Route", "RouteBtn", true, "Routes");
    TrackBtn = add("Track", "TrackBtn", true, "Tracks");
    SymbolBtn = add("Symbol", "SymbolBtn", true, "Own symbols");
    ToolBtn = add("Tools", "ToolBtn", true, "Tools dialog");
    ToolButton2 = ToolBar1->AddSeparator("ToolButton2");
    ckHide = Check(ToolBar1, "ckHide", "Hide", QRect(0, 0, 56, 20));
    ToolBar1->AddAtEnd(ckHide);
    ToolBar1->hide();  // shown by the start-up sequence
}

// Builds the vertical bars for symbols, lines and routes and the picker of symbol pictures, all
// hidden at first. Places on a bar are counted from 0 in the order of the calls, and a separator
// takes a place too, so inserting or removing one shifts the numbers of everything after it. The
// numbers in the comments below and the heights of the bars both rest on that count.
void TForm1::BuildObjectBars()
{
    const QSize button(30, 24);
    QFont small = font();
    small.setBold(false);
    small.setPointSize(6);
    auto bar = [&](const char* name) {
        auto* b = new TToolBar(this, name, Qt::Vertical, button);
        b->setFrameStyle(QFrame::Panel | QFrame::Raised);
        b->hide();
        return b;
    };
    auto add = [&](TToolBar* b, const QString& caption, const char* name, bool twoState = true) {
        TToolButton* t = b->AddButton(caption, name, twoState);
        t->setFont(small);
        return t;
    };
    // Both the symbol bar and the line bar run through this list, so the two offer the same
    // colours in the same order. The full word goes into the object name, as in "btnSyRed", and
    // its first three letters become the caption, as in "Mag". Changing the order changes the
    // place of a colour: Red is 24 on the symbol bar and 11 on the line bar.
    static const char* const kColours[] = {"Red", "Blue", "Green", "Yellow", "Magenta", "Black"};

    // Symbol bar: buttons 0..4 the tools, 5..21 the symbols, 24..29 the colours.
    SymbBar = bar("SymbBar");
    // Thirty places: 5 tools, 17 symbols, 2 separators and 6 colours. At 24 each, with 4 for the
    // frame, that makes 724. A further button needs the count raised, or the last one falls
    // outside the bar.
    SymbBar->resize(32, 30 * button.height() + 4);
    btnSyOk = add(SymbBar, "OK", "btnSyOk");
    btnSyDraw = add(SymbBar, "Draw", "btnSyDraw");
    btnSyEdit = add(SymbBar, "Edit", "btnSyEdit");
    btnSyDel = add(SymbBar, "Del", "btnSyDel");
    SymbSelBtn = add(SymbBar, "Pick", "SymbSelBtn");
    // The pointer is local, but the form is passed as parent, so the group lives on after this
    // method. Symbols and colours have separate groups, which lets one of each be down at the same
    // time.
    auto* symbols = new TButtonGroupAllUp(this);
    for (int i = 0; i < 17; ++i) {
        // The object name and caption count from 1, while the array, ImageIndex and Tag count from
        // 0. For i = 0 this gives "SyBtn1" with picture 0 at place 5 of the bar, and for i = 16
        // "SyBtn17" with picture 16 at place 21. The name is kept in a local variable so that
        // constData() points to living memory during the call.
        const QByteArray name = "SyBtn" + QByteArray::number(i + 1);
        SyBtn[i] = add(SymbBar, QString::number(i + 1), name.constData());
        SyBtn[i]->ImageIndex = i;
        SyBtn[i]->setProperty("Tag", i);
        symbols->Add(SyBtn[i]);
    }
    // The two separators fill places 22 and 23, which is what brings the first colour to 24.
    SymbBar->AddSeparator();
    SymbBar->AddSeparator();
    auto* symbolColours = new TButtonGroupAllUp(this);
    for (const char* colour : kColours) {
        const QByteArray name = QByteArray("btnSy") + colour;
        symbolColours->Add(add(SymbBar, QString(colour).left(3), name.constData()));
    }

    // The symbol picker: the fifty symbol pictures.
    SymbSelection = new TToolBar(this, "SymbSelection", Qt::Vertical, button);
    SymbSelection->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // Five columns of 30 and ten rows of 24, with a frame of 2 on each side: 154 by 244.
    SymbSelection->resize(5 * button.width() + 4, 10 * button.height() + 4);
    for (int i = 0; i < 50; ++i) {
        // These buttons are made directly as children of the picker instead of through AddButton,
        // because they need a grid rather than one column. They get no object name; ImageIndex
        // tells them apart.
        auto* t = new TToolButton(QString::number(i), SymbSelection, nullptr);
        t->setFont(small);
        t->ImageIndex = i;
        // The remainder gives the column and the quotient the row. Button 7 is in column 2 of row
        // 1, at 62,26. Button 49 is in column 4 of row 9, at 122,218, and ends at 152,242, just
        // inside the frame.
        t->setGeometry(2 + (i % 5) * button.width(), 2 + (i / 5) * button.height(), button.width(), button.height());
    }
    SymbSelection->hide();

    // Line bar: buttons 0..4 the tools, 6..9 the shapes, 11..16 the colours.
    LineBar = bar("LineBar");
    // Seventeen places: 5 tools, a separator at 5, 4 shapes, a separator at 10 and 6 colours. At
    // 24 each, with 4 for the frame, that makes 412.
    LineBar->resize(32, 17 * button.height() + 4);
    btnLiOk = add(LineBar, "OK", "btnLiOk");
    btnLiDraw = add(LineBar, "Draw", "btnLiDraw");
    btnLiEdit = add(LineBar, "Edit", "btnLiEdit");
    btnLiDel = add(LineBar, "Del", "btnLiDel");
    btnLiList = add(LineBar, "List", "btnLiList");
    LineBar->AddSeparator();
    // Shapes and colours are two groups, so choosing a colour leaves the chosen shape down.
    auto* shapes = new TButtonGroupAllUp(this);
    btnLine = add(LineBar, "Line", "btnLine");
    btnPoly = add(LineBar, "Area", "btnPoly");
    btnCircle = add(LineBar, "Circ", "btnCircle");
    btnRect = add(LineBar, "Rect", "btnRect");
    for (TToolButton* t : {btnLine, btnPoly, btnCircle, btnRect}) shapes->Add(t);
    LineBar->AddSeparator();
    auto* lineColours = new TButtonGroupAllUp(this);
    for (const char* colour : kColours) {
        const QByteArray name = QByteArray("btnLi") + colour;
        lineColours->Add(add(LineBar, QString(colour).left(3), name.constData()));
    }

    RouteBar = bar("RouteBar");
    // Eleven buttons and no separator: 11 times 24 and 4 for the frame make 268.
    RouteBar->resize(32, 11 * button.height() + 4);
    btnRtOk = add(RouteBar, "OK", "btnRtOk");
    btnDrawRt = add(RouteBar, "Draw", "btnDrawRt");
    btnChangeRt = add(RouteBar, "Edit", "btnChangeRt");
    btnPickRt = add(RouteBar, "Pick", "btnPickRt");
    btnAddRt = add(RouteBar, "Add", "btnAddRt");
    btnDelRt = add(RouteBar, "Del", "btnDelRt");
    // Copy, Calc, Print and SAR pass false for twoState, since they start an action. The other
    // buttons of this bar keep their state after a click.
    btnCopyRt = add(RouteBar, "Copy", "btnCopyRt", false);
    btnCalcRt = add(RouteBar, "Calc", "btnCalcRt", false);
    btnPrintRt = add(RouteBar, "Print", "btnPrintRt", false);
    btnListRt = add(RouteBar, "List", "btnListRt");
    btnSar = add(RouteBar, "SAR", "btnSar", false);
}

// Makes the chart's paint box and the panels that float over it. The panels are children of the
// window and not of the paint box, so their places count from the window and they keep their own
// stacking order. They stay hidden until something asks for them.
void TForm1::BuildChartArea()
{
    // In a window of 1024 by 768 the chart gets 864 by 738, starting below the tool bar. MainPanel
    // then begins at x = 864 with the same top and height, so a change to one formula needs the
    // matching change in BuildSidePanel.
    CM93 = new TPaintBox(this, "CM93", QRect(0, kToolBarHeight, width() - kSidePanelWidth, height() - kToolBarHeight));

    // The controls have the same places and sizes as those of CursPanel in the side panel, with a
    // 2 after the name. To keep the two read-outs alike, move a control in both.
    SlavePanel = new TPanel(this, "SlavePanel", QRect(0, 0, kSidePanelWidth, 90));
    txCursor2 = Label(SlavePanel, "txCursor2", "Cursor", QRect(4, 2, 152, 16));
    txCursLat2 = Label(SlavePanel, "txCursLat2", QString(), QRect(4, 18, 152, 16));
    txCursLon2 = Label(SlavePanel, "txCursLon2", QString(), QRect(4, 34, 152, 16));
    Label8 = Label(SlavePanel, "Label8", "EBL:", QRect(4, 50, 30, 16));
    txCursEBL2 = Label(SlavePanel, "txCursEBL2", QString(), QRect(36, 50, 56, 16));
    txCursVRM2 = Label(SlavePanel, "txCursVRM2", QString(), QRect(94, 50, 62, 16));
    txCurs3D2 = Label(SlavePanel, "txCurs3D2", QString(), QRect(4, 68, 90, 16));
    btnPosition2 = Speed(SlavePanel, "btnPosition2", "Pos.", QRect(96, 66, 30, 20));
    btnBearNm2 = Push(SlavePanel, "btnBearNm2", "Nm", QRect(128, 66, 28, 20));
    SlavePanel->hide();

    LoranPanel = new TPanel(this, "LoranPanel", QRect(0, 0, kSidePanelWidth, 89));
    // Addresses of the members, so that the loop can store the labels it makes in them. The five
    // arrays run in step, and the member numbers start at 2: i = 0 fills txLn2 and txLnVal2 with
    // caption "W:". The rows lie 21 apart at 3, 24, 45 and 66, and the last ends at 84 within the
    // panel's 89.
    QLabel** names[] = {&txLn2, &txLn3, &txLn4, &txLn5};
    QLabel** values[] = {&txLnVal2, &txLnVal3, &txLnVal4, &txLnVal5};
    static const char* const kLnNames[] = {"txLn2", "txLn3", "txLn4", "txLn5"};
    static const char* const kLnValues[] = {"txLnVal2", "txLnVal3", "txLnVal4", "txLnVal5"};
    static const char* const kLnCaptions[] = {"W:", "X:", "Y:", "Z:"};
    for (int i = 0; i < 4; ++i) {
        *names[i] = Label(LoranPanel, kLnNames[i], kLnCaptions[i], QRect(4, 3 + i * 21, 20, 18));
        *values[i] = Label(LoranPanel, kLnValues[i], QString(), QRect(26, 3 + i * 21, 130, 18));
    }
    LoranPanel->hide();

    pnDR = new TPanel(this, "pnDR", QRect(0, 0, 120, 50));
    Label5 = Label(pnDR, "Label5", "SOG:", QRect(4, 5, 44, 16));
    csDRspd = Spin(pnDR, "csDRspd", QRect(50, 2, 66, 21), 0, 100);
    Label6 = Label(pnDR, "Label6", "COG:", QRect(4, 28, 44, 16));
    // One past each end, so that a step over 359 or below 0 can wrap the course round.
    csDRcrs = Spin(pnDR, "csDRcrs", QRect(50, 25, 66, 21), -1, 360);
    pnDR->hide();

    EtaPanel = new TPanel(this, "EtaPanel", QRect(0, 0, 120, 24));
    Label4 = Label(EtaPanel, "Label4", "ETA", QRect(4, 4, 34, 16));
    // The dashes stand for a time not yet known and show how much room a time needs.
    txEtaEta = Label(EtaPanel, "txEtaEta", "--:--", QRect(40, 4, 76, 16));
    EtaPanel->hide();

    ChainPanel = new TPanel(this, "ChainPanel", QRect(200, kToolBarHeight + 40, 300, 54));
    cmbLoran = Combo(ChainPanel, "cmbLoran", QRect(4, 4, 240, 21));
    btnChainOk = Push(ChainPanel, "btnChainOk", "OK", QRect(248, 4, 48, 21));
    Label1 = Label(ChainPanel, "Label1", "corr x 0.01", QRect(4, 32, 76, 16));
    // The three corrections share one range and count in hundredths, as the label before them
    // says: a 5 in the box means 0.05.
    csRedCorr = Spin(ChainPanel, "csRedCorr", QRect(82, 29, 70, 21), SettingRange::DeccaCorrection);
    csGreenCorr = Spin(ChainPanel, "csGreenCorr", QRect(154, 29, 70, 21), SettingRange::DeccaCorrection);
    csPurpleCorr = Spin(ChainPanel, "csPurpleCorr", QRect(226, 29, 70, 21), SettingRange::DeccaCorrection);
    ChainPanel->hide();

    // Placed from the bottom edge: its top is 60 above it and it is 28 high, which leaves 32 free
    // below.
    CrossPanel = new TPanel(this, "CrossPanel", QRect(200, height() - 60, 240, 28));
    edCross = Edit(CrossPanel, "edCross", QRect(2, 2, 236, 24));
    edCross->setReadOnly(false);  // the bearing of a cross bearing is typed here
    CrossPanel->hide();

    CheckPanel = new TPanel(this, "CheckPanel", QRect(0, 0, 248, 48), "Wait while checking data !");
    CheckPanel->hide();

    F1Panel = new TPanel(this, "F1Panel", QRect(100, kToolBarHeight + 20, 430, 700));
    gbF1 = Group(F1Panel, "gbF1", "Keyboard", QRect(4, 2, 422, 694));
    F1Text = new QListWidget(gbF1);
    F1Text->setObjectName("F1Text");
    F1Text->setGeometry(6, 18, 410, 670);
    // The position of a line in this list is its row in the help. Eleven empty lines come first,
    // so F1 is row 11, F5 row 15 and F12 row 22. An empty string still takes up a row and cannot
    // be dropped as mere spacing without moving the rest.
    static const char* const kF1Lines[] = {
        "", "", "", "", "", "", "", "", "", "", "",
        "F1   Keyboard help", "F2", "F3   Place name database", "F4   Start/stop track recording",
        "F5   Store depth at ship position", "F6   Start/stop flag symbols", "F7   Start/stop flags and track",
        "F8   Last used symbol and colour", "F9   Symbol +", "F10  Symbol Y", "F11  Symbol X", "F12  Man overboard",
        "", "W A O C K E H P   Chart levels", "S   Simulated position without navigation data",
        "T   Change the colour of the wake line", "X   Change the storing of soundings", "",
        "Arrow keys   Move the chart", "PgUp / PgDn   Zoom out / in at the same level",
        "- / +   Zoom out / in to the automatic level", "Home   Ship in the chart automatically",
        "Ins   Cursor and chart to a given position", "Enter   Left mouse button at the cursor",
        "*   Day / night screen", "Esc   Alarm off", "Space   Alarm off", "In dialogs", "", "the standard keys apply"};
    // Adding or removing a line without changing kF1TextItemCount stops the build, which keeps the
    // list and code that relies on that number of rows together.
    static_assert(std::size(kF1Lines) == kF1TextItemCount);
    for (const char* line : kF1Lines) F1Text->addItem(QString::fromLatin1(line));
    F1Panel->hide();

    imgRed = Holder(this, "imgRed");
    imgBlue = Holder(this, "imgBlue");
    imgGreen = Holder(this, "imgGreen");
    imgYellow = Holder(this, "imgYellow");
    imgMagenta = Holder(this, "imgMagenta");
    imgBlack = Holder(this, "imgBlack");
    imgOrange = Holder(this, "imgOrange");
    txText = Holder(this, "txText");
    IdPic = Holder(this, "IdPic");
}

// Makes the read-outs, the mini chart, the route panel, the notice line and the tools panel. Many
// of them are given y = 0 here, which is no real place: the rectangle supplies x, width and
// height, and StackSidePanel works out y from what is showing. The tools panel comes last among
// the children because StackSidePanel takes its existence as the sign that the others are there.
void TForm1::BuildSidePanel()
{
    const int w = kSidePanelWidth;
    MainPanel = new TPanel(this, "MainPanel", QRect(width() - w, kToolBarHeight, w, height() - kToolBarHeight));
    ckHide2 = Check(MainPanel, "ckHide2", "Hide", QRect(4, 2, 50, 18));
    TimeLabel = Label(MainPanel, "TimeLabel", "00.00.00  00:00", QRect(56, 2, 100, 18));
    Bevel1 = new TBevel(MainPanel, "Bevel1", QRect(0, 0, w, 3));

    GpsPanel = new TPanel(MainPanel, "GpsPanel", QRect(0, 0, w, 100));
    SetHint(GpsPanel, "GPS and sensor data");
    txGPS = Label(GpsPanel, "txGPS", "GPS", QRect(4, 2, 74, 16));
    txSats = Label(GpsPanel, "txSats", QString(), QRect(80, 2, 76, 16));
    txLat = Label(GpsPanel, "txLat", QString(), QRect(4, 18, 152, 16));
    txLon = Label(GpsPanel, "txLon", QString(), QRect(4, 34, 152, 16));
    Label20 = Label(GpsPanel, "Label20", "COG:", QRect(4, 52, 34, 16));
    txCOG = Label(GpsPanel, "txCOG", QString(), QRect(38, 52, 42, 16));
    Label22 = Label(GpsPanel, "Label22", "HDT:", QRect(82, 52, 34, 16));
    txHDT = Label(GpsPanel, "txHDT", QString(), QRect(116, 52, 40, 16));
    Label24 = Label(GpsPanel, "Label24", "SOG:", QRect(4, 68, 34, 16));
    txSOG = Label(GpsPanel, "txSOG", QString(), QRect(38, 68, 42, 16));
    Label26 = Label(GpsPanel, "Label26", "STW:", QRect(82, 68, 34, 16));
    txSTW = Label(GpsPanel, "txSTW", QString(), QRect(116, 68, 40, 16));
    // The read-outs share one size, the one at which a course with its degree sign fits.
    const QString degree = QString::fromUtf8("\u00B0");
    for (QLabel* readout : {txCOG, txHDT, txSOG, txSTW}) FitLabelFont(readout, {"000.0 " + degree, "---    "});
    // This has to follow the loop above. txCOG must already have its fitted font before it can be
    // copied, and a fit made afterwards would give the three their separate sizes again.
    for (QLabel* readout : {txSOG, txSTW, txHDT}) readout->setFont(txCOG->font());
    // The font is chosen once, from samples of the longest texts expected, and not again with each
    // new value, so the read-out does not change size while running. A new text longer than the
    // samples has to be added to them.
    FitLabelFont(txSats, {"missing", "99 sats"});
    FitLabelFont(txLat, {" 00" + degree + " 00.000' N"});
    FitLabelFont(txLon, {"000" + degree + " 00.000' W"});
    Label14 = Label(GpsPanel, "Label14", QString(), QRect(4, 84, 74, 14));
    Label19 = Label(GpsPanel, "Label19", QString(), QRect(82, 84, 74, 14));
    Bevel2 = new TBevel(MainPanel, "Bevel2", QRect(0, 0, w, 3));

    CursPanel = new TPanel(MainPanel, "CursPanel", QRect(0, 0, w, 90));
    txCursor = Label(CursPanel, "txCursor", "Cursor", QRect(4, 2, 152, 16));
    txCursLat = Label(CursPanel, "txCursLat", QString(), QRect(4, 18, 152, 16));
    txCursLon = Label(CursPanel, "txCursLon", QString(), QRect(4, 34, 152, 16));
    Label10 = Label(CursPanel, "Label10", "EBL:", QRect(4, 50, 30, 16));
    txCursEBL = Label(CursPanel, "txCursEBL", QString(), QRect(36, 50, 56, 16));
    txCursVRM = Label(CursPanel, "txCursVRM", QString(), QRect(94, 50, 62, 16));
    txCurs3D = Label(CursPanel, "txCurs3D", QString(), QRect(4, 68, 90, 16));
    btnPosition = Speed(CursPanel, "btnPosition", "Pos.", QRect(96, 66, 30, 20));
    btnBearNm = Push(CursPanel, "btnBearNm", "Nm", QRect(128, 66, 28, 20));
    Bevel5 = new TBevel(MainPanel, "Bevel5", QRect(0, 0, w, 3));

    // A panel that comes and goes has its own bevel, and the two are hidden and shown as a pair.
    // Together they take 25 in the stack, 22 and 3; a bevel left showing alone would still take
    // its 3 and draw a line under nothing.
    WindPanel = new TPanel(MainPanel, "WindPanel", QRect(0, 0, w, 22));
    Label9 = Label(WindPanel, "Label9", "Wind:", QRect(4, 3, 40, 16));
    txWndSpd = Label(WindPanel, "txWndSpd", QString(), QRect(44, 3, 40, 16));
    txWndDir = Label(WindPanel, "txWndDir", QString(), QRect(86, 3, 40, 16));
    Label25 = Label(WindPanel, "Label25", "m/s", QRect(128, 3, 28, 16));
    WindPanel->hide();
    WindBevel = new TBevel(MainPanel, "WindBevel", QRect(0, 0, w, 3));
    WindBevel->hide();

    DepthPanel = new TPanel(MainPanel, "DepthPanel", QRect(0, 0, w, 26));
    Label27 = Label(DepthPanel, "Label27", "DPT:", QRect(4, 5, 32, 16));
    txDpt = Label(DepthPanel, "txDpt", QString(), QRect(36, 5, 36, 16));
    DepthLabel = Label(DepthPanel, "DepthLabel", "mtr.", QRect(72, 5, 28, 16));
    btnTide = Speed(DepthPanel, "btnTide", "Tide", QRect(100, 3, 54, 20));
    // Has exactly the place of btnTide. Being the newer of the two it lies on top, so the Tide
    // button can be seen and clicked only while this combo is hidden.
    cmbDepthSave = Combo(DepthPanel, "cmbDepthSave", QRect(100, 3, 54, 20), {"off", "voy", "fld", "max"});
    DepthPanel->hide();
    DepthBevel = new TBevel(MainPanel, "DepthBevel", QRect(0, 0, w, 3));
    DepthBevel->hide();

    TrackPanel = new TPanel(MainPanel, "TrackPanel", QRect(0, 0, w, 26));
    Label29 = Label(TrackPanel, "Label29", "TRK:", QRect(4, 5, 32, 16));
    txTrack = Label(TrackPanel, "txTrack", QString(), QRect(36, 5, 50, 16));
    Label30 = Label(TrackPanel, "Label30", "Nm", QRect(86, 5, 22, 16));
    btnTrack = Speed(TrackPanel, "btnTrack", "Start", QRect(108, 3, 48, 20));
    TrackBevel = new TBevel(MainPanel, "TrackBevel", QRect(0, 0, w, 3));

    CM93mini = new TPaintBox(MainPanel, "CM93mini", QRect(2, 0, 155, 200));
    pnMiniAuto = new TPanel(MainPanel, "pnMiniAuto", QRect(0, 0, w, 26));
    btnMiniAuto = Speed(pnMiniAuto, "btnMiniAuto", "Auto", QRect(2, 3, 50, 20));
    SetHint(btnMiniAuto, "AntiGrounding");
    // Starts disabled, and the speed edit and its up-down beside it start hidden. Those two belong
    // together and need to be shown together.
    btnMiniAuto->setEnabled(false);
    edMiniSpeed = Edit(pnMiniAuto, "edMiniSpeed", QRect(56, 3, 30, 20));
    udMiniSpeed = UpDown(pnMiniAuto, "udMiniSpeed", QRect(86, 3, 16, 20), SettingRange::MiniChartSpeed, edMiniSpeed);
    edMiniSpeed->hide();
    udMiniSpeed->hide();

    // Unlike the read-outs above, this panel is placed from the bottom, on top of the notice line.
    // Its height of 204 is taken from the room for the tools panel when it is shown, so a taller
    // panel here means shorter tools.
    WpPanel = new TPanel(MainPanel, "WpPanel", QRect(0, 0, w, 204));
    paintXTE = new TPaintBox(WpPanel, "paintXTE", QRect(2, 2, 156, 20));
    PaintCrs = new TPaintBox(WpPanel, "PaintCrs", QRect(2, 24, 45, 45));
    Label2 = Label(WpPanel, "Label2", "XTE", QRect(52, 26, 34, 16));
    txXTE = Label(WpPanel, "txXTE", QString(), QRect(88, 26, 68, 16));
    Label3 = Label(WpPanel, "Label3", "Dev.", QRect(52, 46, 34, 16));
    txDev = Label(WpPanel, "txDev", QString(), QRect(88, 46, 68, 16));
    Bevel3 = new TBevel(WpPanel, "Bevel3", QRect(0, 70, w, 3));
    boxETA = Group(WpPanel, "boxETA", "To WP", QRect(2, 74, 156, 60));
    pnETA = new TPanel(boxETA, "pnETA", QRect(4, 16, 148, 40));
    txWpEta = Label(pnETA, "txWpEta", QString(), QRect(2, 2, 50, 16));
    txETA = Label(pnETA, "txETA", QString(), QRect(54, 2, 90, 16));
    txDTG = Label(pnETA, "txDTG", QString(), QRect(2, 20, 50, 16));
    txDTGend = Label(pnETA, "txDTGend", QString(), QRect(54, 20, 60, 16));
    txEtaNm = Label(pnETA, "txEtaNm", "Nm", QRect(116, 20, 30, 16));
    boxCTS = Group(WpPanel, "boxCTS", "Next WP 16 ", QRect(2, 136, 156, 64));
    Label11 = Label(boxCTS, "Label11", "CTS:", QRect(4, 16, 34, 15));
    txCTS = Label(boxCTS, "txCTS", QString(), QRect(40, 16, 54, 15));
    txCTS2 = Label(boxCTS, "txCTS2", QString(), QRect(96, 16, 56, 15));
    Label7 = Label(boxCTS, "Label7", "DTG:", QRect(4, 31, 34, 15));
    txDTGwp = Label(boxCTS, "txDTGwp", QString(), QRect(40, 31, 70, 15));
    txDTGnm = Label(boxCTS, "txDTGnm", "Nm", QRect(112, 31, 40, 15));
    Label13 = Label(boxCTS, "Label13", "TTG:", QRect(4, 46, 34, 15));
    txTTG = Label(boxCTS, "txTTG", QString(), QRect(40, 46, 112, 15));
    Bevel7 = new TBevel(WpPanel, "Bevel7", QRect(0, 201, w, 3));
    WpPanel->hide();

    Notice = Label(MainPanel, "Notice", QString(), QRect(0, 0, w, 64));
    Notice->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Notice->setWordWrap(true);
    Notice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A label does not paint its background by default. StackSidePanel lifts this one over its
    // neighbours, and without the fill whatever lies beneath would show through the text.
    Notice->setAutoFillBackground(true);
    SetHint(Notice, "Help / message area");

    ToolDlg = new TPageControl(MainPanel, "ToolDlg", QRect(0, 0, w, kToolDlgHeight));
    // Needs ToolDlg, to which it adds the pages, so it cannot be called any earlier.
    BuildToolPages();
    ToolDlg->hide();

    // The stack of the side panel follows the read-outs that come and go.
    for (QWidget* item : MainPanel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        item->installEventFilter(this);
    // The first layout, which turns the y = 0 places into real ones. The event filter above was
    // put on the direct children that exist at this point; a panel added to MainPanel later needs
    // its own filter to be followed.
    StackSidePanel();
}

// Builds the seven pages of the tools panel from left to right in the order of the AddPage calls.
// The places on a page count from the page's own corner, and those inside a group from the group's
// corner. Apart from a few fixed starting choices, the controls get their ranges and texts here
// but not the values of the settings.
void TForm1::BuildToolPages()
{
    const int pw = 154;  // page width inside the frame
    (void)pw;

    // --- Setup -----------------------------------------------------------------------------
    TabSetup = ToolDlg->AddPage("Setup", "TabSetup");
    // Stands for the page being built and is pointed at the next one at the head of each section.
    // A control made before that line would land on the page before.
    QWidget* p = TabSetup;
    txVer = Label(p, "txVer", "Marivo ver. 3.5.1.43", QRect(4, 4, 146, 16));
    txLanguage = Label(p, "txLanguage", "Language", QRect(4, 26, 62, 16));
    cmbLanguage = Combo(p, "cmbLanguage", QRect(68, 24, 82, 21));
    txMonitor = Label(p, "txMonitor", "Screen size", QRect(4, 50, 80, 16));
    edMonitor = Edit(p, "edMonitor", QRect(86, 48, 46, 21));
    udMonitor = UpDown(p, "udMonitor", QRect(132, 48, 16, 21), SettingRange::MonitorSize, edMonitor);
    cmbSetup = Combo(p, "cmbSetup", QRect(4, 74, 146, 21),
                     {"System setup:", "NMEA data ports", "Own ship and sensors", "CM93/3 database",
                      "C-Map online chart update"});
    // Entry 0 is a heading and not a choice. The real entries start at 1 with "NMEA data ports"
    // and end at 4 with "C-Map online chart update", so a handler has to treat 0 as nothing
    // chosen.
    cmbSetup->setCurrentIndex(0);
    cbSetupAlarm = Group(p, "cbSetupAlarm", "Alarm", QRect(4, 100, 146, 110));
    ckAlarmGps = Check(cbSetupAlarm, "ckAlarmGps", "Missing nav. input", QRect(6, 16, 136, 18));
    ckAlarmWp = Check(cbSetupAlarm, "ckAlarmWp", "New WP / CTS", QRect(6, 34, 136, 18));
    ckAlarmXte = Check(cbSetupAlarm, "ckAlarmXte", "Route deviation", QRect(6, 52, 136, 18));
    ckAlarmSafety = Check(cbSetupAlarm, "ckAlarmSafety", "Anti Grounding", QRect(6, 70, 136, 18));
    ckAlarmWarning = Check(cbSetupAlarm, "ckAlarmWarning", "Warning", QRect(6, 88, 136, 18));
    ckHints = Check(p, "ckHints", "Show hints", QRect(4, 216, 146, 18));
    ckLoranPos = Check(p, "ckLoranPos", "Loran-C position", QRect(4, 234, 146, 18));
    ckDeccaPos = Check(p, "ckDeccaPos", "Decca position", QRect(4, 252, 146, 18));
    ckRouteLeg = Check(p, "ckRouteLeg", "Show route legs", QRect(4, 270, 146, 18));
    ckScreenKeyb = Check(p, "ckScreenKeyb", "Screen keyboard", QRect(4, 288, 146, 18));
    ckAltNight = Check(p, "ckAltNight", "Alt. night colours", QRect(4, 306, 146, 18));

    // --- Chart -----------------------------------------------------------------------------
    TabChart = ToolDlg->AddPage("Chart", "TabChart");
    p = TabChart;
    // Makes one line of label, edit and up-down and stores the three in the members passed by
    // reference. The edit is stored before the up-down is made, because the up-down takes it as
    // its partner. The label sits 2 lower to line up with the text in the edit. p is captured by
    // reference too, so the line lands on whichever page p points to at the time of the call.
    auto row = [&](QLabel*& label, const char* labelName, const QString& text, QLineEdit*& edit, const char* editName,
                   TUpDown*& ud, const char* udName, int y, TSettingRange range) {
        label = Label(p, labelName, text, QRect(4, y + 2, 80, 16));
        edit = Edit(p, editName, QRect(86, y, 46, 21));
        ud = UpDown(p, udName, QRect(132, y, 16, 21), range, edit);
    };
    // The four lines lie 24 apart, at 4, 28, 52 and 76, and the depth unit follows at 100. A line
    // added between them means moving everything below.
    row(txResolution, "txResolution", "Text", edResolution, "edResolution", udResolution, "udResolution", 4,
        SettingRange::ChartResolution);
    row(txShallow, "txShallow", "Shallow", edShallowCont, "edShallowCont", udShallowCont, "udShallowCont", 28,
        SettingRange::ShallowContourIndex);
    row(txSafety, "txSafety", "Safety", edSafety, "edSafety", udSafety, "udSafety", 52, SettingRange::SafetyDepth);
    row(txDeep, "txDeep", "Deep", edDeepCont, "edDeepCont", udDeepCont, "udDeepCont", 76,
        SettingRange::DeepContourIndex);
    txDptUnit = Label(p, "txDptUnit", "Depth unit", QRect(4, 102, 80, 16));
    cmbDepthUnit =
        Choices<SettingRange::DepthUnit>(p, "cmbDepthUnit", QRect(86, 100, 62, 21), {"mtr.", "feet", "fath"});
    edFwd = Edit(p, "edFwd", QRect(4, 126, 58, 21));
    udFwd = UpDown(p, "udFwd", QRect(62, 126, 16, 21), SettingRange::LookAheadTime, edFwd);
    edSector = Edit(p, "edSector", QRect(86, 126, 46, 21));
    udSector = UpDown(p, "udSector", QRect(132, 126, 16, 21), SettingRange::LookAheadSector, edSector);
    QStringList layers;
    // The dots only give the list its sixteen rows. They hold the place of the layer names, which
    // have to be set once they are known.
    for (int i = 0; i < 16; ++i) layers << ".";
    cklChart = new TCheckListBox(p, "cklChart", QRect(4, 152, 146, 190), layers);
    // A layer name wider than the list goes on over a second line instead of being cut off.
    cklChart->setWordWrap(true);
    cklChart->setTextElideMode(Qt::ElideNone);
    gbPres = Group(p, "gbPres", "Display", QRect(4, 346, 146, 40));
    rbBase = Radio(gbPres, "rbBase", "Base", QRect(4, 16, 50, 18));
    rbStd = Radio(gbPres, "rbStd", "Std", QRect(54, 16, 44, 18));
    rbFull = Radio(gbPres, "rbFull", "Full", QRect(98, 16, 44, 18));
    rbFull->setChecked(true);  // every new chart engine starts at the full display

    // --- Boat ------------------------------------------------------------------------------
    TabBoat = ToolDlg->AddPage("Boat", "TabBoat");
    p = TabBoat;
    txBoatOff = Label(p, "txBoatOff", "To show further ahead", QRect(4, 4, 146, 16));
    tbBoatOff = Track(p, "tbBoatOff", QRect(4, 20, 146, 24), SettingRange::BoatOffset);
    txBoatSens = Label(p, "txBoatSens", "Centring sensitivity", QRect(4, 48, 146, 16));
    tbBoatSens = Track(p, "tbBoatSens", QRect(4, 64, 146, 24), SettingRange::BoatSensitivity);
    gbBoatVector = Group(p, "gbBoatVector", "Course vector", QRect(4, 92, 146, 60));
    edBoatVector = Edit(gbBoatVector, "edBoatVector", QRect(6, 24, 46, 21));
    udBoatVector =
        UpDown(gbBoatVector, "udBoatVector", QRect(52, 24, 16, 21), SettingRange::VectorLength, edBoatVector);
    rbVectorMin = Radio(gbBoatVector, "rbVectorMin", "min.", QRect(74, 16, 68, 18));
    rbVectorNm = Radio(gbBoatVector, "rbVectorNm", "Nm", QRect(74, 36, 68, 18));
    gbBoatConv = Group(p, "gbBoatConv", "Convert track to route", QRect(4, 156, 146, 66));
    txBoatConv = Label(gbBoatConv, "txBoatConv", "Deviation", QRect(6, 16, 134, 16));
    ckTrack2Route = Check(gbBoatConv, "ckTrack2Route", "On", QRect(6, 38, 56, 18));
    edBoatConv = Edit(gbBoatConv, "edBoatConv", QRect(64, 36, 60, 21));
    udBoatConv = UpDown(gbBoatConv, "udBoatConv", QRect(124, 36, 16, 21), SettingRange::TrackDeviation, edBoatConv);
    txBoatMag = Label(p, "txBoatMag", "Variation", QRect(4, 230, 70, 16));
    // The three boxes hold "10.1 ° W" and "0.05 Nm" whole, clear of the texts before them.
    edBoatMag = Edit(p, "edBoatMag", QRect(78, 228, 60, 21));
    udBoatMag = UpDown(p, "udBoatMag", QRect(138, 228, 16, 21), SettingRange::MagneticVariation, edBoatMag);
    txWpRadius = Label(p, "txWpRadius", "Wheel over", QRect(4, 254, 70, 16));
    edWpRadius = Edit(p, "edWpRadius", QRect(78, 252, 60, 21));
    udWpRadius = UpDown(p, "udWpRadius", QRect(138, 252, 16, 21), SettingRange::WheelOver, edWpRadius);
    txLane = Label(p, "txLane", "Lane", QRect(4, 278, 70, 16));
    edWpLane = Edit(p, "edWpLane", QRect(78, 276, 60, 21));
    udWpLane = UpDown(p, "udWpLane", QRect(138, 276, 16, 21), SettingRange::WaypointLane, edWpLane);
    VoyPlanPanel = new TPanel(p, "VoyPlanPanel", QRect(4, 302, 146, 24));
    ckShowLane = Check(VoyPlanPanel, "ckShowLane", "Show lane", QRect(4, 3, 136, 18));

    // --- 2D/3D -----------------------------------------------------------------------------
    Tab3D = ToolDlg->AddPage("2D/3D", "Tab3D");
    p = Tab3D;
    tx3DPal = Label(p, "tx3DPal", "Colours", QRect(4, 6, 60, 16));
    cmb3DPal = Choices<SettingRange::ReliefPalette>(p, "cmb3DPal", QRect(66, 4, 84, 21),
                                                    {"grey", "blue", "blue-red", "multi"});
    tx3DFrom = Label(p, "tx3DFrom", "From", QRect(4, 30, 60, 16));
    ed3DFrom = Edit(p, "ed3DFrom", QRect(66, 28, 66, 21));
    ud3DFrom = UpDown(p, "ud3DFrom", QRect(132, 28, 16, 21), SettingRange::ReliefFromIndex, ed3DFrom);
    tx3DTo = Label(p, "tx3DTo", "To", QRect(4, 54, 60, 16));
    ed3DTo = Edit(p, "ed3DTo", QRect(66, 52, 66, 21));
    // From and To have separate ranges and nothing here ties one to the other, so keeping From on
    // the right side of To is left to the code that handles a change.
    ud3DTo = UpDown(p, "ud3DTo", QRect(132, 52, 16, 21), SettingRange::ReliefToIndex, ed3DTo);
    tx3Ddata = Label(p, "tx3Ddata", "Data", QRect(4, 78, 60, 16));
    cmb3Ddata =
        Choices<SettingRange::ReliefDataIndex>(p, "cmb3Ddata", QRect(66, 76, 84, 21), {"chart", "sound", "both"});
    gb3DCont = Group(p, "gb3DCont", "Contours", QRect(4, 100, 146, 68));
    tx3DCont = Label(gb3DCont, "tx3DCont", "Colour", QRect(6, 18, 50, 16));
    cmb3DCont = Choices<SettingRange::ContourColour>(gb3DCont, "cmb3DCont", QRect(58, 16, 82, 21),
                                                     {"black", "grey", "white", "blue", "green", "brown"});
    ed3DCont = Edit(gb3DCont, "ed3DCont", QRect(6, 42, 46, 21));
    ud3DCont = UpDown(gb3DCont, "ud3DCont", QRect(52, 42, 16, 21), SettingRange::ContourIntervalIndex, ed3DCont);
    ck3DCont = Check(gb3DCont, "ck3DCont", "Show", QRect(74, 44, 66, 18));
    ck3DRelief = Check(p, "ck3DRelief", "Shaded relief", QRect(4, 172, 146, 18));
    gb3DTide = Group(p, "gb3DTide", "Tide", QRect(4, 192, 146, 74));
    tx3DTideCorr = Label(gb3DTide, "tx3DTideCorr", "Correction", QRect(6, 18, 76, 16));
    ed3DTide = Edit(gb3DTide, "ed3DTide", QRect(84, 16, 40, 21));  // "-10.0" whole
    ud3DTide = UpDown(gb3DTide, "ud3DTide", QRect(124, 16, 16, 21), SettingRange::TideCorrection, ed3DTide);
    // The station's name takes the whole width of the group; the tide stands beside "Prediction".
    tx3DPrediction = Label(gb3DTide, "tx3DPrediction", "Prediction", QRect(6, 36, 70, 14));
    txTide = Label(gb3DTide, "txTide", QString(), QRect(76, 36, 64, 14));
    btn3DTide = Push(gb3DTide, "btn3DTide", "Station", QRect(6, 51, 134, 20));
    // The three buttons nearly fill the group: they run from 4 to 46, 47 to 96 and 98 to 145 of
    // its 146. The middle one is the widest, for "10m"; a longer caption would need the others
    // narrowed.
    gb3DDot = Group(p, "gb3DDot", "Interpret dotted line", QRect(4, 270, 146, 40));
    rb3DDot5 = Radio(gb3DDot, "rb3DDot5", "5m", QRect(4, 17, 42, 18));
    rb3DDot10 = Radio(gb3DDot, "rb3DDot10", "10m", QRect(47, 17, 49, 18));
    rb3DDot20 = Radio(gb3DDot, "rb3DDot20", "20m", QRect(98, 17, 47, 18));
    ed3DDepth = Edit(p, "ed3DDepth", QRect(4, 316, 38, 21));
    ud3DDepth = UpDown(p, "ud3DDepth", QRect(42, 316, 16, 21), SettingRange::ReliefExaggeration, ed3DDepth);
    ck3DMark = Check(p, "ck3DMark", "Mark cells", QRect(62, 318, 88, 18));
    btn3DCheck = Push(p, "btn3DCheck", "Check data", QRect(4, 342, 146, 22));
    // Starts hidden, yet it keeps its place at the foot of the page, so nothing else may be put at
    // 342 to 364.
    btn3DCheck->hide();

    // --- Data ------------------------------------------------------------------------------
    TabData = ToolDlg->AddPage("Data", "TabData");
    p = TabData;
    rgDataData = new TRadioGroup("Function", p, "rgDataData", QRect(4, 2, 146, 66), {"Copy OUT", "Copy IN", "Delete"});
    cklDataCopy = new TCheckListBox(p, "cklDataCopy", QRect(4, 70, 146, 92),
                                    {"Routes", "Tracks", "Symbols", "Line/areas", "3D Depths"});
    ckDataPass = Check(p, "ckDataPass", "Password protect", QRect(4, 164, 146, 18));
    btnDataExecute = Push(p, "btnDataExecute", "Execute", QRect(4, 184, 64, 22));
    btnDataInfo = Push(p, "btnDataInfo", "Info", QRect(70, 184, 38, 22));
    btnFiles = Push(p, "btnFiles", "Files", QRect(110, 184, 40, 22));
    gbDataBase = Group(p, "gbDataBase", "Select databases", QRect(4, 208, 146, 54));
    gbDisplayData = new TPanel(p, "gbDisplayData", QRect(4, 264, 146, 24));
    static const char* const kDb[] = {"ckDbA", "ckDbB", "ckDbC", "ckDbD", "ckDbE", "ckDbF"};
    static const char* const kDbx[] = {"ckDbxA", "ckDbxB", "ckDbxC", "ckDbxD", "ckDbxE", "ckDbxF"};
    // Makes two controls for each of the six databases A to F: a radio button, of which one can be
    // chosen, and a box without caption, which can be ticked in any combination. The radio buttons
    // stand in two rows of three, so E, with i = 4, is at 52,34. The boxes stand in one row, with
    // E at x = 100 and F ending at 143 of 146. As the boxes carry no letter, their order is what
    // identifies them.
    for (int i = 0; i < 6; ++i) {
        const QString letter(QChar('A' + i));
        ckDb[i] = Radio(gbDataBase, kDb[i], letter, QRect(6 + (i % 3) * 46, 16 + (i / 3) * 18, 44, 18));
        ckDbx[i] = Check(gbDisplayData, kDbx[i], QString(), QRect(8 + i * 23, 3, 20, 18));
    }
    gbDataSelection = Group(p, "gbDataSelection", "Selection", QRect(4, 290, 146, 96));
    ckDataArea = Check(gbDataSelection, "ckDataArea", "Limited area", QRect(6, 16, 134, 18));
    rbDataAll = Radio(gbDataSelection, "rbDataAll", "All", QRect(6, 34, 134, 18));
    rbDataShown = Radio(gbDataSelection, "rbDataShown", "Display selection", QRect(6, 52, 134, 18));
    dtCopyFrom = Date(gbDataSelection, "dtCopyFrom", QRect(6, 70, 134, 21));
    // Made last on the page, so it lies over the other controls and covers the upper 330 of it
    // when shown. A control added to the page after this one would show through on top of the file
    // list.
    pnFiles = new TPanel(p, "pnFiles", QRect(0, 0, 154, 330));
    lbFiles = new QListWidget(pnFiles);
    lbFiles->setObjectName("lbFiles");
    lbFiles->setGeometry(2, 2, 150, 240);
    // A list takes a single row by default. This mode lets the user mark several files with Shift
    // or Ctrl before deleting them.
    lbFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    btnFilesSelDel = Push(pnFiles, "btnFilesSelDel", "Delete selected data", QRect(2, 246, 150, 24));
    btnFilesAllDel = Push(pnFiles, "btnFilesAllDel", "Delete ALL (incl. stored)", QRect(2, 274, 150, 24));
    btnFilesOk = Push(pnFiles, "btnFilesOk", "OK", QRect(2, 302, 150, 24));
    pnFiles->hide();

    // --- Log -------------------------------------------------------------------------------
    TabLog = ToolDlg->AddPage("Log", "TabLog");
    p = TabLog;
    gbLogFile = Group(p, "gbLogFile", "Log text file", QRect(4, 2, 146, 62));
    ckLogActive = Check(gbLogFile, "ckLogActive", "Active", QRect(6, 16, 134, 18));
    txLogInterval = Label(gbLogFile, "txLogInterval", "Interval", QRect(6, 38, 50, 16));
    // The index is the value of the setting, so the order is part of its meaning: 0 is 20 minutes,
    // 2 is 4 hours and 3 is 1 minute. Sorting the texts by length of time would silently give
    // existing settings another interval.
    cbLogInterval = Choices<SettingRange::LogInterval>(
        gbLogFile, "cbLogInterval", QRect(58, 36, 82, 21),
        {"20 min", "1 hour", "4 hour", "1 min", "2 min", "5 min", "10 min"});
    boxLogData = Group(p, "boxLogData", "Date", QRect(4, 68, 146, 72));
    dtLogDate = Date(boxLogData, "dtLogDate", QRect(6, 16, 134, 21));
    btnLogLog = Push(boxLogData, "btnLogLog", "Access", QRect(6, 42, 64, 24));
    btnLogRoute = Push(boxLogData, "btnLogRoute", "As route", QRect(74, 42, 66, 24));
    // The two log buttons start disabled, and whatever finds a log for the chosen date has to
    // enable them.
    btnLogLog->setEnabled(false);
    btnLogRoute->setEnabled(false);
    gbHistory = Group(p, "gbHistory", "History ", QRect(4, 144, 146, 124));
    btnReplay = Speed(gbHistory, "btnReplay", "Replay situation", QRect(6, 16, 134, 24));
    btnAisDb = Speed(gbHistory, "btnAisDb", "Query ais ship data", QRect(6, 42, 134, 24));
    btnAisLog = Speed(gbHistory, "btnAisLog", "Ais guardzone log", QRect(6, 68, 134, 24));
    btnScreenshots = Push(gbHistory, "btnScreenshots", "Screenshots", QRect(6, 94, 134, 24));
    // Holds the two Ais queries. Replay is left out, so pressing it does not release either of
    // them through this group.
    HistoryButtons = new TButtonGroupAllUp(this);
    HistoryButtons->Add(btnAisDb);
    HistoryButtons->Add(btnAisLog);

    // --- Target ----------------------------------------------------------------------------
    TabAis = ToolDlg->AddPage("Target", "TabAis");
    p = TabAis;
    txAisRange = Label(p, "txAisRange", "Range", QRect(4, 6, 54, 16));
    cmbAisRange = Choices<SettingRange::AisRangeIndex>(
        p, "cmbAisRange", QRect(58, 4, 92, 21),
        {"5 Nm", "10 Nm", "15 Nm", "20 Nm", "30 Nm", "40 Nm", "50 Nm", "no limit"});
    txTrackTime = Label(p, "txTrackTime", "Trail", QRect(4, 30, 54, 16));
    // Thirteen texts for thirteen values: 0 is 3 minutes, 6 is 1 hour and 12 is 24 hours. The
    // leading spaces are there for the look of the list; code should go by the index and not by
    // the text.
    cmbAisTrack = Choices<SettingRange::AisTrackIndex>(
        p, "cmbAisTrack", QRect(58, 28, 92, 21),
        {"      3 min.", "      6 min.", "    12 min.", "    20 min.", "    30 min.", "    45 min.", "1 h.  (1m)",
         "1.5 h.(1m)", "2 h.  (1m)", "4 h.  (2m)", "6 h.  (3m)", "12 h.(6m)", "24 h.(12m)"});
    ckAisTracks = Check(p, "ckAisTracks", "Show trails", QRect(4, 54, 146, 18));
    ckAisNames = Check(p, "ckAisNames", "Show names", QRect(4, 72, 146, 18));
    gbCpa = Group(p, "gbCpa", "Critical CPA", QRect(4, 94, 146, 90));
    txCpaDist = Label(gbCpa, "txCpaDist", "CPA", QRect(6, 18, 60, 16));
    edCpaDist = Edit(gbCpa, "edCpaDist", QRect(68, 16, 54, 21));
    udCpaDist = UpDown(gbCpa, "udCpaDist", QRect(122, 16, 16, 21), SettingRange::CpaDistance, edCpaDist);
    txCpaTime = Label(gbCpa, "txCpaTime", "TCPA", QRect(6, 42, 60, 16));
    cmbCpaTime = Choices<SettingRange::CpaTimeIndex>(gbCpa, "cmbCpaTime", QRect(68, 40, 70, 21),
                                                     {"3 min.", "6 min.", "12 min.", "20 min.", "30 min."});
    ckCpaShow = Check(gbCpa, "ckCpaShow", "Show CPA", QRect(6, 66, 134, 18));
    ckAisWarnings = Check(p, "ckAisWarnings", "Warnings", QRect(4, 188, 146, 18));
    ckAisMsgs = Check(p, "ckAisMsgs", "Messages", QRect(4, 206, 146, 18));
    ckAisLog = Check(p, "ckAisLog", "Ais guardzone log", QRect(4, 224, 146, 18));

    // Done after the last AddPage so that the panel opens on Setup whatever page was active while
    // building. The constant has to agree with the order of the AddPage calls, in which Setup is
    // first.
    ToolDlg->SetActivePageIndex(kTabSetup);
}

// Lays out the side panel from both ends. The read-outs shown are stacked from the top, the notice
// line and the route panel are set from the bottom, and the tools panel and the mini chart share
// the room left between. It works from the present heights and hidden states alone, so it can be
// called again after any change.
void TForm1::StackSidePanel()
{
    // Keeps a call that comes too early from touching panels not yet made. Testing ToolDlg covers
    // the rest, because BuildSidePanel makes it after the other controls used below; a control
    // made after it would need its own test.
    if (!MainPanel || !ToolDlg) return;
    // The Hide box and the clock at the top end at 20, so the stack starts just below them.
    int y = 22;
    // The wind read-out is the lowest: the mini chart starts below the lowest read-out shown.
    for (QWidget* item : {static_cast<QWidget*>(Bevel1), static_cast<QWidget*>(GpsPanel),
                          static_cast<QWidget*>(Bevel2), static_cast<QWidget*>(CursPanel), static_cast<QWidget*>(Bevel5),
                          static_cast<QWidget*>(TrackPanel), static_cast<QWidget*>(TrackBevel),
                          static_cast<QWidget*>(DepthPanel), static_cast<QWidget*>(DepthBevel),
                          static_cast<QWidget*>(WindPanel), static_cast<QWidget*>(WindBevel)}) {
        // isHidden() asks whether the item itself was hidden. isVisible() would also be false
        // while the window is not yet shown, and the first layout would then skip everything and
        // leave y at 22.
        if (item->isHidden()) continue;
        item->move(item->x(), y);
        // With wind and depth hidden the sizes set at the start add up to 228, so y ends at 250.
        // Showing the depth and its bevel adds 29 and makes it 279.
        y += item->height();
    }
    Notice->setGeometry(0, MainPanel->height() - Notice->height(), MainPanel->width(), Notice->height());
    // The route read-outs stand on the notice line; the mini chart fills the room between. The tools
    // panel stands above them, but never over the read-outs (the depth among them): where the room
    // is short it gets shorter and its pages scroll.
    WpPanel->move(WpPanel->x(), Notice->y() - WpPanel->height());
    // The route panel was moved even if hidden, so that it is in the right place when it appears.
    // Hidden, it takes no room, and the free space reaches down to the notice line.
    const int above = WpPanel->isHidden() ? Notice->y() : WpPanel->y();
    // With y = 250 and a side panel 738 high, the notice starts at 674. Without the route panel
    // the room is 674 - 2 - 250 = 422, which becomes the height. With it, above is 470 and the
    // height 218. A panel 568 high with the route panel shown leaves 48, which is raised to 160.
    const int toolsHeight = std::clamp(above - 2 - y, kToolDlgLeastHeight, kToolDlgHeight);
    if (ToolDlg->height() != toolsHeight) ToolDlg->resize(ToolDlg->width(), toolsHeight);
    // The panel normally ends 2 above the route panel or the notice line. In the last case above
    // that would put its top at 138, among the read-outs, so y = 250 wins and its lower part runs
    // under the route panel instead.
    ToolDlg->move(0, std::max(above - toolsHeight - 2, y));
    // Needed for that short case: the tools panel was made later and would otherwise cover the
    // route read-outs.
    if (!WpPanel->isHidden()) WpPanel->raise();
    Notice->raise();  // the alarms' line is never covered
    // The mini chart is laid out once the chart is ready; until then it keeps its designed size.
    if (ChartReady) {
        LayOutMiniChart();
    } else {
        CM93mini->move(CM93mini->x(), y + 1);
        // Set over the top left corner of the mini chart, 1 in from each edge, so it has to move
        // whenever the chart does.
        pnMiniAuto->move(CM93mini->x() + 1, y + 2);
    }
    // Set after each full pass, whether or not something moved, since the place or size of the
    // mini chart may now be different. The early return leaves it untouched.
    MiniViewChanged = 1;
}
