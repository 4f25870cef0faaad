// The main window's chart dialogs: the setup list shows one chart database dialog and one update
// dialog however often they are chosen, and the tide button without a station shows nothing.
#include <gtest/gtest.h>

#include <QComboBox>

#include "chart/ui/ChartDatabaseDlg.h"
#include "chart/ui/TideWin.h"
#include "core/Tide.h"
#include "core/ui/Controls.h"
#include "core/ui/tests/UiTestSupport.h"

namespace {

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
