// The main window and the outside place-name program, through the program's link as the start-up
// binds it: F3 announces and starts the program named in Startup.ini, and a click on the chart while
// the program is in use hands it the clicked position.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <unistd.h>

#include "chart/ChartEngine.h"
#include "chart/MapView.h"
#include "core/Links.h"
#include "core/StartupState.h"
#include "core/ui/VirtualKeys.h"
#include "core/ui/tests/DemoChartWindow.h"
#include "core/ui/tests/UiTestSupport.h"
#include "platform/links/PlcLink.h"

namespace fs = std::filesystem;

namespace {

class PlaceNameLink : public ::testing::Test, public MainWindowFixture {
protected:
    void SetUp() override
    {
        ::setenv("MARIVO_PLCLINK_NAME", ("/marivo-uitest-plclink-" + std::to_string(::getpid())).c_str(), 1);
        program = PlcLink::CreateForTest();
        ASSERT_NE(program, nullptr);
        ASSERT_TRUE(OpenDemoChart(*form, 7));
        // What the start-up's binding finds while the place-name program runs.
        ThePlcLink = PlcLink::OpenExisting();
        PlaceNameLinkEnabled = ThePlcLink ? 1 : 0;
        ASSERT_EQ(PlaceNameLinkEnabled, 1);
    }
    void TearDown() override
    {
        ThePlcLink.reset();
        PlaceNameLinkEnabled = 0;
        program.reset();
        PlcLink::Unlink();
        ChartReady = 0;
        DeleteChartEngine();
    }

    std::unique_ptr<PlcLink> program;  // the place-name program's side
};

TEST_F(PlaceNameLink, AClickWhileTheProgramIsInUseHandsItThePosition)
{
    program->PutActiveState(2);
    const QPointF at(300, 200);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, form->CM93->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form->CM93, &event);
    }
    GeoPoint clicked;
    MainMapView->ScreenToGeo(form->ChartRect, {300, 200}, &clicked);
    int32_t lon = 0, lat = 0;
    ASSERT_EQ(program->GetCursor(lon, lat), 1u);
    EXPECT_NEAR(lon / 600000.0, nrm2deg(clicked.x), 0.0001);
    EXPECT_NEAR(lat / 600000.0, nrm2deg(clicked.y), 0.0001);
}

TEST_F(PlaceNameLink, F3AnnouncesAndStartsTheProgramOfTheStartupFile)
{
    folder.Write("Startup.ini", "[Programs]\r\nPlaceNames=/bin/sh -c \"echo > started\"\r\n");
    int key = vk::F3;
    form->FormKeyDown(form.get(), key, {});
    EXPECT_EQ(program->GetRequestedActive(), 3);
    for (int i = 0; i < 100 && !fs::exists(folder.Path() / "started"); ++i) QThread::msleep(20);
    EXPECT_TRUE(fs::exists(folder.Path() / "started")) << "the place-name program was not started";
}

}  // namespace
