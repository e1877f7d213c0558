/*
 * Drives the dispatch of tool moves against small box stocks and checks what comes back: result
 * flags, changed boxes, the order of element cuts, log lines and removed volumes. A test typically
 * builds a stock with MakeStock, wraps one tool and its moves in a MoveList, and passes a move
 * with a MoveSimulationContext to SimulateMove. It then reads the MoveCuttingResult or measures
 * the stock again with ViewVolumes, which flushes buffered cuts first. Volumes are compared with
 * closed formulas, within a tolerance of half a cell along the wall of the cut. Probe intersectors
 * and recording events stand in for the real ones where order or failure matters, and have to be
 * installed before the move is simulated.
 */
#include "foundation/geometry/qv2dArc.h"
#include "foundation/geometry/qv2dContour.h"
#include "foundation/geometry/qv2dLine.h"
#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/misc/qvException.h"
#include "foundation/tools/qvGenericRevolvedTool.h"
#include "foundation/tools/qvMills.h"
#include "foundation/tools/qvWireTool.h"
#include "verifier/simulation/qvvMoveSimulation.h"
#include "verifier/simulation/qvvToolMoveSimulationList.h"
#include "verifier/simulation/qvvViewTraces.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/tests/qvvSimulationListFixtures.h"
#include "verifier/util/qvvTool.h"
#include "verifier/util/qvvToolElement.h"
#include "verifier/util/qvvToolTrace.h"
#include "verifier/workpiece/qvvEngagementHandling.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"
#include "verifier/workpiece/qvvIntersectionStructure.h"
#include "verifier/workpiece/qvvSolidIntersectorInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace test_move_dispatch
{

using namespace Verifier;

namespace
{

typedef cadcam::qvTPoint3d<float> P3;
const measures::qvUnitsFactory::Units kMetric = measures::qvUnitsFactory::METRIC;

// Flutes of the given length, a shank of the same length above them, an
// arbor of 10 and a holder of 20.
misc::qvAutoPointer<cadcam::qvTool> EndMill(double diameter, double flutes)
{
    // The arbor profile is given as pairs of radius and height: radius 3 at its base, 4 at height
    // 10. With flutes of 10 the overall length 4 * flutes puts its base at 40 above the tip and
    // the holder at 50; with flutes of 2 they sit at 8 and 18. The tests below rely on these
    // heights.
    const cadcam::qvTPoint2d<double> arbor[] = {{3, 0}, {4, 10}};
    return misc::qvAutoPointer<cadcam::qvTool>(new cadcam::qvEndMill(
        diameter, cadcam::qvHolderDefinition<double>(30, 20, kMetric), 4 * flutes, flutes,
        cadcam::qvArborDefinition<double>(arbor, 2, kMetric),
        cadcam::qvTypedRevolvedTool::qvShoulderDefinitionExtender(diameter, flutes, kMetric),
        kMetric));
}

// Same lengths, arbor and holder as EndMill, with a ball as the cutting end. Heights count from
// the tip, so the ball's centre lies diameter / 2 above the programmed position.
misc::qvAutoPointer<cadcam::qvTool> BallMill(double diameter, double flutes)
{
    const cadcam::qvTPoint2d<double> arbor[] = {{3, 0}, {4, 10}};
    return misc::qvAutoPointer<cadcam::qvTool>(new cadcam::qvSpherMill(
        diameter, cadcam::qvHolderDefinition<double>(30, 20, kMetric), 4 * flutes, flutes,
        cadcam::qvArborDefinition<double>(arbor, 2, kMetric),
        cadcam::qvTypedRevolvedTool::qvShoulderDefinitionExtender(diameter, flutes, kMetric),
        kMetric));
}

// A generic tool whose cutting profile runs from the tip along the flat
// bottom, round a convex corner arc of radius `corner` and up the side to the
// flute length; a neck of the same radius stands on it.
misc::qvAutoPointer<cadcam::qvTool> CornerArcTool(double R, double corner, double flutes)
{
    typedef misc::qvAutoPointer<cadcam::qv2dGeometry<double>> Element;
    typedef misc::qvAutoPointer<cadcam::qv2dPoint<double>> PointPtr;
    cadcam::qv2dContour<double> cutting;
    // The three pieces have to meet end to end. For R = 2, corner = 1 and flutes = 8 they run from
    // (0, 0) to (1, 0), round the centre (1, 1) to (2, 1), and up to (2, 8).
    cutting.PushBack(Element(new cadcam::qv2dLine<double>(
        cadcam::qv2dPoint<double>(0, 0), cadcam::qv2dPoint<double>(R - corner, 0))));
    // The arc starts at 270 degrees, straight below its centre, and sweeps 90 degrees to the point
    // beside it. This makes it tangent to the flat bottom and to the side.
    cutting.PushBack(Element(new cadcam::qv2dArc<double>(
        PointPtr(new cadcam::qv2dPoint<double>(R - corner, corner)), corner, 270, 90)));
    cutting.PushBack(Element(new cadcam::qv2dLine<double>(cadcam::qv2dPoint<double>(R, corner),
                                                          cadcam::qv2dPoint<double>(R, flutes))));
    // The neck's heights count from its own base, so its profile starts at 0 again although it
    // stands above the flutes.
    cadcam::qv2dPolyLine<double> neck;
    neck.AppendPoint(PointPtr(new cadcam::qv2dPoint<double>(R, 0)));
    neck.AppendPoint(PointPtr(new cadcam::qv2dPoint<double>(R, flutes)));
    const cadcam::qvTPoint2d<double> arbor[] = {{3, 0}, {4, 10}};
    return misc::qvAutoPointer<cadcam::qvTool>(new cadcam::qvGenericRevolvedTool(
        cadcam::qvHolderDefinition<double>(30, 20, kMetric),
        cadcam::qvArborDefinition<double>(arbor, 2, kMetric),
        cadcam::qvNonCuttingPartDefinition<double>(
            cadcam::qvRevolvedSolidDefinition<double>(neck, kMetric)),
        cadcam::qvCuttingPartDefinition<double>(
            cadcam::qvRevolvedSolidDefinition<double>(cutting, kMetric)),
        kMetric));
}

// Several tests loop over the models from HEIGHT_FIELD to THREE_VIEWS as integers, so the values
// have to stay consecutive, with these two at the ends.
enum Model
{
    HEIGHT_FIELD,
    ONE_VIEW,
    THREE_VIEWS
};

// The text becomes part of parameterized test names, for which gtest accepts letters, digits and
// underscores. Any value other than the first two gives "ThreeViews".
const char* ModelName(Model model)
{
    return model == HEIGHT_FIELD ? "HeightField" : (model == ONE_VIEW ? "OneView" : "ThreeViews");
}

// A box stock [0, sx] x [0, sy] x [0, sz] of the given model, ready to cut
// on the whole grid.
std::unique_ptr<qvvWorkpiece> MakeStock(Model model, const P3& size, float cell)
{
    std::unique_ptr<qvvWorkpiece> workpiece;
    if (model == HEIGHT_FIELD)
    {
        workpiece.reset(new qvvFieldWorkpiece);
    }
    else
    {
        // The pointer keeps the derived type until the number of views is set, and the unique_ptr
        // owns the object from the reset on. The views are chosen before the precision and the
        // geometry are given.
        qvvExtFieldWorkpiece* ext = new qvvExtFieldWorkpiece;
        ext->SetThreeViews(model == THREE_VIEWS);
        workpiece.reset(ext);
    }
    qvvGeometry geometry;
    geometry.SetBox(P3(0, 0, 0), size);
    workpiece->SetPrecision(cell);
    workpiece->SetGeometry(geometry);
    workpiece->SetSingleCore(false);
    return workpiece;
}

// The material volume of every view, each summed over its own nails.
std::vector<double> ViewVolumes(qvvWorkpiece& workpiece)
{
    // The list-surface intersectors may still hold cuts in their buffers. Without the flush, a
    // volume read right after a move could miss part of that move.
    workpiece.FlushAllIntersectionStructures();
    std::vector<double> volumes;
    if (qvvFieldWorkpiece* field = dynamic_cast<qvvFieldWorkpiece*>(&workpiece))
    {
        // A height field has one height per nail, so a nail counts as a single column standing on
        // zero. With a cell of 0.1 and a height of 5 it adds 5 * 0.01 = 0.05. Heights of zero or
        // below add nothing.
        const qvvHeightFieldGrid& grid = field->GetGrid();
        const double area = double(grid.GetScalingX().m_step) * double(grid.GetScalingY().m_step);
        double v = 0.0;
        for (const qvvSurfaceElement& e : grid.GetElements())
            if (e.m_height > 0.0f)
                v += double(e.m_height) * area;
        volumes.push_back(v);
        return volumes;
    }
    // Any other kind of workpiece makes this reference cast throw std::bad_cast, so a wrong type
    // can't pass as an empty list of volumes.
    qvvExtFieldWorkpiece& ext = dynamic_cast<qvvExtFieldWorkpiece&>(workpiece);
    for (int view = 0; view < ext.GetViewCount(); ++view)
    {
        // Each view has its own grid and cell area and measures the whole solid by itself. The
        // volumes are therefore separate measurements of one body and must not be added up.
        const qvvListSurface& surface = ext.GetView(qvvExtFieldWorkpiece::ViewIndex(view));
        const double area =
            double(surface.GetXScaling().m_step) * double(surface.GetYScaling().m_step);
        double v = 0.0;
        for (int32_t r = 0; r < surface.GetYScaling().m_count; ++r)
            for (int32_t c = 0; c < surface.GetXScaling().m_count; ++c)
            {
                const qvvSurfaceElementList* nail = surface.GetNail(c, r);
                if (nail == nullptr)
                    continue;
                // The heights of a nail come in pairs, the lower and upper end of a piece of
                // material: {0, 4, 6, 10} gives 4 + 4 = 8. Writing the test as k + 1 < size()
                // keeps an empty nail from wrapping the unsigned subtraction and ignores a last
                // height without a partner.
                for (size_t k = 0; k + 1 < nail->size(); k += 2)
                    v += (double((*nail)[k + 1].m_height) - double((*nail)[k].m_height)) * area;
            }
        volumes.push_back(v);
    }
    return volumes;
}

// The caller takes over the raw pointer: MoveList::Add passes it on to the list, while a test
// without a list puts it in a unique_ptr. The default tool index 0 fits the single tool of a
// MoveList.
qvvToolMove* StraightMove(const P3& from, const P3& to, int32_t toolIndex = 0, bool rapid = false,
                          float moveId = 1.0f)
{
    qvvAdditionalMoveParameters parameters;
    parameters.m_toolIndex = toolIndex;
    parameters.m_rapid = rapid;
    parameters.m_moveId = moveId;
    return new qvvToolMove(new qvvGeneralLinearToolTrace(qvvtest::FrameAt(from.x, from.y, from.z),
                                                         qvvtest::FrameAt(to.x, to.y, to.z)),
                           parameters);
}

// The defaults for the tests. Both tolerances enter, negated, into the keys under which
// intersectors are looked up, and the fallback test writes them out as -0.05f and -0.1f, so a
// change here has to be made there too. The zero allowance makes a rapid move that cuts count as a
// collision from its start.
MoveSimulationContext MakeContext(qvvWorkpiece& workpiece)
{
    MoveSimulationContext context;
    context.m_workpiece = &workpiece;
    context.m_collisionTolerance = 0.05f;
    context.m_rapidTolerance = 0.1f;
    context.m_rapidAccelerationTolerance = 0.0f;
    return context;
}

// A simulation list with one tool and the moves appended to it.
struct MoveList
{
    // The list and the member refer to the same tool, so flags changed through `tool` after this
    // still take effect in the simulation. The member is declared before the list and is therefore
    // ready when the body appends it.
    explicit MoveList(const misc::qvAutoPointer<cadcam::qvTool>& foundationTool)
        : tool(new qvvTool(foundationTool))
    {
        list.AppendTool(tool);
    }
    // Returns the move as the list holds it. Tests keep such references while they add further
    // moves.
    qvvToolMove& Add(qvvToolMove* move) { return *list.AppendMove(move); }

    misc::qvAutoPointer<qvvTool> tool;
    qvvToolMoveSimulationList list;
};

// The box is checked as well as the flags, since a result without flags that still carried a box
// would otherwise go unnoticed.
bool NoFlags(const MoveCuttingResult& result)
{
    return result.GetFlags().none() && result.GetChangedBox().IsEmpty();
}

// An intersector that records which element it was asked to cut with.
class OrderProbe : public qvvSolidIntersectorInterface
{
public:
    // The vector belongs to the test and is shared by the probes of all elements, which is what
    // gives one common order of calls. It has to stay alive until the last simulation with the
    // probes is over.
    OrderProbe(const qvvSolidIntersectorStaticOptions& options, int32_t type,
               std::vector<int32_t>* calls)
        : qvvSolidIntersectorInterface(options), m_type(type), m_calls(calls)
    {
    }
    // Hands the result back untouched and cuts nothing, so an element that comes later still meets
    // the full stock and is not dropped because an earlier one cleared its way.
    qvvSolidIntersectionResult Intersect(qvvSolidIntersectionResult& result,
                                         const qvvRevolvedLinearToolTrace&, const qvvCutMarker*,
                                         qvvSolidIntersectorSubtractionOptions&) override
    {
        m_calls->push_back(m_type);
        return result;
    }
    qvvSolidIntersectorFlushResult Flush() override { return qvvSolidIntersectorFlushResult(); }

private:
    int32_t m_type;
    std::vector<int32_t>* m_calls;
};

// An event that records where it was applied.
class RecordingEvent : public qvvToolMoveSimulationList::Event
{
public:
    RecordingEvent(std::vector<int32_t>* applied, int32_t tag) : m_applied(applied), m_tag(tag) {}
    void Apply(const qvvToolMoveSimulationList::ReplayContext& context) override
    {
        // Tag and move index are packed into one number, so one comparison checks both: tag 2
        // applied at move 1 gives 2001. This stays unambiguous for indices from 0 to 999.
        m_applied->push_back(m_tag * 1000 + context.m_moveIndex);
        // The event marks itself as applied. The second pass in
        // EventsAreAppliedAtTheirMoveAndAfterTheLast relies on this mark to leave it out.
        SetApplied(true);
    }

private:
    std::vector<int32_t>* m_applied;
    int32_t m_tag;
};

} // namespace

TEST(MoveDispatchInterleaving, CountAndNumberAreChecked)
{
    // A division is valid when the count is at least 1 and the number lies in 0 to count - 1. The
    // default is (1, 0), the undivided grid.
    EXPECT_NO_THROW(FieldInterleaving(3, 2));
    FieldInterleaving valid(3, 2);
    EXPECT_EQ(3, valid.GetDivisionCount());
    EXPECT_EQ(2, valid.GetDivisionNumber());
    EXPECT_EQ(FieldInterleaving(1, 0), FieldInterleaving());
    EXPECT_NE(FieldInterleaving(3, 1), valid);

    struct Case
    {
        int32_t count;
        int32_t number;
        const char* text;
    };
    const Case cases[] = {
        {3, 3, "Division-number bigger than DivisionCount in FieldInterleaving!"},
        {0, 0, "Division-count smaller 1 in FieldInterleaving!"},
        {2, -1, "Division-number smaller than 0 in FieldInterleaving!"},
    };
    // The case (3, 3) shows that a number equal to the count is already too big. The case (0, 0)
    // breaks that rule as well, yet has to report the count, so the count's message takes
    // precedence.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        qvvtest::ExpectQvError([&] { FieldInterleaving(c.count, c.number); }, c.text);
    }
}

TEST(MoveDispatchElements, CuttingPartsThenCheckedPartsInTypeOrder)
{
    qvvTool tool(EndMill(4, 10));
    qvvToolMove& move = *StraightMove(P3(0, 0, 0), P3(1, 0, 0));
    std::unique_ptr<qvvToolMove> owner(&move);
    // Both flag arrays are indexed by element type: cutting edge, shank, arbor, holder. Here the
    // edge cuts, the shank and the holder are only checked, and the arbor is in neither array, so
    // three entries are expected.
    tool.GetCuttingPartFlags() = {true, false, false, false};
    tool.GetMoveModeFlags() = {false, true, false, true};
    ElementSimulationScratch scratch;
    // A stale entry put in on purpose. The collection has to start from an empty list; if it
    // appended, four entries would come out instead of three.
    scratch.m_elements.push_back(ToolElementEntry());

    CollectElements(tool, move, scratch);
    ASSERT_EQ(3u, scratch.m_elements.size());
    EXPECT_EQ(CuttingEdge, scratch.m_elements[0].m_element->GetType());
    EXPECT_FALSE(scratch.m_elements[0].m_checkOnly);
    EXPECT_EQ(NonCuttingEdge, scratch.m_elements[1].m_element->GetType());
    EXPECT_TRUE(scratch.m_elements[1].m_checkOnly);
    EXPECT_EQ(Holder, scratch.m_elements[2].m_element->GetType());
    EXPECT_TRUE(scratch.m_elements[2].m_checkOnly);

    // The lathe list holds the cutting edge and the holder only.
    tool.GetMoveModeFlags() = {true, true, true, true};
    // All four checks are switched on here, so the shank and the arbor are missing because the
    // lathe collection leaves them out, not because of their flags. The list still holds the three
    // entries of the call above and is replaced.
    CollectLatheElements(tool, move, scratch);
    ASSERT_EQ(2u, scratch.m_elements.size());
    EXPECT_EQ(CuttingEdge, scratch.m_elements[0].m_element->GetType());
    EXPECT_EQ(Holder, scratch.m_elements[1].m_element->GetType());
    EXPECT_TRUE(scratch.m_elements[1].m_checkOnly);
}

TEST(MoveDispatchElements, ToolWithoutSimulatedElementsChangesNothing)
{
    std::unique_ptr<qvvWorkpiece> stock = MakeStock(HEIGHT_FIELD, P3(20, 20, 5), 0.25f);
    const double before = ViewVolumes(*stock)[0];
    MoveList moves(EndMill(4, 10));
    moves.tool->GetCuttingPartFlags().fill(false);
    moves.tool->GetMoveModeFlags().fill(false);
    // The tip runs 2 below the top of the stock. With the cutting edge switched on this move would
    // clearly cut, so the unchanged volume is due to the flags.
    qvvToolMove& move = moves.Add(StraightMove(P3(5, 10, 3), P3(15, 10, 3)));
    ElementSimulationScratch scratch;
    const MoveCuttingResult result =
        SimulateMove(move, moves.list, MakeContext(*stock), FieldInterleaving(), scratch, nullptr);
    EXPECT_TRUE(scratch.m_elements.empty());
    EXPECT_TRUE(NoFlags(result));
    // Compared without a tolerance: no nail may have been touched, so both sums are built from the
    // same heights in the same order.
    EXPECT_EQ(before, ViewVolumes(*stock)[0]);
}

// --- footprints -------------------------------------------------------------

struct FootprintCase
{
    // The cutting and checked arrays are set on the tool as its flags. An element counts for the
    // footprint when it is in either of them and reaches below stockTop; margin widens the box on
    // its sides.
    const char* name;
    P3 from, to;
    std::array<bool, kToolElementCount> cutting, checked;
    float stockTop, margin;
    // x0, y0, x1, y1; an inverted x range stands for "no element reaches".
    float box[4];
};

// The instantiated cases run as Cases/MoveDispatchFootprint, so the plain tests below can use the
// same suite name without this fixture.
class MoveDispatchFootprint : public ::testing::TestWithParam<FootprintCase>
{
};

// The end mill of 4 with flutes of 10: cutter and shank of radius 2 from
// heights 0 and 10 above the tip, the arbor of radius 4 from 40, the holder
// of radius 15 from 50.
TEST_P(MoveDispatchFootprint, CoversTheElementsThatReachBelowTheStockTop)
{
    const FootprintCase& c = GetParam();
    qvvTool tool(EndMill(4, 10));
    tool.GetCuttingPartFlags() = c.cutting;
    tool.GetMoveModeFlags() = c.checked;
    std::unique_ptr<qvvToolMove> move(StraightMove(c.from, c.to));
    float box[4] = {0, 0, 0, 0};
    // A move that reaches nothing still returns true, with an inverted box. The return value false
    // is kept for moves that have no bound at all, as the next test shows.
    ASSERT_TRUE(GetMoveFootprint(*move, tool, c.stockTop, c.margin, box));
    // For an empty footprint it is enough that the x range is inverted. The actual numbers are not
    // compared, so {1, 0, 0, 0} in the table is just a marker.
    if (c.box[0] > c.box[2])
    {
        EXPECT_GT(box[0], box[2]);
        return;
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(c.box[i], box[i], 1e-5f) << i;
}

// The entries follow the element types: cutting edge, shank, arbor, holder.
const std::array<bool, kToolElementCount> kCutterOnly = {true, false, false, false};
const std::array<bool, kToolElementCount> kNone = {false, false, false, false};
const std::array<bool, kToolElementCount> kAll = {true, true, true, true};
const std::array<bool, kToolElementCount> kHolderOnly = {false, false, false, true};

// The first box is the path widened by the cutter's radius: x from 5 - 2 to 15 + 2, y from 10 - 2
// to 10 + 2. A margin of 0.5 makes that 2.5 on each side. With the tip at 3 the shank starts at
// 13, above a top of 5, but the holder starts at 53, below a top of 60, and gives 5 - 15 = -10.
// The arbor starts at 43, below 43.5, and gives 5 - 4 - 0.6 = 0.4.
const FootprintCase kFootprintCases[] = {
    {"CutterAlongX", P3(5, 10, 3), P3(15, 10, 3), kCutterOnly, kNone, 5, 0, {3, 8, 17, 12}},
    {"ReversedAndWidened",
     P3(15, 12, 3),
     P3(5, 10, 1),
     kCutterOnly,
     kNone,
     5,
     0.5f,
     {2.5f, 7.5f, 17.5f, 14.5f}},
    {"UpperElementsStayAbove",
     P3(5, 10, 3),
     P3(15, 10, 3),
     kCutterOnly,
     kAll,
     5,
     0,
     {3, 8, 17, 12}},
    {"CheckedHolderReachesDown",
     P3(5, 10, 3),
     P3(15, 10, 3),
     kCutterOnly,
     kHolderOnly,
     60,
     0,
     {-10, -5, 30, 25}},
    {"ArborWithinTheMargin",
     P3(5, 10, 3),
     P3(5, 10, 3),
     kAll,
     kNone,
     43.5f,
     0.6f,
     {0.4f, 5.4f, 9.6f, 14.6f}},
    {"AboveTheStock", P3(5, 10, 6), P3(15, 10, 8), kAll, kNone, 5, 0, {1, 0, 0, 0}},
    {"NoSimulatedElement", P3(5, 10, 0), P3(15, 10, 0), kNone, kNone, 5, 0, {1, 0, 0, 0}},
};

// gtest requires the names to be unique and free of spaces, which is why the cases are named in
// one joined word.
INSTANTIATE_TEST_SUITE_P(Cases, MoveDispatchFootprint, ::testing::ValuesIn(kFootprintCases),
                         [](const ::testing::TestParamInfo<FootprintCase>& info)
                         { return std::string(info.param.name); });

TEST(MoveDispatchFootprint, TiltedAndCurvedMovesHaveNoBound)
{
    qvvTool tool(EndMill(4, 10));
    float box[4];
    // With this value the quaternion turns the z axis onto the x axis, so the tool ends the move
    // lying down. An upright footprint taken from the two end positions would be far too small for
    // it.
    const float h = std::sqrt(0.5f);
    const MATH::Frame<float> tilted(P3(0, 0, 0), MATH::Quaternion<float>(h, 0, h, 0));
    qvvToolMove tiltedMove(new qvvGeneralLinearToolTrace(qvvtest::FrameAt(0, 0, 0), tilted),
                           qvvAdditionalMoveParameters());
    EXPECT_FALSE(GetMoveFootprint(tiltedMove, tool, 5, 0, box));
    // A half turn about the origin. The end points both have y = 0, yet in between the path swings
    // out by 1 to one side, so a box round the straight line between them would miss part of the
    // sweep.
    qvvToolMove helix(new qvvHelixToolTrace(qvvtest::FrameAt(1, 0, 0), qvvtest::FrameAt(-1, 0, 0),
                                            P3(0, 0, 0), P3(0, 0, 1)),
                      qvvAdditionalMoveParameters());
    // The contents of the box are not looked at, since a result of false gives them no meaning.
    EXPECT_FALSE(GetMoveFootprint(helix, tool, 5, 0, box));
}

// A straight move leaning or turning: each simulated element's box must hold
// the element at every pose along the move (the axis turning along the great
// circle, as the stamps turn it), sampled densely on its rims, and not reach
// much beyond what the samples reach.
TEST(MoveDispatchFootprint, TiltedMovesBoxEveryElementAtEveryPose)
{
    typedef std::array<double, 3> D3;
    const auto unit = [](double x, double y, double z)
    {
        const double l = std::sqrt(x * x + y * y + z * z);
        return D3{x / l, y / l, z / l};
    };
    // Gives the unit axis of a tool leaning by `degrees` from the vertical towards `azimuth` in
    // the xy plane. lean(0, a) is (0, 0, 1) for any a, and lean(15, -90) is about (0, -0.26,
    // 0.97).
    const auto lean = [&](double degrees, double azimuth)
    {
        const double t = degrees * M_PI / 180.0, a = azimuth * M_PI / 180.0;
        return unit(std::sin(t) * std::cos(a), std::sin(t) * std::sin(a), std::cos(t));
    };
    struct Case
    {
        const char* name;
        P3 from, to;
        D3 a0, a1;
    };
    // The cases cover a fixed lean with and without travel, a turn at constant lean, a start at
    // the vertical, and a turn across it. In the last one both end axes lean by 25 but the tool
    // stands upright halfway, so the ends alone don't give its greatest height. Turning the
    // azimuth by 60 at a lean of 15 is a turn of only about 14.9 degrees between the axes.
    const Case cases[] = {
        {"fixed lean of 15", P3(5, 10, 3), P3(15, 12, 2), lean(15, -90), lean(15, -90)},
        {"fixed lean of 45 standing", P3(5, 10, 3), P3(5, 10, 3), lean(45, 30), lean(45, 30)},
        {"azimuth turning by 60", P3(0, 0, 1), P3(3, -2, 1), lean(15, -120), lean(15, -60)},
        {"lean from 0 to 40", P3(0, 0, 0), P3(-4, 1, -1), lean(0, 0), lean(40, 200)},
        {"lean through the vertical", P3(2, 2, 2), P3(2.5f, 2, 2), lean(25, 0), lean(25, 180)},
    };
    qvvTool tool(EndMill(4, 10));
    // With every part cutting, each element type has to be counted, which the loop below demands
    // of m_counted.
    tool.GetCuttingPartFlags() = {true, true, true, true};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const P3 a0(float(c.a0[0]), float(c.a0[1]), float(c.a0[2]));
        const P3 a1(float(c.a1[0]), float(c.a1[1]), float(c.a1[2]));
        qvvToolMove move(new qvvRevolvedLinearToolTrace(c.from, a0, c.to, a1),
                         qvvAdditionalMoveParameters());
        const float margin = 0.1f;
        MoveElementBoxes boxes;
        ASSERT_TRUE(GetMoveElementBoxes(move, tool, margin, boxes));
        EXPECT_FALSE(boxes.m_vertical);
        // The product of two equal unit vectors can come out slightly above 1 through rounding,
        // and acos would then return NaN. A lower limit is not needed, as no case has opposite
        // axes.
        const double cosine =
            std::min(1.0, c.a0[0] * c.a1[0] + c.a0[1] * c.a1[1] + c.a0[2] * c.a1[2]);
        const double angle = std::acos(cosine);
        float footprint[4];
        // With FLT_MAX as the stock top no element lies above the stock, so the footprint has to
        // enclose the boxes of all four.
        ASSERT_TRUE(GetMoveFootprint(move, tool, FLT_MAX, margin, footprint));
        for (int type = CuttingEdge; type <= Holder; ++type)
        {
            SCOPED_TRACE(type);
            ASSERT_TRUE(boxes.m_counted[type]);
            const qvvToolElement& element = *tool.GetElement(type);
            const double r = element.GetDiameter() * 0.5;
            const double bottom = element.GetDistanceToTip();
            const double top = bottom + element.GetHeight();
            // The ranges start inverted, so the first sample sets both ends.
            D3 seenLow = {1e300, 1e300, 1e300}, seenHigh = {-1e300, -1e300, -1e300};
            for (int i = 0; i <= 64; ++i)
            {
                const double t = i / 64.0;
                D3 axis = c.a0;
                // Interpolates along the great circle and keeps the axis at unit length. For a
                // fixed lean the angle is zero and the division by its sine has to be skipped; the
                // start axis is then right for the whole move.
                if (angle > 1e-9)
                    for (int k = 0; k < 3; ++k)
                        axis[k] =
                            (std::sin((1 - t) * angle) * c.a0[k] + std::sin(t * angle) * c.a1[k]) /
                            std::sin(angle);
                // Two directions across the axis.
                const D3 helper = std::fabs(axis[2]) < 0.9 ? D3{0, 0, 1} : D3{1, 0, 0};
                // The helper is z unless the axis is nearly vertical, where the cross product
                // would vanish and x is taken instead. After u is normalized, v comes out at unit
                // length by itself, because the axis and u are perpendicular unit vectors.
                D3 u = {axis[1] * helper[2] - axis[2] * helper[1],
                        axis[2] * helper[0] - axis[0] * helper[2],
                        axis[0] * helper[1] - axis[1] * helper[0]};
                u = unit(u[0], u[1], u[2]);
                const D3 v = {axis[1] * u[2] - axis[2] * u[1], axis[2] * u[0] - axis[0] * u[2],
                              axis[0] * u[1] - axis[1] * u[0]};
                // A cylinder reaches its extremes on its end rims, so bottom and top decide the
                // range. The 72 steps round a rim are 5 degrees apart.
                for (double h : {bottom, 0.5 * (bottom + top), top})
                    for (int j = 0; j < 72; ++j)
                    {
                        const double phi = j * M_PI / 36.0;
                        for (int k = 0; k < 3; ++k)
                        {
                            // One surface point: the tip at time t, then h along the axis, then r
                            // across it in the direction phi.
                            const double q = c.from[k] + t * (c.to[k] - c.from[k]) + h * axis[k] +
                                             r * (std::cos(phi) * u[k] + std::sin(phi) * v[k]);
                            seenLow[k] = std::min(seenLow[k], q);
                            seenHigh[k] = std::max(seenHigh[k], q);
                        }
                    }
            }
            // Held with the margin; as tight as the samples at a fixed lean,
            // within the chord's stretch and the rims' turn while turning.
            const double sampling = r * (1.0 - std::cos(M_PI / 72.0)) + 1e-3;
            // The true extreme of a rim lies at most 2.5 degrees from a sample, which costs r * (1
            // - cos(pi / 72)), about 0.014 for the holder's radius of 15. A turning tool is
            // allowed r + 0.1 * top more, which is 2 + 1 = 3 for the cutter.
            const double slack = sampling + (angle > 1e-9 ? r + 0.1 * top : 0.0);
            for (int k = 0; k < 3; ++k)
            {
                SCOPED_TRACE(k);
                // The first two checks say that the box holds the samples and the margin, with
                // 1e-4 for float rounding. The last two limit how much larger it may be, so a box
                // that is simply huge fails too.
                EXPECT_LE(boxes.m_low[type][k], seenLow[k] - margin + 1e-4);
                EXPECT_GE(boxes.m_high[type][k], seenHigh[k] + margin - 1e-4);
                EXPECT_GE(boxes.m_low[type][k], seenLow[k] - margin - slack);
                EXPECT_LE(boxes.m_high[type][k], seenHigh[k] + margin + slack);
            }
            // The footprint has no z and stores the two lows before the two highs, hence the index
            // 2 + k.
            for (int k = 0; k < 2; ++k)
            {
                EXPECT_LE(footprint[k], boxes.m_low[type][k]);
                EXPECT_GE(footprint[2 + k], boxes.m_high[type][k]);
            }
        }
    }
}

// --- removed volumes ---------------------------------------------------------

enum Shape
{
    FLAT,
    BALL,
    CORNER_ARC
};

const char* ShapeName(Shape shape)
{
    return shape == FLAT ? "Flat" : (shape == BALL ? "Ball" : "CornerArc");
}

// One combination to cut with. The closed formula depends on the shape alone, so the model and the
// kind of intersector must not change the expected volume.
struct VolumeCase
{
    Model model;
    Shape shape;
    // The discrete swept-profile test instead of the list-surface intersectors.
    bool discrete;
};

class MoveDispatchVolume : public ::testing::TestWithParam<VolumeCase>
{
};

// A slot along x at constant depth d: L times the tool's silhouette below
// the top plus the tool's own volume there. Flat end mill: d (2 R L + pi R^2);
// ball mill with its centre on the top face: pi R^2 L / 2 + 2/3 pi R^3;
// corner arc of radius c < d about radius a = R - c:
// L 2 (a c + pi c^2 / 4 + R (d - c)) + pi (a^2 c + pi a c^2 / 2 + 2/3 c^3 + R^2 (d - c)).
TEST_P(MoveDispatchVolume, SlotRemovesTheClosedFormVolume)
{
    const VolumeCase c = GetParam();
    qvvtest::ScopedDebugSettings settings(c.discrete ? "[DebugEngine]\nDiscrete5x=1\n"
                                                     : "[DebugEngine]\n");
    const double R = 2.0, L = 10.0, top = 5.0, cell = 0.1, corner = 1.0;
    // The ball goes in by exactly its radius, so half a sphere is below the top. The corner arc
    // goes in by 1.5, more than its corner of 1, so that 0.5 of straight wall is cut as well. The
    // formulas hold for these depths.
    const double depth = c.shape == BALL ? R : (c.shape == FLAT ? 1.0 : 1.5);
    std::unique_ptr<qvvWorkpiece> stock = MakeStock(c.model, P3(20, 10, float(top)), float(cell));
    const std::vector<double> before = ViewVolumes(*stock);
    MoveList moves(c.shape == BALL   ? BallMill(2 * R, 8)
                   : c.shape == FLAT ? EndMill(2 * R, 8)
                                     : CornerArcTool(R, corner, 8));
    const float z = float(top - depth);
    // With radius 2 the slot covers x from 3 to 17 and y from 3 to 7, inside the 20 by 10 stock.
    // If it broke through a side, the closed formula would count material that is not there.
    qvvToolMove& move = moves.Add(StraightMove(P3(5, 5, z), P3(float(5 + L), 5, z)));
    ElementSimulationScratch scratch;
    const MoveCuttingResult result =
        SimulateMove(move, moves.list, MakeContext(*stock), FieldInterleaving(), scratch, nullptr);
    // The list-surface intersectors buffer the cut, but write it before the
    // move ends: the move reports its own cut.
    EXPECT_TRUE(result.GetElementFlags(CuttingEdge).m_cut);
    EXPECT_FALSE(result.GetElementFlags(CuttingEdge).m_collided);
    EXPECT_TRUE(result.GetElementFlags(CuttingEdge).m_changed);
    EXPECT_FALSE(result.GetElementFlags(Holder).m_cut);
    // The changed box holds the slot.
    const MoveCuttingResult::Box& box = result.GetChangedBox();
    // The limits are the outline of the slot drawn in by one cell, since the outermost nails
    // touched may lie that far inside it.
    EXPECT_LE(box.m_min.x, 5 - R + cell);
    EXPECT_GE(box.m_max.x, 5 + L + R - cell);
    EXPECT_LE(box.m_min.y, 5 - R + cell);
    EXPECT_GE(box.m_max.y, 5 + R - cell);

    // For the flat mill this is 1 * (40 + 12.57) = 52.57. The ball gives 62.83 + 16.76 = 79.59.
    double expected = depth * (2 * R * L + M_PI * R * R);
    if (c.shape == BALL)
        expected = M_PI * R * R * L / 2 + 2.0 / 3.0 * M_PI * R * R * R;
    else if (c.shape == CORNER_ARC)
    {
        // Here a = 1, k = 1 and side = 0.5: the silhouette part is 20 * (1 + 0.785 + 1) = 55.71,
        // the tool's own part is pi * 5.237 = 16.45, together 72.16.
        const double a = R - corner, k = corner, side = depth - k;
        expected = L * 2 * (a * k + M_PI * k * k / 4 + R * side) +
                   M_PI * (a * a * k + M_PI * a * k * k / 2 + 2.0 / 3.0 * k * k * k + R * R * side);
    }
    // The rim of the slot is sampled within one cell: half a cell shell.
    const double perimeter = 2 * L + 2 * M_PI * R;
    // The perimeter is 20 + 12.57 = 32.57, so the flat slot may be off by 0.5 * 32.57 * 1 * 0.1 =
    // 1.63, about 3 percent of its volume.
    const double tolerance = 0.5 * perimeter * depth * cell;
    const std::vector<double> after = ViewVolumes(*stock);
    ASSERT_EQ(before.size(), after.size());
    // Every view is held to the same expected volume, so a cut that reached just one of three
    // views fails here.
    for (size_t view = 0; view < after.size(); ++view)
    {
        SCOPED_TRACE(view);
        EXPECT_NEAR(expected, before[view] - after[view], tolerance);
    }
}

// Each model is paired with each shape, and two of the list-surface pairings are repeated with the
// discrete test. The suffix in the name function keeps those two apart from their plain twins, as
// gtest rejects duplicate names.
INSTANTIATE_TEST_SUITE_P(
    AllModels, MoveDispatchVolume,
    ::testing::Values(VolumeCase{HEIGHT_FIELD, FLAT, false}, VolumeCase{HEIGHT_FIELD, BALL, false},
                      VolumeCase{HEIGHT_FIELD, CORNER_ARC, false},
                      VolumeCase{ONE_VIEW, FLAT, false}, VolumeCase{ONE_VIEW, BALL, false},
                      VolumeCase{ONE_VIEW, CORNER_ARC, false}, VolumeCase{THREE_VIEWS, FLAT, false},
                      VolumeCase{THREE_VIEWS, BALL, false},
                      VolumeCase{THREE_VIEWS, CORNER_ARC, false}, VolumeCase{ONE_VIEW, FLAT, true},
                      VolumeCase{THREE_VIEWS, BALL, true}),
    [](const ::testing::TestParamInfo<VolumeCase>& info)
    {
        return std::string(ModelName(info.param.model)) + ShapeName(info.param.shape) +
               (info.param.discrete ? "Discrete" : "");
    });

// --- element order, checked parts, the rapid allowance -------------------------

namespace
{

// Puts a probe under every key the simulation may ask for the tool's elements,
// so that the calls show the order in which the elements were simulated.
void InstallProbes(qvvSolidIntersectorMap& map, const qvvTool& tool,
                   const MoveSimulationContext& context, std::vector<int32_t>& calls)
{
    // Relies on the element types being consecutive integers from CuttingEdge to Holder.
    for (int32_t type = CuttingEdge; type <= Holder; ++type)
        for (int threeAxis = 0; threeAxis < 2; ++threeAxis)
        {
            const qvvToolElement& element = *tool.GetElement(type);
            qvvSolidIntersectorStaticOptions options;
            // The key is built from the context's own tolerances, negated, once for the 3-axis and
            // once for the general intersector. If it differed from the key the simulation asks
            // for, the probe would not be found and the call would be missing from the record.
            const int32_t key = element.GetUniqueInstanceId(threeAxis != 0, false, 0.0f, 0.0f,
                                                            -context.m_collisionTolerance,
                                                            -context.m_rapidTolerance);
            map.Insert(key, new OrderProbe(options, type, &calls));
        }
}

// Returns the map for the undivided grid, so the move has to be simulated with FieldInterleaving()
// as well. For an extended field it is the map of VIEW_XYZ. The map is part of the workpiece and
// is gone when that is.
qvvSolidIntersectorMap& WholeGridMap(qvvWorkpiece& workpiece)
{
    if (qvvFieldWorkpiece* field = dynamic_cast<qvvFieldWorkpiece*>(&workpiece))
        return field->GetIntersectionStructures().Get(FieldInterleaving()).GetIntersectorMap();
    return dynamic_cast<qvvExtFieldWorkpiece&>(workpiece)
        .GetView(qvvExtFieldWorkpiece::VIEW_XYZ)
        .GetIntersectionStructures()
        .Get(FieldInterleaving())
        .GetIntersectorMap();
}

} // namespace

TEST(MoveDispatchOrder, PlungeGoesTipFirstAndSideMoveHolderFirst)
{
    struct Case
    {
        Model model;
        const char* name;
        P3 from;
        P3 to;
        bool tipFirst;
    };
    // Deep in a tall stock every element meets material.
    const Case cases[] = {
        {HEIGHT_FIELD, "height-field plunge", P3(20, 20, 30), P3(20, 20, 25), true},
        {HEIGHT_FIELD, "height-field side move", P3(15, 20, 10), P3(25, 20, 10), false},
        {ONE_VIEW, "list-surface plunge", P3(20, 20, 30), P3(20, 20, 25), true},
        {ONE_VIEW, "list-surface side move", P3(15, 20, 10), P3(25, 20, 10), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<qvvWorkpiece> stock = MakeStock(c.model, P3(40, 40, 50), 1.0f);
        // With flutes of 2 the arbor starts 8 and the holder 18 above the tip. At the highest tip
        // position, 30, the holder's lower end is at 48, still below the stock top of 50, so no
        // element can be left out for being in the air. The part flags stay at their defaults,
        // which simulate all four elements.
        MoveList moves(EndMill(4, 2));
        const MoveSimulationContext context = MakeContext(*stock);
        std::vector<int32_t> calls;
        // The probes have to be in place before the move, so that the simulation finds them and
        // doesn't build intersectors of its own.
        InstallProbes(WholeGridMap(*stock), *moves.tool, context, calls);
        qvvToolMove& move = moves.Add(StraightMove(c.from, c.to));
        ElementSimulationScratch scratch;
        SimulateMove(move, moves.list, context, FieldInterleaving(), scratch, nullptr);

        // Tip first is ascending distance to the tip.
        std::vector<int32_t> expected = {CuttingEdge, NonCuttingEdge, Arbor, Holder};
        // Checks the premise of the expected order: if the tool's elements were not in ascending
        // distance from the tip, "tip first" would mean a different list.
        for (size_t i = 1; i < expected.size(); ++i)
            ASSERT_LT(moves.tool->GetElement(expected[i - 1])->GetDistanceToTip(),
                      moves.tool->GetElement(expected[i])->GetDistanceToTip());
        if (!c.tipFirst)
            std::reverse(expected.begin(), expected.end());
        EXPECT_EQ(expected, calls);
    }
}

TEST(MoveDispatchElements, CheckedPartsCollideAndOnlyCheckedPartsEnter)
{
    // Short flutes: a side move deep in the stock takes the shank through
    // material above them.
    std::unique_ptr<qvvWorkpiece> stock = MakeStock(ONE_VIEW, P3(20, 20, 10), 0.25f);
    MoveList moves(EndMill(4, 2));
    // The next check keeps the shank's lower end below 4 + 4 = 8 while the tip runs at 4, so at
    // least 2 units of the shank pass through the stock of 10. The arbor starts at 4 + 8 = 12 and
    // stays above it.
    const float shankBottom = moves.tool->GetElement(NonCuttingEdge)->GetDistanceToTip();
    ASSERT_LT(shankBottom, 4.0f);
    qvvToolMove& checked = moves.Add(StraightMove(P3(3, 5, 4), P3(17, 5, 4)));
    // The two paths are 10 apart and the tool's radius is 2, so the second move meets material the
    // first one has not touched.
    qvvToolMove& ignored = moves.Add(StraightMove(P3(3, 15, 4), P3(17, 15, 4)));
    const MoveSimulationContext context = MakeContext(*stock);
    ElementSimulationScratch scratch;

    // The shank only checked: it collides.
    moves.tool->GetCuttingPartFlags() = {true, false, false, false};
    // The cutting edge is both cutting and checked. Cutting wins, which is why it is expected not
    // to collide.
    moves.tool->GetMoveModeFlags() = {true, true, false, false};
    MoveCuttingResult result =
        SimulateMove(checked, moves.list, context, FieldInterleaving(), scratch, nullptr);
    EXPECT_FALSE(result.GetElementFlags(CuttingEdge).m_collided);
    EXPECT_TRUE(result.GetElementFlags(CuttingEdge).m_changed);
    EXPECT_TRUE(result.GetElementFlags(NonCuttingEdge).m_cut);
    EXPECT_TRUE(result.GetElementFlags(NonCuttingEdge).m_collided);
    EXPECT_TRUE(result.GetElementFlags(NonCuttingEdge).m_changed);

    // The shank neither cut nor checked: it does not enter the simulation.
    moves.tool->GetMoveModeFlags() = {true, false, false, false};
    // The same result variable is assigned anew, so the shank's flags from the first move can't be
    // mistaken for flags of this one.
    result = SimulateMove(ignored, moves.list, context, FieldInterleaving(), scratch, nullptr);
    EXPECT_FALSE(result.GetElementFlags(CuttingEdge).m_collided);
    EXPECT_TRUE(result.GetElementFlags(CuttingEdge).m_changed);
    EXPECT_EQ(ElementResultFlags(), result.GetElementFlags(NonCuttingEdge));

    // Along the path's centre: the flutes took [4, 4 + flutes]; the shank's
    // material above stays where the shank was not simulated.
    stock->FlushAllIntersectionStructures();
    const qvvListSurface& view =
        dynamic_cast<qvvExtFieldWorkpiece&>(*stock).GetView(qvvExtFieldWorkpiece::VIEW_XYZ);
    // Reads the nail nearest to x = 10, the middle of both paths, and compares its whole list of
    // heights. A wrong number of pieces fails before any height is compared.
    const auto expectHeights = [&](double y, const std::vector<double>& expected)
    {
        SCOPED_TRACE(y);
        const int32_t c =
            int32_t(std::lround((10.0 - view.GetXScaling().m_origin) / view.GetXScaling().m_step));
        const int32_t r =
            int32_t(std::lround((y - view.GetYScaling().m_origin) / view.GetYScaling().m_step));
        const qvvSurfaceElementList& nail = *view.GetNail(c, r);
        ASSERT_EQ(expected.size(), nail.size());
        // Nail heights count from the base of the view, so its origin is added to get heights in
        // the stock's frame.
        for (size_t k = 0; k < nail.size(); ++k)
            EXPECT_NEAR(expected[k], nail[k].m_height + view.GetOrigin()[2], 0.05);
    };
    // A checked part removes material even though it collides: at y = 5 the shank took everything
    // above the flutes and just [0, 4] is left. At y = 15 a second piece remains, from the shank's
    // lower end up to 10.
    expectHeights(5.0, {0.0, 4.0});
    expectHeights(15.0, {0.0, 4.0, 4.0 + shankBottom, 10.0});
}

TEST(MoveDispatchRapid, RapidTravelWithinTheAllowanceIsNoCollision)
{
    struct Case
    {
        const char* name;
        float allowance;
        bool collided;
    };
    // The rapid move is 4 long, of which about 1.5 in the stock.
    const Case cases[] = {
        {"longer allowance", 5.0f, false},
        {"no allowance", 0.0f, true},
        {"allowance ends before the stock", 1.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (int model = HEIGHT_FIELD; model <= THREE_VIEWS; ++model)
        {
            SCOPED_TRACE(ModelName(Model(model)));
            std::unique_ptr<qvvWorkpiece> stock = MakeStock(Model(model), P3(20, 20, 5), 0.25f);
            MoveList moves(EndMill(4, 10));
            MoveSimulationContext context = MakeContext(*stock);
            context.m_rapidAccelerationTolerance = c.allowance;
            // The feed move stays in the air above the top at 5 and brings the tool to the start
            // of the rapid one. Feeding also resets the distance counted against the allowance, so
            // the rapid move starts with all of it.
            qvvToolMove& feed = moves.Add(StraightMove(P3(10, 10, 12), P3(10, 10, 8)));
            // The tip travels 3, from 8 to 5, before it touches the stock, and the whole move is 4
            // long. An allowance of 5 covers the cut, while one of 1 is used up at height 7, still
            // in the air.
            qvvToolMove& rapid = moves.Add(StraightMove(P3(10, 10, 8), P3(10, 10, 4), 0, true));
            ElementSimulationScratch scratch;
            SimulateMove(feed, moves.list, context, FieldInterleaving(), scratch, nullptr);
            const MoveCuttingResult result =
                SimulateMove(rapid, moves.list, context, FieldInterleaving(), scratch, nullptr);
            // Colliding cuts are applied at once; ordinary ones may stay
            // buffered and show as changes only.
            EXPECT_TRUE(result.GetElementFlags(CuttingEdge).m_changed);
            if (c.collided)
            {
                EXPECT_TRUE(result.GetElementFlags(CuttingEdge).m_cut);
            }
            EXPECT_EQ(c.collided, result.GetElementFlags(CuttingEdge).m_collided);
        }
    }
}

// --- elements and boxes that are never cut with ----------------------------------

TEST(MoveDispatchElements, DegenerateElementsAndBoxesOutsideTheFieldAreSkipped)
{
    for (int model = HEIGHT_FIELD; model <= THREE_VIEWS; ++model)
    {
        SCOPED_TRACE(ModelName(Model(model)));
        std::unique_ptr<qvvWorkpiece> stock = MakeStock(Model(model), P3(20, 20, 5), 0.5f);
        const std::vector<double> before = ViewVolumes(*stock);
        MoveList moves(EndMill(4, 10));
        ElementSimulationScratch scratch;
        MoveSimulationOptions options;
        options.m_precision = 0.5f;

        // An element without dimensions is never handed to an intersector
        // (it has no tool to build one from).
        qvvToolElement flat(CuttingEdge);
        // Confirms the premise that a freshly made element has no diameter. It is passed in place
        // of the tool's own cutting edge, on a path that would cut.
        ASSERT_FALSE(flat.GetDiameter() > 1e-6f);
        qvvToolMove& through = moves.Add(StraightMove(P3(5, 10, 3), P3(15, 10, 3)));
        MoveCuttingResult result = SimulateRevolvedToolMove(
            through, *moves.tool, {ToolElementEntry{&flat, false}}, options, *stock, scratch);
        EXPECT_TRUE(NoFlags(result));
        EXPECT_TRUE(scratch.m_boxEntries.empty());

        // Every element far off the field.
        qvvToolMove& away = moves.Add(StraightMove(P3(100, 100, 3), P3(110, 100, 3)));
        // Even the holder with its radius of 15 gets no closer than 100 - 15 = 85, while the field
        // ends at 20.
        result = SimulateMove(away, moves.list, MakeContext(*stock), FieldInterleaving(), scratch,
                              nullptr);
        // The elements are collected before their boxes are compared with the field, so there are
        // four of them but no box entry. In a tool without simulated elements this list is empty
        // too.
        EXPECT_EQ(4u, scratch.m_elements.size());
        EXPECT_TRUE(scratch.m_boxEntries.empty());
        EXPECT_TRUE(NoFlags(result));
        EXPECT_EQ(before, ViewVolumes(*stock));
    }
}

// --- the move loop and the move's after-effects ---------------------------------------

TEST(MoveDispatchLoop, EventsAreAppliedAtTheirMoveAndAfterTheLast)
{
    std::unique_ptr<qvvWorkpiece> stock = MakeStock(ONE_VIEW, P3(20, 20, 5), 0.5f);
    MoveList moves(EndMill(4, 10));
    // The paths lie at y = 2, 6 and 10, and the cutter is 4 wide, so the slots sit side by side
    // and each move finds new material to change.
    for (int m = 0; m < 3; ++m)
        moves.Add(
            StraightMove(P3(2, 2.0f + 4 * m, 4), P3(18, 2.0f + 4 * m, 4), 0, false, float(m + 1)));
    std::vector<int32_t> applied;
    const auto add = [&](int32_t index, int32_t tag)
    {
        moves.list.AddEvent(index, misc::qvAutoPointer<qvvToolMoveSimulationList::Event>(
                                       new RecordingEvent(&applied, tag)));
    };
    // Two events share index 1 to test their order. Index 3 is the number of moves, the place
    // behind the last one. Index 5 lies beyond that and must stay unapplied.
    add(1, 1);
    add(1, 2);
    add(3, 3);
    add(5, 4);
    const MoveSimulationContext context = MakeContext(*stock);
    ElementSimulationScratch scratch;
    std::vector<MoveCuttingResult> results;

    // A stop index before the start is rejected before any move is simulated, so the results stay
    // empty.
    qvvtest::ExpectQvError(
        [&] {
            IterateOverMoves(moves.list, 2, 1, context, FieldInterleaving(), scratch, results,
                             nullptr);
        },
        "Invalid stop-index in IterateOverMoves!");
    EXPECT_TRUE(results.empty());

    // The stop index is exclusive: 0 to 3 simulates the moves 0, 1 and 2 and appends one result
    // for each.
    IterateOverMoves(moves.list, 0, 3, context, FieldInterleaving(), scratch, results, nullptr);
    ASSERT_EQ(3u, results.size());
    for (const MoveCuttingResult& result : results)
        EXPECT_TRUE(result.GetElementFlags(CuttingEdge).m_changed);
    // Events of one index in the order they were added; the one behind the
    // last move too, and none further on.
    EXPECT_EQ((std::vector<int32_t>{1001, 2001, 3003}), applied);

    // Applied events are not applied again.
    IterateOverMoves(moves.list, 1, 3, context, FieldInterleaving(), scratch, results, nullptr);
    // The second pass covers the moves 1 and 2 and adds its results to the three already there,
    // since the vector is not cleared. It passes the indices 1 and 3 again, yet the record of
    // events stays at three.
    EXPECT_EQ(5u, results.size());
    EXPECT_EQ(3u, applied.size());

    // The extended field keeps the frames of the last move.
    const qvvExtFieldWorkpiece& ext = dynamic_cast<const qvvExtFieldWorkpiece&>(*stock);
    // The last move ends at x = 18 and y = 2 + 4 * 2 = 10.
    EXPECT_TRUE(ext.HasLastMoveFrames());
    EXPECT_EQ(18.0f, ext.GetLastMoveEndFrame().m_position.x);
    EXPECT_EQ(10.0f, ext.GetLastMoveEndFrame().m_position.y);
}

TEST(MoveDispatchTurning, MillingChangesEndTheTurningViewAndResetClearsIt)
{
    qvvExtFieldWorkpiece ext;
    qvvTool tool(EndMill(4, 10));
    qvvGeneralLinearToolTrace trace(qvvtest::FrameAt(0, 0, 0), qvvtest::FrameAt(1, 0, 0));

    ext.SetTurningCut(true);
    ext.SetRotational(true);
    // The third flag, the change, is what decides here. An end mill that cut without changing the
    // material leaves the turning state as it was.
    UpdateTurningSpindleMode(ext, ElementResultFlags(true, false, false), tool, trace);
    EXPECT_TRUE(ext.HasTurningCut());
    EXPECT_FALSE(ext.IsOrthoChanged());

    UpdateTurningSpindleMode(ext, ElementResultFlags(true, false, true), tool, trace);
    EXPECT_FALSE(ext.HasTurningCut());
    EXPECT_FALSE(ext.IsRotational());
    EXPECT_TRUE(ext.IsOrthoChanged());

    // The call above has already cleared both states, so they are set again to give the reset
    // something to do.
    ext.SetTurningCut(true);
    ext.SetRotational(true);
    ResetTurningState(ext);
    EXPECT_FALSE(ext.HasTurningCut());
    EXPECT_FALSE(ext.IsRotational());
}

// --- the rapid split and the tool offset ---------------------------------------------

TEST(MoveDispatchRapid, SplitAtTheAllowanceKeepsThePathAndCountsPerTool)
{
    qvvTool tool(EndMill(4, 10));
    // The same dimensions as the first tool, on purpose: the travelled distance is kept for each
    // tool object, not for each size of tool.
    qvvTool other(EndMill(4, 10));
    qvvFieldWorkpiece workpiece;
    qvvGeometry geometry;
    geometry.SetBox(P3(0, 0, 0), P3(10, 10, 10));
    workpiece.SetPrecision(0.5f);
    workpiece.SetGeometry(geometry);
    qvvIntersectionStructure structure(&workpiece, FieldInterleaving());
    // Builds a fresh path of three traces, 0 to 3, 3 to 6 and 6 to 9 along x, because the split
    // changes the vector it is given.
    const auto path = []
    {
        std::vector<qvvGeneralLinearToolTrace> traces;
        for (int k = 0; k < 3; ++k)
            traces.emplace_back(qvvtest::FrameAt(3.0f * k, 0, 0),
                                qvvtest::FrameAt(3.0f * (k + 1), 0, 0));
        return traces;
    };

    std::vector<qvvGeneralLinearToolTrace> traces = path();
    // An allowance of 4 ends inside the second trace, which is split there into 3 to 4 and 4 to 6.
    // The return value 2 is the number of leading traces that lie within the allowance.
    EXPECT_EQ(2u, SplitRapidAccelerationTraces(true, traces, tool, structure, 4.0f));
    ASSERT_EQ(4u, traces.size());
    EXPECT_FLOAT_EQ(4.0f, traces[1].GetEndFrame().m_position.x);
    EXPECT_FLOAT_EQ(4.0f, traces[2].GetStartFrame().m_position.x);
    EXPECT_FLOAT_EQ(6.0f, traces[2].GetEndFrame().m_position.x);
    EXPECT_FLOAT_EQ(9.0f, traces[3].GetEndFrame().m_position.x);

    // The allowance is used up for this tool only.
    traces = path();
    EXPECT_EQ(0u, SplitRapidAccelerationTraces(true, traces, tool, structure, 4.0f));
    EXPECT_EQ(3u, traces.size());
    // The path is only 9 long, so all three traces fit into 10 and nothing is split. The structure
    // then holds 9 for this tool, the distance actually travelled.
    EXPECT_EQ(3u, SplitRapidAccelerationTraces(true, traces, other, structure, 10.0f));
    EXPECT_EQ(3u, traces.size());
    EXPECT_FLOAT_EQ(9.0f, structure.GetRapidDistance(&other));

    // A feed move gives the allowance back.
    EXPECT_EQ(0u, SplitRapidAccelerationTraces(false, traces, tool, structure, 4.0f));
    // A feed move returns 0, just like a rapid move with nothing left of its allowance. The stored
    // distance tells the two apart.
    EXPECT_EQ(0.0f, structure.GetRapidDistance(&tool));
    // Reaching it exactly at a trace's end splits nothing.
    traces = path();
    // The allowance of 3 ends where the first trace ends. Splitting there would add a trace of no
    // length, so the path has to keep its three traces.
    EXPECT_EQ(1u, SplitRapidAccelerationTraces(true, traces, tool, structure, 3.0f));
    EXPECT_EQ(3u, traces.size());
}

TEST(MoveDispatchRapid, ToolOffsetOfCheckedAndRapidElements)
{
    struct Case
    {
        const char* name;
        bool checkOnly;
        bool rapid;
        P3 move;
        P3 endAxis;
        float offset;
    };
    const P3 up(0, 0, 1);
    // Cutting at feed has no offset. A checked part gets the negated collision tolerance, and so
    // does a rapid move that stands still or goes straight up its own axis. Any other rapid travel
    // gets the larger rapid tolerance, as does a retract that turns the axis. The axis (0, 0.6,
    // 0.8) is of unit length.
    const Case cases[] = {
        {"cutting", false, false, P3(5, 0, 0), up, 0.0f},
        {"checked", true, false, P3(5, 0, 0), up, -0.05f},
        {"rapid retract", false, true, P3(0, 0, 5), up, -0.05f},
        {"rapid in place", true, true, P3(0, 0, 0), up, -0.05f},
        {"rapid sideways", false, true, P3(5, 0, 0), up, -0.1f},
        {"rapid plunge", false, true, P3(0, 0, -5), up, -0.1f},
        {"rapid retract turning the axis", false, true, P3(0, 0, 5), P3(0, 0.6f, 0.8f), -0.1f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const P3 start(1, 2, 3);
        const qvvRevolvedLinearToolTrace trace(start, up, start + c.move, c.endAxis);
        // An exact comparison is enough, since the offset is one of the two tolerances with its
        // sign changed, or zero.
        EXPECT_EQ(c.offset, ToolOffset(c.checkOnly, c.rapid, trace, 0.05f, 0.1f));
    }
}

TEST(MoveDispatchTools, EachToolKindGoesToItsSimulation)
{
    std::unique_ptr<qvvWorkpiece> stock = MakeStock(HEIGHT_FIELD, P3(20, 20, 5), 0.5f);
    const MoveSimulationContext context = MakeContext(*stock);
    ElementSimulationScratch scratch;
    {
        SCOPED_TRACE("wire");
        // The list takes any tool, and it is the simulation of the move that refuses a wire on a
        // height field.
        MoveList moves(misc::qvAutoPointer<cadcam::qvTool>(new cadcam::qvWireTool(1, 10, kMetric)));
        qvvToolMove& move = moves.Add(StraightMove(P3(5, 10, 0), P3(15, 10, 0)));
        qvvtest::ExpectQvError(
            [&] { SimulateMove(move, moves.list, context, FieldInterleaving(), scratch, nullptr); },
            "Wire-simulation only supported for 5ax-mode. Please choose a 5ax-workpiece-model!");
    }
    {
        SCOPED_TRACE("lathe");
        MoveList moves(misc::qvAutoPointer<cadcam::qvTool>(new cadcam::qvLatheTool()));
        qvvToolMove& move = moves.Add(StraightMove(P3(5, 10, 0), P3(15, 10, 0)));
        qvvtest::ExpectQvError(
            [&] { SimulateMove(move, moves.list, context, FieldInterleaving(), scratch, nullptr); },
            "Lathe-tool-simulation not supported on this workpiece-type! Please use a 5x-field!");
        // The lathe elements were collected first.
        ASSERT_EQ(2u, scratch.m_elements.size());
        EXPECT_EQ(Holder, scratch.m_elements[1].m_element->GetType());

        // A turning move that changed the material keeps the turning view.
        qvvExtFieldWorkpiece ext;
        // An end mill with these same flags ends the turning view, as
        // MillingChangesEndTheTurningViewAndResetClearsIt shows. Here the lathe tool makes the
        // difference.
        UpdateTurningSpindleMode(ext, ElementResultFlags(true, false, true), *moves.tool,
                                 *move.GetTrace());
        EXPECT_TRUE(ext.HasTurningCut());
        EXPECT_FALSE(ext.IsOrthoChanged());
    }
}

namespace
{

// A height field that records the changed boxes it is told of.
class BoxRecordingField : public qvvFieldWorkpiece
{
public:
    // Records the call without passing it to the base class, so the test sees exactly what
    // MarkChangedRegion reported.
    void MarkChangedBox(const qvvFloatBox& box, bool nailsOnly) override
    {
        m_boxes.push_back(box);
        m_nailsOnly.push_back(nailsOnly);
    }
    std::vector<qvvFloatBox> m_boxes;
    std::vector<bool> m_nailsOnly;
};

} // namespace

TEST(MoveDispatchRegion, OnlyAChangedMoveMarksItsBox)
{
    BoxRecordingField field;
    MoveCuttingResult result;
    MarkChangedRegion(field, result, false);
    // The holder has flags and a box but no change, so the result must not be marked. Its box, 0
    // to 9, is larger than the one used next and would show up if it were merged in.
    result.SetElementFlags(Holder, ElementResultFlags(true, true, false),
                           MoveCuttingResult::Box(P3(0, 0, 0), P3(9, 9, 9)));
    MarkChangedRegion(field, result, false);
    EXPECT_TRUE(field.m_boxes.empty());

    const MoveCuttingResult::Box box(P3(1, 2, 3), P3(4, 5, 6));
    result.SetElementFlags(CuttingEdge, ElementResultFlags(true, false, true), box);
    for (bool smooth : {false, true})
        MarkChangedRegion(field, result, smooth);
    // The recorded box runs from 1 to 6, not from 0 to 9, so the box of the unchanged holder was
    // left out. The last argument of MarkChangedRegion arrives as nailsOnly.
    ASSERT_EQ(2u, field.m_boxes.size());
    EXPECT_EQ((std::vector<bool>{false, true}), field.m_nailsOnly);
    EXPECT_EQ(P3(1, 2, 3).x, field.m_boxes[0].m_min.x);
    EXPECT_EQ(6.0f, field.m_boxes[1].m_max.z);
}

namespace
{

// A 3-axis intersector that fails on use.
class FailingIntersector : public qvvSolidIntersectorInterface
{
public:
    explicit FailingIntersector(const qvvSolidIntersectorStaticOptions& options)
        : qvvSolidIntersectorInterface(options)
    {
    }
    // Throws before it touches the stock, so the whole cut is left to the general intersector.
    qvvSolidIntersectionResult Intersect(qvvSolidIntersectionResult&,
                                         const qvvRevolvedLinearToolTrace&, const qvvCutMarker*,
                                         qvvSolidIntersectorSubtractionOptions&) override
    {
        throw misc::qvException(0, "broken sweep", nullptr);
    }
    qvvSolidIntersectorFlushResult Flush() override { return qvvSolidIntersectorFlushResult(); }
};

} // namespace

TEST(MoveDispatchHeightField, AFailingThreeAxisCutFallsBackToTheGeneralIntersector)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
    qvvtest::DebugCapture capture;
    std::unique_ptr<qvvWorkpiece> stock = MakeStock(HEIGHT_FIELD, P3(20, 10, 5), 0.1f);
    const double before = ViewVolumes(*stock)[0];
    MoveList moves(EndMill(4, 8));
    const MoveSimulationContext context = MakeContext(*stock);
    const qvvToolElement& edge = *moves.tool->GetElement(CuttingEdge);
    // The first argument, true, selects the 3-axis key. The general key is left free, so the
    // simulation builds a real intersector when it falls back. The last two numbers are
    // MakeContext's tolerances, negated; with other values this intersector would not be found and
    // no message would be logged.
    WholeGridMap(*stock).Insert(edge.GetUniqueInstanceId(true, false, 0.0f, 0.0f, -0.05f, -0.1f),
                                new FailingIntersector(qvvSolidIntersectorStaticOptions()));
    qvvToolMove& move = moves.Add(StraightMove(P3(5, 5, 4), P3(15, 5, 4)));
    ElementSimulationScratch scratch;
    SimulateMove(move, moves.list, context, FieldInterleaving(), scratch, nullptr);

    bool logged = false;
    for (const std::string& line : capture.Lines())
        logged = logged || line.find("Could not use 3x-optimization: broken sweep. Trying general "
                                     "intersectors!") != std::string::npos;
    EXPECT_TRUE(logged);
    // The general intersector cut the slot: 1 (2 R L + pi R^2) within half a
    // cell shell.
    const double expected = 40.0 + 4.0 * M_PI;
    // The slot is 1 deep, so 40 + 12.57 = 52.57 is expected, within 0.5 * 32.57 * 0.1 = 1.63. A
    // cut lost with the failed sweep would leave a difference of zero.
    EXPECT_NEAR(expected, before - ViewVolumes(*stock)[0], 0.5 * (20.0 + 4.0 * M_PI) * 0.1);
}

// A corner arc decomposes to a truncated torus, which no 3-axis intersector
// cuts: the 3-axis decomposition is refused, and the general intersector
// cuts the whole element, arc included. A plunge 1.5 deep of the tool with
// radius 2 and corner 1 removes pi (a^2 c + pi a c^2 / 2 + 2/3 c^3 + R^2 (d - c))
// with a = R - c.
TEST(MoveDispatchHeightField, ACornerArcWithoutAThreeAxisIntersectorIsCutByTheGeneralOne)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
    qvvtest::DebugCapture capture;
    std::unique_ptr<qvvWorkpiece> stock = MakeStock(HEIGHT_FIELD, P3(10, 10, 5), 0.1f);
    const double before = ViewVolumes(*stock)[0];
    MoveList moves(CornerArcTool(2, 1, 8));
    // The tip starts 1 above the top of the stock and ends 1.5 below it, at 3.5. That takes the
    // full corner of 1 and 0.5 of the straight side into the material.
    qvvToolMove& move = moves.Add(StraightMove(P3(5, 5, 6), P3(5, 5, 3.5f)));
    ElementSimulationScratch scratch;
    SimulateMove(move, moves.list, MakeContext(*stock), FieldInterleaving(), scratch, nullptr);

    const std::vector<std::string> expectedLines = {
        "Unknown Solid", "Could not create intersector: Solid-part has no 3x-intersector"};
    // Both messages have to appear, but their order and the text around them are not checked.
    for (const std::string& expectedLine : expectedLines)
    {
        bool logged = false;
        for (const std::string& line : capture.Lines())
            logged = logged || line.find(expectedLine) != std::string::npos;
        EXPECT_TRUE(logged) << expectedLine;
    }
    const double R = 2, k = 1, a = R - k, d = 1.5;
    // This is pi * (1 + 1.571 + 0.667 + 2) = 16.45, with a tolerance of 0.5 * 12.57 * 1.5 * 0.1 =
    // 0.94 for the wall of the hole.
    const double expected =
        M_PI * (a * a * k + M_PI * a * k * k / 2 + 2.0 / 3.0 * k * k * k + R * R * (d - k));
    // Half a cell shell round the hole's wall.
    EXPECT_NEAR(expected, before - ViewVolumes(*stock)[0], 0.5 * 2 * M_PI * R * d * 0.1);
}

TEST(MoveDispatchInterleaving, SubGridsOfOneDivisionTogetherCutWhatTheWholeGridCuts)
{
    for (int model = HEIGHT_FIELD; model <= THREE_VIEWS; ++model)
    {
        SCOPED_TRACE(ModelName(Model(model)));
        std::vector<double> removed;
        // Interleaved rows, then column tiles on the height field.
        for (int32_t count : {1, 3, -3})
        {
            std::unique_ptr<qvvWorkpiece> stock = MakeStock(Model(model), P3(20, 10, 5), 0.2f);
            const qvvFieldWorkpiece* field = dynamic_cast<const qvvFieldWorkpiece*>(stock.get());
            // A negative count asks for column tiles, which the height field alone provides. On an
            // extended field -3 becomes three interleaved rows again, the same division as for 3.
            FieldInterleaving division = count < 0 && field != nullptr
                                             ? field->GetColumnTileDivision(-count)
                                             : FieldInterleaving(std::abs(count), 0);
            count = std::abs(count);
            // The stock has to know the division before it is measured and cut. An undivided stock
            // is left as it was made.
            if (count > 1)
                stock->SetInterleaving(division, false);
            const std::vector<double> before = ViewVolumes(*stock);
            MoveList moves(BallMill(4, 8));
            qvvToolMove& move = moves.Add(StraightMove(P3(5, 5, 4), P3(15, 6, 3)));
            const MoveSimulationContext context = MakeContext(*stock);
            // An inactive tracker does not mind the division.
            qvvEngagementHandling tracker;
            // The sub-grids are cut one after the other, each with a scratch of its own, and the
            // move is complete once every number from 0 to count - 1 has had its turn. Leaving one
            // out would lose the cut on its nails.
            for (int32_t number = 0; number < count; ++number)
            {
                ElementSimulationScratch scratch;
                division.SetDivisionNumber(number);
                SimulateMove(move, moves.list, context, division, scratch, &tracker);
            }
            const std::vector<double> after = ViewVolumes(*stock);
            // Measured in the first view only; that view exists in all three models.
            removed.push_back(before[0] - after[0]);
        }
        // Makes sure that the move cut something. Otherwise three volumes of zero would agree with
        // each other and the comparison would say nothing.
        EXPECT_GT(removed[0], 10.0);
        EXPECT_NEAR(removed[0], removed[1], 1e-3 * removed[0]);
        EXPECT_NEAR(removed[0], removed[2], 1e-3 * removed[0]);
    }
}

// The changed cells a view reports while animating lie at world heights: nail
// heights count from the view's base, which the proxy adds back.
TEST(MoveDispatchRegion, RenderProxiesCarryTheBaseOfTheirView)
{
    std::unique_ptr<qvvWorkpiece> stock = MakeStock(THREE_VIEWS, P3(4, 3, 2), 0.25f);
    qvvExtFieldWorkpiece& ext = static_cast<qvvExtFieldWorkpiece&>(*stock);
    // Indexed by the view's number. The second and third entries are crossed: VIEW_YZX belongs to
    // UPDATE_VIEW_3 and VIEW_ZXY to UPDATE_VIEW_2.
    const int32_t modes[3] = {qvvExtFieldRenderUpdateProxy::UPDATE_VIEW_1,
                              qvvExtFieldRenderUpdateProxy::UPDATE_VIEW_3,
                              qvvExtFieldRenderUpdateProxy::UPDATE_VIEW_2};
    for (int view : {qvvExtFieldWorkpiece::VIEW_XYZ, qvvExtFieldWorkpiece::VIEW_YZX,
                     qvvExtFieldWorkpiece::VIEW_ZXY})
    {
        SCOPED_TRACE(view);
        // Without the flag the proxy asks for no update, whichever view it is made for.
        EXPECT_EQ(qvvExtFieldRenderUpdateProxy::UPDATE_NOTHING,
                  MakeRenderProxy(ext, view, false).m_mode);
        const qvvExtFieldRenderUpdateProxy proxy = MakeRenderProxy(ext, view, true);
        EXPECT_EQ(modes[view], proxy.m_mode);
        const float base = ext.GetView(qvvExtFieldWorkpiece::ViewIndex(view)).GetOrigin()[2];
        // A base of zero would make the next check pass even if the proxy left its offset out, so
        // the test insists on another value.
        EXPECT_NE(0.0f, base);
        EXPECT_EQ(base, proxy.m_zOffset);
    }
}

} // namespace test_move_dispatch
