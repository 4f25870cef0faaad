// The viewer's interaction: drags orbit, pan (moving the 3D cursor) and zoom, clicks place the
// cursor, keys switch views, and the timer polls the status words of the other programs.
#pragma once

#include <array>

#include <vtkInteractorStyle.h>
#include <vtkNew.h>

#include "relief/M3DView/ViewerGeometry.h"

class ReliefScene;
class vtkRenderWindow;
class vtkWorldPointPicker;

class vtkInteractorStyleMarivo : public vtkInteractorStyle {
public:
    static vtkInteractorStyleMarivo* New();
    vtkTypeMacro(vtkInteractorStyleMarivo, vtkInteractorStyle);

    void SetScene(ReliefScene* scene) { scene_ = scene; }
    void ComputeWindowPresets(vtkRenderWindow* window);
    void ApplyPreset(int index);
    int CurrentPreset() const { return preset_; }
    const std::array<TViewerRect, 3>& Presets() const { return presets_; }

    void OnMouseMove() override;
    void OnLeftButtonDown() override { Press(1); }
    void OnLeftButtonUp() override { Release(1); }
    void OnMiddleButtonDown() override { Press(2); }
    void OnMiddleButtonUp() override { Release(2); }
    void OnRightButtonDown() override { Press(3); }
    void OnRightButtonUp() override { Release(3); }
    void OnChar() override;
    void OnConfigure() override;
    void OnTimer() override;
    void StartTimer() override;

    void PickCursorPoint(double x, double y);
    void FollowOwnShip();
    // One poll of the status words (the timer's work), callable without a timer.
    void Poll();
    int RetryCount() const { return retries_; }
    // Key Q or the chart program's close request: the program's loop ends. (VTK 9.1's X
    // interactor closes its display when told to end its own loop, and then reads from it.)
    bool EndRequested() const { return endRequested_; }

protected:
    vtkInteractorStyleMarivo();
    ~vtkInteractorStyleMarivo() override;

private:
    void Press(int state);
    void Release(int state);
    void Orbit(int dx, int dy);
    void Pan(int dx, int dy);
    void Zoom(int dy);
    void ZoomStep(double parallelFactor, double dolly);
    void MoveCursorAndCamera(double x, double y, double z);
    void Render();
    TViewerRect WindowRect();
    double Now() const;

    ReliefScene* scene_ = nullptr;
    vtkNew<vtkWorldPointPicker> picker_;
    int drag_ = 0;
    int press_[2] = {0, 0};
    int last_[2] = {0, 0};
    bool surfaceHiddenForDrag_ = false;
    bool lowCamera_ = false;
    double lastPoll_ = 0, lastLabels_ = 0, renderTime_ = 0;
    std::array<TViewerRect, 3> presets_{};
    int preset_ = 0;
    int retries_ = 0;
    bool endRequested_ = false;
};
