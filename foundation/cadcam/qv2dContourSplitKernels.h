#pragma once

#include "foundation/geometry/qv2dArc.h"
#include "foundation/geometry/qv2dLine.h"
#include "foundation/geometry/qvTPoint2d.h"
#include "foundation/misc/qvAutoPointer.h"

#include <cstdint>
#include <list>
#include <utility>
#include <vector>

// The cuts of one element by a directed splitting line. Pieces left of the line
// (or on it) go to the first list, pieces right of it to the second. The line
// and arc kernels place every element and answer true.
namespace intersect
{

typedef std::list<misc::qvAutoPointer<cadcam::qv2dGeometry<double>>> GeometryPieceList;

struct ArcLineIntersection
{
    ArcLineIntersection() : found(0) {}

    // 1 exactly when points holds at least one point (at most two).
    int32_t found;
    std::vector<cadcam::qvTPoint2d<double>> points;
};

// Strictly right of the directed line; a point on it counts as left.
bool IsRightOfLine(const cadcam::qv2dLine<double>& line, const cadcam::qvTPoint2d<double>& point);
bool IsRightOfLine(const cadcam::qv2dLine<double>& line, const cadcam::qv2dPoint<double>& point);

// A copy of the element goes to the second list when the point m is right of
// the line, else to the first.
void PlaceLineBySide(const cadcam::qv2dLine<double>& element, const cadcam::qv2dLine<double>& line,
                     const cadcam::qv2dPoint<double>& m, GeometryPieceList& first,
                     GeometryPieceList& second);
void PlaceArcBySide(const cadcam::qv2dArc<double>& element, const cadcam::qv2dLine<double>& line,
                    const cadcam::qv2dPoint<double>& m, GeometryPieceList& first,
                    GeometryPieceList& second);

bool SplitLineByLine(const cadcam::qv2dLine<double>& element, const cadcam::qv2dLine<double>& line,
                     GeometryPieceList& first, GeometryPieceList& second);

// Where the segment of the line meets the arc, in the order the roots come.
ArcLineIntersection IntersectArcWithLine(const cadcam::qv2dArc<double>& arc,
                                         const cadcam::qv2dLine<double>& line);

// Two new arcs, from the start to the point and from the point to the end.
std::pair<misc::qvAutoPointer<cadcam::qv2dArc<double>>,
          misc::qvAutoPointer<cadcam::qv2dArc<double>>>
SplitArcAtPoint(const cadcam::qv2dArc<double>& arc, const cadcam::qvTPoint2d<double>& point);

bool SplitArcByLine(const cadcam::qv2dArc<double>& element, const cadcam::qv2dLine<double>& line,
                    GeometryPieceList& first, GeometryPieceList& second);

// Curves other than lines and arcs cannot be cut: always "Not Implemented yet".
bool SplitCurveByLine(const cadcam::qv2dGeometry<double>& element,
                      const cadcam::qv2dLine<double>& line, GeometryPieceList& first,
                      GeometryPieceList& second);

// Direction of the line in degrees, [0, 360).
double GetLineAngle(const cadcam::qv2dLine<double>& line);
// Unsigned angle between two vectors in radians, [0, pi].
double GetAngleBetween(const cadcam::qvTPoint2d<double>& u, const cadcam::qvTPoint2d<double>& v);
// Clockwise angle from u to v in radians, [0, 2 pi); with v = (1, 0) the polar
// angle of u.
double GetClockwiseAngle(const cadcam::qvTPoint2d<double>& u, const cadcam::qvTPoint2d<double>& v);
// The angle from a to b in radians measured on the side that holds the
// direction inner; 2 pi when a and b coincide.
double GetAngleThrough(const cadcam::qvTPoint2d<double>& a, const cadcam::qvTPoint2d<double>& inner,
                       const cadcam::qvTPoint2d<double>& b);

} // namespace intersect
