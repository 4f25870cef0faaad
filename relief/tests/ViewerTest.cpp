// The relief viewer's scene over files the generator wrote, and the viewer program under Xvfb:
// its window, its ends and a screenshot of it.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vtkActor.h>
#include <vtkCallbackCommand.h>
#include <vtkCamera.h>
#include <vtkFloatArray.h>
#include <vtkImageData.h>
#include <vtkPNGWriter.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataWriter.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>

#include "relief/M3DGen/ReliefGenerator.h"
#include "relief/M3DView/ReliefScene.h"
#include "relief/M3DView/ViewerWindow.h"
#include "relief/M3DView/vtkInteractorStyleMarivo.h"
#include "relief/tests/ReliefTestSupport.h"

// Last: Xlib defines macros that clash with names in other headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace relief_test;

namespace {

constexpr int kW = 100000, kH = 80000;

// Writes a point cloud with one scalar per point and no cells, enough to try how many points the
// viewer accepts without running the generator.
void WriteSurface(const fs::path& path, int points)
{
    vtkNew<vtkPolyData> data;
    vtkNew<vtkPoints> p;
    vtkNew<vtkFloatArray> depth;
    for (int i = 0; i < points; ++i) {
        // The zigzag in y keeps three points off one line: 0, 0 then 1000, 1000 then 2000, 0. Two
        // points can span no triangle.
        p->InsertNextPoint(i * 1000.0, (i % 2) * 1000.0, -10.0 * i);
        depth->InsertNextValue(-1.0f * i);
    }
    data->SetPoints(p);
    data->GetPointData()->SetScalars(depth);
    vtkNew<vtkPolyDataWriter> writer;
    writer->SetFileTypeToBinary();
    writer->SetFileName(path.c_str());
    writer->SetInputData(data);
    writer->Write();
}

// The whole X screen as a PNG.
bool SaveScreen(const fs::path& png)
{
    // A null name takes the display from the DISPLAY variable. The picture is what the X server
    // shows, whichever process drew it.
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    // The rectangle has to lie wholly on the screen, or the server answers with an error instead
    // of an image.
    XImage* image = XGetImage(display, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image) {
        XCloseDisplay(display);
        return false;
    }
    vtkNew<vtkImageData> picture;
    picture->SetDimensions(attributes.width, attributes.height, 1);
    picture->AllocateScalars(VTK_UNSIGNED_CHAR, 3);
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            // X counts rows from the top and VTK from the bottom, so the row is mirrored: on a
            // screen 768 high, row 0 goes to 767.
            auto* out = static_cast<unsigned char*>(picture->GetScalarPointer(x, attributes.height - 1 - y, 0));
            // Takes the pixel as 8 bits each of red, green and blue from bit 16 down: 0xff8040
            // gives 255, 128, 64.
            out[0] = static_cast<unsigned char>((pixel >> 16) & 0xff);
            out[1] = static_cast<unsigned char>((pixel >> 8) & 0xff);
            out[2] = static_cast<unsigned char>(pixel & 0xff);
        }
    XDestroyImage(image);
    XCloseDisplay(display);
    fs::create_directories(png.parent_path());
    vtkNew<vtkPNGWriter> writer;
    writer->SetFileName(png.c_str());
    writer->SetInputData(picture);
    writer->Write();
    return fs::exists(png);
}

// Distinct colours in a rectangle of the screen.
int ColoursIn(int left, int top, int width, int height)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 0;
    XImage* image = XGetImage(display, DefaultRootWindow(display), left, top, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    std::set<unsigned long> colours;
    if (image) {
        // Every second pixel in both directions is enough for a colour count: 320 x 240 samples
        // for a 640 x 480 window.
        for (int y = 0; y < height; y += 2)
            for (int x = 0; x < width; x += 2) colours.insert(XGetPixel(image, x, y));
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return static_cast<int>(colours.size());
}

// The viewer's 400 x 300 window with its interactor and style over a scene, as the program joins them.
struct StyledWindow {
    // Renderer and scene stay the caller's and have to outlive this object. The interactor is not
    // initialised here; the tests set event positions and call the style's handlers themselves.
    StyledWindow(vtkRenderer* renderer, ReliefScene* scene)
    {
        window->AddRenderer(renderer);
        // The tests' pixel positions depend on this size: 200, 150 is the centre and 397, 297 lies
        // just inside the top right corner.
        window->SetSize(400, 300);
        interactor->SetRenderWindow(window);
        interactor->SetInteractorStyle(style);
        style->SetScene(scene);
    }
    vtkNew<MyXOpenGLRenderWindow> window;
    vtkNew<vtkRenderWindowInteractor> interactor;
    vtkNew<vtkInteractorStyleMarivo> style;
};

// Gives each test generated files and a scene that has its colours and parameters and is in the
// renderer, but has loaded no surface yet; the tests call ReloadSurface themselves.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_XVFB(xvfb);
        // A failed assertion here ends SetUp and keeps the test body from running, so link.link
        // can be dereferenced from here on.
        ASSERT_TRUE(link.link);
        record = AreaRecord(kW, kH, 80, 64);
        record.OwnShipX = 30000;
        record.OwnShipY = 40000;
        record.VectorEndX = 36000;
        record.VectorEndY = 45000;
        GenerateRelief(*link.link, folder.Path(), record);
        scene = std::make_unique<ReliefScene>(*link.link, folder.Path(), MARIVO_RUN_DIR);
        ASSERT_TRUE(scene->LoadColorTable());
        ASSERT_EQ(scene->ReadParameters(124), 0);
        scene->AddToRenderer(renderer);
    }
    // Members are destroyed from the last to the first: the scene goes before the renderer and
    // link it was given, and the display goes last.
    XvfbDisplay xvfb;
    WorkFolder folder;
    TestLink link;
    // The test's own copy. A change here reaches the scene after link.Put and a new
    // ReadParameters.
    TShared3DRecord record;
    vtkNew<vtkRenderer> renderer;
    std::unique_ptr<ReliefScene> scene;
};

TEST_F(SceneTest, FirstLoadTakesSurfaceContoursAndViewFlags)
{
    ASSERT_TRUE(scene->ReloadSurface());
    EXPECT_FALSE(scene->FirstLoad());
    EXPECT_EQ(scene->Surface()->GetNumberOfPoints(), 31 * 25);
    EXPECT_GT(scene->Contours()->GetNumberOfPoints(), 0);
    EXPECT_NEAR(scene->ScalarRange()[0], -50, 0.2);
    EXPECT_NEAR(scene->ScalarRange()[1], -2, 0.2);
    EXPECT_TRUE(scene->ContoursShown());
    EXPECT_TRUE(scene->SeaPlaneShown()) << "flag 0x40 from the chart program";
    EXPECT_TRUE(scene->MarkersShown());
    scene->UpdateLabels();  // as the poll does after a load
    ASSERT_EQ(scene->LabelData()->GetNumberOfPoints(), 3) << "two markers and the cursor";
    const TShared3DRecord shared = link.Get();
    // The mask also covers 0x100, the coupling bit: 0x1d0 selects four bits and 0xd0 is expected,
    // so that bit has to be clear.
    EXPECT_EQ(shared.ViewerFlags & 0x1d0, 0x10 | 0x40 | 0x80) << "contours, sea plane and labels on, cursor free";
    EXPECT_EQ(shared.CursorX, kW / 2) << "the cursor starts in the middle and is published";
    EXPECT_EQ(shared.CursorY, kH / 2);
    // The stage sits in bits 16 to 23. Comparing the whole word also shows that the file flags in
    // the low byte have been taken down again.
    EXPECT_EQ(link.shlink->_tGetStatC(), static_cast<uint32_t>(9u << 16)) << "only the last stage is left";

    // The label over the own ship shows the depth there, positive down.
    vtkDataArray* values = scene->LabelData()->GetPointData()->GetScalars();
    double p[3];
    scene->LabelData()->GetPoint(0, p);
    // The depth is computed at the label's own point, not at the ship, because the label may stand
    // up to 2000 away from it in x.
    EXPECT_NEAR(values->GetTuple1(0), -BowlDepth(p[0], p[1], kW, kH), 0.2);
    EXPECT_NEAR(p[0], 30000, 2000);
}

// Each change takes the same path: the record into the link, ReadParameters to fetch it,
// UpdateMarkers to move or hide the actors. The labels follow in a step of their own.
TEST_F(SceneTest, MarkersComeAndGoWithTheOwnShip)
{
    ASSERT_TRUE(scene->ReloadSurface());
    ASSERT_TRUE(scene->DiskActor()->GetVisibility());
    // Both coordinates at -1 mean that there is no own ship.
    record.OwnShipX = record.OwnShipY = -1;
    link.Put(record);
    scene->ReadParameters(124);
    scene->UpdateMarkers();
    EXPECT_FALSE(scene->MarkersShown());
    EXPECT_FALSE(scene->DiskActor()->GetVisibility());
    scene->UpdateLabels();
    EXPECT_EQ(scene->LabelData()->GetNumberOfPoints(), 1) << "the cursor label alone";

    record.OwnShipX = 60000;
    record.OwnShipY = 20000;
    link.Put(record);
    scene->ReadParameters(124);
    scene->UpdateMarkers();
    EXPECT_TRUE(scene->DiskActor()->GetVisibility());
    double position[3];
    scene->DiskActor()->GetPosition(position);
    EXPECT_EQ(position[0], 60000);
    EXPECT_EQ(position[1], 20000);
}

// Each case gets its own renderer and scene, so that no camera or cursor is carried over from the
// case before.
TEST_F(SceneTest, CameraStartsFromTheStoredDirectionOrTheDefaultView)
{
    struct Case {
        int32_t dir[3];
        int32_t depthFrom;
        bool stored;
    };
    const Case cases[] = {
        {{0, 0, -10000}, 0, false},       // straight down: not usable, default view
        {{2000, 5000, -3000}, 0, true},
        {{0, 0, 0}, -15000, false},       // deep shallow limit: cursor and camera lowered and raised
    };
    for (const Case& c : cases) {
        TShared3DRecord r = record;
        r.CameraDirX = c.dir[0];
        r.CameraDirY = c.dir[1];
        r.CameraDirZ = c.dir[2];
        r.DepthFrom = c.depthFrom;
        link.Put(r);
        vtkNew<vtkRenderer> fresh;
        ReliefScene s(*link.link, folder.Path(), MARIVO_RUN_DIR);
        ASSERT_TRUE(s.LoadColorTable());
        s.ReadParameters(124);
        s.AddToRenderer(fresh);
        ASSERT_TRUE(s.ReloadSurface());
        s.PlaceCamera();
        double position[3], focal[3];
        fresh->GetActiveCamera()->GetPosition(position);
        fresh->GetActiveCamera()->GetFocalPoint(focal);
        const double scale = s.VerticalScale();
        if (c.stored) {
            // The stored direction counts ten-thousandths of the area's width and points from the
            // camera to the focal point: 2000 puts the camera 20000 below it in x, 5000 puts it
            // 50000 below it in y.
            EXPECT_NEAR(position[0], focal[0] - kW * 0.2, 1);
            EXPECT_NEAR(position[1], focal[1] - kW * 0.5, 1);
        } else {
            // DepthFrom is in hundredths: -15000 is a depth of 150 and lifts the camera by 150
            // times the vertical scale, while the focal point sinks by as much. A limit of 0 lifts
            // nothing.
            const double raise = c.depthFrom <= -10000 ? -(c.depthFrom * 0.01) * scale : 0;
            // The default view stands at 49999, -50000 and sin 60 degrees times the width, about
            // 86603 high, before the raise.
            EXPECT_NEAR(position[0], kW / 2.0 - 1, 1e-6);
            EXPECT_NEAR(position[1], -0.5 * kW, 1e-6);
            EXPECT_NEAR(position[2], std::sin(M_PI / 3) * kW + raise, 1e-3);
            EXPECT_NEAR(focal[2], c.depthFrom * 0.01 * scale, 1e-6) << "the cursor's height";
            const TShared3DRecord shared = link.Get();
            // Both default cases start with CameraDirY at 0, so another value can only have been
            // written back by the scene.
            EXPECT_NE(shared.CameraDirY, 0) << "the default direction is stored";
        }
    }
}

TEST_F(SceneTest, TooSmallASurfaceIsMissingAndNothingIsLoaded)
{
    WriteSurface(folder / "Current3D.vtk", 2);
    EXPECT_FALSE(scene->SurfaceFileUsable());
    EXPECT_FALSE(scene->ReloadSurface());
    EXPECT_TRUE(scene->SurfaceMissing());
    EXPECT_EQ(link.shlink->_tGetStatC() & 0xff, 0u) << "no file flag left raised";
    // One point more on the same scene: the earlier refusal does not stick.
    WriteSurface(folder / "Current3D.vtk", 3);
    EXPECT_TRUE(scene->SurfaceFileUsable());
    EXPECT_TRUE(scene->ReloadSurface());
}

TEST_F(SceneTest, SurfaceContoursAndColoursThatLieAboutTheirCountsAreRefusedBeforeTheyAreRead)
{
    // The generator's files with one count each made far larger than the file.
    auto lie = [&](const char* name, const std::string& from, const std::string& to) {
        std::ifstream in(folder / name, std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), {}};
        const size_t at = bytes.find(from);
        ASSERT_NE(at, std::string::npos) << name << ": " << from;
        bytes.replace(at, from.size(), to);
        std::ofstream(folder / name, std::ios::binary | std::ios::trunc) << bytes;
    };
    // Twenty million points of three doubles would need 480 MB, while the file holds 775 points.
    lie("Current3D.vtk", "POINTS 775 double", "POINTS 20000000 double");
    EXPECT_EQ(WithinMemory([&] { return !scene->ReloadSurface() && scene->SurfaceMissing() ? 0 : 1; }), 0);
    EXPECT_EQ(link.shlink->_tGetStatC() & 0xff, 0u) << "no file flag left raised";

    // The surface was damaged above, so the files are written anew and loaded, which leaves the
    // contours as the one false file.
    GenerateRelief(*link.link, folder.Path(), record);
    ASSERT_TRUE(scene->ReloadSurface());
    std::ifstream contours(folder / "Contours3D.vtk", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(contours), {}};
    const size_t lines = text.find("\nLINES ");
    ASSERT_NE(lines, std::string::npos);
    // The counts depend on the generated contours, so the text to replace is cut from the file:
    // lines + 7 is the first character after the keyword and its space, and the cut ends at the
    // second space from there.
    lie("Contours3D.vtk", text.substr(lines, text.find(' ', text.find(' ', lines + 7) + 1) - lines),
        "\nLINES 60000000 60000000");
    EXPECT_EQ(WithinMemory([&] { return !scene->ReloadContours() ? 0 : 1; }), 0);

    std::ifstream shipped(fs::path(MARIVO_RUN_DIR) / "Colors3D.vtk", std::ios::binary);
    // Working on a copy keeps the shipped table unchanged. The temporary stream closes at the end
    // of this statement, so the next one reads the complete file.
    std::ofstream(folder / "Colors3D.vtk", std::ios::binary) << shipped.rdbuf();
    lie("Colors3D.vtk", "POINTS 112 float", "POINTS 30000000 float");
    ReliefScene lied(*link.link, folder.Path(), MARIVO_RUN_DIR);
    EXPECT_EQ(WithinMemory([&] { return lied.LoadColorTable() ? 1 : 0; }), 0);
}

TEST_F(SceneTest, KeysAndClicksActOnTheSceneAndTheRecord)
{
    ASSERT_TRUE(scene->ReloadSurface());
    vtkNew<MyXOpenGLRenderWindow> window;
    vtkNew<vtkRenderWindowInteractor> interactor;
    vtkNew<vtkInteractorStyleMarivo> style;
    window->AddRenderer(renderer);
    interactor->SetRenderWindow(window);
    interactor->SetInteractorStyle(style);
    style->SetScene(scene.get());
    style->ComputeWindowPresets(window);
    scene->PlaceCamera();
    window->Render();

    // OnChar takes the key from the interactor, so the code is set before the call.
    const auto key = [&](char c) {
        interactor->SetKeyCode(c);
        style->OnChar();
    };
    key('C');
    EXPECT_FALSE(scene->ContoursShown());
    EXPECT_EQ(link.Get().ViewerFlags & 0x10, 0);
    key('c');
    EXPECT_TRUE(scene->ContoursShown());
    key('w');
    EXPECT_FALSE(scene->SeaPlaneShown());
    EXPECT_EQ(link.Get().ViewerFlags & 0x40, 0);
    key('a');
    EXPECT_TRUE(scene->CursorCoupled()) << "markers shown: the cursor follows the ship";
    EXPECT_EQ(link.Get().ViewerFlags & 0x100, 0x100);
    EXPECT_EQ(link.Get().CursorX, 30000);
    key('A');
    EXPECT_FALSE(scene->CursorCoupled());
    for (int i = 0; i < 3; ++i) key('z');
    EXPECT_EQ(style->CurrentPreset(), 0) << "three presses return to the stored rectangle";

    // A pick far from the ship moves the cursor there; one near the ship couples it again.
    style->PickCursorPoint(70000.7, 10000.2);
    EXPECT_EQ(link.Get().CursorX, 70000);
    EXPECT_EQ(link.Get().CursorY, 10000);
    EXPECT_TRUE(link.shlink->_tGetStatB() & sbCursorPicked);
    // This is 2000 to the side of the ship, a fiftieth of the width: close enough to couple, so
    // the cursor jumps to 30000 and does not stay at 32000.
    style->PickCursorPoint(30000 + 0.02 * kW, 40000);
    EXPECT_TRUE(scene->CursorCoupled());
    EXPECT_EQ(link.Get().CursorX, 30000);
}

// A click on the background beyond the relief, or a pan past its edge, leaves the cursor on the
// box's edge, where the viewer draws it; the chart program is told that point, not the far one.
TEST_F(SceneTest, ClicksAndPansBeyondTheReliefLeaveTheCursorWhereItIsDrawn)
{
    ASSERT_TRUE(scene->ReloadSurface());
    const StyledWindow view(renderer, scene.get());
    const auto farView = [&] {  // the relief a speck in the middle: the corners show background
        scene->PlaceCamera();
        // Dolly divides the camera's distance by its argument, so 0.05 moves it 20 times as far
        // away.
        renderer->GetActiveCamera()->Dolly(0.05);
        // Clipping planes set for the nearer camera could cut the relief off at that distance.
        renderer->ResetCameraClippingRange();
        view.window->Render();
    };
    const auto drawnAndPublished = [&](const std::string& what) {
        double f[3];
        scene->Cursor()->GetFocalPoint(f);
        // This and the next check together mean the border: inside the box, with at least one
        // coordinate exactly on an edge. A cursor left somewhere within the relief would fail the
        // second.
        EXPECT_TRUE(f[0] >= 0 && f[0] <= kW && f[1] >= 0 && f[1] <= kH) << what << ": " << f[0] << ", " << f[1];
        EXPECT_TRUE(f[0] == 0 || f[0] == kW || f[1] == 0 || f[1] == kH) << what << ": on the box's edge";
        EXPECT_EQ(link.Get().CursorX, static_cast<int>(f[0])) << what;
        EXPECT_EQ(link.Get().CursorY, static_cast<int>(f[1])) << what;
    };
    const int corners[4][2] = {{2, 2}, {397, 2}, {2, 297}, {397, 297}};
    for (const auto& c : corners) {
        // The view is set up anew because the click before has moved the cursor.
        farView();
        view.interactor->SetEventInformation(c[0], c[1]);
        // Press and release with no motion between them make a click, not an orbit drag.
        view.style->OnLeftButtonDown();
        view.style->OnLeftButtonUp();
        drawnAndPublished("click at " + std::to_string(c[0]) + ", " + std::to_string(c[1]));
    }

    farView();
    view.interactor->SetEventInformation(200, 150);
    view.style->OnMiddleButtonDown();
    // Fourteen steps of 10 pixels. From so far away each covers much more ground than in the
    // normal view, so the pan runs off the relief.
    for (int y = 160; y <= 290; y += 10) {
        view.interactor->SetEventInformation(200, y);
        view.style->OnMouseMove();
    }
    view.style->OnMiddleButtonUp();
    drawnAndPublished("pan");
}

// A left drag turns the camera about the cursor with VTK's own steps, so the relief follows the
// pointer: up tilts the near side up (the camera goes down), down shows it from higher up. Upwards
// the camera stops short of the zenith, on its side at a tenth of its height; downwards it stops at
// the cursor's height. The camera keeps its distance throughout.
TEST_F(SceneTest, OrbitDragsFollowThePointerAndStopAtTheZenithAndTheCursorsHeight)
{
    ASSERT_TRUE(scene->ReloadSurface());
    const StyledWindow view(renderer, scene.get());
    scene->PlaceCamera();
    view.window->Render();
    vtkCamera* camera = renderer->GetActiveCamera();
    double focal[3], start[3];
    camera->GetFocalPoint(focal);
    camera->GetPosition(start);
    const double distance = camera->GetDistance();
    const auto height = [&] { return camera->GetPosition()[2] - focal[2]; };
    const double startHeight = height();
    // The cases need a start above the cursor; otherwise the drag down to its height would have
    // nothing to lower.
    ASSERT_GT(startHeight, 0);

    struct Case {
        const char* what;
        int dy;  // pointer motion, up positive as VTK counts
        enum { Lower, Higher, Zenith, CursorHeight } end;
    };
    const Case cases[] = {
        {"up 30 px", 30, Case::Lower},
        {"down 30 px", -30, Case::Higher},
        {"down 250 px, past the zenith", -250, Case::Zenith},
        {"up 250 px, below the cursor", 250, Case::CursorHeight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Focal point, position and view-up vector are all put back, so that nothing of the drag
        // before is left.
        camera->SetFocalPoint(focal);
        camera->SetPosition(start);
        camera->SetViewUp(0, 0, 1);
        view.interactor->SetEventInformation(200, 150);
        view.style->OnLeftButtonDown();
        const int step = c.dy > 0 ? 10 : -10;
        // Runs up to and including the last full step: 30 up gives 160, 170, 180. The 250 pixel
        // drags end at 400 and -100, outside the window, as a held pointer can.
        for (int y = 150 + step; y != 150 + c.dy + step; y += step) {
            view.interactor->SetEventInformation(200, y);
            view.style->OnMouseMove();
        }
        view.style->OnLeftButtonUp();
        double p[3];
        camera->GetPosition(p);
        const double across = std::hypot(p[0] - focal[0], p[1] - focal[1]);
        EXPECT_NEAR(camera->GetDistance(), distance, distance * 1e-6);
        switch (c.end) {
        case Case::Lower: EXPECT_LT(height(), startHeight - 0.1 * distance); break;
        case Case::Higher: EXPECT_GT(height(), startHeight + 0.1 * distance); break;
        case Case::Zenith:
            // The horizontal distance is a tenth of the height, so the camera halts about 5.7
            // degrees from the vertical.
            EXPECT_NEAR(across, 0.1 * height(), distance * 1e-6);
            // A positive product means the same side of the cursor in y; a camera that had swung
            // over the top would give a negative one.
            EXPECT_GT((p[1] - focal[1]) * (start[1] - focal[1]), 0) << "on its side";
            break;
        case Case::CursorHeight: EXPECT_NEAR(height(), 0, distance * 1e-6); break;
        }
    }
}

// The viewer's window left alone draws no frame, however often the chart program sends the same
// markers; a marker that moves is drawn. The loop is the program's: X events, then the poll.
TEST_F(SceneTest, AnIdleViewerDrawsNothingAndAMovedShipIsDrawn)
{
    struct Case {
        const char* name;
        bool cursorFollowsShip;
    } cases[] = {{"cursor free", false}, {"cursor follows the ship", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before left the ship at 60000.
        record.OwnShipX = 30000;
        link.Put(record);
        vtkNew<vtkRenderer> shown;
        ReliefScene s(*link.link, folder.Path(), MARIVO_RUN_DIR);
        ASSERT_TRUE(s.LoadColorTable());
        ASSERT_EQ(s.ReadParameters(124), 0);
        s.AddToRenderer(shown);
        ASSERT_TRUE(s.ReloadSurface());
        vtkNew<MyXOpenGLRenderWindow> window;
        vtkNew<vtkRenderWindowInteractor> interactor;
        vtkNew<vtkInteractorStyleMarivo> style;
        window->AddRenderer(shown);
        interactor->SetRenderWindow(window);
        interactor->SetInteractorStyle(style);
        style->SetScene(&s);
        style->ComputeWindowPresets(window);
        style->ApplyPreset(0);
        s.PlaceCamera();
        s.UpdateLabels();
        if (c.cursorFollowsShip) {
            // Brings the cursor to the ship before the count begins, so that this jump is not
            // taken for a frame too many.
            s.SetCursorCoupling(true);
            style->FollowOwnShip();
        }
        ASSERT_TRUE(s.MarkersShown());
        interactor->Initialize();
        window->SetShowWindow(true);
        window->Render();
        style->StartTimer();

        int frames = 0;
        vtkNew<vtkCallbackCommand> counter;
        counter->SetClientData(&frames);
        counter->SetCallback([](vtkObject*, unsigned long, void* n, void*) { ++*static_cast<int*>(n); });
        // The renderer sends StartEvent at the start of each render, so a frame counts whoever
        // asked for it.
        shown->AddObserver(vtkCommand::StartEvent, counter);
        // The chart program's marker exchange comes with every fix, moved or not.
        const auto loop = [&](std::chrono::milliseconds span, const std::function<bool()>& done) {
            const auto until = std::chrono::steady_clock::now() + span;
            auto nextFix = std::chrono::steady_clock::now();
            while (std::chrono::steady_clock::now() < until && !done()) {
                // The first exchange goes out at once and the next ones are due at steps of 100 ms
                // from there, however long a round takes.
                if (std::chrono::steady_clock::now() >= nextFix) {
                    // Encoded anew at each exchange, so a change made to record between two loops
                    // is sent without a further call.
                    const auto bytes = EncodeShared3DRecord(record);
                    link.shlink->_tPutRec(bytes.data(), 32);  // the markers only, as the chart writes them
                    // Raised after the bytes are in place, so that the flag does not announce
                    // markers that are still the old ones.
                    link.shlink->OrStatA(saMarkers);
                    nextFix += 100ms;
                }
                interactor->ProcessEvents();
                style->OnTimer();
                std::this_thread::sleep_for(20ms);
            }
        };
        // The window's first exposures are drawn (late on a loaded machine): until half a second
        // passes without a frame.
        for (int settle = 0; settle < 20; ++settle) {
            // At most 20 rounds of half a second, so a window that does not come to rest fails the
            // check below after about 10 seconds instead of hanging.
            frames = 0;
            loop(500ms, [] { return false; });
            if (frames == 0) break;
        }
        frames = 0;
        loop(1500ms, [] { return false; });
        EXPECT_EQ(frames, 0) << "frames drawn while nothing changed";

        // Moved markers are drawn at the next label refresh, ten render times on (the first
        // frames of a new window can take long on a loaded machine).
        record.OwnShipX = 60000;
        // The 30 seconds are a limit; the loop ends soon after the first frame.
        loop(30s, [&] { return frames > 0; });
        EXPECT_GT(frames, 0) << "the moved ship was not drawn";
        double position[3];
        s.DiskActor()->GetPosition(position);
        EXPECT_EQ(position[0], 60000);
        // The counter points at the local frames, so it is taken off before that goes out of
        // scope.
        shown->RemoveObserver(counter);
    }
}

// Runs the viewer as a process of its own. The tests see it through the link's status words and
// record, its exit code and the X screen.
class ViewerProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_XVFB(xvfb);
        ASSERT_TRUE(link.link);
    }
    // Large enough for both colour checks: the window's rectangle ends at 740, 560 and the empty
    // one at 1000, 750.
    XvfbDisplay xvfb{1024, 768};
    WorkFolder folder;
    TestLink link;
};

TEST_F(ViewerProgram, ShowsTheReliefAtTheStoredRectangleAndEndsOnRequest)
{
    TShared3DRecord r = AreaRecord(kW, kH, 80, 64);
    r.OwnShipX = 30000;
    r.OwnShipY = 40000;
    r.VectorEndX = 42000;
    r.VectorEndY = 52000;
    r.ViewerLeft = 100;
    r.ViewerTop = 80;
    r.ViewerWidth = 640;
    r.ViewerHeight = 480;
    GenerateRelief(*link.link, folder.Path(), r);
    link.shlink->_tPutStatB(0);
    link.shlink->_tPutStatA(0);

    Program viewer("M3DView", folder.Path());
    // Loaded, camera placed and shown: the surface request and the toggle are both taken.
    ASSERT_TRUE(WaitFor(
        [&] {
            // Loading alone leaves the stage at 9, as the first scene test shows, so 11 or more
            // means that the viewer has gone on past the load.
            return (link.shlink->_tGetStatA() & saToggleWindow) == 0 && (link.shlink->_tGetStatB() & sbSurfaceReady) == 0 &&
                   ((link.shlink->_tGetStatC() >> 16) & 0xff) >= 11;
        },
        30s))
        << viewer.Stderr() << std::hex << " A " << link.shlink->_tGetStatA() << " B " << link.shlink->_tGetStatB()
        << " C " << link.shlink->_tGetStatC();
    std::this_thread::sleep_for(1500ms);  // a few renders
    const fs::path shot = fs::path(MARIVO_BINARY_DIR) / "test-output" / "relief" / "viewer.png";
    EXPECT_TRUE(SaveScreen(shot));
    EXPECT_GT(ColoursIn(100, 80, 640, 480), 20) << "the window shows the relief, not an empty screen";
    EXPECT_LT(ColoursIn(800, 600, 200, 150), 3) << "nothing drawn outside the stored rectangle";

    // A second viewer ends at once.
    Program second("M3DView", folder.Path());
    EXPECT_EQ(second.Wait(10s), 7);
    // A refused second viewer leaves this bit down; raised, it would report an end while the first
    // viewer is still running.
    EXPECT_EQ(link.shlink->_tGetStatB() & sbViewerEnded, 0u);

    link.shlink->OrStatA(saCloseViewer);
    EXPECT_EQ(viewer.Wait(10s), 0);
    EXPECT_TRUE(link.shlink->_tGetStatB() & sbViewerEnded);
    const TShared3DRecord after = link.Get();
    EXPECT_EQ(after.ViewerWidth, 640);
    EXPECT_EQ(after.ViewerHeight, 480);
    EXPECT_EQ(after.ViewerLeft, 100);
    EXPECT_EQ(after.ViewerTop, 80);
    // The OR is nonzero as soon as one of the three parts is.
    EXPECT_NE(after.CameraDirX | after.CameraDirY | after.CameraDirZ, 0) << "the camera is kept for the next start";
}

TEST_F(ViewerProgram, EndsWithItsCodes)
{
    struct Case {
        const char* what;
        int surfacePoints;  // -1: no surface file
        bool area;
        std::vector<std::string> unset;
        int code;
    };
    const Case cases[] = {
        {"no area sent", 3, false, {}, 9},
        {"no surface", -1, true, {}, 7},
        {"two points", 2, true, {}, 7},
        {"no display", 3, true, {"DISPLAY"}, 8},
    };
    for (const Case& c : cases) {
        // The cases share the folder, so the surface of the one before has to go; otherwise "no
        // surface" would find the three points of the first case.
        fs::remove(folder / "Current3D.vtk");
        if (c.surfacePoints >= 0) WriteSurface(folder / "Current3D.vtk", c.surfacePoints);
        TShared3DRecord r = AreaRecord(c.area ? kW : 0, kH, 80, 64);
        link.Put(r);
        // Cleared for each case, so the ended bit seen afterwards comes from this run.
        link.shlink->_tPutStatB(0);
        Program viewer("M3DView", folder.Path(), c.unset);
        EXPECT_EQ(viewer.Wait(20s), c.code) << c.what << ": " << viewer.Stderr();
        EXPECT_TRUE(link.shlink->_tGetStatB() & sbViewerEnded) << c.what;
    }
}

}  // namespace

namespace {

// The chart program starts the viewer right after it sends new samples; on a first start no surface
// exists yet and the generator is still at work.
TEST_F(ViewerProgram, StartedBeforeItsFirstSurfaceWaitsForTheGeneratorToBuildIt)
{
    const TShared3DRecord r = AreaRecord(kW, kH, 80, 64);
    link.Put(r);
    WriteClip(folder / "Clip3D.vtk", BowlSamples(kW, kH, 31, 25));
    link.shlink->_tPutStatB(0);
    link.shlink->_tPutStatA(saRegenerate);  // sent, not yet taken
    Program viewer("M3DView", folder.Path());
    // Here -1 means that the process is still running when the time is up.
    EXPECT_EQ(viewer.Wait(1500ms), -1) << "ended before the surface came: " << viewer.Stderr();

    link.shlink->_tPutStatA(0);  // taken: the generator builds
    EXPECT_EQ(viewer.Wait(500ms), -1) << "ended while the surface was being built: " << viewer.Stderr();
    // The test plays the generator: files first, then the ready bit, so that the viewer is not
    // told of a half-written surface.
    GenerateRelief(*link.link, folder.Path(), r);
    link.shlink->OrStatB(sbSurfaceReady);
    EXPECT_TRUE(WaitFor([&] { return ((link.shlink->_tGetStatC() >> 16) & 0xff) >= 11; }, 30s))
        << "the built surface is not shown: " << viewer.Stderr();

    link.shlink->OrStatA(saCloseViewer);
    EXPECT_EQ(viewer.Wait(10s), 0);
}

}  // namespace
