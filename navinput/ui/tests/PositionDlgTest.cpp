// The position entry dialog in the main window over the demo charts: the fields a shown dialog
// fills from the chart centre, the up-downs' wrap and carry, typed positions that centre the chart
// or are refused, and the route entry's point placed through the chart's click.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <optional>
#include <vector>

#include "chart/ChartEngine.h"
#include "chart/ChartMouseModes.h"
#include "chart/ClickState.h"
#include "chart/MapView.h"
#include "chart/Registry.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/ui/Controls.h"
#include "core/ui/Unit1.h"
#include "core/ui/tests/UiTestSupport.h"
#include "navinput/ui/PositionDlg.h"
#include "userdata/WaypointTable.h"

namespace {

GeoPoint At(double lat, double lon) { return {deg2nrm(lon), deg2nrm(lat)}; }

class PositionEntryDialog : public ::testing::Test, public MainWindowFixture {
protected:
    void SetUp() override
    {
        SetRegistryFile({});
        SetSetupDefaults();
        form->CM93->setGeometry(0, 30, 800, 600);
        form->MainViewChanged = 1;
        form->RecreateChartEngine("");
        ASSERT_NE(MainMapView, nullptr);
        ChartReady = 1;
        StartupPending = 1;
        form->ZoomLevel = 7;
        form->ApplyChartScale();
        RouteMode = 0;
        LineMode = 0;
        SymbolPlaceMode = 0;
        dialog = std::make_unique<TPositionDlg>(form.get());
        PositionEntryChartClick = [this](ScreenPoint p) { clicks.push_back(p); };
    }
    void TearDown() override
    {
        PositionEntryChartClick = nullptr;
        dialog.reset();
        RouteMode = 0;
        ChartReady = 0;
        DeleteChartEngine();
    }
    void ShowAt(const GeoPoint& centre)
    {
        dialog->hide();
        MainMapView->SetCenter(&centre);
        dialog->show();
    }
    void Type(const char* latDeg, const char* latMin, const char* latDes, const char* ns, const char* lonDeg,
              const char* lonMin, const char* lonDes, const char* ew)
    {
        dialog->edLatDeg->setText(latDeg);
        dialog->edLatMin->setText(latMin);
        dialog->edLatDes->setText(latDes);
        dialog->edNS->setCurrentText(ns);
        dialog->edLonDeg->setText(lonDeg);
        dialog->edLonMin->setText(lonMin);
        dialog->edLonDes->setText(lonDes);
        dialog->edEW->setCurrentText(ew);
    }
    std::unique_ptr<TPositionDlg> dialog;
    std::vector<ScreenPoint> clicks;
};

}  // namespace

// Shown at 59 05.05 N 10 38.25 E the fields read 59 05 050 N and 10 38 250 E (a thousandth less
// where single precision truncates); a southern centre shows "S", a northern one "N" again; the
// dialog starts idle with an empty OK.
TEST_F(PositionEntryDialog, ShowingFillsTheFieldsFromTheCentre)
{
    ShowAt(At(59 + 5.05 / 60, 10 + 38.25 / 60));
    EXPECT_EQ(dialog->edLatDeg->text(), "59");
    EXPECT_EQ(dialog->edLatMin->text(), "05");
    EXPECT_TRUE(dialog->edLatDes->text() == "050" || dialog->edLatDes->text() == "049") << dialog->edLatDes->text().toStdString();
    EXPECT_EQ(dialog->edNS->currentText(), "N");
    EXPECT_EQ(dialog->edLonDeg->text(), "10");
    EXPECT_EQ(dialog->edLonMin->text(), "38");
    EXPECT_TRUE(dialog->edLonDes->text() == "250" || dialog->edLonDes->text() == "249");
    EXPECT_EQ(dialog->edEW->currentText(), "E");
    EXPECT_EQ(dialog->EntryState, esIdle);
    EXPECT_TRUE(dialog->OKBtn->text().isEmpty());
    EXPECT_EQ(EnteredPosition, MainMapView->Centre);

    ShowAt(At(-33.5, -70.25));
    EXPECT_EQ(dialog->edNS->currentText(), "S");
    EXPECT_EQ(dialog->edEW->currentText(), "W");
    ShowAt(At(59.1, 10.6));
    EXPECT_EQ(dialog->edNS->currentText(), "N");
}

// Minutes and thousandths wrap and carry into the next field up; degrees stop at their ends.
TEST_F(PositionEntryDialog, UpDownsWrapAndCarry)
{
    ShowAt(At(59.0 + 59.0 / 60, 10.0));
    ASSERT_EQ(dialog->edLatMin->text(), "59");
    dialog->udLatMin->Step(TUpDown::Up);
    EXPECT_EQ(dialog->edLatMin->text(), "00");
    EXPECT_EQ(dialog->udLatDeg->Position(), 60);
    dialog->udLonDes->SetPosition(0);
    dialog->udLonMin->SetPosition(1);
    dialog->udLonDes->Step(TUpDown::Down);
    EXPECT_EQ(dialog->edLonDes->text(), "999");
    EXPECT_EQ(dialog->udLonMin->Position(), 0);
    dialog->udLonDeg->SetPosition(0);
    dialog->udLonDeg->Step(TUpDown::Down);
    EXPECT_EQ(dialog->udLonDeg->Position(), 0);
    EXPECT_EQ(dialog->EntryState, esEdited);  // the fields changed
}

// OK after an edit centres the chart on the typed position and, with no drawing going on, leaves
// the dialog edited; OK without an edit does nothing; values outside their fields are refused and
// nothing moves.
TEST_F(PositionEntryDialog, TypedPositionsCentreTheChartOrAreRefused)
{
    ShowAt(At(59.09, 10.64));
    const GeoPoint before = MainMapView->Centre;
    dialog->OKBtnClick(dialog->OKBtn);
    EXPECT_EQ(MainMapView->Centre, before);

    Type("59", "06", "5", "N", "10", "37", "25", "E");
    EXPECT_EQ(dialog->EntryState, esEdited);
    EXPECT_EQ(dialog->OKBtn->text(), "Chart centre");
    dialog->OKBtnClick(dialog->OKBtn);
    const GeoPoint expected = At(59 + 6.5 / 60, 10 + 37.25 / 60);
    EXPECT_EQ(EnteredPosition, expected);
    EXPECT_EQ(MainMapView->Centre, expected);
    EXPECT_EQ(dialog->EntryState, esEdited);

    struct {
        const char* name;
        std::vector<const char*> fields;
    } const bad[] = {
        {"latitude 86", {"86", "00", "000", "N", "10", "00", "000", "E"}},
        {"minutes 60", {"59", "60", "000", "N", "10", "00", "000", "E"}},
        {"longitude 180", {"59", "00", "000", "N", "180", "00", "000", "E"}},
        {"letters", {"5x", "00", "000", "N", "10", "00", "000", "E"}},
        {"four-digit thousandths", {"59", "00", "0000", "N", "10", "00", "000", "E"}},
        {"a huge number", {"59", "00", "000", "N", "99999999999999", "00", "000", "E"}},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        Type(c.fields[0], c.fields[1], c.fields[2], c.fields[3], c.fields[4], c.fields[5], c.fields[6], c.fields[7]);
        dialog->OKBtnClick(dialog->OKBtn);
        EXPECT_EQ(EnteredPosition, expected);
        EXPECT_EQ(MainMapView->Centre, expected);
        EXPECT_EQ(dialog->EntryState, esEdited);
    }
}

// While a route is drawn: OK centres (point entry), OK again clicks the chart at the entered
// position, and the third OK finishes; a further edit starts over.
TEST_F(PositionEntryDialog, RouteEntryPutsThePointThroughTheChartClick)
{
    ShowAt(At(59.09, 10.64));
    RouteMode = kRouteModeDrawing;
    Type("59", "05", "000", "N", "10", "38", "000", "E");
    dialog->OKBtnClick(dialog->OKBtn);
    EXPECT_EQ(dialog->EntryState, esPointEntry);
    EXPECT_EQ(dialog->OKBtn->text(), "Save");
    dialog->OKBtnClick(dialog->OKBtn);
    EXPECT_EQ(dialog->EntryState, esPointAdded);
    ASSERT_EQ(clicks.size(), 1u);
    ScreenPoint expected;
    ASSERT_EQ(MainMapView->GeoToScreen(form->ChartRect, EnteredPosition, &expected), 1);
    EXPECT_EQ(clicks[0], expected);
    EXPECT_EQ(CursorScreenPoint, expected);
    EXPECT_EQ(form->CursorMapPoint, EnteredPosition);
    EXPECT_EQ(dialog->OKBtn->text(), "Close");
    dialog->OKBtnClick(dialog->OKBtn);
    EXPECT_EQ(dialog->EntryState, esIdle);
    dialog->edLonMin->setText("39");
    EXPECT_EQ(dialog->EntryState, esEdited);
}

// The arrows move between the fields without wrapping; Escape closes the dialog through the
// main window's position button.
TEST_F(PositionEntryDialog, KeysMoveAndClose)
{
    form->btnPositionClick(nullptr);
    ASSERT_TRUE(dialog->isVisible());
    dialog->activateWindow();
    dialog->edLatDeg->setFocus();
    QApplication::processEvents();
    dialog->NewFocus(-1);
    EXPECT_TRUE(dialog->edLatDeg->hasFocus());
    for (int i = 0; i < 10; ++i) dialog->FormKeyDown(Qt::Key_Right);
    EXPECT_TRUE(dialog->edEW->hasFocus());
    dialog->FormKeyDown(Qt::Key_Left);
    EXPECT_TRUE(dialog->edLonDes->hasFocus());
    EXPECT_TRUE(dialog->FormKeyDown(Qt::Key_Escape));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(form->btnPosition->Down());
}
