/*
 * Pins down the behaviour of the 2D value types, bounding boxes, visitor dispatch and the single
 * geometry elements: point, line, arc, parabola and ellipse. Many tests are about ownership and
 * caching: which calls return the stored point objects, which return copies, and when a stored box
 * or arc point is recomputed. To look at a stored box without triggering a computation they call
 * the base class's GetBoundingBox by its qualified name. Coordinates are compared exactly where
 * the arithmetic allows it and within a tolerance elsewhere. Other tests fix the state an object
 * is left in after an operation has thrown.
 */
#include "test_geometry_2d_helpers.h"

#include "foundation/geometry/qv3dPoint.h"
#include "foundation/geometry/qvTPoint2d.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvRangeException.h"

#include <cmath>
#include <limits>

namespace test_geometry_2d_elements
{

namespace
{

using namespace geometry2d_test;
using cadcam::qvTPoint2d;
using cadcam::qvTPoint3d;

constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------- value types

template <class T> class ValueTypes2d : public ::testing::Test
{
};
using CoordinateTypes = ::testing::Types<float, double>;
// Each typed test runs once with float and once with double, which is why literals are wrapped in
// T(...).
TYPED_TEST_SUITE(ValueTypes2d, CoordinateTypes);

TYPED_TEST(ValueTypes2d, Point3dSetIndexAndDot)
{
    using T = TypeParam;
    qvTPoint3d<T> p;
    p.Set(T(1), T(2), T(3));
    EXPECT_EQ(p[0], T(1));
    EXPECT_EQ(p[1], T(2));
    EXPECT_EQ(p[2], T(3));
    // Index access and the named members refer to the same storage, so a write through p[1] must
    // show up in p.y.
    p[1] = T(5);
    EXPECT_EQ(p.y, T(5));
    const qvTPoint3d<T>& c = p;
    EXPECT_EQ(c[2], T(3));
    // Dot product between points; a scalar still scales.
    EXPECT_EQ(p * qvTPoint3d<T>(T(2), T(1), T(-1)), T(2 + 5 - 3));
    const qvTPoint3d<T> scaled = p * T(2);
    EXPECT_EQ(scaled.z, T(6));
}

TYPED_TEST(ValueTypes2d, Point2dArithmeticAndNormalization)
{
    using T = TypeParam;
    // The vector (3,4) has the exact length 5. Its dot product with (1,2) is 3 + 8 = 11 and the
    // cross product is 6 - 4 = 2, all of them exact in float too.
    const qvTPoint2d<T> a(T(3), T(4));
    const qvTPoint2d<T> b(T(1), T(2));
    const qvTPoint2d<T> d = a - b;
    EXPECT_EQ(d.x, T(2));
    EXPECT_EQ(d.y, T(2));
    EXPECT_EQ(a.Length(), T(5));
    EXPECT_EQ(a.Dot(b), T(11));
    EXPECT_EQ(a.Cross(b), T(3 * 2 - 4 * 1));
    const qvTPoint2d<T> n = a.Normalized();
    // 0.6 and 0.8 have no exact binary form, and the tolerance is wide enough for the float run.
    EXPECT_NEAR(double(n.x), 0.6, 1e-6);
    EXPECT_NEAR(double(n.y), 0.8, 1e-6);
    EXPECT_EQ(a.x, T(3)) << "Normalized leaves the object alone";
    // Too short to have a direction: zero, not a division.
    qvTPoint2d<T> tiny(T(1e-13), T(0));
    tiny.Normalize();
    EXPECT_EQ(tiny.x, T(0));
    EXPECT_EQ(tiny.y, T(0));
}

TEST(ValueTypes3dPoint, EqualityIsExactOnAllCoordinates)
{
    const cadcam::qv3dPoint<double> a(1, 2, 3);
    EXPECT_TRUE(a == cadcam::qv3dPoint<double>(1, 2, 3));
    // Near 3 neighbouring doubles are about 4.4e-16 apart, so 3 + 1e-15 is a different number and
    // an exact comparison has to notice it.
    EXPECT_FALSE(a == cadcam::qv3dPoint<double>(1, 2, 3 + 1e-15));
    EXPECT_FALSE(a == cadcam::qv3dPoint<double>(1.5, 2, 3));
}

// ---------------------------------------------------------------- boxes

template <class T> class Boxes2d : public ::testing::Test
{
};
TYPED_TEST_SUITE(Boxes2d, CoordinateTypes);

TYPED_TEST(Boxes2d, EmptyBoxIsTheSentinel)
{
    using T = TypeParam;
    // A default box is inverted, with its minimum above its maximum. That lets a union take over
    // the other box's corners without a separate flag for emptiness. It does not count as zero
    // size, because its corners differ.
    const qv2dBoundingBox<T> box;
    // 3e38 for float (not the largest float), 1e308 for double.
    const double v = std::is_same<T, float>::value ? double(3e38f) : 1e308;
    ExpectBox(box, {v, v}, {-v, -v});
    EXPECT_FALSE(box.IsBox2dZeroSize());
}

TYPED_TEST(Boxes2d, CornersInAnyOrderAndZeroSize)
{
    using T = TypeParam;
    // The corners are sorted for each axis separately: (4,1) and (1,5) give the minimum (1,1) and
    // the maximum (4,5), neither of which was passed in.
    const qv2dBoundingBox<T> box(qvTPoint2d<T>(T(4), T(1)), qvTPoint2d<T>(T(1), T(5)));
    ExpectBox(box, {1, 1}, {4, 5});
    EXPECT_FALSE(box.IsBox2dZeroSize());
    const qv2dBoundingBox<T> one(qvTPoint2d<T>(T(2), T(3)), qvTPoint2d<T>(T(2), T(3)));
    EXPECT_TRUE(one.IsBox2dZeroSize());
}

TYPED_TEST(Boxes2d, UnionReplacesASinglePointBox)
{
    using T = TypeParam;
    // A box of a single point is treated as a placeholder: adding (1,1)-(2,2) to the point (0,0)
    // gives (1,1)-(2,2), and the origin is lost. A box with a size, like unit, is joined in the
    // usual way and keeps its origin corner.
    const qv2dBoundingBox<T> other(qvTPoint2d<T>(T(1), T(1)), qvTPoint2d<T>(T(2), T(2)));
    qv2dBoundingBox<T> point(qvTPoint2d<T>(T(0), T(0)), qvTPoint2d<T>(T(0), T(0)));
    point += other;
    ExpectBox(point, {1, 1}, {2, 2});
    qv2dBoundingBox<T> unit(qvTPoint2d<T>(T(0), T(0)), qvTPoint2d<T>(T(1), T(1)));
    unit += other;
    ExpectBox(unit, {0, 0}, {2, 2});
    // Into the sentinel gives the other box; the sentinel changes nothing.
    qv2dBoundingBox<T> empty;
    empty += other;
    ExpectBox(empty, {1, 1}, {2, 2});
    unit += qv2dBoundingBox<T>();
    ExpectBox(unit, {0, 0}, {2, 2});
}

TYPED_TEST(Boxes2d, ExtendGrowsASetBox)
{
    using T = TypeParam;
    // Each axis is handled by itself: the point (5,-2) raises the maximum x to 5 and lowers the
    // minimum y to -2, while the other two limits stay. A point inside changes nothing.
    qv2dBoundingBox<T> box(qvTPoint2d<T>(T(0), T(0)), qvTPoint2d<T>(T(1), T(1)));
    box.Extend(qvTPoint2d<T>(T(5), T(-2)));
    ExpectBox(box, {0, -2}, {5, 1});
    box.Extend(qvTPoint2d<T>(T(0.5), T(0.5)));
    ExpectBox(box, {0, -2}, {5, 1});
}

TYPED_TEST(Boxes2d, CornersInAnyOrderAndStrictContainment)
{
    using T = TypeParam;
    // The helper replaces what the box held instead of extending it; the second call further down
    // relies on this when it reuses the same box.
    qv2dBoundingBox<T> box;
    cadcam::SetBox2dFromCorners(box, qvTPoint2d<T>(T(3), T(-1)), qvTPoint2d<T>(T(-2), T(4)));
    ExpectBox(box, {-2, -1}, {3, 4});
    // The border, corners included, is outside.
    const struct
    {
        double x, y;
        bool inside;
    } cases[] = {{0, 0, true},  {-1.9, 3.9, true}, {-2, 0, false}, {3, 0, false},
                 {0, -1, false}, {0, 4, false},    {3, 4, false},  {5, 0, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y);
        EXPECT_EQ(box.ContainsStrictly(qvTPoint2d<T>(T(c.x), T(c.y))), c.inside);
    }
    // A single-point box holds nothing, not even its point.
    cadcam::SetBox2dFromCorners(box, qvTPoint2d<T>(T(1), T(1)), qvTPoint2d<T>(T(1), T(1)));
    EXPECT_FALSE(box.ContainsStrictly(qvTPoint2d<T>(T(1), T(1))));
}

TYPED_TEST(Boxes2d, ExtendRefusesAnInconsistentBox)
{
    using T = TypeParam;
    // Unlike the union, Extend does not accept the empty sentinel: its minimum lies above its
    // maximum, which is exactly the condition that Extend rejects. Code that gathers points
    // therefore has to start from a box with valid corners.
    qv2dBoundingBox<T> empty;
    ExpectPlainError([&] { empty.Extend(qvTPoint2d<T>(T(0), T(0))); },
                     "Minimum x is more then maximum x!");
    ExpectBox(empty, {double(empty.m_min.x), double(empty.m_min.y)},
              {-double(empty.m_min.x), -double(empty.m_min.y)});

    // x is consistent, y inverted: the x step is stored before y fails.
    qv2dBoundingBox<T> box;
    // The members are set directly because the constructor would sort the corners and remove the
    // inversion. After the failure the minimum x is -1 and not 0, so a caller that catches the
    // error must not expect the old box.
    box.m_min = qvTPoint2d<T>(T(0), T(5));
    box.m_max = qvTPoint2d<T>(T(1), T(0));
    ExpectPlainError([&] { box.Extend(qvTPoint2d<T>(T(-1), T(3))); },
                     "Minimum y is more then maximum y!");
    ExpectBox(box, {-1, 5}, {1, 0});
}

// ---------------------------------------------------------------- dispatch

TEST(Dispatch2d, EveryKindReachesItsPairOfVisits)
{
    // The list below must keep the slot order of RecordingVisitor. The element at index i reports
    // slot 2i for a const visit and 2i + 1 for a non-const one; the line at index 8, for instance,
    // gives 16 and 17.
    qv2dPolyLine<double> polyline;
    const qv2dClosedContour<double> closed;
    const qv2dContour<double> contour;
    const TestSpline spline;
    const TestCurve curve;
    const qv2dEllipse<double> ellipse(Pt(0, 0), 1, 1);
    const qv2dParabola<double> parabola(Pt(0, 0), Pt(1, 1));
    const qv2dArc<double> arc;
    const qv2dLine<double> line;
    const qv2dPoint<double> point;
    const std::vector<const qv2dGeometry<double>*> elements = {
        &curve, &polyline, &closed, &contour, &spline, &ellipse, &parabola, &arc, &line, &point};
    for (size_t i = 0; i < elements.size(); ++i)
    {
        SCOPED_TRACE(i);
        RecordingVisitor visitor;
        elements[i]->AcceptVisitor(visitor);
        // The cast is there to select the non-const overload of AcceptVisitor, which must lead to
        // the other visit of the pair.
        const_cast<qv2dGeometry<double>*>(elements[i])->AcceptVisitor(visitor);
        EXPECT_EQ(visitor.slots, (std::vector<int>{int(2 * i), int(2 * i + 1)}));
    }
}

// ---------------------------------------------------------------- points

TEST(Point2d, BoxIsComputedOnDemand)
{
    // The qualified call reads the stored box, which is still empty at this point; the ordinary
    // call computes it. Every change that follows has to make the next ordinary call compute
    // again: x set to 7, doubling to (14,8), then adding (1,1) for (15,9).
    qv2dPoint<double> p(3, 4);
    ExpectEmptyBox(p.qv2dGeometry<double>::GetBoundingBox());
    ExpectBox(p.GetBoundingBox(), {3, 4}, {3, 4});
    p.SetX(7);
    ExpectBox(p.GetBoundingBox(), {7, 4}, {7, 4});
    p *= 2;
    ExpectBox(p.GetBoundingBox(), {14, 8}, {14, 8});
    p += qv2dPoint<double>(1, 1);
    ExpectBox(p.GetBoundingBox(), {15, 9}, {15, 9});
    // Setting its own coordinate pair changes nothing but still marks the box.
    p.SetCoordinates(p.GetCoordinates());
    EXPECT_EQ(Coords(p), (Xy{15, 9}));
    // A copied point starts with an empty stored box, although its source has already computed
    // one.
    const qv2dPoint<double> copy(p);
    ExpectEmptyBox(copy.qv2dGeometry<double>::GetBoundingBox());
}

TEST(Point2d, LengthAvoidsOverflow)
{
    EXPECT_EQ(qv2dPoint<double>(3, 4).Length(), 5.0);
    EXPECT_EQ(qv2dPoint<double>(-4, 3).Length(), 5.0);
    // Squaring 1e200 gives 1e400, beyond the largest double of about 1.8e308, so a plain root of
    // the sum of squares would be infinite. Dividing the result by 1e200 brings it back to the
    // root of 2 for the comparison.
    EXPECT_NEAR(qv2dPoint<double>(1e200, 1e200).Length() / 1e200, std::sqrt(2.0), 1e-15);
    EXPECT_EQ(qv2dPoint<double>(0, 0).Length(), 0.0);
    EXPECT_EQ(qv2dPoint<double>(1, 1).Distance(qv2dPoint<double>(4, 5)), 5.0);
}

TEST(Point2d, NormalizationAndPerpendicular)
{
    EXPECT_EQ(Coords(qv2dPoint<double>(0, -2).GetNormalized()), (Xy{0, -1}));
    // The perpendicular is a quarter turn counterclockwise, from the x axis to the y axis.
    EXPECT_EQ(Coords(qv2dPoint<double>(1, 0).GetPerpendicular()), (Xy{0, 1}));
    qv2dPoint<double> p(3, 4);
    // Computes the box before the point changes. Without this call the later check could not tell
    // whether Normalize marks an existing box as stale.
    p.GetBoundingBox();
    const qv2dPoint<double> result = p.Normalize();
    EXPECT_NEAR(p.GetX(), 0.6, 1e-15);
    EXPECT_NEAR(p.GetY(), 0.8, 1e-15);
    EXPECT_EQ(Coords(result), Coords(p));
    ExpectBox(p.GetBoundingBox(), {p.GetX(), p.GetY()}, {p.GetX(), p.GetY()});

    qv2dPoint<double> zero(0, 0);
    // A vector without length has no direction, so both forms throw. The in-place form must leave
    // the coordinates as they were.
    ExpectError([&] { zero.GetNormalized(); }, true, 2189, "Can't normalize null vector.");
    ExpectError([&] { zero.Normalize(); }, true, 2189, "Can't normalize null vector.");
    EXPECT_EQ(Coords(zero), (Xy{0, 0}));
}

TEST(Point2d, ArithmeticGivesNewPoints)
{
    const qv2dPoint<double> a(1, 2);
    const qv2dPoint<double> b(3, 5);
    EXPECT_EQ(Coords(b - a), (Xy{2, 3}));
    EXPECT_EQ(Coords(a + b), (Xy{4, 7}));
    EXPECT_EQ(Coords(-a), (Xy{-1, -2}));
    EXPECT_EQ(Coords(a * 2), (Xy{2, 4}));
    EXPECT_EQ(Coords(0.5 * b), (Xy{1.5, 2.5}));
    // These two lines enclose the tolerance: a difference of 1e-13 still counts as near, one of
    // 2e-12 does not.
    EXPECT_TRUE(a.IsNear(qv2dPoint<double>(1 + 1e-13, 2)));
    EXPECT_FALSE(a.IsNear(qv2dPoint<double>(1 + 2e-12, 2)));
}

TEST(Point2d, HandsOutCopiesAndCannotReverse)
{
    qv2dPoint<double> p(1, 2);
    // Unlike a line, a point gives out a fresh object for each call, even for itself as its start.
    // Changing the returned point therefore has no effect on p.
    const PointPtr s1 = p.GetStartPoint();
    const PointPtr s2 = p.GetStartPoint();
    EXPECT_NE(s1.GetPointer(), s2.GetPointer());
    EXPECT_NE(s1.GetPointer(), &p);
    EXPECT_EQ(Coords(*p.GetEndPoint()), (Xy{1, 2}));
    EXPECT_FALSE(p.IsContinuous(1.0));
    EXPECT_EQ(p.GetLength(), 0.0);
    ExpectPlainError([&] { p.Reverse(); }, "Not implemented");
}

// ---------------------------------------------------------------- lines

TEST(Line2d, SharingAndCopying)
{
    // Keeping a and b allows the test to follow object identity: the constructor that takes
    // pointers stores them as they are, so the caller and the line work on the same points.
    const PointPtr a = Pt(0, 0);
    const PointPtr b = Pt(10, 0);
    qv2dLine<double> line(a, b);
    EXPECT_EQ(line.GetStartPoint().GetPointer(), a.GetPointer());
    EXPECT_EQ(line.GetStartPoint().GetPointer(), line.GetStartPoint().GetPointer());

    // An assigned line shares the points ...
    qv2dLine<double> assigned;
    assigned = line;
    EXPECT_EQ(assigned.GetStartPoint().GetPointer(), a.GetPointer());
    EXPECT_EQ(assigned.GetEndPoint().GetPointer(), b.GetPointer());
    // ... a copy-constructed one owns new ones.
    const qv2dLine<double> copy(line);
    EXPECT_NE(copy.GetStartPoint().GetPointer(), a.GetPointer());
    EXPECT_NE(copy.GetEndPoint().GetPointer(), b.GetPointer());
    // The write goes through the caller's pointer. It reaches the assigned line, which shares the
    // point, but not the copy.
    a->SetX(-5);
    EXPECT_EQ(Coords(*copy.GetStartPoint()), (Xy{0, 0}));
    EXPECT_EQ(Coords(*assigned.GetStartPoint()), (Xy{-5, 0}));
    ExpectEmptyBox(copy.qv2dGeometry<double>::GetBoundingBox());

    // A line made from two point values copies them too.
    const qv2dLine<double> fromValues(*a, *b);
    EXPECT_NE(fromValues.GetStartPoint().GetPointer(), a.GetPointer());

    // Reversing swaps the two pointers and leaves the coordinates in the point objects alone.
    // Swapping coordinates instead would alter every line that shares these points.
    line.Reverse();
    EXPECT_EQ(line.GetStartPoint().GetPointer(), b.GetPointer());
    EXPECT_EQ(line.GetEndPoint().GetPointer(), a.GetPointer());
}

TEST(Line2d, MissingPointsAreRefused)
{
    // A null point is accepted on construction and is noticed only when an operation needs it.
    // Each of the calls below therefore has to report it by itself.
    const qv2dLine<double> broken(PointPtr(), Pt(1, 1));
    ExpectPlainError([&] { qv2dLine<double> copy(broken); }, kNull);
    ExpectPlainError([&] { broken.GetLength(); }, kNull);
    ExpectPlainError([&] { broken.GetBoundingBox(); }, kNull);
    ExpectPlainError([&] { broken.GetDirectionVector(); }, kNull);
    ExpectPlainError([&] { broken.GetSegmentDistance(qv2dPoint<double>()); }, kNull);

    // The end setter stores first, then fails on the box.
    qv2dLine<double> line(Pt(0, 0), Pt(1, 1));
    ExpectPlainError([&] { line.SetEndPoint(PointPtr()); }, kNull);
    EXPECT_TRUE(line.GetEndPoint().IsNull());
}

// Expected distances from a point to the unbounded line and, squared, to the segment between the
// ends. The projection is onto the unbounded line and may lie outside the segment.
struct DistanceCase
{
    Xy start;
    Xy end;
    Xy point;
    double lineDistance;
    double squaredSegmentDistance;
    Xy projection;
};

TEST(Line2d, DistancesAndProjection)
{
    // For the point (20,5) the nearest place on the segment is the end (10,0), so the squared
    // distance is 100 + 25 = 125, while the unbounded line is only 5 away and the projection is
    // (20,0). Beside the segment, as with (4,7), both distances agree. In the last case the ends
    // coincide, so there is no direction to divide by; the distance is that from (2,2) to (5,6),
    // the root of 9 + 16.
    const std::vector<DistanceCase> cases = {
        {{0, 0}, {10, 0}, {20, 5}, 5, 125, {20, 0}},
        {{0, 0}, {10, 0}, {-3, 4}, 4, 25, {-3, 0}},
        {{0, 0}, {10, 0}, {4, 7}, 7, 49, {4, 0}},
        // On the line: inside the segment and beyond either end.
        {{0, 0}, {10, 0}, {6, 0}, 0, 0, {6, 0}},
        {{0, 0}, {10, 0}, {13, 0}, 0, 9, {13, 0}},
        {{0, 0}, {10, 0}, {-2, 0}, 0, 4, {-2, 0}},
        // A line without length is its start point, the projection included.
        {{2, 2}, {2, 2}, {5, 6}, 5, 25, {2, 2}},
    };
    for (const DistanceCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.point[0] << "," << c.point[1]);
        const qv2dLine<double> line(Pt(c.start[0], c.start[1]), Pt(c.end[0], c.end[1]));
        const qv2dPoint<double> p(c.point[0], c.point[1]);
        EXPECT_NEAR(line.GetLineDistance(p), c.lineDistance, 1e-12);
        EXPECT_NEAR(line.GetSquaredSegmentDistance(p), c.squaredSegmentDistance, 1e-12);
        EXPECT_NEAR(line.GetSegmentDistance(p), std::sqrt(c.squaredSegmentDistance), 1e-12);
        EXPECT_EQ(Coords(line.GetProjection(p)), c.projection);
    }
    EXPECT_NEAR(qv2dLine<double>(Pt(0, 0), Pt(10, 0)).GetSegmentDistance(qv2dPoint<double>(20, 5)),
                11.180339887498949, 1e-12);
}

TEST(Line2d, LengthDirectionAndEquality)
{
    const PointPtr a = Pt(1, 1);
    const PointPtr b = Pt(4, 5);
    const qv2dLine<double> line(a, b);
    EXPECT_EQ(line.GetLength(), 5.0);
    EXPECT_EQ(Coords(line.GetDirectionVector()), (Xy{3, 4}));
    EXPECT_TRUE(line.IsContinuous(0.0));

    // Equality compares coordinates and not addresses, so separately made points count as equal.
    // The comparison is exact, and a shift of 1e-15 near 5 is already enough to fail it.
    EXPECT_TRUE(line == qv2dLine<double>(a, b));
    EXPECT_TRUE(line == qv2dLine<double>(Pt(1, 1), Pt(4, 5)));
    EXPECT_FALSE(line == qv2dLine<double>(b, a)) << "direction counts";
    EXPECT_FALSE(line == qv2dLine<double>(Pt(1, 1), Pt(4, 5 + 1e-15)));
}

// A point changed in place marks only its own box stale: the line keeps its
// cached box until one of its own operations marks it.
TEST(Line2d, BoxCacheFollowsTheLinesOwnOperations)
{
    const PointPtr a = Pt(0, 0);
    const PointPtr b = Pt(1, 1);
    qv2dLine<double> line(a, b);
    ExpectEmptyBox(line.qv2dGeometry<double>::GetBoundingBox());
    ExpectBox(line.GetBoundingBox(), {0, 0}, {1, 1});
    a->GetBoundingBox();

    // The point has no link back to the line that uses it. It refreshes its own box, while the
    // line goes on returning (0,0)-(1,1).
    b->SetCoordinates(qvTPoint2d<double>(5, 3));
    ExpectBox(b->GetBoundingBox(), {5, 3}, {5, 3});
    ExpectBox(line.GetBoundingBox(), {0, 0}, {1, 1});
    ExpectBox(a->GetBoundingBox(), {0, 0}, {0, 0});

    // A const visit changes nothing; a non-const one marks the box.
    RecordingVisitor visitor;
    static_cast<const qv2dLine<double>&>(line).AcceptVisitor(visitor);
    ExpectBox(line.GetBoundingBox(), {0, 0}, {1, 1});
    // A non-const visitor may have changed the points, so the line gives up its cached box. Only
    // now does the earlier move of b to (5,3) become visible.
    line.AcceptVisitor(visitor);
    ExpectBox(line.GetBoundingBox(), {0, 0}, {5, 3});

    // The start setter defers, the end setter recomputes at once.
    line.SetStartPoint(Pt(-1, -1));
    // The stored box is read directly here to show that SetStartPoint has only marked it. The
    // ordinary call after it does the computation.
    ExpectBox(line.qv2dGeometry<double>::GetBoundingBox(), {0, 0}, {5, 3});
    ExpectBox(line.GetBoundingBox(), {-1, -1}, {5, 3});
    line.SetEndPoint(Pt(2, 9));
    ExpectBox(line.qv2dGeometry<double>::GetBoundingBox(), {-1, -1}, {2, 9});

    // Reverse keeps the box.
    line.Reverse();
    ExpectBox(line.GetBoundingBox(), {-1, -1}, {2, 9});
}

// ---------------------------------------------------------------- arcs

TEST(Arc2d, DegreeFunctionsAreExactAtQuarterTurns)
{
    // A quarter turn in radians cannot be represented exactly, so the standard cosine would return
    // about 6e-17 instead of 0. Tests further down compare arc ends exactly and depend on these
    // zeros.
    for (double a : {-270.0, -90.0, 90.0, 270.0})
        EXPECT_EQ(cadcam::CosDegrees(a), 0.0) << a;
    for (double a : {-360.0, -180.0, 180.0, 360.0})
        EXPECT_EQ(cadcam::SinDegrees(a), 0.0) << a;
    EXPECT_EQ(cadcam::CosDegrees(0.0), 1.0);
    EXPECT_NEAR(cadcam::SinDegrees(30.0), 0.5, 1e-15);
}

TEST(Arc2d, QuarterArc)
{
    // The length is radius times sweep in radians, 10 * pi / 2. Both ends lie on an axis, where
    // the degree functions are exact, so they can be compared without a tolerance.
    const qv2dArc<double> arc(Pt(0, 0), 10, 0, 90);
    EXPECT_EQ(Coords(*arc.GetStartPoint()), (Xy{10, 0}));
    EXPECT_EQ(Coords(*arc.GetEndPoint()), (Xy{0, 10}));
    EXPECT_NEAR(arc.GetLength(), 15.707963267948966, 1e-12);
    ExpectBox(arc.GetBoundingBox(), {0, 0}, {10, 10});
    EXPECT_TRUE(arc.IsContinuous(0.0));
    // Halfway round a half circle lies exactly on the y axis.
    const qv2dArc<double> half(Pt(0, 0), 10, 0, 180);
    EXPECT_EQ(Coords(half.GetMidPoint()), (Xy{0, 10}));
    EXPECT_EQ(Coords(*half.GetEndPoint()), (Xy{-10, 0}));
}

// Angles are in degrees; lo and hi are the expected box corners relative to the arc's centre.
struct ArcBoxCase
{
    double start;
    double sweep;
    Xy lo;
    Xy hi;
};

TEST(Arc2d, BoxHoldsTheExtremePointsThatTheArcPasses)
{
    // The corners for an arc of radius 10 that do not lie on an axis; the others are plus or minus
    // 10.
    const double s = std::sqrt(0.5) * 10;
    const double c10 = 10 * std::cos(10 * kPi / 180);
    const double s10 = 10 * std::sin(10 * kPi / 180);
    // Besides the two ends, each axis direction inside the sweep adds an extreme. From 45 to 135
    // the arc passes 90, so its top is 10 and not 7.07. From 100 to 300 it passes 180 and 270,
    // which sets the left and bottom to -10, while the top comes from the start and the right from
    // the end. The arc from 10 by -30 covers the same curve as 340 by 30 and has to give the same
    // box. With sweep 0 the box shrinks to one point.
    const std::vector<ArcBoxCase> cases = {
        {45, 90, {-s, s}, {s, 10}},
        // Crosses 0 degrees: the box reaches x = centre + radius.
        {350, 20, {c10, -s10}, {10, s10}},
        {0, 360, {-10, -10}, {10, 10}},
        {10, -30, {std::cos(20 * kPi / 180) * 10, -std::sin(20 * kPi / 180) * 10}, {10, s10}},
        {340, 30, {std::cos(20 * kPi / 180) * 10, -std::sin(20 * kPi / 180) * 10}, {10, s10}},
        {100, 200, {-10, -10}, {10 * std::cos(300 * kPi / 180), 10 * std::sin(100 * kPi / 180)}},
        {30, 0, {10 * std::cos(kPi / 6), 5}, {10 * std::cos(kPi / 6), 5}},
    };
    for (const ArcBoxCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.sweep);
        // An offset centre shows the box follows it.
        const qv2dArc<double> arc(Pt(1, 2), 10, c.start, c.sweep);
        ExpectNearBox(arc.GetBoundingBox(), {c.lo[0] + 1, c.lo[1] + 2}, {c.hi[0] + 1, c.hi[1] + 2});
    }
}

TEST(Arc2d, ReverseRunsTheOtherWay)
{
    // The new start is the old end angle: 10 - 30 = -20, which becomes 340 after adding a full
    // turn, and the sweep changes sign. The built end points are swapped, not built again, so
    // their addresses survive.
    qv2dArc<double> arc(Pt(0, 0), 2, 10, -30);
    const PointPtr start = arc.GetStartPoint();
    const PointPtr end = arc.GetEndPoint();
    const qv2dBoundingBox<double> box = arc.GetBoundingBox();
    arc.Reverse();
    EXPECT_EQ(arc.GetStartAngle(), 340.0);
    EXPECT_EQ(arc.GetSweepAngle(), 30.0);
    EXPECT_EQ(arc.GetStartPoint().GetPointer(), end.GetPointer());
    EXPECT_EQ(arc.GetEndPoint().GetPointer(), start.GetPointer());
    ExpectBox(arc.GetBoundingBox(), {box.m_min.x, box.m_min.y}, {box.m_max.x, box.m_max.y});
    arc.Reverse();
    EXPECT_EQ(arc.GetStartAngle(), 10.0);
    EXPECT_EQ(arc.GetSweepAngle(), -30.0);
    // Beyond 360 one turn is taken off.
    qv2dArc<double> over(Pt(0, 0), 1, 300, 90);
    over.Reverse();
    EXPECT_EQ(over.GetStartAngle(), 30.0);
    EXPECT_EQ(over.GetSweepAngle(), -90.0);
}

// The box of a clockwise arc is found without reversing the arc itself, which
// would round its start angle.
TEST(Arc2d, BoxLeavesAClockwiseArcUntouched)
{
    // Reversing twice would go from 0.1 to 359.8 and back by way of 360.1, and rounding on that
    // path can leave something other than 0.1. Hence the exact comparisons.
    const qv2dArc<double> arc(Pt(0, 0), 1, 0.1, -0.3);
    const PointPtr start = arc.GetStartPoint();
    arc.GetBoundingBox();
    EXPECT_EQ(arc.GetStartAngle(), 0.1);
    EXPECT_EQ(arc.GetSweepAngle(), -0.3);
    EXPECT_EQ(arc.GetStartPoint().GetPointer(), start.GetPointer());
}

TEST(Arc2d, SettersCheckTheirRanges)
{
    // A radius may not be negative, a start angle must lie in 0 to 360 and a sweep in -360 to 360.
    // The limits themselves are allowed, as the calls near the end show.
    qv2dArc<double> arc(Pt(0, 0), 5, 10, 20);
    ExpectPlainError([&] { arc.SetRadius(-1); },
                     "Given value (-1.000000) is less than allowed min value (0.000000)");
    ExpectPlainError([&] { arc.SetStartAngle(361); },
                     "Given value (361.000000) is greater than allowed max value (360.000000)");
    ExpectPlainError([&] { arc.SetSweepAngle(-361); },
                     "Given value (-361.000000) is less than allowed min value (-360.000000)");
    // The call is repeated to read the limits carried by the exception; that it throws has been
    // checked above.
    try
    {
        arc.SetRadius(-1);
    }
    catch (const misc::qvRangeException<double>& e)
    {
        EXPECT_EQ(e.GetMinimum(), 0.0);
        EXPECT_EQ(e.GetMaximum(), 1e308);
    }
    // A refused value must not be stored, so all three properties still have the values from the
    // constructor.
    EXPECT_EQ(arc.GetRadius(), 5.0);
    EXPECT_EQ(arc.GetStartAngle(), 10.0);
    EXPECT_EQ(arc.GetSweepAngle(), 20.0);
    arc.SetStartAngle(360);
    arc.SetSweepAngle(-360);
    EXPECT_EQ(arc.GetStartAngle(), 360.0);
    EXPECT_EQ(arc.GetSweepAngle(), -360.0);
    // The constructor applies the same range checks as the setters.
    ExpectPlainError([] { qv2dArc<double>(Pt(0, 0), 1, -0.5, 0); },
                     "Given value (-0.500000) is less than allowed min value (0.000000)");
}

TEST(Arc2d, SettersDropOnlyTheCachedPointsTheyMove)
{
    qv2dArc<double> arc(Pt(0, 0), 1, 0, 90);
    // Holding both points keeps the old objects alive, so a newly built point cannot reuse their
    // address and the comparisons of addresses are reliable.
    const PointPtr start = arc.GetStartPoint();
    const PointPtr end = arc.GetEndPoint();
    // The sweep moves only the end, so the start object is kept. A changed start angle replaces
    // the start as well. The setters discard built points and never modify them, because others
    // may still hold them.
    arc.SetSweepAngle(180);
    EXPECT_EQ(arc.GetStartPoint().GetPointer(), start.GetPointer());
    EXPECT_NE(arc.GetEndPoint().GetPointer(), end.GetPointer());
    EXPECT_EQ(Coords(*arc.GetEndPoint()), (Xy{-1, 0}));
    ExpectBox(arc.GetBoundingBox(), {-1, 0}, {1, 1});
    arc.SetStartAngle(90);
    EXPECT_NE(arc.GetStartPoint().GetPointer(), start.GetPointer());
    EXPECT_EQ(Coords(*start), (Xy{1, 0})) << "the old point stays as it was";
    // Radius and centre affect both ends. At 90 degrees, radius 2 puts the start at (0,2), and the
    // centre (1,1) then moves it to (1,3). The arc now covers the left half of its circle, from x
    // = -1 to x = 1.
    arc.SetRadius(2);
    EXPECT_EQ(Coords(*arc.GetStartPoint()), (Xy{0, 2}));
    arc.SetCenter(Pt(1, 1));
    EXPECT_EQ(Coords(*arc.GetStartPoint()), (Xy{1, 3}));
    ExpectBox(arc.GetBoundingBox(), {-1, -1}, {1, 3});
}

TEST(Arc2d, SweepZeroIsItsStartPoint)
{
    // With no sweep the end angle equals the start angle, so the box shrinks to the single point
    // at 90 degrees, (0,3).
    const qv2dArc<double> arc(Pt(0, 0), 3, 90, 0);
    EXPECT_EQ(arc.GetLength(), 0.0);
    EXPECT_EQ(Coords(*arc.GetEndPoint()), Coords(*arc.GetStartPoint()));
    ExpectBox(arc.GetBoundingBox(), {0, 3}, {0, 3});
    const qv2dArc<double> none;
    EXPECT_EQ(Coords(*none.GetCenter()), (Xy{0, 0}));
    EXPECT_EQ(none.GetRadius(), 0.0);
}

TEST(Arc2d, CopyOwnsItsCentreAndAssignmentSharesIt)
{
    const PointPtr centre = Pt(0, 0);
    qv2dArc<double> arc(centre, 1, 0, 90);
    // The start is requested before copying, because only a point that has been built can be
    // handed on to the copy.
    const PointPtr start = arc.GetStartPoint();
    const qv2dArc<double> copy(arc);
    EXPECT_NE(copy.GetCenter().GetPointer(), centre.GetPointer());
    EXPECT_EQ(copy.GetStartPoint().GetPointer(), start.GetPointer());
    EXPECT_EQ(copy.GetRadius(), 1.0);
    EXPECT_EQ(copy.GetSweepAngle(), 90.0);

    qv2dArc<double> assigned;
    assigned = arc;
    EXPECT_EQ(assigned.GetCenter().GetPointer(), centre.GetPointer());
    EXPECT_EQ(assigned.GetStartPoint().GetPointer(), start.GetPointer());
    EXPECT_EQ(assigned.GetStartAngle(), 0.0);

    // An arc can be built without a centre. The error comes when something needs the centre:
    // copying, finding an end or computing the box.
    qv2dArc<double> centreless(PointPtr(), 1, 0, 90);
    ExpectPlainError([&] { qv2dArc<double> c(centreless); }, kNull);
    ExpectPlainError([&] { centreless.GetStartPoint(); }, kNull);
    ExpectPlainError([&] { centreless.GetBoundingBox(); }, kNull);
}

// ---------------------------------------------------------------- parabolas

struct ParabolaCase
{
    Xy start;
    Xy end;
    double coefficient;
    double width;
    double height;
    double length;
};

TEST(Parabola2d, CoefficientSizeAndLength)
{
    // The curve from (0,0) to (4,2) is x = y * y, so k is its slope dx/dy at the end, 2 * 1 * 2 =
    // 4, and c is the root of 1 + k * k. The length follows from the closed formula with the
    // height 2 as its leading factor, about 4.6468.
    const double k = 4;
    const double c = std::sqrt(17.0);
    const double exact = 2 * (std::log(c + k) / k + c) / 2;
    // The coefficient is the x difference over the squared y difference: 4 / 4 = 1, and -4 / 4 =
    // -1 when running to the left. With no height that would divide by zero, so 1000 with the sign
    // of the direction stands in and the length is just the width. With no width the coefficient
    // is 0.
    const std::vector<ParabolaCase> cases = {
        {{0, 0}, {4, 2}, 1, 4, 2, exact},  {{0, 0}, {3, 0}, 1000, 3, 0, 3},
        {{0, 0}, {-3, 0}, -1000, 3, 0, 3}, {{0, 0}, {0, 5}, 0, 0, 5, 5},
        {{5, 1}, {1, 3}, -1, 4, 2, exact},
    };
    for (const ParabolaCase& p : cases)
    {
        SCOPED_TRACE(testing::Message() << p.end[0] << "," << p.end[1]);
        const qv2dParabola<double> parabola(Pt(p.start[0], p.start[1]), Pt(p.end[0], p.end[1]));
        EXPECT_EQ(parabola.GetCoefficient(), p.coefficient);
        EXPECT_EQ(parabola.GetWidth(), p.width);
        EXPECT_EQ(parabola.GetHeight(), p.height);
        EXPECT_NEAR(parabola.GetLength(), p.length, 1e-12);
    }
    EXPECT_NEAR(exact, 4.6468, 1e-4);
}

TEST(Parabola2d, SharesItsPointsAndKeepsItsBox)
{
    // The start lies to the right of the end, so the box has to be sorted: its minimum x comes
    // from the end point.
    const PointPtr s = Pt(5, 1);
    const PointPtr e = Pt(1, 3);
    qv2dParabola<double> parabola(s, e);
    EXPECT_EQ(parabola.GetStartPoint().GetPointer(), s.GetPointer());
    EXPECT_EQ(parabola.GetEndPoint().GetPointer(), e.GetPointer());
    ExpectBox(parabola.GetBoundingBox(), {1, 1}, {5, 3});
    parabola.SetEndPoint(Pt(9, -1));
    ExpectBox(parabola.GetBoundingBox(), {5, -1}, {9, 1});
    EXPECT_TRUE(parabola.IsContinuous(0.0));
    ExpectPlainError([&] { parabola.Reverse(); }, "Not implemented");

    const qv2dParabola<double> copy(parabola);
    EXPECT_NE(copy.GetStartPoint().GetPointer(), s.GetPointer());
    // The parabola shares s, so this write reaches it; the copy made before has its own points and
    // still starts at 5.
    s->SetX(100);
    EXPECT_EQ(copy.GetStartPoint()->GetX(), 5.0);
    ExpectBox(copy.GetBoundingBox(), {5, -1}, {9, 1});
    // Here the constructor itself throws for a missing point, whereas a line or an arc accepts one
    // until it is used.
    ExpectPlainError([] { qv2dParabola<double>(PointPtr(), Pt(1, 1)); }, kNull);
}

// ---------------------------------------------------------------- ellipses

TEST(Ellipse2d, BoxEndsAndLength)
{
    // The box extends from the centre by the semi-axes, 1 - 3 to 1 + 3 and 2 - 1 to 2 + 1. A
    // closed curve needs some place to begin, and here both ends are the rightmost point (4,2),
    // built anew for each call, while the centre is the caller's own object.
    const PointPtr centre = Pt(1, 2);
    const qv2dEllipse<double> ellipse(centre, 3, 1);
    ExpectBox(ellipse.GetBoundingBox(), {-2, 1}, {4, 3});
    EXPECT_EQ(Coords(*ellipse.GetStartPoint()), (Xy{4, 2}));
    EXPECT_EQ(Coords(*ellipse.GetEndPoint()), (Xy{4, 2}));
    EXPECT_NE(ellipse.GetStartPoint().GetPointer(), ellipse.GetStartPoint().GetPointer());
    EXPECT_EQ(ellipse.GetCenter().GetPointer(), centre.GetPointer());
    EXPECT_TRUE(ellipse.IsContinuous(0.0));
    // Equal semi-axes make a circle, whose circumference 2 * pi * 2 is known exactly and can check
    // the length.
    EXPECT_NEAR(qv2dEllipse<double>(Pt(0, 0), 2, 2).GetLength(), 4 * kPi, 1e-12);
    // Negative semi-axes still give an ordered box.
    ExpectBox(qv2dEllipse<double>(Pt(0, 0), -2, -1).GetBoundingBox(), {-2, -1}, {2, 1});
}

TEST(Ellipse2d, CopyHasItsOwnCentre)
{
    const PointPtr centre = Pt(1, 2);
    qv2dEllipse<double> ellipse(centre, 3, 1);
    const qv2dEllipse<double> copy(ellipse);
    // The original uses the caller's centre and moves with it. The copy must stay at x = 1.
    centre->SetX(50);
    EXPECT_EQ(copy.GetCenter()->GetX(), 1.0);
    EXPECT_EQ(copy.GetSemiAxisX(), 3.0);
    EXPECT_EQ(copy.GetSemiAxisY(), 1.0);
    ExpectPlainError([&] { ellipse.Reverse(); }, "Not implemented");
}

} // namespace

} // namespace test_geometry_2d_elements
