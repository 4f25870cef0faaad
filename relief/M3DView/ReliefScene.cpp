/*
 * Keeps the 3D relief scene: it loads surface, contours and colours from VTK files, takes its
 * settings from the shared record and drives the actors in one renderer. ReadParameters fills
 * params_, which ReloadSurface needs for area size and scaling; that in turn rebuilds the locator,
 * the sea plane and the cursor box and ends in ReloadContours. PlaceCamera needs a renderer from
 * AddToRenderer and a focal point from the cursor. During loading and camera placement busy_ is
 * set, which holds back label updates. User switches go back into the shared record, so both sides
 * keep the same flags.
 */
#include "relief/M3DView/ReliefScene.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include <vtkActor.h>
#include <vtkActor2D.h>
#include <vtkCallbackCommand.h>
#include <vtkCamera.h>
#include <vtkColorTransferFunction.h>
#include <vtkDataSetReader.h>
#include <vtkDiskSource.h>
#include <vtkFloatArray.h>
#include <vtkLabeledDataMapper.h>
#include <vtkLight.h>
#include <vtkLightCollection.h>
#include <vtkLineSource.h>
#include <vtkPlaneSource.h>
#include <vtkPointData.h>
#include <vtkPointLocator.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkPolyDataReader.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>
#include <vtkTextProperty.h>

#include "relief/common/LegacyVtkCheck.h"

namespace fs = std::filesystem;

ReliefScene::ReliefScene(ReliefLink& link, fs::path folder, fs::path colourFolder) : link_(link)
{
    surfacePath_ = folder / "Current3D.vtk";
    coloursPath_ = folder / "Colors3D.vtk";
    contoursPath_ = folder / "Contours3D.vtk";
    clipPath_ = folder / "Clip3D.vtk";
    std::error_code ec;
    // The colour folder is a fallback, used when the data folder has no colour file of its own.
    if (!colourFolder.empty() && !fs::exists(coloursPath_, ec)) coloursPath_ = colourFolder / "Colors3D.vtk";

    cursor_ = vtkSmartPointer<MyCursor3D>::New();
    cursor_->Publisher = [this](double x, double y) {
        link_.ChangeSharedRecord(
            [&](TShared3DRecord& r) {
                // Converting a double outside the int32 range is undefined, so the value is
                // clamped first. The fraction is cut towards zero: -3.7 becomes -3.
                r.CursorX = static_cast<int32_t>(std::trunc(std::clamp(x, -2147483648.0, 2147483647.0)));
                r.CursorY = static_cast<int32_t>(std::trunc(std::clamp(y, -2147483648.0, 2147483647.0)));
            },
            scViewerLock);
    };
    cursor_->WrapOff();

    surfaceMapper_->SetInputData(surface_);
    surfaceMapper_->SetLookupTable(colours_);
    surfaceMapper_->ScalarVisibilityOn();
    // Scalars are looked up by their own value in the colour stops that ApplyColors sets, not
    // stretched over a range held by the mapper.
    surfaceMapper_->UseLookupTableScalarRangeOn();
    surfaceActor_->SetMapper(surfaceMapper_);
    surfaceActor_->GetProperty()->SetRepresentationToSurface();
    surfaceActor_->GetProperty()->SetInterpolationToGouraud();

    contourMapper_->SetInputData(contours_);
    contourMapper_->ScalarVisibilityOff();
    contourActor_->SetMapper(contourMapper_);
    contourActor_->GetProperty()->SetRepresentationToSurface();
    contourActor_->GetProperty()->SetLineWidth(1);

    seaPlane_->SetResolution(32, 24);
    seaMapper_->SetInputConnection(seaPlane_->GetOutputPort());
    seaActor_->SetMapper(seaMapper_);
    seaActor_->GetProperty()->SetRepresentationToWireframe();
    seaActor_->GetProperty()->SetOpacity(0.2);

    disk_->SetInnerRadius(2);
    disk_->SetOuterRadius(4);
    disk_->SetCircumferentialResolution(10);
    diskMapper_->SetInputConnection(disk_->GetOutputPort());
    diskActor_->SetMapper(diskMapper_);
    diskActor_->GetProperty()->SetRepresentationToSurface();

    line1Mapper_->SetInputConnection(line1_->GetOutputPort());
    line1Actor_->SetMapper(line1Mapper_);
    line2Mapper_->SetInputConnection(line2_->GetOutputPort());
    line2Actor_->SetMapper(line2Mapper_);
    for (vtkActor* a : {line1Actor_.Get(), line2Actor_.Get()}) {
        a->GetProperty()->SetRepresentationToWireframe();
        a->GetProperty()->SetLineWidth(2);
    }
    sectionMapper_->SetInputConnection(section_->GetOutputPort());
    sectionActor_->SetMapper(sectionMapper_);
    sectionActor_->GetProperty()->SetRepresentationToSurface();
    sectionActor_->GetProperty()->SetOpacity(0.3);

    cursorMapper_->SetInputConnection(cursor_->GetOutputPort());
    cursorActor_->SetMapper(cursorMapper_);
    cursorActor_->GetProperty()->SetRepresentationToWireframe();

    // The label set starts with no points but with a scalar array in place. UpdateLabels later
    // replaces both, and the mapper prints the scalars with one decimal.
    vtkNew<vtkPoints> labelPoints;
    labels_->SetPoints(labelPoints);
    vtkNew<vtkFloatArray> labelValues;
    labelValues->SetName("Depth");
    labels_->GetPointData()->SetScalars(labelValues);
    labelMapper_->SetInputData(labels_);
    labelMapper_->SetLabelModeToLabelScalars();
    labelMapper_->SetLabelFormat("%.1f");
    labelMapper_->GetLabelTextProperty()->SetFontFamilyToArial();
    labelMapper_->GetLabelTextProperty()->SetFontSize(14);
    labelMapper_->GetLabelTextProperty()->BoldOn();
    labelMapper_->GetLabelTextProperty()->ShadowOff();
    labelActor_->SetMapper(labelMapper_);
}

ReliefScene::~ReliefScene()
{
    // Both callbacks hold a raw pointer to this scene. The cursor and the renderer are reference
    // counted and may outlive it, so they are detached here.
    cursor_->Publisher = nullptr;
    if (observed_) observed_->RemoveObserver(frameObserver_);
}

bool ReliefScene::IsRecordValid()
{
    // Refreshes link_.Record as a side effect; a zero area width means there is no area to show.
    link_.ReadSharedRecord(12);
    return link_.Record.AreaWidth != 0;
}

// The colour schemes are stored as the points of a VTK dataset, and ColourSchemesFromPoints turns
// the coordinates into schemes. If the file can't be opened or has no points, the schemes loaded
// earlier stay; if the points don't convert, schemes_ becomes empty and ApplyColors adds no stops.
bool ReliefScene::LoadColorTable()
{
    const auto file = TCheckedVtkFile::Open(coloursPath_);
    if (!file) return false;
    vtkNew<vtkDataSetReader> reader;
    reader->SetFileName(file->ReaderPath().c_str());
    reader->Update();
    auto* data = vtkPointSet::SafeDownCast(reader->GetOutput());
    if (!data || !data->GetPoints()) return false;
    // Points beyond kSchemePoints are ignored, and a shorter file passes on just what it has.
    const vtkIdType n = std::min<vtkIdType>(data->GetNumberOfPoints(), kSchemePoints);
    std::vector<std::array<double, 3>> points(static_cast<size_t>(n));
    for (vtkIdType i = 0; i < n; ++i) data->GetPoint(i, points[static_cast<size_t>(i)].data());
    schemes_ = ColourSchemesFromPoints(points);
    return schemes_.has_value();
}

int ReliefScene::ReadParameters(int length)
{
    link_.ReadSharedRecord(length);
    if (!ReliefParametersFromRecord(link_.Record, params_)) return -1;
    // Until the first load is done the flags don't touch the switches, because ReloadContours sets
    // their starting state and writes it back. Afterwards the record rules: 0x50, for example,
    // turns contours and sea plane on and labels and cursor coupling off.
    if (!firstLoad_) {
        const int f = params_.viewerFlags;
        contoursShown_ = (f & 0x10) != 0;
        seaPlaneShown_ = (f & 0x40) != 0;
        markerLabels_ = cursorLabel_ = (f & 0x80) != 0;
        cursorCoupled_ = (f & 0x100) != 0;
        // Being wanted and being there are separate: contours switched on stay hidden while the
        // interval is zero.
        contourActor_->SetVisibility(contoursShown_ && contoursPresent_);
        seaActor_->SetVisibility(seaPlaneShown_);
    }
    return 0;
}

void ReliefScene::AddToRenderer(vtkRenderer* renderer)
{
    renderer_ = renderer;
    // Without this a second call would leave the old observer active, and frames of the former
    // renderer would still update drawnStamp_.
    if (observed_) observed_->RemoveObserver(frameObserver_);
    vtkNew<vtkCallbackCommand> drawn;
    drawn->SetClientData(this);
    drawn->SetCallback([](vtkObject*, unsigned long, void* scene, void*) {
        auto* self = static_cast<ReliefScene*>(scene);
        // Taken when the renderer has finished, so changes made during the render itself, such as
        // camera clipping, count as already drawn.
        self->drawnStamp_ = self->ShownStamp();
    });
    frameObserver_ = renderer->AddObserver(vtkCommand::EndEvent, drawn);
    observed_ = renderer;
    for (vtkActor* a : {surfaceActor_.Get(), contourActor_.Get(), seaActor_.Get(), diskActor_.Get(), line1Actor_.Get(),
                        line2Actor_.Get(), sectionActor_.Get(), cursorActor_.Get()})
        renderer->AddActor(a);
    renderer->AddActor2D(labelActor_);
    for (vtkActor* a : {diskActor_.Get(), line1Actor_.Get(), line2Actor_.Get(), sectionActor_.Get()}) a->VisibilityOff();
    // The light list can still be empty before the first render; PlaceCamera sets the same light
    // again. It shines from above the corner (0, h), at a height equal to the area width.
    if (vtkLight* light = vtkLight::SafeDownCast(renderer->GetLights()->GetItemAsObject(0))) {
        const double w = params_.areaWidth, h = params_.areaHeight;
        light->SetFocalPoint(w / 2, h / 2, 0);
        light->SetPosition(0, h, w);
    }
}

// Returns the newest modification time among everything that shapes the picture. Data objects and
// sources are listed besides the actors, because an actor's own time doesn't include what flows
// into its mapper. A new actor or source has to be added here, or its changes won't ask for a
// frame.
vtkMTimeType ReliefScene::ShownStamp() const
{
    vtkMTimeType stamp = 0;
    const auto take = [&](const vtkObject* o) {
        if (o) stamp = std::max(stamp, const_cast<vtkObject*>(o)->GetMTime());
    };
    if (renderer_) {
        take(renderer_);
        take(renderer_->GetActiveCamera());
    }
    for (const vtkActor* a : {surfaceActor_.Get(), contourActor_.Get(), seaActor_.Get(), diskActor_.Get(),
                              line1Actor_.Get(), line2Actor_.Get(), sectionActor_.Get(), cursorActor_.Get()})
        take(a);
    take(labelActor_);
    take(labelMapper_);
    take(labelMapper_->GetLabelTextProperty());
    for (const vtkObject* o : {static_cast<const vtkObject*>(surface_.Get()), static_cast<const vtkObject*>(contours_.Get()),
                               static_cast<const vtkObject*>(labels_.Get()), static_cast<const vtkObject*>(colours_.Get())})
        take(o);
    for (const vtkObject* o : {static_cast<const vtkObject*>(seaPlane_.Get()), static_cast<const vtkObject*>(section_.Get()),
                               static_cast<const vtkObject*>(disk_.Get()), static_cast<const vtkObject*>(line1_.Get()),
                               static_cast<const vtkObject*>(line2_.Get()), static_cast<const vtkObject*>(cursor_.Get())})
        take(o);
    return stamp;
}

// VTK draws modification times from one rising counter, so a change after the last frame has a
// larger stamp than drawnStamp_.
bool ReliefScene::ChangedSinceLastFrame() const { return ShownStamp() > drawnStamp_; }

// Copies a poly data file into the given object, which stays untouched on failure. The reading
// flag is raised before the file is opened and lowered on both ways out, so a new early return
// must clear it too.
bool ReliefScene::ReadPolyFile(const fs::path& path, vtkPolyData* into, vtkIdType minimumPoints)
{
    link_.SetStatC(scSurfaceReading);
    const auto file = TCheckedVtkFile::Open(path);
    if (!file) {
        link_.ClearStatC(scSurfaceReading);
        return false;
    }
    vtkNew<vtkPolyDataReader> reader;
    reader->SetFileName(file->ReaderPath().c_str());
    reader->Update();
    vtkPolyData* out = reader->GetOutput();
    // The caller sets the minimum: 3 for a surface, which needs a triangle, and 0 for contours,
    // where an empty file is a valid result.
    const bool ok = out && out->GetNumberOfPoints() >= minimumPoints;
    if (ok) into->DeepCopy(out);
    // Closed before the reading flag drops, so whoever waits for the flag doesn't meet a file
    // still held open by this reader.
    reader->CloseVTKFile();
    link_.ClearStatC(scSurfaceReading);
    return ok;
}

bool ReliefScene::SurfaceOnItsWay() const
{
    // Asked for and not yet taken, being read or written, or samples newer than any surface.
    if (link_.TestStatA(saRegenerate) || link_.TestStatC(scClipReading) || link_.TestStatC(scSurfaceWriting))
        return true;
    std::error_code ec;
    const auto clip = fs::last_write_time(clipPath_, ec);
    // Without a clip file there are no samples to wait for. With one, a missing surface file
    // counts as on its way, just like a surface older than the clip.
    if (ec) return false;
    const auto surface = fs::last_write_time(surfacePath_, ec);
    return ec || clip > surface;
}

bool ReliefScene::SurfaceFileUsable()
{
    // The steady clock keeps the time limit independent of changes to the system time.
    const auto until = std::chrono::steady_clock::now() + FirstSurfaceWait;
    for (;;) {
        link_.WaitWhileStatC(scSurfaceWriting, scViewerWaiting);
        vtkNew<vtkPolyData> probe;
        // The file is read in full into a probe that is thrown away; the scene itself is filled
        // later by ReloadSurface. One attempt is made in any case, even when nothing is on its
        // way.
        if (ReadPolyFile(surfacePath_, probe, 3)) return true;
        // Three things end the wait: a request to close the viewer, no sign of a surface coming,
        // or the time limit. Otherwise it tries again after 100 ms.
        if (link_.TestStatA(saCloseViewer) || !SurfaceOnItsWay() || std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// Loads the surface and renews everything that depends on it, then the contours. A false result
// can also come from ReloadContours after the surface itself loaded well; surfaceMissing_ tells
// the two apart.
bool ReliefScene::ReloadSurface()
{
    link_.SetStage(1);
    busy_ = true;
    link_.WaitWhileStatC(scSurfaceWriting, scViewerWaiting);
    link_.SetStage(2);
    vtkNew<vtkPolyData> loaded;
    // Reading into a temporary keeps the surface on screen when the file is bad. Scalars are
    // required because the colour range and the labels are taken from them.
    if (!ReadPolyFile(surfacePath_, loaded, 3) || !loaded->GetPointData()->GetScalars()) {
        surfaceMissing_ = true;
        busy_ = false;
        return false;
    }
    surface_->DeepCopy(loaded);
    surfaceMissing_ = false;
    link_.SetStage(3);

    const double w = params_.areaWidth, h = params_.areaHeight;
    double range[2];
    surface_->GetPointData()->GetScalars()->GetRange(range);
    scalarRange_ = {range[0], range[1]};
    surface_->GetBounds(bounds_.data());
    // In plan the nominal area replaces the surface's own extent, which may be smaller; only the z
    // bounds come from the data.
    bounds_[0] = 0;
    bounds_[1] = w;
    bounds_[2] = 0;
    bounds_[3] = h;
    centre_ = {w / 2, h / 2, 0};
    zmin_ = bounds_[4];
    zmax_ = bounds_[5];
    verticalScale_ = ReliefVerticalScale(w, params_.exaggeration, range[1], range[0]);
    // Zero means not set and is replaced by the surface's own range, highest scalar first. Scalars
    // from -120 to -3 give depthFrom -3 and depthTo -120.
    if (params_.depthFrom == 0) params_.depthFrom = range[1];
    if (params_.depthTo == 0) params_.depthTo = range[0];
    link_.SetStage(4);

    cursor_->SetModelBounds(0, w, 0, h, zmin_, 0);
    // The cursor starts at sea level unless the depth range begins at -100 or deeper. With a
    // vertical scale of 2, -250 puts it at -500, while -40 leaves it at 0.
    const double z0 = params_.depthFrom <= -100 ? params_.depthFrom * verticalScale_ : 0;
    // Unless the point is unchanged, this also publishes the centre of the area as the new cursor
    // position.
    cursor_->SetFocalPoint(w / 2, h / 2, z0);
    link_.SetStage(5);

    // The locator works in the plane: the nearest surface point to a chart position.
    vtkNew<vtkPoints> flat;
    flat->SetNumberOfPoints(surface_->GetNumberOfPoints());
    for (vtkIdType i = 0; i < surface_->GetNumberOfPoints(); ++i) {
        double p[3];
        surface_->GetPoint(i, p);
        // With z set to 0, depth doesn't count in the distance. The points keep their order, so an
        // id found by the locator is also valid in surface_.
        flat->SetPoint(i, p[0], p[1], 0);
    }
    flatSurface_->Initialize();
    flatSurface_->SetPoints(flat);
    locator_->SetDataSet(flatSurface_);
    locator_->BuildLocator();
    ShowMarkers(true);
    // Both coordinates at -1 mean that no marker is set. As busy_ is on, neither call computes
    // labels.
    if (params_.marker1[0] == -1 && params_.marker1[1] == -1) ShowMarkers(false);
    surfaceMapper_->SetInputData(surface_);

    // The plane lies half a depth unit below zero, scaled like the relief: at a scale of 4 that is
    // -2.
    const double sea = -0.5 * verticalScale_;
    seaPlane_->SetOrigin(0, 0, sea);
    seaPlane_->SetPoint1(w, 0, sea);
    seaPlane_->SetPoint2(0, h, sea);
    // The disk's radii of 2 and 4 become 0.4% and 0.8% of the area width, so the marker keeps its
    // proportion to the area.
    diskActor_->SetScale(w * 0.002);
    link_.SetStage(6);
    busy_ = false;
    return ReloadContours();
}

bool ReliefScene::ReloadContours()
{
    link_.SetStage(7);
    busy_ = true;
    contoursPresent_ = false;
    contourActor_->VisibilityOff();
    // An interval of zero means no contours: the actor stays hidden, no file is read, and the call
    // still succeeds.
    if (params_.contourInterval != 0) {
        contoursPresent_ = true;
        contourActor_->SetVisibility(contoursShown_);
        link_.WaitWhileStatC(scSurfaceWriting, scViewerWaiting);
        link_.SetStage(8);
        vtkNew<vtkPolyData> loaded;
        if (!ReadPolyFile(contoursPath_, loaded, 0)) {
            busy_ = false;
            return false;
        }
        contours_->DeepCopy(loaded);
        contourMapper_->SetInputData(contours_);
        // Lifts the lines half a scaled depth unit above the surface, so they don't fight with it
        // for the same depth in the picture.
        contourActor_->SetPosition(0, 0, 0.5 * verticalScale_);
        link_.SetStage(9);
    }
    // The first load sets the starting state: contours and labels on, sea plane and coupling as
    // the record says. After that ReadParameters takes over the flags.
    if (firstLoad_) {
        ShowContours(true);
        ShowSeaPlane((params_.viewerFlags & 0x40) != 0);
        SetLabels(true, true);
        SetCursorCoupling((params_.viewerFlags & 0x100) != 0);
        firstLoad_ = false;
    }
    busy_ = false;
    return true;
}

void ReliefScene::StoreCameraDirection(const double d[3])
{
    link_.ChangeSharedRecord(
        [&](TShared3DRecord& r) {
            // Stored as whole ten-thousandths, cut towards zero: 0.86603 becomes 8660. The clamp
            // at 1e9 keeps the result within int32.
            const auto field = [](double v) { return static_cast<int32_t>(std::trunc(std::clamp(v * 10000, -1e9, 1e9))); };
            r.CameraDirX = field(d[0]);
            r.CameraDirY = field(d[1]);
            r.CameraDirZ = field(d[2]);
        },
        scSceneLock);
}

// Points the camera at the cursor in one of three ways: keeping the present view, restoring the
// stored direction, or using a default view. Directions are the way from camera to focal point
// divided by the area width, so they carry the distance too and can be applied to an area of
// another size.
void ReliefScene::PlaceCamera()
{
    if (!renderer_) return;
    link_.SetStage(10);
    busy_ = true;
    const double w = params_.areaWidth, h = params_.areaHeight;
    if (vtkLight* light = vtkLight::SafeDownCast(renderer_->GetLights()->GetItemAsObject(0))) {
        light->SetFocalPoint(centre_.data());
        light->SetPosition(0, h, w);
    }
    vtkCamera* camera = renderer_->GetActiveCamera();
    double focal[3];
    cursor_->GetFocalPoint(focal);
    if (cameraPlaced_ && lastPlacementWidth_ != 0) {
        double fp[3], pos[3], d[3];
        camera->GetFocalPoint(fp);
        camera->GetPosition(pos);
        // Division by the old width, then multiplication by the new one, keeps the view in
        // proportion. An offset of (0, 500, -800) at width 1000 gives (0, 0.5, -0.8), and at width
        // 2000 the camera stands (0, -1000, 1600) from the focal point.
        for (int i = 0; i < 3; ++i) d[i] = (fp[i] - pos[i]) / lastPlacementWidth_;
        StoreCameraDirection(d);
        camera->SetFocalPoint(focal);
        camera->SetPosition(focal[0] - w * d[0], focal[1] - w * d[1], focal[2] - w * d[2]);
    } else {
        camera->SetViewUp(0, 0, 1);
        const double* stored = params_.cameraDir;
        // The z part alone doesn't count: looking straight down would be parallel to the view-up
        // axis and leave the camera without a defined roll.
        if (stored[0] != 0 || stored[1] != 0) {
            camera->SetFocalPoint(focal);
            camera->SetPosition(focal[0] - w * stored[0], focal[1] - w * stored[1], focal[2] - w * stored[2]);
        } else {
            // The default view uses an angle of 60 degrees: about 0.87 of the width up and half
            // the width out beyond the y = 0 edge.
            double z = std::sin(M_PI / 3) * w;
            if (params_.depthFrom <= -100) z += -(params_.depthFrom * verticalScale_);
            camera->SetPosition(centre_[0] - 1, -std::cos(M_PI / 3) * w, z);
            camera->SetFocalPoint(focal);
            double fp[3], pos[3], d[3];
            camera->GetFocalPoint(fp);
            camera->GetPosition(pos);
            for (int i = 0; i < 3; ++i) d[i] = w != 0 ? (fp[i] - pos[i]) / w : 0;
            StoreCameraDirection(d);
        }
        cameraPlaced_ = true;
    }
    // One rose unit is 1% of the camera distance, so the rose looks about equally large whatever
    // the size of the area; its longest arm spans 9%.
    cursor_->Setxs(0.01 * camera->GetDistance());
    // The next placement and SaveCamera divide by this width, so it must belong to the camera
    // position just set.
    lastPlacementWidth_ = w;
    link_.SetStage(11);
    // Has to follow the move, or near and far planes from the old position could cut the relief.
    renderer_->ResetCameraClippingRange();
    busy_ = false;
}

void ReliefScene::ApplyColors()
{
    // The table is cleared first because stops at other depths would otherwise remain beside the
    // new ones. Without loaded schemes it stays empty.
    colours_->RemoveAllPoints();
    if (schemes_) {
        // Zero stands for the surface's own range, as in ReloadSurface, from where scalarRange_
        // comes.
        const double from = params_.depthFrom == 0 ? scalarRange_[1] : params_.depthFrom;
        const double to = params_.depthTo == 0 ? scalarRange_[0] : params_.depthTo;
        for (const TColourStop& s : ViewerColourStops((*schemes_)[static_cast<size_t>(params_.colourScheme)], from, to))
            colours_->AddRGBPoint(s.depth, s.colour.r, s.colour.g, s.colour.b);
    }
    const int g = params_.paletteGroup;
    const auto set = [](vtkActor* a, const TReliefColour& c) { a->GetProperty()->SetColor(c.r, c.g, c.b); };
    set(contourActor_, PaletteColour(g, params_.contourColour));
    set(seaActor_, PaletteColour(g, 6));
    set(diskActor_, PaletteColour(g, 2));
    set(line1Actor_, PaletteColour(g, 2));
    set(sectionActor_, PaletteColour(g, 4));
    set(line2Actor_, PaletteColour(g, 4));
    set(cursorActor_, PaletteColour(g, 0));
    const TReliefColour& label = PaletteColour(g, 11);
    labelMapper_->GetLabelTextProperty()->SetColor(label.r, label.g, label.b);
    // The background belongs to the renderer, so a call before AddToRenderer colours just the
    // actors.
    if (renderer_) {
        const TReliefColour& back = PaletteColour(g, kPaletteBackground);
        renderer_->SetBackground(back.r, back.g, back.b);
    }
}

void ReliefScene::UpdateMarkers()
{
    link_.SetStage(12);
    // Marker 1 alone decides; a marker with just one coordinate at -1 still counts as set.
    const bool valid = !(params_.marker1[0] == -1 && params_.marker1[1] == -1);
    if (markersShown_ && !valid) ShowMarkers(false);
    if (!markersShown_ && valid) ShowMarkers(true);
    if (!markersShown_) {
        link_.SetStage(13);
        return;
    }
    const double* m1 = params_.marker1;
    const double* m2 = params_.marker2;
    diskActor_->SetPosition(m1[0], m1[1], 0);
    line1_->SetPoint1(m1[0], m1[1], 0);
    line1_->SetPoint2(m1[0], m1[1], zmin_);
    line2_->SetPoint1(m2[0], m2[1], 0);
    line2_->SetPoint2(m1[0], m1[1], 0);
    section_->SetOrigin(m1[0], m1[1], 0);
    section_->SetPoint1(m2[0], m2[1], 0);
    section_->SetPoint2(m1[0], m1[1], zmin_);
    link_.SetStage(13);
}

std::optional<vtkIdType> ReliefScene::NearestSurfacePoint(double x, double y)
{
    // Locator ids fit surface_ only while both sets have the same number of points. Before the
    // first load there is nothing to search.
    if (surface_->GetNumberOfPoints() == 0 || flatSurface_->GetNumberOfPoints() != surface_->GetNumberOfPoints())
        return std::nullopt;
    const double p[3] = {x, y, 0};
    const vtkIdType id = locator_->FindClosestPoint(p);
    if (id < 0 || id >= surface_->GetNumberOfPoints()) return std::nullopt;
    return id;
}

void ReliefScene::UpdateLabels()
{
    if (surfaceMissing_) return;
    // The label data holds exactly the labels found, so none shows a stale or empty value.
    vtkNew<vtkPoints> points;
    vtkNew<vtkFloatArray> values;
    values->SetName("Depth");
    const auto add = [&](double x, double y) {
        const auto id = NearestSurfacePoint(x, y);
        if (!id) return;
        // The label sits on the nearest surface point, not on the position asked for. Its sign is
        // turned, so a scalar of -12.5 reads as 12.5.
        points->InsertNextPoint(surface_->GetPoint(*id));
        values->InsertNextValue(static_cast<float>(-surface_->GetPointData()->GetScalars()->GetTuple1(*id)));
    };
    if (markersShown_ && markerLabels_) {
        add(params_.marker1[0], params_.marker1[1]);
        add(params_.marker2[0], params_.marker2[1]);
    }
    if (cursorLabel_) {
        double f[3];
        cursor_->GetFocalPoint(f);
        add(f[0], f[1]);
    }
    // The same labels again change nothing, so they cost no new frame.
    vtkDataArray* shown = labels_->GetPointData()->GetScalars();
    // Counts are compared first, so the loop can index both sets alike.
    if (labels_->GetPoints() && shown && labels_->GetNumberOfPoints() == points->GetNumberOfPoints() &&
        shown->GetNumberOfTuples() == values->GetNumberOfTuples()) {
        bool same = true;
        for (vtkIdType i = 0; same && i < points->GetNumberOfPoints(); ++i) {
            double a[3], b[3];
            labels_->GetPoint(i, a);
            points->GetPoint(i, b);
            same = a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && shown->GetTuple1(i) == values->GetValue(i);
        }
        if (same) return;
    }
    labels_->SetPoints(points);
    labels_->GetPointData()->SetScalars(values);
    if (!busy_) labels_->Modified();
}

void ReliefScene::WriteViewerFlag(int32_t bit, bool on)
{
    // The bit is changed inside the record update, which leaves the other flags as they are there:
    // 0x50 with 0x10 switched off becomes 0x40. The local copy gets the same change, so params_
    // agrees without another read.
    link_.ChangeSharedRecord([&](TShared3DRecord& r) { r.ViewerFlags = on ? (r.ViewerFlags | bit) : (r.ViewerFlags & ~bit); },
                             scSceneLock);
    params_.viewerFlags = on ? (params_.viewerFlags | bit) : (params_.viewerFlags & ~bit);
}

void ReliefScene::SetLabels(bool markerLabels, bool cursorLabel)
{
    markerLabels_ = markerLabels;
    cursorLabel_ = cursorLabel;
    // During a reload the surface and its locator may not match yet, so just the switches are
    // stored.
    if (!busy_) UpdateLabels();
    WriteViewerFlag(0x80, cursorLabel);
}

void ReliefScene::ShowMarkers(bool on)
{
    if (on != markersShown_)
        for (vtkActor* a : {diskActor_.Get(), line1Actor_.Get(), line2Actor_.Get(), sectionActor_.Get()}) a->SetVisibility(on);
    markersShown_ = on;
    // Marker labels follow the markers, while the cursor label keeps its setting.
    SetLabels(on, cursorLabel_);
}

void ReliefScene::SetCursorCoupling(bool on)
{
    cursorCoupled_ = on;
    WriteViewerFlag(0x100, on);
}

void ReliefScene::ShowSurface(bool on)
{
    // Unlike the contour and sea plane switches, this one isn't written to the shared record.
    surfaceShown_ = on;
    surfaceActor_->SetVisibility(on);
}

void ReliefScene::ShowContours(bool on)
{
    // The wish is kept even when there are no contours now, so ReloadContours can show them once
    // an interval is set.
    contoursShown_ = on;
    contourActor_->SetVisibility(on && contoursPresent_);
    WriteViewerFlag(0x10, on);
}

void ReliefScene::ShowSeaPlane(bool on)
{
    seaPlaneShown_ = on;
    seaActor_->SetVisibility(on);
    WriteViewerFlag(0x40, on);
}

void ReliefScene::SaveCamera()
{
    // Before the first placement there is no width to divide by, and the stored direction is left
    // alone. Later the formula matches PlaceCamera, so a saved view can be restored there.
    if (!renderer_ || lastPlacementWidth_ == 0) return;
    vtkCamera* camera = renderer_->GetActiveCamera();
    double fp[3], pos[3], d[3];
    camera->GetFocalPoint(fp);
    camera->GetPosition(pos);
    for (int i = 0; i < 3; ++i) d[i] = (fp[i] - pos[i]) / lastPlacementWidth_;
    StoreCameraDirection(d);
}
