/*
 * Checks how intersectors, the objects that cut a swept tool element out of the stock, are built,
 * cached and used. The map tests drive qvvSolidIntersectorMap with stub intersectors that count
 * flushes and deletions, so its keys, replacement and failure handling can be seen without any
 * cutting. The factory tests then build real intersectors, partly directly and partly through the
 * map a workpiece owns, and compare the cut nails with independently computed envelopes. Cuts may
 * stay buffered in an intersector, so the stock has to be flushed before its nails are read.
 */
#include "foundation/cadcam/qv2dPolygonOffseter.h"
#include "foundation/geometry/qv2dContour.h"
#include "foundation/geometry/qv2dLine.h"
#include "foundation/geometry/qv2dPoint.h"
#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/misc/qvException.h"
#include "foundation/tools/qvMills.h"
#include "verifier/intersection/qvvIntermediateFieldPool.h"
#include "verifier/intersection/qvvSolidIntersectorCollection.h"
#include "verifier/intersection/qvvSolidIntersectorFactory.h"
#include "verifier/intersection/qvvSolidIntersectorOneSide.h"
#include "verifier/intersection/qvvSolidIntersectorTwoSides.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/tests/qvvSweptElementOracles.h"
#include "verifier/tests/qvvThreeAxisFixtures.h"
#include "verifier/util/qvvTool.h"
#include "verifier/util/qvvToolElement.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvIntersectionStructure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace test_si_factory
{

using namespace Verifier;

namespace
{

typedef cadcam::qvTPoint3d<float> P3;
const measures::qvUnitsFactory::Units kMetric = measures::qvUnitsFactory::METRIC;
// Settings text for the tests that search the captured debug lines.
const char* const kDebugOn = "[DebugEngine]\nShowDebugMessages=1\nPrintIntersectorCreation=1\n";

cadcam::qvArborDefinition<double> Arbor()
{
    const cadcam::qvTPoint2d<double> points[] = {{3, 0}, {4, 10}};
    return cadcam::qvArborDefinition<double>(points, 2, kMetric);
}

cadcam::qvTypedRevolvedTool::qvShoulderDefinitionExtender Shoulder(double diameter, double length)
{
    return cadcam::qvTypedRevolvedTool::qvShoulderDefinitionExtender(diameter, length, kMetric);
}

cadcam::qvHolderDefinition<double> HolderDefinition()
{
    return cadcam::qvHolderDefinition<double>(30, 20, kMetric);
}

// The shoulder takes the same diameter and length as the flutes, and the third argument is four
// times the flute length, so a test sizes the whole tool with two numbers. The ball and bull mills
// below follow the same scheme.
misc::qvAutoPointer<cadcam::qvTool> EndMill(double diameter, double flutes)
{
    return misc::qvAutoPointer<cadcam::qvTool>(
        new cadcam::qvEndMill(diameter, HolderDefinition(), 4 * flutes, flutes, Arbor(),
                              Shoulder(diameter, flutes), kMetric));
}

misc::qvAutoPointer<cadcam::qvTool> BallMill(double diameter, double flutes)
{
    return misc::qvAutoPointer<cadcam::qvTool>(
        new cadcam::qvSpherMill(diameter, HolderDefinition(), 4 * flutes, flutes, Arbor(),
                                Shoulder(diameter, flutes), kMetric));
}

misc::qvAutoPointer<cadcam::qvTool> BullMill(double diameter, double corner, double flutes)
{
    return misc::qvAutoPointer<cadcam::qvTool>(
        new cadcam::qvBullMill(diameter, HolderDefinition(), 4 * flutes, flutes, Arbor(), corner,
                               Shoulder(diameter, flutes), kMetric));
}

// Matches any part of a line, so callers need not know what else the line carries around the text.
bool HasLineWith(const qvvtest::DebugCapture& capture, const std::string& text)
{
    for (const std::string& line : capture.Lines())
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

// An intersector with the given static options that counts its flushes.
class StubIntersector : public qvvSolidIntersectorInterface
{
public:
    StubIntersector(const qvvSolidIntersectorStaticOptions& options, int* flushes, int* deletions)
        : qvvSolidIntersectorInterface(options), m_flushes(flushes), m_deletions(deletions)
    {
    }
    ~StubIntersector() override { ++*m_deletions; }
    // Hands back the result untouched: the stub takes part in lookup and lifetime only and cuts
    // nothing.
    qvvSolidIntersectionResult Intersect(qvvSolidIntersectionResult& result,
                                         const qvvRevolvedLinearToolTrace&, const qvvCutMarker*,
                                         qvvSolidIntersectorSubtractionOptions&) override
    {
        return result;
    }
    qvvSolidIntersectorFlushResult Flush() override
    {
        ++*m_flushes;
        return qvvSolidIntersectorFlushResult();
    }

private:
    // Neither counter is owned. Both must outlive the map, since the destructor writes to one of
    // them.
    int* m_flushes;
    int* m_deletions;
};

} // namespace

// The key is the element's base plus an offset index (0 for none, 1 for the first offset, 2 for
// the second), plus 3 for always applying at once, plus 6 for three-axis moves. The last case
// gives 2 + 3 + 6 = 11.
TEST(SiIntersectorMap, KeysFoldTheThreeAxisFlagTheApplicationModeAndTheOffset)
{
    qvvTool tool(EndMill(4, 10));
    tool.SetToolIndex(1);
    const qvvToolElement& element = *tool.GetElement(NonCuttingEdge);
    const int32_t base = element.GetInstanceIdBase();
    struct Case
    {
        bool threeAxis;
        bool always;
        float toolOffset;
        int32_t key;
    };
    // The element's offsets are 0.5 and 0.25; calls bring their negatives.
    const Case cases[] = {
        {false, false, 0.0f, base},       {false, false, -0.5f, base + 1},
        {false, false, -0.25f, base + 2}, {false, true, 0.0f, base + 3},
        {true, false, -0.5f, base + 7},   {true, true, -0.25f, base + 11},
    };
    // Declared before the map and so destroyed after it, which the stubs deleted by the map rely
    // on.
    int flushes = 0, deletions = 0, calls = 0;
    qvvListSurface surface(2);
    qvvSolidIntersectorMap map(&surface, FieldInterleaving());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key - base);
        qvvSolidIntersectorSubtractionOptions options;
        options.m_alwaysApplyImmediately = c.always ? 1 : 0;
        options.m_toolOffset = c.toolOffset;
        // The map calls this on a lookup that finds no entry and owns what it returns. The checks
        // confirm that the element and the map's own surface arrive unchanged.
        const qvvSolidIntersectorMap::FactoryCallback factory =
            [&](const qvvToolElement& e, const qvvSolidIntersectorSubtractionOptions& o,
                const qvvSolidIntersectorMap::Context& context) -> qvvSolidIntersectorInterface*
        {
            ++calls;
            EXPECT_EQ(&element, &e);
            EXPECT_EQ(&surface, context.m_surface);
            return new StubIntersector(o, &flushes, &deletions);
        };
        // The element's offsets go in as 0.5 and 0.25 while the options carry the negated value;
        // the key is found by matching the two with opposite signs.
        qvvSolidIntersectorInterface* first =
            map.GetIntersector(element, c.threeAxis, 0.5f, 0.25f, options, factory);
        ASSERT_NE(nullptr, first);
        EXPECT_TRUE(map.Contains(c.key));
        EXPECT_EQ(first, map.Find(c.key));
        // The repeated lookup must return the same object without calling the factory again.
        EXPECT_EQ(first, map.GetIntersector(element, c.threeAxis, 0.5f, 0.25f, options, factory));
    }
    // Twelve lookups led to six creations, and none of the six displaced another, which shows that
    // the keys are distinct.
    EXPECT_EQ(6, calls);
    EXPECT_EQ(6u, map.GetSize());
    EXPECT_EQ(0, deletions);

    // An offset that is none of the three is refused.
    qvvSolidIntersectorSubtractionOptions odd;
    // Here only 0, -0.5 and -0.25 have a place in the key; anything else could not be told apart
    // from them later.
    odd.m_toolOffset = 0.125f;
    try
    {
        map.GetIntersector(
            element, false, 0.5f, 0.25f, odd,
            [](const qvvToolElement&, const qvvSolidIntersectorSubtractionOptions&,
               const qvvSolidIntersectorMap::Context&) -> qvvSolidIntersectorInterface*
            { return nullptr; });
        ADD_FAILURE() << "no exception";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ("Unexpected tooloffset in qvvToolElement::GetUniqueInstanceId!",
                  e.GetErrorMessage());
    }
}

TEST(SiIntersectorMap, ChangedStaticOptionsReplaceTheIntersectorAndOptionsConform)
{
    qvvtest::ScopedDebugSettings settings(kDebugOn);
    qvvtest::DebugCapture capture;
    qvvTool tool(EndMill(4, 10));
    const qvvToolElement& element = *tool.GetElement(CuttingEdge);
    int flushes = 0, deletions = 0, calls = 0;
    // Lets the factory build an intersector whose mode differs from the one asked for, as a real
    // factory does when no buffers are left.
    bool buildAlways = false;
    const qvvSolidIntersectorMap::FactoryCallback factory =
        [&](const qvvToolElement&, const qvvSolidIntersectorSubtractionOptions& o,
            const qvvSolidIntersectorMap::Context&) -> qvvSolidIntersectorInterface*
    {
        ++calls;
        // Copies the static part of the call's options, which the map later compares with those of
        // new calls.
        qvvSolidIntersectorStaticOptions s = o;
        s.m_alwaysApplyImmediately = buildAlways ? 1 : 0;
        return new StubIntersector(s, &flushes, &deletions);
    };
    // The cast selects the workpiece constructor; a bare nullptr would fit the surface one as
    // well.
    qvvSolidIntersectorMap map(static_cast<qvvWorkpiece*>(nullptr), FieldInterleaving());

    qvvSolidIntersectorSubtractionOptions options;
    // The three-axis wish is set in the options only, while the flag passed to GetIntersector
    // stays false. Both calls therefore share one key, and only the static options can tell them
    // apart.
    options.m_threeAxisMove = 1;
    qvvSolidIntersectorInterface* threeAxis =
        map.GetIntersector(element, false, 0.0f, 0.0f, options, factory);
    ASSERT_NE(nullptr, threeAxis);
    EXPECT_EQ(1, calls);
    // Built for 3-axis moves, it cannot serve a general move of the same key:
    // it is flushed, deleted and built again, and the line names the key.
    options.m_threeAxisMove = 0;
    buildAlways = true;
    qvvSolidIntersectorInterface* general =
        map.GetIntersector(element, false, 0.0f, 0.0f, options, factory);
    ASSERT_NE(nullptr, general);
    EXPECT_EQ(2, calls);
    EXPECT_EQ(1, flushes);
    EXPECT_EQ(1, deletions);
    EXPECT_EQ(1u, map.GetSize());
    // The key follows the request, which did not ask for immediate application, even though the
    // new intersector was built to do so.
    const int32_t key = element.GetUniqueInstanceId(false, false, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(HasLineWith(capture, "Warning: Static intersector-options were different in map "
                                     "for key " +
                                         std::to_string(key) + "!"));
    // The options now conform to the intersector built to apply always.
    EXPECT_EQ(1, options.m_alwaysApplyImmediately);

    // A general intersector serves a 3-axis move too.
    options.m_threeAxisMove = 1;
    // The previous call rewrote this field to 1. Left that way, the lookup would form the key for
    // immediate application and miss the entry under test.
    options.m_alwaysApplyImmediately = 0;
    EXPECT_EQ(general, map.GetIntersector(element, false, 0.0f, 0.0f, options, factory));
    EXPECT_EQ(2, calls);

    // Clearing and destroying flush before deleting.
    map.Clear();
    // Both totals include the replaced intersector: one from the replacement and one from
    // clearing.
    EXPECT_EQ(2, flushes);
    EXPECT_EQ(2, deletions);
}

TEST(SiIntersectorMap, AFailedCreationIsRememberedAsNullWithItsLine)
{
    qvvtest::ScopedDebugSettings settings(kDebugOn);
    // Each fail function throws a different kind of object, and line is the text the map must
    // report for it. The thrown int carries no message, hence "unknown exception".
    struct Case
    {
        const char* name;
        std::function<void()> fail;
        const char* line;
    };
    const Case cases[] = {
        {"qvException", [] { throw misc::qvException(0, "no contour", nullptr); },
         "Could not create intersector: no contour"},
        {"standard", [] { throw std::runtime_error("out of cells"); },
         "Could not create intersector: out of cells"},
        {"other", [] { throw 42; }, "Could not create intersector: unknown exception"},
    };
    qvvTool tool(EndMill(4, 10));
    const qvvToolElement& element = *tool.GetElement(Holder);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case keeps a line from an earlier case from satisfying this
        // one.
        qvvtest::DebugCapture capture;
        qvvSolidIntersectorMap map(static_cast<qvvWorkpiece*>(nullptr), FieldInterleaving());
        int calls = 0;
        const qvvSolidIntersectorMap::FactoryCallback factory =
            [&](const qvvToolElement&, const qvvSolidIntersectorSubtractionOptions&,
                const qvvSolidIntersectorMap::Context&) -> qvvSolidIntersectorInterface*
        {
            ++calls;
            c.fail();
            // Not reached, because each fail function throws; it only completes the return type.
            return nullptr;
        };
        qvvSolidIntersectorSubtractionOptions options;
        // The exception must not escape: the caller sees null and has to cope with an element that
        // cannot be cut.
        EXPECT_EQ(nullptr, map.GetIntersector(element, true, 0.0f, 0.0f, options, factory));
        EXPECT_TRUE(HasLineWith(capture, c.line));
        // The null counts as an entry, and that entry is what stops a second attempt.
        EXPECT_EQ(1u, map.GetSize());
        // Not tried again for the key; another key is tried.
        EXPECT_EQ(nullptr, map.GetIntersector(element, true, 0.0f, 0.0f, options, factory));
        EXPECT_EQ(1, calls);
        // Changing the three-axis flag gives a different key, so the factory runs again and fails
        // again.
        EXPECT_EQ(nullptr, map.GetIntersector(element, false, 0.0f, 0.0f, options, factory));
        EXPECT_EQ(2, calls);
        // Both entries are null by now, so flushing has to step over them and report that nothing
        // was flushed.
        EXPECT_FALSE(map.Flush());
    }
}

TEST(SiIntersectorFactory, OffsettingMovesTheContourOutwardOrInwardAndTinyDistancesNot)
{
    // A flat end mill of radius 2 and flutes 5, tip at the axis.
    cadcam::qv2dPolyLine<double> flat;
    flat.AddPoint(cadcam::qv2dPoint<double>(0, 0));
    flat.AddPoint(cadcam::qv2dPoint<double>(2, 0));
    flat.AddPoint(cadcam::qv2dPoint<double>(2, 5));
    struct Case
    {
        double distance;
        double maxX;
        double minY;
    };
    // A positive distance grows the radius from 2 to 2.5 and lowers the tip to -0.5; a negative
    // one shrinks it to 1.5 and lifts the tip to 0.5. A distance of 1e-13 must leave the contour
    // as it is.
    const Case cases[] = {{0.5, 2.5, -0.5}, {-0.5, 1.5, 0.5}, {1e-13, 2.0, 0.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.distance);
        cadcam::qv2dContour<double> contour(flat);
        qvvSolidIntersectorFactory::OffsetToolContour(contour, c.distance, 0.01);
        const cadcam::qv2dBoundingBox<double>& box = contour.GetBoundingBox();
        EXPECT_NEAR(c.maxX, box.m_max.x, 1e-9);
        EXPECT_NEAR(c.minY, box.m_min.y, 1e-9);
    }

    // An open profile at x = 1 gains one point on the axis at each end: (0, 0), (1, 0), (1, 3),
    // (0, 3).
    cadcam::qv2dPolyLine<double> off;
    off.AddPoint(cadcam::qv2dPoint<double>(1, 0));
    off.AddPoint(cadcam::qv2dPoint<double>(1, 3));
    qvvSolidIntersectorFactory::ExtendContourToAxis(off);
    ASSERT_EQ(4u, off.GetPointCount());
    EXPECT_EQ(0.0, off.GetPoints().front()->GetX());
    EXPECT_EQ(0.0, off.GetPoints().front()->GetY());
    EXPECT_EQ(0.0, off.GetPoints().back()->GetX());
    EXPECT_EQ(3.0, off.GetPoints().back()->GetY());
    // Both ends now lie on the axis, so a second call must add nothing.
    qvvSolidIntersectorFactory::ExtendContourToAxis(off);
    EXPECT_EQ(4u, off.GetPointCount());
}

TEST(SiIntersectorFactory, OneSidedSweepersTakeTheOffsetAboveOneMillionth)
{
    qvvtest::FlatStock stock(20.0f, 0.5f, 5.0f);
    qvvTool tool(BallMill(4, 10));
    const qvvToolElement& element = *tool.GetElement(CuttingEdge);
    qvvSolidIntersectorMap::Context context;
    context.m_workpiece = &stock.workpiece;
    struct Case
    {
        float offset;
        float radius;
    };
    // Offsets of 5e-7 in either direction lie under the 1e-6 limit and leave the radius at exactly
    // 2, while 0.5 gives 2.5 and -0.5 gives 1.5.
    const Case cases[] = {{0.0f, 2.0f}, {5e-7f, 2.0f}, {-5e-7f, 2.0f}, {0.5f, 2.5f}, {-0.5f, 1.5f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.offset);
        qvvSolidIntersectorSubtractionOptions options;
        options.m_toolOffset = c.offset;
        // The factory returns a raw pointer that the caller has to delete.
        std::unique_ptr<qvvSolidIntersectorInterface> made(
            qvvSolidIntersectorFactory::CreateOneSidedIntersectors(element, options, context));
        qvvSolidIntersectorOneSide* one = dynamic_cast<qvvSolidIntersectorOneSide*>(made.get());
        ASSERT_NE(nullptr, one);
        // Below the limit the original contour is used, so the radius must match exactly; a really
        // offset contour is only held to 0.01.
        if (std::fabs(c.offset) < 1e-6f)
            EXPECT_EQ(c.radius, one->GetLargestRadius());
        else
            EXPECT_NEAR(c.radius, one->GetLargestRadius(), 0.01f);
        // The options keep the requested offset even when it was too small to be applied, so later
        // calls with the same value still match.
        EXPECT_EQ(c.offset, one->GetStaticOptions().m_toolOffset);
    }
    // A height-field callback refuses a context without a height field.
    qvvSolidIntersectorMap::Context none;
    EXPECT_THROW(qvvSolidIntersectorFactory::CreateOneSidedIntersectors(
                     element, qvvSolidIntersectorSubtractionOptions(), none),
                 misc::qvException);
}

namespace
{

// A three-view cube [0, 4]^3 cut by two-sided intersectors.
struct Cube
{
    Cube()
    {
        workpiece.SetThreeViews(true);
        qvvGeometry geometry;
        geometry.SetBox(P3(0, 0, 0), P3(4, 4, 4));
        workpiece.SetPrecision(0.1f);
        workpiece.SetGeometry(geometry);
    }
    // Takes 0, 1 or 2 and does not check the range.
    qvvListSurface& View(int v) { return workpiece.GetView(qvvExtFieldWorkpiece::ViewIndex(v)); }
    qvvExtFieldWorkpiece workpiece;
};

// World to the axes of view v: its nails run along z, x, y.
P3 InView(const P3& p, int v)
{
    if (v == 1)
        return P3(p.y, p.z, p.x);
    if (v == 2)
        return P3(p.z, p.x, p.y);
    return p;
}

qvvtest::V3 ToV3(const P3& p)
{
    return {p.x, p.y, p.z};
}

} // namespace

TEST(SiIntersectorFactory, TwoSidedPartsApplyImmediatelyWhenThePoolIsFull)
{
    Cube cube;
    qvvTool tool(BallMill(1.2, 2.5));
    const qvvToolElement& element = *tool.GetElement(CuttingEdge);
    qvvSolidIntersectorMap::Context context;
    context.m_surface = &cube.View(0);
    // The pool belongs to the surface's single-core structure, the one the factory reaches through
    // the context, so filling it here affects what the factory can reserve.
    qvvIntermediateFieldPool& pool =
        *cube.View(0).GetIntersectionStructures().GetSingleCore()->GetFieldPool();
    for (int full = 0; full < 2; ++full)
    {
        SCOPED_TRACE(full);
        // These handles do not release themselves; each one is given back explicitly at the end of
        // the pass.
        std::vector<qvvIntermediateFieldPool::Buffer> held;
        if (full == 1)
            while (pool.CanProvideFieldBuffers(1))
                held.push_back(pool.ReserveBuffer());
        EXPECT_EQ(full == 1 ? size_t(pool.GetMaximum()) : 0u, pool.GetReservedCount());
        // The options do not ask for immediate application in either pass, so the flag seen below
        // comes from the factory's own check of the pool.
        qvvSolidIntersectorSubtractionOptions options;
        std::unique_ptr<qvvSolidIntersectorInterface> made(
            qvvSolidIntersectorFactory::CreateTwoSidedIntersectors(element, options, context));
        qvvSolidIntersectorCollection* collection =
            dynamic_cast<qvvSolidIntersectorCollection*>(made.get());
        ASSERT_NE(nullptr, collection);
        ASSERT_FALSE(collection->GetIntersectors().empty());
        // With no buffer to collect cuts in, the collection and each of its parts must switch to
        // immediate application together.
        EXPECT_EQ(full, collection->GetStaticOptions().m_alwaysApplyImmediately);
        for (qvvSolidIntersectorInterface* part : collection->GetIntersectors())
        {
            ASSERT_NE(nullptr, dynamic_cast<qvvSolidIntersectorTwoSides*>(part));
            EXPECT_EQ(full, part->GetStaticOptions().m_alwaysApplyImmediately);
        }
        // The intersectors go first, so that the final count of zero also covers any buffers they
        // had reserved themselves.
        made.reset();
        for (const qvvIntermediateFieldPool::Buffer& buffer : held)
            pool.UnreserveBuffer(buffer);
        EXPECT_EQ(0u, pool.GetReservedCount());
    }
}

TEST(SiIntersectorFactory, ToolElementsCutAThreeViewFieldThroughTheMaps)
{
    const double R = 0.6, L = 2.5;
    qvvTool tool(EndMill(2 * R, L));
    const qvvToolElement& element = *tool.GetElement(CuttingEdge);
    const P3 up(0, 0, 1);
    // The tool's tip moves at z = 2 and its flutes reach up to 4.5, through the top of the cube.
    // Nails along z are therefore cut off at 2, while nails along x can keep material on both
    // sides of the slot.
    const P3 start(1.0f, 1.5f, 2.0f), end(3.0f, 1.7f, 2.0f);
    Cube cube;
    for (int v = 0; v < 3; ++v)
    {
        SCOPED_TRACE(v);
        // Each view has its own map and surface, so the same element gets a separate intersector
        // per view.
        qvvSolidIntersectorMap& map =
            cube.View(v).GetIntersectionStructures().GetSingleCore()->GetIntersectorMap();
        qvvSolidIntersectorSubtractionOptions options;
        qvvSolidIntersectorInterface* intersector =
            map.GetIntersector(element, false, 0.0f, 0.0f, options,
                               qvvSolidIntersectorFactory::CreateTwoSidedIntersectors);
        ASSERT_NE(nullptr, intersector);
        qvvCutMarker marker;
        marker.m_value = 1.0f;
        qvvSolidIntersectionResult result;
        // The trace takes position and axis at the start and at the end; equal axes make this a
        // move without tilting.
        intersector->Intersect(result,
                               qvvRevolvedLinearToolTrace(InView(start, v), InView(up, v),
                                                          InView(end, v), InView(up, v)),
                               &marker, options);
    }
    // Reading the workpiece writes out what the maps still buffer.
    cube.workpiece.FlushAllIntersectionStructures();

    // Equal lower and upper radii turn the frustum into the cylinder of the end mill.
    const qvvtest::ElementShape shape = qvvtest::FrustumShape(R, R, L);
    int checked = 0;
    for (int v = 0; v < 3; ++v)
    {
        SCOPED_TRACE(v);
        qvvListSurface& view = cube.View(v);
        const qvvtest::V3 base = ToV3(InView(start, v));
        const qvvtest::V3 axis = ToV3(InView(up, v));
        const qvvtest::V3 move = ToV3(InView(end, v)) - base;
        // Nail heights are stored relative to the view's origin and need this added before they
        // compare with the computed values.
        const float originZ = view.GetOrigin()[2];
        int failures = 0;
        for (int32_t r = 0; r < view.GetYScaling().m_count; ++r)
            for (int32_t c = 0; c < view.GetXScaling().m_count; ++c)
            {
                const double x =
                    view.GetXScaling().m_origin + c * double(view.GetXScaling().m_step);
                const double y =
                    view.GetYScaling().m_origin + r * double(view.GetYScaling().m_step);
                // The grid can reach beyond the cube, and nails out there hold no stock to
                // compare.
                if (x < 0.0 || y < 0.0 || x > 4.0 || y > 4.0)
                    continue;
                double low, high;
                // low is used only when the vertical line at (x, y) meets the swept body. The
                // upper bound comes from the same function: mirror everything in z, take the
                // lowest point and negate it.
                const bool hit = qvvtest::LowestSwept(shape, base, axis, move, x, y, low);
                if (hit)
                {
                    qvvtest::LowestSwept(shape, qvvtest::MirrorZ(base), qvvtest::MirrorZ(axis),
                                         qvvtest::MirrorZ(move), x, y, high);
                    high = -high;
                }
                // Rim cells are left to the scanner's own tests.
                bool rim = false;
                // Probes eight points on a circle of radius 0.05. If one of them disagrees about
                // being hit, the cell sits on the edge of the sweep, where a tiny shift changes
                // the answer, and it is left out.
                for (int k = 0; k < 8 && !rim; ++k)
                {
                    const double a = k * M_PI / 4, d = 0.05;
                    double z;
                    rim = qvvtest::LowestSwept(shape, base, axis, move, x + d * std::cos(a),
                                               y + d * std::sin(a), z) != hit;
                }
                if (rim)
                    continue;
                const qvvSurfaceElementList& nail = *view.GetNail(c, r);
                std::vector<double> bounds;
                for (size_t i = 0; i < nail.size(); ++i)
                    bounds.push_back(nail[i].m_height + originZ);
                // Bounds alternate between the start and the end of material, so an untouched nail
                // is {0, 4}. In view 1 the nail at y = 1.6, z = 3 becomes about {0, 0.41, 3.59,
                // 4}: the slot runs from 1 - 0.59 to 3 + 0.59. If the cut passes the top, the
                // upper piece is dropped.
                std::vector<double> expected = {0.0, 4.0};
                if (hit)
                {
                    expected = {0.0, std::max(0.0, low)};
                    if (high < 4.0)
                    {
                        expected.push_back(high);
                        expected.push_back(4.0);
                    }
                }
                // The counts are compared first, which also keeps the loop from reading past the
                // end of the expected values.
                bool same = bounds.size() == expected.size();
                for (size_t i = 0; same && i < bounds.size(); ++i)
                    same = std::fabs(bounds[i] - expected[i]) < 0.02;
                ++checked;
                // Each mismatch is counted, but only the first ten are printed.
                if (!same && ++failures <= 10)
                    ADD_FAILURE() << "view " << v << " nail " << c << "," << r << " at (" << x
                                  << ", " << y << "): " << bounds.size() << " bounds";
            }
        EXPECT_EQ(0, failures);
    }
    // Guards against a run in which the skips above leave hardly anything to compare.
    EXPECT_GT(checked, 1000);
}

TEST(SiIntersectorFactory, ToolElementsCutAHeightFieldThroughEachFactory)
{
    const double R = 2.0;
    // Three tip positions make two moves, one level and one that climbs by 0.5.
    const qvvtest::Path tips = {{4, 5, 3}, {14, 7, 3}, {15, 15, 3.5}};
    struct Case
    {
        const char* name;
        misc::qvAutoPointer<cadcam::qvTool> tool;
        bool threeAxis;
        qvvtest::Envelope envelope;
    };
    const Case cases[] = {
        {"one-sided ball", BallMill(2 * R, 8), false, qvvtest::BallEnvelope},
        {"one-sided flat", EndMill(2 * R, 8), false, qvvtest::FlatEnvelope},
        {"3-axis ball", BallMill(2 * R, 8), true, qvvtest::BallEnvelope},
        {"3-axis flat", EndMill(2 * R, 8), true, qvvtest::FlatEnvelope},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvvtest::FlatStock stock(20.0f, 0.25f, 5.0f);
        // Taken before any cut, as the comparison needs the uncut heights as its starting point.
        const std::vector<float> before = stock.Heights();
        qvvTool tool(c.tool);
        const qvvToolElement& element = *tool.GetElement(CuttingEdge);
        qvvSolidIntersectorMap& map = stock.workpiece.GetIntersectionStructures()
                                          .Get(FieldInterleaving())
                                          .GetIntersectorMap();
        qvvSolidIntersectorSubtractionOptions options;
        // The three-axis choice has to agree in three places: the options, the key flag and the
        // factory.
        options.m_threeAxisMove = c.threeAxis ? 1 : 0;
        qvvSolidIntersectorInterface* intersector = map.GetIntersector(
            element, c.threeAxis, 0.0f, 0.0f, options,
            c.threeAxis ? qvvSolidIntersectorFactory::Create3xIntersectors
                        : qvvSolidIntersectorFactory::CreateOneSidedIntersectors);
        ASSERT_NE(nullptr, intersector);
        for (size_t m = 0; m + 1 < tips.size(); ++m)
        {
            qvvCutMarker marker;
            // The first move marks its cuts with 1 and the second with 2.
            marker.m_value = float(m + 1);
            qvvSolidIntersectionResult result;
            intersector->Intersect(result, qvvtest::Move(tips[m], tips[m + 1]), &marker, options);
        }
        // Cuts still buffered in the intersector would otherwise not appear in the nails compared
        // below.
        stock.workpiece.FlushAllIntersectionStructures();
        EXPECT_GT(qvvtest::CompareNails(stock, before, tips, R, c.envelope, 0.02, 0.03), 200);
    }
}

// With the axis upright, a height field keeps only the lowest cut over each cell. A cylinder above
// a ball tip of the same diameter covers no cell that the tip has not already cut deeper, so
// leaving it out changes nothing. Equal widths, "10 <= 10", are enough for the skip.
TEST(SiIntersectorFactory, ThreeAxisPartsNoWiderThanOneBelowAreSkipped)
{
    qvvtest::ScopedDebugSettings settings(kDebugOn);
    qvvtest::FlatStock stock(20.0f, 0.5f, 5.0f);
    qvvSolidIntersectorMap::Context context;
    context.m_workpiece = &stock.workpiece;
    struct Case
    {
        const char* name;
        misc::qvAutoPointer<cadcam::qvTool> tool;
        size_t parts;
        const char* line;
    };
    // A bull mill whose corner radius is its radius has a ball tip as wide as
    // its side.
    const Case cases[] = {
        {"bull mill, corner = R", BullMill(10, 5, 20), 1,
         "Solid-part (diameter 10 <= 10) of tool-element skipped in 3-axis-intersection."},
        {"ball mill", BallMill(10, 20), 1,
         "Solid-part (diameter 10 <= 10) of tool-element skipped in 3-axis-intersection."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvvtest::DebugCapture capture;
        qvvTool tool(c.tool);
        qvvSolidIntersectorSubtractionOptions options;
        options.m_threeAxisMove = 1;
        // The members carry the call's static options, a stamp step among
        // them, so that the collection takes them.
        options.m_stampStepLength = 0.5f;
        std::unique_ptr<qvvSolidIntersectorInterface> made(
            qvvSolidIntersectorFactory::Create3xIntersectors(*tool.GetElement(CuttingEdge), options,
                                                             context));
        qvvSolidIntersectorCollection* collection =
            dynamic_cast<qvvSolidIntersectorCollection*>(made.get());
        ASSERT_NE(nullptr, collection);
        // Of ball tip and side only the tip is left, and it still arrives wrapped in a collection.
        EXPECT_EQ(c.parts, collection->GetIntersectors().size());
        EXPECT_TRUE(HasLineWith(capture, c.line));
        EXPECT_TRUE(HasLineWith(capture, "3x-CuttingEdge "));
        for (qvvSolidIntersectorInterface* part : collection->GetIntersectors())
            EXPECT_EQ(0.5f, part->GetStaticOptions().m_stampStepLength);
    }
    // Without a height field there is nothing to cut.
    qvvTool tool(BallMill(10, 20));
    EXPECT_THROW(qvvSolidIntersectorFactory::Create3xIntersectors(
                     *tool.GetElement(CuttingEdge), qvvSolidIntersectorSubtractionOptions(),
                     qvvSolidIntersectorMap::Context()),
                 misc::qvException);
}

} // namespace test_si_factory
