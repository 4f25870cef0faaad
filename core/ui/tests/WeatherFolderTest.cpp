// Get Update in the weather window of the program as it starts, over the update folder that
// "Startup.ini" names (section "Weather", key "Source") or, without it, "WeatherUpdates" beside the
// program: a forecast there is taken whatever usual name it has, and a folder without one says so;
// leaving the update panel offers every layer again.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <filesystem>
#include <functional>
#include <string>

#include "chart/WeatherManager.h"
#include "chart/ui/WeatherDlg.h"
#include "core/ui/Controls.h"
#include "core/ui/Unit1.h"
#include "core/ui/tests/ProgramWindowFixture.h"
#include "platform/weather/tests/GribFixture.h"

namespace fs = std::filesystem;

namespace {

class WeatherFolder : public ProgramWindowFixture {
protected:
    WeatherFolder() : ProgramWindowFixture("weather-folder") {}

    // Get Update for the pressure, as the user asks for it; what the weather window then says.
    std::string GetUpdate()
    {
        if (!TheWeatherManager) return "no weather";
        Form().WeatherBtn->click();
        if (!WeatherDlg || !WeatherDlg->isVisible()) return "no weather window";
        WeatherDlg->btnUpdate->click();
        WeatherDlg->cklItem->SetChecked(3, true);
        WeatherDlg->btnGetUpdate->click();
        RunEventsUntil([] { return !TheWeatherManager->WeatherRequestPending && !TheWeatherManager->StatusRequestPending; });
        return WeatherDlg->txInfo->toolTip().toStdString();
    }
};

TEST_F(WeatherFolder, AForecastNamedGrib2InTheDefaultFolderIsTakenAndShown)
{
    fs::create_directories(folder.Folder() / "WeatherUpdates");
    ASSERT_EQ(WriteGribFile((folder.Folder() / "WeatherUpdates" / "gfs.t00z.pgrb2.0p25.GRIB2").string(), {TGribMessageFields{}}), "");
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    EXPECT_EQ(TheWeatherManager->GetPredictionsCount(), 0);
    EXPECT_EQ(GetUpdate(), "Model used: 17 Dec 26  00:00");
    EXPECT_EQ(TheWeatherManager->GetPredictionsCount(), 1);
    EXPECT_TRUE(fs::exists(folder.Folder() / "gribdata.grb"));
}

// The update panel greys the current, which no download brings; every way back to the time panel
// offers it again.
TEST_F(WeatherFolder, EveryWayBackFromTheUpdatePanelOffersTheCurrentAgain)
{
    fs::create_directories(folder.Folder() / "WeatherUpdates");
    ASSERT_EQ(WriteGribFile((folder.Folder() / "WeatherUpdates" / "forecast.grb").string(), {TGribMessageFields{}}), "");
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NE(TheWeatherManager, nullptr);
    Form().WeatherBtn->click();
    ASSERT_TRUE(WeatherDlg && WeatherDlg->isVisible());
    QListWidgetItem* current = WeatherDlg->cklItem->item(5);
    ASSERT_TRUE(current->flags() & Qt::ItemIsEnabled);
    struct Case {
        const char* way;
        std::function<void()> back;
    } cases[] = {
        {"OK", [] { WeatherDlg->btnOk->click(); }},
        {"closed and opened again",
         [this] {
             Form().WeatherBtn->click();
             Form().WeatherBtn->click();
         }},
        {"a new forecast",
         [] {
             WeatherDlg->cklItem->SetChecked(3, true);
             WeatherDlg->btnGetUpdate->click();
             RunEventsUntil([] { return !TheWeatherManager->WeatherRequestPending; });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        WeatherDlg->btnUpdate->click();
        EXPECT_FALSE(current->flags() & Qt::ItemIsEnabled);
        c.back();
        ASSERT_TRUE(WeatherDlg->isVisible());
        EXPECT_TRUE(WeatherDlg->pnShow->isVisible()) << WeatherDlg->txInfo->toolTip().toStdString();
        EXPECT_TRUE(current->flags() & Qt::ItemIsEnabled);
    }
}

// A run killed while it downloaded a forecast left the part it had; the next start clears it and
// keeps everything else in the folder.
TEST_F(WeatherFolder, TheDownloadPartAKilledRunLeftGoesAtTheNextStart)
{
    folder.Write(".gribdata-Ab12Cd.part", "half a forecast");
    folder.Write("notes.part", "the user's");
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NE(TheWeatherManager, nullptr);
    EXPECT_FALSE(fs::exists(folder.Folder() / ".gribdata-Ab12Cd.part"));
    EXPECT_TRUE(fs::exists(folder.Folder() / "notes.part"));
}

TEST_F(WeatherFolder, AFolderWithoutAForecastSaysSoInTheWeatherWindow)
{
    const fs::path updates = folder.Folder() / "satellite";
    fs::create_directories(updates);
    folder.Write("satellite/forecast.nc", "CDF\x01");
    ASSERT_NO_FATAL_FAILURE(StartProgram("[Weather]\r\nSource=" + updates.string() + "\r\n"));
    EXPECT_EQ(GetUpdate(), "Update error occurred. The update folder " + updates.string() +
                               " holds no forecast: no file in it ends in .grb, .grib, .grb2, .grib2, .grb1 or .grib1.");
    EXPECT_EQ(TheWeatherManager->GetPredictionsCount(), 0);
}

}  // namespace
