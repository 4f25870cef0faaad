// The main window's links to the smaller windows and writers, as a user meets them: the L key on
// the chart writes the AIS table, a position typed into the position list becomes the point that
// the next drawing step measures from, a palette change sets the radar overlay's opacity while its
// control strip shows, and the main tick stores a sounding mark each time the ship has run the
// distance chosen in the symbol dialog. Real user-object files in a temporary program folder.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QComboBox>
#include <QFrame>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chart/ChartMouseModes.h"
#include "chart/ui/RadarOverlay.h"
#include "chart/ui/RadarWindows.h"
#include "core/AutoSoundings.h"
#include "core/OwnShipPosition.h"
#include "core/ProgramClock.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/ui/Controls.h"
#include "core/ui/tests/UiTestSupport.h"
#include "navinput/NavRecord.h"
#include "navinput/NmeaParser.h"
#include "navinput/TargetTable.h"
#include "platform/isam/ctree.h"
#include "platform/os/MessageBox.h"
#include "userdata/ObjectStore.h"
#include "userdata/UserDatabase.h"
#include "userdata/UserRecords.h"
#include "userdata/WaypointTable.h"
#include "userdata/ui/ListDlg.h"
#include "userdata/ui/SymbDlg.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<TObjectIdRecord> StoredObjects()
{
    std::vector<TObjectIdRecord> objects;
    TObjectIdBytes bytes{};
    for (int rc = CtreeStd().GetFirst(kIdTypeKey, bytes.data(), bytes.size()); rc == kIsamOk;
         rc = CtreeStd().GetNext(kIdTypeKey, bytes.data(), bytes.size()))
        objects.push_back(DecodeObjectIdRecord(bytes));
    return objects;
}

GeoPoint Moved(GeoPoint from, double bearingDeg, double nm)
{
    GeoPoint to{};
    DirPosComputation(&from, &to, deg2rad(bearingDeg), nm, 0);
    return to;
}

void PressKey(QWidget* widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
}

// The main window after start-up, its log folder and data folder A in the temporary program folder.
class ChartWindowWiring : public ::testing::Test, public MainWindowFixture {
protected:
    void SetUp() override
    {
        SetSetupDefaults();
        ChartReady = 1;
        StartupPending = 1;
        LogFolder = folder.Path() / "Log";
        fs::create_directories(LogFolder);
        DataAFolder = folder.Path() / "A";
        fs::create_directories(DataAFolder);
        ShareData[0] = 0;
        ASSERT_TRUE(OpenUserDatabase(1));
        ResetTargetSlots();
        NowSeconds = 1800000000;
    }
    void TearDown() override
    {
        CloseUserDatabase();
        ChartReady = 0;
    }

    MessageBoxRecorder boxes;
};

TEST_F(ChartWindowWiring, TheLKeyOnTheChartRewritesTheAisTable)
{
    TTargetRecord& vessel = TargetTable[4];
    vessel.TargetId = 257123456;
    vessel.Kind = tkAis;
    std::snprintf(vessel.AisStatic.Name, sizeof vessel.AisStatic.Name, "NORDLYS");
    std::snprintf(vessel.AisStatic.CallSign, sizeof vessel.AisStatic.CallSign, "LLAB");
    vessel.AisStatic.Mmsi = 257123456;
    vessel.Pos = {deg2nrm(10.5), deg2nrm(59.5)};

    form->CM93->setFocus();
    PressKey(form->CM93, Qt::Key_L);
    const std::string header = "Ship;Call.;MMSI;IMO;Type;Status;Length;Beam;Drgt.;Dest.;Eta;time;Lat.;Lon.;Spd.;Crs.;Hdg;Rot\r\n";
    const std::string table = ReadFile(LogFolder / "ais.sdv");
    ASSERT_EQ(table.substr(0, header.size()), header);
    EXPECT_EQ(table.substr(header.size(), 23), "NORDLYS;LLAB;257123456;");
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 2);

    // The vessel gone, the next L leaves only the header: the file is written anew, not appended.
    vessel.TargetId = -1;
    PressKey(form->CM93, Qt::Key_L);
    EXPECT_EQ(ReadFile(LogFolder / "ais.sdv"), header);
}

TEST_F(ChartWindowWiring, APositionTypedIntoTheListIsThePointTheDrawingGoesOnFrom)
{
    form->RouteBtn->SetDown(true);
    form->RouteExecute(form->RouteBtn);
    form->RtDrawExecute(form->btnDrawRt);
    form->btnListRt->SetDown(true);
    form->btnListRtClick(form->btnListRt);
    ASSERT_NE(ListDlg, nullptr);
    ASSERT_TRUE(ListDlg->isVisible());

    struct Row {
        const char* lat;
        const char* lon;
        double latDeg, lonDeg;
    } const rows[] = {
        {" 59\u00B0 30.500' N", " 10\u00B0 45.250' E", 59.0 + 30.5 / 60, 10.0 + 45.25 / 60},
        {" 59\u00B0 31.000' N", "  5\u00B0 03.070' W", 59.0 + 31.0 / 60, -(5.0 + 3.07 / 60)},
    };
    int stored = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.lat);
        const int row = stored;
        ListDlg->Grid->setItem(row, 1, new QTableWidgetItem(QString::fromUtf8(r.lat)));
        ListDlg->GridSetEditText(2, row + 1, QString::fromUtf8(r.lon));
        ListDlg->GridKeyPress('5');
        ASSERT_TRUE(ListDlg->GridKeyDown(Qt::Key_Down));
        ++stored;
        ASSERT_NE(RouteId, 0);
        EXPECT_EQ(DrawPointCount, stored);
        // The last point placed, as a click there would have left it.
        EXPECT_NEAR(nrm2deg(form->EditMapPoint.y), r.latDeg, 1e-6);
        EXPECT_NEAR(nrm2deg(form->EditMapPoint.x), r.lonDeg, 1e-6);
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(ChartWindowWiring, APaletteChangeSetsTheRadarOpacityWhileTheStripShows)
{
    InstallRadarOverlay(form.get());
    ASSERT_NE(RadarCtrl, nullptr);
    SetupImage.Params.RadarAlpha = 12;
    form->Daylight->setCurrentIndex(0);
    RadarCtrl->show();
    ASSERT_EQ(RadarCtrl->Alpha(), 102);

    // Bar at 12: 0.4 of full, by palette day 1.0, 0.9, 0.8, dusk 0.4, night 0.3.
    struct Case {
        int palette;
        int alpha;
    } const shown[] = {{4, 30}, {1, 91}, {3, 40}, {2, 81}, {0, 102}};
    for (const Case& c : shown) {
        form->Daylight->setCurrentIndex(c.palette);
        form->DaylightChange(form->Daylight);
        EXPECT_EQ(RadarCtrl->Alpha(), c.alpha) << "palette " << c.palette;
    }

    // Hidden, the strip keeps what it had; showing it again takes the palette of the moment.
    RadarCtrl->hide();
    form->Daylight->setCurrentIndex(4);
    form->DaylightChange(form->Daylight);
    EXPECT_EQ(RadarCtrl->Alpha(), 102);
    RadarCtrl->show();
    EXPECT_EQ(RadarCtrl->Alpha(), 30);
    RemoveRadarOverlay();
}

// --- automatic sounding marks --------------------------------------------------------------------

TEST_F(ChartWindowWiring, TheMainTickStoresASoundingMarkEachTimeTheShipHasRunTheChosenDistance)
{
    TargetsEnabled = 1;
    SetupImage.Params.SymbolKind = 12;
    const GeoPoint start{deg2nrm(10.5), deg2nrm(59.5)};
    struct Case {
        const char* name;
        int32_t tenths;
        double runNm;
        float depth;
        uint8_t depthValid;
        bool marked;
    } const cases[] = {
        {"short of 0.5 Nm", 5, 0.45, 12.34f, 10, false},
        {"beyond 0.5 Nm", 5, 0.55, 12.34f, 10, true},
        {"short of 2 Nm", 20, 1.9, 12.34f, 10, false},
        {"beyond 2 Nm", 20, 2.1, 12.34f, 10, true},
        {"depth 1.0 m", 5, 0.8, 1.0f, 10, false},
        {"depth 1.1 m", 5, 0.8, 1.1f, 10, true},
        {"sounder silent, its last depth kept", 5, 0.8, 12.34f, 0, false},
        {"off", 0, 5.0, 12.34f, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const TObjectIdRecord& o : StoredObjects()) DeleteObject(o.Type, o.Id);
        AutoSoundingTenths = c.tenths;
        LastSoundingPos = start;
        OwnShipPos = Moved(start, 20.0, c.runNm);
        DepthSensorPos = Moved(OwnShipPos, 200.0, 0.01);  // the sounder some 18 m astern
        NavRecord.Depth = c.depth;
        NavRecord.DepthValid = c.depthValid;

        form->Timer1Timer();
        const auto marks = StoredObjects();
        ASSERT_EQ(marks.size(), c.marked ? 1u : 0u);
        EXPECT_EQ(SetupImage.Params.SymbolKind, 12) << "the symbol tool's symbol is left as it was";
        if (!c.marked) {
            EXPECT_EQ(LastSoundingPos, start);
            continue;
        }
        EXPECT_EQ(LastSoundingPos, OwnShipPos);
        EXPECT_EQ(marks[0].Type, otSymbol);
        EXPECT_EQ(marks[0].PointCount, 0) << "the sounding symbol";
        EXPECT_EQ(marks[0].Lat, MapToRecordUnits(DepthSensorPos.y));
        EXPECT_EQ(marks[0].Lon, MapToRecordUnits(DepthSensorPos.x));
        char depthName[16];
        std::snprintf(depthName, sizeof depthName, "@%.1f", c.depth);
        EXPECT_EQ(ObjectName(marks[0]), depthName);

        // The next tick, still at the mark: nothing more.
        form->Timer1Timer();
        EXPECT_EQ(StoredObjects().size(), 1u);
    }
}

TEST_F(ChartWindowWiring, TheSymbolDialogOffersTheSoundingDistanceOnceTheSounderHasReported)
{
    ShowSymbolDialog();
    ASSERT_NE(SymbDlg, nullptr);
    const int heightBefore = SymbDlg->height();
    const int showTop = SymbDlg->btnShow->y();
    EXPECT_TRUE(SymbDlg->SoundingPanel->isHidden());

    NavRecord.Depth = 12.3f;
    NavRecord.DepthValid = 10;
    form->Timer1Timer();
    EXPECT_FALSE(SymbDlg->SoundingPanel->isHidden());
    EXPECT_EQ(SymbDlg->height(), heightBefore + 36);
    EXPECT_EQ(SymbDlg->btnShow->y(), showTop + 36);
    EXPECT_GE(SymbDlg->SoundingPanel->geometry().top(), SymbDlg->findChild<QWidget*>("gbSelection")->geometry().bottom());
    EXPECT_LE(SymbDlg->SoundingPanel->geometry().bottom(), SymbDlg->btnEditSymb->y());
    EXPECT_EQ(SymbDlg->udSounding->text(), "off");

    // The arrows step by a tenth of a mile; each choice is kept at once.
    for (int i = 0; i < 5; ++i) PressKey(SymbDlg->udSounding, Qt::Key_Up);
    EXPECT_EQ(SymbDlg->udSounding->text(), "0.5 Nm");
    EXPECT_EQ(AutoSoundingTenths, 5);
    for (int i = 0; i < 20; ++i) PressKey(SymbDlg->udSounding, Qt::Key_Up);
    EXPECT_EQ(SymbDlg->udSounding->text(), "2.5 Nm");
    EXPECT_NE(ReadFile(ProgramFolder / "MarivoV3.ini").find("[Soundings]\r\nAutosave=25\r\n"), std::string::npos);
    if (const char* shots = std::getenv("MARIVO_SHOTS")) SymbDlg->grab().save(QString(shots) + "/symbol-dialog-soundings.png");

    // The next start reads the choice back; a value the dialog cannot show is off.
    AutoSoundingTenths = 0;
    ReadAutoSoundingSetting();
    EXPECT_EQ(AutoSoundingTenths, 25);
    for (const char* stored : {"5000", "-3", "half"}) {
        folder.Write("bad.ini", std::string("[Soundings]\r\nAutosave=") + stored + "\r\n");
        AutoSoundingTenths = 7;
        ReadAutoSoundingSetting(folder.Path() / "bad.ini");
        EXPECT_EQ(AutoSoundingTenths, 0) << stored;
    }
}

TEST_F(ChartWindowWiring, ASymbolDialogOpenedAfterTheFirstDepthShowsTheSoundingControl)
{
    AutoSoundingTenths = 10;
    NavRecord.Depth = 8.0f;
    NavRecord.DepthValid = 10;
    form->Timer1Timer();
    ShowSymbolDialog();
    ASSERT_NE(SymbDlg, nullptr);
    EXPECT_FALSE(SymbDlg->SoundingPanel->isHidden());
    EXPECT_EQ(SymbDlg->udSounding->text(), "1.0 Nm");
}

}  // namespace
