/*
 * Builds the cursor as a VTK source that turns a box and a focal point into line segments. The two
 * position setters compare before they store and call Modified(), so the pipeline runs RequestData
 * at its next update; that brings the point into the box and draws the parts that are switched on.
 * The corrected point goes into Focus, while FocalPoint keeps the value it was given. The
 * publisher is called from the setter itself, without waiting for a pipeline update.
 */
#include "relief/M3DView/MyCursor3D.h"

#include <algorithm>
#include <cmath>

#include <vtkCellArray.h>
#include <vtkInformation.h>
#include <vtkInformationVector.h>
#include <vtkObjectFactory.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>

vtkStandardNewMacro(MyCursor3D);

MyCursor3D::MyCursor3D()
{
    SetNumberOfInputPorts(0);
    // Focus is a raw owning pointer, released in the destructor. Its single vertex cell refers to
    // point 0, so a later move needs new coordinates but no new cell.
    Focus = vtkPolyData::New();
    vtkNew<vtkPoints> point;
    point->InsertNextPoint(0, 0, 0);
    vtkNew<vtkCellArray> vert;
    vert->InsertNextCell(1);
    vert->InsertCellPoint(0);
    Focus->SetPoints(point);
    Focus->SetVerts(vert);
}

MyCursor3D::~MyCursor3D() { Focus->Delete(); }

void MyCursor3D::SetModelBounds(double xmin, double xmax, double ymin, double ymax, double zmin, double zmax)
{
    const double b[6] = {xmin, xmax, ymin, ymax, zmin, zmax};
    // Equal bounds return before Modified(), so repeating a call does not make the pipeline run
    // again.
    if (std::equal(b, b + 6, ModelBounds)) return;
    Modified();
    std::copy(b, b + 6, ModelBounds);
    for (int i = 0; i < 3; ++i)
        if (ModelBounds[2 * i] > ModelBounds[2 * i + 1]) ModelBounds[2 * i] = ModelBounds[2 * i + 1];
}

void MyCursor3D::GetModelBounds(double bounds[6]) { std::copy(ModelBounds, ModelBounds + 6, bounds); }

void MyCursor3D::SetFocalPoint(double x, double y, double z)
{
    if (x == FocalPoint[0] && y == FocalPoint[1] && z == FocalPoint[2]) return;
    Modified();
    FocalPoint[0] = x;
    FocalPoint[1] = y;
    FocalPoint[2] = z;
    // The publisher gets the position as passed in, before any clamp or wrap. The members are
    // already stored, so a callback that reads the focal point sees the new one.
    if (Publisher) Publisher(x, y);
}

void MyCursor3D::GetFocalPoint(double x[3]) { std::copy(FocalPoint, FocalPoint + 3, x); }

int MyCursor3D::RequestData(vtkInformation*, vtkInformationVector**, vtkInformationVector* outputVector)
{
    vtkPolyData* output = vtkPolyData::GetData(outputVector);
    const double* b = ModelBounds;
    double f[3];
    for (int i = 0; i < 3; ++i) {
        const double lo = b[2 * i], hi = b[2 * i + 1];
        double v = FocalPoint[i];
        // The inner fmod keeps the sign of v - lo, so one span is added and the remainder taken
        // again. With lo 0 and hi 10, -3 gives -3, then 7; 12 gives 2; and 10 itself wraps to 0.
        // An axis without extent would divide by zero and is clamped instead.
        if (Wrap && hi > lo)
            v = lo + std::fmod(std::fmod(v - lo, hi - lo) + (hi - lo), hi - lo);
        else
            v = std::clamp(v, lo, hi);
        f[i] = v;
    }

    vtkNew<vtkPoints> points;
    vtkNew<vtkCellArray> lines;
    auto line = [&](double x1, double y1, double z1, double x2, double y2, double z2) {
        const vtkIdType a = points->InsertNextPoint(x1, y1, z1);
        const vtkIdType c = points->InsertNextPoint(x2, y2, z2);
        const vtkIdType ids[2] = {a, c};
        lines->InsertNextCell(2, ids);
    };
    const double x0 = b[0], x1 = b[1], y0 = b[2], y1 = b[3], z0 = b[4], z1 = b[5];
    if (Axes) {
        line(x0, f[1], f[2], x1, f[1], f[2]);
        line(f[0], y0, f[2], f[0], y1, f[2]);
        line(f[0], f[1], z0, f[0], f[1], z1);
    }
    if (CRose) {
        const double u = xs, fx = f[0], fy = f[1], z = f[2];
        // Rows are x1, y1, x2, y2 in multiples of xs from the focal point. The arm towards +y is 9
        // long, the other three 7, and the four strokes at (0, 8) and (0, 9) give it a double
        // arrowhead.
        const double rose[16][4] = {
            {0, 0, 0, 9},   {0, 0, 7, 0},    {0, 0, 0, -7},   {0, 0, -7, 0},   {0, 8, -1, 6},   {0, 8, 1, 6},
            {0, 9, -1, 7},  {0, 9, 1, 7},    {2, 4, 3, 6},    {4, 2, 6, 3},    {2, -4, 3, -6},  {4, -2, 6, -3},
            {-2, -4, -3, -6}, {-4, -2, -6, -3}, {-2, 4, -3, 6}, {-4, 2, -6, 3}};
        for (const auto& r : rose) line(fx + r[0] * u, fy + r[1] * u, z, fx + r[2] * u, fy + r[3] * u, z);
    }
    if (Outline) {  // 8 corners, 12 edges
        vtkIdType c[8];
        // The bits of i pick the side: 1 for x, 2 for y, 4 for z. Corner 5 is thus (x1, y0, z1),
        // and an edge joins two corners that differ in one bit.
        for (int i = 0; i < 8; ++i) c[i] = points->InsertNextPoint(i & 1 ? x1 : x0, i & 2 ? y1 : y0, i & 4 ? z1 : z0);
        const int edges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                  {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
        for (const auto& e : edges) {
            const vtkIdType ids[2] = {c[e[0]], c[e[1]]};
            lines->InsertNextCell(2, ids);
        }
    }
    // On both faces across the x axis, the two lines cross at the point's y and z. The y and z
    // faces below follow the same pattern.
    if (XShadows)
        for (double x : {x0, x1}) {
            line(x, y0, f[2], x, y1, f[2]);
            line(x, f[1], z0, x, f[1], z1);
        }
    if (YShadows)
        for (double y : {y0, y1}) {
            line(x0, y, f[2], x1, y, f[2]);
            line(f[0], y, z0, f[0], y, z1);
        }
    if (ZShadows)
        for (double z : {z0, z1}) {
            line(x0, f[1], z, x1, f[1], z);
            line(f[0], y0, z, f[0], y1, z);
        }
    // Focus follows here, with the clamped or wrapped point, so it lags behind SetFocalPoint until
    // the filter is updated.
    Focus->GetPoints()->SetPoint(0, f);
    Focus->GetPoints()->Modified();
    output->SetPoints(points);
    output->SetLines(lines);
    return 1;
}

void MyCursor3D::PrintSelf(ostream& os, vtkIndent indent)
{
    Superclass::PrintSelf(os, indent);
    const auto onOff = [](int v) { return v ? "On\n" : "Off\n"; };
    os << indent << "ModelBounds: \n";
    os << indent << "  Xmin,Xmax: (" << ModelBounds[0] << ", " << ModelBounds[1] << ")\n";
    os << indent << "  Ymin,Ymax: (" << ModelBounds[2] << ", " << ModelBounds[3] << ")\n";
    os << indent << "  Zmin,Zmax: (" << ModelBounds[4] << ", " << ModelBounds[5] << ")\n";
    os << indent << "Focal Point: (" << FocalPoint[0] << ", " << FocalPoint[1] << ", " << FocalPoint[2] << ")\n";
    os << indent << "Outline: " << onOff(Outline);
    os << indent << "Axes: " << onOff(Axes);
    os << indent << "XShadows: " << onOff(XShadows);
    os << indent << "YShadows: " << onOff(YShadows);
    os << indent << "ZShadows: " << onOff(ZShadows);
    os << indent << "Wrap: " << onOff(Wrap);
}
