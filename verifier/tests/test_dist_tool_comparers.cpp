/*
 * Measures stocks against target meshes with two comparers, one for three-view stocks and one for
 * height fields, and checks the deviations and gouge reports they produce. A fixture builds stock,
 * target and an empty move list, a comparer writes a signed deviation into the marker of the
 * stock's elements, and a brute-force search over the target's triangles supplies the expected
 * distance. Gouge reports then gather the elements below a threshold into voxels and join
 * neighbouring voxels into records. Many cases depend on debug settings, which are put in place
 * before the comparer is built. Cancelling, repeating and invalidating a calculation are covered
 * for the state they leave behind.
 */
#include "verifier/engine/qvvDistToolComparer.h"

#include "verifier/api/qvVeskanVerifierProgressHandler.h"
#include "verifier/simulation/qvvToolMoveSimulationList.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvDexelBlockFixtures.h"
#include "verifier/tests/qvvEngineTestSupport.h"
#include "verifier/tests/qvvMeshDistanceOracle.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/tests/qvvSimulationListFixtures.h"
#include "verifier/tests/qvvTestMeshes.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace test_dist_tool_comparers
{

using namespace Verifier;
using qvvtest::P3;

namespace
{

typedef misc::qvAutoPointer<qvvWorkpiece> WorkpiecePtr;
typedef std::vector<qvVeskanVerifier::GougeReport> GougeList;

// Both comparers raise this same text, so the three-view tests expect it too, despite the class it
// names.
const char* const kCancelled =
    "qvvFieldWorkPieceComparerDistTool::CalculateDeviations() - canceled.";
// Marks an element for which no distance could be found, so tests compare with it exactly and not
// within a tolerance.
const float kUnset = qvvWorkpieceComparer::kUnsetDeviation;

// A closed slab over [lo, hi] in x and y from z = bottom up to the plane
// z = top + slopeX (x - 5), wound outwards.
misc::qvAutoPointer<qvvtest::FloatMesh> Slab(float lo, float hi, float bottom, float top,
                                             float slopeX)
{
    std::vector<P3> points;
    // The bits of i choose the corner: bit 0 the high x, bit 1 the high y, bit 2 the top. Corner 5
    // is thus high x, low y, top. With top 2.7 and slope 0.1 over [-5, 15], the top runs from 1.7
    // at x = -5 to 3.7 at x = 15.
    for (int i = 0; i < 8; ++i)
    {
        const float x = (i & 1) ? hi : lo;
        const float y = (i & 2) ? hi : lo;
        const float z = (i & 4) ? top + slopeX * (x - 5.0f) : bottom;
        points.push_back(P3(x, y, z));
    }
    // Two triangles for each face, in the order bottom, top, low y, high y, low x, high x. The
    // corner order decides which way a face looks: 0, 2, 3 goes along y first and then along x, so
    // its normal points down, out of the slab. Swapping two corners would turn the face inwards.
    return qvvtest::MakeMesh(points, {{0, 2, 3},
                                      {0, 3, 1},
                                      {4, 5, 7},
                                      {4, 7, 6},
                                      {0, 1, 5},
                                      {0, 5, 4},
                                      {2, 6, 7},
                                      {2, 7, 3},
                                      {0, 4, 6},
                                      {0, 6, 2},
                                      {1, 3, 7},
                                      {1, 7, 5}});
}

qvvGeometry BoxGeometry(const P3& lo, const P3& hi)
{
    qvvGeometry geometry;
    geometry.SetBox(lo, hi);
    return geometry;
}

qvvGeometry MeshGeometry(const misc::qvAutoPointer<qvvtest::FloatMesh>& mesh)
{
    qvvGeometry geometry;
    geometry.SetMesh(mesh);
    return geometry;
}

// ---- three views ---------------------------------------------------------------

// World axis of the first grid axis, second grid axis and nail axis of the
// views XYZ, YZX and ZXY.
const int kAxes[3][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}};

// One element of a nail with its place and normal in world axes. The element pointer leads into
// the stock's own nail, so it shows the current marker but must not be used after that nail has
// changed.
struct ElementRef
{
    int view;
    int a, b;
    size_t index;
    P3 world;
    P3 normal;
    const qvvSurfaceElement* element;
};

// Collects the elements of all three views, so a test can treat them alike. A nail shared by
// several cells is listed once for each cell, with the same element pointer but a different world
// point.
std::vector<ElementRef> Elements(const qvvExtFieldWorkpiece& stock)
{
    std::vector<ElementRef> all;
    for (int view = 0; view < 3; ++view)
    {
        const qvvListSurface& surface =
            stock.GetView(static_cast<qvvExtFieldWorkpiece::ViewIndex>(view));
        for (int b = 0; b < surface.GetYScaling().m_count; ++b)
            for (int a = 0; a < surface.GetXScaling().m_count; ++a)
            {
                const qvvSurfaceElementList* nail = surface.GetNail(a, b);
                for (size_t k = 0; nail != nullptr && k < nail->size(); ++k)
                {
                    const qvvSurfaceElement& e = (*nail)[k];
                    // Heights are stored relative to the surface's origin along the nail, so the
                    // third origin component is added back here.
                    const float local[3] = {
                        surface.GetXScaling().m_origin + a * surface.GetXScaling().m_step,
                        surface.GetYScaling().m_origin + b * surface.GetYScaling().m_step,
                        surface.GetOrigin()[2] + e.m_height};
                    const float normal[3] = {e.m_data.m_normalX, e.m_data.m_normalY,
                                             e.m_data.m_normalZ};
                    ElementRef ref{view, a, b, k, P3(), P3(), &e};
                    for (int i = 0; i < 3; ++i)
                    {
                        // Moves a local component to its world axis. In view 1 the axes are {1, 2,
                        // 0}: the first grid axis is world y, the second is world z, and the nail
                        // height is world x.
                        ref.world[kAxes[view][i]] = local[i];
                        ref.normal[kAxes[view][i]] = normal[i];
                    }
                    all.push_back(ref);
                }
            }
    }
    return all;
}

// A three-view stock box and a target mesh around (or below) it.
struct DexelFixture
{
    DexelFixture(const P3& lo, const P3& hi, const misc::qvAutoPointer<qvvtest::FloatMesh>& mesh,
                 float precision = 0.25f)
        : stock(new qvvExtFieldWorkpiece()), target(new qvvExtFieldWorkpiece()), targetMesh(mesh)
    {
        // Stock and target get the same precision, and the target is marked as such and switched
        // to three views like the stock.
        qvvtest::SetUpThreeViewStock(*stock, BoxGeometry(lo, hi), precision,
                                     qvvColor(1.0f, 0.0f, 0.0f), qvvColor(0.0f, 1.0f, 0.0f));
        target->SetThreeViews(true);
        target->SetTarget(true);
        target->SetPrecision(precision);
        target->SetGeometry(MeshGeometry(mesh));
    }
    WorkpiecePtr Stock() const { return WorkpiecePtr(stock); }
    WorkpiecePtr Target() const { return WorkpiecePtr(target); }

    misc::qvAutoPointer<qvvExtFieldWorkpiece> stock;
    misc::qvAutoPointer<qvvExtFieldWorkpiece> target;
    misc::qvAutoPointer<qvvtest::FloatMesh> targetMesh;
    qvvToolMoveSimulationList list;
};

// The stock [0,4]^2 x [0,2.2] half inside the target box [-1,5]^2 x [-1,2].
DexelFixture HalfInside()
{
    // Elements below z = 2 lie inside the target, while the flat top at 2.2 stands 0.2 above it.
    // One fixture therefore gives deviations of both signs.
    return DexelFixture(P3(0, 0, 0), P3(4, 4, 2.2f), Slab(-1.0f, 5.0f, -1.0f, 2.0f, 0.0f));
}

bool InsideTargetBox(const P3& p)
{
    // The comparisons are strict, so a point exactly on the target's surface counts as outside.
    return p.x > -1 && p.x < 5 && p.y > -1 && p.y < 5 && p.z > -1 && p.z < 2;
}

TEST(DistToolComparer, ConstructionNeedsStockAndTarget)
{
    DexelFixture f = HalfInside();
    EXPECT_EQ(
        "Accessing QV_NULL pointer",
        qvvtest::ErrorOf([&] { qvvDistToolComparer c(WorkpiecePtr(), f.Target(), &f.list); }));
    EXPECT_EQ("Accessing QV_NULL pointer",
              qvvtest::ErrorOf([&] { qvvDistToolComparer c(f.Stock(), WorkpiecePtr(), &f.list); }));
    qvvDistToolComparer comparer(f.Stock(), f.Target(), &f.list);
    EXPECT_FALSE(comparer.IsCalculated());
    EXPECT_TRUE(comparer.IsCollecting());
    // The threshold of a comparer with no report running. The later tests expect the same value
    // again after a report, whether it finished or was cancelled.
    EXPECT_EQ(-3e38f, comparer.GetThreshold());
}

// How the expected sign of a deviation follows for a mode.
enum class SignRule
{
    Unsigned,
    InsideIsNegative,
    AgainstElementNormal
};

TEST(DistToolComparer, EveryElementGetsItsDistanceSignedByTheMode)
{
    struct Case
    {
        int mode;
        SignRule rule;
    };
    const Case cases[] = {{5, SignRule::InsideIsNegative},
                          {4, SignRule::Unsigned},
                          {0, SignRule::Unsigned},
                          {1, SignRule::InsideIsNegative},
                          {2, SignRule::AgainstElementNormal},
                          {3, SignRule::InsideIsNegative},
                          {7, SignRule::InsideIsNegative}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        // Lives for one pass of the loop, so each mode is set before its comparer exists and is
        // dropped before the next one.
        qvvtest::ScopedDebugSettings settings(
            "[DebugEngine]\nUseGECalculationMode=" + std::to_string(c.mode) + "\n");
        DexelFixture f = HalfInside();
        qvvDistToolComparer comparer(f.Stock(), f.Target(), &f.list);
        comparer.CalculateDeviations(nullptr);
        EXPECT_TRUE(comparer.IsCalculated());

        int checked = 0, negative = 0, top = 0;
        for (const ElementRef& e : Elements(*f.stock))
        {
            const qvvtest::MeshDistance oracle =
                qvvtest::BruteForceDistance(*f.targetMesh, e.world);
            const float deviation = e.element->m_data.m_marker;
            ASSERT_NE(kUnset, deviation);
            ASSERT_NEAR(static_cast<double>(oracle.distance), std::fabs(deviation), 1e-4)
                << e.world.x << " " << e.world.y << " " << e.world.z;
            // On the target's surface the sign hangs on rounding, so just the size of the
            // deviation is checked there.
            if (oracle.distance < 1e-3L)
                continue;
            bool expectNegative = false;
            if (c.rule == SignRule::InsideIsNegative)
                expectNegative = InsideTargetBox(e.world);
            else if (c.rule == SignRule::AgainstElementNormal)
            {
                // Runs from the nearest target point to the element. For the stock's bottom at (2,
                // 2, 0) the nearest point is (2, 2, -1), so v = (0, 0, 1) against the normal (0,
                // 0, -1) gives -1, and the deviation must be negative.
                const qvvtest::LongPoint v = qvvtest::ToLong(e.world) - oracle.nearest;
                const long double dot = qvvtest::Dot(v, qvvtest::ToLong(e.normal));
                // With a unit normal this skips directions within about 3 degrees of a right angle
                // to it, where rounding could tip the sign either way.
                if (std::fabs(dot) < 0.05L * oracle.distance)
                    continue;
                expectNegative = dot < 0;
            }
            EXPECT_EQ(expectNegative, deviation < 0.0f)
                << e.world.x << " " << e.world.y << " " << e.world.z;
            ++checked;
            negative += deviation < 0.0f ? 1 : 0;
            // The flat top lies 0.2 above the target's top.
            if (e.view == 0 && std::fabs(e.world.z - 2.2f) < 1e-5f && e.world.x > 0.5f &&
                e.world.x < 3.5f && e.world.y > 0.5f && e.world.y < 3.5f)
            {
                ++top;
                EXPECT_NEAR(0.2, deviation, 1e-5);
            }
        }
        // Guards against a pass in which the loop skipped nearly everything and so proved nothing.
        EXPECT_GT(checked, 600);
        EXPECT_GT(top, 100);
        if (c.rule == SignRule::Unsigned)
        {
            EXPECT_EQ(0, negative);
        }
        else
        {
            EXPECT_GT(negative, 300);
        }

        // Only a signing mode finds gouges in this stock.
        GougeList list;
        comparer.GetGougeReport(0.0f, list, nullptr);
        EXPECT_EQ(c.rule == SignRule::Unsigned, list.empty());
    }
}

TEST(DistToolComparer, ModeZeroWritesItsDebugLine)
{
    qvvtest::ScopedDebugSettings settings(
        "[DebugEngine]\nUseGECalculationMode=0\nShowDebugMessages=1\n");
    DexelFixture f = HalfInside();
    qvvDistToolComparer comparer(f.Stock(), f.Target(), &f.list);
    // Built after the comparer, so the lines written by its construction are left out and the
    // search covers the distance call alone.
    qvvtest::DebugCapture capture;
    // The point is 0.5 below the target's top at z = 2. It lies inside, yet mode 0 gives a
    // positive distance.
    EXPECT_NEAR(0.5f, comparer.CalcDistance(P3(2, 2, 1.5f), P3(0, 0, 1), -1.0f), 1e-5f);
    bool found = false;
    for (const std::string& line : capture.Lines())
        found =
            found || line.find(":\t Mode should not use DistToolComparer\n") != std::string::npos;
    EXPECT_TRUE(found);
}

TEST(DistToolComparer, ModeThreeSignsByTheToolAxisOfTheMove)
{
    // The stock's own elements play no part here. CalcDistance is called directly with one point 1
    // above the target's top, so v = (0, 0, 1) throughout and a change of sign can come just from
    // the move index.
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nUseGECalculationMode=3\n");
    DexelFixture f = HalfInside();
    f.list.AppendTool(qvvtest::MakeTool());
    const MATH::Frame<float> upright = qvvtest::FrameAt(0, 0, 0);
    // Half a turn about x: the tool axis points down.
    const MATH::Frame<float> flipped(P3(0, 0, 0), MATH::Quaternion<float>(0, 1, 0, 0));
    // A quarter turn about y: the axis lies along x.
    const float h = std::sqrt(0.5f);
    const MATH::Frame<float> sideways(P3(0, 0, 0), MATH::Quaternion<float>(h, 0, h, 0));
    for (const MATH::Frame<float>* frame : {&upright, &flipped, &sideways})
    {
        qvvAdditionalMoveParameters parameters;
        parameters.m_toolIndex = 0;
        f.list.AppendMove(
            new qvvToolMove(new qvvGeneralLinearToolTrace(*frame, *frame), parameters));
    }
    qvvDistToolComparer comparer(f.Stock(), f.Target(), &f.list);
    const P3 above(2.0f, 2.0f, 3.0f);
    const P3 normal(0, 0, 1);
    struct Case
    {
        const char* name;
        // A float because elements store their move index in a float field. Of the indices used
        // below, 0 to 2 name the three moves added above, while -1 and 7 name none; for those the
        // target's upward normal at the top gives the plus sign.
        float moveIndex;
        float expected;
    };
    const Case cases[] = {{"upright", 0.0f, 1.0f},
                          {"flipped", 1.0f, -1.0f},
                          // v = (0, 0, 1) against (1, 0, 0): not below zero.
                          {"sideways", 2.0f, 1.0f},
                          {"no move: the target normal", -1.0f, 1.0f},
                          {"beyond the moves", 7.0f, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.expected, comparer.CalcDistance(above, normal, c.moveIndex), 1e-5f);
    }
}

TEST(DistToolComparer, TargetWithoutMeshGivesNoDistance)
{
    DexelFixture f = HalfInside();
    // The same box shape as the usual target, but given as a box and not as a mesh, which leaves
    // the comparer no triangles to measure against.
    misc::qvAutoPointer<qvvExtFieldWorkpiece> boxTarget(new qvvExtFieldWorkpiece());
    boxTarget->SetThreeViews(true);
    boxTarget->SetTarget(true);
    boxTarget->SetPrecision(0.25f);
    boxTarget->SetGeometry(BoxGeometry(P3(-1, -1, -1), P3(5, 5, 2)));
    qvvDistToolComparer comparer(f.Stock(), WorkpiecePtr(boxTarget), &f.list);
    EXPECT_EQ(kUnset, comparer.CalcDistance(P3(2, 2, 3), P3(0, 0, 1), -1.0f));
    // Nothing can be compared, so nothing is a gouge.
    GougeList list;
    comparer.GetGougeReport(0.0f, list, nullptr);
    EXPECT_TRUE(list.empty());
    // The report ran the calculation, and the elements must still carry the unset value and not
    // some leftover number.
    for (const ElementRef& e : Elements(*f.stock))
        ASSERT_EQ(kUnset, e.element->m_data.m_marker);
}

TEST(DistToolComparer, StockAboveTheTargetHasNoGouges)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
    // The stock starts at z = 2.5 and the target ends at 2, so each element lies at least 0.5
    // outside, far from the threshold of -0.01.
    DexelFixture f(P3(0, 0, 2.5f), P3(4, 4, 3), Slab(-1.0f, 5.0f, -1.0f, 2.0f, 0.0f));
    qvvDistToolComparer comparer(f.Stock(), f.Target(), &f.list);
    qvvtest::DebugCapture capture;
    // Filled with three records beforehand, to show that a report empties the list it is given
    // even when it finds nothing.
    GougeList list(3);
    comparer.GetGougeReport(-0.01f, list, nullptr);
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(comparer.GetGougeVoxels().empty());
    EXPECT_FALSE(comparer.IsCollecting());
    EXPECT_EQ(-3e38f, comparer.GetThreshold());
    bool emptyLine = false;
    // The text is matched as the comparer writes it, double space and spelling included, so
    // correcting one side alone would break the test.
    for (const std::string& line : capture.Lines())
        emptyLine = emptyLine || line.find(":\t void GetGougeReport() - done in  on emtpy list ") !=
                                     std::string::npos;
    EXPECT_TRUE(emptyLine);
}

TEST(DistToolComparer, OneConnectedGougeRegionWithItsDeepestPoint)
{
    struct Case
    {
        const char* settings;
        size_t records;
    };
    // The stock's elements were never cut (move index -1).
    const Case cases[] = {{"", 1}, {"GEUntouchedAreasAllwaysExcess=1\n", 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.settings);
        qvvtest::ScopedDebugSettings settings(std::string("[DebugEngine]\n") + c.settings);
        DexelFixture f = HalfInside();
        qvvDistToolComparer comparer(f.Stock(), f.Target(), &f.list);
        GougeList list;
        comparer.GetGougeReport(0.0f, list, nullptr);
        ASSERT_EQ(c.records, list.size());
        if (list.empty())
            continue;
        // The expected depth is the most negative distance among the elements inside the target.
        // Here it is about -1, as the stock's bottom at z = 0 and its sides lie 1 away from the
        // target's faces.
        long double deepest = 0;
        for (const ElementRef& e : Elements(*f.stock))
            if (InsideTargetBox(e.world))
                deepest = std::min(deepest,
                                   -qvvtest::BruteForceDistance(*f.targetMesh, e.world).distance);
        EXPECT_NEAR(static_cast<double>(deepest), list[0].deviation, 1e-4);
        // The move index -1 of an uncut element, seen as an unsigned 32-bit number.
        EXPECT_EQ(0xFFFFFFFFu, list[0].moveId);
        EXPECT_EQ(-1, list[0].toolId);
        EXPECT_TRUE(list[0].description.empty());
        // Every voxel was taken by the flood.
        EXPECT_TRUE(comparer.GetGougeVoxels().empty());
        EXPECT_EQ(-3e38f, comparer.GetThreshold());
    }
}

// Deviations written by hand into the top elements of Z-view nails; every
// other element lies well outside.
struct HandMadeGouges
{
    // The real calculation has to come first, because it would overwrite values written by hand.
    // Afterwards all elements are set to 1, well above the threshold of 0, so just those that a
    // test lowers through Top can become gouges.
    explicit HandMadeGouges(DexelFixture& f) : fixture(f), comparer(f.Stock(), f.Target(), &f.list)
    {
        comparer.CalculateDeviations(nullptr);
        f.stock->SetAllNailValues(1.0f);
    }
    // The last element of a nail is its highest. Tests give neighbouring cells different values,
    // so the nail has to be fetched for writing and not be one that several cells share.
    qvvSurfaceElement& Top(int a, int b)
    {
        return fixture.stock->GetView(qvvExtFieldWorkpiece::VIEW_XYZ).GetNailForWrite(a, b)->back();
    }
    GougeList Report()
    {
        // The stored deviations stay; the calculation only collects.
        comparer.ClearCalculated();
        // Marking the result as not calculated makes the report walk the elements again. Without
        // that step it would rely on the earlier run, whose voxels do not match the values written
        // by hand.
        GougeList list;
        comparer.GetGougeReport(0.0f, list, nullptr);
        return list;
    }
    P3 VoxelCorner(int a, int b)
    {
        const qvvExtFieldWorkpiece& s = *fixture.stock;
        // The first grid axis of the three views is x, y and z in turn, so each voxel edge is read
        // from a different view.
        const float sx = s.GetView(qvvExtFieldWorkpiece::VIEW_XYZ).GetXScaling().m_step;
        const float sy = s.GetView(qvvExtFieldWorkpiece::VIEW_YZX).GetXScaling().m_step;
        const float sz = s.GetView(qvvExtFieldWorkpiece::VIEW_ZXY).GetXScaling().m_step;
        // A voxel is named by its lower corner, so the height is rounded down to a whole step.
        // With a step of 0.25, a height of 2.2 gives floor(8.8) = 8 and a corner 2.0 above the
        // origin.
        const float k = std::floor(Top(a, b).m_height / sz);
        return P3(s.GetOrigin()[0] + a * sx, s.GetOrigin()[1] + b * sy, s.GetOrigin()[2] + k * sz);
    }

    // Held by reference, so the fixture has to outlive this object.
    DexelFixture& fixture;
    qvvDistToolComparer comparer;
};

TEST(DistToolComparer, GougeVoxelsClusterWithTheir26Neighbours)
{
    struct Case
    {
        int dx, dy;
        size_t records;
    };
    // Touching at a corner, side by side, one voxel apart, two apart.
    const Case cases[] = {{1, 1, 1}, {1, 0, 1}, {0, 1, 1}, {2, 0, 2}, {2, 2, 2}, {0, 2, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.dx << " " << c.dy);
        DexelFixture f = HalfInside();
        HandMadeGouges gouges(f);
        gouges.Top(6, 6).m_data.m_marker = -0.5f;
        gouges.Top(6 + c.dx, 6 + c.dy).m_data.m_marker = -0.7f;
        const GougeList list = gouges.Report();
        ASSERT_EQ(c.records, list.size());
        // Records come in voxel order; one record keeps the deeper point.
        const P3 deeper = gouges.VoxelCorner(6 + c.dx, 6 + c.dy);
        // The -0.7 gouge is checked in both outcomes: as the later of two records, or as the
        // deeper point that a joined record keeps. The position is the voxel's corner, not the
        // point on the nail.
        const qvVeskanVerifier::GougeReport& last = list.back();
        EXPECT_FLOAT_EQ(-0.7f, last.deviation);
        EXPECT_NEAR(deeper.x, last.position.x, 1e-5f);
        EXPECT_NEAR(deeper.y, last.position.y, 1e-5f);
        EXPECT_NEAR(deeper.z, last.position.z, 1e-5f);
        if (c.records == 2)
        {
            EXPECT_FLOAT_EQ(-0.5f, list.front().deviation);
        }
        EXPECT_TRUE(gouges.comparer.GetGougeVoxels().empty());
    }
}

TEST(DistToolComparer, ToolIdsSplitClustersWhenAsked)
{
    struct Case
    {
        const char* settings;
        std::vector<int32_t> toolIds;
    };
    // By default, touching gouges cut by different tools stay separate records, 11 and 22. With
    // the setting at 0 they join, and the record takes the tool and move of the deeper gouge,
    // which is tool 22.
    const Case cases[] = {{"", {11, 22}}, {"ClusterOnlyEqualOperationsInGougeList=0\n", {22}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.settings);
        qvvtest::ScopedDebugSettings settings(std::string("[DebugEngine]\n") + c.settings);
        DexelFixture f = HalfInside();
        for (int32_t id : {11, 22})
        {
            misc::qvAutoPointer<qvvTool> tool = qvvtest::MakeTool();
            tool->SetToolId(id);
            f.list.AppendTool(tool);
        }
        f.list.AppendMove(qvvtest::MakeMove(0));
        f.list.AppendMove(qvvtest::MakeMove(1));
        HandMadeGouges gouges(f);
        qvvSurfaceElement& first = gouges.Top(6, 6);
        first.m_data.m_marker = -0.5f;
        // The value field holds the index of the move that cut the element. Index 0 leads through
        // move 0 to tool 11, and index 1 below leads to tool 22.
        first.m_data.m_value = 0.0f;
        qvvSurfaceElement& second = gouges.Top(7, 6);
        second.m_data.m_marker = -0.7f;
        second.m_data.m_value = 1.0f;
        const GougeList list = gouges.Report();
        ASSERT_EQ(c.toolIds.size(), list.size());
        std::vector<int32_t> ids;
        for (const qvVeskanVerifier::GougeReport& record : list)
            ids.push_back(record.toolId);
        EXPECT_EQ(c.toolIds, ids);
        // Two records start with the shallower gouge of move 0; a joined record carries move 1,
        // where the depth is -0.7.
        EXPECT_EQ(c.toolIds.size() == 2 ? 0u : 1u, list[0].moveId);
    }
}

TEST(DistToolComparer, CancellingLeavesTheDeviationsNotCalculated)
{
    DexelFixture f = HalfInside();
    qvvDistToolComparer comparer(f.Stock(), f.Target(), &f.list);
    // Stops almost at once, before the calculation can finish.
    qvvtest::StoppingProgress handler(1);
    GougeList list;
    EXPECT_EQ(kCancelled, qvvtest::ErrorOf([&] { comparer.GetGougeReport(0.0f, list, &handler); }));
    EXPECT_FALSE(comparer.IsCalculated());
    // The threshold given to the report must be put back even though the report ends in an
    // exception.
    EXPECT_EQ(-3e38f, comparer.GetThreshold());
    // Progress is counted in nails over all three views, so the announced range must equal the sum
    // of their grid sizes.
    uint64_t nails = 0;
    for (int view = 0; view < 3; ++view)
    {
        const qvvListSurface& s =
            f.stock->GetView(static_cast<qvvExtFieldWorkpiece::ViewIndex>(view));
        nails += static_cast<uint64_t>(s.GetXScaling().m_count) * s.GetYScaling().m_count;
    }
    EXPECT_EQ(nails, handler.m_range);

    // The limit is far above the number of nails, so this run finishes. It uses the same comparer,
    // which shows that a cancelled calculation can simply be started again.
    qvvtest::StoppingProgress patient(1u << 30);
    comparer.GetGougeReport(0.0f, list, &patient);
    EXPECT_TRUE(comparer.IsCalculated());
    EXPECT_EQ(1u, list.size());
    // Every nail was counted once.
    EXPECT_EQ(nails, patient.m_steps);
}

TEST(DistToolComparer, InvalidateDropsTheVoxelsOfACancelledReport)
{
    DexelFixture f = HalfInside();
    qvvDistToolComparer comparer(f.Stock(), f.Target(), &f.list);
    const qvvListSurface& z = f.stock->GetView(qvvExtFieldWorkpiece::VIEW_XYZ);
    // Stops in the second view: the first one's gouge voxels are in.
    qvvtest::StoppingProgress handler(
        static_cast<uint64_t>(z.GetXScaling().m_count) * z.GetYScaling().m_count + 1);
    GougeList list;
    EXPECT_EQ(kCancelled, qvvtest::ErrorOf([&] { comparer.GetGougeReport(0.0f, list, &handler); }));
    // A cancelled report leaves its partial voxels in place. Invalidate has to drop them, so that
    // the next report starts from an empty set.
    EXPECT_FALSE(comparer.GetGougeVoxels().empty());
    comparer.Invalidate();
    EXPECT_TRUE(comparer.GetGougeVoxels().empty());
    EXPECT_FALSE(comparer.IsCalculated());
    comparer.GetGougeReport(0.0f, list, nullptr);
    EXPECT_EQ(1u, list.size());
}

// ---- height field ----------------------------------------------------------------

struct FieldFixture
{
    // A null mesh gives the target a plain box instead, for the case in which there are no
    // triangles to measure against.
    FieldFixture(float size, float top, const misc::qvAutoPointer<qvvtest::FloatMesh>& mesh)
        : stock(new qvvFieldWorkpiece()), target(new qvvFieldWorkpiece()), targetMesh(mesh)
    {
        stock->SetPrecision(0.25f);
        stock->SetGeometry(BoxGeometry(P3(0, 0, 0), P3(size, size, top)));
        target->SetTarget(true);
        target->SetComparerKind(1);
        target->SetPrecision(0.25f);
        target->SetGeometry(mesh.IsNull() ? BoxGeometry(P3(0, 0, 0), P3(size, size, 1))
                                          : MeshGeometry(mesh));
    }
    WorkpiecePtr Stock() const { return WorkpiecePtr(stock); }
    WorkpiecePtr Target() const { return WorkpiecePtr(target); }
    int32_t CountX() const { return stock->GetGrid().GetScalingX().m_count; }
    int32_t CountY() const { return stock->GetGrid().GetScalingY().m_count; }
    // Element heights are relative to the grid's base height, which is added to get the world z.
    P3 NailPoint(int x, int y) const
    {
        const qvvHeightFieldGrid& grid = stock->GetGrid();
        return P3(grid.GetScalingX().m_origin + x * grid.GetScalingX().m_step,
                  grid.GetScalingY().m_origin + y * grid.GetScalingY().m_step,
                  grid.GetBaseHeight() + grid.GetElement(x, y).m_height);
    }
    float Deviation(int x, int y) const
    {
        return stock->GetGrid().GetElement(x, y).m_data.m_marker;
    }

    misc::qvAutoPointer<qvvFieldWorkpiece> stock;
    misc::qvAutoPointer<qvvFieldWorkpiece> target;
    misc::qvAutoPointer<qvvtest::FloatMesh> targetMesh;
    qvvToolMoveSimulationList list;
};

TEST(FieldDistToolComparer, ConstructionLines)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
    // Set up before the fixture and the comparer, since the lines of interest are written during
    // construction.
    qvvtest::DebugCapture capture;
    FieldFixture f(10.0f, 3.0f, Slab(-5, 15, -1, 2, 0));
    qvvFieldWorkPieceComparerDistTool comparer(f.Stock(), f.Target(), &f.list);
    std::vector<std::string> wanted = {
        "Begin - qvvFieldWorkPieceComparerDistTool::qvvFieldWorkPieceComparerDistTool( )",
        "Creating Proxy ",
        "Begin - qvvFieldWorkPieceComparerDistTool::qvvFieldWorkPieceComparerDistTool( ) - done "};
    // Moves on when the awaited line turns up, so the three must come in this order, though other
    // lines may stand between them. The line feed at the end of the search text keeps the first
    // entry from matching the closing line, which starts the same way.
    size_t at = 0;
    for (const std::string& line : capture.Lines())
        if (at < wanted.size() && line.find(":\t " + wanted[at] + "\n") != std::string::npos)
            ++at;
    EXPECT_EQ(wanted.size(), at);

    EXPECT_EQ("Accessing QV_NULL pointer",
              qvvtest::ErrorOf(
                  [&]
                  { qvvFieldWorkPieceComparerDistTool c(WorkpiecePtr(), f.Target(), &f.list); }));
    EXPECT_EQ("Accessing QV_NULL pointer",
              qvvtest::ErrorOf(
                  [&]
                  { qvvFieldWorkPieceComparerDistTool c(f.Stock(), WorkpiecePtr(), &f.list); }));
}

TEST(FieldDistToolComparer, PointDistancesByTheDownwardRay)
{
    struct Case
    {
        const char* name;
        float slope;
        float above;
        // The vertical distance instead of the true one.
        bool vertical;
    };
    // The shortcut to the vertical distance shows in the numbers. With slope 0.1 and a height of
    // 0.1 the true distance is 0.1 / sqrt(1.01) = 0.0995, which the tolerance of 1e-5 tells apart
    // from 0.1. With slope 1 it would be 0.0707, and there the true distance is expected.
    const Case cases[] = {
        {"near a flat target", 0.1f, 0.1f, true},
        {"far above a flat target", 0.1f, 1.0f, false},
        {"below the target", 0.1f, -0.1f, false},
        {"near a steep target", 1.0f, 0.1f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FieldFixture f(10.0f, 3.0f, Slab(-5, 15, -1, 2, c.slope));
        qvvFieldWorkPieceComparerDistTool comparer(f.Stock(), f.Target(), &f.list);
        // At x = 5.5 the target's top is 2 + slope * 0.5, so c.above is the height straight over
        // it, negative below.
        const P3 p(5.5f, 4.0f, 2.0f + c.slope * 0.5f + c.above);
        const qvvtest::MeshDistance oracle = qvvtest::BruteForceDistance(*f.targetMesh, p);
        const double expected =
            c.vertical ? c.above
                       : (c.above < 0 ? -1.0 : 1.0) * static_cast<double>(oracle.distance);
        EXPECT_NEAR(expected, comparer.CalcDistance(p, P3(), -1.0f), 1e-5);
    }

    FieldFixture noMesh(10.0f, 3.0f, misc::qvAutoPointer<qvvtest::FloatMesh>());
    qvvFieldWorkPieceComparerDistTool comparer(noMesh.Stock(), noMesh.Target(), &noMesh.list);
    EXPECT_EQ(3e38f, comparer.CalcDistance(P3(1, 1, 1), P3(), -1.0f));
}

TEST(FieldDistToolComparer, SubdividedDeviationsFollowTheTiltedTarget)
{
    // The target's top z = 2.7 + 0.1 (x - 5) meets the stock's top (3) at
    // x = 8: beyond it the stock gouges.
    FieldFixture f(10.0f, 3.0f, Slab(-5, 15, -1, 2.7f, 0.1f));
    misc::qvAutoPointer<qvvTool> tool = qvvtest::MakeTool();
    tool->SetToolId(5);
    f.list.AppendTool(tool);
    f.list.AppendMove(qvvtest::MakeMove(0));
    // Assigns all nails to move 0, so that the gouge record can be traced to tool 5.
    for (qvvSurfaceElement& nail : f.stock->GetGrid().GetElements())
        nail.m_data.m_value = 0.0f;
    qvvFieldWorkPieceComparerDistTool comparer(f.Stock(), f.Target(), &f.list);
    comparer.CalculateDeviations(nullptr);
    ASSERT_TRUE(comparer.IsCalculated());
    // A side of 10 at a precision of 0.25 has 40 steps and so 41 nails.
    ASSERT_EQ(41, f.CountX());
    float deepest = 0.0f;
    for (int y = 0; y < f.CountY(); ++y)
        for (int x = 0; x < f.CountX(); ++x)
        {
            const P3 p = f.NailPoint(x, y);
            const qvvtest::MeshDistance oracle = qvvtest::BruteForceDistance(*f.targetMesh, p);
            // The sign is worked out from the plane itself: a nail top below the target's surface
            // at its x is a gouge. At x = 10 the plane is at 3.2, so the stock's top at 3 lies
            // about 0.199 inside.
            const long double plane = 2.7L + 0.1L * (p.x - 5.0L);
            const double expected = static_cast<double>((p.z < plane ? -1 : 1) * oracle.distance);
            // Near the target the vertical distance stands in: 0.5 % more.
            ASSERT_NEAR(expected, f.Deviation(x, y), 0.006 * std::fabs(expected) + 2e-4)
                << x << " " << y;
            deepest = std::min(deepest, f.Deviation(x, y));
        }

    GougeList list;
    comparer.GetGougeReport(0.0f, list, nullptr);
    ASSERT_EQ(1u, list.size());
    EXPECT_FLOAT_EQ(deepest, list[0].deviation);
    EXPECT_EQ(5, list[0].toolId);
    // The target keeps rising with x, so the deepest point lies on the stock's far edge.
    EXPECT_NEAR(10.0f, list[0].position.x, 1e-5f);
}

TEST(FieldDistToolComparer, EveryNailGetsAValueAndDebugShowsTheBlocks)
{
    struct Case
    {
        float size;
        bool showDebug;
    };
    const Case cases[] = {{10.0f, false}, {10.0f, true}, {5.5f, false}, {5.5f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.size << (c.showDebug ? " debug" : ""));
        qvvtest::ScopedDebugSettings settings(std::string("[DebugEngine]\n3xGEShowDebug=") +
                                              (c.showDebug ? "1" : "0") + "\n");
        // The stock lies 8 above a flat target: no block needs dividing.
        FieldFixture f(c.size, 3.0f, Slab(-5, 15, -6, -5, 0));
        qvvFieldWorkPieceComparerDistTool comparer(f.Stock(), f.Target(), &f.list);
        comparer.CalculateDeviations(nullptr);
        const int nx = f.CountX(), ny = f.CountY();
        std::set<int> bordersX, bordersY;
        // The nails are split into 10 blocks each way with borders at rounded-down tenths. With 41
        // nails the borders are 0, 4, 8 up to 40. With 23 they are 0, 2, 4, 6, 8, 11, 13, 15, 17,
        // 19 and 22, so the blocks differ in width, and a nail missed between two of them would
        // show up here.
        for (int b = 0; b <= 10; ++b)
        {
            bordersX.insert(static_cast<int>(std::floor(b * (nx - 1) / 10.0L)));
            bordersY.insert(static_cast<int>(std::floor(b * (ny - 1) / 10.0L)));
        }
        int markers = 0;
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
            {
                const bool border = bordersX.count(x) != 0 || bordersY.count(y) != 0;
                if (c.showDebug && border)
                {
                    ++markers;
                    // The debug setting replaces the deviation on block borders with this marker,
                    // so the values of such a run are no distances there.
                    ASSERT_EQ(-5000.0f, f.Deviation(x, y)) << x << " " << y;
                }
                else
                    ASSERT_NEAR(8.0f, f.Deviation(x, y), 1e-4f) << x << " " << y;
            }
        // Also proves that no marker slips in while the setting is off, as the plain distance is
        // then required of each nail.
        EXPECT_EQ(c.showDebug, markers > 0);
    }
}

TEST(FieldDistToolComparer, CancellingLeavesItNotCalculated)
{
    FieldFixture f(10.0f, 3.0f, Slab(-5, 15, -1, 2.7f, 0.1f));
    qvvFieldWorkPieceComparerDistTool comparer(f.Stock(), f.Target(), &f.list);
    qvvtest::StoppingProgress handler(1);
    EXPECT_EQ(kCancelled, qvvtest::ErrorOf([&] { comparer.CalculateDeviations(&handler); }));
    EXPECT_FALSE(comparer.IsCalculated());
    // Progress is counted in the 10 by 10 blocks and not in nails, so the range is 100 whatever
    // the grid size.
    EXPECT_EQ(100u, handler.m_range);

    qvvtest::StoppingProgress patient(1u << 30);
    comparer.CalculateDeviations(&patient);
    EXPECT_TRUE(comparer.IsCalculated());
    EXPECT_EQ(100u, patient.m_steps);
    // The second run must fill the nails that the cancelled one did not reach.
    for (const qvvSurfaceElement& nail : f.stock->GetGrid().GetElements())
        ASSERT_NE(kUnset, nail.m_data.m_marker);
}

} // namespace

} // namespace test_dist_tool_comparers
