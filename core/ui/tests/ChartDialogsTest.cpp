// The main window's chart dialogs: the setup list shows one chart database dialog and one update
// dialog however often they are chosen, cells added in the database dialog show on the chart
// however the dialog is closed, and the tide button without a station shows nothing.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>

#include <filesystem>
#include <functional>

#include "chart/ChartEngine.h"
#include "chart/Registry.h"
#include "chart/tests/TestCells.h"
#include "chart/ui/ChartDatabaseDlg.h"
#include "chart/ui/TideWin.h"
#include "core/Tide.h"
#include "core/ui/Controls.h"
#include "core/ui/tests/DemoChartWindow.h"
#include "core/ui/tests/UiTestSupport.h"

namespace {

int PixelsChanged(const QImage& a, const QImage& b)
{
    if (a.size() != b.size()) return a.width() * a.height();
    int changed = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) changed += a.pixel(x, y) != b.pixel(x, y);
    return changed;
}

TEST(MainWindowChartDialogs, TheSetupListShowsTheSameDialogEveryTime)
{
    MainWindowFixture f;
    struct Case {
        int item;
        const char* name;
    };
    for (const Case& c : {Case{3, "ChartDatabase"}, Case{4, "ChartUpdate"}}) {
        for (int choice = 0; choice < 3; ++choice) {
            f.form->cmbSetup->setCurrentIndex(c.item);
            f.form->cmbSetupChange(f.form->cmbSetup);
            EXPECT_EQ(f.form->cmbSetup->currentIndex(), 0);
        }
        const auto found = f.form->findChildren<QWidget*>(c.name);
        ASSERT_EQ(found.size(), 1) << c.name;
        EXPECT_TRUE(found[0]->isVisible()) << c.name;
        found[0]->hide();
    }
    EXPECT_EQ(f.form->findChildren<TCm93Database*>().size(), 1);
    EXPECT_EQ(f.form->findChildren<TCm93Update*>().size(), 1);
}

// Only OK makes the chart engine anew; a dialog closed another way must still leave the chart
// showing the cells it added, not the picture from before.
TEST(MainWindowChartDialogs, CellsAddedInTheDatabaseDialogShowOnTheChartHoweverItIsClosed)
{
    struct Case {
        const char* how;
        std::function<void(TCm93Database&)> close;
    } cases[] = {
        {"Escape",
         [](TCm93Database& d) {
             QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(&d, &press);
         }},
        {"the close box", [](TCm93Database& d) { d.close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        MainWindowFixture f;
        // The approach cell alone; the harbour cell waits in a folder of its own.
        TempProgramFolder charts;
        const std::filesystem::path settings = WriteLoneChartFolder(charts.Path(), MARIVO_RUN_DIR);
        ASSERT_FALSE(settings.empty());
        const std::filesystem::path source = charts.Path() / "new cells";
        std::filesystem::create_directories(source);
        std::filesystem::rename(charts.Path() / "Charts" / "Lone" / "ZZ5LONE1.000", source / "ZZ5LONE1.000");
        ASSERT_TRUE(OpenDemoChart(*f.form, 4, settings));  // 1:10 000, inside the harbour cell
        f.form->RedrawChart(true);
        const QImage before = f.form->ChartBitmap.copy();

        f.form->cmbSetup->setCurrentIndex(3);
        f.form->cmbSetupChange(f.form->cmbSetup);
        auto* dialog = f.form->findChild<TCm93Database*>("ChartDatabase");
        ASSERT_NE(dialog, nullptr);
        dialog->AskFolder = [&] { return source; };
        dialog->btnAdd->click();
        c.close(*dialog);
        EXPECT_FALSE(dialog->isVisible());
        for (int tick = 0; tick < 3; ++tick) f.form->Timer1Timer();
        const QImage shown = f.form->ChartBitmap.copy();
        EXPECT_GT(PixelsChanged(before, shown), 10000) << "the chart still shows the old cells";
        f.form->RedrawChart(true);
        EXPECT_EQ(PixelsChanged(shown, f.form->ChartBitmap), 0) << "the chart shows other cells than it now holds";

        ChartReady = 0;
        DeleteChartEngine();
        SetRegistryFile({});
    }
}

TEST(MainWindowChartDialogs, TheTideButtonWithoutAStationShowsNothingAndComesUp)
{
    MainWindowFixture f;
    ASSERT_NE(TideWin, nullptr);
    ASSERT_TRUE(static_cast<bool>(TheTideLookup));
    NearestTideStation = -1;  // no station: not the first station of the tide data
    f.form->btnTide->SetDown(true);
    f.form->btnTideClick(f.form->btnTide);
    EXPECT_FALSE(TideWin->isVisible());
    EXPECT_FALSE(f.form->btnTide->Down());
}

}  // namespace
