#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/tests/qvvTestMeshes.h"
#include "verifier/tests/qvvTurnedStock.h"
#include "verifier/workpiece/qvvConvert3dToRotational.h"
#include "verifier/workpiece/qvvConvert3dToRotationalFull.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"

#include "foundation/misc/qvException.h"
#include "foundation/tests/test_error_helpers.h"
#include "verifier/util/qvvAssignViewsByTurningAxis.h"
#include "verifier/workpiece/qvvGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace test_rotational_reconstruction
{

using namespace Verifier;
using namespace Verifier::qvvConvert3dToRotational;
using qvvtest::Adapters;
using qvvtest::Coord;
using qvvtest::Element;
using qvvtest::FillTurned;
using qvvtest::P3;
using qvvtest::SetUpWorkpiece;
using qvvtest::Turned;

namespace
{

// The material intervals of a field nail, absolute coordinates.
std::vector<std::pair<float, float>> Intervals(const qvvDexelField1d& field, int32_t k)
{
    const qvvSurfaceElementList& nail = *field.GetNail(k);
    std::vector<std::pair<float, float>> result;
    for (size_t e = 0; e + 1 < nail.size(); e += 2)
        result.emplace_back(nail[e].m_height + field.GetOffset(),
                            nail[e + 1].m_height + field.GetOffset());
    return result;
}

// The nails of one field: those well inside (lo, hi) hold one interval with
// its ends within tol of (first, second), those well above hi hold nothing,
// nor those well below lo where emptyBelow. Nails within margin of lo or hi
// are not judged.
void ExpectNailsOf(const qvvDexelField1d& field, const std::string& name, float lo, float hi,
                   float first, float second, bool emptyBelow, float margin, float tol)
{
    for (int32_t k = 0; k < field.GetCount(); ++k)
    {
        const float at = Coord(field.GetScaling(), k);
        SCOPED_TRACE(name + " nail at " + std::to_string(at));
        const auto intervals = Intervals(field, k);
        if (at > lo + margin && at < hi - margin)
        {
            ASSERT_EQ(intervals.size(), 1u);
            EXPECT_NEAR(intervals[0].first, first, tol);
            EXPECT_NEAR(intervals[0].second, second, tol);
        }
        else if (at > hi + margin || (emptyBelow && at < lo - margin))
        {
            EXPECT_TRUE(intervals.empty());
        }
    }
}

// Checks every nail of both fields against the closed form of the solid:
// axial nails hold the radii between the end faces, radial nails the axial
// ends between the circles.
void ExpectFieldsOf(const qvvDexelField2d& field, const Turned& t, float margin, float tol)
{
    ExpectNailsOf(field.GetFieldX(), "axial", t.x0, t.x1, t.inner, t.outer, true, margin, tol);
    ExpectNailsOf(field.GetFieldY(), "radial", t.inner, t.outer, t.x0, t.x1, t.inner > 0.0f, margin,
                  tol);
}

struct TurnedCase
{
    const char* name;
    Turned solid;
};

class RotationalReconstruction : public ::testing::TestWithParam<TurnedCase>
{
};

// A turned cylinder and a tube: the full update gives the closed-form radii
// and axial ends, and agrees with the simple update, which reads only the
// nail lines through the axis.
TEST_P(RotationalReconstruction, FullUpdateGivesTheTurnedProfile)
{
    const Turned t = GetParam().solid;
    const float precision = 0.2f;
    qvvExtFieldWorkpiece workpiece;
    SetUpWorkpiece(workpiece, P3(t.x0, -t.outer, -t.outer), P3(t.x1, t.outer, t.outer), precision);
    FillTurned(workpiece, t);
    const Adapters adapters(workpiece);
    const float step = adapters.main->GetXScaling().m_step;

    misc::qvAutoPointer<qvvDexelField2d> full = adapters.EmptyField();
    std::vector<qvvCollectedPoint> points(3);
    adapters.FullUpdate(*full, points);
    // The conversion view is off by default: no points kept.
    EXPECT_TRUE(points.empty());
    ExpectFieldsOf(*full, t, 1.5f * step, 1.5f * step);

    misc::qvAutoPointer<qvvDexelField2d> simple = adapters.EmptyField();
    adapters.SimpleUpdate(*simple);
    ExpectFieldsOf(*simple, t, 1.5f * step, 1.5f * step);

    // Where both judge a nail they agree within a step.
    for (int f = 0; f < 2; ++f)
    {
        const qvvDexelField1d& a = f == 0 ? full->GetFieldX() : full->GetFieldY();
        const qvvDexelField1d& b = f == 0 ? simple->GetFieldX() : simple->GetFieldY();
        for (int32_t k = 0; k < a.GetCount(); ++k)
        {
            const auto ia = Intervals(a, k);
            const auto ib = Intervals(b, k);
            if (ia.size() != 1 || ib.size() != 1)
                continue;
            SCOPED_TRACE("field " + std::to_string(f) + " nail " + std::to_string(k));
            EXPECT_NEAR(ia[0].first, ib[0].first, step);
            EXPECT_NEAR(ia[0].second, ib[0].second, step);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Solids, RotationalReconstruction,
                         ::testing::Values(TurnedCase{"cylinder", {-1.3f, 2.1f, 0.0f, 1.7f}},
                                           TurnedCase{"tube", {-0.9f, 1.8f, 0.75f, 1.9f}}),
                         [](const ::testing::TestParamInfo<TurnedCase>& info)
                         { return std::string(info.param.name); });

TEST(RotationalReconstructionView, ConversionViewKeepsTheCollectedPoints)
{
    const qvvtest::ScopedDebugSettings settings("[DebugEngine]\nRotationalConversionView=1\n");
    const Turned t = {0.0f, 2.0f, 0.0f, 1.0f};
    qvvExtFieldWorkpiece workpiece;
    SetUpWorkpiece(workpiece, P3(t.x0, -t.outer, -t.outer), P3(t.x1, t.outer, t.outer), 0.2f);
    FillTurned(workpiece, t);
    const Adapters adapters(workpiece);
    misc::qvAutoPointer<qvvDexelField2d> field = adapters.EmptyField();
    std::vector<qvvCollectedPoint> points;
    adapters.FullUpdate(*field, points);
    ASSERT_FALSE(points.empty());
    // Every point lies on the end faces of the solid, within a cell.
    const float step = adapters.main->GetXScaling().m_step;
    for (const qvvCollectedPoint& p : points)
    {
        EXPECT_TRUE(std::fabs(p.m_axial - t.x0) <= step || std::fabs(p.m_axial - t.x1) <= step)
            << p.m_axial;
        EXPECT_LE(p.m_radius, t.outer + step);
    }
}

// A box beside the axis: every axial position within the box sweeps the
// distances from its nearest face (2) to its farthest edge (hypot(4, 1));
// every level within them holds the box's axial extent. Nothing lies at
// the axis: no nail line of the main view passes through it.
TEST(RotationalReconstructionBox, BoxBesideTheAxisSweepsItsDistances)
{
    const float precision = 0.2f;
    qvvExtFieldWorkpiece workpiece;
    SetUpWorkpiece(workpiece, P3(1.0f, 2.0f, -1.0f), P3(3.0f, 4.0f, 1.0f), precision);
    const Adapters adapters(workpiece);
    ASSERT_FALSE(HasCentralNailLine(*adapters.main));
    const float step = adapters.main->GetXScaling().m_step;
    misc::qvAutoPointer<qvvDexelField2d> field = adapters.EmptyField();
    std::vector<qvvCollectedPoint> points;
    adapters.FullUpdate(*field, points);

    const Turned swept = {1.0f, 3.0f, 2.0f, std::hypot(4.0f, 1.0f)};
    ExpectFieldsOf(*field, swept, 1.5f * step, 1.5f * step);
    // No material near the axis anywhere, not even beyond the box.
    const qvvDexelField1d& axial = field->GetFieldX();
    for (int32_t i = 0; i < axial.GetCount(); ++i)
        for (const auto& interval : Intervals(axial, i))
            EXPECT_GT(interval.first, swept.inner - 1.5f * step) << "axial nail " << i;
}

// Errors raised inside the parallel loops reach the caller as the same
// exception after the loops have ended.
TEST(RotationalReconstructionErrors, LoopErrorsReachTheCaller)
{
    const Turned t = {0.0f, 2.0f, 0.0f, 1.0f};
    struct Case
    {
        const char* name;
        std::function<void(qvvExtFieldWorkpiece&, const Adapters&, qvvDexelField2d&)> run;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"zero normal in an ortho nail",
         [](qvvExtFieldWorkpiece& w, const Adapters& a, qvvDexelField2d& field)
         {
             qvvSurfaceElementList& nail =
                 *w.GetView(qvvExtFieldWorkpiece::VIEW_XYZ)
                      .GetNailForWrite(8, a.main->GetYScaling().m_count / 2);
             ASSERT_FALSE(nail.empty());
             nail[0].m_data.m_normalX = nail[0].m_data.m_normalY = nail[0].m_data.m_normalZ = 0.0f;
             UnifyRotational_With_OrthoDexels<DirectOrientation>(*a.main, *a.side, field);
         },
         "Zero length normal encountered in qvvConvert3dToRotational::FindRotationalNormal!"},
        {"zero normal in a parallel nail",
         [](qvvExtFieldWorkpiece& w, const Adapters& a, qvvDexelField2d& field)
         {
             qvvListSurface& p = w.GetView(qvvExtFieldWorkpiece::VIEW_YZX);
             qvvSurfaceElementList& nail = *p.GetNailForWrite(
                 a.parallel->GetXScaling().m_count / 2, a.parallel->GetYScaling().m_count / 2);
             ASSERT_FALSE(nail.empty());
             nail[1].m_data.m_normalZ = 0.0f;
             std::vector<qvvCollectedPoint> points;
             Reconstruct_ParallelDexels(*a.parallel, *a.main, *a.side, field, points);
         },
         "Zero length normal encountered in qvvConvert3dToRotational::FindRotationalNormal!"},
        {"zero normal in the axial field",
         [](qvvExtFieldWorkpiece&, const Adapters& a, qvvDexelField2d& field)
         {
             std::vector<qvvCollectedPoint> points;
             UnifyRotational_With_OrthoDexels<DirectOrientation>(*a.main, *a.side, field);
             for (qvvSurfaceElementList* nail : field.GetFieldX().GetNails())
                 for (qvvSurfaceElement& e : *nail)
                     e.m_data.m_normalX = e.m_data.m_normalZ = 0.0f;
             Reconstruct_ParallelDexels(*a.parallel, *a.main, *a.side, field, points);
         },
         "Encountered zero normal in qvvConvert3dToRotational::AppendOrthogonalPointsFor"},
        {"axial counts differ",
         [](qvvExtFieldWorkpiece&, const Adapters& a, qvvDexelField2d& field)
         { UnifyRotational_With_OrthoDexels<DirectOrientation>(*a.side, *a.main, field); },
         "Dexelfield and rotational-field have different numbers of X-nails in "
         "UnifyRotational_With_OrthoDexels!"},
        {"parallel counts differ",
         [](qvvExtFieldWorkpiece&, const Adapters& a, qvvDexelField2d& field)
         {
             std::vector<qvvCollectedPoint> points;
             Reconstruct_ParallelDexels(*a.parallel, *a.side, *a.main, field, points);
         },
         "Ortho-Dexelfield and rotational-field have different numbers of X-nails in "
         "Reconstruct_ParallelDexels!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvvExtFieldWorkpiece workpiece;
        // Unequal extents, so that the views' counts differ.
        SetUpWorkpiece(workpiece, P3(t.x0, -t.outer, -t.outer), P3(t.x1 + 1.0f, t.outer, t.outer),
                       0.2f);
        FillTurned(workpiece, t);
        const Adapters adapters(workpiece);
        misc::qvAutoPointer<qvvDexelField2d> field = adapters.EmptyField();
        qvtest::ExpectPlainError([&]() { c.run(workpiece, adapters, *field); }, c.text);
    }
}

TEST(RotationalReconstructionErrors, NormalSearchNeedsACriterion)
{
    qvvExtFieldWorkpiece workpiece;
    SetUpWorkpiece(workpiece, P3(0, -1, -1), P3(2, 1, 1), 0.5f);
    const Adapters adapters(workpiece);
    qvvRotationalRowView first(*adapters.main, false, false, 1);
    qvvRotationalRowView second(*adapters.side, false, true, 1);
    qvvRotationalNeighbourList neighbours;
    qvvRotationalWriteExtractor extractor(&first, &second, &neighbours, 1.0f);
    RotationalNormalResult result;
    qvtest::ExpectPlainError(
        [&]()
        {
            FindRotationalNormal(result, AXIS_MODE_ROW, Element(0.5f, 0, 0, 1), 1, first, second,
                                 neighbours, extractor, false, false, false, false);
        },
        "Criterium for better normal missing in qvvConvert3dToRotational::FindRotationalNormal!");
}

qvvCollectedPoint Point(float axial, float radius, float nAxial, float nRadial, float value)
{
    qvvCollectedPoint p;
    p.m_axial = axial;
    p.m_radius = radius;
    p.m_nAxial = nAxial;
    p.m_nRadial = nRadial;
    p.m_value = value;
    return p;
}

TEST(RotationalReconstructionPoints, InterpolationAtALevel)
{
    qvvCollectedPoint out;
    // Halfway between radius 1 and 3 at level 2: the mean position and normal,
    // the attributes of the second point (f = 0.5).
    InterpolateParallelPoints(out, Point(0.0f, 1.0f, 1.0f, 0.0f, 7.0f),
                              Point(2.0f, 3.0f, 0.0f, 1.0f, 9.0f), 2.0f, true, 1e-5f);
    EXPECT_FLOAT_EQ(out.m_axial, 1.0f);
    EXPECT_FLOAT_EQ(out.m_radius, 2.0f);
    EXPECT_FLOAT_EQ(out.m_nAxial, 0.5f);
    EXPECT_FLOAT_EQ(out.m_nRadial, 0.5f);
    EXPECT_FLOAT_EQ(out.m_value, 9.0f);

    // Both on the level: an entry keeps the smaller axial position, an exit
    // the larger.
    const qvvCollectedPoint left = Point(1.0f, 2.0f, -1.0f, 0.0f, 1.0f);
    const qvvCollectedPoint right = Point(4.0f, 2.0f, -1.0f, 0.0f, 2.0f);
    EXPECT_FLOAT_EQ(InterpolateParallelPoints(out, right, left, 2.0f, true, 1e-5f).m_axial, 1.0f);
    EXPECT_FLOAT_EQ(InterpolateParallelPoints(out, left, right, 2.0f, false, 1e-5f).m_axial, 4.0f);

    qvtest::ExpectPlainError(
        [&]()
        {
            InterpolateParallelPoints(out, Point(0, 1, 1, 0, 0), Point(1, 1.5f, 1, 0, 0), 2.0f,
                                      true, 1e-5f);
        },
        "p1 and p2 do not intersect with y in qvvConvert3dToRotational::InterpolateParallelPoints");
}

TEST(RotationalReconstructionPoints, CandidateMergesKeepTheOuterRadialPoint)
{
    // Two candidates at one level whose normals have no axial part: the
    // entry keeps the smaller axial position, the exit the larger, whatever
    // the order of arrival.
    const qvvCollectedPoint a = Point(1.0f, 2.0f, 0.0f, 1.0f, 1.0f);
    const qvvCollectedPoint b = Point(3.0f, 2.0f, 0.0f, 1.0f, 2.0f);
    for (bool reversed : {false, true})
    {
        SCOPED_TRACE(reversed ? "reversed" : "in order");
        const qvvCollectedPoint& first = reversed ? b : a;
        const qvvCollectedPoint& second = reversed ? a : b;
        qvvCollectedPoint entry;
        bool entryPresent = false;
        MergeEntryCandidate(first, 2.0f, entry, entryPresent);
        MergeEntryCandidate(second, 2.0f, entry, entryPresent);
        EXPECT_TRUE(entryPresent);
        EXPECT_FLOAT_EQ(entry.m_axial, 1.0f);
        qvvCollectedPoint exit;
        bool exitPresent = false;
        MergeExitCandidate(first, 2.0f, exit, exitPresent);
        MergeExitCandidate(second, 2.0f, exit, exitPresent);
        EXPECT_FLOAT_EQ(exit.m_axial, 3.0f);
    }
    // With axial normals the candidate nearer to the level wins.
    qvvCollectedPoint slot;
    bool present = false;
    MergeEntryCandidate(Point(1.0f, 2.5f, -1.0f, 0.0f, 0.0f), 2.0f, slot, present);
    MergeEntryCandidate(Point(1.0f, 2.1f, -1.0f, 0.0f, 0.0f), 2.0f, slot, present);
    EXPECT_FLOAT_EQ(slot.m_radius, 2.1f);
}

TEST(RotationalReconstructionPoints, BoundaryIntervalsEndAtThePoint)
{
    qvVeskanVerifier::FieldCoordinateScaling scaling;
    scaling.m_count = 2;
    scaling.m_step = 1.0f;
    scaling.m_length = 1.0f;
    scaling.m_origin = 0.0f;
    struct Case
    {
        const char* name;
        float x;
        bool exit;
        float lower;
        float upper;
    };
    // An exit ends the material at the point, an entry starts it there; a
    // boundary on the start of an exit step keeps a sliver of material.
    const Case cases[] = {
        {"exit", 1.5f, true, 1.0f, 1.5f},
        {"entry", 1.5f, false, 1.5f, 2.0f},
        {"exit at the step start", 1.0f, true, 1.0f, 1.0f + 1e-6f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvvDexelField1d radial(scaling, 0.0f, 0.0f, 1.0f);
        qvvSurfaceElementList& nail = *radial.GetNail(0);
        nail.Clear();
        const qvvCollectedPoint p = Point(c.x, 0.5f, c.exit ? 0.6f : -0.6f, 0.8f, 5.0f);
        AddBoundaryInterval(c.x, p.m_nAxial, p.m_nRadial, p, 1.0f, 2.0f, c.exit, nail, radial);
        ASSERT_EQ(nail.size(), 2u);
        EXPECT_FLOAT_EQ(nail[0].m_height, c.lower);
        EXPECT_FLOAT_EQ(nail[1].m_height, c.upper);
        const qvvVertexData& boundary = c.exit ? nail[1].m_data : nail[0].m_data;
        const qvvVertexData& plain = c.exit ? nail[0].m_data : nail[1].m_data;
        EXPECT_FLOAT_EQ(boundary.m_normalX, 0.8f);
        EXPECT_FLOAT_EQ(boundary.m_normalZ, c.exit ? 0.6f : -0.6f);
        EXPECT_FLOAT_EQ(boundary.m_value, 5.0f);
        EXPECT_FLOAT_EQ(plain.m_normalZ, c.exit ? -1.0f : 1.0f);
        EXPECT_FLOAT_EQ(plain.m_value, -1.0f);
        EXPECT_FLOAT_EQ(plain.m_marker, 0.0f);
    }
}

} // namespace

} // namespace test_rotational_reconstruction
