/*
 * Checks contours, polylines, the silhouette extractor and the arc finder of the 2d geometry code,
 * mostly by building small shapes with exactly known coordinates and comparing results. Contours
 * hold shared pointers to elements, so several tests compare object addresses as well as
 * coordinates, to tell sharing from copying. A polyline keeps a list of points beside its list of
 * segments, and ExpectSegmentsInStep is called after edits to confirm that the two still match.
 * The extractor and the finder are visitors: a shape's AcceptVisitor feeds them, and the result is
 * read afterwards from the visitor or from variables bound to it. Failure tests also look at what
 * state an operation leaves behind when it throws.
 */
#include "test_geometry_2d_helpers.h"

#include "foundation/geometry/qv2dArcFinder.h"
#include "foundation/geometry/qv2dContourSilhouetteExtractor.h"
#include "foundation/geometry/qv2dPolyLineCaster.h"

#include <iterator>
#include <utility>

namespace test_geometry_2d_contours
{

namespace
{

using namespace geometry2d_test;
using cadcam::GetMinimalRunLength;
using cadcam::GetSignedArea;

// A place in a polyline's point list, as taken and returned by InsertPoint and RemovePoint. It
// belongs to the list it was taken from, and both methods reject a position from another polyline.
typedef qv2dPolyLine<double>::PointPosition PointPosition;

// Converts the 200 degree arc case to radians for std::cos and std::sin; the arcs themselves are
// given in degrees.
constexpr double kPi = 3.14159265358979323846;

// Each segment i shares the point objects i and i + 1 of the point list.
void ExpectSegmentsInStep(const qv2dPolyLine<double>& polyline)
{
    const auto& points = polyline.GetPoints();
    const auto& segments = polyline.GetElements();
    // n points give n - 1 segments, while an empty polyline has neither. ASSERT stops here on a
    // mismatch, because the loop below advances p once per segment and would otherwise run past
    // the last point.
    ASSERT_EQ(segments.size() + (points.empty() ? 0 : 1), points.size());
    auto p = points.begin();
    for (const ElementPtr& segment : segments)
    {
        // Addresses are compared, not coordinates: a segment ending in an equal but separate point
        // object would stop following its point when that is moved.
        EXPECT_EQ(segment->GetStartPoint().GetPointer(), p->GetPointer());
        ++p;
        EXPECT_EQ(segment->GetEndPoint().GetPointer(), p->GetPointer());
    }
}

// Counts from the first point, so the index must lie between 0 and the point count, the latter
// giving the end position. Positions must be fetched again after an edit if an index is meant,
// since the same index may then name another point.
PointPosition At(const qv2dPolyLine<double>& polyline, int index)
{
    return std::next(polyline.GetPoints().begin(), index);
}

// ---------------------------------------------------------------- contours

TEST(Contour2d, EmptyContour)
{
    qv2dContour<double> contour;
    EXPECT_TRUE(contour.IsEmpty());
    EXPECT_EQ(contour.GetCount(), 0u);
    EXPECT_EQ(contour.GetLength(), 0.0);
    // An empty contour is not continuous at any tolerance tried here, whereas asking whether it is
    // closed is an error and not a plain false.
    EXPECT_FALSE(contour.IsContinuous(1.0));
    ExpectEmptyBox(contour.GetBoundingBox());
    ExpectError([&] { contour.GetStartPoint(); }, true, 2229, kUnknown);
    ExpectError([&] { contour.GetEndPoint(); }, true, 2229, kUnknown);
    ExpectError([&] { contour.IsClosed(); }, true, 2190,
                "Unable to check if empty contour is closed or not");
    // Reversing nothing is allowed and must not throw, unlike asking for the ends.
    contour.Reverse();
    EXPECT_TRUE(contour.IsEmpty());
}

TEST(Contour2d, CopiesShareTheElements)
{
    qv2dContour<double> contour;
    const ElementPtr line = Line({0, 0}, {1, 0});
    contour.PushBack(line);
    // The arc has centre (1, 1), radius 1, start 270 degrees and sweep 90, so it runs from (1, 0),
    // where the line ends, to (2, 1), which is the end point expected below.
    contour.PushBack(Arc({1, 1}, 1, 270, 90));
    const qv2dContour<double> copy(contour);
    EXPECT_EQ(copy.GetElements().front().GetPointer(), line.GetPointer());
    qv2dContour<double> assigned;
    // The target starts with an element of its own, so a count of 2 after the assignment shows
    // that the old content is replaced; appending would give 3.
    assigned.PushBack(Line({5, 5}, {6, 6}));
    assigned = contour;
    EXPECT_EQ(assigned.GetCount(), 2u);
    EXPECT_EQ(assigned.GetElements().front().GetPointer(), line.GetPointer());
    EXPECT_EQ(Coords(*copy.GetStartPoint()), (Xy{0, 0}));
    EXPECT_EQ(Coords(*copy.GetEndPoint()), (Xy{2, 1}));
}

// One tolerance and the answer expected for a fixed gap of 0.5 between two lines.
struct GapCase
{
    double tolerance;
    bool continuous;
};

TEST(Contour2d, ContinuityWithinTheTolerance)
{
    // The gap runs from x = 1 to x = 1.5. Both values and 0.5 are exact in binary, so the case of
    // tolerance 0.5 really tests equality and not rounding.
    qv2dContour<double> contour;
    contour.PushBack(Line({0, 0}, {1, 0}));
    contour.PushBack(Line({1.5, 0}, {2, 0}));
    // A gap equal to the tolerance fails; tolerance 0 compares coordinates.
    for (const GapCase& c : std::vector<GapCase>{{0, false}, {1, true}, {0.5, false}, {0.6, true}})
        EXPECT_EQ(contour.IsContinuous(c.tolerance), c.continuous) << c.tolerance;

    qv2dContour<double> joined;
    joined.PushBack(Line({0, 0}, {1, 0}));
    joined.PushBack(Line({1, 0}, {1, 1}));
    EXPECT_TRUE(joined.IsContinuous(0.0)) << "equal coordinates, different point objects";

    // The point lies exactly on the end of the last line, so distance cannot be the reason for the
    // false result, even with a tolerance of 1.
    joined.PushBack(ElementPtr(new qv2dPoint<double>(1, 1)));
    EXPECT_FALSE(joined.IsContinuous(1.0)) << "a point element is never continuous";
}

TEST(Contour2d, ClosedWhenTheEndsAreEqual)
{
    // The arc's ends at 90 and -90 degrees are exact, so the joints are too.
    qv2dContour<double> contour;
    contour.PushBack(Line({0, 2}, {2, 2}));
    // Starting at 90 degrees and sweeping -180 goes clockwise round (2, 1), from (2, 2) to (2, 0).
    contour.PushBack(Arc({2, 1}, 1, 90, -180));
    contour.PushBack(Line({2, 0}, {0, 0}));
    EXPECT_TRUE(contour.IsContinuous(0.0));
    EXPECT_FALSE(contour.IsClosed());
    contour.PushBack(Line({0, 0}, {0, 2}));
    EXPECT_TRUE(contour.IsClosed());
    // Doubles just above 2 are about 4.4e-16 apart, so 2 + 1e-15 is a different number from 2.
    // IsClosed takes no tolerance, and this tiny difference is enough to make the contour open.
    contour.PushBack(Line({0, 2}, {0, 2 + 1e-15}));
    EXPECT_FALSE(contour.IsClosed());
}

TEST(Contour2d, CachesKnowNothingOfChangesFromOutside)
{
    const PointPtr end = Pt(3, 4);
    qv2dContour<double> contour;
    contour.PushBack(Line(Pt(0, 0), end));
    // Reading both values here fills the caches. Without these reads the later ones would be first
    // computations and would already see the moved point.
    EXPECT_EQ(contour.GetLength(), 5.0);
    ExpectBox(contour.GetBoundingBox(), {0, 0}, {3, 4});
    // The line holds this very point object, so its true length is now 10, but the contour is not
    // told and keeps answering 5.
    end->SetCoordinates(cadcam::qvTPoint2d<double>(6, 8));
    EXPECT_EQ(contour.GetLength(), 5.0);
    ExpectBox(contour.GetBoundingBox(), {0, 0}, {3, 4});
    // An operation of the contour invalidates both.
    contour.PushBack(Line({6, 8}, {6, 9}));
    // 11 is 10 for the moved first line plus 1 for the new one. Adding the new length to the stale
    // 5 would give 6, so the whole sum has to be computed afresh.
    EXPECT_EQ(contour.GetLength(), 11.0);
    ExpectBox(contour.GetBoundingBox(), {0, 0}, {6, 9});
}

TEST(Contour2d, EmptyElementPointersAreRefused)
{
    qv2dContour<double> contour;
    contour.PushBack(Line({0, 0}, {1, 0}));
    // PushBack takes the empty pointer without complaint; the error comes later, from the
    // operations that walk the elements.
    contour.PushBack(ElementPtr());
    ExpectPlainError([&] { contour.GetLength(); }, kNull);
    ExpectPlainError([&] { contour.GetBoundingBox(); }, kNull);
    ExpectPlainError([&] { contour.IsContinuous(0.0); }, kNull);
    ExpectPlainError([&] { contour.Reverse(); }, kNull);
}

TEST(Contour2d, ReverseTurnsOrderAndElements)
{
    const ElementPtr a = Line({0, 0}, {1, 0});
    const ElementPtr b = Arc({1, 1}, 1, 270, 90);
    qv2dContour<double> contour;
    contour.PushBack(a);
    contour.PushBack(b);
    // A second contour holding the same line object, used further down to show that Reverse
    // changes elements in place and not private copies.
    qv2dContour<double> other;
    other.PushBack(a);
    contour.Reverse();
    EXPECT_EQ(contour.GetElements().front().GetPointer(), b.GetPointer());
    // Indexed by element, then 0 for start or 1 for end, then 0 for x or 1 for y. The arc now
    // comes first and runs from (2, 1) to (1, 0). Its ends are compared with a tolerance because
    // they come from angles, while the line's ends are stored coordinates and compare exactly.
    const auto ends = EndsOf(contour);
    EXPECT_NEAR(ends[0][0][0], 2, 1e-15);
    EXPECT_NEAR(ends[0][0][1], 1, 1e-15);
    EXPECT_NEAR(ends[0][1][0], 1, 1e-15);
    EXPECT_NEAR(ends[0][1][1], 0, 1e-15);
    EXPECT_EQ(ends[1], (std::array<Xy, 2>{Xy{1, 0}, Xy{0, 0}}));
    EXPECT_TRUE(contour.IsContinuous(1e-12));
    // The shared line is reversed for its other holder too.
    EXPECT_EQ(Coords(*other.GetStartPoint()), (Xy{1, 0}));

    // A point cannot reverse; the order has already changed then.
    qv2dContour<double> withPoint;
    const ElementPtr point(new qv2dPoint<double>(5, 5));
    withPoint.PushBack(a);
    withPoint.PushBack(point);
    ExpectPlainError([&] { withPoint.Reverse(); }, "Not implemented");
    // The point was pushed second, so finding it in front shows that the failed Reverse does not
    // restore the old order. A caller that catches the error holds a changed contour.
    EXPECT_EQ(withPoint.GetElements().front().GetPointer(), point.GetPointer());
}

TEST(Contour2d, InsertEraseAndRotate)
{
    std::vector<ElementPtr> e;
    for (int i = 0; i < 4; ++i)
        e.push_back(Line({double(i), 0}, {double(i + 1), 0}));
    qv2dContour<double> contour;
    contour.PushBack(e[0]);
    contour.PushBack(e[2]);
    // Insert places the element before the given position and returns the position of the new
    // element, so e[1] lands between e[0] and e[2]. Giving the end position appends.
    const auto inserted = contour.Insert(std::next(contour.GetElements().begin()), e[1]);
    EXPECT_EQ(inserted->GetPointer(), e[1].GetPointer());
    contour.Insert(contour.GetElements().end(), e[3]);
    EXPECT_EQ(contour.GetLength(), 4.0);

    // Rotating to the third of A, B, C, D gives C, D, A, B.
    contour.SetStartElement(std::next(contour.GetElements().begin(), 2));
    std::vector<const qv2dGeometry<double>*> order;
    for (const ElementPtr& element : contour.GetElements())
        order.push_back(element.GetPointer());
    EXPECT_EQ(order,
              (std::vector<const qv2dGeometry<double>*>{e[2].GetPointer(), e[3].GetPointer(),
                                                        e[0].GetPointer(), e[1].GetPointer()}));
    // Choosing the element that is already first leaves the order as it is.
    contour.SetStartElement(contour.GetElements().begin());
    EXPECT_EQ(contour.GetElements().front().GetPointer(), e[2].GetPointer());

    // Erase returns the position after the removed element: e[2] goes, e[3] follows.
    const auto next = contour.Erase(contour.GetElements().begin());
    EXPECT_EQ(next->GetPointer(), e[3].GetPointer());
    EXPECT_EQ(contour.GetLength(), 3.0);
    // Erasing at the end position removes nothing and returns the first position, unlike
    // std::list, where erasing end() is undefined.
    EXPECT_EQ(contour.Erase(contour.GetElements().end()), contour.GetElements().begin());
    EXPECT_EQ(contour.GetCount(), 3u);
    contour.Clear();
    EXPECT_TRUE(contour.IsEmpty());
    EXPECT_EQ(contour.GetLength(), 0.0);
}

TEST(Contour2d, SpliceMovesAllElements)
{
    qv2dContour<double> target;
    target.PushBack(Line({0, 0}, {1, 0}));
    // Reading the length first caches 1. The 4 expected after the splice (1 + 2 + 1) therefore
    // also shows that SpliceBack drops the cached value.
    EXPECT_EQ(target.GetLength(), 1.0);
    qv2dContour<double> source;
    source.PushBack(Line({1, 0}, {1, 2}));
    source.PushBack(Line({1, 2}, {0, 2}));
    // The elements move over and the source is left empty, in contrast to copying, where both
    // contours share them.
    target.SpliceBack(source);
    EXPECT_TRUE(source.IsEmpty());
    EXPECT_EQ(target.GetCount(), 3u);
    EXPECT_EQ(target.GetLength(), 4.0);
    EXPECT_EQ(Coords(*target.GetEndPoint()), (Xy{0, 2}));
}

TEST(ClosedContour2d, IsAContourWithItsOwnDispatch)
{
    qv2dContour<double> contour;
    const ElementPtr line = Line({0, 0}, {1, 0});
    contour.PushBack(line);
    contour.PushBack(Line({1, 0}, {0, 0}));
    // Built from a plain contour, the closed contour shares its element objects, as a copy would.
    qv2dClosedContour<double> closed(contour);
    EXPECT_EQ(closed.GetElements().front().GetPointer(), line.GetPointer());
    EXPECT_TRUE(closed.IsClosed());
    EXPECT_EQ(closed.GetLength(), 2.0);
    RecordingVisitor visitor;
    // The first call goes through a const reference to the base class and the second through the
    // non-const object. They must reach different visitor slots, so both overloads of
    // AcceptVisitor have to be overridden for closed contours.
    static_cast<const qv2dGeometry<double>&>(closed).AcceptVisitor(visitor);
    closed.AcceptVisitor(visitor);
    EXPECT_EQ(visitor.slots, (std::vector<int>{4, 5}));
}

// ---------------------------------------------------------------- polylines

TEST(PolyLine2d, AddPointDropsNearDuplicatesAndSharesPoints)
{
    qv2dPolyLine<double> polyline;
    const PointPtr a = Pt(0, 0);
    const PointPtr b = Pt(1, 0);
    polyline.AddPoint(a);
    polyline.AddPoint(b);
    // Only 1e-13 away from the last point, so it is dropped: no point and no zero-like segment is
    // added, and b stays the end point.
    polyline.AddPoint(Pt(1, 0.0000000000001));
    EXPECT_EQ(polyline.GetPointCount(), 2u);
    EXPECT_EQ(polyline.GetCount(), 1u);
    EXPECT_EQ(polyline.GetLength(), 1.0);
    ExpectSegmentsInStep(polyline);
    EXPECT_EQ(polyline.GetStartPoint().GetPointer(), a.GetPointer());
    EXPECT_EQ(polyline.GetEndPoint().GetPointer(), b.GetPointer());
    // Exactly the duplicate distance is kept; AppendPoint keeps anything.
    polyline.AddPoint(Pt(1, 1e-12));
    polyline.AppendPoint(Pt(1, 1e-12));
    EXPECT_EQ(polyline.GetPointCount(), 4u);
    ExpectSegmentsInStep(polyline);
    ExpectPlainError([&] { polyline.AddPoint(PointPtr()); }, kNull);
}

TEST(PolyLine2d, LengthAndBoxFollowTheEdits)
{
    qv2dPolyLine<double> polyline = PolyLineOf({{0, 0}, {3, 4}});
    EXPECT_EQ(polyline.GetLength(), 5.0);
    ExpectBox(polyline.GetBoundingBox(), {0, 0}, {3, 4});
    polyline.AddPoint(qv2dPoint<double>(3, -1));
    // Two segments of length 5 each: (0, 0) to (3, 4), then straight down to (3, -1).
    EXPECT_EQ(polyline.GetLength(), 10.0);
    // The qualified name selects the function of the geometry base class, which has to give the
    // same box as the polyline's own.
    ExpectBox(polyline.qv2dGeometry<double>::GetBoundingBox(), {0, -1}, {3, 4});
    // With (3, 4) gone, one segment joins (0, 0) to (3, -1). The box must shrink from a top of 4
    // to 0, so extending the old box is not enough after a removal.
    polyline.RemovePoint(At(polyline, 1));
    ExpectBox(polyline.GetBoundingBox(), {0, -1}, {3, 0});
    EXPECT_NEAR(polyline.GetLength(), std::sqrt(10.0), 1e-15);
}

TEST(PolyLine2d, EmptyPolyline)
{
    qv2dPolyLine<double> polyline;
    EXPECT_TRUE(polyline.IsEmpty());
    ExpectEmptyBox(polyline.GetBoundingBox());
    ExpectError([&] { polyline.GetStartPoint(); }, true, 2230, kUnknown);
    ExpectError([&] { polyline.GetEndPoint(); }, true, 2230, kUnknown);
    ExpectError([&] { polyline.IsClosed(); }, true, 2190,
                "Unable to check if empty contour is closed or not");
    // One point makes the polyline non-empty and trivially continuous, but there is no segment
    // yet, so IsClosed still throws the error for an empty contour.
    polyline.AddPoint(qv2dPoint<double>(1, 1));
    EXPECT_FALSE(polyline.IsEmpty());
    EXPECT_TRUE(polyline.IsContinuous(0.0));
    ExpectError([&] { polyline.IsClosed(); }, true, 2190,
                "Unable to check if empty contour is closed or not");
}

TEST(PolyLine2d, SignedArea)
{
    // A unit square walked counterclockwise has area +1; the same points in reverse order give -1.
    // The first point is repeated at the end because the area requires a closed polyline.
    const std::vector<Xy> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    const qv2dPolyLine<double> ccw = PolyLineOf(square);
    EXPECT_TRUE(ccw.IsClosed());
    EXPECT_EQ(GetSignedArea(ccw), 1.0);
    const qv2dPolyLine<double> cw = PolyLineOf(std::vector<Xy>(square.rbegin(), square.rend()));
    EXPECT_EQ(GetSignedArea(cw), -1.0);
    // A single point has area 0 without an error, although IsClosed itself throws for a polyline
    // that has no segment.
    EXPECT_EQ(GetSignedArea(PolyLineOf({{3, 3}})), 0.0);
    ExpectError(
        [] {
            GetSignedArea(PolyLineOf({{0, 0}, {1, 0}, {1, 1}}));
        },
        true, 2192, "Can't calculate area of unclosed polyline.");
    ExpectError([] { GetSignedArea(qv2dPolyLine<double>()); }, true, 2190,
                "Unable to check if empty contour is closed or not");
}

// Points as entered, and the points expected once Close has run.
struct CloseCase
{
    std::vector<Xy> points;
    std::vector<Xy> closed;
};

TEST(PolyLine2d, CloseEndsWhereItStarts)
{
    // Three ways to arrive at the same triangle: an open end gets the start point added, an end
    // 1e-13 away from the start is replaced by the exact start coordinates, and an end that
    // already matches gains no further point.
    const std::vector<CloseCase> cases = {
        {{{0, 0}, {1, 0}, {1, 1}}, {{0, 0}, {1, 0}, {1, 1}, {0, 0}}},
        {{{0, 0}, {1, 0}, {1, 1}, {0.0000000000001, 0}}, {{0, 0}, {1, 0}, {1, 1}, {0, 0}}},
        {{{0, 0}, {1, 0}, {1, 1}, {0, 0}}, {{0, 0}, {1, 0}, {1, 1}, {0, 0}}},
    };
    for (const CloseCase& c : cases)
    {
        SCOPED_TRACE(c.points.size());
        qv2dPolyLine<double> polyline;
        // AppendPoint stores points without the duplicate check of AddPoint, so Close receives
        // exactly the list of the case.
        for (const Xy& p : c.points)
            polyline.AppendPoint(Pt(p[0], p[1]));
        polyline.Close();
        EXPECT_EQ(PointsOf(polyline), c.closed);
        ExpectSegmentsInStep(polyline);
        EXPECT_TRUE(polyline.IsClosed());
        // The closing point is a copy, not the first point object.
        EXPECT_NE(polyline.GetPoints().back().GetPointer(),
                  polyline.GetPoints().front().GetPointer());
    }
}

TEST(PolyLine2d, CloseRefusesTooFewPoints)
{
    const std::string text = "Can't close this polyline";
    qv2dPolyLine<double> single = PolyLineOf({{0, 0}});
    ExpectError([&] { single.Close(); }, true, 2216, text);
    // The near-duplicate end is removed before the failure and stays removed.
    qv2dPolyLine<double> pair;
    pair.AppendPoint(Pt(0, 0));
    pair.AppendPoint(Pt(1e-13, 0));
    ExpectError([&] { pair.Close(); }, true, 2216, text);
    EXPECT_EQ(PointsOf(pair), (std::vector<Xy>{{0, 0}}));
}

TEST(PolyLine2d, InsertPoint)
{
    qv2dPolyLine<double> polyline = PolyLineOf({{0, 0}, {1, 0}, {1, 1}});
    const PointPtr middle = Pt(0.5, 0);
    // The new point goes before the given position. The segment (0, 0) to (1, 0) is replaced by
    // two that meet at the new point object, and the total length stays 2.
    const PointPosition inserted = polyline.InsertPoint(middle, At(polyline, 1));
    EXPECT_EQ(inserted->GetPointer(), middle.GetPointer());
    EXPECT_EQ(PointsOf(polyline), (std::vector<Xy>{{0, 0}, {0.5, 0}, {1, 0}, {1, 1}}));
    EXPECT_EQ(EndsOf(polyline),
              (std::vector<std::array<Xy, 2>>{
                  {Xy{0, 0}, Xy{0.5, 0}}, {Xy{0.5, 0}, Xy{1, 0}}, {Xy{1, 0}, Xy{1, 1}}}));
    ExpectSegmentsInStep(polyline);
    EXPECT_EQ(polyline.GetLength(), 2.0);

    // At the front, at the end, and beside a near duplicate.
    const PointPosition front = polyline.InsertPoint(Pt(-1, 0), polyline.GetPoints().begin());
    EXPECT_EQ(front, polyline.GetPoints().begin());
    polyline.InsertPoint(Pt(2, 2), polyline.GetPoints().end());
    EXPECT_EQ(PointsOf(polyline),
              (std::vector<Xy>{{-1, 0}, {0, 0}, {0.5, 0}, {1, 0}, {1, 1}, {2, 2}}));
    ExpectSegmentsInStep(polyline);
    ExpectBox(polyline.GetBoundingBox(), {-1, 0}, {2, 2});
    // A point too close to a neighbour is not inserted, and the position of that neighbour is
    // returned. Index 3 is (1, 0): the first point is next to (0.5, 0) before it, giving index 2,
    // and the second is next to (1, 0) itself, giving index 3. The count therefore stays 6.
    const PointPosition nearPrevious = polyline.InsertPoint(Pt(0.5 + 1e-13, 0), At(polyline, 3));
    EXPECT_EQ(nearPrevious, At(polyline, 2));
    const PointPosition nearNext = polyline.InsertPoint(Pt(1, 1e-13), At(polyline, 3));
    EXPECT_EQ(nearNext, At(polyline, 3));
    const PointPosition nearFront =
        polyline.InsertPoint(Pt(-1, 1e-13), polyline.GetPoints().begin());
    EXPECT_EQ(nearFront, polyline.GetPoints().begin());
    EXPECT_EQ(polyline.GetPointCount(), 6u);

    qv2dPolyLine<double> empty;
    empty.InsertPoint(Pt(4, 4), empty.GetPoints().begin());
    EXPECT_EQ(PointsOf(empty), (std::vector<Xy>{{4, 4}}));
    ExpectBox(empty.GetBoundingBox(), {4, 4}, {4, 4});
}

// A vertex visited twice (a figure eight): the segment replaced is the one
// that starts at the point object before the position, not the first segment
// that starts at its coordinates.
TEST(PolyLine2d, InsertPointBesideARepeatedVertex)
{
    qv2dPolyLine<double> polyline =
        PolyLineOf({{0, 0}, {1, 1}, {2, 0}, {2, 2}, {1, 1}, {0, 2}, {0, 0}});
    // (1, 1) occurs at index 1 and again at index 4. Index 5 is (0, 2), so the segment to split is
    // (1, 1) to (0, 2). A search by coordinates would hit (1, 1) to (2, 0) instead and put the
    // segments out of step.
    polyline.InsertPoint(Pt(0.5, 1.5), At(polyline, 5));
    EXPECT_EQ(
        PointsOf(polyline),
        (std::vector<Xy>{{0, 0}, {1, 1}, {2, 0}, {2, 2}, {1, 1}, {0.5, 1.5}, {0, 2}, {0, 0}}));
    ExpectSegmentsInStep(polyline);
    EXPECT_TRUE(polyline.IsClosed());
}

TEST(PolyLine2d, InsertPointRefusesAForeignPosition)
{
    qv2dPolyLine<double> polyline = PolyLineOf({{0, 0}, {1, 0}, {1, 1}});
    const qv2dPolyLine<double> other = PolyLineOf({{5, 5}, {6, 6}, {7, 7}});
    // Index 1 is valid in the other polyline, but the position belongs to that list. The request
    // is refused before anything changes, as the two checks below confirm.
    ExpectPlainError([&] { polyline.InsertPoint(Pt(3, 3), At(other, 1)); },
                     "Unable to find suitable list position");
    EXPECT_EQ(polyline.GetPointCount(), 3u);
    ExpectSegmentsInStep(polyline);
}

TEST(PolyLine2d, RemovePoint)
{
    qv2dPolyLine<double> polyline = PolyLineOf({{0, 0}, {1, 0}, {1, 1}});
    // Removing an inner point merges its two segments into one that joins its neighbours. The
    // returned position is that of the next point, (1, 1), which has moved down to index 1.
    const PointPosition following = polyline.RemovePoint(At(polyline, 1));
    EXPECT_EQ(following, At(polyline, 1));
    EXPECT_EQ(EndsOf(polyline), (std::vector<std::array<Xy, 2>>{{Xy{0, 0}, Xy{1, 1}}}));
    ExpectSegmentsInStep(polyline);

    qv2dPolyLine<double> chain = PolyLineOf({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    // Removing an end point drops the segment attached to it and joins nothing. For the last point
    // the returned position is the end of the list.
    chain.RemovePoint(chain.GetPoints().begin());
    EXPECT_EQ(PointsOf(chain), (std::vector<Xy>{{1, 0}, {2, 0}, {3, 0}}));
    ExpectSegmentsInStep(chain);
    EXPECT_EQ(chain.RemovePoint(At(chain, 2)), chain.GetPoints().end());
    EXPECT_EQ(PointsOf(chain), (std::vector<Xy>{{1, 0}, {2, 0}}));
    ExpectSegmentsInStep(chain);
    EXPECT_EQ(chain.GetLength(), 1.0);

    // Removing the only point leaves the box at the origin.
    qv2dPolyLine<double> single = PolyLineOf({{5, 5}});
    single.RemovePoint(single.GetPoints().begin());
    EXPECT_TRUE(single.IsEmpty());
    ExpectBox(single.GetBoundingBox(), {0, 0}, {0, 0});

    const std::string bad = "PolyLine::RemovePoint(). Bad Argument.";
    const qv2dPolyLine<double> other = PolyLineOf({{0, 0}, {1, 1}});
    ExpectPlainError([&] { polyline.RemovePoint(At(other, 1)); }, bad);
    ExpectPlainError([&] { polyline.RemovePoint(polyline.GetPoints().end()); }, bad);
    // The polyline is empty by now, so its first position equals its end position and names no
    // point.
    ExpectPlainError([&] { single.RemovePoint(single.GetPoints().begin()); }, bad);
    EXPECT_EQ(polyline.GetPointCount(), 2u);
}

TEST(PolyLine2d, ReverseAndSharedSegments)
{
    qv2dPolyLine<double> polyline = PolyLineOf({{0, 0}, {1, 0}, {1, 1}});
    qv2dPolyLine<double> copy(polyline);
    EXPECT_EQ(copy.GetPoints().front().GetPointer(), polyline.GetPoints().front().GetPointer());
    copy.Reverse();
    EXPECT_EQ(PointsOf(copy), (std::vector<Xy>{{1, 1}, {1, 0}, {0, 0}}));
    ExpectSegmentsInStep(copy);
    // The source shares the segment objects, which are now reversed for it too.
    EXPECT_EQ(Coords(*polyline.GetElements().front()->GetStartPoint()), (Xy{1, 0}));
    // Each polyline has its own list order even though the objects are shared. After reversing a
    // copy, the source still lists (0, 0) first while its first segment starts at (1, 0).
    // CopyPoints, unlike copy construction, creates separate point objects.
    EXPECT_EQ(PointsOf(polyline), (std::vector<Xy>{{0, 0}, {1, 0}, {1, 1}}));
}

TEST(PolyLine2d, PushBackThroughTheCaster)
{
    qv2dPolyLine<double> polyline;
    const PointPtr point = Pt(0, 0);
    // A point pushed as an element is taken over as the same object, not copied.
    polyline.PushBack(point);
    EXPECT_EQ(polyline.GetStartPoint().GetPointer(), point.GetPointer());
    // A line adds its shared points; its start is dropped as a near duplicate.
    const PointPtr end = Pt(1, 0);
    polyline.PushBack(Line(Pt(1e-13, 0), end));
    EXPECT_EQ(PointsOf(polyline), (std::vector<Xy>{{0, 0}, {1, 0}}));
    EXPECT_EQ(polyline.GetEndPoint().GetPointer(), end.GetPointer());
    // The start of the pushed polyline equals the current end (1, 0) and is dropped; its point (2,
    // 2) is added as a shared object. That makes three points in total.
    qv2dPolyLine<double>* other = new qv2dPolyLine<double>(PolyLineOf({{1, 0}, {2, 2}}));
    const ElementPtr otherPtr(other);
    polyline.PushBack(otherPtr);
    EXPECT_EQ(polyline.GetEndPoint().GetPointer(), other->GetEndPoint().GetPointer());
    ExpectSegmentsInStep(polyline);

    // Refusal depends on the kind of element and not on its content: even contours with no
    // elements are turned away. Each kind has its own message.
    const std::vector<std::pair<ElementPtr, std::string>> refused = {
        {ElementPtr(new qv2dContour<double>()), "Can't add a contour to polyline."},
        {ElementPtr(new qv2dClosedContour<double>()), "Can't add a contour to polyline."},
        {Arc({0, 0}, 1, 0, 90), "Can't add an arc to polyline. Consider polygonizing."},
        {ElementPtr(new qv2dParabola<double>(Pt(0, 0), Pt(1, 1))),
         "Can't add a parabola to polyline. Consider polygonizing."},
        {ElementPtr(new qv2dEllipse<double>(Pt(0, 0), 1, 1)),
         "Can't add a Ellipse to polyline. Consider polygonizing."},
        {ElementPtr(new TestSpline()), "Can't add a spline to polyline. Consider polygonizing."},
        {ElementPtr(new TestCurve()), "Not implemented yet"},
    };
    for (const auto& r : refused)
        ExpectPlainError([&] { polyline.PushBack(r.first); }, r.second);
    const ElementPtr dummy;
    // Calls the caster directly with a reference typed as the base class, which selects its
    // general overload. A point arriving through AcceptVisitor is accepted, as shown above.
    cadcam::qv2dPolyLineCaster<double> caster(polyline, dummy);
    ExpectPlainError([&] { caster.Visit(static_cast<const qv2dGeometry<double>&>(*point)); },
                     "Couldn't add 2d geometry to polyline");
    // Still (0, 0), (1, 0) and (2, 2): none of the refused elements left a point behind.
    EXPECT_EQ(polyline.GetPointCount(), 3u);
    // Segments follow from the points, so editing the segment list alone would put the two lists
    // out of step. Both inherited editing functions throw instead.
    ExpectPlainError(
        [&] {
            polyline.Insert(polyline.GetElements().begin(), Line({0, 0}, {1, 1}));
        },
        "PolyLine::Insert(). Usupported.");
    ExpectPlainError([&] { polyline.Remove(polyline.GetElements().begin()); },
                     "PolyLine::Remove(). Usupported.");
}

TEST(PolyLine2d, PushBackOfItselfAppendsItsPointsOnce)
{
    qv2dPolyLine<double>* polyline = new qv2dPolyLine<double>(PolyLineOf({{0, 0}, {1, 0}, {1, 1}}));
    const ElementPtr self(polyline);
    // The list being read is also the one that grows, so the walk has to stop at the points
    // present at the start. Three points become six, with a new segment from (1, 1) back to (0, 0)
    // where the two runs meet.
    polyline->PushBack(self);
    EXPECT_EQ(PointsOf(*polyline),
              (std::vector<Xy>{{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 0}, {1, 1}}));
    ExpectSegmentsInStep(*polyline);
}

TEST(PolyLine2d, SegmentIteration)
{
    // Without at least two points there is no segment, so the begin and end iterators must be
    // equal for one point as well as for none.
    const qv2dPolyLine<double> one = PolyLineOf({{1, 1}});
    EXPECT_TRUE(one.SegmentsBegin() == one.SegmentsEnd());
    const qv2dPolyLine<double> none;
    EXPECT_TRUE(none.SegmentsBegin() == none.SegmentsEnd());

    const qv2dPolyLine<double> polyline = PolyLineOf({{0, 0}, {1, 0}, {1, 1}});
    std::vector<std::array<Xy, 2>> seen;
    for (auto it = polyline.SegmentsBegin(); it != polyline.SegmentsEnd(); it++)
    {
        const qvAutoPointer<qv2dLine<double>> segment = *it;
        EXPECT_EQ(segment.GetPointer(), (*it).GetPointer()) << "cached until the iterator moves";
        // The iterator builds its own line objects, so changing the ends of one does not replace
        // the ends of a stored segment.
        for (const ElementPtr& element : polyline.GetElements())
            EXPECT_NE(static_cast<const qv2dGeometry<double>*>(segment.GetPointer()),
                      element.GetPointer());
        // The new lines share the polyline's point objects.
        EXPECT_EQ(segment->GetStartPoint().GetPointer(),
                  At(polyline, int(seen.size()))->GetPointer());
        // seen.size() serves as the index of the current segment in the check above, so this must
        // stay the last statement of the loop.
        seen.push_back({Coords(*segment->GetStartPoint()), Coords(*segment->GetEndPoint())});
    }
    EXPECT_EQ(seen, (std::vector<std::array<Xy, 2>>{{Xy{0, 0}, Xy{1, 0}}, {Xy{1, 0}, Xy{1, 1}}}));

    // One step back from the end is the last segment.
    auto last = polyline.SegmentsEnd();
    --last;
    EXPECT_EQ(Coords(*(*last)->GetStartPoint()), (Xy{1, 0}));
    // There is no segment at the end position.
    ExpectPlainError([&] { *polyline.SegmentsEnd(); }, kNull);
}

TEST(PolyLine2d, CopyPointsMakesNewPoints)
{
    const qv2dPolyLine<double> source = PolyLineOf({{0, 0}, {2, 0}, {2, 3}});
    qv2dPolyLine<double> target = PolyLineOf({{9, 9}, {8, 8}});
    target.CopyPoints(source);
    EXPECT_EQ(PointsOf(target), PointsOf(source));
    EXPECT_NE(target.GetPoints().front().GetPointer(), source.GetPoints().front().GetPointer());
    ExpectSegmentsInStep(target);
    ExpectBox(target.GetBoundingBox(), {0, 0}, {2, 3});
    // Copying a polyline onto itself must keep its points. Clearing the target before reading the
    // source would leave nothing to copy.
    target.CopyPoints(target);
    EXPECT_EQ(PointsOf(target), PointsOf(source));
}

TEST(PolyLine2d, ClearAndConstructionFromAContour)
{
    qv2dPolyLine<double> polyline = PolyLineOf({{0, 0}, {2, 2}});
    ExpectBox(polyline.GetBoundingBox(), {0, 0}, {2, 2});
    polyline.Clear();
    EXPECT_TRUE(polyline.IsEmpty());
    EXPECT_EQ(polyline.GetCount(), 0u);
    // The stored box stays until the polyline is refilled.
    ExpectBox(polyline.GetBoundingBox(), {0, 0}, {2, 2});
    polyline.AddPoint(qv2dPoint<double>(5, 5));
    // The box starts afresh from the new point. Extending the stored one would give (0, 0) to (5,
    // 5).
    ExpectBox(polyline.GetBoundingBox(), {5, 5}, {5, 5});

    qv2dContour<double> contour;
    const PointPtr joint = Pt(1, 0);
    contour.PushBack(Line(Pt(0, 0), joint));
    contour.PushBack(Line(joint, Pt(1, 1)));
    // The two lines supply four ends, but the second line starts at the joint already stored, so
    // that end is dropped and three points remain, the joint being the same object as in the
    // contour.
    const qv2dPolyLine<double> fromContour(contour);
    EXPECT_EQ(PointsOf(fromContour), (std::vector<Xy>{{0, 0}, {1, 0}, {1, 1}}));
    EXPECT_EQ(std::next(fromContour.GetPoints().begin())->GetPointer(), joint.GetPointer());
    ExpectSegmentsInStep(fromContour);
}

// ---------------------------------------------------------------- silhouette

typedef std::vector<std::pair<double, double>> Intervals;

// Intervals in the order they are handed over, and the run length expected for them.
struct RunCase
{
    Intervals intervals;
    double run;
};

TEST(Silhouette2d, MinimalRunLength)
{
    // In the third case the run reaches from 0 to 8, gap included. In the fourth, 1 lies inside 0
    // to 5, so a new run from 1 to 2 starts and its length 1 is the minimum. The last two cases
    // show that single points at the ends of an interval do not pull the result down to 0, in
    // either order.
    const std::vector<RunCase> cases = {
        {{}, 0},
        {{{2, 2}}, 0},
        // A run goes on across a gap ...
        {{{0, 2}, {5, 8}}, 8},
        // ... but an interval starting inside the run begins a new one.
        {{{0, 5}, {1, 2}}, 1},
        {{{0, 0}, {0, 10}, {10, 10}}, 10},
        {{{10, 10}, {0, 10}, {0, 0}}, 10},
    };
    for (const RunCase& c : cases)
        EXPECT_EQ(GetMinimalRunLength(c.intervals, 1e-12), c.run) << c.intervals.size();
}

TEST(Silhouette2d, ClosedProfileEitherWay)
{
    qv2dPolyLine<double> profile = PolyLineOf({{0, 0}, {5, 0}, {5, 10}, {0, 10}, {0, 0}});
    Intervals intervals;
    double maximumX = 0;
    // The extractor writes straight into these two variables, so they must outlive it. Its
    // constructor also overwrites maximumX.
    cadcam::qv2dContourSilhouetteExtractor<double> extractor(intervals, maximumX);
    static_cast<const qv2dGeometry<double>&>(profile).AcceptVisitor(extractor);
    EXPECT_EQ(maximumX, 5.0);
    // The intervals are y ranges at the largest x so far. The bottom edge reaches x = 5 at y = 0,
    // the right edge covers 0 to 10, the top edge starts at (5, 10), and the left edge lies at x =
    // 0 and adds nothing.
    EXPECT_EQ(intervals, (Intervals{{0, 0}, {0, 10}, {10, 10}}));

    float run = 0;
    cadcam::GetMinimalSilhouetteRun<double>(profile, run);
    EXPECT_EQ(run, 10.0f);
    profile.Reverse();
    // Reset so that the 10 from the first direction cannot make the second check pass.
    run = 0;
    cadcam::GetMinimalSilhouetteRun<double>(profile, run);
    EXPECT_EQ(run, 10.0f);
}

TEST(Silhouette2d, GapBetweenVerticalLines)
{
    qv2dContour<double> contour;
    contour.PushBack(Line({5, 0}, {5, 2}));
    contour.PushBack(Line({5, 5}, {5, 8}));
    float run = 0;
    cadcam::GetMinimalSilhouetteRun<double>(contour, run);
    // The y ranges 0 to 2 and 5 to 8 lie on the same x, so the run continues over the gap and
    // measures 8.
    EXPECT_EQ(run, 8.0f);
}

TEST(Silhouette2d, PointsLeftOfTheSilhouetteAreIgnored)
{
    Intervals intervals;
    double maximumX = 0;
    cadcam::qv2dContourSilhouetteExtractor<double> extractor(intervals, maximumX);
    // The start value lies below ordinary coordinates, so the first element visited sets the
    // maximum even when its x is negative.
    EXPECT_EQ(maximumX, -1e308);
    qv2dContour<double> contour;
    contour.PushBack(Line({5, 0}, {5, 4}));
    contour.PushBack(ElementPtr(new qv2dPoint<double>(3, 1)));
    static_cast<const qv2dGeometry<double>&>(contour).AcceptVisitor(extractor);
    EXPECT_EQ(intervals, (Intervals{{0, 4}}));
    // The extractor keeps its state between visits. A point at x = 7 lies beyond the old maximum
    // of 5, so the interval collected there is discarded and replaced by the single value y = 2.
    qv2dPoint<double> right(7, 2);
    right.AcceptVisitor(extractor);
    EXPECT_EQ(intervals, (Intervals{{2, 2}}));
    EXPECT_EQ(maximumX, 7.0);
}

// Start angle and sweep in degrees, a negative sweep being clockwise, with the rightmost point
// expected on a circle of radius 2 about the origin.
struct ArcSilhouetteCase
{
    double start;
    double sweep;
    Xy point;
};

TEST(Silhouette2d, ArcsGiveTheirRightmostPoint)
{
    // If the arc passes 0 degrees, the answer is (2, 0): 30 with sweep -40 ends at -10 and crosses
    // it. Otherwise the end with the larger x wins: from 200 to 170 degrees that is about -1.88
    // against -1.97. A sweep of 0 gives the same answer as a full circle, and not its start at 45
    // degrees, where x is about 1.41.
    const std::vector<ArcSilhouetteCase> cases = {
        {0, 90, {2, 0}},
        {90, 90, {0, 2}},
        {10, 350, {2, 0}},
        {30, -40, {2, 0}},
        // Clockwise from 200 to 170: the start lies further right.
        {200, -30, {2 * std::cos(200 * kPi / 180), 2 * std::sin(200 * kPi / 180)}},
        {45, 0, {2, 0}},
    };
    for (const ArcSilhouetteCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.sweep);
        Intervals intervals;
        double maximumX = 0;
        cadcam::qv2dContourSilhouetteExtractor<double> extractor(intervals, maximumX);
        const qv2dArc<double> arc(Pt(0, 0), 2, c.start, c.sweep);
        arc.AcceptVisitor(extractor);
        EXPECT_NEAR(maximumX, c.point[0], 1e-12);
        // ASSERT is needed here because the next line reads the first interval.
        ASSERT_EQ(intervals.size(), 1u);
        EXPECT_NEAR(intervals[0].first, c.point[1], 1e-12);
    }
}

TEST(Silhouette2d, UnsupportedKindsKeepWhatWasCollected)
{
    Intervals intervals;
    double maximumX = 0;
    cadcam::qv2dContourSilhouetteExtractor<double> extractor(intervals, maximumX);
    qv2dContour<double> contour;
    contour.PushBack(Line({5, 0}, {5, 4}));
    contour.PushBack(ElementPtr(new qv2dEllipse<double>(Pt(0, 0), 1, 1)));
    ExpectPlainError([&] { contour.AcceptVisitor(extractor); },
                     "Not supported by qv2dContourSilhouetteExtractor!");
    // The line was visited before the ellipse threw, and its interval stays in the caller's
    // variable. After an error the output may therefore be partial.
    EXPECT_EQ(intervals, (Intervals{{0, 4}}));
    const qv2dParabola<double> parabola(Pt(0, 0), Pt(1, 1));
    ExpectPlainError([&] { parabola.AcceptVisitor(extractor); },
                     "Not supported by qv2dContourSilhouetteExtractor!");
    contour.PushBack(ElementPtr());
    qv2dContour<double> broken;
    broken.PushBack(ElementPtr());
    ExpectPlainError([&] { broken.AcceptVisitor(extractor); }, kNull);
}

// ---------------------------------------------------------------- arc finder

TEST(ArcFinder2d, FindsArcsInContours)
{
    qv2dContour<double> lines;
    lines.PushBack(Line({0, 0}, {1, 0}));
    // A point is visited without error and without counting as an arc.
    lines.PushBack(ElementPtr(new qv2dPoint<double>(1, 0)));
    cadcam::qv2dArcFinder<double> none;
    lines.AcceptVisitor(none);
    EXPECT_FALSE(none.IsFound());

    qv2dContour<double> nested;
    nested.PushBack(Line({0, 0}, {1, 0}));
    // The arc sits one level down, so the finder has to descend into contours that are elements of
    // other contours.
    qv2dContour<double>* inner = new qv2dContour<double>();
    inner->PushBack(Arc({1, 1}, 1, 270, 90));
    nested.PushBack(ElementPtr(inner));
    cadcam::qv2dArcFinder<double> found;
    static_cast<const qv2dGeometry<double>&>(nested).AcceptVisitor(found);
    EXPECT_TRUE(found.IsFound());

    // The single quarter arc does not end where it starts, yet construction succeeds: building a
    // closed contour does not check that it is closed.
    const qv2dClosedContour<double> closed(*inner);
    cadcam::qv2dArcFinder<double> inClosed;
    closed.AcceptVisitor(inClosed);
    EXPECT_TRUE(inClosed.IsFound());

    cadcam::qv2dArcFinder<double> polyline;
    PolyLineOf({{0, 0}, {1, 1}}).AcceptVisitor(polyline);
    EXPECT_FALSE(polyline.IsFound());

    // An ellipse is answered with an error and not with "no arc found", so callers must be ready
    // for an exception as well as for a yes or no.
    cadcam::qv2dArcFinder<double> ellipse;
    ExpectPlainError([&] { qv2dEllipse<double>(Pt(0, 0), 1, 2).AcceptVisitor(ellipse); },
                     "Not implemented");
}

} // namespace

} // namespace test_geometry_2d_contours
