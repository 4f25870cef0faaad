// The viewer's window and drag arithmetic, apart from VTK and X so it can be checked alone.
#pragma once

#include <array>
#include <optional>

struct TViewerRect {
    int width = 0, height = 0, left = 0, top = 0;
    friend bool operator==(const TViewerRect&, const TViewerRect&) = default;
};

// A stored rectangle brought onto the screen: sized to fit, and moved inside when less than
// 50 pixels of it would show (a monitor that is gone, a value from another machine). A rectangle
// without size gets the upper right quarter.
TViewerRect PlaceOnScreen(TViewerRect stored, int screenWidth, int screenHeight);

// Preset 0 the stored rectangle (placed on the screen), 1 the upper right quarter, 2 nearly the
// whole screen.
std::array<TViewerRect, 3> ComputeWindowPresets(const TViewerRect& stored, int screenWidth, int screenHeight);

// The heading (radians) of the horizontal direction (dx, dy) from the camera to the cursor,
// measured from +y as the pan uses it; 0 for no direction. acos never sees a value outside [-1, 1].
double PanHeading(double dx, double dy);

// A press and release at most 3 pixels apart is a click.
bool IsClick(int pressX, int pressY, int releaseX, int releaseY);

// Where an idle pointer near the window's edge is moved so that it lands on the window border,
// where the window manager offers resizing; nothing when it is not near an edge. Screen pixels.
std::optional<std::array<int, 2>> FrameSnap(int x, int y, const TViewerRect& window);
