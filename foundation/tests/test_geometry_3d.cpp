/*
 * Checks the 3D geometry elements, their containers and the polygonizer that turns curves into
 * polylines. Most element and container tests run for float and double through one typed fixture,
 * while arcs, helices and the polygonizer are tested with double only. Helpers build elements from
 * coordinate triples and read them back, so results compare as plain numbers. Many tests compare
 * pointers as well as values, because elements share point objects and several rules depend on
 * that identity. Failures are checked by kind, code and text, often followed by a check of what
 * the failed call left behind.
 */
#include "foundation/misc/qvcadcamException.h"
#include "foundation/geometry/HermiteCubic.h"
#include "foundation/geometry/qv3dArc.h"
#include "foundation/geometry/qv3dClosedContour.h"
#include "foundation/geometry/qv3dContour.h"
#include "foundation/geometry/qv3dGeometryHelpers.h"
#include "foundation/geometry/qv3dGeometryPolygonizer.h"
#include "foundation/geometry/qv3dHelix.h"
#include "foundation/geometry/qv3dLine.h"
#include "foundation/geometry/qv3dPoint.h"
#include "foundation/geometry/qv3dPolyLine.h"

#include "foundation/tests/test_error_helpers.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace test_geometry_3d
{

namespace
{

using cadcam::qv3dArc;
using cadcam::qv3dContour;
using cadcam::qv3dGeometry;
using cadcam::qv3dHelix;
using cadcam::qv3dLine;
using cadcam::qv3dPoint;
using cadcam::qv3dPolyLine;
using misc::qvAutoPointer;

// Plain triple with value comparison, so expected points can be written as braces and whole
// vectors of points compared in one EXPECT_EQ.
typedef std::array<double, 3> Xyz;

// The arguments are double whatever T is, so T cannot be deduced and callers have to name it. For
// float each coordinate is narrowed here, once.
template <class T> qvAutoPointer<qv3dPoint<T>> Pt(double x, double y, double z)
{
    return qvAutoPointer<qv3dPoint<T>>(new qv3dPoint<T>(T(x), T(y), T(z)));
}

// Keeps the caller's point objects in the line. Tests that need a shared joint, or that move a
// point afterwards, must use this overload.
template <class T>
qvAutoPointer<qv3dGeometry<T>> Line(const qvAutoPointer<qv3dPoint<T>>& a,
                                    const qvAutoPointer<qv3dPoint<T>>& b)
{
    return qvAutoPointer<qv3dGeometry<T>>(new qv3dLine<T>(a, b));
}

// Makes two new points on each call, so lines built from touching coordinates have equal but
// separate joints. Several continuity checks below depend on that difference.
template <class T> qvAutoPointer<qv3dGeometry<T>> Line(Xyz a, Xyz b)
{
    return Line<T>(Pt<T>(a[0], a[1], a[2]), Pt<T>(b[0], b[1], b[2]));
}

// Widens to double, which loses nothing, so an exact comparison with a literal holds for float
// only if float can represent the literal.
template <class T> Xyz Coords(const qv3dPoint<T>& p)
{
    return {double(p.GetX()), double(p.GetY()), double(p.GetZ())};
}

template <class T> std::vector<Xyz> PointsOf(const qv3dPolyLine<T>& polyline)
{
    std::vector<Xyz> out;
    for (const auto& p : polyline.GetPoints())
        out.push_back(Coords(*p));
    return out;
}

// Lists start and end of each element in contour order. Both ends are dereferenced, so a contour
// holding a bare point, whose ends are null, must not be passed.
template <class T> std::vector<std::array<Xyz, 2>> LinesOf(const qv3dContour<T>& contour)
{
    std::vector<std::array<Xyz, 2>> out;
    for (const auto& e : contour.GetElements())
        out.push_back({Coords(*e->GetStartPoint()), Coords(*e->GetEndPoint())});
    return out;
}

// Exact comparison on purpose: the boxes checked with it take over input coordinates unchanged.
// Arc boxes, which need rounding room, are checked with EXPECT_NEAR instead.
template <class T> void ExpectBox(const cadcam::qv3dBoundingBox<T>& box, Xyz lo, Xyz hi)
{
    EXPECT_EQ(double(box.m_min.x), lo[0]);
    EXPECT_EQ(double(box.m_min.y), lo[1]);
    EXPECT_EQ(double(box.m_min.z), lo[2]);
    EXPECT_EQ(double(box.m_max.x), hi[0]);
    EXPECT_EQ(double(box.m_max.y), hi[1]);
    EXPECT_EQ(double(box.m_max.z), hi[2]);
}

using qvtest::ExpectError;

const std::string kNull = "Accessing QV_NULL pointer";

// An element that overrides nothing it need not.
template <class T> class BareElement : public qv3dGeometry<T>
{
public:
    using qv3dGeometry<T>::AcceptVisitor;
    // The visitor has no overload for this class, so the call converts to the base and lands in
    // the qv3dGeometry overload. The const method passes a const object and so picks the const
    // variant.
    void AcceptVisitor(cadcam::qv3dGeometryVisitor<T>& v) const override { v.Visit(*this); }
    void AcceptVisitor(cadcam::qv3dGeometryVisitor<T>& v) override { v.Visit(*this); }
    // An empty pointer stands for "no end point", the same answer a qv3dPoint gives.
    qvAutoPointer<qv3dPoint<T>> GetStartPoint() const override { return {}; }
    qvAutoPointer<qv3dPoint<T>> GetEndPoint() const override { return {}; }
    bool IsContinuous(const T&) const override { return true; }
    T GetLength() const override { return T(0); }
};

// Empty fixture that only carries the type parameter. The plain TEST cases named Elements3d do not
// use it: GoogleTest registers the typed runs under names with an index suffix, such as
// Elements3d/0.
template <class T> class Elements3d : public ::testing::Test
{
};
using CoordinateTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(Elements3d, CoordinateTypes);

// ---------------------------------------------------------------- elements

TYPED_TEST(Elements3d, NewElementHasTheEmptyBoxAndCannotReverse)
{
    using T = TypeParam;
    const BareElement<T> element;
    // The sentinel depends on T. The empty box has +v as its minimum and -v as its maximum, so
    // merging any ordinary box takes over that box's corners.
    const T v = cadcam::qvBoxSentinel<T>::Value();
    ExpectBox<T>(element.GetBoundingBox(), {v, v, v}, {-v, -v, -v});
    BareElement<T> other;
    // After the callable come whether the error is a coded one, its number, and its text. Uncoded
    // errors are written as false with 0 throughout.
    ExpectError([&] { other.Reverse(); }, false, 0, "Not implemented");
}

// A point has no extent: zero length, null ends, and no continuity however large the tolerance is.
// Code that walks elements therefore has to expect null ends from points.
TYPED_TEST(Elements3d, PointIsItsOwnBoxAndHasNoEnds)
{
    using T = TypeParam;
    qv3dPoint<T> p(3, 4, 12);
    ExpectBox<T>(p.GetBoundingBox(), {3, 4, 12}, {3, 4, 12});
    EXPECT_EQ(p.GetLength(), T(0));
    EXPECT_FALSE(p.IsContinuous(T(0)));
    EXPECT_FALSE(p.IsContinuous(T(1e9)));
    EXPECT_TRUE(p.GetStartPoint().IsNull());
    EXPECT_TRUE(p.GetEndPoint().IsNull());
    // Distance from the origin: 9 + 16 + 144 = 169, whose root is exactly 13 in both types.
    EXPECT_EQ(p.Distance(qv3dPoint<T>()), T(13));

    // Assigning a point must carry the box along; a box left from the old coordinates would still
    // report {3, 4, 12}.
    p = qv3dPoint<T>(1, 2, 3);
    ExpectBox<T>(p.GetBoundingBox(), {1, 2, 3}, {1, 2, 3});
    ExpectError([&] { p.Reverse(); }, false, 0, "Not implemented");

    // Strictly closer than the tolerance.
    EXPECT_FALSE(qv3dPoint<T>(0, 0, 0).IsNear(qv3dPoint<T>(1, 0, 0), T(1)));
    // 0.999 lies below the tolerance of 1, whereas the distance of exactly 1 above does not count
    // as near.
    EXPECT_TRUE(qv3dPoint<T>(0, 0, 0).IsNear(qv3dPoint<T>(T(0.999), 0, 0), T(1)));
}

// Any vector with a nonzero length is scaled to length one, however short. A threshold for "almost
// zero" would break callers that normalize tiny differences.
TYPED_TEST(Elements3d, NormalizingRefusesOnlyTheExactZeroVector)
{
    using T = TypeParam;
    ExpectError([] { qv3dPoint<T>().GetNormalized(); }, true, 2189, "Can't normalize null vector.");
    const qv3dPoint<T> down = qv3dPoint<T>(0, 0, -2).GetNormalized();
    EXPECT_EQ(Coords(down), (Xyz{0, 0, -1}));
    // The squared length is about 1e-26, still well inside the float range, so the division works.
    // Rounding may miss 1 by a few last digits, hence the float comparison.
    const qv3dPoint<T> tiny = qv3dPoint<T>(T(1e-13), 0, 0).GetNormalized();
    EXPECT_FLOAT_EQ(tiny.GetX(), T(1));
}

TEST(Elements3d, DoublePointArithmetic)
{
    const qv3dPoint<double> a(1, 2, 3);
    const qv3dPoint<double> b(4, 5, 6);
    EXPECT_EQ(Coords(a + b), (Xyz{5, 7, 9}));
    EXPECT_EQ(Coords(a - b), (Xyz{-3, -3, -3}));
    EXPECT_EQ(Coords(-a), (Xyz{-1, -2, -3}));
    EXPECT_EQ(Coords(a * 2.0), (Xyz{2, 4, 6}));
    EXPECT_EQ(Coords(2.0 * a), (Xyz{2, 4, 6}));
    EXPECT_EQ(Coords(b / 2.0), (Xyz{2, 2.5, 3}));
    // Checks the order of the operands: the first component is 2 * 6 - 3 * 5 = -3, and Cross(b, a)
    // would flip all the signs.
    EXPECT_EQ(Coords(cadcam::Cross(a, b)), (Xyz{-3, 6, -3}));
    // Results are points with their own box.
    ExpectBox<double>((a + b).GetBoundingBox(), {5, 7, 9}, {5, 7, 9});
}

// Tells the distance to the unbounded line from the distance to the segment. They differ as soon
// as the foot of the perpendicular falls outside the two ends.
TYPED_TEST(Elements3d, LineDistancesToPoints)
{
    using T = TypeParam;
    const qv3dLine<T> line(Pt<T>(0, 0, 0), Pt<T>(10, 0, 0));
    EXPECT_EQ(line.GetLength(), T(10));
    ExpectBox<T>(line.GetBoundingBox(), {0, 0, 0}, {10, 0, 0});
    EXPECT_EQ(Coords(line.GetDirection()), (Xyz{10, 0, 0}));

    struct Case
    {
        Xyz p;
        double lineDistance;
        double squared;
    };
    // For {20, 5, 0} the line passes 5 away, but the segment ends at x = 10, so its squared
    // distance is 10 * 10 + 5 * 5 = 125. For {-3, 4, 0} the start is nearest: 9 + 16 = 25. {5, 3,
    // 4} projects inside, so both distances agree.
    const Case cases[] = {
        {{20, 5, 0}, 5, 125},
        {{-3, 4, 0}, 4, 25},
        {{5, 3, 4}, 5, 25},
        {{10, 0, 0}, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.squared);
        const qv3dPoint<T> p(T(c.p[0]), T(c.p[1]), T(c.p[2]));
        EXPECT_NEAR(double(line.GetLineDistance(p)), c.lineDistance, 1e-5);
        EXPECT_NEAR(double(line.GetSquaredSegmentDistance(p)), c.squared, 1e-4);
        EXPECT_NEAR(double(line.GetSegmentDistance(p)), std::sqrt(c.squared), 1e-5);
    }
}

// With equal ends there is no direction to project on, and dividing by the zero length would give
// NaN. Both distances fall back to the point: (3, 4, 0) away gives 5 and 25.
TYPED_TEST(Elements3d, DegenerateLinesCountAsPoints)
{
    using T = TypeParam;
    const qv3dLine<T> dot(Pt<T>(1, 1, 1), Pt<T>(1, 1, 1));
    EXPECT_EQ(dot.GetLineDistance(qv3dPoint<T>(4, 5, 1)), T(5));
    EXPECT_EQ(dot.GetSquaredSegmentDistance(qv3dPoint<T>(4, 5, 1)), T(25));
}

TEST(Elements3d, VeryShortDoubleLineIsAPointForTheSegmentDistance)
{
    // Squared length 1e-26 is below 1e-24: the distance is the start point's.
    const qv3dLine<double> tiny(Pt<double>(0, 0, 0), Pt<double>(1e-13, 0, 0));
    // Exact equality tells the two ends apart: measured from the end at 1e-13, the result would be
    // about 6e-13 smaller than 25, which double can resolve.
    EXPECT_EQ(tiny.GetSquaredSegmentDistance(qv3dPoint<double>(3, 4, 0)), 25.0);
}

// Covers the situations in which the nearest points lie inside both segments, at an end of one or
// both, or are not unique because the segments are parallel.
TYPED_TEST(Elements3d, SegmentToSegmentDistances)
{
    using T = TypeParam;
    struct Case
    {
        const char* name;
        Xyz s1, e1, s2, e2;
        double squared;
    };
    // Expected values by hand: "collinear apart" leaves a gap from 1 to 3, squared 4. "point and
    // segment" stands 3 above the axis, squared 9. "two points" gives 1 + 4 + 4 = 9. "skew ends"
    // meets at (1, 0) and (2, 1), giving 1 + 1 = 2.
    const Case cases[] = {
        {"crossing", {0, 0, 0}, {2, 0, 0}, {1, -1, 1}, {1, 1, 1}, 1},
        {"parallel overlap", {0, 0, 0}, {4, 0, 0}, {2, 0, 1}, {6, 0, 1}, 1},
        {"collinear apart", {0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {5, 0, 0}, 4},
        {"antiparallel overlap", {0, 0, 0}, {4, 0, 0}, {6, 0, 2}, {1, 0, 2}, 4},
        {"point and segment", {2, 3, 0}, {2, 3, 0}, {0, 0, 0}, {4, 0, 0}, 9},
        {"two points", {0, 0, 0}, {0, 0, 0}, {1, 2, 2}, {1, 2, 2}, 9},
        {"skew ends", {0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {2, 2, 0}, 2},
        // The other segment's start is nearest to the middle of this one.
        {"one parameter outside", {0, 0, 0}, {10, 0, 0}, {5, 1, 0}, {6, 3, 0}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qvAutoPointer<qv3dGeometry<T>> a = Line<T>(c.s1, c.e1);
        const qvAutoPointer<qv3dGeometry<T>> b = Line<T>(c.s2, c.e2);
        // The cast down is valid because Line creates a qv3dLine behind the base pointer.
        const qv3dLine<T>& la = static_cast<const qv3dLine<T>&>(*a);
        const qv3dLine<T>& lb = static_cast<const qv3dLine<T>&>(*b);
        EXPECT_NEAR(double(la.GetSquaredSegmentDistance(lb)), c.squared, 1e-5);
        // Swapping the operands exchanges the roles of the two segments, so an end case handled
        // for only one of them would show here.
        EXPECT_NEAR(double(lb.GetSquaredSegmentDistance(la)), c.squared, 1e-5);
    }
}

// A line holds its points by shared pointer but its box by value. Whoever changes a shared point
// must expect the ends to follow and the box to stay.
TYPED_TEST(Elements3d, LinesSharePointsAndKeepTheirFirstBox)
{
    using T = TypeParam;
    const qvAutoPointer<qv3dPoint<T>> a = Pt<T>(0, 0, 0);
    const qvAutoPointer<qv3dPoint<T>> b = Pt<T>(1, 2, 3);
    qv3dLine<T> line(a, b);
    EXPECT_EQ(line.GetStartPoint().GetPointer(), a.GetPointer());

    const qv3dLine<T> copy(line);
    EXPECT_EQ(copy.GetStartPoint().GetPointer(), a.GetPointer());
    EXPECT_EQ(copy.GetEndPoint().GetPointer(), b.GetPointer());
    // The three owners are the local variable, the line and its copy. Copying a line thus
    // duplicates no point.
    EXPECT_EQ(a.GetCount(), 3);

    // A shared point changed later moves the line, not its box.
    *b = qv3dPoint<T>(5, 5, 5);
    EXPECT_EQ(copy.GetEndPoint()->GetX(), T(5));
    ExpectBox<T>(copy.GetBoundingBox(), {0, 0, 0}, {1, 2, 3});

    // Reversing exchanges the two pointers and copies no coordinates. The box is not recomputed
    // either: it still ends at (1, 2, 3) although b is now at (5, 5, 5).
    line.Reverse();
    EXPECT_EQ(line.GetStartPoint().GetPointer(), b.GetPointer());
    EXPECT_EQ(line.GetEndPoint().GetPointer(), a.GetPointer());
    ExpectBox<T>(line.GetBoundingBox(), {0, 0, 0}, {1, 2, 3});
    EXPECT_TRUE(line.IsContinuous(T(0)));
}

// The constructor itself refuses a null point, in either position, so a line that exists has both
// ends.
TYPED_TEST(Elements3d, LineNeedsBothPoints)
{
    using T = TypeParam;
    ExpectError([] { qv3dLine<T>(Pt<T>(0, 0, 0), qvAutoPointer<qv3dPoint<T>>()); }, false, 0,
                kNull);
    ExpectError([] { qv3dLine<T>(qvAutoPointer<qv3dPoint<T>>(), Pt<T>(0, 0, 0)); }, false, 0,
                kNull);
}

// Start and end are vectors from the centre, and the sweep is measured counterclockwise as seen
// against the normal. Flipping the normal therefore turns 90 degrees into 270.
TEST(Elements3d, ArcSweepFollowsTheNormal)
{
    struct Case
    {
        Xyz start, end, normal;
        double sweep;
    };
    // Equal vectors mean a full circle, not an empty arc. For opposite vectors their cross product
    // is zero and gives no side, yet the sweep has to come out as 180.
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 90},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}, 270},
        {{1, 0, 0}, {1, 0, 0}, {0, 0, 1}, 360},
        {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, 180},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.sweep);
        const qv3dArc<double> arc(Pt<double>(0, 0, 0),
                                  Pt<double>(c.start[0], c.start[1], c.start[2]),
                                  Pt<double>(c.end[0], c.end[1], c.end[2]),
                                  Pt<double>(c.normal[0], c.normal[1], c.normal[2]));
        EXPECT_NEAR(arc.GetSweepAngle(), c.sweep, 1e-12);
        EXPECT_EQ(arc.GetRadius(), 1.0);
    }

    // The centre is off the origin to show that it is added to both vectors: (1, 1, 0) + (2, 0, 0)
    // = (3, 1, 0). The length is radius 2 times a quarter turn of pi / 2, which is pi.
    const qv3dArc<double> quarter(Pt<double>(1, 1, 0), Pt<double>(2, 0, 0), Pt<double>(0, 2, 0),
                                  Pt<double>(0, 0, 1));
    EXPECT_EQ(Coords(*quarter.GetStartPoint()), (Xyz{3, 1, 0}));
    EXPECT_EQ(Coords(*quarter.GetEndPoint()), (Xyz{1, 3, 0}));
    EXPECT_NEAR(quarter.GetLength(), std::acos(-1.0), 1e-12);
    // The arc runs from (3, 1) to (1, 3) without passing another extreme, so its ends alone
    // determine the box.
    const cadcam::qv3dBoundingBox<double>& box = quarter.GetBoundingBox();
    EXPECT_NEAR(box.m_min.x, 1, 1e-12);
    EXPECT_NEAR(box.m_max.x, 3, 1e-12);
    EXPECT_NEAR(box.m_max.y, 3, 1e-12);
}

// The helix arguments are centre, start vector, end vector, axis and the two tangents of the
// height law. The sweep ignores the rise along the axis as well as the direction of turning.
TEST(Elements3d, HelixSweepIsUnsignedAndRadiusIsAboutTheAxis)
{
    const qv3dPoint<double> none;
    // Going from (10, 0) to (0, -10) is a quarter turn clockwise about +z, reported as 90 and
    // neither as -90 nor as 270. The height of 5 in the end vector does not enter the radius.
    const qv3dHelix<double> quarter(none, qv3dPoint<double>(10, 0, 0), qv3dPoint<double>(0, -10, 5),
                                    qv3dPoint<double>(0, 0, 2), none, none);
    EXPECT_NEAR(quarter.GetSweepAngle(), 90, 1e-12);
    EXPECT_NEAR(quarter.GetRadius(), 10, 1e-12);
    EXPECT_EQ(quarter.GetEndPoint()->GetZ(), 5.0);

    // A zero axis is accepted by the constructor and these getters. The polygonizer refuses it
    // later, when it has to normalize the axis.
    const qv3dHelix<double> straight(none, qv3dPoint<double>(3, 4, 0), qv3dPoint<double>(3, 4, 7),
                                     qv3dPoint<double>(0, 0, 0), none, none);
    EXPECT_EQ(straight.GetSweepAngle(), 0.0);
    // Without an axis the radius is the start vector's length.
    EXPECT_NEAR(straight.GetRadius(), 5, 1e-12);
}

TEST(Elements3d, Helpers)
{
    // The arguments are point, axis direction, a point on the axis, and degrees. Relative to (1,
    // 0, 0) the point is (1, 0, 0); a quarter turn about z makes it (0, 1, 0), and adding the axis
    // point gives (1, 1, 0). The direction of length 5 must not scale the result.
    const qv3dPoint<double> turned = cadcam::RotateAboutAxis(
        qv3dPoint<double>(2, 0, 0), qv3dPoint<double>(0, 0, 5), qv3dPoint<double>(1, 0, 0), 90);
    EXPECT_NEAR(turned.GetX(), 1, 1e-15);
    EXPECT_NEAR(turned.GetY(), 1, 1e-15);
    EXPECT_NEAR(turned.GetZ(), 0, 1e-15);
    ExpectError(
        []
        {
            cadcam::RotateAboutAxis(qv3dPoint<double>(2, 0, 0), qv3dPoint<double>(),
                                    qv3dPoint<double>(), 90);
        },
        true, 2189, "Can't normalize null vector.");

    // The same record serves both calls below, so the second one can show which fields a refused
    // call has already overwritten.
    cadcam::qv3dPointAndDirection record;
    cadcam::SetPointAndUnitDirection(record, qv3dPoint<double>(1, 2, 3),
                                     qv3dPoint<double>(0, 3, 4));
    EXPECT_EQ(record.m_pointZ, 3.0);
    // (0, 3, 4) has length 5, which gives 0.6 and 0.8.
    EXPECT_DOUBLE_EQ(record.m_directionY, 0.6);
    EXPECT_DOUBLE_EQ(record.m_directionZ, 0.8);
    ExpectError(
        [&] {
            cadcam::SetPointAndUnitDirection(record, qv3dPoint<double>(7, 8, 9),
                                             qv3dPoint<double>());
        },
        true, 2189, "Can't normalize null vector.");
    // The point and the zero direction are stored before the refusal.
    EXPECT_EQ(record.m_pointX, 7.0);
    // The earlier 0.6 is gone, so a caller that catches this error must not go on using the old
    // record.
    EXPECT_EQ(record.m_directionY, 0.0);

    const double pi = std::acos(-1.0);
    struct AcosCase
    {
        double x, result;
    };
    // Values beyond the ends are clamped, and values just inside snap to the end. An ordinary
    // acos(1 - 1e-11) would be about 4.5e-6, far outside the tolerance of 1e-15 used below.
    const AcosCase acosCases[] = {
        {1.00000000001, 0}, {1.0 + 1e-11, 0}, {1 - 1e-11, 0}, {-1.0000000001, pi},
        {-1 + 1e-11, pi},   {0.5, pi / 3},    {2, 0},         {-2, pi}};
    for (const AcosCase& c : acosCases)
    {
        SCOPED_TRACE(c.x);
        EXPECT_NEAR(cadcam::SafeAcos(c.x), c.result, 1e-15);
    }

    // The margin that counts as equal lies between 1e-13 and 1e-11 here: a difference of the first
    // size is ignored, one of the second is not.
    EXPECT_FALSE(cadcam::IsGreaterEps(1 + 1e-13, 1));
    EXPECT_TRUE(cadcam::IsGreaterEps(1 + 1e-11, 1));
    // Ties are told apart by the sign of zero.
    EXPECT_TRUE(std::signbit(cadcam::MaxOfDoubles(0.0, -0.0)));
    // 0.0 and -0.0 compare equal, so only the sign bit reveals which argument came back: the
    // second from MaxOfDoubles, the first from MinOfDoubles. Reordering the comparison inside
    // either function would change this.
    EXPECT_FALSE(std::signbit(cadcam::MinOfDoubles(0.0, -0.0)));
    EXPECT_EQ(cadcam::MaxOfDoubles(1, 2), 2.0);
    EXPECT_EQ(cadcam::MinOfDoubles(1, 2), 1.0);
}

// ---------------------------------------------------------------- visitors

template <class T> class KindRecorder : public cadcam::qv3dGeometryVisitor<T>
{
public:
    // Collects the visits in call order as text, so one string comparison checks the kind, the
    // constness and the number of calls.
    std::string m_seen;
    void Visit(const qv3dPolyLine<T>&) override { m_seen += "polyline const;"; }
    void Visit(qv3dPolyLine<T>&) override { m_seen += "polyline;"; }
    void Visit(const cadcam::qv3dClosedContour<T>&) override { m_seen += "closed const;"; }
    void Visit(cadcam::qv3dClosedContour<T>&) override { m_seen += "closed;"; }
    void Visit(const qv3dContour<T>&) override { m_seen += "contour const;"; }
    void Visit(qv3dContour<T>&) override { m_seen += "contour;"; }
    void Visit(const cadcam::qv3dSpline<T>&) override { m_seen += "spline const;"; }
    void Visit(cadcam::qv3dSpline<T>&) override { m_seen += "spline;"; }
    void Visit(const qv3dHelix<T>&) override { m_seen += "helix const;"; }
    void Visit(qv3dHelix<T>&) override { m_seen += "helix;"; }
    void Visit(const qv3dArc<T>&) override { m_seen += "arc const;"; }
    void Visit(qv3dArc<T>&) override { m_seen += "arc;"; }
    void Visit(const qv3dLine<T>&) override { m_seen += "line const;"; }
    void Visit(qv3dLine<T>&) override { m_seen += "line;"; }
    void Visit(const qv3dPoint<T>&) override { m_seen += "point const;"; }
    void Visit(qv3dPoint<T>&) override { m_seen += "point;"; }
    // Catches elements without an overload of their own, such as BareElement.
    void Visit(const qv3dGeometry<T>&) override { m_seen += "other const;"; }
    void Visit(qv3dGeometry<T>&) override { m_seen += "other;"; }
};

// Visitor of the wider object hierarchy. It has no overloads for single element kinds, so a line
// or a polyline can only arrive as a geometry.
template <class T> class ObjectRecorder : public cadcam::qv3dObjectVisitor<T>
{
public:
    std::string m_seen;
    void Visit(const cadcam::qv3dObject<T>&) override { m_seen += "object const;"; }
    void Visit(cadcam::qv3dObject<T>&) override { m_seen += "object;"; }
    void Visit(const cadcam::qvTMesh<T>&) override { m_seen += "mesh const;"; }
    void Visit(cadcam::qvTMesh<T>&) override { m_seen += "mesh;"; }
    void Visit(const cadcam::qvTMeshVNorm<T>&) override { m_seen += "vnorm const;"; }
    void Visit(cadcam::qvTMeshVNorm<T>&) override { m_seen += "vnorm;"; }
    void Visit(const qv3dGeometry<T>&) override { m_seen += "geometry const;"; }
    void Visit(qv3dGeometry<T>&) override { m_seen += "geometry;"; }
};

// Visits once through a const reference and once through the plain one, with a single recorder.
// The result must be the const entry followed by the non-const entry; a kind that overrides only
// one of the two would show a different name in the other.
template <class T> std::string BothVisits(qv3dGeometry<T>& element)
{
    KindRecorder<T> recorder;
    static_cast<const qv3dGeometry<T>&>(element).AcceptVisitor(recorder);
    element.AcceptVisitor(recorder);
    return recorder.m_seen;
}

TYPED_TEST(Elements3d, EveryKindCallsItsOwnPairOfVisits)
{
    using T = TypeParam;
    qv3dPoint<T> point;
    qv3dLine<T> line(Pt<T>(0, 0, 0), Pt<T>(1, 0, 0));
    // The containers are left empty on purpose: the visit is for the container itself and must
    // happen even without elements.
    qv3dContour<T> contour;
    cadcam::qv3dClosedContour<T> closed;
    qv3dPolyLine<T> polyline;
    BareElement<T> other;
    EXPECT_EQ(BothVisits<T>(point), "point const;point;");
    EXPECT_EQ(BothVisits<T>(line), "line const;line;");
    EXPECT_EQ(BothVisits<T>(contour), "contour const;contour;");
    EXPECT_EQ(BothVisits<T>(closed), "closed const;closed;");
    EXPECT_EQ(BothVisits<T>(polyline), "polyline const;polyline;");
    EXPECT_EQ(BothVisits<T>(other), "other const;other;");

    // Every element meets the 3d-object visitor as a geometry.
    ObjectRecorder<T> objects;
    // The cast selects the const overload, while the point after it goes through the non-const
    // one, so both entries appear in the text.
    static_cast<const qv3dPolyLine<T>&>(polyline).AcceptVisitor(objects);
    point.AcceptVisitor(objects);
    EXPECT_EQ(objects.m_seen, "geometry const;geometry;");
}

TEST(Elements3d, ArcAndHelixCallTheirPairs)
{
    qv3dArc<double> arc(Pt<double>(0, 0, 0), Pt<double>(1, 0, 0), Pt<double>(0, 1, 0),
                        Pt<double>(0, 0, 1));
    // A default point is the origin; it serves as the centre and as both tangents, which do not
    // matter for dispatch.
    const qv3dPoint<double> none;
    qv3dHelix<double> helix(none, qv3dPoint<double>(1, 0, 0), qv3dPoint<double>(0, 1, 1),
                            qv3dPoint<double>(0, 0, 1), none, none);
    EXPECT_EQ(BothVisits<double>(arc), "arc const;arc;");
    EXPECT_EQ(BothVisits<double>(helix), "helix const;helix;");
}

// ---------------------------------------------------------------- contours

TYPED_TEST(Elements3d, ContourBoxIsCachedAndReplacesSinglePointBoxes)
{
    using T = TypeParam;
    // An untouched contour reports the inverted empty box, whereas Clear leaves a zero box at the
    // origin. Code that tests for emptiness by box has to know both.
    qv3dContour<T> contour;
    const T v = cadcam::qvBoxSentinel<T>::Value();
    ExpectBox<T>(contour.GetBoundingBox(), {v, v, v}, {-v, -v, -v});
    contour.Clear();
    ExpectBox<T>(contour.GetBoundingBox(), {0, 0, 0}, {0, 0, 0});

    // The point's box has no extent, and the line's box replaces it instead of growing it.
    // Otherwise the minimum would be {1, 1, 1}.
    contour.PushBack(qvAutoPointer<qv3dGeometry<T>>(new qv3dPoint<T>(1, 1, 1)));
    contour.PushBack(Line<T>({5, 5, 5}, {6, 6, 6}));
    ExpectBox<T>(contour.GetBoundingBox(), {5, 5, 5}, {6, 6, 6});

    // The previous check filled the cache, so this one proves that PushBack discards it: the new
    // line lowers y to 0 and raises x to 7.
    contour.PushBack(Line<T>({6, 6, 6}, {7, 0, 6}));
    ExpectBox<T>(contour.GetBoundingBox(), {5, 0, 5}, {7, 6, 6});

    // Adding a null element succeeds; the error appears only when the box is computed and the
    // element is read.
    contour.PushBack(qvAutoPointer<qv3dGeometry<T>>());
    ExpectError([&] { contour.GetBoundingBox(); }, false, 0, kNull);
}

// Length and box are computed on the first request and then kept. A contour cannot notice that a
// point shared by its lines has moved.
TYPED_TEST(Elements3d, ContourCachesGoStaleUntilTheContourChanges)
{
    using T = TypeParam;
    const qvAutoPointer<qv3dPoint<T>> a = Pt<T>(0, 0, 0);
    const qvAutoPointer<qv3dPoint<T>> b = Pt<T>(2, 0, 0);
    qv3dContour<T> contour;
    contour.PushBack(Line<T>(a, b));
    // This first read fills the length cache, without which the later checks for old values would
    // prove nothing.
    EXPECT_EQ(contour.GetLength(), T(2));
    ExpectBox<T>(contour.GetBoundingBox(), {0, 0, 0}, {2, 0, 0});

    // Moving a shared point is not seen by the caches...
    *b = qv3dPoint<T>(5, 0, 0);
    EXPECT_EQ(contour.GetLength(), T(2));
    ExpectBox<T>(contour.GetBoundingBox(), {0, 0, 0}, {2, 0, 0});

    // ... until an operation of the contour invalidates them (the line's own
    // box still holds its first value).
    contour.PushBack(Line<T>({5, 0, 0}, {5, 1, 0}));
    // The first line is measured again from its moved end: 5 + 1 = 6. The box joins the first
    // line's old box, up to x = 2, with the new line's box at x = 5.
    EXPECT_EQ(contour.GetLength(), T(6));
    ExpectBox<T>(contour.GetBoundingBox(), {0, 0, 0}, {5, 1, 0});

    // Copying a contour copies the element pointers, not the elements, so changing an element
    // through one contour also changes it in the other.
    const qv3dContour<T> copy(contour);
    EXPECT_EQ(copy.GetLength(), T(6));
    EXPECT_EQ(copy.GetElements().front().GetPointer(), contour.GetElements().front().GetPointer());
}

// Nearness is a strict comparison, so at tolerance 0 even equal coordinates do not pass. Only
// joints made of the very same point object do.
TYPED_TEST(Elements3d, ContinuityWithToleranceZeroMeansSharedJoints)
{
    using T = TypeParam;
    qv3dContour<T> separate;
    separate.PushBack(Line<T>({0, 0, 0}, {1, 0, 0}));
    separate.PushBack(Line<T>({1, 0, 0}, {1, 1, 0}));
    EXPECT_FALSE(separate.IsContinuous(T(0)));
    EXPECT_TRUE(separate.IsContinuous(T(1e-9)));
    EXPECT_FALSE(separate.IsClosed());

    const qvAutoPointer<qv3dPoint<T>> joint = Pt<T>(1, 0, 0);
    qv3dContour<T> shared;
    shared.PushBack(Line<T>(Pt<T>(0, 0, 0), joint));
    shared.PushBack(Line<T>(joint, Pt<T>(1, 1, 0)));
    EXPECT_TRUE(shared.IsContinuous(T(0)));

    // The gap measures exactly 0.5, which a tolerance of 0.5 does not bridge but 0.6 does.
    qv3dContour<T> gap;
    gap.PushBack(Line<T>({0, 0, 0}, {1, 0, 0}));
    gap.PushBack(Line<T>({1, 0.5, 0}, {1, 1, 0}));
    EXPECT_FALSE(gap.IsContinuous(T(0.5)));
    EXPECT_TRUE(gap.IsContinuous(T(0.6)));

    // A single point makes the contour discontinuous, and an empty contour is not continuous
    // either; neither case raises an error.
    qv3dContour<T> withPoint;
    withPoint.PushBack(qvAutoPointer<qv3dGeometry<T>>(new qv3dPoint<T>(0, 0, 0)));
    EXPECT_FALSE(withPoint.IsContinuous(T(1)));
    EXPECT_FALSE(qv3dContour<T>().IsContinuous(T(1)));
}

// Checking an empty contour is an error rather than a plain false, so callers must make sure that
// there is at least one element.
TYPED_TEST(Elements3d, ClosedNeedsSharedJointsAndEqualEnds)
{
    using T = TypeParam;
    ExpectError([] { qv3dContour<T>().IsClosed(); }, true, 2190,
                "Unable to check if empty contour is closed or not");
    // One point makes no line, so the polyline counts as empty here although its point list is
    // not.
    qv3dPolyLine<T> single;
    single.AddPoint(qv3dPoint<T>(1, 1, 1));
    ExpectError([&] { single.IsClosed(); }, true, 2190,
                "Unable to check if empty contour is closed or not");

    const qvAutoPointer<qv3dPoint<T>> a = Pt<T>(0, 0, 0);
    const qvAutoPointer<qv3dPoint<T>> b = Pt<T>(1, 0, 0);
    const qvAutoPointer<qv3dPoint<T>> c = Pt<T>(0, 1, 0);
    qv3dContour<T> triangle;
    triangle.PushBack(Line<T>(a, b));
    triangle.PushBack(Line<T>(b, c));
    // The last line ends at a new point equal to a. The inner joints b and c must be shared
    // objects, but the closing joint only has to match in coordinates.
    triangle.PushBack(Line<T>(c, Pt<T>(0, 0, 0)));
    EXPECT_TRUE(triangle.IsClosed());

    qv3dContour<T> open;
    open.PushBack(Line<T>(a, b));
    open.PushBack(Line<T>(b, c));
    EXPECT_FALSE(open.IsClosed());

    // Asking an empty contour for its start is refused with another code than the closed check
    // uses.
    ExpectError([] { qv3dContour<T>().GetStartPoint(); }, true, 2229, "Unknown error.");
}

// The lines have lengths 1, 2 and 3, so each sum shows which elements are present and whether the
// cached length was dropped.
TYPED_TEST(Elements3d, InsertEraseAndPositions)
{
    using T = TypeParam;
    qv3dContour<T> contour;
    const qvAutoPointer<qv3dGeometry<T>> l1 = Line<T>({0, 0, 0}, {1, 0, 0});
    const qvAutoPointer<qv3dGeometry<T>> l2 = Line<T>({1, 0, 0}, {3, 0, 0});
    const qvAutoPointer<qv3dGeometry<T>> l3 = Line<T>({3, 0, 0}, {6, 0, 0});
    contour.PushBack(l1);
    contour.PushBack(l3);
    EXPECT_EQ(contour.GetLength(), T(4));

    // Inserts before the given position and returns the position of the new element; the length
    // goes from 4 to 1 + 2 + 3 = 6.
    const auto at = contour.Insert(std::next(contour.GetElements().begin()), l2);
    EXPECT_EQ(at->GetPointer(), l2.GetPointer());
    EXPECT_EQ(contour.GetLength(), T(6));

    // Inserting a contour into itself doubles it.
    contour.Insert(contour, contour.GetElements().begin());
    // The source grows during its own insertion, so an implementation that walked the live list
    // could run on into the copies. Exactly six elements must result.
    EXPECT_EQ(contour.GetCount(), 6u);
    EXPECT_EQ(contour.GetLength(), T(12));

    // Erasing the end position removes nothing and returns the beginning.
    EXPECT_EQ(contour.Erase(contour.GetElements().end()), contour.GetElements().begin());
    EXPECT_EQ(contour.GetCount(), 6u);
    // The order is now l1, l2, l3, l1, l2, l3. Removing the first returns the position of l2 and
    // leaves a length of 12 - 1 = 11.
    const auto next = contour.Erase(contour.GetElements().begin());
    EXPECT_EQ(next->GetPointer(), l2.GetPointer());
    EXPECT_EQ(contour.GetLength(), T(11));

    // The empty pointer is accepted and refused only when read.
    contour.PushBack(qvAutoPointer<qv3dGeometry<T>>());
    ExpectError([&] { contour.GetLength(); }, false, 0, kNull);
}

TYPED_TEST(Elements3d, SetStartElementRotatesThePointersOfTheNodes)
{
    using T = TypeParam;
    qv3dContour<T> contour;
    for (int i = 0; i < 4; ++i)
        contour.PushBack(Line<T>({double(i), 0, 0}, {double(i + 1), 0, 0}));
    const auto third = std::next(contour.GetElements().begin(), 2);
    // Choosing the current beginning or the end position leaves the order as it is.
    contour.SetStartElement(contour.GetElements().begin());
    contour.SetStartElement(contour.GetElements().end());
    EXPECT_EQ(LinesOf(contour).front()[0], (Xyz{0, 0, 0}));

    contour.SetStartElement(third);
    const std::vector<std::array<Xyz, 2>> lines = LinesOf(contour);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0][0], (Xyz{2, 0, 0}));
    EXPECT_EQ(lines[1][0], (Xyz{3, 0, 0}));
    EXPECT_EQ(lines[2][0], (Xyz{0, 0, 0}));
    EXPECT_EQ(lines[3][0], (Xyz{1, 0, 0}));
    // The position kept its node, which now holds the last element.
    EXPECT_EQ(Coords(*(*third)->GetStartPoint()), (Xyz{0, 0, 0}));
}

// The contour is filtered in place, and the return value is the state from before. Callers who
// expect the filtered contour back would get the wrong one.
TYPED_TEST(Elements3d, RemoveShortElementsReturnsTheUnfilteredCopy)
{
    using T = TypeParam;
    qv3dContour<T> contour;
    contour.PushBack(Line<T>({0, 0, 0}, {1, 0, 0}));
    contour.PushBack(Line<T>({1, 0, 0}, {1.1, 0, 0}));
    contour.PushBack(Line<T>({1.1, 0, 0}, {3.1, 0, 0}));
    const qvAutoPointer<qv3dContour<T>> copy = contour.RemoveShortElements(T(0.5));
    EXPECT_EQ(contour.GetCount(), 2u);
    // The neighbours are not stretched over the removed piece: 1 + 2 = 3, not 3.1, so a gap from x
    // = 1 to x = 1.1 remains.
    EXPECT_NEAR(double(contour.GetLength()), 3.0, 1e-6);
    EXPECT_EQ(copy->GetCount(), 3u);

    // A polyline does not allow single elements to be removed, so filtering it fails as soon as a
    // line is too short, here 0.1 against 0.5.
    qv3dPolyLine<T> polyline;
    polyline.AddPoint(qv3dPoint<T>(0, 0, 0));
    polyline.AddPoint(qv3dPoint<T>(T(0.1), 0, 0));
    ExpectError([&] { polyline.RemoveShortElements(T(0.5)); }, false, 0,
                "PolyLine::Insert(). Usupported.");
}

TYPED_TEST(Elements3d, ReverseOfAContourReversesOrderAndEveryElement)
{
    using T = TypeParam;
    qv3dContour<T> contour;
    contour.PushBack(Line<T>({0, 0, 0}, {1, 0, 0}));
    contour.PushBack(Line<T>({1, 0, 0}, {1, 1, 0}));
    EXPECT_EQ(contour.GetLength(), T(2));
    // Both the order and each line's direction have to change. Doing only one of them would leave
    // a chain whose ends no longer meet.
    contour.Reverse();
    const std::vector<std::array<Xyz, 2>> lines = LinesOf(contour);
    EXPECT_EQ(lines[0][0], (Xyz{1, 1, 0}));
    EXPECT_EQ(lines[0][1], (Xyz{1, 0, 0}));
    EXPECT_EQ(lines[1][1], (Xyz{0, 0, 0}));
    EXPECT_EQ(Coords(*contour.GetStartPoint()), (Xyz{1, 1, 0}));
    EXPECT_EQ(contour.GetLength(), T(2));
}

// ---------------------------------------------------------------- polylines

TYPED_TEST(Elements3d, AddPointSkipsRepeatsAndKeepsTheBoxValid)
{
    using T = TypeParam;
    qv3dPolyLine<T> polyline;
    polyline.AddPoint(qv3dPoint<T>(0, 0, 0));
    // Equal to the last point, so it adds neither a point nor a line. Three calls thus leave two
    // points and one line.
    polyline.AddPoint(qv3dPoint<T>(0, 0, 0));
    polyline.AddPoint(qv3dPoint<T>(1, 0, 0));
    EXPECT_EQ(polyline.GetPoints().size(), 2u);
    EXPECT_EQ(polyline.GetCount(), 1u);
    // Reading the box makes it valid, which the next AddPoint needs in order to take the path that
    // enlarges the box.
    ExpectBox<T>(polyline.GetBoundingBox(), {0, 0, 0}, {1, 0, 0});
    EXPECT_EQ(polyline.GetLength(), T(1));

    // With the box valid, AddPoint enlarges it in place.
    polyline.AddPoint(qv3dPoint<T>(1, 0, 2));
    EXPECT_EQ(polyline.GetLength(), T(3));
    ExpectBox<T>(polyline.GetBoundingBox(), {0, 0, 0}, {1, 0, 2});

    // Lines and point list share the point objects.
    const auto& points = polyline.GetPoints();
    const auto& lines = polyline.GetElements();
    EXPECT_EQ(lines.front()->GetEndPoint().GetPointer(), std::next(points.begin())->GetPointer());
    EXPECT_EQ(lines.back()->GetStartPoint().GetPointer(), std::next(points.begin())->GetPointer());
    EXPECT_TRUE(polyline.IsContinuous(T(0)));

    // A null point is refused before anything is appended.
    ExpectError([&] { polyline.AddPoint(qvAutoPointer<qv3dPoint<T>>()); }, false, 0, kNull);
    EXPECT_EQ(polyline.GetPoints().size(), 3u);
    qv3dPolyLine<T> empty;
    // The first point of a polyline creates no line, so the null check must also work without one.
    ExpectError([&] { empty.AddPoint(qvAutoPointer<qv3dPoint<T>>()); }, false, 0, kNull);
    EXPECT_TRUE(empty.GetPoints().empty());
}

// Takes over the line's points, adding the start only if it differs from the polyline's last
// point.
TYPED_TEST(Elements3d, AddLineAppendsBothEndsOnce)
{
    using T = TypeParam;
    qv3dPolyLine<T> polyline;
    const qvAutoPointer<qv3dPoint<T>> joint = Pt<T>(1, 0, 0);
    polyline.AddLine(qvAutoPointer<qv3dLine<T>>(new qv3dLine<T>(Pt<T>(0, 0, 0), joint)));
    // Starts at a separate point equal to the joint, so the four ends of the two lines leave three
    // points.
    polyline.AddLine(qvAutoPointer<qv3dLine<T>>(new qv3dLine<T>(Pt<T>(1, 0, 0), Pt<T>(1, 1, 0))));
    EXPECT_EQ(PointsOf(polyline), (std::vector<Xyz>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}));
    EXPECT_EQ(polyline.GetCount(), 2u);
    // The joint is the first line's point; the second line's equal start was dropped.
    EXPECT_EQ(std::next(polyline.GetPoints().begin())->GetPointer(), joint.GetPointer());
}

TYPED_TEST(Elements3d, PushBackTakesPointsAndLinesOnly)
{
    using T = TypeParam;
    qv3dPolyLine<T> polyline;
    const qvAutoPointer<qv3dPoint<T>> point = Pt<T>(0, 0, 0);
    polyline.PushBack(qvAutoPointer<qv3dGeometry<T>>(point));
    // The very point object joins the polyline, sharing its count.
    EXPECT_EQ(polyline.GetPoints().front().GetPointer(), point.GetPointer());
    // One owner is the local variable, the other the polyline's list; the converted pointer passed
    // in was only temporary.
    EXPECT_EQ(point.GetCount(), 2);

    const qvAutoPointer<qv3dPoint<T>> end = Pt<T>(2, 0, 0);
    // The line's start equals the last point already present, so only its end is appended, as the
    // same object.
    polyline.PushBack(Line<T>(Pt<T>(0, 0, 0), end));
    EXPECT_EQ(polyline.GetPoints().back().GetPointer(), end.GetPointer());
    EXPECT_EQ(polyline.GetCount(), 1u);

    qv3dPolyLine<T> other;
    other.AddPoint(qv3dPoint<T>(5, 5, 5));
    other.AddPoint(qv3dPoint<T>(6, 5, 5));
    struct Case
    {
        qvAutoPointer<qv3dGeometry<T>> element;
        std::string text;
    };
    // Each refused kind has its text. The empty contours show that the kind alone decides, not the
    // content, and the polyline has content yet is refused as well.
    const Case cases[] = {
        {qvAutoPointer<qv3dGeometry<T>>(new qv3dContour<T>()), "Can't add a contour to polyline."},
        {qvAutoPointer<qv3dGeometry<T>>(new cadcam::qv3dClosedContour<T>()),
         "Can't add a contour to polyline."},
        {qvAutoPointer<qv3dGeometry<T>>(new qv3dPolyLine<T>(other)), "Not implemented yet"},
        {qvAutoPointer<qv3dGeometry<T>>(new BareElement<T>()),
         "Couldn't add 3d geometry to polyline"},
        {qvAutoPointer<qv3dGeometry<T>>(), kNull},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        ExpectError([&] { polyline.PushBack(c.element); }, false, 0, c.text);
        // Checked after each case, since a refusal must not leave half an element behind for the
        // next one.
        EXPECT_EQ(polyline.GetPoints().size(), 2u);
    }

    // Changing a polyline by element is refused for both Insert and Erase, with the same text, and
    // the one line stays. Points are the way to edit a polyline.
    const auto first = polyline.GetElements().begin();
    ExpectError(
        [&] {
            polyline.Insert(first, Line<T>({9, 9, 9}, {8, 8, 8}));
        },
        false, 0, "PolyLine::Insert(). Usupported.");
    ExpectError([&] { polyline.Erase(first); }, false, 0, "PolyLine::Insert(). Usupported.");
    EXPECT_EQ(polyline.GetCount(), 1u);
}

TEST(Elements3d, PushBackRefusesCurvesWithThePolygonizingHint)
{
    qv3dPolyLine<double> polyline;
    const qv3dPoint<double> none;
    const qvAutoPointer<qv3dGeometry<double>> arc(new qv3dArc<double>(
        Pt<double>(0, 0, 0), Pt<double>(1, 0, 0), Pt<double>(0, 1, 0), Pt<double>(0, 0, 1)));
    const qvAutoPointer<qv3dGeometry<double>> helix(
        new qv3dHelix<double>(none, qv3dPoint<double>(1, 0, 0), qv3dPoint<double>(0, 1, 1),
                              qv3dPoint<double>(0, 0, 1), none, none));
    // Both pointers have the base type, which lets the braced list deduce its element type.
    for (const auto& element : {arc, helix})
        ExpectError([&] { polyline.PushBack(element); }, false, 0,
                    "Can't add an arc to polyline. Consider polygonizing.");
    EXPECT_TRUE(polyline.GetPoints().empty());
}

// Each triple becomes a new point object, and neighbours with equal coordinates merge into one. A
// closed list such as A, B, C, A therefore ends in a separate copy of A.
template <class T> qv3dPolyLine<T> MakePolyLine(const std::vector<Xyz>& points)
{
    qv3dPolyLine<T> polyline;
    for (const Xyz& p : points)
        polyline.AddPoint(qv3dPoint<T>(T(p[0]), T(p[1]), T(p[2])));
    return polyline;
}

TYPED_TEST(Elements3d, RemovePointJoinsItsNeighbours)
{
    using T = TypeParam;
    qv3dPolyLine<T> polyline = MakePolyLine<T>({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}});
    ExpectBox<T>(polyline.GetBoundingBox(), {0, 0, 0}, {2, 1, 0});

    // Dropping the second of four points turns its two lines into one from (0, 0, 0) to (2, 0, 0)
    // and returns the position of the point that followed.
    auto after = polyline.RemovePoint(std::next(polyline.GetPoints().begin()));
    EXPECT_EQ(Coords(**after), (Xyz{2, 0, 0}));
    EXPECT_EQ(PointsOf(polyline), (std::vector<Xyz>{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}}));
    std::vector<std::array<Xyz, 2>> lines = LinesOf(polyline);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (std::array<Xyz, 2>{Xyz{0, 0, 0}, Xyz{2, 0, 0}}));
    EXPECT_EQ(lines[1], (std::array<Xyz, 2>{Xyz{2, 0, 0}, Xyz{2, 1, 0}}));
    // The joined line shares the point objects of the list.
    EXPECT_EQ(polyline.GetElements().front()->GetEndPoint().GetPointer(),
              std::next(polyline.GetPoints().begin())->GetPointer());
    // The removed point lay on the straight piece, so the total stays 2 + 1 = 3.
    EXPECT_EQ(polyline.GetLength(), T(3));

    // The last point touched the box, which is rebuilt from the lines.
    after = polyline.RemovePoint(std::prev(polyline.GetPoints().end()));
    EXPECT_EQ(after, polyline.GetPoints().end());
    EXPECT_EQ(polyline.GetCount(), 1u);
    ExpectBox<T>(polyline.GetBoundingBox(), {0, 0, 0}, {2, 0, 0});

    // With two points left, removing the first takes away the only line. A single point without
    // lines is a valid state, and the returned position is the new beginning.
    after = polyline.RemovePoint(polyline.GetPoints().begin());
    EXPECT_EQ(PointsOf(polyline), (std::vector<Xyz>{{2, 0, 0}}));
    EXPECT_EQ(polyline.GetCount(), 0u);
    EXPECT_EQ(after, polyline.GetPoints().begin());
}

// Only positions of the polyline's own points are accepted. The check comes before any change, as
// the untouched points and lines afterwards show.
TYPED_TEST(Elements3d, RemovePointRefusesForeignPositions)
{
    using T = TypeParam;
    qv3dPolyLine<T> polyline = MakePolyLine<T>({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    const qv3dPolyLine<T> other = MakePolyLine<T>({{0, 0, 0}, {1, 0, 0}});
    const std::string text = "PolyLine::RemovePoint(). Bad Argument.";
    // The position is valid in its own list and even refers to equal coordinates, so comparing
    // values would not be enough to refuse it.
    ExpectError([&] { polyline.RemovePoint(std::next(other.GetPoints().begin())); }, false, 0,
                text);
    ExpectError([&] { polyline.RemovePoint(polyline.GetPoints().end()); }, false, 0, text);
    EXPECT_EQ(PointsOf(polyline), (std::vector<Xyz>{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}));
    EXPECT_EQ(polyline.GetCount(), 2u);
    qv3dPolyLine<T> empty;
    // In an empty polyline the beginning is also the end position, so there is nothing to remove.
    ExpectError([&] { empty.RemovePoint(empty.GetPoints().begin()); }, false, 0, text);
}

TYPED_TEST(Elements3d, CycleBeginPointOfAClosedSquare)
{
    using T = TypeParam;
    // Closed through a shared first point, as a closed polyline must be.
    qv3dPolyLine<T> square = MakePolyLine<T>({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    // Adding this very pointer again closes the square. It is not skipped as a repeat, because it
    // is compared with the last point (0, 1, 0), not with the first.
    const qvAutoPointer<qv3dPoint<T>> first = square.GetPoints().front();
    square.AddPoint(first);
    ASSERT_TRUE(square.IsClosed());
    // Computes the box now, so that the later check covers a box that was already cached when the
    // start moved.
    square.GetBoundingBox();

    // Cycling to the current beginning changes nothing.
    square.CycleBeginPoint(square.GetPoints().begin());
    EXPECT_EQ(PointsOf(square).front(), (Xyz{0, 0, 0}));

    // For points A, B, C, D, A the start moves to C. One of the two A entries has to go and C must
    // appear at both ends, which gives C, D, A, B, C with four lines as before.
    square.CycleBeginPoint(std::next(square.GetPoints().begin(), 2));
    EXPECT_EQ(PointsOf(square),
              (std::vector<Xyz>{{1, 1, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}}));
    const std::vector<std::array<Xyz, 2>> lines = LinesOf(square);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0][0], (Xyz{1, 1, 0}));
    EXPECT_EQ(lines[1][0], (Xyz{0, 1, 0}));
    EXPECT_EQ(lines[2][0], (Xyz{0, 0, 0}));
    EXPECT_EQ(lines[3][0], (Xyz{1, 0, 0}));
    EXPECT_EQ(square.GetLength(), T(4));
    ExpectBox<T>(square.GetBoundingBox(), {0, 0, 0}, {1, 1, 0});

    // The last line still ends at the first point object, while the list ends
    // with a new copy of it; the removed first point lives on in its line.
    const auto& points = square.GetPoints();
    EXPECT_EQ(square.GetElements().back()->GetEndPoint().GetPointer(), points.front().GetPointer());
    EXPECT_NE(points.back().GetPointer(), points.front().GetPointer());
    // The third line is the one that used to be first, and it still starts at the original object
    // held in the local variable.
    EXPECT_EQ(
        std::next(square.GetElements().begin(), 2)->GetPointer()->GetStartPoint().GetPointer(),
        first.GetPointer());
}

TYPED_TEST(Elements3d, CycleBeginPointRefusesOpenPolylines)
{
    using T = TypeParam;
    qv3dPolyLine<T> open = MakePolyLine<T>({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    // The position is valid here; the polyline is refused because its last point differs from its
    // first.
    ExpectError([&] { open.CycleBeginPoint(std::next(open.GetPoints().begin())); }, false, 0,
                "Can't cycle begin point on open polyline");
    EXPECT_EQ(PointsOf(open).front(), (Xyz{0, 0, 0}));

    // A polyline is continuous by construction: equal end coordinates close it
    // even with separate point objects.
    qv3dPolyLine<T> closed = MakePolyLine<T>({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}});
    EXPECT_TRUE(closed.IsClosed());
    // The position belongs to another polyline, so it is refused even though this one is closed.
    ExpectError([&] { closed.CycleBeginPoint(std::next(open.GetPoints().begin())); }, false, 0,
                "PolyLine::CycleBeginPoint(). Bad Argument.");
    ExpectError([&] { closed.CycleBeginPoint(closed.GetPoints().end()); }, false, 0,
                "PolyLine::CycleBeginPoint(). Bad Argument.");
    EXPECT_EQ(closed.GetPoints().size(), 4u);

    qv3dPolyLine<T> empty;
    // The closed check runs before the position check: the coded error of an empty contour
    // arrives, not the text about the bad argument.
    ExpectError([&] { empty.CycleBeginPoint(empty.GetPoints().begin()); }, true, 2190,
                "Unable to check if empty contour is closed or not");
}

TYPED_TEST(Elements3d, PolylineReverseAndClear)
{
    using T = TypeParam;
    qv3dPolyLine<T> polyline = MakePolyLine<T>({{0, 0, 0}, {1, 0, 0}, {1, 2, 0}});
    // The point list and the lines have to turn together, since each line must still join two
    // neighbouring points.
    polyline.Reverse();
    EXPECT_EQ(PointsOf(polyline), (std::vector<Xyz>{{1, 2, 0}, {1, 0, 0}, {0, 0, 0}}));
    const std::vector<std::array<Xyz, 2>> lines = LinesOf(polyline);
    EXPECT_EQ(lines[0], (std::array<Xyz, 2>{Xyz{1, 2, 0}, Xyz{1, 0, 0}}));
    EXPECT_EQ(lines[1], (std::array<Xyz, 2>{Xyz{1, 0, 0}, Xyz{0, 0, 0}}));
    EXPECT_EQ(polyline.GetLength(), T(3));

    polyline.Clear();
    EXPECT_TRUE(polyline.GetPoints().empty());
    EXPECT_EQ(polyline.GetCount(), 0u);
    // Clearing resets the cached values too: a zero box and zero length instead of the old length
    // of 3.
    ExpectBox<T>(polyline.GetBoundingBox(), {0, 0, 0}, {0, 0, 0});
    EXPECT_EQ(polyline.GetLength(), T(0));
}

// ---------------------------------------------------------------- polygonizer

qvAutoPointer<qv3dArc<double>> MakeArc(Xyz center, Xyz start, Xyz end, Xyz normal)
{
    // Start and end are vectors from the centre, not positions, and the centre is added to them
    // when points are produced.
    return qvAutoPointer<qv3dArc<double>>(new qv3dArc<double>(
        Pt<double>(center[0], center[1], center[2]), Pt<double>(start[0], start[1], start[2]),
        Pt<double>(end[0], end[1], end[2]), Pt<double>(normal[0], normal[1], normal[2])));
}

// The polygonizer writes into the target passed at construction, so the target must outlive it.
// The const reference selects the const visits.
std::vector<Xyz> Polygonize(const qv3dGeometry<double>& element, double tolerance)
{
    qv3dPolyLine<double> target;
    cadcam::qv3dGeometryPolygonizer<double> polygonizer(target, tolerance);
    element.AcceptVisitor(polygonizer);
    return PointsOf(target);
}

// A chord over the angle s strays by r * (1 - cos(s / 2)) from the circle. Radius 10 and tolerance
// 0.05 allow about 11.46 degrees; 90 / 11.46 = 7.85 rounds up to 8 steps of 11.25 degrees, which
// makes 9 points.
TEST(Polygonizer3d, QuarterArcGivesNinePointsElevenAndAQuarterDegreesApart)
{
    const qvAutoPointer<qv3dArc<double>> arc =
        MakeArc({0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 1});
    // The verifier's float tolerance widened to double gives the same count.
    for (double tolerance : {0.05, double(0.05f)})
    {
        SCOPED_TRACE(tolerance);
        const std::vector<Xyz> points = Polygonize(*arc, tolerance);
        ASSERT_EQ(points.size(), 9u);
        for (size_t i = 0; i < points.size(); ++i)
        {
            // The angle is computed from the index rather than by adding up steps, so the expected
            // values collect no rounding error. The last factor converts degrees to radians.
            const double angle = 11.25 * double(i) * 0.017453292519943295;
            EXPECT_NEAR(points[i][0], 10 * std::cos(angle), 1e-12);
            EXPECT_NEAR(points[i][1], 10 * std::sin(angle), 1e-12);
            EXPECT_EQ(points[i][2], 0.0);
            EXPECT_NEAR(std::hypot(points[i][0], points[i][1]), 10, 1e-12);
        }
        EXPECT_EQ(points.front(), (Xyz{10, 0, 0}));
        EXPECT_NEAR(points.back()[0], 0, 1e-12);
        EXPECT_NEAR(points.back()[1], 10, 1e-12);
    }
}

TEST(Polygonizer3d, DownwardNormalTakesTheLongWayRound)
{
    const qvAutoPointer<qv3dArc<double>> arc =
        MakeArc({0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, -1});
    const std::vector<Xyz> points = Polygonize(*arc, 0.05);
    // 270 degrees in ceil(270 / 11.46) = 24 steps.
    ASSERT_EQ(points.size(), 25u);
    // The steps are 11.25 degrees again, so index 8 lies a quarter turn clockwise from the start
    // and index 16 half a turn.
    EXPECT_NEAR(points[8][0], 0, 1e-12);
    EXPECT_NEAR(points[8][1], -10, 1e-12);
    EXPECT_NEAR(points[16][0], -10, 1e-12);
    EXPECT_NEAR(points.back()[1], 10, 1e-12);
    for (const Xyz& p : points)
        EXPECT_NEAR(std::hypot(p[0], p[1]), 10, 1e-12);
}

// Equal start and end vectors sweep 360 degrees: 360 / 11.46 = 31.4 rounds up to 32 steps and 33
// points. The last repeats the first within rounding and is kept as a point of its own.
TEST(Polygonizer3d, FullCircleEndsWhereItStarted)
{
    const qvAutoPointer<qv3dArc<double>> circle =
        MakeArc({1, 2, 3}, {0, 10, 0}, {0, 10, 0}, {1, 0, 0});
    const std::vector<Xyz> points = Polygonize(*circle, 0.05);
    ASSERT_EQ(points.size(), 33u);
    EXPECT_EQ(points.front(), (Xyz{1, 12, 3}));
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(points.back()[k], points.front()[k], 1e-12);
    // Index 8 is a quarter turn about +x, which takes the y direction to z: 3 + 10 = 13.
    EXPECT_NEAR(points[8][2], 13, 1e-12);
}

TEST(Polygonizer3d, ContoursPassTheirElementsThroughWithoutDuplicateJoints)
{
    const qvAutoPointer<qv3dPoint<double>> joint = Pt<double>(10, 0, 0);
    qv3dContour<double> contour;
    contour.PushBack(Line<double>(Pt<double>(0, 0, 0), joint));
    contour.PushBack(
        qvAutoPointer<qv3dGeometry<double>>(MakeArc({0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 1})));
    qv3dPolyLine<double> target;
    cadcam::qv3dGeometryPolygonizer<double> polygonizer(target, 0.05);
    // The cast picks the const visit, which has to descend into the contour's elements just as the
    // non-const one does in later tests.
    static_cast<const qv3dContour<double>&>(contour).AcceptVisitor(polygonizer);
    // The arc's first point equals the line's end and is not added again.
    EXPECT_EQ(target.GetPoints().size(), 10u);
    EXPECT_EQ(target.GetCount(), 9u);
    // A line contributes its own point objects, so the polyline shares the joint instead of
    // holding a copy.
    EXPECT_EQ(std::next(target.GetPoints().begin())->GetPointer(), joint.GetPointer());

    qv3dContour<double> lines;
    lines.PushBack(Line<double>(Pt<double>(0, 0, 0), joint));
    lines.PushBack(Line<double>(joint, Pt<double>(1, 1, 0)));
    // Filled by inserting the open chain, whose ends do not meet. The polygonizer passes the
    // elements on without adding a closing line.
    cadcam::qv3dClosedContour<double> closed;
    closed.Insert(lines, closed.GetElements().end());
    for (const qv3dContour<double>* c : {&lines, static_cast<qv3dContour<double>*>(&closed)})
    {
        const std::vector<Xyz> points = Polygonize(*c, 0.05);
        EXPECT_EQ(points, (std::vector<Xyz>{{0, 0, 0}, {10, 0, 0}, {1, 1, 0}}));
    }
}

// There is no rollback: elements before the unsupported one stay in the target, and those after it
// are not reached. A caller that catches the error must discard or clear the target.
TEST(Polygonizer3d, UnsupportedKindsStopAfterTheEarlierElements)
{
    qv3dContour<double> contour;
    contour.PushBack(Line<double>({0, 0, 0}, {1, 0, 0}));
    contour.PushBack(qvAutoPointer<qv3dGeometry<double>>(new qv3dPoint<double>(5, 5, 5)));
    contour.PushBack(Line<double>({1, 0, 0}, {2, 0, 0}));
    qv3dPolyLine<double> target;
    cadcam::qv3dGeometryPolygonizer<double> polygonizer(target, 0.05);
    ExpectError([&] { contour.AcceptVisitor(polygonizer); }, false, 0, "Not implemented");
    EXPECT_EQ(PointsOf(target), (std::vector<Xyz>{{0, 0, 0}, {1, 0, 0}}));

    const BareElement<double> other;
    ExpectError([&] { other.AcceptVisitor(polygonizer); }, false, 0, "Not implemented");

    qv3dContour<double> withNull;
    // The null element is stored without complaint and fails only when the contour passes the
    // visitor on.
    withNull.PushBack(qvAutoPointer<qv3dGeometry<double>>());
    ExpectError([&] { withNull.AcceptVisitor(polygonizer); }, false, 0, kNull);
}

TEST(Polygonizer3d, AVisitedPolylineReplacesTheTarget)
{
    qv3dPolyLine<double> source = MakePolyLine<double>({{5, 0, 0}, {6, 0, 0}, {6, 1, 0}});
    qv3dContour<double> contour;
    contour.PushBack(Line<double>({0, 0, 0}, {1, 0, 0}));
    contour.PushBack(qvAutoPointer<qv3dGeometry<double>>(new qv3dPolyLine<double>(source)));
    qv3dPolyLine<double> target;
    cadcam::qv3dGeometryPolygonizer<double> polygonizer(target, 0.05);
    contour.AcceptVisitor(polygonizer);
    // The line visited first is gone. Visiting a polyline assigns to the target instead of
    // appending, so polylines mixed into a contour discard what came before.
    EXPECT_EQ(PointsOf(target), (std::vector<Xyz>{{5, 0, 0}, {6, 0, 0}, {6, 1, 0}}));
    EXPECT_EQ(target.GetCount(), 2u);
    // The point objects are the same after two copies, from the source to the element and from
    // there to the target, so copied polylines share their points.
    EXPECT_EQ(target.GetPoints().front().GetPointer(), source.GetPoints().front().GetPointer());

    // Visiting the target itself leaves it as it is.
    cadcam::qv3dGeometryPolygonizer<double> self(target, 0.05);
    // If the visit cleared the target before reading the source, nothing would be left here, as
    // both are the same object.
    target.AcceptVisitor(self);
    EXPECT_EQ(target.GetPoints().size(), 3u);
}

// An arc is checked completely before its first point is added, in contrast to a contour, which
// can stop halfway.
TEST(Polygonizer3d, RefusedArcsAppendNothing)
{
    struct Case
    {
        const char* name;
        Xyz start, end, normal;
        double tolerance;
        // Tells the coded errors from the plain ones; for the plain ones the code is 0.
        bool cadcam;
        uint32_t code;
        std::string text;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::string tolerance = "Polygonization tolerance is invalid.";
    const std::string noSteps =
        "Can't polygonize arc: its sweep and radius give no step for the tolerance.";
    // NaN fails every ordered comparison, so a check written only as "tolerance <= 0" would let it
    // through. 21 exceeds the diameter of 20, beyond which no chord can stray. The parallel
    // vectors point the same way but differ in length, so they do not count as the full circle
    // that equal vectors give.
    const Case cases[] = {
        {"zero normal",
         {10, 0, 0},
         {0, 10, 0},
         {0, 0, 0},
         0.05,
         true,
         2189,
         "Can't normalize null vector."},
        {"zero tolerance", {10, 0, 0}, {0, 10, 0}, {0, 0, 1}, 0, false, 0, tolerance},
        {"negative tolerance", {10, 0, 0}, {0, 10, 0}, {0, 0, 1}, -0.05, false, 0, tolerance},
        {"NaN tolerance", {10, 0, 0}, {0, 10, 0}, {0, 0, 1}, nan, false, 0, tolerance},
        {"infinite tolerance", {10, 0, 0}, {0, 10, 0}, {0, 0, 1}, inf, false, 0, tolerance},
        {"tolerance above the diameter", {10, 0, 0}, {0, 10, 0}, {0, 0, 1}, 21, false, 0, noSteps},
        {"zero radius", {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, 0.05, false, 0, noSteps},
        {"parallel vectors", {10, 0, 0}, {20, 0, 0}, {0, 0, 1}, 0.05, false, 0, noSteps},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qvAutoPointer<qv3dArc<double>> arc = MakeArc({0, 0, 0}, c.start, c.end, c.normal);
        // Starts with one unrelated point, so that both an added point and a cleared target would
        // be noticed.
        qv3dPolyLine<double> target = MakePolyLine<double>({{7, 7, 7}});
        // The constructor accepts even an invalid tolerance; the error comes with the visit.
        cadcam::qv3dGeometryPolygonizer<double> polygonizer(target, c.tolerance);
        ExpectError([&] { arc->AcceptVisitor(polygonizer); }, c.cadcam, c.code, c.text);
        EXPECT_EQ(PointsOf(target), (std::vector<Xyz>{{7, 7, 7}}));
    }

    // Exactly twice the radius is a sound step of 360 degrees.
    const qvAutoPointer<qv3dArc<double>> arc =
        MakeArc({0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 1});
    // A step of 360 degrees covers the whole quarter at once, which leaves only start and end.
    EXPECT_EQ(Polygonize(*arc, 20).size(), 2u);
}

TEST(Polygonizer3d, HelixTurnsWithItsSenseAndRisesByItsHeightLaw)
{
    const qv3dPoint<double> center(0, 0, 0);
    // The height law runs from (0, 0) to (1, 5), with x as the fraction of the turn and y as the
    // height. Tangents equal to that difference make it straight, so the height grows evenly.
    const qv3dPoint<double> tangent(1, 5, 0);
    // The sign moves the end vector to the other side while the axis stays, so the helix has to
    // turn clockwise for -1.
    for (double sense : {1.0, -1.0})
    {
        SCOPED_TRACE(sense);
        const qv3dHelix<double> helix(center, qv3dPoint<double>(10, 0, 0),
                                      qv3dPoint<double>(0, 10 * sense, 5),
                                      qv3dPoint<double>(0, 0, 3), tangent, tangent);
        const std::vector<Xyz> points = Polygonize(helix, 0.05);
        // k = 8 + 1 steps, doubled.
        ASSERT_EQ(points.size(), 19u);
        for (size_t i = 0; i < points.size(); ++i)
        {
            // The quarter turn is divided into 18 steps of 5 degrees, and the height follows the
            // same fraction i / 18.
            const double angle = 90.0 * double(i) / 18 * 0.017453292519943295;
            EXPECT_NEAR(points[i][0], 10 * std::cos(angle), 1e-12);
            EXPECT_NEAR(points[i][1], sense * 10 * std::sin(angle), 1e-12);
            EXPECT_NEAR(points[i][2], 5.0 * double(i) / 18, 1e-12);
        }
        EXPECT_NEAR(points.back()[1], 10 * sense, 1e-12);
    }
}

TEST(Polygonizer3d, HelixCountRisesUntilTheHeightLawFitsTheTolerance)
{
    // A height that rises and falls back: the four steps that the turning
    // alone needs would cut the law by more than the tolerance.
    const qv3dPoint<double> center(0, 0, 0);
    // With both end heights 0 and slopes of 3, the height is 3t(2t - 1)(t - 1): about 0.28 after a
    // quarter of the turn, 0 in the middle, and -0.28 after three quarters.
    const qv3dPoint<double> wave(1, 3, 0);
    const qv3dHelix<double> helix(center, qv3dPoint<double>(1, 0, 0), qv3dPoint<double>(0, 1, 0),
                                  qv3dPoint<double>(0, 0, 1), wave, wave);
    const cadcam::HermiteCubic law(qv3dPoint<double>(0, 0, 0), qv3dPoint<double>(1, 0, 0), wave,
                                   wave);
    // Makes sure that the case tests what it should: if four steps already met the tolerance, the
    // height law would have no reason to raise the count.
    ASSERT_GT(law.GetChordDeviation(4), 0.05);

    const std::vector<Xyz> points = Polygonize(helix, 0.05);
    // Turning alone needs 3 + 1 = 4 steps at radius 1, doubled to 8, which would be 9 points. More
    // than that must come from the height law.
    ASSERT_GT(points.size(), 9u);
    ASSERT_EQ(points.size() % 2, 1u);
    // Undoes the doubling to get back the count against which the deviation is tested. It has to
    // be the smallest one that fits, so one step fewer must exceed the tolerance.
    const int k = int(points.size() - 1) / 2;
    EXPECT_LE(law.GetChordDeviation(k), 0.05);
    EXPECT_GT(law.GetChordDeviation(k - 1), 0.05);
    EXPECT_EQ(points.front(), (Xyz{1, 0, 0}));
    EXPECT_NEAR(points.back()[0], 0, 1e-12);
    EXPECT_NEAR(points.back()[1], 1, 1e-12);
    EXPECT_NEAR(points.back()[2], 0, 1e-12);
    // The law lifts the middle of the turn.
    EXPECT_GT(points[points.size() / 4][2], 0.1);
}

// As with arcs, checks come before the first point, but here the unusable tolerances share one
// text.
TEST(Polygonizer3d, RefusedHelicesAppendNothing)
{
    const qv3dPoint<double> none;
    const qv3dPoint<double> tangent(1, 5, 0);
    struct Case
    {
        const char* name;
        qv3dPoint<double> axis;
        double tolerance;
        bool cadcam;
        uint32_t code;
        std::string text;
    };
    // The zero axis comes with a valid tolerance, so it is the normalizing that fails. 25 is more
    // than the diameter of 20.
    const Case cases[] = {
        {"zero axis", none, 0.05, true, 2189, "Can't normalize null vector."},
        {"zero tolerance", qv3dPoint<double>(0, 0, 1), 0, false, 0, "Invalid input"},
        {"negative tolerance", qv3dPoint<double>(0, 0, 1), -0.05, false, 0, "Invalid input"},
        {"NaN tolerance", qv3dPoint<double>(0, 0, 1), std::nan(""), false, 0, "Invalid input"},
        {"tolerance above the diameter", qv3dPoint<double>(0, 0, 1), 25, false, 0, "Invalid input"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qv3dHelix<double> helix(none, qv3dPoint<double>(10, 0, 0),
                                      qv3dPoint<double>(0, 10, 5), c.axis, tangent, tangent);
        qv3dPolyLine<double> target;
        cadcam::qv3dGeometryPolygonizer<double> polygonizer(target, c.tolerance);
        ExpectError([&] { helix.AcceptVisitor(polygonizer); }, c.cadcam, c.code, c.text);
        EXPECT_TRUE(target.GetPoints().empty());
    }
}

TEST(Polygonizer3d, HermiteCubicAndItsChordDeviation)
{
    using cadcam::HermiteCubic;
    // The curve is given by its two end points followed by the tangents at those ends.
    const qv3dPoint<double> p0(0, 0, 0);
    const qv3dPoint<double> p1(1, 0, 0);

    // A straight law has no interior extreme.
    const HermiteCubic straight(p0, p1, p1 - p0, p1 - p0);
    // -1 means that no step contains a point where the curve strays furthest from its chord. It is
    // below any valid tolerance, so a straight law passes each comparison.
    EXPECT_EQ(straight.GetChordDeviation(1), -1.0);
    EXPECT_EQ(straight.GetChordDeviation(5), -1.0);
    ExpectError([&] { straight.GetChordDeviation(0); }, false, 0, "Invalid input");

    // y = t (1 - t): its derivative has no square term, yet an extreme at 0.5.
    HermiteCubic bulge(p0, p1, qv3dPoint<double>(1, 1, 0), qv3dPoint<double>(1, -1, 0));
    EXPECT_EQ(Coords(bulge.Evaluate(0.5)), (Xyz{0.5, 0.25, 0}));
    EXPECT_DOUBLE_EQ(bulge.GetChordDeviation(1), 0.25);
    // Over [0, 0.5] the chord has slope 1/2: the gap 1/16 measured across it.
    EXPECT_NEAR(bulge.GetChordDeviation(2), 0.0625 * 2 / std::sqrt(5.0), 1e-15);

    // A cubic law with two extremes in one step.
    const HermiteCubic wave(p0, p1, qv3dPoint<double>(1, 3, 0), qv3dPoint<double>(1, 3, 0));
    EXPECT_GT(wave.GetChordDeviation(1), 0.0);
    EXPECT_LT(wave.GetChordDeviation(8), wave.GetChordDeviation(1));

    // Points move with the translation, tangents do not.
    cadcam::qvMatrix<double, 4, 4> shift;
    shift.SetIdentity();
    shift(0, 3) = 1;
    shift(1, 3) = 2;
    shift(2, 3) = 3;
    // Changes the curve in place, which is why bulge is not const. The middle moves from (0.5,
    // 0.25, 0) to (1.5, 2.25, 3), so the shape is kept.
    bulge.Transform(shift);
    EXPECT_EQ(Coords(bulge.Evaluate(0)), (Xyz{1, 2, 3}));
    EXPECT_EQ(Coords(bulge.Evaluate(0.5)), (Xyz{1.5, 2.25, 3}));
    EXPECT_EQ(Coords(bulge.Evaluate(1)), (Xyz{2, 2, 3}));
}

} // namespace

} // namespace test_geometry_3d
