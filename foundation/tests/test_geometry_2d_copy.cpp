/*
 * Checks three ways of producing contours from contours: a deep copy, a copy made with each kind's
 * own copy constructor, and a copy passed through a 3x3 matrix. The tests build small sources, run
 * one operation, and compare coordinates, run-time types and object addresses, because equal
 * values alone do not show whether two contours share points. MixedContour supplies the common
 * source, and CollectObjects with SharesNothing answers the sharing question. Refused kinds are
 * driven through the visitors directly as well, so that the target can still be inspected after
 * the exception.
 */
#include "test_geometry_2d_helpers.h"

#include "foundation/cadcam/qv2dContourDeepCopyVisitor.h"
#include "foundation/cadcam/qv2dContourTransformationFactory.h"
#include "foundation/cadcam/qv2dGeometryCopy.h"

#include <cmath>
#include <set>

namespace test_geometry_2d_copy
{

namespace
{

using namespace geometry2d_test;
using cadcam::qvMatrix;

typedef qvMatrix<double, 3, 3> Matrix3;

constexpr double kPi = 3.14159265358979323846;

// Takes the two upper rows of an affine matrix. SetIdentity has already put 0, 0, 1 into the third
// row, so m02 and m12 act as the translation in x and y.
Matrix3 MatrixOf(double m00, double m01, double m02, double m10, double m11, double m12)
{
    Matrix3 m;
    m.SetIdentity();
    m(0, 0) = m00;
    m(0, 1) = m01;
    m(0, 2) = m02;
    m(1, 0) = m10;
    m(1, 1) = m11;
    m(1, 2) = m12;
    return m;
}

// Every object reachable from a geometry: the elements and the points they hold.
void CollectObjects(const qv2dGeometry<double>& g, std::set<const void*>& out)
{
    // Objects are identified by address, so the set is meaningful only while the geometry it was
    // filled from is alive.
    out.insert(&g);
    if (const auto* polyline = dynamic_cast<const qv2dPolyLine<double>*>(&g))
        for (const PointPtr& p : polyline->GetPoints())
            out.insert(p.GetPointer());
    if (const auto* contour = dynamic_cast<const qv2dContour<double>*>(&g))
    {
        // Contours nest, so the walk is recursive. It returns before the end-point step below
        // because the elements have already contributed their own points.
        for (const ElementPtr& e : contour->GetElements())
            CollectObjects(*e, out);
        return;
    }
    if (const auto* arc = dynamic_cast<const qv2dArc<double>*>(&g))
        out.insert(arc->GetCenter().GetPointer());
    // A point hands out a new copy from each GetStartPoint or GetEndPoint call. Such an address
    // belongs to a temporary and could be reused by an unrelated object, so it must not enter the
    // set.
    if (dynamic_cast<const qv2dPoint<double>*>(&g) == nullptr)
    {
        out.insert(g.GetStartPoint().GetPointer());
        out.insert(g.GetEndPoint().GetPointer());
    }
}

// True when no address reachable from one geometry is reachable from the other. It says nothing
// about equal coordinates, so callers compare those separately.
bool SharesNothing(const qv2dGeometry<double>& a, const qv2dGeometry<double>& b)
{
    std::set<const void*> first;
    std::set<const void*> second;
    CollectObjects(a, first);
    CollectObjects(b, second);
    for (const void* object : second)
        if (first.count(object) != 0)
            return false;
    return true;
}

// A contour of every kind the deep copy knows, one nested contour included.
qv2dContour<double> MixedContour()
{
    // The tests address these elements by position: 0 point, 1 line, 2 arc, 3 polyline, 4 nested
    // contour. Apart from the lone point they form a chain: the line ends at (2,0), the arc runs
    // from there to (3,1), the polyline goes on to (1,3) and the inner line ends at (0,3).
    // Changing the order breaks the indices used below.
    qv2dContour<double> contour;
    contour.PushBack(ElementPtr(new qv2dPoint<double>(-1, 0)));
    contour.PushBack(Line({0, 0}, {2, 0}));
    contour.PushBack(Arc({2, 1}, 1, 270, 90));
    contour.PushBack(ElementPtr(new qv2dPolyLine<double>(PolyLineOf({{3, 1}, {3, 3}, {1, 3}}))));
    // The concrete pointer is kept so that the inner contour can be filled before ElementPtr takes
    // it over.
    qv2dContour<double>* inner = new qv2dContour<double>();
    inner->PushBack(Line({1, 3}, {0, 3}));
    contour.PushBack(ElementPtr(inner));
    return contour;
}

// ---------------------------------------------------------------- deep copy

TEST(DeepCopy2d, CopySharesNothingWithTheSource)
{
    const qv2dContour<double> source = MixedContour();
    const qv2dContour<double> copy = cadcam::DeepCopyContour(source);
    // Equal counts are a precondition of the loop below, which advances an iterator over the
    // source in step with the copy.
    ASSERT_EQ(copy.GetCount(), source.GetCount());
    EXPECT_TRUE(SharesNothing(source, copy));
    EXPECT_EQ(EndsOf(copy), EndsOf(source));
    EXPECT_EQ(copy.GetLength(), source.GetLength());

    // The same kinds in the same nesting.
    auto s = source.GetElements().begin();
    for (const ElementPtr& e : copy.GetElements())
    {
        EXPECT_EQ(typeid(*e), typeid(**s));
        ++s;
    }
    // The two ends do not pin down an arc: from 270 degrees, sweeps of 90 and of -270 both finish
    // at 0 degrees. Radius and angles are therefore checked on their own.
    const auto& arc =
        dynamic_cast<const qv2dArc<double>&>(**std::next(copy.GetElements().begin(), 2));
    EXPECT_EQ(arc.GetRadius(), 1.0);
    EXPECT_EQ(arc.GetStartAngle(), 270.0);
    EXPECT_EQ(arc.GetSweepAngle(), 90.0);
    const auto& inner = dynamic_cast<const qv2dContour<double>&>(*copy.GetElements().back());
    EXPECT_EQ(EndsOf(inner), (std::vector<std::array<Xy, 2>>{{Xy{1, 3}, Xy{0, 3}}}));
}

// Moves points in the source and looks at the copy, then does the reverse, so sharing in either
// direction would show.
TEST(DeepCopy2d, ChangesStayOnTheirSide)
{
    qv2dContour<double> source = MixedContour();
    const qv2dContour<double> copy = cadcam::DeepCopyContour(source);
    const auto element = [](const qv2dContour<double>& c, int i)
    { return *std::next(c.GetElements().begin(), i); };
    // A line returns its own point object, not a copy of it, so this write changes the source
    // contour itself.
    element(source, 1)->GetStartPoint()->SetX(-7);
    dynamic_cast<qv2dArc<double>&>(*element(source, 2)).GetCenter()->SetY(9);
    dynamic_cast<qv2dPolyLine<double>&>(*element(source, 3)).GetStartPoint()->SetY(8);
    EXPECT_EQ(Coords(*element(copy, 1)->GetStartPoint()), (Xy{0, 0}));
    EXPECT_EQ(Coords(*dynamic_cast<const qv2dArc<double>&>(*element(copy, 2)).GetCenter()),
              (Xy{2, 1}));
    EXPECT_EQ(Coords(*element(copy, 3)->GetStartPoint()), (Xy{3, 1}));
    // The copy is const, but that does not extend through the element pointers, so its points can
    // still be changed here.
    element(copy, 1)->GetEndPoint()->SetX(5);
    EXPECT_EQ(Coords(*element(source, 1)->GetEndPoint()), (Xy{2, 0}));
}

// Of the points (0,0), (0,0), (1,0) the copy keeps two. GetCount gives 1 for them, since it counts
// the segments between points and not the points.
TEST(DeepCopy2d, PolylineCopyDropsDuplicatePoints)
{
    qv2dPolyLine<double> source;
    source.AppendPoint(Pt(0, 0));
    source.AppendPoint(Pt(0, 0));
    source.AppendPoint(Pt(1, 0));
    const qv2dPolyLine<double> copy = cadcam::DeepCopyPolyline(source);
    EXPECT_EQ(PointsOf(copy), (std::vector<Xy>{{0, 0}, {1, 0}}));
    EXPECT_EQ(copy.GetCount(), 1u);
    EXPECT_TRUE(SharesNothing(source, copy));
    EXPECT_TRUE(cadcam::DeepCopyContour(qv2dContour<double>()).IsEmpty());
}

TEST(DeepCopy2d, UnsupportedKindsAndMissingPoints)
{
    // Pairs each element with the message it must cause. The first five are kinds that the visitor
    // refuses; the last three are supported or absent elements with a null pointer in them.
    const std::vector<std::pair<ElementPtr, std::string>> refused = {
        {ElementPtr(new qv2dClosedContour<double>()), "Not implemented"},
        {ElementPtr(new qv2dEllipse<double>(Pt(0, 0), 1, 1)), "Not implemented"},
        {ElementPtr(new qv2dParabola<double>(Pt(0, 0), Pt(1, 1))), "Not implemented"},
        {ElementPtr(new TestSpline()), "Not implemented"},
        {ElementPtr(new TestCurve()), "Not implemented"},
        {ElementPtr(new qv2dLine<double>(PointPtr(), Pt(1, 1))), kNull},
        {ElementPtr(new qv2dArc<double>(PointPtr(), 1, 0, 90)), kNull},
        {ElementPtr(), kNull},
    };
    for (const auto& r : refused)
    {
        // A valid line comes first in each case, so the failure strikes at the second element and
        // the target then holds exactly one.
        qv2dContour<double> source;
        source.PushBack(Line({0, 0}, {1, 0}));
        source.PushBack(r.first);
        qv2dContour<double> target;
        cadcam::qv2dContourDeepCopyVisitor<double> visitor(target);
        ExpectPlainError(
            [&]
            {
                // The elements are fed to the visitor by hand because the target has to outlive
                // the exception. The cast selects the const overload of AcceptVisitor. In the last
                // case it is dereferencing the null element that fails.
                for (const ElementPtr& e : source.GetElements())
                    static_cast<const qv2dGeometry<double>&>(*e).AcceptVisitor(visitor);
            },
            r.second);
        // What was appended before the failure stays.
        EXPECT_EQ(target.GetCount(), 1u);
    }
    qv2dContour<double> target;
    cadcam::qv2dContourDeepCopyVisitor<double> visitor(target);
    const qv2dPoint<double> point;
    // The cast picks the overload for the base class, which a point accepting the visitor would
    // not reach, as it dispatches to the overload for its own kind.
    ExpectPlainError([&] { visitor.Visit(static_cast<const qv2dGeometry<double>&>(point)); },
                     "Unable to copy abstract class");
}

// ---------------------------------------------------------------- geometry copy

TEST(GeometryCopy2d, CopiesWithTheKindsCopyConstructor)
{
    // The target collects every copy in this test, and later checks use positions: 0 line, 1
    // contour, then the entries of sources in their order from 2 to 7.
    qv2dContour<double> target;
    const qv2dLine<double> line(Pt(0, 0), Pt(1, 0));
    cadcam::AppendGeometryCopy<double>(line, target);
    target.GetElements().front()->GetStartPoint()->SetX(-3);
    EXPECT_EQ(line.GetStartPoint()->GetX(), 0.0) << "a copied line owns its points";

    // A copied contour is a new object holding the same elements.
    const qv2dContour<double> contour = MixedContour();
    cadcam::AppendGeometryCopy<double>(contour, target);
    const auto& copied = dynamic_cast<const qv2dContour<double>&>(*target.GetElements().back());
    EXPECT_NE(&copied, &contour);
    EXPECT_EQ(copied.GetElements().front().GetPointer(),
              contour.GetElements().front().GetPointer());

    const qv2dArc<double> arc(Pt(1, 1), 2, 30, 60);
    // The arc builds its start point on demand and its copy constructor passes the built point on.
    // Asking for it before copying is what makes the shared address below possible.
    const PointPtr arcStart = arc.GetStartPoint();
    const qv2dEllipse<double> ellipse(Pt(0, 0), 2, 1);
    const qv2dParabola<double> parabola(Pt(0, 0), Pt(4, 2));
    const qv2dPolyLine<double> polyline = PolyLineOf({{0, 0}, {1, 1}});
    const qv2dClosedContour<double> closed(contour);
    const qv2dPoint<double> point(4, 5);
    const std::vector<const qv2dGeometry<double>*> sources = {&arc,      &ellipse, &parabola,
                                                              &polyline, &closed,  &point};
    for (const qv2dGeometry<double>* source : sources)
    {
        cadcam::AppendGeometryCopy(*source, target);
        const qv2dGeometry<double>& copy = *target.GetElements().back();
        EXPECT_NE(&copy, source);
        EXPECT_EQ(typeid(copy), typeid(*source));
    }
    const auto element = [&](int i) { return *std::next(target.GetElements().begin(), i); };
    const auto& arcCopy = dynamic_cast<const qv2dArc<double>&>(*element(2));
    // How much is shared depends on the kind: an arc copy has a new centre but the same built
    // start point, ellipse and parabola copies own their points, and a polyline copy refers to the
    // points of its source. Callers who need full separation must use the deep copy.
    EXPECT_NE(arcCopy.GetCenter().GetPointer(), arc.GetCenter().GetPointer());
    EXPECT_EQ(arcCopy.GetStartPoint().GetPointer(), arcStart.GetPointer());
    const auto& ellipseCopy = dynamic_cast<const qv2dEllipse<double>&>(*element(3));
    EXPECT_NE(ellipseCopy.GetCenter().GetPointer(), ellipse.GetCenter().GetPointer());
    EXPECT_NE(element(4)->GetStartPoint().GetPointer(), parabola.GetStartPoint().GetPointer());
    EXPECT_EQ(element(5)->GetStartPoint().GetPointer(), polyline.GetStartPoint().GetPointer());
    EXPECT_EQ(dynamic_cast<const qv2dClosedContour<double>&>(*element(6)).GetCount(),
              contour.GetCount());
    EXPECT_EQ(Coords(dynamic_cast<const qv2dPoint<double>&>(*element(7))), (Xy{4, 5}));
}

// The visitor writes its result through the address of a pointer. That pointer must still be null
// after a refusal, so a caller never sees a half-made object.
TEST(GeometryCopy2d, UnsupportedKindsLeaveTheTargetNull)
{
    const TestSpline spline;
    const TestCurve curve;
    qv2dGeometry<double>* copy = nullptr;
    cadcam::qv2dGeometryCopy<double> visitor(&copy);
    ExpectPlainError([&] { spline.AcceptVisitor(visitor); }, "Not implemented");
    ExpectPlainError([&] { curve.AcceptVisitor(visitor); }, "Not implemented");
    const qv2dPoint<double> point;
    ExpectPlainError([&] { visitor.Visit(static_cast<const qv2dGeometry<double>&>(point)); },
                     "Unknown geometric type");
    EXPECT_EQ(copy, nullptr);

    qv2dContour<double> target;
    ExpectPlainError([&] { cadcam::AppendGeometryCopy<double>(spline, target); },
                     "Not implemented");
    // A line accepts a null start point when built; only its copy constructor throws. The append
    // must then leave the target empty, just as it does for a refused kind.
    const qv2dLine<double> broken(PointPtr(), Pt(1, 1));
    ExpectPlainError([&] { cadcam::AppendGeometryCopy<double>(broken, target); }, kNull);
    EXPECT_TRUE(target.IsEmpty());
}

// ---------------------------------------------------------------- transformation

TEST(Transformation2d, IdentityGivesAnEqualCopyOfNewObjects)
{
    const qv2dContour<double> source = MixedContour();
    Matrix3 identity;
    identity.SetIdentity();
    // Even a matrix that changes nothing leads to new elements and points, so the result may be
    // edited without touching the source.
    const qvAutoPointer<qv2dContour<double>> copy = cadcam::TransformContour(source, identity);
    EXPECT_EQ(EndsOf(*copy), EndsOf(source));
    EXPECT_TRUE(SharesNothing(source, *copy));
}

TEST(Transformation2d, TranslateY)
{
    const qv2dContour<double> source = MixedContour();
    const qv2dContour<double> moved = cadcam::TranslateContourY(source, 5.0);
    const auto before = EndsOf(source);
    const auto after = EndsOf(moved);
    // The loop indexes both lists by the size of the first, so the sizes have to agree. The
    // indices run over element, end (0 start, 1 end) and coordinate: the line's end (2,0), for
    // example, has to become (2,5).
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        for (int end = 0; end < 2; ++end)
        {
            EXPECT_EQ(after[i][end][0], before[i][end][0]);
            EXPECT_NEAR(after[i][end][1], before[i][end][1] + 5, 1e-12);
        }
}

TEST(Transformation2d, ScalingDoublesLengthsAndKeepsAngles)
{
    // With a factor of 2 the line from (0,0) to (3,4) grows from length 5 to 10, and radius,
    // semi-axes and centres double as well. Angles stay. The parabola's coefficient halves from 1
    // to 0.5, since it behaves as width over height squared: 4/4 before, 8/16 after.
    qv2dContour<double> source;
    source.PushBack(Line({0, 0}, {3, 4}));
    source.PushBack(Arc({1, 1}, 2, 30, 120));
    source.PushBack(ElementPtr(new qv2dEllipse<double>(Pt(1, 2), 3, 1)));
    source.PushBack(ElementPtr(new qv2dParabola<double>(Pt(0, 0), Pt(4, 2))));
    const qvAutoPointer<qv2dContour<double>> scaled =
        cadcam::TransformContour(source, MatrixOf(2, 0, 0, 0, 2, 0));
    const auto element = [&](int i) { return *std::next(scaled->GetElements().begin(), i); };
    EXPECT_EQ(element(0)->GetLength(), 10.0);
    const auto& arc = dynamic_cast<const qv2dArc<double>&>(*element(1));
    EXPECT_NEAR(arc.GetRadius(), 4, 1e-12);
    EXPECT_NEAR(arc.GetStartAngle(), 30, 1e-12);
    EXPECT_EQ(arc.GetSweepAngle(), 120.0);
    EXPECT_EQ(Coords(*arc.GetCenter()), (Xy{2, 2}));
    const auto& ellipse = dynamic_cast<const qv2dEllipse<double>&>(*element(2));
    EXPECT_EQ(ellipse.GetSemiAxisX(), 6.0);
    EXPECT_EQ(ellipse.GetSemiAxisY(), 2.0);
    EXPECT_EQ(Coords(*ellipse.GetCenter()), (Xy{2, 4}));
    const auto& parabola = dynamic_cast<const qv2dParabola<double>&>(*element(3));
    EXPECT_EQ(Coords(*parabola.GetEndPoint()), (Xy{8, 4}));
    EXPECT_EQ(parabola.GetCoefficient(), 0.5);
}

// An arc given by start and sweep in degrees, a matrix to apply to it, and the angles the result
// must have.
struct MirrorCase
{
    Matrix3 matrix;
    double start;
    double sweep;
    double expectedStart;
    double expectedSweep;
};

// A matrix of negative determinant turns the direction of an arc.
TEST(Transformation2d, MirroringTurnsTheSweep)
{
    // Mirroring x sends an angle a to 180 - a, so 0 becomes 180 and 10 becomes 170. Mirroring y
    // sends it to -a, and 30 becomes -30, stored as 330 to stay within 0 to 360. Both negate the
    // sweep. The two turns have determinant +1 and leave the sweep alone.
    const std::vector<MirrorCase> cases = {
        {MatrixOf(-1, 0, 0, 0, 1, 0), 0, 90, 180, -90},
        {MatrixOf(1, 0, 0, 0, -1, 0), 30, 60, 330, -60},
        {MatrixOf(-1, 0, 0, 0, 1, 0), 10, -30, 170, 30},
        // A half turn keeps the direction.
        {MatrixOf(-1, 0, 0, 0, -1, 0), 0, 90, 180, 90},
        // A quarter turn keeps it too and moves the start by 90 degrees.
        {MatrixOf(0, -1, 0, 1, 0, 0), 0, 45, 90, 45},
    };
    for (const MirrorCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.sweep);
        qv2dContour<double> source;
        source.PushBack(Arc({0, 0}, 1, c.start, c.sweep));
        const qvAutoPointer<qv2dContour<double>> result =
            cadcam::TransformContour(source, c.matrix);
        const auto& arc = dynamic_cast<const qv2dArc<double>&>(*result->GetElements().front());
        EXPECT_NEAR(arc.GetStartAngle(), c.expectedStart, 1e-12);
        EXPECT_EQ(arc.GetSweepAngle(), c.expectedSweep);
        EXPECT_NEAR(arc.GetRadius(), 1, 1e-15);
        // The transformed arc runs through the images of the source's ends.
        const auto& original = dynamic_cast<const qv2dArc<double>&>(*source.GetElements().front());
        const qv2dPoint<double>& end = *original.GetEndPoint();
        // The translation column is left out because it is zero in every case of the table.
        const double x = c.matrix(0, 0) * end.GetX() + c.matrix(0, 1) * end.GetY();
        const double y = c.matrix(1, 0) * end.GetX() + c.matrix(1, 1) * end.GetY();
        EXPECT_NEAR(arc.GetEndPoint()->GetX(), x, 1e-12);
        EXPECT_NEAR(arc.GetEndPoint()->GetY(), y, 1e-12);
    }
}

TEST(Transformation2d, EllipseAxesFollowAQuarterTurn)
{
    // The ellipse is described by a centre and two semi-axes without an angle, so a quarter turn
    // appears as a swap: 3 and 1 become 1 and 3. The centre (1,0) moves to (0,1).
    qv2dContour<double> source;
    source.PushBack(ElementPtr(new qv2dEllipse<double>(Pt(1, 0), 3, 1)));
    const qvAutoPointer<qv2dContour<double>> result =
        cadcam::TransformContour(source, MatrixOf(0, -1, 0, 1, 0, 0));
    const auto& ellipse = dynamic_cast<const qv2dEllipse<double>&>(*result->GetElements().front());
    EXPECT_EQ(ellipse.GetSemiAxisX(), 1.0);
    EXPECT_EQ(ellipse.GetSemiAxisY(), 3.0);
    EXPECT_EQ(Coords(*ellipse.GetCenter()), (Xy{0, 1}));
}

TEST(Transformation2d, PolylinesAndNestedContours)
{
    // The third column carries the offset (10,20). Three points count as two segments, before and
    // after.
    const qv2dPolyLine<double> polyline = PolyLineOf({{0, 0}, {1, 0}, {1, 1}});
    const qvAutoPointer<qv2dPolyLine<double>> moved =
        cadcam::TransformPolyLine(polyline, MatrixOf(1, 0, 10, 0, 1, 20));
    EXPECT_EQ(PointsOf(*moved), (std::vector<Xy>{{10, 20}, {11, 20}, {11, 21}}));
    EXPECT_EQ(moved->GetCount(), 2u);
    EXPECT_TRUE(SharesNothing(polyline, *moved));

    const qv2dContour<double> source = MixedContour();
    const qvAutoPointer<qv2dContour<double>> result =
        cadcam::TransformContour(source, MatrixOf(1, 0, 10, 0, 1, 0));
    // The polyline must remain one element of its own kind and not be broken up into lines.
    EXPECT_EQ(typeid(*std::next(result->GetElements().begin(), 3)->GetPointer()),
              typeid(qv2dPolyLine<double>));
    const auto& inner = dynamic_cast<const qv2dContour<double>&>(*result->GetElements().back());
    EXPECT_EQ(EndsOf(inner), (std::vector<std::array<Xy, 2>>{{Xy{11, 3}, Xy{10, 3}}}));
}

TEST(Transformation2d, RefusedKinds)
{
    Matrix3 identity;
    identity.SetIdentity();
    qv2dContour<double> source;
    source.PushBack(Line({0, 0}, {1, 0}));
    source.PushBack(ElementPtr(new qv2dClosedContour<double>()));
    ExpectPlainError([&] { cadcam::TransformContour(source, identity); }, "Not implemented");

    qv2dContour<double> target;
    cadcam::qv2dContourTransformationFactory<double, cadcam::qv2dTransformationFactory<double>>
        factory(target, identity);
    const qv2dPoint<double> point;
    ExpectPlainError([&] { TestSpline().AcceptVisitor(factory); }, "Not implemented");
    ExpectPlainError([&] { TestCurve().AcceptVisitor(factory); }, "Not implemented");
    ExpectPlainError([&] { factory.Visit(static_cast<const qv2dGeometry<double>&>(point)); },
                     "Unable to apply transformation matrix to abstract class");
    // Through its own overload a point is accepted. The count of 1 also shows that the three
    // refusals before it appended nothing.
    point.AcceptVisitor(factory);
    EXPECT_EQ(target.GetCount(), 1u);

    // A polyline target takes points only.
    qv2dPolyLine<double> polyline;
    // The same factory can write into a polyline. An arc has no place there, so it is refused with
    // a message of its own instead of being approximated.
    cadcam::qv2dContourTransformationFactory<double, cadcam::qv2dTransformationFactory<double>>
        intoPolyline(polyline, identity);
    ExpectPlainError(
        [&] {
            Arc({0, 0}, 1, 0, 90)->AcceptVisitor(intoPolyline);
        },
        "Can't add an arc to polyline. Consider polygonizing.");
}

} // namespace

} // namespace test_geometry_2d_copy
