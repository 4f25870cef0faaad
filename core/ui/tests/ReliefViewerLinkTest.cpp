// The main window's side of the relief viewer over a real shared record: the viewer's 3D cursor
// shows in the cursor read-outs, with positions arriving or not, until the viewer is gone, and the
// 3D button goes up once the viewer has ended (or never started), after which redraws no longer
// write the relief area. A child process that waits stands in for the viewer. Without the link the
// 3D button starts nothing. The generator's picture lies under the chart of its own area only.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLabel>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "chart/ChartExtent.h"
#include "chart/ReliefExport.h"
#include "chart/ReliefLink.h"
#include "core/Links.h"
#include "core/MainTick.h"
#include "core/NavHelpers.h"
#include "core/OwnShipPosition.h"
#include "core/ReliefMarkers.h"
#include "core/StartupState.h"
#include "core/ui/Controls.h"
#include "core/ui/tests/DemoChartWindow.h"
#include "core/ui/tests/UiTestSupport.h"
#include "navinput/ComPorts.h"
#include "navinput/NavRecord.h"
#include "navinput/NmeaParser.h"
#include "platform/os/TextCodec.h"
#include "relief/common/ReliefPicture.h"
#include "relief/link/StatusBits.h"

namespace fs = std::filesystem;

namespace {

class ReliefViewerLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = w.form.get();
        form->Timer1->stop();
        form->Timer2->stop();
        name = "/marivo-viewer-link-" + std::to_string(::getpid());
        ::setenv("MARIVO_SHLINK_NAME", name.c_str(), 1);
        TheShLink = ShLink::Open();
        ASSERT_TRUE(TheShLink);
        ReliefLinkEnabled = 1;
        ReliefPictureShown = 0;
        ReliefExportArea.reset();
        MarkerExchangeCount = 0;
        Shared3D = TShared3DRecord{};
        ASSERT_TRUE(OpenDemoChart(*form, 10));
        form->RedrawChart(true);
    }
    void TearDown() override
    {
        EndViewer();
        ViewerProcess = -1;
        GeneratorProcess = -1;
        ChartReady = 0;
        ReliefLinkEnabled = 0;
        ReliefPictureShown = 0;
        TheShLink.reset();
        ShLink::Unlink();
        ::unsetenv("MARIVO_SHLINK_NAME");
    }

    // The 3D button pressed; the viewer it starts is a waiting child of ours.
    void Press3D()
    {
        form->Show3DBtn->click();
        ASSERT_TRUE(form->Show3DBtn->Down());
        viewer = ::fork();
        if (viewer == 0) {
            for (;;) ::pause();
        }
        ASSERT_GT(viewer, 0);
        ViewerProcess = viewer;
    }
    void EndViewer()
    {
        if (viewer <= 0) return;
        ::kill(viewer, SIGKILL);
        ::waitpid(viewer, nullptr, 0);
        viewer = -1;
    }
    QLabel* Readout(QLabel* panel, QLabel* alone) const { return form->MainPanel->isVisible() ? panel : alone; }
    std::string LatitudeShown() const { return Readout(form->txCursLat, form->txCursLat2)->text().toStdString(); }
    static std::string LatitudeOf(GeoPoint p)
    {
        return Cp1252ToUtf8(FormatLatLon(static_cast<int32_t>(nrm2deg(p.y) * 600000), false));
    }
    // The shared record as the viewer reads it.
    static TShared3DRecord SharedRecord()
    {
        TShared3DRecord record;
        Shared3DRecordBytes bytes{};
        TheShLink->_tGetRec(bytes.data(), static_cast<int>(bytes.size()));
        DecodeShared3DRecord(bytes, record);
        return record;
    }
    // The viewer puts its 3D cursor on a chart position.
    void ViewerCursorAt(GeoPoint p)
    {
        TShared3DRecord record = SharedRecord();
        ASSERT_EQ(record.ViewerFlags & 0x100, 0);  // the cursor is the user's, not the ship's
        record.CursorX = ReliefAreaX(p.x, ChartGeoRect, AreaCosFactor);
        record.CursorY = ReliefAreaY(p.y, ChartGeoRect.south);
        const Shared3DRecordBytes bytes = EncodeShared3DRecord(record);
        TheShLink->_tPutRec(bytes.data(), static_cast<int>(bytes.size()));
    }
    // Fixes at a position; the viewer's cursor is read back from the third marker exchange on.
    void FixesAt(GeoPoint p, int count)
    {
        for (int fix = 0; fix < count; ++fix) {
            NavRecord.Latitude = nrm2deg(p.y);
            NavRecord.Longitude = nrm2deg(p.x);
            NewPositionFlag = 1;
            form->Timer1Timer();
        }
    }
    bool ClipWritten() const { return fs::exists(ProgramFolder / "Clip3D.vtk"); }

    MainWindowFixture w;
    TForm1* form = nullptr;
    std::string name;
    pid_t viewer = -1;
};

TEST_F(ReliefViewerLink, TheViewersCursorShowsInTheCursorReadouts)
{
    Press3D();
    ReliefPictureShown = 1;  // the generator has delivered a relief
    // The viewer puts its cursor on the chart's centre.
    const GeoPoint centre = MainMapView->Centre;
    ViewerCursorAt(centre);
    FixesAt(centre, 3);
    ASSERT_NE(form->Marker3D.x, 0);
    EXPECT_EQ(Readout(form->txCurs3D, form->txCurs3D2)->text(), "3D");
    const GeoPoint shown = form->Marker3D;
    EXPECT_EQ(LatitudeShown(), LatitudeOf(shown));
    EXPECT_NEAR(shown.y, centre.y, 2);
    EXPECT_NEAR(shown.x, centre.x, 1.0 / AreaCosFactor + 2);
}

// The viewer's cursor comes back on the main tick whether positions arrive or not, from the third
// tick after the pointer last moved on the chart: one exchange a tick, also in a tick with a fix.
TEST_F(ReliefViewerLink, TheViewersCursorComesBackWithAndWithoutFixes)
{
    Press3D();
    ReliefPictureShown = 1;
    const GeoPoint centre = MainMapView->Centre;
    ViewerCursorAt(centre);
    struct Case {
        const char* what;
        bool fixes;
    } const cases[] = {
        {"no position arrives", false},
        {"a fix in every tick", true},
    };
    int step = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The pointer moves on the chart; the read-out shows it until the viewer's cursor is read.
        form->CM93MouseMove(nullptr, {}, form->ChartRect.left + 40 + step++, form->ChartRect.top + 30);
        ASSERT_EQ(MarkerExchangeCount, 0);
        const auto tick = [&] {
            if (c.fixes) FixesAt(centre, 1);
            else form->Timer1Timer();
        };
        tick();
        tick();
        EXPECT_EQ(form->Marker3D.x, 0) << "read back before the third exchange";
        EXPECT_EQ(Readout(form->txCurs3D, form->txCurs3D2)->text(), "");
        tick();
        ASSERT_NE(form->Marker3D.x, 0);
        EXPECT_EQ(Readout(form->txCurs3D, form->txCurs3D2)->text(), "3D");
        EXPECT_EQ(LatitudeShown(), LatitudeOf(form->Marker3D));
        EXPECT_NEAR(form->Marker3D.y, centre.y, 2);
        // The own-ship marker goes to the viewer only once a fix has put the ship on the chart.
        const TShared3DRecord record = SharedRecord();
        if (c.fixes) {
            EXPECT_EQ(record.OwnShipY, ReliefAreaY(OwnShipPos.y, ChartGeoRect.south));
        } else {
            EXPECT_EQ(record.OwnShipX, -1);
            EXPECT_EQ(record.OwnShipY, -1);
        }
    }
}

TEST_F(ReliefViewerLink, The3DButtonGoesUpWhenTheViewerIsGoneAndRedrawsStopWritingTheArea)
{
    struct Case {
        const char* name;
        bool viewerStarts;  // false: no viewer program beside the chart program
        bool byRedraw;      // found by a full redraw, else by the one-second tick
    } cases[] = {
        {"viewer closed, next redraw", true, true},
        {"viewer closed, next second", true, false},
        {"viewer missing", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.viewerStarts) {
            Press3D();
            // While the viewer runs the button stays down and redraws keep its relief area fresh.
            fs::remove(ProgramFolder / "Clip3D.vtk");
            form->RedrawChart(true);
            form->Timer2Timer();
            EXPECT_TRUE(form->Show3DBtn->Down());
            EXPECT_TRUE(ClipWritten());
            EndViewer();
        } else {
            form->Show3DBtn->click();
            ASSERT_EQ(ViewerProcess, -1);
        }
        fs::remove(ProgramFolder / "Clip3D.vtk");
        if (c.byRedraw) form->RedrawChart(true);
        else form->Timer2Timer();
        EXPECT_FALSE(form->Show3DBtn->Down());
        EXPECT_NE(TheShLink->_tGetStatA() & saCloseViewer, 0u);
        form->RedrawChart(true);
        EXPECT_FALSE(ClipWritten());
    }
}

// With the viewer gone the read-out shows the pointer again; where the pointer has never been on
// the chart it shows nothing rather than 0° 00.000' N.
TEST_F(ReliefViewerLink, TheReadoutShowsThePointerAgainOnceTheViewerIsGone)
{
    struct Case {
        const char* name;
        bool byButton;       // the user releases the 3D button, else the viewer's window was closed
        bool pointerOnChart; // the pointer has been on the chart (the first cases: it never was)
    } cases[] = {
        {"3D button released, pointer never on the chart", true, false},
        {"viewer window closed, pointer never on the chart", false, false},
        {"3D button released", true, true},
        {"viewer window closed", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Press3D();
        form->Timer1Timer();  // a redraw the case before left asks for a new relief
        ReliefPictureShown = 1;
        // The pointer rests near the chart's top left corner; the viewer's cursor is on the centre.
        if (c.pointerOnChart) form->CM93MouseMove(nullptr, {}, form->ChartRect.left + 40, form->ChartRect.top + 30);
        const GeoPoint pointer = form->CursorMapPoint;
        const GeoPoint centre = MainMapView->Centre;
        ViewerCursorAt(centre);
        FixesAt(centre, 3);
        ASSERT_EQ(Readout(form->txCurs3D, form->txCurs3D2)->text(), "3D");
        ASSERT_NE(LatitudeShown(), LatitudeOf(pointer));

        if (c.byButton) {
            form->Show3DBtn->click();
        } else {
            EndViewer();
            form->Timer2Timer();
        }
        EXPECT_FALSE(form->Show3DBtn->Down());
        EXPECT_EQ(Readout(form->txCurs3D, form->txCurs3D2)->text(), "");
        if (c.pointerOnChart) {
            EXPECT_EQ(LatitudeShown(), LatitudeOf(pointer));
        } else {
            EXPECT_EQ(LatitudeShown(), "");
            EXPECT_EQ(Readout(form->txCursLon, form->txCursLon2)->text(), "");
        }
        EXPECT_EQ(form->Marker3D.x, 0);
        EndViewer();
        // The pointer moves off and back for the next case.
        if (c.pointerOnChart) form->CM93MouseMove(nullptr, {}, form->ChartRect.left + 41, form->ChartRect.top + 30);
    }
}

// The pixels of a picture in one colour.
int PixelsOf(const QImage& picture, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) count += (picture.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return count;
}

// With the 2D button down the generator's picture lies under the chart of its own area only: a
// chart moved elsewhere shows none of it, nor anything of the chart drawn before, until the picture
// of the new area comes; and redrawing over the picture leaves the picture as it was.
TEST_F(ReliefViewerLink, TheReliefPictureLiesUnderTheChartOfItsAreaOnly)
{
    form->PlanExecute(nullptr);
    form->Show2DBtn->click();
    ASSERT_TRUE(form->Show2DBtn->Down());
    const QImage bare = form->ChartBitmap.copy();
    const QRgb relief = qRgb(17, 233, 91);  // a colour the chart never draws
    ASSERT_EQ(PixelsOf(bare, relief), 0);

    // The generator's picture of this area, all one colour.
    const int w = form->ChartBitmap.width(), h = form->ChartBitmap.height();
    const std::vector<uint8_t> rgb = [&] {
        std::vector<uint8_t> v(static_cast<size_t>(w) * h * 3);
        for (size_t i = 0; i < v.size(); i += 3) v[i] = 17, v[i + 1] = 233, v[i + 2] = 91;
        return v;
    }();
    ASSERT_TRUE(WriteFileAtomically(ProgramFolder / kReliefPictureFile, EncodeReliefDib(w, h, rgb.data())));
    TheShLink->AndStatA(~static_cast<uint32_t>(saRegenerate));  // the generator took the request
    TheShLink->OrStatB(sbPictureReady);
    form->Timer1Timer();
    const QImage withRelief = form->ChartBitmap.copy();
    ASSERT_GT(PixelsOf(withRelief, relief), w * h / 20) << "the sea shows the relief";
    form->RedrawChart(false);
    EXPECT_EQ(form->ChartBitmap, withRelief) << "the chart is drawn once over the picture";

    // Away and back: the picture belongs to the area left; the chart comes back as it was drawn
    // there before any picture.
    const GeoPoint home = MainMapView->Centre;
    const GeoPoint away{home.x + deg2nrm(0.002), home.y + deg2nrm(0.001)};
    MainMapView->SetCenter(&away);
    form->RedrawChart(true);
    EXPECT_EQ(PixelsOf(form->ChartBitmap, relief), 0) << "the picture of the area left";
    MainMapView->SetCenter(&home);
    form->RedrawChart(true);
    EXPECT_EQ(PixelsOf(form->ChartBitmap, relief), 0);
    EXPECT_EQ(form->ChartBitmap, bare) << "the chart drawn at the other place still shows";
}

// A picture the generator finishes for an area the chart has left is not laid under the chart: a
// run begun before the chart moved on while the request for the new area waits, and a run of the
// old area when the new area's samples could not be written (the generator was reading them). The
// picture of the area shown is laid under it once its run ends.
TEST_F(ReliefViewerLink, APictureOfAnAreaTheChartHasLeftIsNotLaidUnderIt)
{
    form->PlanExecute(nullptr);
    form->Show2DBtn->click();
    ASSERT_TRUE(form->Show2DBtn->Down());
    GeneratorProcess = ::getpid();  // a generator that runs, so its reading bit counts
    const QRgb relief = qRgb(17, 233, 91);  // a colour the chart never draws
    const int w = form->ChartBitmap.width(), h = form->ChartBitmap.height();
    const std::vector<uint8_t> rgb = [&] {
        std::vector<uint8_t> v(static_cast<size_t>(w) * h * 3);
        for (size_t i = 0; i < v.size(); i += 3) v[i] = 17, v[i + 1] = 233, v[i + 2] = 91;
        return v;
    }();
    // The generator ends a run: its picture file and bit.
    const auto runEnds = [&] {
        ASSERT_TRUE(WriteFileAtomically(ProgramFolder / kReliefPictureFile, EncodeReliefDib(w, h, rgb.data())));
        TheShLink->OrStatB(sbPictureReady);
        form->Timer1Timer();
    };
    const auto takeRequest = [] { TheShLink->AndStatA(~static_cast<uint32_t>(saRegenerate)); };

    struct Case {
        const char* what;
        bool generatorReading;  // while the chart moves
    };
    const GeoPoint home = MainMapView->Centre;
    int step = 0;
    for (const Case c : {Case{"a newer request waits", false}, Case{"the new area's export was refused", true}}) {
        SCOPED_TRACE(c.what);
        takeRequest();  // the run of the area shown begins
        const GeoPoint away{home.x + deg2nrm(0.002) * ++step, home.y};
        MainMapView->SetCenter(&away);
        if (c.generatorReading) TheShLink->OrStatC(scClipReading);
        form->RedrawChart(true);
        TheShLink->AndStatC(~static_cast<uint32_t>(scClipReading));
        EXPECT_EQ((TheShLink->_tGetStatA() & saRegenerate) != 0, !c.generatorReading);
        runEnds();
        EXPECT_EQ(PixelsOf(form->ChartBitmap, relief), 0) << "the area left";
        EXPECT_EQ(ReliefPictureShown, 0);

        if (c.generatorReading) form->RedrawChart(true);  // a later redraw writes the samples
        takeRequest();
        runEnds();
        EXPECT_GT(PixelsOf(form->ChartBitmap, relief), w * h / 20) << "the area shown";
        EXPECT_EQ(ReliefPictureShown, 1);
    }
    GeneratorProcess = -1;
}

TEST(ReliefViewerWithoutLink, The3DButtonStartsNoViewerAndComesBackUp)
{
    MainWindowFixture w;
    TForm1* form = w.form.get();
    form->Timer1->stop();
    form->Timer2->stop();
    ReliefLinkEnabled = 0;  // the shared segment could not be made
    TheShLink.reset();
    ASSERT_TRUE(OpenDemoChart(*form, 10));
    form->RedrawChart(true);
    form->Tab3D->SetTabVisible(false);  // as start-up leaves it without the link

    form->Show3DBtn->click();
    EXPECT_FALSE(form->Show3DBtn->Down());
    EXPECT_EQ(ViewerProcess, -1);
    EXPECT_FALSE(form->Tab3D->TabVisible()) << "no relief page to show";
    EXPECT_TRUE(form->TabAis->TabVisible());
    EXPECT_TRUE(form->DispMode->isEnabled());
    EXPECT_FALSE(fs::exists(ProgramFolder / "Clip3D.vtk"));
    ChartReady = 0;
}

}  // namespace
