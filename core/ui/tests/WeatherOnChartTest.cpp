// The weather dialog over the main window's chart, with the weather feature installed as the
// program entry installs it and a small forecast file in the program folder: the value at the
// chosen point drawn beside it, each layer with its drawing, the point following the pointer until
// a click sets it, the right click stepping to the next layer, and the chart's pointer while the
// dialog picks.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <QListWidget>
#include <QMouseEvent>

#include <filesystem>
#include <vector>

#include "chart/ChartEngine.h"
#include "chart/WeatherManager.h"
#include "chart/WeatherPoint.h"
#include "chart/ui/OverlayPainters.h"
#include "chart/ui/OverlaySupport.h"
#include "chart/ui/WeatherDlg.h"
#include "core/StartupState.h"
#include "core/ToolPalettes.h"
#include "core/ui/ChartInputHooks.h"
#include "core/ui/Controls.h"
#include "core/ui/tests/DemoChartWindow.h"
#include "core/ui/tests/UiTestSupport.h"
#include "platform/os/MessageBox.h"
#include "platform/weather/tests/GribFixture.h"
#include "platform/weather/ui/WeatherTools.h"

namespace fs = std::filesystem;

namespace {

// Pressure 1023 hPa, 15 °C and a wind of 5 m/s towards the east over the demo charts; no waves.
std::vector<TGribMessageFields> Forecast()
{
    std::vector<TGribMessageFields> messages;
    for (long hours : {0L, 240L}) {
        TGribMessageFields m;
        m.date = 20261217;
        m.stepHours = hours;
        m.south = 55, m.north = 64, m.west = 5, m.east = 16;
        m.value = [](double, double) { return 102300.0; };
        TGribMessageFields t = m, u = m, v = m;
        t.shortName = "2t";
        t.value = [](double, double) { return 288.15; };
        u.shortName = "10u";
        u.value = [](double, double) { return 5.0; };
        v.shortName = "10v";
        v.value = [](double, double) { return 0.0; };
        messages.insert(messages.end(), {m, t, u, v});
    }
    return messages;
}

// The hook tables as they were, and the weather feature installed the way the program entry
// installs it: before the main window is made.
struct WeatherInstalled {
    WeatherInstalled()
    {
        TestApplication();
        InstallWeatherHooks();
    }
    ~WeatherInstalled()
    {
        delete WeatherDlg;
        WeatherKitFactory = {};
        OverlayHooks = overlay;
        ChartEngineHooks = engine;
        ChartInputHooks = input;
    }
    TOverlayHooks overlay = OverlayHooks;
    TChartEngineHooks engine = ChartEngineHooks;
    TChartInputHooks input = ChartInputHooks;
};

class WeatherOnChart : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = w.form.get();
        form->Timer1->stop();
        form->Timer2->stop();
        ASSERT_EQ(WriteGribFile((w.folder.Path() / "gribdata.grb").string(), Forecast()), "");
        fs::current_path(w.folder.Path());
        WeatherDiagramPoint = {};
        WeatherPointValues = {};
        ASSERT_TRUE(SetObjectColourTable(0));  // the day colours
        ASSERT_TRUE(OpenDemoChart(*form, 7));
        ASSERT_NE(TheWeatherManager, nullptr);
        ASSERT_NE(WeatherDlg, nullptr);
        // The forecast file is read away from the window's thread.
        QElapsedTimer clock;
        clock.start();
        while (TheWeatherManager->GetPredictionsCount() == 0 && clock.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_GT(TheWeatherManager->GetPredictionsCount(), 0) << TheWeatherManager->DataFileError();
        form->RedrawChart(true);
        form->WeatherBtn->click();
        ASSERT_TRUE(WeatherDlg->isVisible());
    }
    void TearDown() override
    {
        fs::current_path(fs::temp_directory_path());
        ChartReady = 0;
    }

    void MoveTo(int x, int y)
    {
        const QPointF local(x, y);
        QMouseEvent move(QEvent::MouseMove, local, form->CM93->mapToGlobal(local), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form->CM93, &move);
    }
    void Click(Qt::MouseButton button, int x, int y)
    {
        const QPointF local(x, y);
        QMouseEvent press(QEvent::MouseButtonPress, local, form->CM93->mapToGlobal(local), button, button, Qt::NoModifier);
        QCoreApplication::sendEvent(form->CM93, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, local, form->CM93->mapToGlobal(local), button, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(form->CM93, &release);
    }
    void SelectLayer(int row)
    {
        WeatherDlg->cklItem->setCurrentRow(row);
        WeatherDlg->cklItemClick();
    }
    // Pixels that the dynamic overlay changed in a box of the chart.
    int Drawn(const QRect& box) const
    {
        int changed = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if (form->ScreenBitmap.pixel(x, y) != form->OverlayBitmap.pixel(x, y)) ++changed;
        return changed;
    }
    // Pixels of a value drawn around a point: its text box alone changes a few hundred.
    int ValueAt(int x, int y) const { return Drawn(QRect(x - 60, y - 40, 140, 80)); }
    QRgb At(int x, int y) const { return form->ScreenBitmap.pixel(x, y) & 0xFFFFFF; }
    static QRgb Rgb(int objectColour) { return ColourOf(ObjectColour(objectColour)).rgb() & 0xFFFFFF; }

    WeatherInstalled installed;
    MainWindowFixture w;
    TForm1* form = nullptr;
};

TEST_F(WeatherOnChart, EachLayersValueIsDrawnAtThePointerWithThePointerItNeeds)
{
    struct Case {
        const char* name;
        int row;
        QPoint probe;      // from the point: a pixel of the layer's drawing
        int objectColour;  // its colour; 0: nothing drawn there
        Qt::CursorShape pointer;
    } cases[] = {
        // 5 m/s east: a red arrow 10 pixels each way; it stands in for the pointer.
        {"wind", 0, {6, 0}, 1, Qt::BlankCursor},
        // 15.05 °C: a red bar 22 pixels high.
        {"temperature", 1, {0, -11}, 1, Qt::CrossCursor},
        // 1023 hPa: a black bar 10 pixels high.
        {"pressure", 3, {0, -5}, 6, Qt::CrossCursor},
        // No waves in the file: "?? m." and no arrow, so the pointer is a cross.
        {"waves", 4, {6, 0}, 0, Qt::CrossCursor},
    };
    ASSERT_TRUE(form->WeatherPickToggle);  // the next click sets the point: the value follows the pointer
    int x = 150;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        x += 130;
        const int y = 250;
        SelectLayer(c.row);
        MoveTo(x, y);
        EXPECT_GT(ValueAt(x, y), 250);
        if (c.objectColour != 0) {
            const QPoint p(x + c.probe.x(), y + c.probe.y());
            EXPECT_EQ(At(p.x(), p.y()), Rgb(c.objectColour));
            EXPECT_NE(form->ScreenBitmap.pixel(p), form->OverlayBitmap.pixel(p));
        } else {
            EXPECT_EQ(Drawn(QRect(x - 8, y - 1, 17, 3)), 0);
        }
        form->Timer1Timer();
        EXPECT_EQ(form->CM93->cursor().shape(), c.pointer);
    }
}

TEST_F(WeatherOnChart, AClickFixesThePointAndTheRightClickStepsToTheNextLayer)
{
    SelectLayer(3);
    MoveTo(300, 250);
    Click(Qt::LeftButton, 300, 250);
    ASSERT_FALSE(form->WeatherPickToggle);
    GeoPoint clicked{};
    MainMapView->ScreenToGeo(form->ChartRect, {300, 250}, &clicked);
    EXPECT_EQ(WeatherDiagramPoint, clicked);
    EXPECT_TRUE(WeatherPointValues.PressureValid);

    // The pointer moves on; the value stays at the point, and the pointer is the arrow again.
    MoveTo(500, 400);
    EXPECT_EQ(At(300, 245), Rgb(6));
    EXPECT_GT(ValueAt(300, 250), 250);
    EXPECT_EQ(ValueAt(500, 400), 0);
    form->Timer1Timer();
    EXPECT_EQ(form->CM93->cursor().shape(), Qt::ArrowCursor);

    Click(Qt::RightButton, 500, 400);
    EXPECT_EQ(WeatherDlg->SelectedLayer, 4);
    EXPECT_EQ(WeatherDlg->cklItem->currentRow(), 4);
}

// A weather kit that cannot be made is told once, in the warning style, and the feature is off.
TEST(WeatherStartUp, AKitThatCannotStartIsReportedOnceAndTheButtonIsOff)
{
    WeatherInstalled installed;
    MainWindowFixture w;
    WeatherKitFactory = {};
    MessageBoxRecorder boxes;
    ASSERT_TRUE(OpenDemoChart(*w.form, 7));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "Weather Error");
    EXPECT_EQ(boxes.boxes[0].style, MB_ICONEXCLAMATION | MB_TASKMODAL | MB_TOPMOST);
    EXPECT_EQ(boxes.boxes[0].style, 0x42030u);
    EXPECT_EQ(TheWeatherManager, nullptr);
    EXPECT_FALSE(w.form->WeatherBtn->isEnabled());
    ChartReady = 0;
    WeatherOverlayEnabled = 1;
}

}  // namespace
