// The viewer's render window: VTK's X11 OpenGL window named "Marivo 3D View", kept above the
// chart program's window and without a title bar (the window manager keeps a border to resize it).
#pragma once

#include <vtkXOpenGLRenderWindow.h>

class MyXOpenGLRenderWindow : public vtkXOpenGLRenderWindow {
public:
    static MyXOpenGLRenderWindow* New();
    vtkTypeMacro(MyXOpenGLRenderWindow, vtkXOpenGLRenderWindow);

    // Shows or hides the window; the window-manager hints go with every show.
    void SetShowWindow(bool show) override;

protected:
    MyXOpenGLRenderWindow();
    ~MyXOpenGLRenderWindow() override = default;

private:
    void ApplyHints();
};
