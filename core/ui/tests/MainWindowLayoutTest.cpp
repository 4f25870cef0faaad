// The main window's composition and its layout operations.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QWheelEvent>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionFrame>

#include <cstring>
#include <vector>

#include "core/SetupImage.h"
#include "core/Tide.h"
#include "core/Startup.h"
#include "core/ui/Controls.h"
#include "core/ui/FormRegistry.h"
#include "core/ui/Splash.h"
#include "core/ui/tests/UiTestSupport.h"

namespace {

// Builds the real main window in a test fixture and checks where its controls sit, how large they
// are, whether their texts fit, and how the layout operations move them. The static checks look
// controls up by object name or member and compare parents, positions and measured text widths.
// The others drive the window through clicks, direct handler calls, wheel events or a settings
// load, then read the resulting geometry. Several tests set globals such as ScreenWidth,
// ChartReady or SetupImage before the call that reads them, and those outlive the fixture.
// Coordinates follow QRect, whose right() and bottom() name the last pixel inside.
struct Place {
    const char* control;
    const char* container;
};

// Where the design puts each control (the form itself for the top level).
const Place kPlaces[] = {
    {"ToolBar1", "Form1"}, {"CM93", "Form1"}, {"MainPanel", "Form1"}, {"SymbBar", "Form1"},
    {"SymbSelection", "Form1"}, {"LineBar", "Form1"}, {"RouteBar", "Form1"}, {"SlavePanel", "Form1"},
    {"LoranPanel", "Form1"}, {"pnDR", "Form1"}, {"EtaPanel", "Form1"}, {"ChainPanel", "Form1"},
    {"CrossPanel", "Form1"}, {"CheckPanel", "Form1"}, {"F1Panel", "Form1"}, {"imgRed", "Form1"},
    {"imgBlue", "Form1"}, {"imgGreen", "Form1"}, {"imgYellow", "Form1"}, {"imgMagenta", "Form1"},
    {"imgBlack", "Form1"}, {"imgOrange", "Form1"}, {"txText", "Form1"}, {"IdPic", "Form1"},
    // main tool bar
    {"ExitBtn", "ToolBar1"}, {"Daylight", "ToolBar1"}, {"DispMode", "ToolBar1"}, {"S52Btn", "ToolBar1"},
    {"Show2DBtn", "ToolBar1"}, {"Show3DBtn", "ToolBar1"}, {"WeatherBtn", "ToolBar1"}, {"RadarBtn", "ToolBar1"},
    {"ZoomInBtn", "ToolBar1"}, {"ZoomPanel", "ToolBar1"}, {"ZoomOutBtn", "ToolBar1"}, {"Wbtn", "ToolBar1"},
    {"Abtn", "ToolBar1"}, {"Bbtn", "ToolBar1"}, {"Cbtn", "ToolBar1"}, {"Dbtn", "ToolBar1"}, {"Ebtn", "ToolBar1"},
    {"Fbtn", "ToolBar1"}, {"Gbtn", "ToolBar1"}, {"AutoBtn", "ToolBar1"}, {"QueryBtn", "ToolBar1"},
    {"BearingBtn", "ToolBar1"}, {"Arpa1Btn", "ToolBar1"}, {"Arpa2Btn", "ToolBar1"}, {"AisBtn", "ToolBar1"},
    {"EventMarkBtn", "ToolBar1"}, {"RouteBtn", "ToolBar1"}, {"TrackBtn", "ToolBar1"}, {"SymbolBtn", "ToolBar1"},
    {"ToolBtn", "ToolBar1"}, {"ToolButton2", "ToolBar1"}, {"ckHide", "ToolBar1"},
    // object tool bars
    {"SyBtn1", "SymbBar"}, {"SyBtn9", "SymbBar"}, {"SyBtn17", "SymbBar"}, {"btnSyOk", "SymbBar"},
    {"btnSyDraw", "SymbBar"}, {"btnSyEdit", "SymbBar"}, {"btnSyDel", "SymbBar"}, {"SymbSelBtn", "SymbBar"},
    {"btnLiOk", "LineBar"}, {"btnLiDraw", "LineBar"}, {"btnLiEdit", "LineBar"}, {"btnLiDel", "LineBar"},
    {"btnLiList", "LineBar"}, {"btnRtOk", "RouteBar"}, {"btnDrawRt", "RouteBar"}, {"btnChangeRt", "RouteBar"},
    {"btnPickRt", "RouteBar"}, {"btnAddRt", "RouteBar"}, {"btnDelRt", "RouteBar"}, {"btnCopyRt", "RouteBar"},
    {"btnPrintRt", "RouteBar"}, {"btnCalcRt", "RouteBar"}, {"btnListRt", "RouteBar"}, {"btnSar", "RouteBar"},
    // panels over the chart
    {"txCursor2", "SlavePanel"}, {"txCursLat2", "SlavePanel"}, {"txCursLon2", "SlavePanel"}, {"Label8", "SlavePanel"},
    {"txCursEBL2", "SlavePanel"}, {"txCursVRM2", "SlavePanel"}, {"txCurs3D2", "SlavePanel"},
    {"btnPosition2", "SlavePanel"}, {"btnBearNm2", "SlavePanel"}, {"txLn2", "LoranPanel"}, {"txLn5", "LoranPanel"},
    {"txLnVal2", "LoranPanel"}, {"txLnVal3", "LoranPanel"}, {"txLnVal4", "LoranPanel"}, {"txLnVal5", "LoranPanel"},
    {"txLn3", "LoranPanel"}, {"txLn4", "LoranPanel"}, {"Label5", "pnDR"}, {"Label6", "pnDR"}, {"csDRspd", "pnDR"},
    {"csDRcrs", "pnDR"}, {"Label4", "EtaPanel"}, {"txEtaEta", "EtaPanel"}, {"Label1", "ChainPanel"},
    {"cmbLoran", "ChainPanel"}, {"btnChainOk", "ChainPanel"}, {"csRedCorr", "ChainPanel"},
    {"csGreenCorr", "ChainPanel"}, {"csPurpleCorr", "ChainPanel"}, {"edCross", "CrossPanel"}, {"gbF1", "F1Panel"},
    {"F1Text", "gbF1"},
    // side panel
    {"ckHide2", "MainPanel"}, {"TimeLabel", "MainPanel"}, {"Bevel1", "MainPanel"}, {"Bevel2", "MainPanel"},
    {"Bevel5", "MainPanel"}, {"TrackBevel", "MainPanel"}, {"DepthBevel", "MainPanel"}, {"WindBevel", "MainPanel"},
    {"GpsPanel", "MainPanel"}, {"txGPS", "GpsPanel"}, {"txSats", "GpsPanel"}, {"txLat", "GpsPanel"},
    {"txLon", "GpsPanel"}, {"Label20", "GpsPanel"}, {"txCOG", "GpsPanel"}, {"Label22", "GpsPanel"},
    {"txHDT", "GpsPanel"}, {"Label24", "GpsPanel"}, {"txSOG", "GpsPanel"}, {"Label26", "GpsPanel"},
    {"txSTW", "GpsPanel"}, {"Label14", "GpsPanel"}, {"Label19", "GpsPanel"}, {"CursPanel", "MainPanel"},
    {"txCursor", "CursPanel"}, {"txCursLat", "CursPanel"}, {"txCursLon", "CursPanel"}, {"Label10", "CursPanel"},
    {"txCursEBL", "CursPanel"}, {"txCursVRM", "CursPanel"}, {"txCurs3D", "CursPanel"}, {"btnPosition", "CursPanel"},
    {"btnBearNm", "CursPanel"}, {"WindPanel", "MainPanel"}, {"Label9", "WindPanel"}, {"txWndSpd", "WindPanel"},
    {"txWndDir", "WindPanel"}, {"Label25", "WindPanel"}, {"DepthPanel", "MainPanel"}, {"Label27", "DepthPanel"},
    {"txDpt", "DepthPanel"}, {"DepthLabel", "DepthPanel"}, {"btnTide", "DepthPanel"},
    {"cmbDepthSave", "DepthPanel"}, {"TrackPanel", "MainPanel"}, {"Label29", "TrackPanel"},
    {"txTrack", "TrackPanel"}, {"Label30", "TrackPanel"}, {"btnTrack", "TrackPanel"}, {"CM93mini", "MainPanel"},
    {"pnMiniAuto", "MainPanel"}, {"btnMiniAuto", "pnMiniAuto"}, {"udMiniSpeed", "MainPanel"},
    {"edMiniSpeed", "MainPanel"}, {"WpPanel", "MainPanel"}, {"paintXTE", "WpPanel"}, {"PaintCrs", "WpPanel"},
    {"Label2", "WpPanel"}, {"txXTE", "WpPanel"}, {"Label3", "WpPanel"}, {"txDev", "WpPanel"}, {"boxETA", "WpPanel"},
    {"pnETA", "boxETA"}, {"txWpEta", "pnETA"}, {"txETA", "pnETA"}, {"txDTG", "pnETA"}, {"txDTGend", "pnETA"},
    {"txEtaNm", "pnETA"}, {"boxCTS", "WpPanel"}, {"Label11", "boxCTS"}, {"txCTS", "boxCTS"}, {"txCTS2", "boxCTS"},
    {"Label7", "boxCTS"}, {"txDTGwp", "boxCTS"}, {"txDTGnm", "boxCTS"}, {"Label13", "boxCTS"}, {"txTTG", "boxCTS"},
    {"Bevel3", "WpPanel"}, {"Bevel7", "WpPanel"}, {"Notice", "MainPanel"}, {"ToolDlg", "MainPanel"},
    // Setup page
    {"txVer", "TabSetup"}, {"txLanguage", "TabSetup"}, {"cmbLanguage", "TabSetup"}, {"txMonitor", "TabSetup"},
    {"edMonitor", "TabSetup"}, {"udMonitor", "TabSetup"}, {"cmbSetup", "TabSetup"}, {"cbSetupAlarm", "TabSetup"},
    {"ckAlarmGps", "cbSetupAlarm"}, {"ckAlarmWp", "cbSetupAlarm"}, {"ckAlarmXte", "cbSetupAlarm"},
    {"ckAlarmSafety", "cbSetupAlarm"}, {"ckAlarmWarning", "cbSetupAlarm"}, {"ckHints", "TabSetup"},
    {"ckLoranPos", "TabSetup"}, {"ckDeccaPos", "TabSetup"}, {"ckRouteLeg", "TabSetup"}, {"ckScreenKeyb", "TabSetup"},
    {"ckAltNight", "TabSetup"},
    // Chart page
    {"txResolution", "TabChart"}, {"edResolution", "TabChart"}, {"udResolution", "TabChart"},
    {"txShallow", "TabChart"}, {"edShallowCont", "TabChart"}, {"udShallowCont", "TabChart"},
    {"txSafety", "TabChart"}, {"edSafety", "TabChart"}, {"udSafety", "TabChart"}, {"txDeep", "TabChart"},
    {"edDeepCont", "TabChart"}, {"udDeepCont", "TabChart"}, {"txDptUnit", "TabChart"}, {"cmbDepthUnit", "TabChart"},
    {"edFwd", "TabChart"}, {"udFwd", "TabChart"}, {"edSector", "TabChart"}, {"udSector", "TabChart"},
    {"cklChart", "TabChart"}, {"gbPres", "TabChart"}, {"rbBase", "gbPres"}, {"rbStd", "gbPres"}, {"rbFull", "gbPres"},
    // Boat page
    {"txBoatOff", "TabBoat"}, {"tbBoatOff", "TabBoat"}, {"txBoatSens", "TabBoat"}, {"tbBoatSens", "TabBoat"},
    {"gbBoatVector", "TabBoat"}, {"edBoatVector", "gbBoatVector"}, {"udBoatVector", "gbBoatVector"},
    {"rbVectorMin", "gbBoatVector"}, {"rbVectorNm", "gbBoatVector"}, {"gbBoatConv", "TabBoat"},
    {"txBoatConv", "gbBoatConv"}, {"ckTrack2Route", "gbBoatConv"}, {"edBoatConv", "gbBoatConv"},
    {"udBoatConv", "gbBoatConv"}, {"txBoatMag", "TabBoat"}, {"edBoatMag", "TabBoat"}, {"udBoatMag", "TabBoat"},
    {"txWpRadius", "TabBoat"}, {"edWpRadius", "TabBoat"}, {"udWpRadius", "TabBoat"}, {"txLane", "TabBoat"},
    {"edWpLane", "TabBoat"}, {"udWpLane", "TabBoat"}, {"VoyPlanPanel", "TabBoat"}, {"ckShowLane", "VoyPlanPanel"},
    // 2D/3D page
    {"tx3DPal", "Tab3D"}, {"cmb3DPal", "Tab3D"}, {"tx3DFrom", "Tab3D"}, {"ed3DFrom", "Tab3D"}, {"ud3DFrom", "Tab3D"},
    {"tx3DTo", "Tab3D"}, {"ed3DTo", "Tab3D"}, {"ud3DTo", "Tab3D"}, {"tx3Ddata", "Tab3D"}, {"cmb3Ddata", "Tab3D"},
    {"gb3DCont", "Tab3D"}, {"tx3DCont", "gb3DCont"}, {"cmb3DCont", "gb3DCont"}, {"ed3DCont", "gb3DCont"},
    {"ud3DCont", "gb3DCont"}, {"ck3DCont", "gb3DCont"}, {"ck3DRelief", "Tab3D"}, {"gb3DTide", "Tab3D"},
    {"tx3DTideCorr", "gb3DTide"}, {"tx3DPrediction", "gb3DTide"}, {"ed3DTide", "gb3DTide"}, {"ud3DTide", "gb3DTide"},
    {"btn3DTide", "gb3DTide"}, {"txTide", "gb3DTide"}, {"gb3DDot", "Tab3D"}, {"rb3DDot5", "gb3DDot"},
    {"rb3DDot10", "gb3DDot"}, {"rb3DDot20", "gb3DDot"}, {"ed3DDepth", "Tab3D"}, {"ud3DDepth", "Tab3D"},
    {"ck3DMark", "Tab3D"}, {"btn3DCheck", "Tab3D"},
    // Data page
    {"rgDataData", "TabData"}, {"cklDataCopy", "TabData"}, {"ckDataPass", "TabData"}, {"btnDataExecute", "TabData"},
    {"btnDataInfo", "TabData"}, {"btnFiles", "TabData"}, {"gbDataBase", "TabData"}, {"ckDbA", "gbDataBase"},
    {"ckDbB", "gbDataBase"}, {"ckDbC", "gbDataBase"}, {"ckDbD", "gbDataBase"}, {"ckDbE", "gbDataBase"},
    {"ckDbF", "gbDataBase"}, {"gbDisplayData", "TabData"}, {"ckDbxA", "gbDisplayData"},
    {"ckDbxB", "gbDisplayData"}, {"ckDbxC", "gbDisplayData"}, {"ckDbxD", "gbDisplayData"},
    {"ckDbxE", "gbDisplayData"}, {"ckDbxF", "gbDisplayData"}, {"gbDataSelection", "TabData"},
    {"ckDataArea", "gbDataSelection"}, {"rbDataAll", "gbDataSelection"}, {"rbDataShown", "gbDataSelection"},
    {"dtCopyFrom", "gbDataSelection"}, {"pnFiles", "TabData"}, {"lbFiles", "pnFiles"}, {"btnFilesOk", "pnFiles"},
    {"btnFilesAllDel", "pnFiles"}, {"btnFilesSelDel", "pnFiles"},
    // Log page
    {"gbLogFile", "TabLog"}, {"ckLogActive", "gbLogFile"}, {"txLogInterval", "gbLogFile"},
    {"cbLogInterval", "gbLogFile"}, {"boxLogData", "TabLog"}, {"dtLogDate", "boxLogData"},
    {"btnLogLog", "boxLogData"}, {"btnLogRoute", "boxLogData"}, {"gbHistory", "TabLog"}, {"btnReplay", "gbHistory"},
    {"btnAisDb", "gbHistory"}, {"btnAisLog", "gbHistory"}, {"btnScreenshots", "gbHistory"},
    // Target page
    {"txAisRange", "TabAis"}, {"cmbAisRange", "TabAis"}, {"txTrackTime", "TabAis"}, {"cmbAisTrack", "TabAis"},
    {"ckAisTracks", "TabAis"}, {"ckAisNames", "TabAis"}, {"gbCpa", "TabAis"}, {"txCpaDist", "gbCpa"},
    {"edCpaDist", "gbCpa"}, {"udCpaDist", "gbCpa"}, {"txCpaTime", "gbCpa"}, {"cmbCpaTime", "gbCpa"},
    {"ckCpaShow", "gbCpa"}, {"ckAisWarnings", "TabAis"}, {"ckAisMsgs", "TabAis"}, {"ckAisLog", "TabAis"},
};

// Walks up the parent chain, so a control nested several levels down still counts as inside: txETA
// sits in pnETA, which sits in boxETA, and is inside both. The walk begins at the parent, so a
// widget is never inside itself. The control must not be null.
bool Inside(const QWidget* control, const QWidget* container)
{
    for (const QWidget* w = control->parentWidget(); w; w = w->parentWidget())
        if (w == container) return true;
    return false;
}

class MainWindow : public ::testing::Test, public MainWindowFixture {
protected:
    // Gives the widget with that object name, or null when there is none, so callers that
    // dereference the result need the name to exist.
    QWidget* Named(const char* name) const
    {
        // findChild searches descendants only and would not find the form itself, so the top-level
        // name needs its own answer.
        if (std::strcmp(name, "Form1") == 0) return form.get();
        return form->findChild<QWidget*>(name);
    }
};

}  // namespace

TEST_F(MainWindow, EveryControlSitsWhereTheDesignPutsIt)
{
    // The table is checked row by row, and a control in the wrong container is reported without
    // stopping the rest.
    for (const Place& p : kPlaces) {
        const QWidget* control = Named(p.control);
        const QWidget* container = Named(p.container);
        // A missing name ends the test here, because Inside dereferences the control. The streamed
        // name tells which row of the table failed.
        ASSERT_NE(control, nullptr) << p.control;
        ASSERT_NE(container, nullptr) << p.container;
        EXPECT_TRUE(Inside(control, container)) << p.control << " is not inside " << p.container;
    }
    // findChild returns just one match, so a second ToolDlg would go unnoticed by the name
    // lookups; counting the matches rules out a duplicate.
    EXPECT_EQ(form->findChildren<QWidget*>("ToolDlg").size(), 1);
}

TEST_F(MainWindow, ToolPagesInTheirOrder)
{
    struct Page {
        int index;
        const char* name;
        const char* caption;
    };
    const Page pages[] = {{0, "TabSetup", "Setup"}, {1, "TabChart", "Chart"}, {2, "TabBoat", "Boat"},
                          {3, "Tab3D", "2D/3D"},    {4, "TabData", "Data"},   {5, "TabLog", "Log"},
                          {6, "TabAis", "Target"}};
    // The count is asserted first, so the loop below asks only for pages 0 to 6 of a control known
    // to have seven.
    ASSERT_EQ(form->ToolDlg->PageCount(), 7);
    for (const Page& p : pages) {
        TTabSheet* sheet = form->ToolDlg->Page(p.index);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->objectName(), p.name);
        EXPECT_EQ(CaptionOf(sheet), p.caption);
        // The sheet's own idea of its index must agree with the position it was fetched from, as
        // both are ways to address a page.
        EXPECT_EQ(sheet->PageIndex, p.index);
    }
}

TEST_F(MainWindow, DesignedSizes)
{
    struct Size {
        QWidget* control;
        int width;
        int height;  // 0: not fixed by the design
    };
    // A zero skips that dimension: MainPanel is held to a width of 160 while its height follows
    // the window, and ExitBtn is held to a height of 26 while its width follows the tool bar's
    // button width.
    const Size sizes[] = {{form->MainPanel, 160, 0},  {form->CM93mini, 155, 200}, {form->ZoomPanel, 66, 0},
                          {form->PaintCrs, 45, 45},   {offDlg.get(), 246, 69},    {form->ExitBtn, 0, 26}};
    for (const Size& s : sizes) {
        if (s.width) EXPECT_EQ(s.control->width(), s.width) << s.control->objectName().toStdString();
        if (s.height) EXPECT_EQ(s.control->height(), s.height) << s.control->objectName().toStdString();
    }
    // right() is x + width - 1, hence the - 1 here: a panel 160 wide at x 1120 in a form 1280 wide
    // has its right edge at 1279.
    EXPECT_EQ(form->MainPanel->geometry().right(), form->width() - 1) << "against the right edge";
    EXPECT_EQ(form->MainPanel->geometry().bottom(), form->height() - 1) << "down to the bottom";
    EXPECT_EQ(form->Notice->geometry().bottom(), form->MainPanel->height() - 1);
    // With the message line at y 500 the last row of the tools panel is 497, which leaves rows 498
    // and 499 free.
    EXPECT_EQ(form->ToolDlg->geometry().bottom(), form->Notice->y() - 3) << "2 px above the message line";
    EXPECT_EQ(form->F1Text->count(), 41);
    EXPECT_EQ(form->cklChart->count(), 16);
}

// Measures sample texts in each label's own font, so the result follows the font the label really
// uses and not a fixed character width.
TEST_F(MainWindow, ReadoutsShowTheirWidestTextsWhole)
{
    const QString degree = QString::fromUtf8("\u00B0");
    struct Readout {
        QLabel* label;
        QString widest;
    };
    // The samples stand for the longest form of each read-out: three digits and a decimal for
    // courses, three-digit degrees for longitude, and the placeholder or status words where those
    // are the longer text.
    const Readout readouts[] = {
        {form->txCOG, "359.9 " + degree}, {form->txHDT, "359.9 " + degree}, {form->txSOG, "---    "},
        {form->txSTW, "---    "},          {form->txSats, "missing"},        {form->txGPS, "DGPS"},
        {form->txLat, " 89" + degree + " 59.999' S"},  {form->txLon, "179" + degree + " 59.999' W"},
    };
    for (const Readout& r : readouts) {
        // The contents rectangle leaves out the label's frame and margins, so this is the width
        // the text really has.
        const int room = r.label->contentsRect().width();
        EXPECT_LE(QFontMetrics(r.label->font()).horizontalAdvance(r.widest), room) << r.label->objectName().toStdString();
        // Whatever the label shows ends before the next control begins.
        EXPECT_LE(r.label->geometry().right(), r.label->parentWidget()->width()) << r.label->objectName().toStdString();
    }
    EXPECT_LE(form->txCOG->geometry().right(), form->Label22->geometry().left()) << "the course stops short of HDT:";
}

// Texts of the Boat and 2D/3D pages stand whole and clear of the control beside them: the room a
// text needs is measured with the control's own font and style.
TEST_F(MainWindow, PageTextsFitTheirControlsAndStandClearOfTheNext)
{
    // Width a control needs for its text. A radio button adds its round indicator and the gap
    // after it, both taken from the style, while a label needs the text alone. Other widget types
    // give 0, which would satisfy the checks whatever they show, so only labels and radio buttons
    // belong in the cases.
    auto needed = [](QWidget* w) {
        const QFontMetrics metrics(w->font());
        if (auto* radio = qobject_cast<QRadioButton*>(w)) {
            const QStyle* style = radio->style();
            return style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, radio) +
                   style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, radio) +
                   metrics.horizontalAdvance(radio->text());
        }
        if (auto* label = qobject_cast<QLabel*>(w)) return metrics.horizontalAdvance(label->text());
        return 0;
    };
    struct Case {
        QWidget* control;
        // For the last button of a row this is the group box that holds it, which the loop
        // recognises by comparing it with the control's parent.
        QWidget* next;  // the control to its right
    } const cases[] = {
        {form->txWpRadius, form->edWpRadius}, {form->txBoatMag, form->edBoatMag}, {form->txLane, form->edWpLane},
        {form->rb3DDot5, form->rb3DDot10},    {form->rb3DDot10, form->rb3DDot20}, {form->tx3DTideCorr, form->ed3DTide},
        {form->rb3DDot20, form->gb3DDot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control->objectName().toStdString());
        EXPECT_LE(needed(c.control), c.control->width());
        // The last radio button of the group ends inside it.
        const int nextLeft = c.next == c.control->parentWidget() ? c.next->width() : c.next->x();
        // The needed width is used instead of the control's width, as the visible text is what
        // must stay clear. Text of 60 px starting at x 10 needs the next control at 74 or further
        // right; against the group's edge a single pixel is enough.
        EXPECT_LE(c.control->x() + needed(c.control) + (c.next == c.control->parentWidget() ? 1 : 4), nextLeft)
            << "at least 4 pixels before the next control";
    }
    // The tide station's button shows the station's name, not just its first word.
    TheTideLookup = [](GeoPoint) { return std::optional<TNearestTide>(TNearestTide{0, "Demo Harbour Tide", 1.2}); };
    StartupPending = 1;
    ChartReady = 1;
    // No real minute is -1, so the timer call sees a new minute whatever the clock says and the
    // minute step runs at once.
    LastMinute = -1;
    form->Timer2Timer();  // the minute step writes the tide read-out
    ChartReady = 0;
    TheTideLookup = nullptr;
    EXPECT_EQ(form->btn3DTide->text(), "Demo Harbour Tide");
    EXPECT_LE(form->tx3DPrediction->x() + needed(form->tx3DPrediction) + 4, form->txTide->x());
    EXPECT_LE(form->txTide->x() + needed(form->txTide), form->gb3DTide->contentsRect().right());
}

// Where a line edit shows its text: the style's contents rectangle, less the edit's text margins
// and the two pixels it keeps free on either side.
int TextRoom(const QLineEdit* edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->contentsRect();
    // The style takes the frame off the contents rectangle by this width, so a frameless edit must
    // report 0 or the room would come out too small.
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    // The two pixels come off on the left and on the right, 4 in all: contents 40 wide with no
    // text margins leave room for 36.
    return contents.marginsRemoved(edit->textMargins()).width() - 2 * 2;
}

// Every text an up-down's edit box shows, from its lowest position to its highest, stands whole
// in the box: a text the box cannot hold scrolls, and its first characters are cut off (".05 Nm").
TEST_F(MainWindow, EditBoxesShowEveryTextOfTheirUpDownsWhole)
{
    const QList<TUpDown*> upDowns = form->findChildren<TUpDown*>();
    // Without this lower bound the loop would pass with nothing checked if the search found no
    // up-downs.
    ASSERT_GE(upDowns.size(), 15);
    for (TUpDown* upDown : upDowns) {
        QLineEdit* edit = upDown->Associate();
        // An up-down without an edit box has no text to measure.
        if (edit == nullptr) continue;
        SCOPED_TRACE(edit->objectName().toStdString());
        const QFontMetrics metrics(edit->font());
        // From the lowest position upward, one click at a time, as the user steps through them.
        upDown->SetPosition(upDown->Min() + 1);
        upDown->Step(TUpDown::Down);
        for (int position = upDown->Min(); position <= upDown->Max(); ++position) {
            // A click must move the position by exactly one. If it did not, the widths below would
            // belong to other positions than the loop believes, so the test ends here.
            ASSERT_EQ(upDown->Position(), position);
            // The line edit's own measure: the text's width and a pixel for the cursor.
            EXPECT_LE(metrics.horizontalAdvance(edit->text()) + 1, TextRoom(edit)) << edit->text().toStdString();
            // No click at the top: the last text has been measured and there is no higher position
            // to step to.
            if (position < upDown->Max()) upDown->Step(TUpDown::Up);
        }
    }
}

TEST(Splash, TheDisclaimerStandsWholeAboveTheOkButton)
{
    // Qt needs its application object before the first widget is built, and this test has no
    // fixture to do it, so the call must stay ahead of the splash form.
    TestApplication();
    TfrmSplash splash;
    // Splitting at the newlines gives the lines as written, not as wrapped on screen; the width
    // check below then shows that none of them wraps.
    const QStringList lines = splash.memo->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[1], "THE APPROPRIATE PRODUCTS FOR NAVIGATION ACCORDING TO");
    EXPECT_TRUE(lines[4].endsWith("product."));
    const QFontMetrics metrics(splash.memo->font());
    // The document keeps this margin free on each side of the text, so it counts twice in the
    // width and once above the first line.
    const int margin = static_cast<int>(splash.memo->document()->documentMargin());
    for (const QString& line : lines)
        EXPECT_LE(metrics.horizontalAdvance(line), splash.memo->viewport()->width() - 2 * margin) << line.toStdString();
    // Five lines at the font's line spacing, started below the top margin. This holds only while
    // no line wraps, which the loop above has checked; a wrapped line would add to the height.
    const int textBottom = splash.memo->y() + margin + lines.size() * metrics.lineSpacing();
    EXPECT_LE(textBottom, splash.btnOK->y()) << "the last line ends above the OK button";
    // The lower bound keeps the fit from being reached by simply shrinking the font.
    EXPECT_GE(splash.memo->font().pointSizeF(), 6.5) << "still readable";
}

TEST_F(MainWindow, ToolBarItemsLeftToRightAndHiddenOnesTakeNoRoom)
{
    form->ToolBar1->show();
    const char* order[] = {"ExitBtn",  "Daylight", "DispMode", "S52Btn",  "Show2DBtn",    "Show3DBtn", "WeatherBtn",
                           "RadarBtn", "ZoomInBtn", "ZoomPanel", "ZoomOutBtn", "Wbtn",   "Abtn",      "Bbtn",
                           "Cbtn",     "Dbtn",     "Ebtn",     "Fbtn",    "Gbtn",         "AutoBtn",   "QueryBtn",
                           "BearingBtn", "Arpa1Btn", "Arpa2Btn", "AisBtn", "EventMarkBtn", "RouteBtn",  "TrackBtn",
                           "SymbolBtn", "ToolBtn", "ToolButton2"};
    // Starts left of the first possible position, so an item at x 0 passes. Each later item must
    // start strictly to the right of the one before, which also catches two items stacked at the
    // same place.
    int x = -1;
    for (const char* name : order) {
        const QWidget* item = Named(name);
        EXPECT_GT(item->x(), x) << name;
        x = item->x();
    }
    EXPECT_GT(form->ckHide->x(), x) << "the Hide box sits at the right end";
    EXPECT_LE(form->ckHide->geometry().right(), form->ToolBar1->width());

    // A known button width makes the shift computable: with two buttons hidden, AisBtn must move
    // left by 2 * 43 = 86 pixels.
    form->ToolBar1->SetButtonWidth(43);
    const int aisBefore = form->AisBtn->x();
    form->Arpa1Btn->hide();
    form->Arpa2Btn->hide();
    EXPECT_EQ(form->AisBtn->x(), aisBefore - 2 * 43);
}

TEST_F(MainWindow, LevelButtonsAtMostOneDownAllMayBeUp)
{
    // Pressing Fbtn must release Cbtn, as in a radio group. Unlike a radio group, the pressed
    // button can be released again, which leaves the whole row up.
    form->Cbtn->SetDown(true);
    form->Fbtn->SetDown(true);
    EXPECT_FALSE(form->Cbtn->Down());
    EXPECT_TRUE(form->Fbtn->Down());
    form->Fbtn->SetDown(false);
    for (TToolButton* b : {form->Wbtn, form->Abtn, form->Bbtn, form->Cbtn, form->Dbtn, form->Ebtn, form->Fbtn, form->Gbtn})
        EXPECT_FALSE(b->Down());
}

TEST_F(MainWindow, HiddenTabCannotBeActive)
{
    form->ToolDlg->SetActivePageIndex(kTab3D);
    // Hiding the active page must move the activity elsewhere. Which page takes over is left open;
    // the test asks only that it is not the hidden one.
    form->Tab3D->SetTabVisible(false);
    EXPECT_NE(form->ToolDlg->ActivePageIndex(), kTab3D);
    form->ToolDlg->SetActivePageIndex(kTab3D);
    EXPECT_NE(form->ToolDlg->ActivePageIndex(), kTab3D);
    form->ToolDlg->SetActivePageIndex(kTabAis);
    EXPECT_EQ(form->ToolDlg->ActivePageIndex(), kTabAis);
    // An index beyond the last page is ignored and the active page stays as it was, so callers see
    // no change and no empty panel.
    form->ToolDlg->SetActivePageIndex(99);
    EXPECT_EQ(form->ToolDlg->ActivePageIndex(), kTabAis);
    EXPECT_GE(form->ToolDlg->TabRowCount(), 2) << "the tabs do not fit one row of the side panel";
}

// The chart and the floating panels for each state of the two Hide boxes. Screen 1280 x 1024,
// tool bar 30 high, side panel 160 wide; SlavePanel 90 high, LoranPanel 160 x 89, pnDR 120 x 50.
TEST_F(MainWindow, HideBoxesPlaceTheChartAndStackTheFloatingPanels)
{
    struct Case {
        const char* what;
        bool hide, hide2, withSender, loran, dr;
        QRect chart;  // width -1: unchanged (sentinel 777)
        bool slave;
        QPoint loranAt, drAt, etaAt;
    };
    // The stack runs down the chart's right edge. With both boxes unchecked that edge is 1280 -
    // 160 = 1120, so LoranPanel is at x 960, pnDR at 1120 - 120 = 1000 and y 30 + 89 = 119, and
    // EtaPanel at y 119 + 50 = 169. When SlavePanel shows, its 90 pixels come first. A hidden
    // panel adds no height, so those below it move up.
    const Case cases[] = {
        {"both unchecked", false, false, true, true, true, {0, 30, 1120, 994}, false, {960, 30}, {1000, 119}, {1000, 169}},
        {"both checked", true, true, true, true, true, {0, 0, 1280, 1024}, true, {1120, 90}, {1160, 179}, {1160, 229}},
        {"side panel hidden, restack only", false, true, false, true, true, {0, 30, 777, 994}, true, {1120, 120},
         {1160, 209}, {1160, 259}},
        {"loran and DR hidden", false, false, true, false, false, {0, 30, 1120, 994}, false, {960, 30}, {1000, 30},
         {1000, 30}},
        {"loran and DR hidden, side panel hidden", false, true, true, false, false, {0, 30, 1280, 994}, true,
         {1120, 120}, {1160, 120}, {1160, 120}},
    };
    form->ToolBar1->show();
    for (const Case& c : cases) {
        {
            // setChecked would run the click handlers through the signals, before the panels are
            // set up and with a sender the case did not choose. The block ends with the inner
            // braces, ahead of the direct calls.
            const QSignalBlocker b1(form->ckHide), b2(form->ckHide2);
            form->ckHide->setChecked(c.hide);
            form->ckHide2->setChecked(c.hide2);
        }
        form->LoranPanel->setVisible(c.loran);
        form->pnDR->setVisible(c.dr);
        form->EtaPanel->show();
        // A width that no layout gives: if it is still 777 afterwards, the handler left the
        // chart's width alone.
        form->CM93->resize(777, form->CM93->height());
        // A null sender asks for the restacking alone: the chart's top and height are set and the
        // panels are placed, but its width is kept. The third case expects 777 for that reason,
        // though its panels stand at the screen's right edge.
        if (c.withSender) form->ckHideClick(form->ckHide);
        else form->ckHideClick(nullptr);
        if (c.withSender) form->ckHide2Click(form.get());  // as the settings load does

        EXPECT_EQ(form->CM93->geometry(), c.chart) << c.what;
        EXPECT_EQ(!form->SlavePanel->isHidden(), c.slave) << c.what;
        // SlavePanel heads the stack, level with the chart's top, so its y is 30 below the tool
        // bar and 0 without it.
        if (c.slave) EXPECT_EQ(form->SlavePanel->pos(), QPoint(1120, form->CM93->y())) << c.what;
        EXPECT_EQ(form->LoranPanel->pos(), c.loranAt) << c.what;
        EXPECT_EQ(form->pnDR->pos(), c.drAt) << c.what;
        EXPECT_EQ(form->EtaPanel->pos(), c.etaAt) << c.what;
    }
}

TEST_F(MainWindow, ClickingAHideBoxRunsItsHandler)
{
    form->ToolBar1->show();
    // Here the signals are live, so changing the state must be enough to run the handler, with no
    // direct call.
    form->ckHide->setChecked(true);
    EXPECT_EQ(form->CM93->y(), 0);
    form->ckHide2->setChecked(true);
    EXPECT_EQ(form->CM93->width(), 1280);
    EXPECT_FALSE(form->SlavePanel->isHidden());
    // Showing the tool bar again brings the chart back to y 30 and height 1024 - 30 = 994, while
    // the full width set by the other box must survive.
    form->ckHide->setChecked(false);
    EXPECT_EQ(form->CM93->geometry(), QRect(0, 30, 1280, 994));
}

TEST_F(MainWindow, ToolsButtonShowsThePagesAboveTheRouteOrNoticePanel)
{
    form->ToolBtn->click();
    ASSERT_FALSE(form->ToolDlg->isHidden());
    EXPECT_EQ(form->ToolDlg->geometry().bottom() + 1 + 2, form->Notice->y());

    // Showing the route panel does not by itself call for a new layout, so the tools are closed by
    // one click and opened by the next. They must then end 2 pixels above WpPanel, not above the
    // message line.
    form->WpPanel->show();
    form->ToolBtn->click();
    form->ToolBtn->click();
    EXPECT_EQ(form->ToolDlg->geometry().bottom() + 1 + 2, form->WpPanel->y());

    form->ToolBtn->click();
    EXPECT_TRUE(form->ToolDlg->isHidden());
}

// On a screen shorter than the design the tools panel keeps below the read-outs and above the route
// read-outs and the notice line; every control of every page can still be wheeled into sight.
TEST_F(MainWindow, OnShortScreensEveryToolControlCanBeScrolledIntoSight)
{
    struct Case {
        const char* what;
        int width, height;
        bool routePanel;
    } const cases[] = {
        {"1024 x 768", 1024, 768, false},
        {"1024 x 768, route followed", 1024, 768, true},
        {"800 x 600", 800, 600, false},
    };
    // What is in front at a point of a control, as the side panel shows it.
    const auto shownAt = [&](const QWidget* w, QPoint at) {
        const QWidget* top = form->MainPanel->childAt(w->mapTo(form->MainPanel, at));
        return top == w || w->isAncestorOf(top);
    };
    // One notch of the wheel over the left margin of the page, halfway down the room for it.
    const auto wheel = [&](int delta) {
        const QPoint at = form->ToolDlg->mapTo(form->MainPanel, QPoint(1, form->ToolDlg->PageRect().center().y()));
        QWidget* under = form->MainPanel->childAt(at);
        const QPoint local = under->mapFrom(form->MainPanel, at);
        QWheelEvent event(local, under->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(under, &event);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The layout code works from these globals as well as from the form, so both get the new
        // size before the tools are opened.
        ScreenWidth = c.width;
        ScreenHeight = c.height;
        form->setGeometry(0, 0, c.width, c.height);
        form->DepthPanel->show();
        form->WpPanel->setVisible(c.routePanel);
        // The button's state is set by hand and the handler called directly, in that order, as the
        // handler goes by whether the button is down.
        form->ToolBtn->SetDown(true);
        form->ToolsExecute(form->ToolBtn);
        ASSERT_TRUE(form->ToolDlg->isVisible());
        EXPECT_TRUE(shownAt(form->txDpt, {2, 2})) << "the depth read-out stays in sight";
        EXPECT_TRUE(shownAt(form->Notice, {10, 2})) << "and the alarms' line";
        for (int page = 0; page < form->ToolDlg->PageCount(); ++page) {
            TTabSheet* sheet = form->ToolDlg->Page(page);
            if (!sheet->TabVisible()) continue;
            form->ToolDlg->SetActivePageIndex(page);
            for (QWidget* control : sheet->findChildren<QWidget*>()) {
                // Unnamed widgets are internal parts of others, and controls hidden within their
                // page cannot be scrolled into sight, so both are passed over. isVisibleTo asks
                // about the page and not the screen.
                if (control->objectName().isEmpty() || !control->isVisibleTo(sheet)) continue;
                const QPoint centre = control->rect().center();
                // The wheel over the page's margin, down from the top until the control shows.
                for (int turn = 0; turn < 40 && !shownAt(control, centre); ++turn) wheel(-120);
                EXPECT_TRUE(shownAt(control, centre)) << sheet->objectName().toStdString() << " "
                                                      << control->objectName().toStdString();
                // Back to the top for the next control.
                for (int turn = 0; turn < 40; ++turn) wheel(120);
            }
        }
        // A page scrolled down; the next page chosen shows from its top.
        form->ToolDlg->SetActivePageIndex(kTabChart);
        for (int turn = 0; turn < 40; ++turn) wheel(-120);
        form->ToolDlg->SetActivePageIndex(kTabSetup);
        EXPECT_TRUE(shownAt(form->txVer, {2, 2}));
        if (c.routePanel) {
            // The route ends: the tools stay clear of the read-outs.
            RouteId = 1;
            form->StopRouteMonitoring();
            EXPECT_TRUE(shownAt(form->txDpt, {2, 2})) << "after the route";
            EXPECT_EQ(form->ToolDlg->geometry().bottom() + 1 + 2, form->Notice->y());
        }
        // Closes the tools, so the next case opens them anew and has them laid out for its own
        // screen size.
        form->ToolBtn->SetDown(false);
        form->ToolsExecute(form->ToolBtn);
    }
}

TEST_F(MainWindow, ArrangeDialogsPlacesTheDialogsThatExist)
{
    // The vector owns the dialogs while the registry is handed plain pointers, so it has to live
    // through the ArrangeDialogs calls.
    std::vector<std::unique_ptr<QWidget>> dialogs;
    for (const char* name : {"PositionDlg", "ArpaDlg", "QueryDlg"}) {
        dialogs.push_back(std::make_unique<QWidget>());
        dialogs.back()->setObjectName(name);
        // A starting place that no case expects, so a dialog that was not moved cannot pass by
        // chance.
        dialogs.back()->move(500, 500);
        RegisterForm(dialogs.back().get());
    }
    struct Case {
        bool toolBar;
        TToolBar* objectBar;  // null: none shown
        QPoint at;
    };
    // The two offsets are independent: the main tool bar pushes the dialogs down by 30, and an
    // object bar, whichever of the three it is, pushes them right by 32.
    const Case cases[] = {
        {true, nullptr, {0, 30}},
        {false, nullptr, {0, 0}},
        {true, form->RouteBar, {32, 30}},
        {true, form->SymbBar, {32, 30}},
        {false, form->LineBar, {32, 0}},
    };
    for (const Case& c : cases) {
        form->ToolBar1->setVisible(c.toolBar);
        // Shows at most one object bar and hides the others, which also clears what the previous
        // case left visible.
        for (TToolBar* bar : {form->RouteBar, form->SymbBar, form->LineBar}) bar->setVisible(bar == c.objectBar);
        form->ArrangeDialogs();
        for (const auto& d : dialogs)
            EXPECT_EQ(d->pos(), form->mapToGlobal(c.at)) << d->objectName().toStdString() << " bar " << (c.objectBar != nullptr);
    }
}

// The settings load pushes the stored values into the controls.
TEST_F(MainWindow, LoadSetupPushesTheStoredSettings)
{
    SetupImage = TSetupImage{};
    // The reference stays good when SetupImage is assigned anew below, so p later shows what
    // LoadSetup put there.
    TSetupParams& p = SetupImage.Params;
    p.MonitorSize = 21;
    p.AisRangeIndex = 7;
    p.AisTracks = 1;
    p.AlarmGps = 1;
    p.VectorInMinutes = 0;
    p.DottedLineDepth = 10;
    // These two hold one bit for each check box, counted from 0: 4 is bit 2, so ckDb[2] is ticked,
    // and 0x21 is bits 0 and 5, so ckDbx[0] and ckDbx[5] are.
    p.DatabaseSelect = 4;
    p.DatabaseShow = 0x21;
    p.ChartLayers[3] = 1;
    p.LogInterval = 3;
    p.BoatOffset = 6;
    p.DepthFactor = 3.2808f;
    p.S52Off = 0;
    p.SymbolButton = 2;
    p.SymbolColour = 1;
    p.LineColour = 4;
    p.ContourIntervalIndex = 5;
    p.ContourInterval = 20;
    // Counted in days from 30 December 1899: 44927 is 1 January 2023, and 73 days more make it 15
    // March.
    p.CopyFromDate = 45000.0;  // 15 March 2023
    const SetupImageBytes bytes = EncodeSetupImage(SetupImage);
    folder.Write("dta.res", std::string(bytes.begin(), bytes.end()));
    // Clears the image after it has been written, so the values checked below can only have come
    // back through the file.
    SetupImage = TSetupImage{};
    ReliefLinkEnabled = 0;
    RadarOverlayEnabled = 1;

    form->LoadSetup();

    EXPECT_EQ(form->udMonitor->Position(), 21);
    EXPECT_EQ(form->edMonitor->text(), "21");
    EXPECT_EQ(form->cmbAisRange->currentIndex(), 7);
    // No trails without a range limit: the box the user could not untick is not left ticked.
    EXPECT_FALSE(form->ckAisTracks->isChecked());
    EXPECT_FALSE(form->ckAisTracks->isEnabled());
    EXPECT_TRUE(form->ckAlarmGps->isChecked());
    EXPECT_TRUE(form->rbVectorNm->isChecked());
    EXPECT_FALSE(form->rbVectorMin->isChecked());
    EXPECT_TRUE(form->rb3DDot10->isChecked());
    EXPECT_TRUE(form->ckDb[2]->isChecked());
    for (int i = 0; i < 6; ++i) EXPECT_EQ(form->ckDbx[i]->isChecked(), i == 0 || i == 5) << i;
    EXPECT_TRUE(form->cklChart->Checked(3));
    EXPECT_FALSE(form->cklChart->Checked(4));
    EXPECT_EQ(form->cbLogInterval->currentIndex(), 3);
    EXPECT_EQ(form->tbBoatOff->value(), 6);
    EXPECT_EQ(form->cmbDepthUnit->currentIndex(), 1) << "feet";
    // The stored flag says off and the button says on, so a 0 in S52Off means a pressed button.
    EXPECT_TRUE(form->S52Btn->Down());
    EXPECT_TRUE(form->SyBtn[2]->Down());
    // Line colour 4 is expected at button 14 of the bar, so the stored value is not the button's
    // index.
    EXPECT_TRUE(form->LineBar->Button(14)->Down());
    EXPECT_EQ(form->ed3DCont->text(), "20") << "the interval, not its step";
    EXPECT_EQ(form->ed3DFrom->text(), "auto");
    EXPECT_EQ(form->dtCopyFrom->date(), QDate(2023, 3, 15));
    EXPECT_EQ(form->rgDataData->ItemIndex(), 1);
    EXPECT_TRUE(form->rbDataAll->isChecked());
    EXPECT_EQ(p.DataSource, 1);

    // 20 buttons, the 3D, radar, AIS and weather buttons; no 2D button without the relief link.
    EXPECT_EQ(form->ToolBarButtonCount, 24);
    // Whole-number division: 1034 / 24 is 43.08, so each button gets 43 pixels.
    EXPECT_EQ(form->ToolBar1->ButtonWidth(), (1280 - 246) / 24);
    EXPECT_TRUE(form->Show2DBtn->isHidden());
    EXPECT_TRUE(form->Arpa1Btn->isHidden());
    EXPECT_TRUE(form->Arpa2Btn->isHidden());
    // The 2D button and the 2D/3D page both go when the relief link is off, so neither leads to a
    // page that cannot be used.
    EXPECT_FALSE(form->Tab3D->TabVisible());
    EXPECT_FALSE(form->cmbDepthSave->isEnabled());
    EXPECT_EQ(form->SymbBar->pos(), QPoint(0, form->ToolBar1->height()));
    EXPECT_EQ(form->CM93->geometry(), QRect(0, 30, 1120, 994));
    EXPECT_TRUE(form->Timer1->isActive());
}

// The Files page lists what the last run imported, from the work folder that start-up creates.
TEST_F(MainWindow, LoadSetupListsTheImportedFilesFromTheWorkFolder)
{
    // Must come before the file is written, since the list lives in the Temp folder that this call
    // creates.
    CreateStartupFolders();
    ASSERT_TRUE(std::filesystem::is_directory(folder.Path() / "Temp"));
    // The file has Windows line ends and one byte for each accented letter: 0xE9 is é in Latin-1.
    // The list must show that letter properly, drop the carriage returns, and make no third entry
    // from the final line end.
    folder.Write("Temp/paths.txt", "C:\\charts\\one.lst\r\n->route \xE9t\xE9.rte\r\n");
    ReliefLinkEnabled = 0;

    form->LoadSetup();

    ASSERT_EQ(form->lbFiles->count(), 2);
    EXPECT_EQ(form->lbFiles->item(0)->text(), "C:\\charts\\one.lst");
    EXPECT_EQ(form->lbFiles->item(1)->text(), QString::fromUtf8("->route \xC3\xA9t\xC3\xA9.rte"));
}
