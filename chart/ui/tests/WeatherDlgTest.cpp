// The weather dialog over the real kit: the diagram's series are the file's values at the
// diagram point, the time slider moves the drawn prediction, and nothing divides by zero without
// data.
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QLineEdit>
#include <QListWidget>
#include <QSlider>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "chart/MapView.h"
#include "chart/WeatherManager.h"
#include "chart/WeatherPoint.h"
#include "chart/ui/WeatherDiagram.h"
#include "chart/ui/WeatherDlg.h"
#include "core/ui/Controls.h"
#include "core/ui/tests/UiTestSupport.h"
#include "platform/weather/tests/GribFixture.h"
#include "platform/weather/ui/WeatherTools.h"

namespace fs = std::filesystem;

namespace {

// Pressure rising 100 Pa an hour, temperature 288.15 K, 2 mm of rain in each 12 hours.
double Pressure(double hours) { return 100000.0 + 100.0 * hours; }

// Gives each test an empty folder as current directory, because the forecast is written and looked
// for under a relative name. A test writes its forecast first, then calls Bind, then makes its
// dialog. The dialogs are local to the tests, so they are gone before TearDown deletes the manager
// they work with.
class WeatherDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApplication();
        // The process number keeps test programs running side by side apart. Tests of one process
        // share the name, so the folder is emptied before use.
        dir_ = fs::temp_directory_path() / ("weather-dlg-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
        view.Projection = std::make_unique<GeoProjection>();
        view.DeviceTransform = std::make_unique<GeoDeviceTransform>();
        // Longitude first: 5 degrees east, 55 degrees north. GetValueInPoint in the slider test
        // takes the same point with the latitude first.
        WeatherDiagramPoint = {deg2nrm(5.0), deg2nrm(55.0)};
    }
    void TearDown() override
    {
        // The manager was given a pointer to the view, so it must go while that member still
        // exists. Clearing the global pointer and the factory keeps the next test from starting
        // with this one's kit.
        delete TheWeatherManager;
        TheWeatherManager = nullptr;
        WeatherKitFactory = {};
        // The process leaves the folder before it is removed, or it would be left with a current
        // directory that no longer exists.
        fs::current_path(fs::temp_directory_path());
        fs::remove_all(dir_);
    }
    // Writes eight messages: pressure and temperature at 0, 12 and 24 hours, and rain at the last
    // two only, since a total needs a period before it.
    void WriteForecast()
    {
        std::vector<TGribMessageFields> messages;
        for (long h : {0L, 12L, 24L}) {
            TGribMessageFields p;
            p.stepHours = h;
            // The hour is captured by value because the function is called after the loop has
            // ended.
            p.value = [h](double, double) { return Pressure(static_cast<double>(h)); };
            TGribMessageFields t = p;
            t.shortName = "2t";
            t.value = [](double, double) { return 288.15; };
            messages.push_back(p);
            messages.push_back(t);
            if (h > 0) {
                TGribMessageFields r = p;
                r.shortName = "tp";
                // The total covers the 12 hours up to its own time: the message at 24 starts at
                // 12. Its 24 mm come back as 2 mm/h in the diagram test.
                r.startStepHours = h - 12;
                r.value = [](double, double) { return 2.0 * 12; };  // 2 mm/h over 12 hours
                messages.push_back(r);
            }
        }
        ASSERT_EQ(WriteGribFile("gribdata.grb", messages), "");
    }
    static void Install(const fs::path& source)
    {
        TWeatherSourceSettings settings;
        settings.source = source.string();
        settings.checker = MARIVO_RUN_DIR "/marv3_gribcheck";
        InstallWeatherKit(settings);
    }
    // Makes the manager on the fixture's view and, if there is a forecast, waits until it has been
    // read. A failed ASSERT in here ends only this function, not the test that called it.
    void Bind()
    {
        Install(dir_ / "updates");
        TheWeatherManager = new WeatherManager;
        ASSERT_EQ(TheWeatherManager->Init(&view), 0);
        if (!fs::exists("gribdata.grb")) return;
        // The forecast file is read away from this thread: until the tool has ended reading it.
        struct TRead : _ICMWeatherToolEvents {
            bool ended = false;
            // Once the processed count has reached the requested one, the flag stays set, so a
            // later report with other numbers cannot take it back.
            void Prepare(int32_t requested, int32_t processed) override { ended = ended || processed >= requested; }
        } read;
        uint32_t cookie = 0;
        TheWeatherManager->m_pICMWeatherTool->Advise(&read, &cookie);
        QElapsedTimer clock;
        // Reports arrive while events are processed, so the wait has to run the event loop. The
        // limit of 20 seconds turns a reader that never ends into a failed test instead of a
        // hanging one.
        clock.start();
        while (!read.ended && clock.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The listener lives on this stack frame, so it is withdrawn before the ASSERT, which may
        // return at once.
        TheWeatherManager->m_pICMWeatherTool->Unadvise(cookie);
        ASSERT_TRUE(read.ended);
    }
    fs::path dir_;
    MapView view;
};

}  // namespace

TEST_F(WeatherDlgTest, WithoutDataTheLayersAreOffAndTheDiagramEmpty)
{
    struct Case {
        const char* name;
        bool manager;
    } cases[] = {{"no manager", false}, {"no forecast file", true}};
    // The case without a manager has to come first, because Bind sets the global pointer and only
    // TearDown clears it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.manager) Bind();
        TWeatherDlg dlg;
        dlg.FormShow();
        dlg.tbShowChange();
        dlg.ShowWeatherDiagram();
        EXPECT_EQ(dlg.SlotCount, 0);
        for (int i = 0; i < 5; ++i) {
            EXPECT_FALSE(dlg.cklItem->item(i)->flags() & Qt::ItemIsEnabled) << i;
            EXPECT_FALSE(dlg.cklItem->Checked(i)) << i;
        }
        EXPECT_TRUE(dlg.m_Chart->Points.empty());
    }
}

TEST_F(WeatherDlgTest, TheDiagramShowsTheFilesValuesAtThePoint)
{
    WriteForecast();
    Bind();
    TWeatherDlg dlg;
    dlg.FormShow();
    // Dates count in days, so one day of forecast is a difference of 1 and an hour is 1/24.
    const double start = OleDate(2026, 12, 17, 0, 0);
    EXPECT_NEAR(dlg.StartDate, start, 1e-9);
    EXPECT_NEAR(dlg.EndDate, start + 1, 1e-9);
    EXPECT_EQ(dlg.Smooth, 30);
    // 24 hours give 48 half-hour steps, and the slot at the end makes 49. Every fifth of them, 0
    // to 45, gives the 10 points expected below.
    EXPECT_EQ(dlg.SlotCount, 49);  // half hours from the first forecast to the last, both included

    struct Case {
        int item;
        std::function<double(double hours)> expected;
        size_t points;
    } cases[] = {
        {3, [](double h) { return Pressure(h) / 100.0; }, 10},  // hPa, every fifth slot
        {1, [](double) { return 288.15 - 273.1; }, 10},         // 15.05 degrees
        {2, [](double) { return 2.0; }, 2},                     // mm/h at 12 h and 18 h
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        dlg.cklItem->setCurrentRow(c.item);
        dlg.cklItemClick();
        const auto& points = dlg.m_Chart->Points;
        ASSERT_EQ(points.size(), c.points);
        // The expected value is worked out from the point's own time, so the check does not fix
        // which slots are drawn. Slot 5, for example, is 2.5 hours: 100250 Pa or 1002.5 hPa.
        for (const auto& p : points) {
            const double hours = (p.x - start) * 24.0;
            EXPECT_NEAR(p.y, c.expected(hours), 0.01) << hours;
        }
    }
    // Depends on the order of the cases: precipitation was the last layer clicked.
    EXPECT_TRUE(dlg.m_Chart->Bars);  // precipitation as bars
    if (const char* shot = std::getenv("MARIVO_WEATHER_DIALOG_SHOT")) {
        dlg.cklItem->setCurrentRow(3);
        dlg.cklItemClick();
        dlg.tbShow->setValue(20);
        dlg.grab().save(QString::fromLocal8Bit(shot));
    }
    EXPECT_TRUE(WeatherPointValues.PressureValid);
    EXPECT_TRUE(WeatherPointValues.TemperatureValid);
    // The forecast holds no wind message, so the wind must be marked as missing and not shown as a
    // value.
    EXPECT_FALSE(WeatherPointValues.WindValid);
}

TEST_F(WeatherDlgTest, TheSliderChoosesThePredictionTheChartDraws)
{
    WriteForecast();
    Bind();
    TWeatherDlg dlg;
    dlg.FormShow();
    dlg.tbShow->setValue(13);  // 06:30 of the first day
    EXPECT_EQ(dlg.edShowHour->text(), "06:30");
    EXPECT_EQ(TheWeatherManager->GetActivePredictionIndex(), 13);
    const double shown = TheWeatherManager->GetValueInPoint(0x100, 55, 5);
    // 06:30 lies between the file's times of 0 and 12 hours, so 100650 Pa can only be
    // interpolated. Neighbouring slots differ by 50 Pa, far more than the tolerance, so a wrong
    // slot is noticed.
    EXPECT_NEAR(shown, Pressure(6.5), 0.5);
    // The values written beside the diagram point are those of the time shown, at every step.
    EXPECT_NEAR(WeatherPointValues.Pressure, Pressure(6.5), 0.5);
    // The up-down steps by half an hour.
    dlg.udShowHourChangingEx(TUpDown::Up);
    EXPECT_EQ(dlg.edShowHour->text(), "07:00");
    EXPECT_NEAR(WeatherPointValues.Pressure, Pressure(7), 0.5);
    // Two steps down from 07:00 pass the starting time and end at 06:00, so both directions are
    // tested from a value the buttons set themselves.
    dlg.udShowHourChangingEx(TUpDown::Down);
    dlg.udShowHourChangingEx(TUpDown::Down);
    EXPECT_EQ(dlg.edShowHour->text(), "06:00");
    EXPECT_NEAR(WeatherPointValues.Pressure, Pressure(6), 0.5);
}

TEST_F(WeatherDlgTest, TheChartsRightClickStepsThroughTheLayers)
{
    TWeatherDlg dlg;
    dlg.cklItem->setCurrentRow(4);
    dlg.AdvanceLayer();
    EXPECT_EQ(dlg.SelectedLayer, 5);
    // Row 5 is the last layer, so the next step wraps round to row 0.
    dlg.AdvanceLayer();
    EXPECT_EQ(dlg.SelectedLayer, 0);
}

TEST_F(WeatherDlgTest, EveryLayerHasALegendWithoutTheLegendPictures)
{
    TWeatherDlg dlg;
    dlg.FormShow();
    std::vector<QImage> legends;
    for (int row = 0; row < 6; ++row) {
        SCOPED_TRACE(row);
        dlg.cklItem->setCurrentRow(row);
        dlg.btnHelpClick();
        const QPixmap shown = dlg.imgHelp->pixmap();
        ASSERT_FALSE(shown.isNull());
        const QImage image = shown.toImage();
        // Each legend is compared with all earlier ones, so two layers that share a picture are
        // found wherever they stand in the list.
        for (const QImage& other : legends) EXPECT_NE(image, other);
        legends.push_back(image);
    }
}

TEST_F(WeatherDlgTest, AnUpdateErrorNamingALongFolderWrapsInsideThePanel)
{
    // This folder is never created, which is what makes the update fail. Bind is not used because
    // it installs another update folder.
    const fs::path source = dir_ / "a-folder-with-a-long-name-for-the-weather-updates" / "that-does-not-exist-here";
    Install(source);
    TheWeatherManager = new WeatherManager;
    ASSERT_EQ(TheWeatherManager->Init(&view), 0);
    TWeatherDlg dlg;
    // The dialog is really shown, as the checks below measure the geometry of its label and panel.
    dlg.show();
    dlg.btnUpdateClick();
    dlg.btnGetStatusClick();
    for (int i = 0; i < 50 && TheWeatherManager->UpdateErrorText().empty(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The manager's error event, as it reaches the dialog.
    dlg.OnWeatherEvent(0, static_cast<int>(0x80010008u), 0, 0, "Update error occurred.");
    // The whole folder name is looked for in the tool tip; of the label only the end of the
    // message is checked.
    const QString shown = dlg.txInfo->toolTip();
    ASSERT_TRUE(shown.contains(QString::fromStdString(source.string()))) << shown.toStdString();
    // The text fits the label with the end of the message, and the label the panel above the
    // controls below it.
    EXPECT_TRUE(dlg.txInfo->text().endsWith(QStringLiteral("does not exist."))) << dlg.txInfo->text().toStdString();
    EXPECT_TRUE(dlg.txInfo->wordWrap());
    // heightForWidth gives the height the wrapped text needs at the label's present width. If that
    // is no more than the label's height, no line is cut off.
    EXPECT_LE(dlg.txInfo->heightForWidth(dlg.txInfo->width()), dlg.txInfo->height());
    EXPECT_TRUE(dlg.pnUpdate->rect().contains(dlg.txInfo->geometry()));
    for (QWidget* below : {static_cast<QWidget*>(dlg.txSelUpd), static_cast<QWidget*>(dlg.ProgressBar)})
        EXPECT_GT(below->y(), dlg.txInfo->geometry().bottom());
}

TEST_F(WeatherDlgTest, AForecastOfOneTimeShowsThatTimeItsValuesAndItsPoint)
{
    TGribMessageFields p;
    // The time is written as hours and minutes, so 600 is 06:00. The temperature is a copy of the
    // pressure message and shares that time, which leaves a single slot.
    p.time = 600;
    p.value = [](double, double) { return 101200.0; };
    TGribMessageFields t = p;
    t.shortName = "2t";
    t.value = [](double, double) { return 288.15; };
    ASSERT_EQ(WriteGribFile("gribdata.grb", {p, t}), "");
    Bind();
    TWeatherDlg dlg;
    dlg.FormShow();
    const double time = OleDate(2026, 12, 17, 6, 0);
    EXPECT_EQ(dlg.SlotCount, 1);
    EXPECT_NEAR(dlg.ShownTime, time, 1e-9);
    EXPECT_EQ(dlg.edShowHour->text(), "06:00");
    // The one time, not a range from it to itself.
    EXPECT_EQ(dlg.pnFrom->Caption(), "17.12.2026 06:00");
    EXPECT_NE(dlg.pnTo->Caption(), dlg.pnFrom->Caption());
    EXPECT_FALSE(dlg.Label2->isVisible());
    EXPECT_EQ(TheWeatherManager->GetActivePredictionIndex(), 0);
    EXPECT_TRUE(WeatherPointValues.PressureValid);
    EXPECT_NEAR(WeatherPointValues.Pressure, 101200, 0.5);
    EXPECT_TRUE(WeatherPointValues.TemperatureValid);
    // 101200 Pa is 1012 hPa, and 288.15 - 273.1 is 15.05 degrees.
    struct Case {
        int item;
        double value;
    } cases[] = {{3, 1012}, {1, 288.15 - 273.1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        dlg.cklItem->setCurrentRow(c.item);
        dlg.cklItemClick();
        // Asserted because the next checks read the first point.
        ASSERT_EQ(dlg.m_Chart->Points.size(), 1u);
        EXPECT_NEAR(dlg.m_Chart->Points[0].x, time, 1e-9);
        EXPECT_NEAR(dlg.m_Chart->Points[0].y, c.value, 0.01);
    }
    if (const char* shot = std::getenv("MARIVO_WEATHER_DIALOG_SHOT")) dlg.grab().save(QString::fromLocal8Bit(shot));
}

// Covers two refusals: a web page in place of the forecast is explained in the diagram's note, and
// an update without point values in the dialog's update text.
TEST_F(WeatherDlgTest, ARefusedForecastSaysWhyInWordsThatFitTheDialog)
{
    // The file in place: the diagram tells why it shows nothing.
    std::ofstream("gribdata.grb") << "<html>404 Not Found</html>";
    // The update folder's newest file: spherical harmonics, no values at points.
    fs::create_directories(dir_ / "updates");
    fs::copy_file(GribTestFile("spectral.grb"), dir_ / "updates" / "new.grb");
    Bind();
    TWeatherDlg dlg;
    dlg.show();
    dlg.FormShow();
    EXPECT_TRUE(dlg.m_Chart->Points.empty());
    EXPECT_NE(dlg.m_Chart->Note.toStdString().find("holds no GRIB message"), std::string::npos)
        << dlg.m_Chart->Note.toStdString();

    dlg.btnUpdateClick();
    dlg.btnGetUpdateClick();
    QElapsedTimer clock;
    clock.start();
    // Waits on the clock and not on a number of rounds, because the update needs time to be
    // fetched and refused. It stops as soon as there is an error text.
    while (TheWeatherManager->UpdateErrorText().empty() && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The manager's error event, as it reaches the dialog.
    dlg.OnWeatherEvent(0, static_cast<int>(0x80010008u), 0, 0, "Update error occurred.");
    const QString shown = dlg.txInfo->text();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Update error occurred. The forecast new.grb in the update folder "
                                                "cannot be shown: its temperature (2t) lies on spherical harmonics")))
        << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("not values at points."))) << shown.toStdString();
    // This long message must also fit the label when wrapped.
    EXPECT_LE(dlg.txInfo->heightForWidth(dlg.txInfo->width()), dlg.txInfo->height());
    if (const char* shot = std::getenv("MARIVO_WEATHER_DIALOG_SHOT")) dlg.grab().save(QString::fromLocal8Bit(shot));
}
