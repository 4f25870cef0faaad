/*
 * Runs the viewer from start to exit code. It takes the link and the single-instance lock, probes
 * the X display, then builds the scene and checks its record, colours and surface file before any
 * window exists. After that it wires window, renderer, interactor and style together and raises
 * the bits that make the first poll load the surface and show the window. Its own loop then
 * alternates X events with the style's timer until an end is requested or the starter is gone.
 */
#include <chrono>
#include <cstdio>
#include <thread>
#include <cstdlib>

#include <X11/Xlib.h>
#include <vtkLight.h>
#include <vtkNew.h>
#include <vtkObject.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>

#include "platform/links/ShLink.h"
#include "platform/os/SingleInstance.h"
#include "relief/M3DView/ReliefScene.h"
#include "relief/M3DView/ViewerWindow.h"
#include "relief/M3DView/vtkInteractorStyleMarivo.h"
#include "relief/common/ReliefProgram.h"

int ViewerMain()
{
    const StarterWatch starter;
    std::unique_ptr<ShLink> shlink = ShLink::Open();
    if (!shlink) {
        std::fprintf(stderr, "M3DView: the link to the chart program cannot be opened\n");
        return 9;
    }
    // One viewer per chart program: a second one would fight the first over the record.
    SingleInstanceLock instance(ReliefInstanceKey("__m3dview_instance", shlink->Name()));
    if (!instance.Acquired()) {
        std::fprintf(stderr, "M3DView: a viewer already runs\n");
        return 7;
    }
    ReliefLink link(*shlink);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "M3DView: no X display to show the relief on (DISPLAY is '%s')\n",
                     std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
        // Failures after the lock is held still report sbViewerEnded; a refused second viewer
        // returns without it, since the first one is still running.
        link.SetStatB(sbViewerEnded);
        return 8;
    }
    // The connection was only a probe; VTK opens its own.
    XCloseDisplay(display);

    vtkObject::GlobalWarningDisplayOff();
    link.ClearStatB(sbContoursReady | sbRedrawDone | sbCursorPicked);
    // The inner block destroys the scene and window before sbViewerEnded is set below.
    int code = 0;
    {
        std::error_code ec;
        ReliefScene scene(link, std::filesystem::current_path(ec), ReliefProgramFolder());
        if (!scene.IsRecordValid()) {
            code = 9;
        } else if (!scene.LoadColorTable()) {
            code = 8;
        } else if (scene.ReadParameters(124), !scene.SurfaceFileUsable()) {
            // The comma operator runs ReadParameters first and drops its result; only the file
            // check selects this branch.
            code = 7;
        } else {
            // The window starts hidden, so this pending toggle is what shows it, once Poll sees
            // FirstLoad() false.
            link.SetStatA(saToggleWindow);
            vtkNew<MyXOpenGLRenderWindow> window;
            vtkNew<vtkRenderer> renderer;
            vtkNew<vtkRenderWindowInteractor> interactor;
            vtkNew<vtkInteractorStyleMarivo> style;
            vtkNew<vtkLight> light;
            window->AddRenderer(renderer);
            window->LineSmoothingOn();
            interactor->SetRenderWindow(window);
            interactor->SetInteractorStyle(style);
            // The scene must be set before the presets, which read its parameters.
            style->SetScene(&scene);
            style->ComputeWindowPresets(window);
            style->ApplyPreset(0);
            light->SetLightTypeToSceneLight();
            renderer->AddLight(light);
            scene.AddToRenderer(renderer);
            scene.ApplyColors();
            link.SetStatB(sbSurfaceReady);
            interactor->Initialize();
            window->Render();
            window->Render();
            style->StartTimer();
            // Our own loop: X events, then the poll, about every 20 ms.
            while (!style->EndRequested() && !interactor->GetDone() && !starter.StarterGone()) {
                interactor->ProcessEvents();
                if (interactor->GetDone()) break;
                style->OnTimer();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }

            const int* size = window->GetSize();
            const int* position = window->GetPosition();
            // Copied before the record is changed, because both pointers refer to storage inside
            // the window.
            const int r[4] = {size[0], size[1], position[0], position[1]};
            link.ChangeSharedRecord(
                [&](TShared3DRecord& rec) {
                    rec.ViewerWidth = r[0];
                    rec.ViewerHeight = r[1];
                    rec.ViewerLeft = r[2];
                    rec.ViewerTop = r[3];
                },
                scViewerLock);
        }
    }
    link.SetStatB(sbViewerEnded);
    return code;
}
