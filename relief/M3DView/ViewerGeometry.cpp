/*
 * Pure integer and angle arithmetic for the viewer's window and mouse, holding no state. The
 * interactor style feeds it the stored rectangle once for the presets, and pointer positions
 * during moves, pans and releases.
 */
#include "relief/M3DView/ViewerGeometry.h"

#include <algorithm>
#include <cmath>

TViewerRect PlaceOnScreen(TViewerRect r, int sw, int sh)
{
    sw = std::max(sw, 1);
    sh = std::max(sh, 1);
    // On a 1920 by 1080 screen this gives 950 by 505 at left 957, top 35.
    if (r.width <= 0 || r.height <= 0) return {sw / 2 - 10, sh / 2 - 35, sw - sw / 2 - 3, 35};
    r.width = std::clamp(r.width, std::min(160, sw), sw);
    r.height = std::clamp(r.height, std::min(120, sh), sh);
    const int visibleX = std::min(r.left + r.width, sw) - std::max(r.left, 0);
    const int visibleY = std::min(r.top + r.height, sh) - std::max(r.top, 0);
    // A window 800 wide at left 1900 on a 1920 screen shows 20 pixels, so left becomes 1120; one
    // showing 50 or more stays partly outside.
    if (visibleX < std::min(50, r.width) || visibleY < std::min(50, r.height)) {
        r.left = std::clamp(r.left, 0, sw - r.width);
        r.top = std::clamp(r.top, 0, sh - r.height);
    }
    return r;
}

std::array<TViewerRect, 3> ComputeWindowPresets(const TViewerRect& stored, int sw, int sh)
{
    return {PlaceOnScreen(stored, sw, sh), TViewerRect{sw / 2 - 10, sh / 2 - 35, sw - sw / 2 - 3, 35},
            TViewerRect{sw - 20, sh - 40, 5, 35}};
}

double PanHeading(double dx, double dy)
{
    const double length = std::hypot(dx, dy);
    if (!(length > 0) || !std::isfinite(length)) return 0;
    double theta = std::acos(std::clamp(dy / length, -1.0, 1.0));
    // acos covers only half a turn; (1, 0) gives a quarter turn and becomes three quarters,
    // counted counter-clockwise.
    if (dx > 0) theta = 2 * M_PI - theta;
    return theta;
}

bool IsClick(int pressX, int pressY, int releaseX, int releaseY)
{
    const long dx = releaseX - pressX, dy = releaseY - pressY;
    return dx * dx + dy * dy <= 9;
}

std::optional<std::array<int, 2>> FrameSnap(int x, int y, const TViewerRect& w)
{
    int nx = x, ny = y;
    if (x >= w.left && x < w.left + 10)
        nx = w.left - 2;
    else if (x < w.left + w.width && x >= w.left + w.width - 10)
        nx = w.left + w.width + 1;
    if (y < w.top + w.height && y >= w.top + w.height - 10)
        ny = w.top + w.height + 1;
    else if (y >= w.top && y < w.top + 10)
        ny = w.top - 2;
    // Targets lie outside the rectangle, so a moved pointer is not moved again.
    const bool inside = x >= w.left && x < w.left + w.width && y >= w.top && y < w.top + w.height;
    if (!inside || (nx == x && ny == y)) return std::nullopt;
    return std::array<int, 2>{nx, ny};
}
