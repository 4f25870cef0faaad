// Everything the viewer draws and the state it keeps about it: the relief surface, its contours,
// the sea plane, the own-ship and speed-vector markers with the section between them, the 3D
// cursor, the depth labels, the colours and the camera.
#pragma once

#include <array>
#include <chrono>
#include <filesystem>
#include <optional>

#include <vtkNew.h>
#include <vtkType.h>
#include <vtkSmartPointer.h>
#include <vtkWeakPointer.h>

#include "relief/M3DView/MyCursor3D.h"
#include "relief/common/ReliefPalette.h"
#include "relief/common/ReliefParameters.h"
#include "relief/link/ReliefLink.h"

class vtkActor;
class vtkActor2D;
class vtkColorTransferFunction;
class vtkDiskSource;
class vtkLabeledDataMapper;
class vtkLineSource;
class vtkPlaneSource;
class vtkPointLocator;
class vtkPolyData;
class vtkPolyDataMapper;
class vtkRenderer;

class ReliefScene {
public:
    ReliefScene(ReliefLink& link, std::filesystem::path folder, std::filesystem::path colourFolder = {});
    ~ReliefScene();

    bool IsRecordValid();
    bool LoadColorTable();
    int ReadParameters(int length);
    void AddToRenderer(vtkRenderer* renderer);
    bool ReloadSurface();
    bool ReloadContours();
    void PlaceCamera();
    void ApplyColors();
    void UpdateMarkers();
    void UpdateLabels();
    void SetLabels(bool markerLabels, bool cursorLabel);
    void ShowMarkers(bool on);
    void SetCursorCoupling(bool on);
    void ShowSurface(bool on);
    void ShowContours(bool on);
    void ShowSeaPlane(bool on);
    void SaveCamera();

    // Whether "Current3D.vtk" is a surface the viewer can show (at least 3 points). While the
    // generator is still building one from samples the chart program just sent, waits for it (at
    // most FirstSurfaceWait): the chart program starts the viewer right after it sends them.
    bool SurfaceFileUsable();
    std::chrono::milliseconds FirstSurfaceWait{20000};
    // Whether anything the scene shows (camera, actors, their data, colours, labels) changed since
    // the renderer last drew it.
    bool ChangedSinceLastFrame() const;

    bool Busy() const { return busy_; }
    bool MarkersShown() const { return markersShown_; }
    bool CursorCoupled() const { return cursorCoupled_; }
    bool CursorLabel() const { return cursorLabel_; }
    bool MarkerLabels() const { return markerLabels_; }
    bool SurfaceShown() const { return surfaceShown_; }
    bool ContoursShown() const { return contoursShown_; }
    bool SeaPlaneShown() const { return seaPlaneShown_; }
    bool SurfaceMissing() const { return surfaceMissing_; }
    bool FirstLoad() const { return firstLoad_; }
    TReliefParameters& Parameters() { return params_; }
    const TReliefParameters& Parameters() const { return params_; }
    double VerticalScale() const { return verticalScale_; }
    const std::array<double, 2>& ScalarRange() const { return scalarRange_; }
    double ZMin() const { return zmin_; }
    MyCursor3D* Cursor() { return cursor_; }
    vtkPolyData* LabelData() { return labels_; }
    vtkPolyData* Surface() { return surface_; }
    vtkPolyData* Contours() { return contours_; }
    vtkColorTransferFunction* Colours() { return colours_; }
    vtkActor* SurfaceActor() { return surfaceActor_; }
    vtkActor* ContourActor() { return contourActor_; }
    vtkActor* SeaPlaneActor() { return seaActor_; }
    vtkActor* DiskActor() { return diskActor_; }
    vtkRenderer* Renderer() { return renderer_; }
    ReliefLink& Link() { return link_; }

private:
    bool ReadPolyFile(const std::filesystem::path& path, vtkPolyData* into, vtkIdType minimumPoints);
    void WriteViewerFlag(int32_t bit, bool on);
    void StoreCameraDirection(const double direction[3]);
    std::optional<vtkIdType> NearestSurfacePoint(double x, double y);
    vtkMTimeType ShownStamp() const;

    ReliefLink& link_;
    bool SurfaceOnItsWay() const;

    std::filesystem::path surfacePath_, coloursPath_, contoursPath_, clipPath_;
    bool busy_ = false, markersShown_ = false, cursorCoupled_ = false, cursorLabel_ = false, markerLabels_ = true;
    bool surfaceShown_ = true, contoursShown_ = true, seaPlaneShown_ = true, surfaceMissing_ = false;
    bool cameraPlaced_ = false, firstLoad_ = true, contoursPresent_ = false;
    double lastPlacementWidth_ = 0;
    TReliefParameters params_;
    std::array<double, 2> scalarRange_{0, 0};
    std::array<double, 6> bounds_{};
    std::array<double, 3> centre_{};
    double zmin_ = 0, zmax_ = 0, verticalScale_ = 1;
    std::optional<TColourSchemeTable> schemes_;
    vtkRenderer* renderer_ = nullptr;
    vtkMTimeType drawnStamp_ = 0;  // ShownStamp() when the renderer last finished a frame
    vtkWeakPointer<vtkRenderer> observed_;
    unsigned long frameObserver_ = 0;

    vtkNew<vtkColorTransferFunction> colours_;
    vtkNew<vtkPolyData> surface_, contours_, labels_, flatSurface_;
    vtkNew<vtkPolyDataMapper> surfaceMapper_, contourMapper_, seaMapper_, diskMapper_, line1Mapper_, line2Mapper_,
        sectionMapper_, cursorMapper_;
    vtkNew<vtkActor> surfaceActor_, contourActor_, seaActor_, diskActor_, line1Actor_, line2Actor_, sectionActor_,
        cursorActor_;
    vtkNew<vtkPlaneSource> seaPlane_, section_;
    vtkNew<vtkDiskSource> disk_;
    vtkNew<vtkLineSource> line1_, line2_;
    vtkSmartPointer<MyCursor3D> cursor_;
    vtkNew<vtkLabeledDataMapper> labelMapper_;
    vtkNew<vtkActor2D> labelActor_;
    vtkNew<vtkPointLocator> locator_;
};
