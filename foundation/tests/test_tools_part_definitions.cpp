/*
 * Checks the solids that describe tool shapes, the tool parts that own such solids, and the unit
 * handling of the tool base class. Revolved, extruded and mesh solids are measured, copied,
 * converted between units, visited, cast and cloned, with a stand-alone extra kind to reach the
 * fallback paths. The part tests then repeat the copying and scaling one level up, where a part
 * has to pass its units on to the solid it holds. Recorder visitors note which overload was
 * called, and a stub tool records the scaling factors it receives. Shared helpers build the
 * profiles and compare boxes and errors.
 */
#include "foundation/geometry/qv2dArc.h"
#include "foundation/geometry/qv2dLine.h"
#include "foundation/geometry/qv2dPoint.h"
#include "foundation/misc/qvcadcamException.h"
#include "foundation/misc/qvmeasuresException.h"
#include "foundation/tools/qvSolidDefinition.h"
#include "foundation/tools/qvTool.h"
#include "foundation/tools/qvToolPartDefinition.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace test_tools_part_definitions
{

using cadcam::qv2dArc;
using cadcam::qv2dBoundingBox;
using cadcam::qv2dContour;
using cadcam::qv2dGeometry;
using cadcam::qv2dLine;
using cadcam::qv2dPoint;
using cadcam::qv2dPolyLine;
using cadcam::qv3dPoint;
using cadcam::qvArborDefinition;
using cadcam::qvCuttingPartDefinition;
using cadcam::qvExtrudedContourSet;
using cadcam::qvExtrudedSolidDefinition;
using cadcam::qvHolderDefinition;
using cadcam::qvMeshSolidDefinition;
using cadcam::qvNonCuttingPartDefinition;
using cadcam::qvRevolvedSolidDefinition;
using cadcam::qvRevolvedSolidExtractor;
using cadcam::qvSolidDefinition;
using cadcam::qvSolidDefinitionVisitorGetter;
using cadcam::qvTMesh;
using cadcam::qvToolPartDefinition;
using cadcam::qvToolPartDefinitionVisitor;
using cadcam::qvTPoint2d;
using cadcam::qvTPoint3d;
using measures::qvUnitsFactory;

namespace
{

constexpr double kInch = 25.4;
const qvUnitsFactory::Units kMetric = qvUnitsFactory::METRIC;
const qvUnitsFactory::Units kInchUnits = qvUnitsFactory::INCH;

// An empty list gives a polyline without points, which the tests use as the case of no profile. In
// a revolved profile x is the radius and y the position along the axis.
qv2dPolyLine<double> MakePolyLine(const std::vector<qvTPoint2d<double>>& points)
{
    qv2dPolyLine<double> polyline;
    for (const qvTPoint2d<double>& p : points)
        polyline.AddPoint(qv2dPoint<double>(p));
    return polyline;
}

// The standard shank profile: radius 5, height 20.
qv2dPolyLine<double> ShankProfile()
{
    // Four points make three lines: out from the axis, up the side and back. The stretch along the
    // axis is left open.
    return MakePolyLine({{0, 0}, {5, 0}, {5, 20}, {0, 20}});
}

// The comparison allows for a few units in the last place, so values such as 20 / 25.4 need no
// separate tolerance.
void ExpectBox(const qv2dBoundingBox<double>& box, double minX, double minY, double maxX,
               double maxY)
{
    EXPECT_DOUBLE_EQ(box.m_min.x, minX);
    EXPECT_DOUBLE_EQ(box.m_min.y, minY);
    EXPECT_DOUBLE_EQ(box.m_max.x, maxX);
    EXPECT_DOUBLE_EQ(box.m_max.y, maxY);
}

// Checks the code and the text together, because some errors share code 0 and differ in their text
// alone. The handler takes the base type, so it does not tell which derived exception was thrown.
void ExpectError(const std::function<void()>& action, uint32_t code, const std::string& text)
{
    try
    {
        action();
        // Reached when the action returns normally, which is the failure case here.
        ADD_FAILURE() << "no exception, expected " << code << " " << text;
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), code);
        EXPECT_EQ(e.GetErrorMessage(), text);
    }
}

} // namespace

namespace tools_test
{

// A solid of no known kind, as a later extension could add.
class OtherSolid : public qvSolidDefinition<double>
{
public:
    OtherSolid() : qvSolidDefinition<double>(qvUnitsFactory::METRIC) {}
    // The values are placeholders: this kind exists to be dispatched, and its measurements are not
    // compared.
    double GetHeight() const override { return 0; }
    qv2dBoundingBox<double> GetBoundingRectangle() const override { return {}; }
    misc::qvAutoPointer<qv2dGeometry<double>> GetProfileGeometry() const override { return {}; }
    // Out of line: inlined, the compiler guesses the visitor's type and warns
    // about its own guess.
    [[gnu::noinline]] void
    AcceptVisitor(qvSolidDefinitionVisitorGetter<double>& visitor) const override
    {
        // There is no overload for this class, so the cast names the general one, through which
        // visitors receive kinds they do not know.
        visitor.Visit(static_cast<const qvSolidDefinition<double>&>(*this));
    }
    [[gnu::noinline]] void AcceptVisitor(qvSolidDefinitionVisitorGetter<double>& visitor) override
    {
        visitor.Visit(static_cast<const qvSolidDefinition<double>&>(*this));
    }

protected:
    void Scale(Units, const double&) override {}
};

// Notes which overload a solid chose and which object it passed. The kinds are appended, so a
// solid that called Visit twice would show up as "meshmesh".
class SolidRecorder : public qvSolidDefinitionVisitorGetter<double>
{
public:
    void Visit(const qvMeshSolidDefinition<double>& s) override { Record("mesh", s); }
    void Visit(const qvExtrudedSolidDefinition<double>& s) override { Record("extruded", s); }
    void Visit(const qvRevolvedSolidDefinition<double>& s) override { Record("revolved", s); }
    void Visit(const qvSolidDefinition<double>& s) override { Record("other", s); }

    std::string m_kind;
    // The address is taken from a reference to the base class, so it can be compared directly with
    // the base pointers in the tests.
    const void* m_object = nullptr;

private:
    void Record(const char* kind, const qvSolidDefinition<double>& solid)
    {
        m_kind += kind;
        m_object = &solid;
    }
};

} // namespace tools_test

using tools_test::OtherSolid;
using tools_test::SolidRecorder;

namespace
{

// The counterpart for tool parts. The last overload takes the base class, so a part that failed to
// pick its own would be recorded as "base".
class PartRecorder : public qvToolPartDefinitionVisitor<double>
{
public:
    void Visit(const qvHolderDefinition<double>&) override { m_kind += "holder"; }
    void Visit(const qvArborDefinition<double>&) override { m_kind += "arbor"; }
    void Visit(const qvNonCuttingPartDefinition<double>&) override { m_kind += "noncutting"; }
    void Visit(const qvCuttingPartDefinition<double>&) override { m_kind += "cutting"; }
    void Visit(const qvToolPartDefinition<double>&) override { m_kind += "base"; }

    std::string m_kind;
};

// A single triangle is enough, because its three corners touch both ends of the x, y and z ranges
// and so span the whole box.
qvTMesh<double> MakeBoxMesh(double x0, double y0, double z0, double x1, double y1, double z1)
{
    typedef qvTMesh<double>::PointList Points;
    typedef qvTMesh<double>::TriangleList Triangles;
    misc::qvAutoPointer<Points> points(new Points());
    points->emplace_back(x0, y0, z0);
    points->emplace_back(x1, y0, z0);
    points->emplace_back(x1, y1, z1);
    misc::qvAutoPointer<Triangles> triangles(new Triangles());
    // The first three numbers index the points added above. The normal is a fixed value and is not
    // calculated from the corners.
    triangles->emplace_back(0, 1, 2, qvTPoint3d<double>(0, 0, 1));
    return qvTMesh<double>(points, triangles, qvUnitsFactory::METRIC);
}

// The two contours overlap, so the common box takes its sides from both: x from -2 to 10 and y
// from 0 to 8.
qvExtrudedSolidDefinition<double> MakeExtruded()
{
    qvExtrudedSolidDefinition<double> solid(kMetric);
    qvExtrudedContourSet<double> set;
    set.m_contours.push_back(MakePolyLine({{0, 0}, {10, 0}, {10, 4}, {0, 0}}));
    set.m_contours.push_back(MakePolyLine({{-2, 1}, {3, 8}}));
    // This level and the vector below are multiples of 25.4 or a tenth of it, so that they become
    // 0.1 and (0, 1, 2) in inches.
    set.m_baseLevel = 2.54;
    solid.SetContourSet(set);
    solid.SetExtrusionVector(qv3dPoint<double>(0, 25.4, 50.8));
    return solid;
}

} // namespace

// The height is the largest y of the profile and the radius its largest x, but not less than 0. A
// profile from (1, -9) to (3, -4) gives height -4 and radius 3.
TEST(RevolvedSolidDefinition, HeightRadiusAndRectangleFollowTheProfile)
{
    struct Case
    {
        const char* name;
        std::vector<qvTPoint2d<double>> points;
        double height;
        double maxRadius;
    };
    const std::vector<Case> cases = {
        {"no profile", {}, 0, 0},
        {"shank", {{0, 0}, {5, 0}, {5, 20}, {0, 20}}, 20, 5},
        // A profile below the tip keeps its own top as the height.
        {"below tip", {{1, -9}, {3, -4}}, -4, 3},
        // Radii left of the axis never make the radius negative.
        {"left of axis", {{-3, 0}, {-1, 7}}, 7, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qvRevolvedSolidDefinition<double> solid(MakePolyLine(c.points), kMetric);
        EXPECT_DOUBLE_EQ(solid.GetHeight(), c.height);
        EXPECT_DOUBLE_EQ(solid.GetMaxRadius(), c.maxRadius);
        // x spans the height, y the diameter.
        const qv2dBoundingBox<double> box = solid.GetBoundingRectangle();
        // A negative height puts the box on the other side of zero: height -4 with radius 3 gives
        // x from -4 to 0 and y from 0 to 6.
        ExpectBox(box, std::min(0.0, c.height), 0, std::max(0.0, c.height), 2 * c.maxRadius);
        EXPECT_TRUE(solid.GetProfileGeometry().IsNull());
    }
}

TEST(RevolvedSolidDefinition, ProfileIsStoredAsNewLines)
{
    const qv2dPolyLine<double> profile = ShankProfile();
    const qvRevolvedSolidDefinition<double> solid(profile, kMetric);
    const qv2dContour<double>& contour = solid.GetContour();
    // Has to stop the test on a mismatch, since the loop below uses the position in the contour as
    // an index into the three expected lines.
    ASSERT_EQ(contour.GetCount(), 3u);
    const std::vector<std::pair<qvTPoint2d<double>, qvTPoint2d<double>>> expected = {
        {{0, 0}, {5, 0}}, {{5, 0}, {5, 20}}, {{5, 20}, {0, 20}}};
    size_t i = 0;
    for (const auto& element : contour.GetElements())
    {
        const qv2dLine<double>* line = dynamic_cast<const qv2dLine<double>*>(element.GetPointer());
        // The next lines dereference the result, and the cast gives null for an element that is
        // not a line.
        ASSERT_NE(line, nullptr);
        // Exact comparison is right here, because the coordinates are copied and not calculated.
        EXPECT_EQ(line->GetStartPoint()->GetX(), expected[i].first.x);
        EXPECT_EQ(line->GetStartPoint()->GetY(), expected[i].first.y);
        EXPECT_EQ(line->GetEndPoint()->GetX(), expected[i].second.x);
        EXPECT_EQ(line->GetEndPoint()->GetY(), expected[i].second.y);
        // Not the polyline's own points: the profile owns its geometry.
        for (const auto& point : profile.GetPoints())
            EXPECT_NE(line->GetStartPoint().GetPointer(), point.GetPointer());
        ++i;
    }
    // A second profile replaces the first.
    qvRevolvedSolidDefinition<double> changed(solid);
    changed.SetProfile(MakePolyLine({{0, 0}, {2, 3}}));
    // Two points give one line. Four would mean that the new profile had been added to the old
    // one.
    EXPECT_EQ(changed.GetContour().GetCount(), 1u);
    EXPECT_DOUBLE_EQ(changed.GetHeight(), 3);
}

// The arc runs around the origin with radius 10 from 0 to 90 degrees, so it starts at (10, 0) and
// ends at (0, 10).
TEST(RevolvedSolidDefinition, ContourKeepsArcsAndPolygonizesThem)
{
    qv2dContour<double> contour;
    contour.PushBack(misc::qvAutoPointer<qv2dGeometry<double>>(new qv2dArc<double>(
        misc::qvAutoPointer<qv2dPoint<double>>(new qv2dPoint<double>(0, 0)), 10, 0, 90)));
    qvRevolvedSolidDefinition<double> solid(kMetric);
    solid.SetContour(contour);
    ASSERT_EQ(solid.GetContour().GetCount(), 1u);
    const qv2dGeometry<double>* stored = solid.GetContour().GetElements().front().GetPointer();
    // The stored element must still be an arc, so turning it into chords is left to GetPolyLine.
    // The next check shows that it is a copy and not the caller's object.
    EXPECT_NE(dynamic_cast<const qv2dArc<double>*>(stored), nullptr);
    EXPECT_NE(stored, contour.GetElements().front().GetPointer());

    // A chord that stays within 0.01 of the arc spans at most 2 * acos(1 - 0.01 / 10), about 0.089
    // radians, so the 1.571 radians of the quarter take about 18 chords.
    const qv2dPolyLine<double> polyline = solid.GetPolyLine();
    // A quarter circle of radius 10 needs many chords at 0.01.
    EXPECT_GT(polyline.GetPointCount(), 10u);
    for (const auto& point : polyline.GetPoints())
    {
        // The vertices lie on the arc itself; just the chords between them cut inside it.
        const double r = std::hypot(point->GetX(), point->GetY());
        EXPECT_NEAR(r, 10, 1e-9);
    }
    // The highest and the widest point are the two ends of the arc, so neither value depends on
    // how finely it is divided. The tolerance covers rounding in the trigonometry.
    EXPECT_NEAR(solid.GetHeight(), 10, 1e-9);
    EXPECT_NEAR(solid.GetMaxRadius(), 10, 1e-9);
}

// Both targets are converted to metric while the source is left alone. If either shared geometry
// with it, the source's height would change from 20 to 508.
TEST(RevolvedSolidDefinition, CopiesAndAssignmentsAreDeep)
{
    qvRevolvedSolidDefinition<double> source(ShankProfile(), kInchUnits);
    qvRevolvedSolidDefinition<double> copy(source);
    // Starts in metric, so the assignment has to bring over the units as well as the contour.
    qvRevolvedSolidDefinition<double> assigned(kMetric);
    assigned = source;
    for (qvRevolvedSolidDefinition<double>* target : {&copy, &assigned})
    {
        EXPECT_EQ(target->GetUnits(), kInchUnits);
        EXPECT_NE(target->GetContour().GetElements().front().GetPointer(),
                  source.GetContour().GetElements().front().GetPointer());
        EXPECT_DOUBLE_EQ(target->GetHeight(), 20);
        target->SetUnits(kMetric);
    }
    EXPECT_DOUBLE_EQ(source.GetHeight(), 20);
    EXPECT_DOUBLE_EQ(copy.GetHeight(), 20 * kInch);
    // Self-assignment must not discard the contour before it has been copied.
    assigned = assigned;
    EXPECT_DOUBLE_EQ(assigned.GetHeight(), 20 * kInch);
}

// Converting to inches has to reach each length a solid stores: profile points, contours, base
// level, extrusion vector and mesh points.
TEST(SolidDefinitionUnits, EveryLengthScalesWithTheUnits)
{
    qvRevolvedSolidDefinition<double> revolved(ShankProfile(), kMetric);
    revolved.SetUnits(kInchUnits);
    EXPECT_EQ(revolved.GetUnits(), kInchUnits);
    EXPECT_DOUBLE_EQ(revolved.GetHeight(), 20 / kInch);
    EXPECT_DOUBLE_EQ(revolved.GetMaxRadius(), 5 / kInch);
    revolved.SetUnits(kMetric);
    // Dividing by 25.4 and multiplying again can leave a rounding error, hence the tolerance.
    EXPECT_NEAR(revolved.GetHeight(), 20, 1e-12);

    qvExtrudedSolidDefinition<double> extruded = MakeExtruded();
    extruded.SetUnits(kInchUnits);
    EXPECT_DOUBLE_EQ(extruded.GetContourSet().m_baseLevel, 0.1);
    EXPECT_DOUBLE_EQ(extruded.GetExtrusionVector().GetX(), 0);
    EXPECT_DOUBLE_EQ(extruded.GetExtrusionVector().GetY(), 1);
    EXPECT_DOUBLE_EQ(extruded.GetExtrusionVector().GetZ(), 2);
    // The height is the z part of the vector, 50.8 / 25.4 = 2, not its length.
    EXPECT_DOUBLE_EQ(extruded.GetHeight(), 2);
    ExpectBox(extruded.GetBoundingRectangle(), -2 / kInch, 0, 10 / kInch, 8 / kInch);

    qvMeshSolidDefinition<double> mesh(kMetric);
    mesh.SetMesh(MakeBoxMesh(0, 0, 0, 25.4, 50.8, 76.2));
    mesh.SetUnits(kInchUnits);
    EXPECT_EQ(mesh.GetMesh().GetUnits(), kInchUnits);
    // The mesh scales with its own single-precision factor.
    EXPECT_NEAR(mesh.GetHeight(), 2, 1e-7);
    // For a mesh the height is measured along y, while the box holds x and z. The corner (25.4,
    // 50.8, 76.2) therefore gives a height of 2 and a box maximum of (1, 3).
    const qv2dBoundingBox<double> meshBox = mesh.GetBoundingRectangle();
    EXPECT_NEAR(meshBox.m_max.x, 1, 1e-7);
    EXPECT_NEAR(meshBox.m_max.y, 3, 1e-7);
    EXPECT_EQ(meshBox.m_min.x, 0);

    // Relabelling keeps every number.
    qvRevolvedSolidDefinition<double> relabelled(ShankProfile(), kMetric);
    // With true as second argument the units change but the numbers stay, so a height of 20
    // millimetres is now read as 20 inches.
    relabelled.SetUnits(kInchUnits, true);
    EXPECT_DOUBLE_EQ(relabelled.GetHeight(), 20);
}

// The constructors themselves refuse such a value, for a bare solid and for a part, so no object
// with unusable units comes into being.
TEST(SolidDefinitionUnits, UnknownUnitsAreRefused)
{
    EXPECT_THROW(qvRevolvedSolidDefinition<double>(static_cast<qvUnitsFactory::Units>(3)),
                 misc::qvException);
    EXPECT_THROW(qvHolderDefinition<double>(static_cast<qvUnitsFactory::Units>(0)),
                 misc::qvException);
}

TEST(ExtrudedSolidDefinition, EmptyAndFilledContourSets)
{
    const qvExtrudedSolidDefinition<double> empty(kMetric);
    // Without contours the box is inside out, with its minimum far above its maximum. Code that
    // uses it has to expect this state and not take it for an area.
    ExpectBox(empty.GetBoundingRectangle(), 1e308, 1e308, -1e308, -1e308);
    EXPECT_EQ(empty.GetHeight(), 0);
    EXPECT_EQ(empty.GetContourSet().m_baseLevel, 0);
    EXPECT_TRUE(empty.GetProfileGeometry().IsNull());

    const qvExtrudedSolidDefinition<double> solid = MakeExtruded();
    ExpectBox(solid.GetBoundingRectangle(), -2, 0, 10, 8);
    // Neither the base level of 2.54 nor the sideways part of the vector, 25.4, enters the height.
    EXPECT_DOUBLE_EQ(solid.GetHeight(), 50.8);

    // Copies own their points: scaling one leaves the other.
    qvExtrudedSolidDefinition<double> copy(solid);
    EXPECT_NE(copy.GetContourSet().m_contours[0].GetPoints().front().GetPointer(),
              solid.GetContourSet().m_contours[0].GetPoints().front().GetPointer());
    copy.SetUnits(kInchUnits);
    ExpectBox(solid.GetBoundingRectangle(), -2, 0, 10, 8);
    EXPECT_DOUBLE_EQ(solid.GetContourSet().m_baseLevel, 2.54);
}

TEST(MeshSolidDefinition, BoxAndSharedProfile)
{
    qvMeshSolidDefinition<double> solid(kMetric);
    solid.SetMesh(MakeBoxMesh(1, 2, 3, 4, 7, 9));
    // The y range from 2 to 7 gives the height of 5, and the box below pairs x from 1 to 4 with z
    // from 3 to 9.
    EXPECT_DOUBLE_EQ(solid.GetHeight(), 5);
    ExpectBox(solid.GetBoundingRectangle(), 1, 3, 4, 9);
    EXPECT_TRUE(solid.GetProfileGeometry().IsNull());
    const qvMeshSolidDefinition<double> copy(solid);
    EXPECT_EQ(copy.GetMesh().GetNumberOfTriangles(), 1u);
    EXPECT_DOUBLE_EQ(copy.GetHeight(), 5);
}

// AcceptVisitor has a const and a non-const version, and both must lead to the overload for the
// solid's real type.
TEST(SolidDefinitionVisitors, EachKindCallsItsOwnVisit)
{
    qvMeshSolidDefinition<double> mesh(kMetric);
    qvExtrudedSolidDefinition<double> extruded(kMetric);
    qvRevolvedSolidDefinition<double> revolved(kMetric);
    OtherSolid other;
    const std::vector<std::pair<qvSolidDefinition<double>*, std::string>> cases = {
        {&mesh, "mesh"}, {&extruded, "extruded"}, {&revolved, "revolved"}, {&other, "other"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.second);
        // A new recorder for each call is needed because the kinds are appended.
        SolidRecorder changeable;
        c.first->AcceptVisitor(changeable);
        EXPECT_EQ(changeable.m_kind, c.second);
        EXPECT_EQ(changeable.m_object, c.first);
        SolidRecorder constant;
        // The cast to const selects the const version, which a call through the non-const pointer
        // would not reach.
        static_cast<const qvSolidDefinition<double>*>(c.first)->AcceptVisitor(constant);
        EXPECT_EQ(constant.m_kind, c.second);
    }
}

// The extractor holds an empty metric solid at first. Visiting a revolved solid replaces it with a
// deep copy, units included, and visiting another kind throws.
TEST(SolidDefinitionVisitors, ExtractorCopiesRevolvedAndRefusesOthers)
{
    qvRevolvedSolidExtractor<double> extractor;
    EXPECT_EQ(extractor.GetRevolvedSolid().GetUnits(), kMetric);
    EXPECT_EQ(extractor.GetRevolvedSolid().GetContour().GetCount(), 0u);

    const qvRevolvedSolidDefinition<double> revolved(ShankProfile(), kInchUnits);
    revolved.AcceptVisitor(extractor);
    EXPECT_EQ(extractor.GetRevolvedSolid().GetUnits(), kInchUnits);
    EXPECT_DOUBLE_EQ(extractor.GetRevolvedSolid().GetHeight(), 20);
    EXPECT_NE(extractor.GetRevolvedSolid().GetContour().GetElements().front().GetPointer(),
              revolved.GetContour().GetElements().front().GetPointer());

    const qvMeshSolidDefinition<double> mesh(kMetric);
    const qvExtrudedSolidDefinition<double> extruded(kMetric);
    const OtherSolid other;
    const std::vector<std::tuple<const qvSolidDefinition<double>*, uint32_t, std::string>> cases = {
        {&mesh, 2172, "Couldn't handle mesh solid definition"},
        {&extruded, 2171, "Couldn't handle extruded solid definition"},
        {&other, 2177, "Couldn't handle solid definition"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::get<2>(c));
        ExpectError([&] { std::get<0>(c)->AcceptVisitor(extractor); }, std::get<1>(c),
                    std::get<2>(c));
        // Repeats the call to check the derived exception type, which ExpectError cannot see
        // through its base class handler.
        EXPECT_THROW(std::get<0>(c)->AcceptVisitor(extractor), qvcadcamException);
    }
    // A refused kind leaves the last extracted solid in place.
    EXPECT_DOUBLE_EQ(extractor.GetRevolvedSolid().GetHeight(), 20);
}

TEST(SolidDefinitionVisitors, CastToRevolvedReturnsTheSameObjectOrThrows)
{
    qvRevolvedSolidDefinition<double> revolved(ShankProfile(), kMetric);
    qvSolidDefinition<double>& solid = revolved;
    // The address must match, since callers change the solid through the returned reference. A
    // part's profile is replaced that way further down.
    EXPECT_EQ(&cadcam::CastToRevolvedSolid(solid), &revolved);
    const qvSolidDefinition<double>& constant = revolved;
    EXPECT_EQ(&cadcam::CastToRevolvedSolid(constant), &revolved);

    qvMeshSolidDefinition<double> mesh(kMetric);
    qvExtrudedSolidDefinition<double> extruded(kMetric);
    OtherSolid other;
    const std::vector<std::pair<qvSolidDefinition<double>*, std::string>> cases = {
        {&mesh,
         "Illegal conversion of qvMeshSolidDefinition& to qvRevolvedSolidDefinition& type object"},
        {&extruded, "Illegal conversion of qvExtrudedSolidDefinition& to "
                    "qvRevolvedSolidDefinition& type object"},
        {&other,
         "Illegal conversion of qvSolidDefinition& to qvRevolvedSolidDefinition& type object"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.second);
        // These errors share code 0, so the text is what tells the refused kinds apart.
        ExpectError([&] { cadcam::CastToRevolvedSolid(*c.first); }, 0, c.second);
    }
}

TEST(SolidDefinitionVisitors, ClonerMakesTheSameKind)
{
    qvMeshSolidDefinition<double> mesh(kMetric);
    // The y range from 0 to 6 gives the mesh a height that differs from the other two solids.
    mesh.SetMesh(MakeBoxMesh(0, 0, 0, 1, 6, 1));
    const qvExtrudedSolidDefinition<double> extruded = MakeExtruded();
    const qvRevolvedSolidDefinition<double> revolved(ShankProfile(), kInchUnits);
    const std::vector<std::tuple<const qvSolidDefinition<double>*, std::string, double>> cases = {
        {&mesh, "mesh", 6}, {&extruded, "extruded", 50.8}, {&revolved, "revolved", 20}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::get<1>(c));
        const misc::qvAutoPointer<qvSolidDefinition<double>> clone =
            cadcam::CloneSolidDefinition(*std::get<0>(c));
        // A null clone must end the test here, before it is dereferenced.
        ASSERT_FALSE(clone.IsNull());
        EXPECT_NE(clone.GetPointer(), std::get<0>(c));
        SolidRecorder recorder;
        clone->AcceptVisitor(recorder);
        EXPECT_EQ(recorder.m_kind, std::get<1>(c));
        EXPECT_EQ(clone->GetUnits(), std::get<0>(c)->GetUnits());
        EXPECT_DOUBLE_EQ(clone->GetHeight(), std::get<2>(c));
    }
    // Cloning has no fallback: a kind it does not know is an error and not a copy of the base part
    // alone.
    const OtherSolid other;
    ExpectError([&] { cadcam::CloneSolidDefinition<double>(other); }, 2183,
                "Unknown solid definition.");
}

// A part made from units alone still owns an empty solid in those units, so its height and box are
// zero and it can be copied. A part made from a solid takes its units from that solid and keeps a
// copy.
TEST(ToolPartDefinition, ConstructorsHoldADeepCopiedSolid)
{
    const qvCuttingPartDefinition<double> fromUnits(kInchUnits);
    EXPECT_EQ(fromUnits.GetUnits(), kInchUnits);
    EXPECT_EQ(fromUnits.GetSolidDefinition()->GetUnits(), kInchUnits);
    EXPECT_DOUBLE_EQ(fromUnits.GetHeight(), 0);
    ExpectBox(fromUnits.GetBoundingRectangle(), 0, 0, 0, 0);
    // The empty solid of a part made from units can still be copied.
    const qvCuttingPartDefinition<double> copyOfEmpty(fromUnits);
    EXPECT_NE(copyOfEmpty.GetSolidDefinition().GetPointer(),
              fromUnits.GetSolidDefinition().GetPointer());

    const qvRevolvedSolidDefinition<double> solid(ShankProfile(), kInchUnits);
    const qvNonCuttingPartDefinition<double> fromSolid(solid);
    EXPECT_EQ(fromSolid.GetUnits(), kInchUnits);
    EXPECT_NE(fromSolid.GetSolidDefinition().GetPointer(), &solid);
    EXPECT_DOUBLE_EQ(fromSolid.GetHeight(), 20);
    // The box spans the height of 20 and the diameter, 2 * 5 = 10.
    ExpectBox(fromSolid.GetBoundingRectangle(), 0, 0, 20, 10);
}

TEST(ToolPartDefinition, CopiesAreIndependentUnderScaling)
{
    const qvHolderDefinition<double> source(
        qvRevolvedSolidDefinition<double>(ShankProfile(), kMetric));
    qvHolderDefinition<double> copy(source);
    // Begins in inches, so the check below shows that the assignment replaces the units too.
    qvHolderDefinition<double> assigned(kInchUnits);
    assigned = source;
    EXPECT_EQ(assigned.GetUnits(), kMetric);
    for (qvHolderDefinition<double>* part : {&copy, &assigned})
    {
        EXPECT_NE(part->GetSolidDefinition().GetPointer(),
                  source.GetSolidDefinition().GetPointer());
        // The part must convert its solid together with its own units; otherwise the two would
        // disagree and the height would stay 20.
        part->SetUnits(kInchUnits);
        EXPECT_EQ(part->GetUnits(), kInchUnits);
        EXPECT_EQ(part->GetSolidDefinition()->GetUnits(), kInchUnits);
        EXPECT_DOUBLE_EQ(part->GetHeight(), 20 / kInch);
        ExpectBox(part->GetBoundingRectangle(), 0, 0, 20 / kInch, 10 / kInch);
    }
    EXPECT_EQ(source.GetSolidDefinition()->GetUnits(), kMetric);
    EXPECT_DOUBLE_EQ(source.GetHeight(), 20);

    // Changing the copy's profile leaves the source's.
    cadcam::CastToRevolvedSolid(*copy.GetSolidDefinition())
        .SetProfile(MakePolyLine({{0, 0}, {1, 1}}));
    EXPECT_DOUBLE_EQ(source.GetHeight(), 20);

    assigned = assigned;
    // The height after self-assignment shows that the solid survived and was not scaled a second
    // time.
    EXPECT_DOUBLE_EQ(assigned.GetHeight(), 20 / kInch);
}

TEST(ToolPartDefinition, EachKindCallsItsOwnVisit)
{
    const qvHolderDefinition<double> holder(kMetric);
    const qvArborDefinition<double> arbor(kMetric);
    const qvNonCuttingPartDefinition<double> shank(kMetric);
    const qvCuttingPartDefinition<double> cutting(kMetric);
    const std::vector<std::pair<const qvToolPartDefinition<double>*, std::string>> cases = {
        {&holder, "holder"}, {&arbor, "arbor"}, {&shank, "noncutting"}, {&cutting, "cutting"}};
    for (const auto& c : cases)
    {
        PartRecorder recorder;
        c.first->AcceptVisitor(recorder);
        EXPECT_EQ(recorder.m_kind, c.second);
    }
}

// A cylinder can be made through the holder or arbor constructor or through the two Make
// functions, and the four results must agree. A height of at most 0.000001 in size leaves the
// profile empty.
TEST(ToolPartDefinition, HolderAndArborBuilders)
{
    struct Case
    {
        const char* name;
        double height;
        size_t lines;
        double expectedHeight;
    };
    const std::vector<Case> cases = {
        {"negligible height", 0.0000005, 0, 0},
        {"negative negligible height", -0.000001, 0, 0},
        {"cylinder", 20, 1, 20},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qvHolderDefinition<double> holder(10.0, c.height, kInchUnits);
        const qvArborDefinition<double> arbor(10.0, c.height, kInchUnits);
        const qvHolderDefinition<double> made =
            cadcam::MakeCylinderHolder(10.0, c.height, kInchUnits);
        const qvArborDefinition<double> madeArbor =
            cadcam::MakeCylinderArbor(10.0, c.height, kInchUnits);
        // The casts give the list a common element type, as the pointers come from two different
        // classes.
        for (const qvToolPartDefinition<double>* part :
             {static_cast<const qvToolPartDefinition<double>*>(&holder),
              static_cast<const qvToolPartDefinition<double>*>(&arbor),
              static_cast<const qvToolPartDefinition<double>*>(&made),
              static_cast<const qvToolPartDefinition<double>*>(&madeArbor)})
        {
            EXPECT_EQ(part->GetUnits(), kInchUnits);
            const qvRevolvedSolidDefinition<double>& solid =
                cadcam::CastToRevolvedSolid(*part->GetSolidDefinition());
            // The count has to be right before front() is used below.
            ASSERT_EQ(solid.GetContour().GetCount(), c.lines);
            EXPECT_DOUBLE_EQ(solid.GetHeight(), c.expectedHeight);
            if (c.lines == 1)
            {
                const auto& line = solid.GetContour().GetElements().front();
                // The side stands at half the diameter, 10 / 2 = 5, and runs from 0 up to the
                // height.
                EXPECT_EQ(line->GetStartPoint()->GetX(), 5);
                EXPECT_EQ(line->GetStartPoint()->GetY(), 0);
                EXPECT_EQ(line->GetEndPoint()->GetX(), 5);
                EXPECT_EQ(line->GetEndPoint()->GetY(), 20);
            }
        }
    }

    const qvTPoint2d<double> points[] = {{0, 0}, {8, 0}, {8, 30}, {3, 40}};
    // The second argument is the number of points to read from the array. The last point sets the
    // height of 40, and the widest one, at radius 8, makes the box 16 across.
    const qvArborDefinition<double> arbor(points, 4, kMetric);
    EXPECT_DOUBLE_EQ(arbor.GetHeight(), 40);
    ExpectBox(arbor.GetBoundingRectangle(), 0, 0, 40, 16);
    // With a count of 0 the array is not used and the profile stays empty.
    const qvHolderDefinition<double> none(points, 0, kMetric);
    EXPECT_EQ(cadcam::CastToRevolvedSolid(*none.GetSolidDefinition()).GetContour().GetCount(), 0u);
}

// The profile is one vertical side without end faces. The size of the height decides whether there
// is one: 0.000001 gives no points, 0.0000011 gives two, and -3 is kept and runs downwards.
TEST(ToolPartDefinition, CylinderProfileIsTheSideAtHalfTheDiameter)
{
    struct Case
    {
        double diameter;
        double height;
        std::vector<std::pair<double, double>> points;
    };
    const std::vector<Case> cases = {
        // The default held tool's arbor and holder.
        {1.0, 0.5, {{0.5, 0}, {0.5, 0.5}}},
        {0.0, 0.0, {}},
        {12.0, -3.0, {{6, 0}, {6, -3}}},
        {12.0, 0.000001, {}},
        {12.0, 0.0000011, {{6, 0}, {6, 0.0000011}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.diameter) + " x " + std::to_string(c.height));
        const cadcam::qv2dPolyLine<double> profile =
            cadcam::MakeCylinderProfile(c.diameter, c.height);
        // Stops on a different count, because the loop indexes the expected points by position.
        ASSERT_EQ(c.points.size(), profile.GetPointCount());
        size_t i = 0;
        for (const auto& point : profile.GetPoints())
        {
            EXPECT_EQ(c.points[i].first, point->GetX());
            EXPECT_EQ(c.points[i].second, point->GetY());
            ++i;
        }
    }
}

namespace
{

// The smallest concrete tool: a holder and an arbor it scales with itself.
class StubTool : public cadcam::qvTool
{
public:
    // The base class is constructed first, so unknown units are refused by the tool itself before
    // the holder or arbor sees them.
    explicit StubTool(qvUnitsFactory::Units units)
        : cadcam::qvTool(units), m_holder(10.0, 20.0, units), m_arbor(6.0, 15.0, units)
    {
    }

    const qvHolderDefinition<double>& GetHolder() const override { return m_holder; }
    const qvArborDefinition<double>& GetArbor() const override { return m_arbor; }
    double GetShoulderLength() const override { return m_shoulder; }
    double GetShoulderAndArborHeight() const override { return m_shoulder + m_arbor.GetHeight(); }
    // Half the shoulder length is an arbitrary choice that gives this stub a value to return.
    double GetFluteLength() const override { return m_shoulder / 2; }
    // Both versions do nothing, since this stub is not used to test dispatch.
    void AcceptVisitor(cadcam::qvToolBranchVisitor&) const override {}
    void AcceptVisitor(cadcam::qvToolVisitor&) const override {}

    // Collects the factor of each Scale call, so the test can check how often scaling ran and with
    // what value.
    std::vector<double> m_factors;

protected:
    // The holder and arbor are given the new units and convert themselves, while the shoulder
    // length is a bare number and has to be multiplied here. Applying the factor to the parts as
    // well would scale them twice.
    void Scale(qvUnitsFactory::Units units, const double& factor) override
    {
        m_factors.push_back(factor);
        m_holder.SetUnits(units);
        m_arbor.SetUnits(units);
        m_shoulder *= factor;
    }

private:
    qvHolderDefinition<double> m_holder;
    qvArborDefinition<double> m_arbor;
    // Becomes exactly 2 inches: 50.8 / 25.4.
    double m_shoulder = 50.8;
};

} // namespace

// Covers the base class through the stub: refusal of unknown units, one scaling call per real
// change, and units that follow a copy or an assignment.
TEST(ToolBase, UnitsAreCheckedCopiedAndScaled)
{
    for (int units : {0, 3, -1})
    {
        SCOPED_TRACE(units);
        ExpectError([&] { StubTool tool(static_cast<qvUnitsFactory::Units>(units)); }, 2141,
                    "Unknown Units");
    }

    StubTool tool(kMetric);
    // Reads go through the base class, as they would in code that does not know the concrete tool.
    const cadcam::qvTool& base = tool;
    EXPECT_DOUBLE_EQ(base.GetShoulderAndArborHeight(), 50.8 + 15);
    tool.SetUnits(kInchUnits);
    ASSERT_EQ(tool.m_factors.size(), 1u);
    EXPECT_DOUBLE_EQ(tool.m_factors[0], 1 / kInch);
    EXPECT_EQ(base.GetUnits(), kInchUnits);
    EXPECT_EQ(base.GetHolder().GetSolidDefinition()->GetUnits(), kInchUnits);
    EXPECT_DOUBLE_EQ(base.GetShoulderLength(), 2);
    // The arbor converted itself, so its height of 15 now counts as 15 / 25.4 in the sum.
    EXPECT_DOUBLE_EQ(base.GetShoulderAndArborHeight(), 2 + 15 / kInch);
    // The same units again change nothing.
    tool.SetUnits(kInchUnits);
    EXPECT_DOUBLE_EQ(base.GetShoulderLength(), 2);

    const StubTool copy(tool);
    EXPECT_EQ(copy.GetUnits(), kInchUnits);
    StubTool assigned(kMetric);
    // The cast calls the assignment of the base class. It carries the units over, while the stub's
    // own holder, arbor and shoulder length are not touched.
    static_cast<cadcam::qvTool&>(assigned) = base;
    EXPECT_EQ(assigned.GetUnits(), kInchUnits);
}

} // namespace test_tools_part_definitions
