// The relief generator's work: depth samples of "Clip3D.vtk" become a triangulated surface
// ("Current3D.vtk"), depth contours ("Contours3D.vtk") and a picture of the area for the chart
// program (Picture3D.dib), each written whole to a temporary file and renamed into place.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <vector>

#include <vtkNew.h>
#include <vtkSmartPointer.h>

#include "relief/common/ReliefPalette.h"
#include "relief/common/ReliefParameters.h"
#include "relief/link/ReliefLink.h"

class vtkActor;
class vtkActor2D;
class vtkColorTransferFunction;
class vtkLight;
class vtkPolyData;
class vtkPolyDataMapper;
class vtkPolyDataMapper2D;
class vtkRenderWindow;
class vtkRenderer;
class vtkTransform;
class vtkTransformPolyDataFilter;

// Base of the generator object; the hook is where a progress display would attach.
class ReliefWorker {
public:
    virtual ~ReliefWorker() = default;
    virtual int Reserved() { return 0; }

protected:
    virtual void OnRunStateChanged() {}
};

enum TRunState : int { rsIdle = 0, rsBusy = 1, rsDone = 2, rsFailed = 3 };
enum TRunResult : int { rrNothing = 0, rrSurface = 1, rrContours = 2, rrPicture = 3 };

// Largest number of depth samples a "Clip3D.vtk" may announce.
constexpr long kMaxClipPoints = 20'000'000;

// The point count of a "Clip3D.vtk" when the file is one we can read: the five header lines as the
// chart program writes them, and every count in the file one its size can hold. Nothing else.
std::optional<long> CheckClipHeader(const std::filesystem::path& path);

class ReliefGenerator : public ReliefWorker {
public:
    // Files are looked for in folder; "Colors3D.vtk" also in colourFolder.
    ReliefGenerator(ReliefLink& link, std::filesystem::path folder, std::filesystem::path colourFolder = {});
    ~ReliefGenerator() override;

    bool IsRecordValid();
    bool LoadColorTable();
    int ReadParameters(int length);
    int ClassifyChange();

    bool RunFull();
    bool RunContoursAndPicture();
    bool RunPictureOnly();

    void BuildSurface();
    void BuildContours();
    void BuildColorFunction();
    void RenderPicture();
    // Renders a small slope in both picture kinds once, at the picture size last sent, so that the
    // graphics driver is loaded and its shaders and buffers are made when the generator starts
    // rather than in the first relief's time. For a generator that has not run yet; leaves no
    // surface and no files.
    void PrepareRenderer();

    // One tick of the resident loop; false once the generator is to end.
    bool HandleLinkRequests();

    TRunState RunState() const { return runState_; }
    TRunResult RunResult() const { return runResult_; }
    const TReliefParameters& Parameters() const { return params_; }
    double VerticalScale() const { return verticalScale_; }
    long SampleCount() const { return sampleCount_; }
    const std::array<double, 6>& SampleBounds() const { return bounds_; }
    // The levels the last contour build used.
    const std::vector<double>& Levels() const { return levels_; }

    std::filesystem::path ClipPath, SurfacePath, ContoursPath, ColoursPath, PicturePath;

private:
    void SetState(TRunState state);
    bool EndRun();
    bool WriteSurfaceFile(vtkPolyData* data, const std::filesystem::path& path);
    // The triangulated surface of the samples (in file order) at the current vertical scale.
    void MakeSurface(const std::vector<double>& xs, const std::vector<double>& ys, const std::vector<double>& zs);
    void RenderScene();
    void SetupReliefScene();
    void SetupFlatScene();

    ReliefLink& link_;
    TRunState runState_ = rsIdle;
    TRunResult runResult_ = rrNothing;
    TReliefParameters params_;
    std::optional<TColourSchemeTable> schemes_;
    TDepthLimits runLimits_;
    std::vector<double> levels_;
    long sampleCount_ = 0;
    std::array<double, 6> bounds_{};
    double shallowest_ = 0, deepest_ = 0, verticalScale_ = 1;

    vtkNew<vtkPolyData> surface_;  // the scaled samples the triangles use, with their depths
    vtkNew<vtkPolyData> shaded_;   // the same with point normals
    vtkNew<vtkPolyData> contours_;  // the depth contours of surface_
    vtkSmartPointer<vtkRenderWindow> window_;
    vtkNew<vtkRenderer> renderer_;
    vtkNew<vtkLight> light1_, light2_;
    vtkNew<vtkColorTransferFunction> colours_;
    vtkNew<vtkPolyDataMapper> surfaceMapper_, contourMapper_;
    vtkNew<vtkActor> surfaceActor_, contourActor_;
    vtkNew<vtkTransform> transform_;
    vtkNew<vtkTransformPolyDataFilter> mapTransform_, contourTransform_;
    vtkNew<vtkPolyDataMapper2D> mapMapper_, contourMapper2D_;
    vtkNew<vtkActor2D> mapActor_, contourActor2D_;
};

// The program: exit code 0, 7 (another generator serves this link), 8 (no colour schemes, or no
// display to render on) or 9 (no relief area was ever sent, or no link).
int GeneratorMain();
