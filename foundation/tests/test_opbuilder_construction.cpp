/*
 * Tests how tools, solids, tool parts and moves are built, and which error codes come out when
 * building fails. Typed tools are built from a table of factories, once without a shoulder
 * extender and once with the expected one, and compared through their serialized bytes; failing
 * builds are compared by code and first recorded cause. The solid and part tests check that
 * geometry is copied deeply, mostly by comparing the addresses of source and copy, and that units
 * and sizes survive. The last tests cover the integer move type and the exact conversion of
 * points.
 */
#include "foundation/geometry/qv2dArc.h"
#include "foundation/geometry/qv2dLine.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvcadcamException.h"
#include "foundation/misc/qvmeasuresException.h"
#include "foundation/opbuilder/qvPlainPoint.h"
#include "foundation/tools/qvBOCadcamTypes.h"
#include "foundation/tools/qvDrillTools.h"
#include "foundation/tools/qvMills.h"
#include "testing/qvExpectError.h"
#include "testing/qvMemoryStreams.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <typeinfo>
#include <vector>

namespace test_opbuilder_construction
{

using namespace cadcam;
using misc::qvAutoPointer;
typedef qvAutoPointer<qvTool> ToolPtr;
typedef qvTypedRevolvedTool::qvShoulderDefinitionExtender Shoulder;
typedef measures::qvUnitsFactory::Units Units;

namespace
{

const Units kMetric = measures::qvUnitsFactory::METRIC;
const Units kInch = measures::qvUnitsFactory::INCH;
const double kMillimetresPerInch = 25.4;

// Serializes the tool into memory and returns the bytes, so two tools can be compared on
// everything the writer puts out without a getter for each parameter.
std::string Record(const qvTool& tool)
{
    qvtest::MemoryOutput out;
    qvBOCadcamTypes(out, false).WriteTool(tool);
    return out.Bytes();
}

// Each pair is x then y. In a revolved solid x is the distance from the axis and y the height.
// Points are added as listed; an outline that must close repeats its first point.
qv2dPolyLine<double> Profile(std::initializer_list<std::array<double, 2>> points)
{
    qv2dPolyLine<double> polyline;
    for (const auto& p : points)
        polyline.AddPoint(qv2dPoint<double>(p[0], p[1]));
    return polyline;
}

// The numbers stay the same whatever the units, so Holder(kInch) is 30 inches high, not 30 mm
// converted.
qvHolderDefinition<double> Holder(Units units = kMetric)
{
    return qvHolderDefinition<double>(
        qvRevolvedSolidDefinition<double>(Profile({{6, 0}, {23, 0}, {25, 30}}), units));
}

qvArborDefinition<double> Arbor(Units units = kMetric)
{
    return qvArborDefinition<double>(
        qvRevolvedSolidDefinition<double>(Profile({{3, 0}, {4, 10}}), units));
}

// Runs the action and returns a copy of what it threw, cut down to the base class, which is enough
// for the code and the cause stack. If nothing is thrown, the test is marked failed and code 0
// comes back, so the caller can carry on. Exceptions of other types pass through.
misc::qvException CatchFrom(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const misc::qvException& error)
    {
        return error;
    }
    ADD_FAILURE() << "nothing was thrown";
    return misc::qvException(0, "", nullptr);
}

// The code of the first entry in the exception stack, or 0 when the stack is empty, so an expected
// cause of 0 stands for no recorded cause.
uint32_t FirstCause(const misc::qvException& error)
{
    return error.GetExceptionStack().empty() ? 0 : error.GetExceptionStack().front().first;
}

// The shared values of every case: diameter 10, shoulder 40, flutes 20.
const double kD = 10;
const double kShoulderLength = 40;
const double kFluteLength = 20;

// A typed tool built without extender, the same tool built with the
// extender that the constructor should derive (diameter, flute length), and
// a failing build of its own step.
struct TypedCase
{
    const char* name;
    // A reference is enough here, as type_info objects live until the program ends.
    const std::type_info& type;
    // Factories rather than finished tools: a tool is built only when a test calls them, inside
    // that test's trace and try block.
    std::function<ToolPtr()> withoutExtender;
    std::function<ToolPtr()> withExtender;
    // Empty for the types that have no failing build in the table; code, text and cause are then
    // unused.
    std::function<void()> failing;
    uint32_t code;
    const char* text;
    // A cause of 0 leaves the cause unchecked, as in the Drill row.
    uint32_t cause;
};

// The length given is the flute length, 20, not the shoulder length, 40. Different values for the
// two let the tests notice if they are swapped.
Shoulder Derived()
{
    return Shoulder(kD, kFluteLength, kMetric);
}

// The lambdas capture the numbers by value, so they stay valid after this function returns. Holder
// and arbor are made afresh at each call.
std::vector<TypedCase> TypedCases()
{
    const double d = kD, sl = kShoulderLength, fl = kFluteLength;
    const Units u = kMetric;
    // Except for SpotDrill, a failing build changes just one of the type's own parameters against
    // the good build in its row, so the shared arguments stay valid and the error comes from the
    // type's own step.
    return {
        {"ConvexTipMill", typeid(qvConvexTipMill),
         [=] { return ToolPtr(new qvConvexTipMill(d, Holder(), sl, fl, Arbor(), 1, 10, 0, u)); },
         [=] {
             // The extender goes directly before the units, after the type's own parameters. The
             // failing build of this row turns 10 into 4.
             return ToolPtr(
                 new qvConvexTipMill(d, Holder(), sl, fl, Arbor(), 1, 10, 0, Derived(), u));
         },
         [=] { qvConvexTipMill(d, Holder(), sl, fl, Arbor(), 1, 4, 0, u); }, 2421,
         "Couldn't construct a qvConvexTipMill object.", 2422},
        {"BullMill", typeid(qvBullMill),
         [=] { return ToolPtr(new qvBullMill(d, Holder(), sl, fl, Arbor(), 2, u)); },
         [=] { return ToolPtr(new qvBullMill(d, Holder(), sl, fl, Arbor(), 2, Derived(), u)); },
         [=] { qvBullMill(d, Holder(), sl, fl, Arbor(), -1, u); }, 2116,
         "Couldn't construct a qvBullMill object.", 2163},
        {"RadMill", typeid(qvRadMill),
         [=] { return ToolPtr(new qvRadMill(d, Holder(), sl, fl, Arbor(), 1.5, u)); },
         [=] { return ToolPtr(new qvRadMill(d, Holder(), sl, fl, Arbor(), 1.5, Derived(), u)); },
         nullptr, 0, nullptr, 0},
        {"FaceMill", typeid(qvFaceMill),
         [=] { return ToolPtr(new qvFaceMill(d, Holder(), sl, fl, Arbor(), 1, 12, 45, 1, u)); },
         [=] {
             // The failing build of this row turns the last own parameter from 1 into 7.
             return ToolPtr(
                 new qvFaceMill(d, Holder(), sl, fl, Arbor(), 1, 12, 45, 1, Derived(), u));
         },
         [=] { qvFaceMill(d, Holder(), sl, fl, Arbor(), 1, 12, 45, 7, u); }, 2133,
         "Couldn't construct a qvFaceMill object.", 2109},
        {"SpherMill", typeid(qvSpherMill),
         [=] { return ToolPtr(new qvSpherMill(d, Holder(), sl, fl, Arbor(), u)); },
         [=] { return ToolPtr(new qvSpherMill(d, Holder(), sl, fl, Arbor(), Derived(), u)); },
         nullptr, 0, nullptr, 0},
        {"CSink", typeid(qvCSink),
         [=] { return ToolPtr(new qvCSink(d, Holder(), sl, fl, Arbor(), 0.5, 1, 90, u)); },
         [=]
         { return ToolPtr(new qvCSink(d, Holder(), sl, fl, Arbor(), 0.5, 1, 90, Derived(), u)); },
         [=] { qvCSink(d, Holder(), sl, fl, Arbor(), 0.5, 1, 0.5, u); }, 2132,
         "Couldn't construct a qvCSink object.", 2113},
        {"CntrBore", typeid(qvCntrBore),
         [=] { return ToolPtr(new qvCntrBore(d, Holder(), sl, fl, Arbor(), u)); },
         [=] { return ToolPtr(new qvCntrBore(d, Holder(), sl, fl, Arbor(), Derived(), u)); },
         nullptr, 0, nullptr, 0},
        {"BoreBar", typeid(qvBoreBar),
         [=] { return ToolPtr(new qvBoreBar(d, Holder(), sl, fl, Arbor(), 0.1, 10, 1, u)); },
         [=]
         { return ToolPtr(new qvBoreBar(d, Holder(), sl, fl, Arbor(), 0.1, 10, 1, Derived(), u)); },
         [=] { qvBoreBar(d, Holder(), sl, fl, Arbor(), 0.1, 89.5, 1, u); }, 2131,
         "Couldn't construct a qvBoreBar object.", 2122},
        {"Reamer", typeid(qvReamer),
         [=] { return ToolPtr(new qvReamer(d, Holder(), sl, fl, Arbor(), u)); },
         [=] { return ToolPtr(new qvReamer(d, Holder(), sl, fl, Arbor(), Derived(), u)); }, nullptr,
         0, nullptr, 0},
        {"TapLH", typeid(qvTapLH),
         [=] { return ToolPtr(new qvTapLH(d, Holder(), sl, fl, Arbor(), 0.3, 1, 118, 7, u)); },
         [=] {
             // The failing build of this row turns 118 into 200.
             return ToolPtr(
                 new qvTapLH(d, Holder(), sl, fl, Arbor(), 0.3, 1, 118, 7, Derived(), u));
         },
         [=] { qvTapLH(d, Holder(), sl, fl, Arbor(), 0.3, 1, 200, 7, u); }, 2119,
         "Couldn't construct a qvTapLH object.", 2113},
        {"TapRH", typeid(qvTapRH),
         [=] { return ToolPtr(new qvTapRH(d, Holder(), sl, fl, Arbor(), 0.3, 1, 118, -7, u)); },
         [=] {
             // The last own parameter is -7 here where TapLH has 7. The failing build turns 1 into
             // 9, nearly the whole diameter of 10.
             return ToolPtr(
                 new qvTapRH(d, Holder(), sl, fl, Arbor(), 0.3, 1, 118, -7, Derived(), u));
         },
         [=] { qvTapRH(d, Holder(), sl, fl, Arbor(), 0.3, 9, 118, -7, u); }, 2120,
         "Couldn't construct a qvTapRH object.", 2109},
        {"Drill", typeid(qvDrill),
         [=] { return ToolPtr(new qvDrill(d, Holder(), sl, fl, Arbor(), 118, u)); },
         [=] { return ToolPtr(new qvDrill(d, Holder(), sl, fl, Arbor(), 118, Derived(), u)); },
         [=] { qvDrill(d, Holder(), sl, fl, Arbor(), 181, u); }, 2115,
         "Couldn't construct a qvDrill object.", 0},
        {"SpotDrill", typeid(qvSpotDrill),
         [=] { return ToolPtr(new qvSpotDrill(d, Holder(), sl, fl, Arbor(), 118, u)); },
         [=] { return ToolPtr(new qvSpotDrill(d, Holder(), sl, fl, Arbor(), 118, Derived(), u)); },
         // A flat tip cone reaches past the shoulder.
         [=] { qvSpotDrill(d, Holder(), 1, 1, Arbor(), 2, u); }, 2118,
         "Couldn't construct a qvSpotDrill object.", 2112},
        {"CtrDrill", typeid(qvCtrDrill),
         [=] { return ToolPtr(new qvCtrDrill(d, Holder(), sl, fl, Arbor(), 118, 60, u)); },
         [=]
         { return ToolPtr(new qvCtrDrill(d, Holder(), sl, fl, Arbor(), 118, 60, Derived(), u)); },
         [=] { qvCtrDrill(d, Holder(), sl, fl, Arbor(), 118, 0, u); }, 2111,
         "Couldn't construct a qvCtrDrill object.", 2114},
    };
}

TEST(TypedToolWithoutExtender, EqualsTheToolWithTheShoulderOfDiameterAndFlutes)
{
    const std::vector<TypedCase> cases = TypedCases();
    // Update this count when a row is added; it catches a row dropped by mistake, which the loop
    // alone would not notice.
    ASSERT_EQ(14u, cases.size());
    for (const TypedCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ToolPtr tool = c.withoutExtender();
        // Through a reference to the base class, typeid gives the type of the object actually
        // built.
        const qvTool& made = *tool;
        EXPECT_EQ(c.type, typeid(made));
        // The reference form of dynamic_cast throws when the type doesn't fit, so a tool outside
        // this hierarchy ends the test here.
        const qvTypedRevolvedTool& typed = dynamic_cast<const qvTypedRevolvedTool&>(made);
        EXPECT_EQ(kD, typed.GetDiameter());
        EXPECT_EQ(kShoulderLength, typed.GetShoulderLength());
        EXPECT_EQ(kFluteLength, typed.GetFluteLength());
        // The constructor had to derive these values: the shoulder takes the tool's diameter, 10,
        // and its base length is the flute length, 20.
        EXPECT_EQ(kD, typed.GetShoulderDefinition().GetShoulderDiameter());
        EXPECT_EQ(kFluteLength, typed.GetShoulderDefinition().GetShoulderBaseLength());
        EXPECT_EQ(kMetric, typed.GetShoulderDefinition().GetUnits());
        // The record holds every own parameter, so equal records mean the
        // parameters went where the constructor with extender puts them.
        EXPECT_EQ(Record(*c.withExtender()), Record(made));
    }
}

TEST(TypedToolWithoutExtender, OwnStepFailsWithTheTypesCode)
{
    for (const TypedCase& c : TypedCases())
    {
        if (!c.failing)
            continue;
        SCOPED_TRACE(c.name);
        // Only qvcadcamException is caught. Another type escapes the loop and fails the test,
        // whereas a missing throw is recorded and the next row still runs.
        try
        {
            c.failing();
            ADD_FAILURE() << "nothing was thrown";
        }
        catch (const qvcadcamException& error)
        {
            EXPECT_EQ(c.code, error.GetErrorCode());
            EXPECT_EQ(c.text, error.GetErrorMessage());
            if (c.cause != 0)
            {
                EXPECT_EQ(c.cause, FirstCause(error));
            }
        }
    }
}

// The constructor works in stages: the shoulder from diameter and flute length, then the shared
// tool data, then the type's own parameters. The code shows which stage refused, so these rows fix
// that order.
TEST(TypedToolWithoutExtender, SharedStepFailuresComeBeforeTheOwnStep)
{
    struct Case
    {
        const char* name;
        std::function<void()> build;
        uint32_t code;
        uint32_t cause;
    };
    // Unlike in the typed table, a cause of 0 is compared here and demands an empty stack. In the
    // last row a corner radius of 99 would be refused with 2116, as 198 exceeds 10; getting 2158
    // shows that the check was not reached.
    const std::vector<Case> cases = {
        // The shoulder is made from the diameter and the flute length first.
        {"zero diameter", [] { qvReamer(0, Holder(), 40, 20, Arbor(), kMetric); }, 2185, 0},
        {"zero flutes", [] { qvReamer(10, Holder(), 40, 0, Arbor(), kMetric); }, 2186, 0},
        {"shoulder below flutes", [] { qvReamer(10, Holder(), 10, 20, Arbor(), kMetric); }, 2158,
         2103},
        {"holder with negative x",
         []
         {
             // x is measured from the axis, so the second profile point has a radius of -1.
             qvReamer(10,
                      qvHolderDefinition<double>(
                          qvRevolvedSolidDefinition<double>(Profile({{0, 0}, {-1, 3}}), kMetric)),
                      40, 20, Arbor(), kMetric);
         },
         2106, 2209},
        {"unknown units", [] { qvReamer(10, Holder(), 40, 20, Arbor(), static_cast<Units>(3)); },
         2106, 2141},
        // The typed base fails before a bull mill's corner radius is looked at.
        {"bull mill, shoulder below flutes",
         [] { qvBullMill(10, Holder(), 10, 20, Arbor(), 99, kMetric); }, 2158, 2103},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const misc::qvException error = CatchFrom(c.build);
        EXPECT_EQ(c.code, error.GetErrorCode());
        EXPECT_EQ(c.cause, FirstCause(error));
    }
}

TEST(TypedToolWithoutExtender, BullMillRefusesOnceTwiceTheRadiusLessTheToleranceExceedsTheDiameter)
{
    // Twice 5.0000004 is 10.0000008 and passes, while twice 5.0000006 is 10.0000012 and is
    // refused. The rows thus hold the tolerance between 0.0000008 and 0.0000012; changing it
    // beyond that breaks this test.
    const std::vector<std::pair<double, bool>> cases = {
        {5.0, true}, {5.0000004, true}, {5.0000006, false}, {6.0, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first);
        const std::function<void()> build = [&]
        { qvBullMill(10, Holder(), 40, 20, Arbor(), c.first, kMetric); };
        if (c.second)
        {
            EXPECT_NO_THROW(build());
            continue;
        }
        const misc::qvException error = CatchFrom(build);
        // The type's code is the same as for a negative radius, but the cause differs: 2117 for
        // too large, 2163 for the -1 in the typed table.
        EXPECT_EQ(2116u, error.GetErrorCode());
        EXPECT_EQ(2117u, FirstCause(error));
    }
}

TEST(TypedToolWithoutExtender, RadiusMillKeepsAnyCornerRadius)
{
    // With a diameter of 10, qvBullMill would refuse both 50 and -3. qvRadMill does no such check
    // and hands the value back unchanged.
    for (double radius : {50.0, -3.0, 0.0})
    {
        SCOPED_TRACE(radius);
        const qvRadMill mill(10, Holder(), 40, 20, Arbor(), radius, kMetric);
        EXPECT_EQ(radius, mill.GetCornerRadius());
    }
}

// The derived shoulder has to take the tool's units along. Were it made in metric, its units would
// be wrong or the 0.5 would be rescaled.
TEST(TypedToolWithoutExtender, InchToolsKeepTheirUnits)
{
    const qvSpherMill mill(0.5, Holder(kInch), 2, 1, Arbor(kInch), kInch);
    EXPECT_EQ(kInch, mill.GetUnits());
    EXPECT_EQ(kInch, mill.GetShoulderDefinition().GetUnits());
    EXPECT_EQ(0.5, mill.GetShoulderDefinition().GetShoulderDiameter());
}

// Solid definitions.

qvTMesh<double> Tetrahedron(Units units)
{
    // The extents are 1 in x, 2 in y and 3 in z, all different, so a measured size tells which
    // axis it was taken along. Corners run counter-clockwise seen from outside, in step with the
    // given normals: 0, 2, 1 turns about -z.
    qvAutoPointer<qvTMesh<double>::PointList> points(
        new qvTMesh<double>::PointList{{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {0, 0, 3}});
    qvAutoPointer<qvTMesh<double>::TriangleList> triangles(
        new qvTMesh<double>::TriangleList{{0, 2, 1, qvTPoint3d<double>(0, 0, -1)},
                                          {0, 1, 3, qvTPoint3d<double>(0, -1, 0)},
                                          {0, 3, 2, qvTPoint3d<double>(-1, 0, 0)},
                                          {1, 2, 3, qvTPoint3d<double>(1, 1, 1)}});
    return qvTMesh<double>(points, triangles, units);
}

TEST(SolidFromMesh, TakesTheMeshUnitsACopyAndNoProfile)
{
    for (Units units : {kMetric, kInch})
    {
        SCOPED_TRACE(units);
        // The mesh is const, but its points are reached through a pointer, so the test can still
        // change one of them later on.
        const qvTMesh<double> mesh = Tetrahedron(units);
        const qvMeshSolidDefinition<double> solid(mesh);
        EXPECT_EQ(units, solid.GetUnits());
        EXPECT_EQ(units, solid.GetMesh().GetUnits());
        // A mesh solid has no contour to hand out, so callers must be ready for a null profile.
        EXPECT_TRUE(solid.GetProfileGeometry().IsNull());
        ASSERT_EQ(4u, solid.GetMesh().GetNumberOfPoints());
        ASSERT_EQ(4u, solid.GetMesh().GetNumberOfTriangles());
        // Different list addresses show that the points were copied and not shared.
        EXPECT_NE(mesh.GetPointList().GetPointer(), solid.GetMesh().GetPointList().GetPointer());
        EXPECT_EQ(3.0, (*solid.GetMesh().GetPointList())[3].z);
        // Changing the source mesh afterwards leaves the solid.
        (*mesh.GetPointList())[3].z = 9.0;
        EXPECT_EQ(3.0, (*solid.GetMesh().GetPointList())[3].z);
        // The height is the extent in y, 2, not the 3 in z.
        EXPECT_EQ(2.0, solid.GetHeight());
    }
}

TEST(SolidFromContour, RevolvedProfileIsDeepCopiedWithItsArcs)
{
    qv2dContour<double> profile;
    profile.PushBack(qvAutoPointer<qv2dGeometry<double>>(
        new qv2dLine<double>(qv2dPoint<double>(0, 0), qv2dPoint<double>(5, 0))));
    // The arc starts at 270 degrees and sweeps 90. With centre (5, 2) and radius 2 it begins at
    // (5, 0), where the line ends, and finishes at (7, 2).
    profile.PushBack(qvAutoPointer<qv2dGeometry<double>>(new qv2dArc<double>(
        qvAutoPointer<qv2dPoint<double>>(new qv2dPoint<double>(5, 2)), 2.0, 270.0, 90.0)));
    const qvRevolvedSolidDefinition<double> solid(profile, kInch);
    EXPECT_EQ(kInch, solid.GetUnits());
    const auto& copied = solid.GetContour().GetElements();
    const auto& given = profile.GetElements();
    // Both lists are walked in step below, so their sizes must agree first.
    ASSERT_EQ(2u, copied.size());
    auto c = copied.begin();
    for (auto g = given.begin(); g != given.end(); ++g, ++c)
        EXPECT_NE(g->GetPointer(), c->GetPointer());
    const qv2dArc<double>* arc = dynamic_cast<const qv2dArc<double>*>(copied.back().GetPointer());
    // The cast gives null if the copy turned the arc into something else, and the pointer is used
    // right after, hence ASSERT.
    ASSERT_NE(nullptr, arc);
    EXPECT_EQ(2.0, arc->GetRadius());
    const qv2dArc<double>& givenArc = dynamic_cast<const qv2dArc<double>&>(*given.back());
    // The arc holds its centre by pointer, so copying the arc alone would leave both arcs on one
    // centre. This checks the deeper level.
    EXPECT_NE(givenArc.GetCenter().GetPointer(), arc->GetCenter().GetPointer());
    EXPECT_EQ(5.0, arc->GetCenter()->GetX());
    EXPECT_EQ(2.0, arc->GetCenter()->GetY());
    EXPECT_EQ(givenArc.GetEndPoint()->GetX(), arc->GetEndPoint()->GetX());
    EXPECT_EQ(givenArc.GetEndPoint()->GetY(), arc->GetEndPoint()->GetY());
    // The quarter arc ends at (7, 2): it bounds the height and the radius.
    EXPECT_NEAR(2.0, solid.GetHeight(), 1e-9);
    // The largest radius is the centre's x plus the arc's radius: 5 + 2 = 7.
    EXPECT_NEAR(7.0, solid.GetMaxRadius(), 1e-9);
    // Moving the given centre afterwards leaves the solid's arc.
    givenArc.GetCenter()->SetX(50);
    EXPECT_EQ(5.0, arc->GetCenter()->GetX());
}

TEST(SolidFromContour, ExtrudedContoursAndVectorAreCopies)
{
    qvExtrudedContourSet<double> contours;
    contours.m_contours.push_back(Profile({{0, 0}, {4, 0}, {4, 3}, {0, 0}}));
    // The base level is kept but doesn't count towards the height, which is the 7 of the extrusion
    // vector and not 8.5.
    contours.m_baseLevel = 1.5;
    const qv3dPoint<double> extrusion(0, 0, 7);
    const qvExtrudedSolidDefinition<double> solid(contours, extrusion, kMetric);
    EXPECT_EQ(kMetric, solid.GetUnits());
    EXPECT_EQ(1.5, solid.GetContourSet().m_baseLevel);
    EXPECT_EQ(7.0, solid.GetExtrusionVector().GetZ());
    EXPECT_EQ(7.0, solid.GetHeight());
    ASSERT_EQ(1u, solid.GetContourSet().m_contours.size());
    const auto& given = contours.m_contours[0].GetPoints();
    const auto& copied = solid.GetContourSet().m_contours[0].GetPoints();
    // Guards the loop below, which stops only at the end of the given list.
    ASSERT_EQ(given.size(), copied.size());
    for (auto g = given.begin(), c = copied.begin(); g != given.end(); ++g, ++c)
    {
        EXPECT_NE(g->GetPointer(), c->GetPointer());
        EXPECT_EQ((*g)->GetX(), (*c)->GetX());
        EXPECT_EQ((*g)->GetY(), (*c)->GetY());
    }
}

// The contours are empty as well, yet the error is the one for the units, so bad units are
// reported even when there is no geometry.
TEST(SolidFromContour, UnknownUnitsAreRefused)
{
    const qv2dContour<double> empty;
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"revolved", [&] { qvRevolvedSolidDefinition<double>(empty, static_cast<Units>(0)); }},
        {"extruded",
         [&]
         {
             qvExtrudedSolidDefinition<double>(qvExtrudedContourSet<double>(),
                                               qv3dPoint<double>(0, 0, 1), static_cast<Units>(3));
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first);
        qvtest::ExpectError<qvmeasuresException>(c.second, 2141, "Unknown Units");
    }
}

// A part's solid.

TEST(ToolPartSetSolid, InchSolidOnAMetricPartScalesThePartFirst)
{
    qvArborDefinition<double> part(10.0, 20.0, kMetric);
    // This second pointer keeps the old solid reachable after the part has replaced it, so its
    // scaling can be checked.
    const qvAutoPointer<qvSolidDefinition<double>> previous = part.GetSolidDefinition();
    const qvRevolvedSolidDefinition<double> given(Profile({{0.5, 0}, {0.5, 2}}), kInch);
    part.SetSolid(given);
    EXPECT_EQ(kInch, part.GetUnits());
    // The solid the part held was scaled to inch before it was replaced.
    EXPECT_EQ(kInch, previous->GetUnits());
    // 20 mm is about 0.787 inch. The division rounds, hence a tolerance here, while the new
    // solid's height is compared exactly.
    EXPECT_NEAR(20.0 / kMillimetresPerInch, previous->GetHeight(), 1e-12);
    // The new solid is a copy of the given one, not scaled again.
    const qvSolidDefinition<double>& stored = *part.GetSolidDefinition();
    // The cast brings both sides to the same base pointer type before the addresses are compared.
    EXPECT_NE(static_cast<const qvSolidDefinition<double>*>(&given), &stored);
    EXPECT_EQ(kInch, stored.GetUnits());
    EXPECT_EQ(2.0, stored.GetHeight());
    EXPECT_EQ(typeid(qvRevolvedSolidDefinition<double>), typeid(stored));
    const auto& givenElements = given.GetContour().GetElements();
    const auto& storedElements =
        dynamic_cast<const qvRevolvedSolidDefinition<double>&>(stored).GetContour().GetElements();
    ASSERT_EQ(givenElements.size(), storedElements.size());
    EXPECT_NE(givenElements.front().GetPointer(), storedElements.front().GetPointer());
}

// The part starts in inches, so the metric revolved and mesh solids make it change units, while
// the extruded one already matches.
TEST(ToolPartSetSolid, SolidsOfEveryKindAndUnitsAreCopied)
{
    const qvRevolvedSolidDefinition<double> revolved(Profile({{1, 0}, {1, 4}}), kMetric);
    qvExtrudedContourSet<double> contours;
    contours.m_contours.push_back(Profile({{0, 0}, {1, 0}, {1, 1}}));
    const qvExtrudedSolidDefinition<double> extruded(contours, qv3dPoint<double>(0, 0, 4), kInch);
    const qvMeshSolidDefinition<double> mesh(Tetrahedron(kMetric));
    const std::vector<const qvSolidDefinition<double>*> solids = {&revolved, &extruded, &mesh};
    for (const qvSolidDefinition<double>* solid : solids)
    {
        SCOPED_TRACE(typeid(*solid).name());
        qvCuttingPartDefinition<double> part(kInch);
        part.SetSolid(*solid);
        EXPECT_EQ(solid->GetUnits(), part.GetUnits());
        const qvSolidDefinition<double>& stored = *part.GetSolidDefinition();
        // The stored copy must keep its concrete type although SetSolid receives it as the base
        // class.
        EXPECT_EQ(typeid(*solid), typeid(stored));
        EXPECT_NE(solid, &stored);
        // Compared exactly, because neither the copy nor the part's change of units may scale the
        // new solid.
        EXPECT_EQ(solid->GetHeight(), stored.GetHeight());
    }
}

// The argument refers to the solid the part itself holds, so SetSolid has to copy it before
// letting the old one go; the other order would read a destroyed object.
TEST(ToolPartSetSolid, ItsOwnSolidIsAcceptedAndCopied)
{
    qvHolderDefinition<double> part(20.0, 30.0, kMetric);
    // Kept only to compare addresses and not followed after SetSolid, when the object may be gone.
    const qvSolidDefinition<double>* before = part.GetSolidDefinition().GetPointer();
    part.SetSolid(*part.GetSolidDefinition());
    EXPECT_NE(before, part.GetSolidDefinition().GetPointer());
    EXPECT_EQ(30.0, part.GetHeight());
}

// Move-type word and point conversion.

TEST(MoveTypeWord, NewMovesReportOneAndSetIsRead)
{
    qvCNCMove plain;
    qv3axMove three;
    qv5axMove five;
    // None of these constructor arguments sets the move type, not even the 4: the move still
    // reports 1.
    const qvCNCMove built(qvTPoint3d<double>(1, 2, 3), qvTPoint3d<double>(0, 0, 1), 100, false, 4,
                          7.0);
    // Base class pointers make sure that all three kinds behave alike when handled as plain moves.
    qvCNCMove* moves[] = {&plain, &three, &five};
    EXPECT_EQ(1, built.GetMoveType());
    for (qvCNCMove* move : moves)
    {
        EXPECT_EQ(1, move->GetMoveType());
        // Zero and a negative number are included because the value is stored as given, without a
        // range check.
        for (int type : {3, 2, 0, -5})
        {
            move->SetMoveType(type);
            EXPECT_EQ(type, move->GetMoveType());
            // It is the integer tag, not the enumerated value of the streams.
            EXPECT_EQ(type, move->GetIntegerTag());
            EXPECT_EQ(0, move->GetIntValue());
        }
    }
}

TEST(PlainPoint, TakesTheCoordinatesExactly)
{
    // The extremes of double would show a detour through float or any scaling: the largest value
    // would overflow and the smallest would become zero.
    const double big = std::numeric_limits<double>::max();
    const double tiny = std::numeric_limits<double>::denorm_min();
    const std::vector<std::array<double, 3>> cases = {
        {1.5, -2.25, 3.125}, {-0.0, 0.0, -0.0}, {big, -big, tiny}};
    for (const auto& c : cases)
    {
        const qvTPoint3d<double> plain = ToPlainPoint(qv3dPoint<double>(c[0], c[1], c[2]));
        const double got[3] = {plain.x, plain.y, plain.z};
        // Compares bytes because -0.0 == 0.0 holds, so a lost sign of zero would pass an ordinary
        // comparison.
        EXPECT_EQ(0, std::memcmp(got, c.data(), sizeof got));
    }
}

} // namespace

} // namespace test_opbuilder_construction
