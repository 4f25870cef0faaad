// The 3D cursor's lines and the viewer's window and drag arithmetic.
#include <gtest/gtest.h>

#include <cmath>

#include <vtkCellArray.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include "relief/M3DView/MyCursor3D.h"
#include "relief/M3DView/ViewerGeometry.h"

namespace {

// Runs the cursor's pipeline and hands back its output. The pointer is borrowed from the cursor,
// so it must not outlive it. Call this again after changing a setting, because the setters alone
// do not redraw the lines.
vtkPolyData* Build(MyCursor3D* cursor)
{
    cursor->Update();
    return cursor->GetOutput();
}

// Looks for a line between a and b in either direction, with a tolerance of 1e-9 for each
// coordinate. Just the first two points of a cell are compared, so this suits two-point lines and
// not long polylines.
bool HasLine(vtkPolyData* data, const double a[3], const double b[3])
{
    vtkCellArray* lines = data->GetLines();
    // The traversal position lives in the cell array, so it is reset here; otherwise a second
    // search in the same output would start where the last one stopped.
    lines->InitTraversal();
    vtkIdType n = 0;
    const vtkIdType* ids = nullptr;
    while (lines->GetNextCell(n, ids)) {
        double p[3], q[3];
        data->GetPoint(ids[0], p);
        data->GetPoint(ids[1], q);
        const auto same = [](const double* u, const double* v) {
            return std::fabs(u[0] - v[0]) < 1e-9 && std::fabs(u[1] - v[1]) < 1e-9 && std::fabs(u[2] - v[2]) < 1e-9;
        };
        if ((same(p, a) && same(q, b)) || (same(p, b) && same(q, a))) return true;
    }
    return false;
}

TEST(Cursor3D, PartsCountTheirPointsAndLines)
{
    struct Case {
        const char* what;
        void (*set)(MyCursor3D*);
        vtkIdType points, lines;
    };
    // The counts add up by part: the axes give 6 points and 3 lines, the outline 8 and 12. Without
    // the rose there are 38 and 27, which leaves 24 and 12 for the three shadows. The rose makes
    // up the rest, 70 - 38 = 32 points and 43 - 27 = 16 lines.
    const Case cases[] = {
        {"all", [](MyCursor3D*) {}, 70, 43},
        {"axes only",
         [](MyCursor3D* c) {
             c->OutlineOff();
             c->XShadowsOff();
             c->YShadowsOff();
             c->ZShadowsOff();
             c->CRoseOff();
         },
         6, 3},
        {"no rose", [](MyCursor3D* c) { c->CRoseOff(); }, 38, 27},
        {"outline only",
         [](MyCursor3D* c) {
             c->AxesOff();
             c->XShadowsOff();
             c->YShadowsOff();
             c->ZShadowsOff();
             c->CRoseOff();
         },
         8, 12},
    };
    for (const Case& c : cases) {
        // Switches stay set on a cursor, so each case starts from a new one with the default parts
        // on.
        auto cursor = vtkSmartPointer<MyCursor3D>::New();
        c.set(cursor);
        vtkPolyData* out = Build(cursor);
        EXPECT_EQ(out->GetNumberOfPoints(), c.points) << c.what;
        EXPECT_EQ(out->GetNumberOfLines(), c.lines) << c.what;
    }
}

TEST(Cursor3D, FocalPointIsClampedIntoTheBoxAndTheRoseIsScaled)
{
    auto cursor = vtkSmartPointer<MyCursor3D>::New();
    cursor->SetModelBounds(0, 1000, 0, 800, -50, 0);
    cursor->Setxs(10);
    cursor->SetFocalPoint(100, 200, 0);
    vtkPolyData* out = Build(cursor);
    const double centre[3] = {100, 200, 0}, north[3] = {100, 290, 0}, east[3] = {170, 200, 0};
    EXPECT_TRUE(HasLine(out, centre, north));
    EXPECT_TRUE(HasLine(out, centre, east));
    // An axis runs through the focal point across the whole box, here from z = -50 to z = 0.
    const double zAxisA[3] = {100, 200, -50}, zAxisB[3] = {100, 200, 0};
    EXPECT_TRUE(HasLine(out, zAxisA, zAxisB));

    cursor->SetFocalPoint(5000, -30, 99);  // outside: drawn at the nearest point of the box
    out = Build(cursor);
    // Each coordinate is clamped by itself: 5000 becomes 1000, -30 becomes 0 and 99 becomes 0. The
    // x axis therefore lies on the box edge y = 0, z = 0.
    const double a[3] = {0, 0, 0}, b[3] = {1000, 0, 0};
    EXPECT_TRUE(HasLine(out, a, b)) << "x axis through the clamped point";
    double focus[3];
    cursor->GetFocus()->GetPoint(0, focus);
    EXPECT_EQ(focus[0], 1000);
    EXPECT_EQ(focus[1], 0);
    EXPECT_EQ(focus[2], 0);

    // With wrapping on, a point outside re-enters from the opposite side: 1250 - 1000 = 250, 900 -
    // 800 = 100, and -60 + 50 = -10 in the 50 deep z range.
    cursor->WrapOn();
    cursor->SetFocalPoint(1250, 900, -60);
    Build(cursor);
    cursor->GetFocus()->GetPoint(0, focus);
    EXPECT_NEAR(focus[0], 250, 1e-9);
    EXPECT_NEAR(focus[1], 100, 1e-9);
    EXPECT_NEAR(focus[2], -10, 1e-9);
}

TEST(Cursor3D, OnlyAChangedFocalPointIsPublishedAndBoundsAreOrdered)
{
    auto cursor = vtkSmartPointer<MyCursor3D>::New();
    int published = 0;
    double lastX = 0;
    cursor->Publisher = [&](double x, double) {
        ++published;
        lastX = x;
    };
    // The fraction matters: the publisher must receive 123.9 and not a whole number.
    cursor->SetFocalPoint(123.9, 5, 0);
    // Taken after the first call, so that the repeated call below is shown to leave the
    // modification time alone and cause no needless redraw.
    const vtkMTimeType time = cursor->GetMTime();
    cursor->SetFocalPoint(123.9, 5, 0);
    EXPECT_EQ(published, 1);
    EXPECT_EQ(cursor->GetMTime(), time);
    EXPECT_EQ(lastX, 123.9);
    // A reversed pair is not swapped. Its minimum is lowered to its maximum, so 10, 0 becomes 0, 0
    // and the z minimum 3 becomes -3.
    cursor->SetModelBounds(10, 0, 5, 6, 3, -3);
    double b[6];
    cursor->GetModelBounds(b);
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[1], 0);
    EXPECT_EQ(b[4], -3);
}

TEST(ViewerWindow, PresetsAndStoredRectanglesLandOnTheScreen)
{
    // Rectangles are width, height, left, top. The first preset is the given rectangle unchanged;
    // the other two depend on the screen, for example 1280 - 20 = 1260 wide for the large one and
    // half of that, 630, for the small one.
    const auto presets = ComputeWindowPresets({640, 480, 100, 50}, 1280, 1024);
    EXPECT_EQ(presets[0], (TViewerRect{640, 480, 100, 50}));
    EXPECT_EQ(presets[1], (TViewerRect{630, 477, 637, 35}));
    EXPECT_EQ(presets[2], (TViewerRect{1260, 984, 5, 35}));
    struct Case {
        TViewerRect stored, placed;
    };
    // A window that fits keeps its size and is shifted until it is wholly visible: left 3000
    // becomes 1280 - 640 = 640, and negative positions become 0. An empty rectangle gets the
    // second preset, and a tiny one grows to 160 by 120 where it stands.
    const Case cases[] = {
        {{640, 480, 3000, 50}, {640, 480, 640, 50}},    // on a second monitor that is gone
        {{640, 480, -620, -470}, {640, 480, 0, 0}},     // only a corner would show
        {{640, 480, -600, 10}, {640, 480, 0, 10}},      // 40 px would show: moved in
        {{5000, 4000, 0, 0}, {1280, 1024, 0, 0}},       // larger than the screen
        {{0, 0, 10, 10}, {630, 477, 637, 35}},          // never stored
        {{10, 10, 10, 10}, {160, 120, 10, 10}},         // too small to use
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlaceOnScreen(c.stored, 1280, 1024), c.placed) << c.stored.left << "," << c.stored.top;
    }
}

TEST(ViewerDrag, HeadingClicksAndFrameSnapping)
{
    // Headings are in radians from 0 up to 2 pi, measured from +y and growing towards -x, so +x
    // gives 3/2 pi and not a negative angle.
    EXPECT_NEAR(PanHeading(0, 1), 0, 1e-12);
    EXPECT_NEAR(PanHeading(-1, 0), M_PI / 2, 1e-12);
    EXPECT_NEAR(PanHeading(1, 0), 3 * M_PI / 2, 1e-12);
    EXPECT_NEAR(PanHeading(0, -1), M_PI, 1e-12);
    // Rounding can push y / length past 1: acos must not get it.
    EXPECT_TRUE(std::isfinite(PanHeading(1e-300, 1e-300)));
    // Squaring such small numbers underflows to zero or loses nearly all digits, so the computed
    // length can be zero or badly rounded. The result must still be finite.
    EXPECT_TRUE(std::isfinite(PanHeading(3e-162, 1e-170)));
    EXPECT_EQ(PanHeading(0, 0), 0);
    EXPECT_EQ(PanHeading(std::nan(""), 1), 0);

    // The straight distance decides: squared offsets of 9 and 4 + 4 = 8 are clicks, 16 and 9 + 1 =
    // 10 are drags. A move of exactly 3 pixels still counts as a click.
    EXPECT_TRUE(IsClick(10, 10, 13, 10));
    EXPECT_TRUE(IsClick(10, 10, 12, 12));
    EXPECT_FALSE(IsClick(10, 10, 14, 10));
    EXPECT_FALSE(IsClick(10, 10, 13, 11));

    // This window spans x 100 to 500 and y 200 to 500. A point just inside an edge snaps to just
    // outside it, 2 before the left or top and 1 past the right or bottom. Both axes snap at a
    // corner, and the middle gives no value.
    const TViewerRect w{400, 300, 100, 200};
    EXPECT_EQ(FrameSnap(105, 350, w), (std::array<int, 2>{98, 350}));
    EXPECT_EQ(FrameSnap(495, 350, w), (std::array<int, 2>{501, 350}));
    EXPECT_EQ(FrameSnap(300, 495, w), (std::array<int, 2>{300, 501}));
    EXPECT_EQ(FrameSnap(300, 203, w), (std::array<int, 2>{300, 198}));
    EXPECT_EQ(FrameSnap(103, 497, w), (std::array<int, 2>{98, 501}));
    EXPECT_FALSE(FrameSnap(300, 350, w));
    EXPECT_FALSE(FrameSnap(50, 350, w)) << "outside the window";
}

}  // namespace
