/*
 * Turns timer calls, keys and mouse input into changes of the scene and camera. OnTimer paces
 * Poll, which consumes the request bits of the shared link and reloads, recolours or toggles
 * accordingly. Press, OnMouseMove and Release form one drag, with drag_ naming the active button
 * state: 1 orbits, 2 pans and 3 zooms, while a release close to the press counts as a click. Pans,
 * picks and following the own ship meet in MoveCursorAndCamera, which keeps the cursor and the
 * camera's focal point together. SetScene must come before the window presets are computed.
 */
#include "relief/M3DView/vtkInteractorStyleMarivo.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <vtkActor.h>
#include <vtkCallbackCommand.h>
#include <vtkCamera.h>
#include <vtkObjectFactory.h>
#include <vtkRenderWindow.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>
#include <vtkWorldPointPicker.h>

#include "relief/M3DView/ReliefScene.h"

#include <X11/Xlib.h>  // last: its macros clash with other headers

vtkStandardNewMacro(vtkInteractorStyleMarivo);

vtkInteractorStyleMarivo::vtkInteractorStyleMarivo() { TimerDuration = 50; }
vtkInteractorStyleMarivo::~vtkInteractorStyleMarivo() = default;

// Seconds on a steady clock, the same unit as VTK's render time, so changes to the system time
// cannot stall or hurry the polls.
double vtkInteractorStyleMarivo::Now() const
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void vtkInteractorStyleMarivo::Render()
{
    if (Interactor && Interactor->GetRenderWindow()) Interactor->GetRenderWindow()->Render();
}

void vtkInteractorStyleMarivo::ComputeWindowPresets(vtkRenderWindow* window)
{
    const int* screen = window->GetScreenSize();
    const TReliefParameters& p = scene_->Parameters();
    presets_ = ::ComputeWindowPresets({p.viewerWidth, p.viewerHeight, p.viewerLeft, p.viewerTop}, screen[0], screen[1]);
    preset_ = 0;
}

void vtkInteractorStyleMarivo::ApplyPreset(int index)
{
    // The remainder lets the z key step on without a check: 2 + 1 returns to preset 0.
    preset_ = index % 3;
    if (!Interactor || !Interactor->GetRenderWindow()) return;
    const TViewerRect& r = presets_[static_cast<size_t>(preset_)];
    vtkRenderWindow* window = Interactor->GetRenderWindow();
    window->SetPosition(r.left, r.top);
    window->SetSize(r.width, r.height);
}

TViewerRect vtkInteractorStyleMarivo::WindowRect()
{
    vtkRenderWindow* window = Interactor->GetRenderWindow();
    const int* size = window->GetSize();
    const int* position = window->GetPosition();
    return {size[0], size[1], position[0], position[1]};
}

void vtkInteractorStyleMarivo::StartTimer()
{
    // The program's own loop calls OnTimer (see ViewerMain): no interactor timer is needed.
    lastPoll_ = lastLabels_ = Now();
    if (Interactor) {
        // Finds a renderer before any mouse event has chosen one, so the last render time is
        // available for pacing.
        FindPokedRenderer(0, 0);
        if (CurrentRenderer) renderTime_ = CurrentRenderer->GetLastRenderTimeInSeconds();
    }
}

// The pace follows the drawing cost: with frames of 0.05 s, polls are at least 0.05 s apart and
// label updates 0.5 s. A slow surface therefore leaves time for input between redraws.
void vtkInteractorStyleMarivo::OnTimer()
{
    if (!scene_ || !Interactor) return;
    if (CurrentRenderer == nullptr) FindPokedRenderer(0, 0);
    if (CurrentRenderer) renderTime_ = CurrentRenderer->GetLastRenderTimeInSeconds();
    if (scene_->Busy()) return;
    const double now = Now();
    if (now - lastPoll_ >= renderTime_ && scene_->Parameters().generatorResident != 0) Poll();
    if (now - lastLabels_ >= 10 * renderTime_) {
        // Moved markers and their labels are drawn here; an unchanged scene is not drawn again, so
        // a viewer left alone costs next to nothing.
        if (scene_->MarkersShown()) {
            scene_->UpdateLabels();
            if (scene_->ChangedSinceLastFrame()) Render();
        }
        lastLabels_ = now;
    }
}

// Each request bit is tested and cleared in one call, then acted on. The surface comes first
// because the markers, toggle, contours and redraw requests wait until FirstLoad() is false.
void vtkInteractorStyleMarivo::Poll()
{
    ReliefLink& link = scene_->Link();
    if (link.TestAndClearStatB(sbSurfaceReady)) {
        // Cleared before the reload, so a contour or redraw request raised while it runs is not
        // lost.
        link.ClearStatB(sbContoursReady | sbRedrawDone);
        scene_->ReadParameters(124);
        if (scene_->ReloadSurface()) {
            scene_->ApplyColors();
            scene_->PlaceCamera();
            scene_->UpdateLabels();
            // This value is one hundredth of the camera distance, so it must be set again after
            // PlaceCamera, just as after each dolly.
            if (CurrentRenderer) scene_->Cursor()->Setxs(0.01 * CurrentRenderer->GetActiveCamera()->GetDistance());
            Render();
            retries_ = 0;
        } else if (retries_ > 9) {
            Render();
        } else {
            // Raising the bit again retries on a later poll. Ten failures are retried; the
            // eleventh draws what there is and leaves the bit clear. The count is shared with the
            // contours and returns to 0 only when a load succeeds.
            link.SetStatB(sbSurfaceReady);
            ++retries_;
        }
    }
    if (link.TestAndClearStatA(saCloseViewer)) {
        scene_->SaveCamera();
        endRequested_ = true;
        return;
    }
    if (!scene_->FirstLoad()) {
        if (link.TestAndClearStatA(saMarkers)) {
            const double before = scene_->Parameters().marker1[0];
            scene_->ReadParameters(124);
            scene_->UpdateMarkers();
            // Following the ship during a drag would move the camera against the user's hand.
            if (scene_->CursorCoupled() && drag_ == 0) FollowOwnShip();
            // OnTimer draws only while markers are shown, so a change of marker1[0] to -1 is drawn
            // here at once. Going from 350 to -1 renders; staying at -1 does not.
            if (before != -1 && scene_->Parameters().marker1[0] == -1) Render();
        }
        if (link.TestAndClearStatA(saToggleWindow)) {
            vtkRenderWindow* window = Interactor->GetRenderWindow();
            if (window->GetShowWindow()) {
                window->SetShowWindow(false);
            } else {
                window->SetShowWindow(true);
                // Showing the window again also returns it to preset 0, whichever preset the z key
                // had chosen.
                ApplyPreset(0);
                Render();
            }
        }
        if (link.TestAndClearStatB(sbContoursReady)) {
            // The contour path recolours and renders itself, which covers a pending redraw.
            link.ClearStatB(sbRedrawDone);
            scene_->ReadParameters(124);
            if (scene_->ReloadContours()) {
                scene_->ApplyColors();
                Render();
                retries_ = 0;
            } else if (retries_ < 10) {
                link.SetStatB(sbContoursReady);
                ++retries_;
            }
        }
        if (link.TestAndClearStatB(sbRedrawDone)) {
            scene_->ReadParameters(124);
            scene_->ApplyColors();
            Render();
        }
    }
    // Taken after the work, so the pause is counted from the end of a poll, however long a reload
    // took.
    lastPoll_ = Now();
}

void vtkInteractorStyleMarivo::OnChar()
{
    if (!scene_ || !Interactor) return;
    switch (std::tolower(static_cast<unsigned char>(Interactor->GetKeyCode()))) {
    case 'a':
        if (scene_->CursorCoupled()) {
            scene_->SetCursorCoupling(false);
        } else if (scene_->MarkersShown()) {
            // Coupling needs shown markers, as there is no ship to follow without them; the jump
            // to the ship is drawn immediately.
            scene_->SetCursorCoupling(true);
            FollowOwnShip();
            Render();
        }
        break;
    case 'c':
        scene_->ShowContours(!scene_->ContoursShown());
        Render();
        break;
    case 'd':
        scene_->SetLabels(scene_->MarkerLabels(), !scene_->CursorLabel());
        Render();
        break;
    case 'q':
        endRequested_ = true;
        scene_->SaveCamera();
        break;
    case 's':
        // Ignored while a drag hides the surface, because Release turns the actor on again and
        // would contradict the new setting.
        if (!surfaceHiddenForDrag_) {
            scene_->ShowSurface(!scene_->SurfaceShown());
            Render();
        }
        break;
    case 'w':
        scene_->ShowSeaPlane(!scene_->SeaPlaneShown());
        Render();
        break;
    case 'z':
        ApplyPreset(preset_ + 1);
        Render();
        break;
    default: break;
    }
}

// Stores the window rectangle both in the shared record and in the local parameters, so the two
// agree. The computed presets are left alone: preset 0 remains the rectangle found at start.
void vtkInteractorStyleMarivo::OnConfigure()
{
    if (!scene_ || !Interactor || !Interactor->GetRenderWindow()) return;
    const TViewerRect r = WindowRect();
    scene_->Link().ChangeSharedRecord(
        [&](TShared3DRecord& rec) {
            rec.ViewerWidth = r.width;
            rec.ViewerHeight = r.height;
            rec.ViewerLeft = r.left;
            rec.ViewerTop = r.top;
        },
        scViewerLock);
    TReliefParameters& p = scene_->Parameters();
    p.viewerWidth = r.width;
    p.viewerHeight = r.height;
    p.viewerLeft = r.left;
    p.viewerTop = r.top;
}

void vtkInteractorStyleMarivo::Press(int state)
{
    // A second button pressed during a drag is ignored, and Release accepts only the state that
    // began it.
    if (drag_ != 0 || !scene_ || !Interactor) return;
    drag_ = state;
    const int* pos = Interactor->GetEventPosition();
    FindPokedRenderer(pos[0], pos[1]);
    // If the last frame took over half a second, the surface is hidden for the drag. Only the
    // actor changes, so SurfaceShown() still reports the user's choice.
    if (CurrentRenderer && CurrentRenderer->GetLastRenderTimeInSeconds() > 0.5 && scene_->SurfaceShown()) {
        scene_->SurfaceActor()->VisibilityOff();
        surfaceHiddenForDrag_ = true;
    }
    press_[0] = last_[0] = pos[0];
    press_[1] = last_[1] = pos[1];
    if (state == 2 && CurrentRenderer) {
        double cam[3], focal[3];
        CurrentRenderer->GetActiveCamera()->GetPosition(cam);
        scene_->Cursor()->GetFocalPoint(focal);
        // Decided once per press, so a pan cannot switch between moving in the plane and changing
        // height halfway through.
        lowCamera_ = cam[2] - focal[2] < 0.5;
    }
    Interactor->GetRenderWindow()->SetDesiredUpdateRate(Interactor->GetDesiredUpdateRate());
}

void vtkInteractorStyleMarivo::Release(int state)
{
    if (drag_ != state || !Interactor) return;
    drag_ = 0;
    Interactor->GetRenderWindow()->SetDesiredUpdateRate(Interactor->GetStillUpdateRate());
    if (surfaceHiddenForDrag_) {
        scene_->SurfaceActor()->VisibilityOn();
        surfaceHiddenForDrag_ = false;
    }
    const int* pos = Interactor->GetEventPosition();
    // Only the end points are compared, so a drag that returns to its start also counts as a
    // click. A middle-state click with a low camera picks nothing.
    if (IsClick(press_[0], press_[1], pos[0], pos[1]) && CurrentRenderer && !(state == 2 && lowCamera_)) {
        picker_->Pick(pos[0], pos[1], 0, CurrentRenderer);
        double world[3];
        picker_->GetPickPosition(world);
        PickCursorPoint(world[0], world[1]);
        // Both projections zoom alike: a scale or distance of 300 becomes 200 for state 1 and 400
        // for state 3. State 2 only moves the cursor.
        if (state == 1) ZoomStep(2.0 / 3.0, 1.5);
        if (state == 3) ZoomStep(4.0 / 3.0, 0.75);
    }
    lowCamera_ = false;
    Render();
}

void vtkInteractorStyleMarivo::ZoomStep(double parallelFactor, double dolly)
{
    vtkCamera* camera = CurrentRenderer->GetActiveCamera();
    if (camera->GetParallelProjection()) {
        camera->SetParallelScale(camera->GetParallelScale() * parallelFactor);
    } else {
        camera->Dolly(dolly);
        scene_->Cursor()->Setxs(0.01 * camera->GetDistance());
        CurrentRenderer->ResetCameraClippingRange();
    }
}

void vtkInteractorStyleMarivo::OnMouseMove()
{
    if (!scene_ || !Interactor) return;
    const int* pos = Interactor->GetEventPosition();
    if (pos[0] == last_[0] && pos[1] == last_[1]) return;
    const int dx = pos[0] - last_[0], dy = pos[1] - last_[1];
    switch (drag_) {
    case 0: {
        const TViewerRect r = WindowRect();
        // VTK counts y from the bottom and X from the top: in a window 600 high, y 0 is screen row
        // top + 599.
        const int sx = r.left + pos[0], sy = r.top + (r.height - 1 - pos[1]);
        if (const auto to = FrameSnap(sx, sy, r)) {
            auto* display = static_cast<Display*>(Interactor->GetRenderWindow()->GetGenericDisplayId());
            if (display) {
                XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, (*to)[0], (*to)[1]);
                XFlush(display);
            }
        }
        last_[0] = pos[0];
        last_[1] = pos[1];
        return;
    }
    case 1: Orbit(dx, dy); break;
    case 2: Pan(dx, dy); break;
    case 3: Zoom(dy); break;
    default: return;
    }
    last_[0] = pos[0];
    last_[1] = pos[1];
    Render();
}

// Elevates first, corrects the position if it came too near the vertical or below the focal point,
// then turns around it. For 10 pixels each way in a 1000 by 800 window, both angles are -2
// degrees.
void vtkInteractorStyleMarivo::Orbit(int dx, int dy)
{
    if (!CurrentRenderer) return;
    vtkCamera* camera = CurrentRenderer->GetActiveCamera();
    const int* size = CurrentRenderer->GetRenderWindow()->GetSize();
    // VTK's own per-pixel steps (both negative): the relief follows the pointer on both axes.
    const double elevationStep = -20.0 / std::max(size[1], 1), azimuthStep = -20.0 / std::max(size[0], 1);
    double fp[3], pos[3];
    camera->GetFocalPoint(fp);
    camera->GetPosition(pos);
    // The horizontal side is remembered before the elevation, so that crossing the top can be
    // recognised afterwards.
    const double sideX = pos[0] - fp[0], sideY = pos[1] - fp[1];
    const double distance = camera->GetDistance();
    camera->Elevation(8 * dy * elevationStep);
    camera->GetPosition(pos);
    const double height = pos[2] - fp[2];
    // The horizontal offset is kept to at least a tenth of the height. Straight above, the view
    // direction would be parallel to the up vector (0, 0, 1) and the view undefined.
    const double t = 0.1 * std::fabs(height);
    double hx = pos[0] - fp[0], hy = pos[1] - fp[1];
    // Changing single coordinates alters the distance, so the offset is scaled back to its length
    // before the elevation; otherwise orbiting would also zoom.
    const auto restoreDistance = [&] {
        double v[3] = {pos[0] - fp[0], pos[1] - fp[1], pos[2] - fp[2]};
        const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (n > 0)
            for (int i = 0; i < 3; ++i) pos[i] = fp[i] + v[i] / n * distance;
    };
    const bool flipped = (sideX * hx < 0) || (sideY * hy < 0);
    const double sideLength = std::hypot(sideX, sideY);
    if (flipped && sideLength > 0) {  // passed over the top: back on its side
        pos[0] = fp[0] + sideX / sideLength * t;
        pos[1] = fp[1] + sideY / sideLength * t;
        restoreDistance();
    } else if (const double h = std::hypot(hx, hy); h < t && h > 0) {
        // At height 100 and offset 4, t is 10, so the camera is pushed out to 10 in the same
        // direction and then rescaled.
        pos[0] = fp[0] + hx / h * t;
        pos[1] = fp[1] + hy / h * t;
        restoreDistance();
    }
    // The camera never goes below the focal point's height; it is levelled with it instead.
    if (pos[2] < fp[2]) {
        pos[2] = fp[2];
        restoreDistance();
    }
    camera->SetPosition(pos);
    camera->SetViewUp(0, 0, 1);
    camera->Azimuth(10 * dx * azimuthStep);
    CurrentRenderer->ResetCameraClippingRange();
}

void vtkInteractorStyleMarivo::Pan(int dx, int dy)
{
    if (!CurrentRenderer) return;
    scene_->SetCursorCoupling(false);
    vtkCamera* camera = CurrentRenderer->GetActiveCamera();
    double focal[3], bounds[6], cam[3];
    scene_->Cursor()->GetFocalPoint(focal);
    scene_->Cursor()->GetModelBounds(bounds);
    camera->GetPosition(cam);
    const double distance = camera->GetDistance();
    // With this heading, (cos, sin) points to the right of the view and (-sin, cos) away from the
    // camera, which is how the steps below are composed.
    const double theta = PanHeading(focal[0] - cam[0], focal[1] - cam[1]);
    const double* centre = CurrentRenderer->GetCenter();
    // These values are divisors below, so zero bounds and an unset centre are replaced by 1.
    const double xmax = bounds[1] != 0 ? bounds[1] : 1, ymax = bounds[3] != 0 ? bounds[3] : 1;
    const double cx = centre[0] > 0 ? centre[0] : 1, cy = centre[1] > 0 ? centre[1] : 1;
    double nx = focal[0], ny = focal[1], nz = focal[2];
    if (lowCamera_) {
        const double d = dx * distance / xmax * ((bounds[1] - bounds[0]) / (2 * cx));
        nx += d * std::cos(theta);
        ny += d * std::sin(theta);
        nz += dy * distance / ymax * ((bounds[5] - bounds[4]) / (2 * cy));
    } else {
        // With x bounds 0 to 1000, a centre of 400 and distance 2000, 10 pixels move the cursor 10
        // * 2000 / 1000 * 1000 / 800 = 25 units.
        const double tx = dx * distance / xmax * ((bounds[1] - bounds[0]) / (2 * cx));
        const double ty = dy * distance / ymax * ((bounds[3] - bounds[2]) / (2 * cy));
        nx += std::cos(theta) * tx - std::sin(theta) * ty;
        ny += std::sin(theta) * tx + std::cos(theta) * ty;
        scene_->Link().SetStatB(sbCursorPicked);
    }
    MoveCursorAndCamera(nx, ny, nz);
    scene_->UpdateLabels();
}

void vtkInteractorStyleMarivo::Zoom(int dy)
{
    if (!CurrentRenderer) return;
    vtkCamera* camera = CurrentRenderer->GetActiveCamera();
    const double* centre = CurrentRenderer->GetCenter();
    // The exponent makes equal drags multiply equally: 40 pixels at a centre of 400 give 1.1,
    // taking a distance of 330 to 300, and the reverse drag undoes it.
    const double factor = std::pow(1.1, 10.0 * dy / (centre[1] > 0 ? centre[1] : 1));
    if (camera->GetParallelProjection()) {
        camera->SetParallelScale(camera->GetParallelScale() / factor);
    } else {
        camera->Dolly(factor);
        scene_->Cursor()->Setxs(0.01 * camera->GetDistance());
        CurrentRenderer->ResetCameraClippingRange();
    }
}

void vtkInteractorStyleMarivo::MoveCursorAndCamera(double x, double y, double z)
{
    // The cursor is drawn held inside its box; a pick on the background or a pan past the edge
    // must not publish a far point the viewer does not show.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return;
    double bounds[6];
    scene_->Cursor()->GetModelBounds(bounds);
    x = std::clamp(x, bounds[0], bounds[1]);
    y = std::clamp(y, bounds[2], bounds[3]);
    z = std::clamp(z, bounds[4], bounds[5]);
    double before[3];
    scene_->Cursor()->GetFocalPoint(before);
    // Compared after clamping, so pushing on against the edge of the box also ends here.
    if (before[0] == x && before[1] == y && before[2] == z) return;  // a ship that lies still moves nothing
    scene_->Cursor()->SetFocalPoint(x, y, z);
    if (!CurrentRenderer) return;
    vtkCamera* camera = CurrentRenderer->GetActiveCamera();
    double pos[3];
    camera->GetPosition(pos);
    camera->SetFocalPoint(x, y, z);
    // The camera shifts by the cursor's own displacement, keeping direction and distance: a cursor
    // going from x 100 to 130 moves the camera 30.
    camera->SetPosition(pos[0] + x - before[0], pos[1] + y - before[1], pos[2] + z - before[2]);
    CurrentRenderer->ResetCameraClippingRange();
}

void vtkInteractorStyleMarivo::PickCursorPoint(double x, double y)
{
    scene_->SetCursorCoupling(false);
    double bounds[6], focal[3];
    scene_->Cursor()->GetModelBounds(bounds);
    scene_->Cursor()->GetFocalPoint(focal);
    const double* m1 = scene_->Parameters().marker1;
    // Three percent of the upper x bound, used on both axes: with 1000, a click within 30 units of
    // the ship in x and y couples the cursor to it instead of placing it.
    const double near = 0.03 * bounds[1];
    if (scene_->MarkersShown() && std::fabs(x - m1[0]) <= near && std::fabs(y - m1[1]) <= near) {
        scene_->SetCursorCoupling(true);
        FollowOwnShip();
        scene_->UpdateLabels();
        return;
    }
    // The picked height is not used; the cursor stays at its present one.
    MoveCursorAndCamera(x, y, focal[2]);
    scene_->Link().SetStatB(sbCursorPicked);
    scene_->UpdateLabels();
}

void vtkInteractorStyleMarivo::FollowOwnShip()
{
    if (!scene_->MarkersShown()) return;
    const double* m1 = scene_->Parameters().marker1;
    // Height 0 is only a request, as the move clamps it to the cursor's box.
    MoveCursorAndCamera(m1[0], m1[1], 0);
}
