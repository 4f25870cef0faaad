/*
 * Creates the render window hidden and gives it its window-manager properties whenever it is
 * shown. The hints are written straight onto the X window before the superclass maps it.
 */
#include "relief/M3DView/ViewerWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <vtkObjectFactory.h>

vtkStandardNewMacro(MyXOpenGLRenderWindow);

MyXOpenGLRenderWindow::MyXOpenGLRenderWindow()
{
    SetWindowName("Marivo 3D View");
    ShowWindow = false;  // the first poll shows it
}

void MyXOpenGLRenderWindow::ApplyHints()
{
    auto* display = static_cast<Display*>(GetGenericDisplayId());
    const auto window = reinterpret_cast<Window>(GetGenericWindowId());
    // Without a display or an X window there is nothing to attach properties to.
    if (!display || !window) return;
    // Motif hints: decorations = border and resize handles, no title.
    struct {
        unsigned long flags, functions, decorations;
        long inputMode;
        unsigned long status;
    } motif{2, 0, (1L << 1) | (1L << 2), 0, 0};
    // Format 32 properties are handed to Xlib as longs, hence the struct of five long-sized
    // fields.
    const Atom motifAtom = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(display, window, motifAtom, motifAtom, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&motif), 5);
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    Atom above = XInternAtom(display, "_NET_WM_STATE_ABOVE", False);
    XChangeProperty(display, window, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&above), 1);
    XFlush(display);
}

void MyXOpenGLRenderWindow::SetShowWindow(bool show)
{
    // Window managers read the initial _NET_WM_STATE when a window is mapped, so the hints must
    // come first.
    if (show) ApplyHints();
    Superclass::SetShowWindow(show);
}
