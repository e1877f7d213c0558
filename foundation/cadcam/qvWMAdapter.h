#pragma once

#include "foundation/geometry/qv2dLine.h"
#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/geometry/qvTBoxBase.h"
#include "foundation/geometry/qvTMesh.h"
#include "foundation/geometry/qvTPoint2d.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/geometry/qvTijkCoordSystem3d.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvMeasurable.h"

#include <cstdint>
#include <list>
#include <vector>

// Failures of the calls into Wild Magic, with their message table. An id
// outside the table keeps "Unknown exception.".
class qvWMException : public misc::qvException
{
public:
    enum errorIDD : int32_t
    {
        UNKNOWN = 0,
        INDEX_OUT_OF_RANGE = 2504,
        NEGATIVE_POLYNOM_DEGREE = 2505,
        POLYNOM_DIVISION_BY_ZERO = 7050,
        APPROX_DIMENSION_MISMATCH = 7051,
        TRIANGULATION_ERROR = 7052,
    };

    explicit qvWMException(int32_t id, const misc::qvException* previous = nullptr);
    qvWMException(const qvWMException& other) = default;

    QV_EXCEPTION_CLONE_DECL(qvWMException)

    // The table text of an id, "Unknown exception." when it has none.
    static const char* GetTableText(int32_t id);
};

namespace cadcam
{

using ::qvWMException;

// The ear-clipping triangulation of a closed polyline as a new mesh in the
// plane y = height (2d x -> x, 2d y -> z). Without flip the triangles face -y,
// with flip +y. Fewer than 3 distinct points or no area give the empty mesh;
// an open polyline throws qvcadcamException 2192, a self-intersecting one
// qvWMException 7052.
misc::qvAutoPointer<qvTMesh<double>>
TriangulatePolyLine(const qv2dPolyLine<double>& polyline, const double height,
                    const measures::qvUnitsFactory::Units units, const bool flip);

// True, with the point appended, when the segments meet in exactly one point;
// collinear overlaps and misses give false and leave the list as it was.
bool IntersectLineSegments(const qv2dLine<double>& a, const qv2dLine<double>& b,
                           std::list<qvTPoint2d<double>>& points);

// The oriented box of the points: its centre and axes go to the coordinate
// system, its half-extents along the i, j and k axes to the box. No points
// give a zero box at the origin with the unit axes.
void FitOrientedBox(const std::vector<qvTPoint3d<float>>& points, geoDef::qvTBoxBase<float>& box,
                    geoDef::qvTijkCoordSystem3d<float>& coordinateSystem);

} // namespace cadcam
