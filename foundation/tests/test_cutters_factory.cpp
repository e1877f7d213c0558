/*
 * Checks how the factory turns a geometry element and a distance into a cutter: a point gives a
 * circle, a line a rectangle and an arc a strip. The tests pass a heap-held element to Create,
 * then downcast the result to learn its concrete type or probe it with points and cuts. Some call
 * Create several times on the same fixture object, so leftovers from an earlier or failed call
 * would show up.
 */
#include "test_cutters_helpers.h"

#include "foundation/cadcam/qv2dArcStripCutter.h"
#include "foundation/cadcam/qv2dCircleCutter.h"
#include "foundation/cadcam/qv2dCutterFactory.h"
#include "foundation/cadcam/qv2dRectangleCutter.h"
#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/misc/qvRangeException.h"

namespace cutters_test
{
namespace test_cutters_factory
{

using intersect::qv2dArcStripCutter;
using intersect::qv2dCircleCutter;
using intersect::qv2dCutter;
using intersect::qv2dCutterFactory;
using intersect::qv2dRectangleCutter;
using Element = misc::qvAutoPointer<cadcam::qv2dGeometry<double>>;
using CutterPointer = misc::qvAutoPointer<qv2dCutter<double>>;

// Copies the argument to the heap, so a temporary such as the result of MakeLine can be passed on
// in a smart pointer that outlives it.
template <class Geometry> Element Share(const Geometry& geometry)
{
    return Element(new Geometry(geometry));
}

// Supplies a geometry kind for which Create reports "Not implemented".
Element MakePolyLine()
{
    misc::qvAutoPointer<cadcam::qv2dPolyLine<double>> polyline(new cadcam::qv2dPolyLine<double>());
    polyline->AddPoint(qv2dPoint<double>(0, 0));
    polyline->AddPoint(qv2dPoint<double>(1, 0));
    return polyline;
}

class CutterFactoryTest : public ::testing::Test
{
protected:
    qv2dCutterFactory<double> m_factory;
};

TEST_F(CutterFactoryTest, PointGivesCircleAboutACopy)
{
    misc::qvAutoPointer<qv2dPoint<double>> point(new qv2dPoint<double>(1, 1));
    const CutterPointer cutter = m_factory.Create(point, 2.0);
    ASSERT_FALSE(misc::DynamicPointerCast<qv2dCircleCutter<double>>(cutter).IsNull());
    // The test still holds the point after Create. Moving it must not move the cutter, which stays
    // centred on (1,1): (2.9,1) is 1.9 away and inside radius 2, (3.1,1) is 2.1 away and outside.
    point->SetCoordinates(cadcam::qvTPoint2d<double>(50, 50));
    EXPECT_TRUE(cutter->IsInside(qv2dPoint<double>(2.9, 1)));
    EXPECT_FALSE(cutter->IsInside(qv2dPoint<double>(3.1, 1)));
}

TEST_F(CutterFactoryTest, LineGivesRectangle)
{
    const CutterPointer cutter = m_factory.Create(Share(MakeLine(0, 0, 4, 0)), 2.0);
    const auto rectangle = misc::DynamicPointerCast<qv2dRectangleCutter<double>>(cutter);
    ASSERT_FALSE(rectangle.IsNull());
    EXPECT_EQ(2.0, rectangle->GetHalfWidth());
    EXPECT_TRUE(cutter->IsInside(qv2dPoint<double>(2, 1.9)));
    EXPECT_FALSE(cutter->IsInside(qv2dPoint<double>(2, 2.1)));
}

// The distance is taken off and added to the arc's radius: 5 - 2 = 3 for the inner arc and 5 + 2 =
// 7 for the outer one.
TEST_F(CutterFactoryTest, ArcGivesStrip)
{
    const CutterPointer cutter = m_factory.Create(Share(MakeArc(0, 0, 5, 0, 90)), 2.0);
    const auto strip = misc::DynamicPointerCast<qv2dArcStripCutter<double>>(cutter);
    ASSERT_FALSE(strip.IsNull());
    EXPECT_EQ(2.0, strip->GetHalfWidth());
    EXPECT_EQ(3.0, strip->GetInnerArc().GetRadius());
    EXPECT_EQ(7.0, strip->GetOuterArc().GetRadius());
}

TEST_F(CutterFactoryTest, EarlierCutterStaysValidForItsHolder)
{
    const CutterPointer first = m_factory.Create(Share(MakeLine(0, 0, 4, 0)), 1.0);
    const CutterPointer second = m_factory.Create(Share(MakeLine(0, 10, 4, 10)), 1.0);
    ASSERT_NE(first.GetPointer(), second.GetPointer());
    EXPECT_TRUE(first->IsInside(qv2dPoint<double>(2, 0)));
    EXPECT_FALSE(second->IsInside(qv2dPoint<double>(2, 0)));
    // The first rectangle covers -1 < y < 1. The cutting line runs from y = -2 to y = 2, so it
    // crosses at 1/4 and 3/4 of its length, and the middle piece goes.
    const Outcome outcome = Cut(*first, MakeLine(2, -2, 2, 2));
    ExpectValues({0.0, 0.25, 0.75, 1.0}, outcome.kept, 1e-12);
}

TEST_F(CutterFactoryTest, UnsupportedAndFailedElementsKeepTheFactoryUsable)
{
    EXPECT_EQ("0 Not implemented", ExceptionText([&] { m_factory.Create(MakePolyLine(), 1.0); }));
    EXPECT_EQ("0 Accessing QV_NULL pointer",
              ExceptionText([&] { m_factory.Create(Element(), 1.0); }));
    EXPECT_THROW(m_factory.Create(Share(qv2dPoint<double>(0, 0)), -1.0),
                 misc::qvRangeException<double>);
    // After three failing calls the same factory must still build a working cutter.
    const CutterPointer cutter = m_factory.Create(Share(MakeLine(0, 0, 4, 0)), 1.0);
    ASSERT_FALSE(misc::DynamicPointerCast<qv2dRectangleCutter<double>>(cutter).IsNull());
    EXPECT_TRUE(cutter->IsInside(qv2dPoint<double>(2, 0.5)));
}

// The inside test is strict, so with distance 0 not even the centre point or a point on the line
// counts as inside. A line across the flat rectangle therefore survives with state 0.
TEST_F(CutterFactoryTest, ZeroDistanceCutsNothing)
{
    const CutterPointer circle = m_factory.Create(Share(qv2dPoint<double>(1, 1)), 0.0);
    EXPECT_FALSE(circle->IsInside(qv2dPoint<double>(1, 1)));
    const CutterPointer rectangle = m_factory.Create(Share(MakeLine(0, 0, 4, 0)), 0.0);
    EXPECT_FALSE(rectangle->IsInside(qv2dPoint<double>(2, 0)));
    const Outcome across = Cut(*rectangle, MakeLine(2, -1, 2, 1));
    EXPECT_EQ(0, across.state);
}

} // namespace test_cutters_factory
} // namespace cutters_test
