/*
 * Builds small double-precision 2D shapes from plain coordinate pairs and turns shapes back into
 * coordinates, so that a test can write both its input and its expected result as literals. The
 * makers build on each other, from a point through lines and arcs to whole contours and polylines,
 * and wrap each heap object in a qvAutoPointer as soon as it is created. The readers and box
 * checks work the other way and reduce geometry to numbers that compare by value. The two stub
 * elements and the recording visitor serve dispatch checks, where the recorded number tells which
 * overload an element called.
 */
#pragma once

#include "foundation/misc/qvcadcamException.h"
#include "foundation/geometry/qv2dArc.h"
#include "foundation/geometry/qv2dClosedContour.h"
#include "foundation/geometry/qv2dContour.h"
#include "foundation/geometry/qv2dCurve.h"
#include "foundation/geometry/qv2dEllipse.h"
#include "foundation/geometry/qv2dLine.h"
#include "foundation/geometry/qv2dParabola.h"
#include "foundation/geometry/qv2dPoint.h"
#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/geometry/qv2dSpline.h"

#include "foundation/tests/test_error_helpers.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace geometry2d_test
{

using cadcam::qv2dArc;
using cadcam::qv2dBoundingBox;
using cadcam::qv2dClosedContour;
using cadcam::qv2dContour;
using cadcam::qv2dEllipse;
using cadcam::qv2dGeometry;
using cadcam::qv2dLine;
using cadcam::qv2dParabola;
using cadcam::qv2dPoint;
using cadcam::qv2dPolyLine;
using misc::qvAutoPointer;

typedef std::array<double, 2> Xy;
typedef qvAutoPointer<qv2dPoint<double>> PointPtr;
typedef qvAutoPointer<qv2dGeometry<double>> ElementPtr;

// Error texts that tests compare literally, so a change of wording in the library has to be
// repeated here.
const std::string kNull = "Accessing QV_NULL pointer";
const std::string kUnknown = "Unknown error.";

inline PointPtr Pt(double x, double y)
{
    return PointPtr(new qv2dPoint<double>(x, y));
}

// Hands the given pointers on to the line. Pass the same pointer to two lines when a test needs
// them to meet in one point object.
inline ElementPtr Line(const PointPtr& a, const PointPtr& b)
{
    return ElementPtr(new qv2dLine<double>(a, b));
}

// Creates two new points on each call, so two lines made from equal coordinates meet in value but
// not in the same point object.
inline ElementPtr Line(Xy a, Xy b)
{
    return Line(Pt(a[0], a[1]), Pt(b[0], b[1]));
}

inline ElementPtr Arc(Xy centre, double radius, double start, double sweep)
{
    return ElementPtr(new qv2dArc<double>(Pt(centre[0], centre[1]), radius, start, sweep));
}

inline qv2dContour<double> ContourOf(const std::vector<ElementPtr>& elements)
{
    qv2dContour<double> contour;
    for (const ElementPtr& e : elements)
        contour.PushBack(e);
    return contour;
}

// Consecutive lines through the points.
inline qv2dContour<double> LinesThrough(const std::vector<Xy>& points)
{
    qv2dContour<double> contour;
    // Writing i + 1 < size() rather than i < size() - 1 matters for an empty list, where the
    // unsigned subtraction would wrap. Three points give two lines; none or one gives an empty
    // contour. Each inner point is created twice, once per line.
    for (size_t i = 0; i + 1 < points.size(); ++i)
        contour.PushBack(Line(points[i], points[i + 1]));
    return contour;
}

inline Xy Coords(const qv2dPoint<double>& p)
{
    return {p.GetX(), p.GetY()};
}

inline std::vector<Xy> PointsOf(const qv2dPolyLine<double>& polyline)
{
    std::vector<Xy> out;
    for (const PointPtr& p : polyline.GetPoints())
        out.push_back(Coords(*p));
    return out;
}

// Start and end of each element, in order.
inline std::vector<std::array<Xy, 2>> EndsOf(const qv2dContour<double>& contour)
{
    std::vector<std::array<Xy, 2>> out;
    // Both ends are dereferenced, so this suits only contours whose elements have a start and an
    // end point.
    for (const ElementPtr& e : contour.GetElements())
        out.push_back({Coords(*e->GetStartPoint()), Coords(*e->GetEndPoint())});
    return out;
}

inline qv2dPolyLine<double> PolyLineOf(const std::vector<Xy>& points)
{
    qv2dPolyLine<double> polyline;
    // The points go through AddPoint one by one, so whatever that method does with a repeated
    // point also applies here.
    for (const Xy& p : points)
        polyline.AddPoint(qv2dPoint<double>(p[0], p[1]));
    return polyline;
}

// Compares exactly after widening to double. With a float box the expected numbers must be
// representable in float: 0.5 can match, 0.1 cannot.
template <class T> void ExpectBox(const qv2dBoundingBox<T>& box, Xy lo, Xy hi)
{
    EXPECT_EQ(double(box.m_min.x), lo[0]);
    EXPECT_EQ(double(box.m_min.y), lo[1]);
    EXPECT_EQ(double(box.m_max.x), hi[0]);
    EXPECT_EQ(double(box.m_max.y), hi[1]);
}

inline void ExpectNearBox(const qv2dBoundingBox<double>& box, Xy lo, Xy hi)
{
    // Absolute margin for boxes whose corners come out of trigonometry and miss the round value by
    // a few last digits.
    const double eps = 1e-9;
    EXPECT_NEAR(box.m_min.x, lo[0], eps);
    EXPECT_NEAR(box.m_min.y, lo[1], eps);
    EXPECT_NEAR(box.m_max.x, hi[0], eps);
    EXPECT_NEAR(box.m_max.y, hi[1], eps);
}

// The empty box is inverted, with the minimum at +1e308 and the maximum at -1e308, so the first
// real coordinate merged into it replaces both.
inline void ExpectEmptyBox(const qv2dBoundingBox<double>& box)
{
    ExpectBox(box, {1e308, 1e308}, {-1e308, -1e308});
}

using qvtest::ExpectError;
using qvtest::ExpectPlainError;

// Kinds without an implementation here; they only dispatch.
class TestSpline : public cadcam::qv2dSpline<double>
{
public:
    // Constant answers are enough to make the class concrete; the coordinates carry no meaning for
    // a test.
    qvAutoPointer<qv2dPoint<double>> GetStartPoint() const override { return Pt(0, 0); }
    qvAutoPointer<qv2dPoint<double>> GetEndPoint() const override { return Pt(0, 0); }
    bool IsContinuous(const double&) const override { return true; }
    double GetLength() const override { return 0; }
};

class TestCurve : public cadcam::qv2dCurve<double>
{
public:
    qvAutoPointer<qv2dPoint<double>> GetStartPoint() const override { return Pt(0, 0); }
    qvAutoPointer<qv2dPoint<double>> GetEndPoint() const override { return Pt(0, 0); }
    bool IsContinuous(const double&) const override { return true; }
    double GetLength() const override { return 0; }
};

// Records the slot of every visit: the kind's index times two, plus one for
// the non-const overload.
class RecordingVisitor : public cadcam::qv2dGeometryVisitor<double>
{
public:
    // Keeps the visits in call order. A const line adds 16 and a non-const one 17, so slot / 2
    // gives the kind and slot % 2 the overload.
    std::vector<int> slots;

    void Visit(const cadcam::qv2dCurve<double>&) override { slots.push_back(0); }
    void Visit(cadcam::qv2dCurve<double>&) override { slots.push_back(1); }
    void Visit(const qv2dPolyLine<double>&) override { slots.push_back(2); }
    void Visit(qv2dPolyLine<double>&) override { slots.push_back(3); }
    void Visit(const qv2dClosedContour<double>&) override { slots.push_back(4); }
    void Visit(qv2dClosedContour<double>&) override { slots.push_back(5); }
    void Visit(const qv2dContour<double>&) override { slots.push_back(6); }
    void Visit(qv2dContour<double>&) override { slots.push_back(7); }
    void Visit(const cadcam::qv2dSpline<double>&) override { slots.push_back(8); }
    void Visit(cadcam::qv2dSpline<double>&) override { slots.push_back(9); }
    void Visit(const qv2dEllipse<double>&) override { slots.push_back(10); }
    void Visit(qv2dEllipse<double>&) override { slots.push_back(11); }
    void Visit(const qv2dParabola<double>&) override { slots.push_back(12); }
    void Visit(qv2dParabola<double>&) override { slots.push_back(13); }
    void Visit(const qv2dArc<double>&) override { slots.push_back(14); }
    void Visit(qv2dArc<double>&) override { slots.push_back(15); }
    void Visit(const qv2dLine<double>&) override { slots.push_back(16); }
    void Visit(qv2dLine<double>&) override { slots.push_back(17); }
    void Visit(const qv2dPoint<double>&) override { slots.push_back(18); }
    void Visit(qv2dPoint<double>&) override { slots.push_back(19); }
    void Visit(const qv2dGeometry<double>&) override { slots.push_back(20); }
    void Visit(qv2dGeometry<double>&) override { slots.push_back(21); }
};

} // namespace geometry2d_test
