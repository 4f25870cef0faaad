// The viewer's 3D cursor: around a focal point inside a box, the box outline, three axis lines
// through the point, their shadows on the box faces and a compass rose in the point's horizontal
// plane. Moving the focal point publishes it to the chart program through the publisher.
#pragma once

#include <functional>

#include <vtkPolyDataAlgorithm.h>

class MyCursor3D : public vtkPolyDataAlgorithm {
public:
    static MyCursor3D* New();
    vtkTypeMacro(MyCursor3D, vtkPolyDataAlgorithm);
    void PrintSelf(ostream& os, vtkIndent indent) override;

    // Raises a minimum above its maximum down to the maximum.
    void SetModelBounds(double xmin, double xmax, double ymin, double ymax, double zmin, double zmax);
    virtual void GetModelBounds(double bounds[6]);
    virtual double* GetModelBounds() { return ModelBounds; }

    virtual void SetFocalPoint(const double x[3]) { SetFocalPoint(x[0], x[1], x[2]); }
    // A changed point is stored and published; an unchanged one writes nothing.
    virtual void SetFocalPoint(double x, double y, double z);
    virtual void GetFocalPoint(double x[3]);
    virtual double* GetFocalPoint() { return FocalPoint; }

    vtkSetMacro(Outline, int);
    vtkGetMacro(Outline, int);
    vtkBooleanMacro(Outline, int);
    vtkSetMacro(Axes, int);
    vtkGetMacro(Axes, int);
    vtkBooleanMacro(Axes, int);
    vtkSetMacro(XShadows, int);
    vtkGetMacro(XShadows, int);
    vtkBooleanMacro(XShadows, int);
    vtkSetMacro(YShadows, int);
    vtkGetMacro(YShadows, int);
    vtkBooleanMacro(YShadows, int);
    vtkSetMacro(ZShadows, int);
    vtkGetMacro(ZShadows, int);
    vtkBooleanMacro(ZShadows, int);
    vtkSetMacro(Wrap, int);
    vtkGetMacro(Wrap, int);
    vtkBooleanMacro(Wrap, int);
    vtkSetMacro(CRose, int);
    vtkGetMacro(CRose, int);
    vtkBooleanMacro(CRose, int);
    vtkSetMacro(xs, double);
    vtkGetMacro(xs, double);

    // Receives x and y of every changed focal point.
    std::function<void(double, double)> Publisher;
    // The one-point dataset at the focal point.
    vtkPolyData* GetFocus() { return Focus; }

protected:
    MyCursor3D();
    ~MyCursor3D() override;
    int RequestData(vtkInformation*, vtkInformationVector**, vtkInformationVector*) override;

    double ModelBounds[6] = {-1, 1, -1, 1, -1, 1};
    double FocalPoint[3] = {0, 0, 0};
    int Outline = 1;
    int Axes = 1;
    int XShadows = 1;
    int YShadows = 1;
    int ZShadows = 1;
    int Wrap = 0;
    int CRose = 1;
    double xs = 0.001;
    vtkPolyData* Focus = nullptr;

private:
    MyCursor3D(const MyCursor3D&) = delete;
    void operator=(const MyCursor3D&) = delete;
};
