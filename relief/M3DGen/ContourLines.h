// Depth contours of the relief surface: for each level, the line segments along which the depth,
// linear over each triangle, takes that level. What VTK's contour filter gives on a triangle mesh
// (the same segments, points where they meet shared, the level as point scalar), made in one pass
// over the triangles: the filter's cell-by-cell path was a fifth of a full run.
#pragma once

#include <vector>

#include <vtkSmartPointer.h>

class vtkPolyData;

// The surface's points, its triangles and its point scalars (the depths); levels in any order.
// Points of the result lie on the surface's edges (or on its points where a depth equals a level);
// each carries its level as a float scalar named as the surface's scalars; each line is one
// segment. A surface without points, triangles or scalars gives an empty result.
vtkSmartPointer<vtkPolyData> ContourLines(vtkPolyData* surface, const std::vector<double>& levels);
