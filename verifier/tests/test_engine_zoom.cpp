// Zooming: the zoom boxes, into a box and back out, the moves cut again into
// the zoomed stock, failed zooms, and the box picked from the screen.
#include "verifier/engine/qvvEngine.h"
#include "verifier/engine/qvvZooming.h"

#include "foundation/misc/qvException.h"
#include "verifier/render/qvvOpenGLOutput.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvEngineTestSupport.h"
#include "verifier/tests/qvvGLTestContext.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/tests/qvvSimulationListFixtures.h"
#include "verifier/tests/qvvTestMeshes.h"
#include "verifier/workpiece/qvvWorkpiece.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace test_engine_zoom
{

namespace
{

typedef cadcam::qvTPoint3d<float> P3;
typedef cadcam::qvTPoint2d<float> P2;
using qvvtest::CompleteErrorOf;
using qvvtest::FrameAt;
using qvvtest::kNoError;
using Verifier::qvvMeasurementZoomBox;
using Verifier::qvvWorkpiece;
using Verifier::qvvZooming;

// Marks a coordinate without a value. It is an ordinary finite number, -3e38, so it compares equal
// to itself and EXPECT_EQ can be used on it, which NaN would not allow.
const float kUndefined = qvvMeasurementZoomBox::kUndefined;

// The engine with its zoom state in view.
class ZoomEngine : public Verifier::qvvEngine
{
public:
    ZoomEngine() { SuspendThreads(); }

    qvvZooming& Zoom() { return *m_zooming; }
    // 1 means full size and 2 means zoomed. A zoom inside a zoom replaces the current one, so the
    // level stays at 2.
    uint32_t Level() const { return m_zooming->GetZoomLevel(); }
    const qvvMeasurementZoomBox& Box(size_t i) const { return m_zooming->GetZoomBoxes()[i]; }
    size_t BoxCount() const { return m_zooming->GetZoomBoxes().size(); }
    // The box list keeps one entry past the current level, two boxes at level 1 and three at level
    // 2, and the corners being drawn go into that last entry. Box 0 is the full-size stock and box
    // 1, once zoomed, the current zoom.
    const qvvMeasurementZoomBox& Pending() const { return Box(Level()); }
    void DrawBox(const P3& a, const P3& b)
    {
        // Needed because a point added to a complete box moves the corners it has instead of
        // starting a new box.
        m_zooming->ClearPendingZoomBox();
        m_zooming->AddPointToZoomBox(a);
        m_zooming->AddPointToZoomBox(b);
    }
    float Precision() const { return m_settings.m_precision; }
    bool AreaOn() const { return m_constrainEnabled; }
    // While zoomed, the area is the zoom box with its z range. The host's GetConstrainArea works
    // in x and y alone.
    const P3& AreaMin() const { return m_constrainMin; }
    const P3& AreaMax() const { return m_constrainMax; }
    // Holds the full-size stock while zoomed and is null again after the step out, so it also
    // tells whether there is something to restore.
    const misc::qvAutoPointer<qvvWorkpiece>& StockBackup() const { return m_workpieceBackup; }
    const misc::qvAutoPointer<qvvWorkpiece>& TargetBackup() const { return m_targetBackup; }
    bool ZoomedFlag() { return MakeSimulationContext(false).m_zoomed; }
    // Measures the active stock, which is the part inside the zoom box while zoomed. The flush
    // comes before the measurement, and a stock must be set because m_workpiece is dereferenced.
    double Volume()
    {
        m_workpiece->FlushAllIntersectionStructures();
        return ComputeStockVolume();
    }
    // Takes ownership of the output. A test may go on using its raw pointer while the engine holds
    // it, but must not delete it.
    void SetOutput(Verifier::qvv3DOutput* output)
    {
        m_output = misc::qvAutoPointer<Verifier::qvv3DOutput>(output);
    }
    using qvvEngine::ApplySelection;
};

void ExpectCorner(const P3& expected, const P3& actual, float tolerance = 0.0f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// ---- boxes ---------------------------------------------------------------------------

TEST(ZoomBox, CornerIsDefinedUnlessAllItsCoordinatesAreUndefined)
{
    const qvvMeasurementZoomBox fresh;
    EXPECT_FALSE(fresh.HasFirstCorner());
    EXPECT_FALSE(fresh.HasSecondCorner());
    EXPECT_EQ(kUndefined, fresh.m_precision);
    // The base's label placement.
    ExpectCorner(P3(0, 0, 1), fresh.m_direction);
    EXPECT_EQ(0.0f, fresh.m_size);
    EXPECT_EQ(-3e38f, kUndefined);

    // One coordinate with a value is enough. The first three corners set one axis each, and 0
    // counts as a value.
    const P3 corners[] = {P3(0, kUndefined, kUndefined), P3(kUndefined, 0, kUndefined),
                          P3(kUndefined, kUndefined, 0), P3(0, 0, 0)};
    for (const P3& corner : corners)
    {
        SCOPED_TRACE(std::to_string(corner.x) + " " + std::to_string(corner.y));
        qvvMeasurementZoomBox box;
        box.m_firstCorner = corner;
        EXPECT_TRUE(box.HasFirstCorner());
        EXPECT_FALSE(box.HasSecondCorner());
        box.m_secondCorner = corner;
        EXPECT_TRUE(box.HasSecondCorner());
    }
}

TEST(ZoomBox, ThirdPickMovesTheNearerCornerOnEachAxis)
{
    ZoomEngine engine;
    EXPECT_EQ(1u, engine.Level());
    EXPECT_EQ(2u, engine.BoxCount());
    // Each axis is decided on its own. In the mixed case the pick is (-4, 25, 10): x is 4 from the
    // first corner and 14 from the second, so the first moves; y is 25 and 5 away, so the second
    // moves; z is 10 and 20 away, so the first moves. That gives (-4, 0, 10) and (10, 25, 30).
    struct Case
    {
        const char* name;
        P3 third;
        P3 first;
        P3 second;
    };
    // Corners (0, 0, 0) and (10, 20, 30).
    const Case cases[] = {
        {"near the first on every axis", P3(1, 2, 3), P3(1, 2, 3), P3(10, 20, 30)},
        {"near the second on every axis", P3(9, 19, 29), P3(0, 0, 0), P3(9, 19, 29)},
        {"mixed", P3(-4, 25, 10), P3(-4, 0, 10), P3(10, 25, 30)},
        // Equally near: the second corner moves.
        {"midway", P3(5, 10, 15), P3(0, 0, 0), P3(5, 10, 15)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The box of the previous case is complete; without this the first pick below would move
        // its corners.
        engine.Zoom().ClearPendingZoomBox();
        engine.SetSectionMode(qvVeskanVerifier::SM_ZOOMBOX_SELECTION);
        // Picks reach the box through the selection of the zoom-box mode.
        engine.ApplySelection(P3(0, 0, 0), Verifier::qvvVertexData(), 0.0f);
        EXPECT_TRUE(engine.Pending().HasFirstCorner());
        EXPECT_FALSE(engine.Pending().HasSecondCorner());
        engine.ApplySelection(P3(10, 20, 30), Verifier::qvvVertexData(), 0.0f);
        ExpectCorner(P3(0, 0, 0), engine.Pending().m_firstCorner);
        ExpectCorner(P3(10, 20, 30), engine.Pending().m_secondCorner);
        engine.ApplySelection(c.third, Verifier::qvvVertexData(), 0.0f);
        ExpectCorner(c.first, engine.Pending().m_firstCorner);
        ExpectCorner(c.second, engine.Pending().m_secondCorner);
    }
    engine.Zoom().ClearPendingZoomBox();
    EXPECT_FALSE(engine.Pending().HasFirstCorner());
    EXPECT_FALSE(engine.Pending().HasSecondCorner());
}

// ---- into a box and out --------------------------------------------------------------

class EngineZoom : public ::testing::Test
{
protected:
    // 100 x 50 x 20 at precision 0.5.
    void SetUp() override
    {
        // The precision comes first because a stock is made at the precision the engine has at
        // that moment.
        m_engine.SetPrecision(0.5f);
        m_engine.SetStockCube(0, 0, -10, 100, 50, 10);
        // Held beside the engine's own pointer, so that a test can tell the original stock from a
        // zoomed one by address and change it while the engine has it set aside.
        m_stock = m_engine.GetActiveWorkpiece();
    }

    ZoomEngine m_engine;
    misc::qvAutoPointer<qvvWorkpiece> m_stock;
};

TEST_F(EngineZoom, BoxIsNormalisedAndKeepsTheCellsAlongItsLargestEdge)
{
    // Opposite corners in mixed order: x and z fall while y rises. The stored box must come out as
    // (0, 0, -5) to (10, 10, 5).
    m_engine.DrawBox(P3(10, 0, 5), P3(0, 10, -5));
    m_engine.IncreaseZoom();

    ASSERT_EQ(2u, m_engine.Level());
    ASSERT_EQ(3u, m_engine.BoxCount());
    // Box 0 is the full-size stock.
    ExpectCorner(P3(0, 0, -10), m_engine.Box(0).m_firstCorner);
    ExpectCorner(P3(100, 50, 10), m_engine.Box(0).m_secondCorner);
    EXPECT_EQ(0.5f, m_engine.Box(0).m_precision);
    ExpectCorner(P3(0, 0, -5), m_engine.Box(1).m_firstCorner);
    ExpectCorner(P3(10, 10, 5), m_engine.Box(1).m_secondCorner);
    // The longest edge keeps its 200 cells: 100 / 0.5 in the full stock and 10 / 0.05 in the box.
    EXPECT_FLOAT_EQ(0.05f, m_engine.Box(1).m_precision);
    EXPECT_FALSE(m_engine.Pending().HasFirstCorner());

    // The engine works at the zoom's precision inside the zoom box.
    EXPECT_FLOAT_EQ(0.05f, m_engine.Precision());
    EXPECT_TRUE(m_engine.AreaOn());
    ExpectCorner(P3(0, 0, -5), m_engine.AreaMin());
    ExpectCorner(P3(10, 10, 5), m_engine.AreaMax());
    const qvvWorkpiece& zoomed = *m_engine.GetActiveWorkpiece();
    EXPECT_FLOAT_EQ(0.05f, zoomed.GetRequestedPrecision());
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_FLOAT_EQ(10.0f, zoomed.GetSize()[axis]) << axis;
    EXPECT_EQ(-5.0f, zoomed.GetOrigin()[2]);
    // The full-size stock waits aside, untouched.
    EXPECT_EQ(m_stock.GetPointer(), m_engine.StockBackup().GetPointer());
    EXPECT_EQ(0.5f, m_stock->GetRequestedPrecision());
    EXPECT_TRUE(m_engine.ZoomedFlag());
}

TEST_F(EngineZoom, SameBoxAgainChangesNothingAndClearsThePendingBox)
{
    m_engine.DrawBox(P3(0, 0, -5), P3(10, 10, 5));
    m_engine.IncreaseZoom();
    ASSERT_EQ(2u, m_engine.Level());
    const qvvWorkpiece* zoomed = m_engine.GetActiveWorkpiece().GetPointer();

    // The same box with its corners swapped, so it matches once the corners are put in order.
    m_engine.DrawBox(P3(10, 10, 5), P3(0, 0, -5));
    m_engine.IncreaseZoom();
    EXPECT_EQ(2u, m_engine.Level());
    EXPECT_EQ(3u, m_engine.BoxCount());
    EXPECT_EQ(zoomed, m_engine.GetActiveWorkpiece().GetPointer());
    EXPECT_FALSE(m_engine.Pending().HasFirstCorner());
    EXPECT_FALSE(m_engine.Pending().HasSecondCorner());
    EXPECT_FLOAT_EQ(0.05f, m_engine.Precision());
}

TEST_F(EngineZoom, SecondZoomReplacesTheFirstAndOneStepOutIsFullSize)
{
    m_engine.DrawBox(P3(0, 0, -5), P3(10, 10, 5));
    m_engine.IncreaseZoom();
    m_engine.DrawBox(P3(2, 2, -2), P3(6, 6, 2));
    m_engine.IncreaseZoom();

    EXPECT_EQ(2u, m_engine.Level());
    ASSERT_EQ(3u, m_engine.BoxCount());
    ExpectCorner(P3(2, 2, -2), m_engine.Box(1).m_firstCorner);
    ExpectCorner(P3(6, 6, 2), m_engine.Box(1).m_secondCorner);
    // 0.05 x 4 / 10.
    EXPECT_FLOAT_EQ(0.02f, m_engine.Box(1).m_precision);
    EXPECT_FALSE(m_engine.Pending().HasFirstCorner()) << "the first zoom's box is gone";
    EXPECT_FLOAT_EQ(4.0f, m_engine.GetActiveWorkpiece()->GetSize()[0]);
    // The set-aside stock is still the full-size one. Had the first zoom's stock taken its place,
    // the step out below would end in a zoomed stock.
    EXPECT_EQ(m_stock.GetPointer(), m_engine.StockBackup().GetPointer());

    m_engine.DecreaseZoom();
    EXPECT_EQ(1u, m_engine.Level());
    EXPECT_EQ(m_stock.GetPointer(), m_engine.GetActiveWorkpiece().GetPointer());
    EXPECT_TRUE(m_engine.StockBackup().IsNull());
    EXPECT_EQ(0.5f, m_engine.Precision());
    EXPECT_FALSE(m_engine.ZoomedFlag());
    // The stock was made without an area: none again.
    EXPECT_FALSE(m_engine.AreaOn());
    // Starts as true so that the false expected below must have been written by GetConstrainArea.
    bool enabled = true;
    P2 minimum;
    P2 maximum;
    m_engine.GetConstrainArea(enabled, minimum, maximum);
    EXPECT_FALSE(enabled);

    // The box just left is pending: zooming in again goes back into it.
    ASSERT_EQ(2u, m_engine.BoxCount());
    ExpectCorner(P3(2, 2, -2), m_engine.Pending().m_firstCorner);
    // Starting from the full stock gives the same 0.02 as starting from the first zoom did, since
    // both have 200 cells on the longest edge.
    m_engine.IncreaseZoom();
    EXPECT_EQ(2u, m_engine.Level());
    // 0.5 x 4 / 100.
    EXPECT_FLOAT_EQ(0.02f, m_engine.Precision());
    EXPECT_FLOAT_EQ(4.0f, m_engine.GetActiveWorkpiece()->GetSize()[0]);

    // Not zoomed: a step out does nothing.
    m_engine.DecreaseZoom();
    m_engine.DecreaseZoom();
    EXPECT_EQ(1u, m_engine.Level());
    EXPECT_EQ(m_stock.GetPointer(), m_engine.GetActiveWorkpiece().GetPointer());
}

TEST_F(EngineZoom, BoxWithoutExtentChangesNothing)
{
    const qvvWorkpiece* stock = m_engine.GetActiveWorkpiece().GetPointer();
    // A complete box whose edges are 0 long. Scaling the precision by its size would give 0.5 x 0
    // / 100 = 0.
    m_engine.DrawBox(P3(4, 4, 4), P3(4, 4, 4));
    m_engine.IncreaseZoom();
    EXPECT_EQ(1u, m_engine.Level());
    EXPECT_EQ(0.5f, m_engine.Precision());
    EXPECT_EQ(stock, m_engine.GetActiveWorkpiece().GetPointer());
    EXPECT_FALSE(m_engine.AreaOn());
    // A box of zero size is thrown away, whereas a box with one corner is kept for its second
    // pick.
    EXPECT_FALSE(m_engine.Pending().HasFirstCorner());
}

TEST_F(EngineZoom, NewStockWhileZoomedEndsTheZoom)
{
    m_engine.DrawBox(P3(0, 0, -5), P3(10, 10, 5));
    m_engine.IncreaseZoom();
    ASSERT_EQ(2u, m_engine.Level());

    // The zoom has to end before the new stock is built. Otherwise the stock would be made at 0.05
    // and trimmed to the zoom box, 10 long instead of 30.
    m_engine.SetStockCube(0, 0, 0, 30, 30, 30);
    const misc::qvAutoPointer<qvvWorkpiece> fresh = m_engine.GetActiveWorkpiece();
    EXPECT_EQ(1u, m_engine.Level());
    EXPECT_TRUE(m_engine.StockBackup().IsNull());
    // The new stock is made at the precision from before the zoom, whole.
    EXPECT_EQ(0.5f, fresh->GetRequestedPrecision());
    EXPECT_FLOAT_EQ(30.0f, fresh->GetSize()[0]);
    // Zooming out has nothing to go back to: the old stock stays gone.
    m_engine.DecreaseZoom();
    EXPECT_EQ(fresh.GetPointer(), m_engine.GetActiveWorkpiece().GetPointer());
}

TEST_F(EngineZoom, NewTargetWhileZoomedIsMadeForTheFullSizeStock)
{
    ASSERT_EQ(0, m_engine.SetTarget(qvvtest::MakeBoxMesh(P3(0, 0, -10), P3(100, 50, 5)), false,
                                    false));
    // Holding the old target keeps its memory in use, so the new target cannot turn up at the same
    // address and spoil the comparison below.
    const misc::qvAutoPointer<qvvWorkpiece> oldTarget = m_engine.GetTargetWorkpiece();
    m_engine.DrawBox(P3(0, 0, -5), P3(10, 10, 5));
    m_engine.IncreaseZoom();
    ASSERT_EQ(2u, m_engine.Level());

    ASSERT_EQ(0, m_engine.SetTarget(qvvtest::MakeBoxMesh(P3(0, 0, -10), P3(100, 50, 0)), false,
                                    false));
    // Setting a target leaves the zoom by restoring the full-size stock, unlike setting a stock,
    // which replaces it.
    EXPECT_EQ(1u, m_engine.Level());
    EXPECT_EQ(m_stock.GetPointer(), m_engine.GetActiveWorkpiece().GetPointer());
    EXPECT_TRUE(m_engine.TargetBackup().IsNull());
    const misc::qvAutoPointer<qvvWorkpiece> target = m_engine.GetTargetWorkpiece();
    ASSERT_FALSE(target.IsNull());
    EXPECT_NE(oldTarget.GetPointer(), target.GetPointer());
    EXPECT_EQ(0.5f, target->GetRequestedPrecision());
    EXPECT_FLOAT_EQ(100.0f, target->GetSize()[0]);
    // Zooming out again has nothing to bring back.
    m_engine.DecreaseZoom();
    EXPECT_EQ(target.GetPointer(), m_engine.GetTargetWorkpiece().GetPointer());
}

TEST_F(EngineZoom, HostAreaComesBackAfterTheZoomAndAfterAReset)
{
    // A stock made inside the host's area.
    m_engine.SetConstrainArea(true, P2(20, 10), P2(80, 40));
    // The stock is trimmed to the area as it is made: 80 - 20 = 60 long in x.
    m_engine.SetStockCube(0, 0, -10, 100, 50, 10);
    const misc::qvAutoPointer<qvvWorkpiece> stock = m_engine.GetActiveWorkpiece();
    ASSERT_FLOAT_EQ(60.0f, stock->GetSize()[0]);

    m_engine.DrawBox(P3(30, 20, -5), P3(40, 30, 5));
    m_engine.IncreaseZoom();
    ASSERT_EQ(2u, m_engine.Level());
    // Box 0 takes its corner from the trimmed stock, at (20, 10), not from the corner (0, 0)
    // passed to SetStockCube.
    ExpectCorner(P3(20, 10, -10), m_engine.Box(0).m_firstCorner);
    // 0.5 x 10 / 60.
    EXPECT_FLOAT_EQ(0.5f / 6.0f, m_engine.Precision());

    m_engine.DecreaseZoom();
    EXPECT_EQ(stock.GetPointer(), m_engine.GetActiveWorkpiece().GetPointer());
    bool enabled = false;
    P2 minimum;
    P2 maximum;
    m_engine.GetConstrainArea(enabled, minimum, maximum);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(20.0f, minimum.x);
    EXPECT_EQ(40.0f, maximum.y);

    // A reset while zoomed ends the zoom: the initial stock is the host's.
    m_engine.IncreaseZoom();
    ASSERT_EQ(2u, m_engine.Level());
    m_engine.ResetToInitialStock();
    EXPECT_EQ(1u, m_engine.Level());
    EXPECT_EQ(2u, m_engine.BoxCount());
    // A reset leaves no pending box, whereas DecreaseZoom keeps the one just left.
    EXPECT_FALSE(m_engine.Pending().HasFirstCorner());
    EXPECT_TRUE(m_engine.StockBackup().IsNull());
    EXPECT_EQ(0.5f, m_engine.Precision());
    m_engine.GetConstrainArea(enabled, minimum, maximum);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(80.0f, maximum.x);
    EXPECT_FLOAT_EQ(60.0f, m_engine.GetActiveWorkpiece()->GetSize()[0]);
    EXPECT_EQ(0.5f, m_engine.GetActiveWorkpiece()->GetRequestedPrecision());
}

TEST_F(EngineZoom, TargetIsZoomedAndRestoredWithTheStock)
{
    ASSERT_EQ(0,
              m_engine.SetTarget(qvvtest::MakeBoxMesh(P3(5, 5, -8), P3(95, 45, 8)), false, false));
    const misc::qvAutoPointer<qvvWorkpiece> target = m_engine.GetTargetWorkpiece();
    m_engine.DrawBox(P3(0, 0, -5), P3(10, 10, 5));
    m_engine.IncreaseZoom();
    ASSERT_EQ(2u, m_engine.Level());
    EXPECT_EQ(target.GetPointer(), m_engine.TargetBackup().GetPointer());
    const qvvWorkpiece& zoomedTarget = *m_engine.GetTargetWorkpiece();
    EXPECT_TRUE(zoomedTarget.IsTarget());
    EXPECT_FLOAT_EQ(0.05f, zoomedTarget.GetRequestedPrecision());
    // The target starts at x = 5, so it fills half of the zoom box in x, yet the zoomed workpiece
    // spans the whole 10. Its size comes from the box, not from the mesh.
    EXPECT_FLOAT_EQ(10.0f, zoomedTarget.GetSize()[0]);

    m_engine.DecreaseZoom();
    EXPECT_EQ(target.GetPointer(), m_engine.GetTargetWorkpiece().GetPointer());
    EXPECT_TRUE(m_engine.TargetBackup().IsNull());
}

TEST_F(EngineZoom, NothingHappensWithoutAStockOrACompleteBox)
{
    m_engine.IncreaseZoom();
    EXPECT_EQ(1u, m_engine.Level());
    m_engine.Zoom().AddPointToZoomBox(P3(1, 1, 1));
    m_engine.IncreaseZoom();
    EXPECT_EQ(1u, m_engine.Level());
    EXPECT_TRUE(m_engine.Pending().HasFirstCorner()) << "the half box stays";

    ZoomEngine empty;
    empty.DrawBox(P3(0, 0, 0), P3(1, 1, 1));
    empty.IncreaseZoom();
    EXPECT_EQ(1u, empty.Level());
}

// What a failed zoom must leave as it was.
struct ZoomState
{
    // Takes the snapshot just before the call that is expected to fail. The stock pointers are
    // kept for their addresses and are not dereferenced.
    explicit ZoomState(ZoomEngine& engine)
        : level(engine.Level()), boxes(engine.BoxCount()), precision(engine.Precision()),
          areaOn(engine.AreaOn()), areaMin(engine.AreaMin()), areaMax(engine.AreaMax()),
          stock(engine.GetActiveWorkpiece().GetPointer()),
          backup(engine.StockBackup().GetPointer()),
          next(engine.GetSimulationList().GetNextMoveToSimulate())
    {
    }
    // The floats are compared exactly, since they must be put back and not computed anew. The
    // pending box is left out because the test may draw into it between the snapshot and this
    // check.
    void ExpectSame(ZoomEngine& engine) const
    {
        EXPECT_EQ(level, engine.Level());
        EXPECT_EQ(boxes, engine.BoxCount());
        EXPECT_EQ(precision, engine.Precision());
        EXPECT_EQ(areaOn, engine.AreaOn());
        ExpectCorner(areaMin, engine.AreaMin());
        ExpectCorner(areaMax, engine.AreaMax());
        EXPECT_EQ(stock, engine.GetActiveWorkpiece().GetPointer());
        EXPECT_EQ(backup, engine.StockBackup().GetPointer());
        EXPECT_EQ(next, engine.GetSimulationList().GetNextMoveToSimulate());
    }
    uint32_t level;
    size_t boxes;
    float precision;
    bool areaOn;
    P3 areaMin;
    P3 areaMax;
    const qvvWorkpiece* stock;
    const qvvWorkpiece* backup;
    uint32_t next;
};

TEST_F(EngineZoom, FailedZoomLeavesLevelPrecisionAreaAndStockAsTheyWere)
{
    const char* const kNoOverlap =
        "The constraint box does not overlap the workpiece geometry: no workpiece box is left.";
    m_engine.SetTool(qvvtest::EndMill(6.0), 1);
    // With one move already cut, the next move to simulate is 1, so a failed zoom that lost count
    // of the moves would show.
    m_engine.Cut(FrameAt(-10, 25, 5), FrameAt(110, 25, 5));

    // Into a box beside the stock: the first zoom, then a zoom in the zoom.
    for (int zoomsBefore = 0; zoomsBefore < 2; ++zoomsBefore)
    {
        SCOPED_TRACE(zoomsBefore);
        // The second round starts inside a zoom, where the stock set aside must survive the
        // failure too.
        if (zoomsBefore == 1)
        {
            m_engine.DrawBox(P3(0, 0, -5), P3(10, 10, 5));
            m_engine.IncreaseZoom();
            ASSERT_EQ(2u, m_engine.Level());
        }
        const ZoomState before(m_engine);
        const double volume = m_engine.Volume();
        m_engine.DrawBox(P3(200, 200, -5), P3(210, 210, 5));
        EXPECT_EQ(kNoOverlap, CompleteErrorOf([&] { m_engine.IncreaseZoom(); }));
        before.ExpectSame(m_engine);
        EXPECT_EQ(volume, m_engine.Volume());
    }

    // Out of the zoom onto a full-size stock that no longer fits box 0.
    const ZoomState before(m_engine);
    // Box 0 recorded 0.5 on the way in. The step out compares it with the stock set aside, and
    // 0.25 no longer matches.
    m_stock->SetPrecision(0.25f);
    EXPECT_EQ("Oribel: Workpiece and engine constraints mismatch!",
              CompleteErrorOf([&] { m_engine.DecreaseZoom(); }));
    before.ExpectSame(m_engine);
    // With the precision back at 0.5 the same step out succeeds, so the failed attempt did not use
    // up the zoom.
    m_stock->SetPrecision(0.5f);
    m_engine.DecreaseZoom();
    EXPECT_EQ(1u, m_engine.Level());
    EXPECT_EQ(m_stock.GetPointer(), m_engine.GetActiveWorkpiece().GetPointer());
}

TEST(EngineZoomDebug, ZoomWritesItsDebugLines)
{
    // Declared before the engine, so the settings are in force when it is built and stay until it
    // has been destroyed.
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
    qvvtest::DebugCapture capture;
    ZoomEngine engine;
    engine.SetPrecision(0.5f);
    engine.SetStockCube(0, 0, -10, 100, 50, 10);
    engine.DrawBox(P3(0, 0, -5), P3(10, 10, 5));
    engine.IncreaseZoom();
    engine.DecreaseZoom();
    engine.IncreaseZoom();
    engine.SetReset();
    // Ten lines in the order of the calls: four from the first zoom in, one from the step out,
    // four from the second zoom in and one from the reset. The entries are fragments, so text
    // after them may vary.
    std::vector<std::string> wanted = {"Begin - qvvZooming::IncreaseZoom()",
                                       "qvvZooming::ZoomToNewBox Restore backuped workpiece set!",
                                       "Zooming done after ",
                                       "qvvZooming::IncreaseZoom() - Done",
                                       "qvvZooming::ZoomToNewBox Restore backuped workpiece set!",
                                       "Begin - qvvZooming::IncreaseZoom()",
                                       "qvvZooming::ZoomToNewBox Restore backuped workpiece set!",
                                       "Zooming done after ",
                                       "qvvZooming::IncreaseZoom() - Done",
                                       "Zoom to precision : 0.5"};
    size_t found = 0;
    // Looks for the entries as an ordered subsequence. Other lines in between are skipped, and a
    // missing or early line stops the count, so found is then the index of the first entry not
    // seen.
    for (const std::string& line : capture.Lines())
        if (found < wanted.size() && line.find(":\t " + wanted[found]) != std::string::npos)
            ++found;
    EXPECT_EQ(wanted.size(), found)
        << "the next missing line: " << (found < wanted.size() ? wanted[found] : "");
}

// ---- the cut moves in the zoomed stock ----------------------------------------------

const char* ModelName(int model)
{
    return model == 1 ? "height field" : model == 2 ? "one-view dexels" : "three-view dexels";
}

TEST(EngineZoomResimulation, MovesAreCutAgainIntoTheZoomedStockOnEveryModel)
{
    // 40 x 20 x 20; a slot 6 wide and 5 deep along x at y = 10.
    for (int model = 1; model <= 3; ++model)
    {
        SCOPED_TRACE(ModelName(model));
        ZoomEngine engine;
        engine.ForceDataModel(static_cast<qvVeskanVerifier::WorkpieceRepresentation>(model));
        engine.SetPrecision(0.5f);
        engine.SetStockCube(0, 0, 0, 40, 20, 20);
        engine.SetTool(qvvtest::EndMill(6.0), 1);
        // The path starts 10 before the stock and ends 10 past it, so the slot is open at both
        // ends and has the same section throughout.
        engine.BufferedCut(FrameAt(-10, 10, 15), FrameAt(50, 10, 15));
        qvVeskanVerifier::VerificationResultVector results;
        engine.SimulateBufferedCuts(results);
        // One more waits unsimulated: the zoom re-cuts only what was cut.
        engine.BufferedCut(FrameAt(20, -10, 0), FrameAt(20, 30, 0));
        const double fullVolume = engine.Volume();

        engine.DrawBox(P3(10, 5, 0), P3(20, 15, 20));
        engine.IncreaseZoom();
        ASSERT_EQ(2u, engine.Level());
        const float precision = engine.Precision();
        // 0.5 x 20 / 40.
        ASSERT_FLOAT_EQ(0.25f, precision);
        EXPECT_EQ(1u, engine.GetSimulationList().GetNextMoveToSimulate());
        // The box 10 x 10 x 20 less the slot's 10 x 6 x 5 inside it; each
        // face is sampled to within half a cell.
        const double faceArea = 2 * 100.0 + 4 * 200.0 + 2 * 10 * 5 + 10 * 6;
        EXPECT_NEAR(2000.0 - 300.0, engine.Volume(), faceArea * precision / 2);

        engine.DecreaseZoom();
        EXPECT_EQ(fullVolume, engine.Volume()) << "the full-size stock comes back as it was";
        EXPECT_EQ(1u, engine.GetSimulationList().GetNextMoveToSimulate());
    }
}

TEST(EngineZoomResimulation, MovesCutWhileZoomedReachTheRestoredStock)
{
    for (int model = 1; model <= 3; ++model)
    {
        SCOPED_TRACE(ModelName(model));
        // The same two slots without a zoom.
        ZoomEngine plain;
        ZoomEngine engine;
        for (ZoomEngine* e : {&plain, &engine})
        {
            e->ForceDataModel(static_cast<qvVeskanVerifier::WorkpieceRepresentation>(model));
            e->SetPrecision(0.5f);
            e->SetStockCube(0, 0, 0, 40, 20, 20);
            e->SetTool(qvvtest::EndMill(6.0), 1);
            e->Cut(FrameAt(-10, 10, 15), FrameAt(50, 10, 15));
        }
        engine.DrawBox(P3(10, 5, 0), P3(20, 15, 20));
        engine.IncreaseZoom();
        ASSERT_EQ(2u, engine.Level());
        for (ZoomEngine* e : {&plain, &engine})
            e->Cut(FrameAt(15, -10, 17), FrameAt(15, 30, 17));
        // The second move has so far been cut into the zoomed stock, so the step out must also cut
        // it into the full-size one before that is used again.
        engine.DecreaseZoom();
        ASSERT_EQ(1u, engine.Level());
        EXPECT_EQ(2u, engine.GetSimulationList().GetNextMoveToSimulate());
        // The expected volume is about 16000 - 1200 - 360 + 108 = 14548, where 108 is the 6 x 6 x
        // 3 overlap of the slots, so this allows about 15. If the second cut were missing, the
        // restored stock would hold 252 more.
        EXPECT_NEAR(plain.Volume(), engine.Volume(), 1e-3 * plain.Volume());
        // Still 3 deep under the crossing slot: the second cut is there.
        EXPECT_LT(engine.Volume(), plain.Volume() + 6.0 * 20 * 3 / 2);
    }
}

TEST(EngineZoomResimulation, ResetTurnsTheZoomedContextOff)
{
    ZoomEngine engine;
    engine.SetPrecision(0.5f);
    engine.SetStockCube(0, 0, 0, 40, 20, 20);
    engine.DrawBox(P3(10, 5, 10), P3(20, 15, 20));
    engine.IncreaseZoom();
    ASSERT_TRUE(engine.ZoomedFlag());
    engine.SetReset();
    EXPECT_FALSE(engine.ZoomedFlag());
    EXPECT_EQ(0.5f, engine.Precision());
    EXPECT_FALSE(engine.AreaOn());
}

// ---- the box from the screen ---------------------------------------------------------

// An OpenGL output that counts its depth reads.
class CountingOutput : public Verifier::qvvOpenGLOutput
{
public:
    // Counts the call and passes it on, so picking still works as in the base class. A batch read
    // that went through this method pixel by pixel would raise this count too.
    bool GetSurfacePoint(int x, int y, Point& point) override
    {
        ++singleReads;
        return qvvOpenGLOutput::GetSurfacePoint(x, y, point);
    }
    void GetSurfacePoints(const std::vector<Pixel>& pixels, std::vector<Point>& points) override
    {
        ++batchReads;
        qvvOpenGLOutput::GetSurfacePoints(pixels, points);
    }
    int singleReads = 0;
    int batchReads = 0;
};

class EngineZoomPicture : public qvvtest::GLTest
{
protected:
    // Window pixels show model x and y one to one; the stock's top faces the
    // viewer.
    void DrawStock(ZoomEngine& engine)
    {
        UsePixelCamera(100);
        // OpenGL writes no depth values while the depth test is off, and the picks read the depth
        // buffer.
        Gl().Enable(GL_DEPTH_TEST);
        ClearTo(0, 0, 0, 1);
        engine.Draw();
    }
};

TEST_F(EngineZoomPicture, DynamicBoxCoversTheVisibleStockWithOneDepthRead)
{
    for (auto model : {qvVeskanVerifier::QVV_FM_FIELD, qvVeskanVerifier::QVV_FM_EXTFIELD})
    {
        SCOPED_TRACE(model);
        ZoomEngine engine;
        engine.ForceDataModel(model);
        engine.SetPrecision(0.5f);
        engine.SetStockCube(60, 100, -10, 180, 140, 10);
        // The raw pointer is kept to read the counters after the engine has taken ownership.
        CountingOutput* output = new CountingOutput();
        engine.SetOutput(output);
        DrawStock(engine);
        // The pixels that show the stock, read one by one: the oracle.
        std::vector<float> depth(kSize * kSize, 1.0f);
        Gl().ReadPixels(0, 0, kSize, kSize, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
        // The ranges start out empty, with each minimum above its maximum, so ASSERT_LE below
        // fails if no pixel shows the stock.
        int minX = kSize, maxX = -1, minY = kSize, maxY = -1;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if (depth[y * kSize + x] < 1.0f)
                {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                    minY = std::min(minY, y);
                    maxY = std::max(maxY, y);
                }
        ASSERT_LE(minX, maxX);
        // Single reads made while drawing do not count. The batch counter is not set back, so the
        // one read allowed covers drawing and zoom together.
        output->singleReads = 0;

        engine.SetSectionMode(qvVeskanVerifier::SM_ZOOM_DYN_SELECTION);
        engine.IncreaseZoom();
        EXPECT_EQ(1, output->batchReads);
        EXPECT_EQ(0, output->singleReads);
        ASSERT_EQ(2u, engine.Level());
        const qvvMeasurementZoomBox& box = engine.Box(1);
        // The picked top face, grown by the precision; every row and column
        // of pixels that shows the stock is picked.
        const float p = 0.5f;
        EXPECT_NEAR(minX - p, box.m_firstCorner.x, 1.0f);
        EXPECT_NEAR(maxX + p, box.m_secondCorner.x, 1.0f);
        EXPECT_NEAR(minY - p, box.m_firstCorner.y, 1.0f);
        EXPECT_NEAR(maxY + p, box.m_secondCorner.y, 1.0f);
        // The visible top face lies at z = 10, so the box is a thin slab from 9.5 to 10.5 and not
        // the stock's full height.
        EXPECT_NEAR(10.0f - p, box.m_firstCorner.z, 0.01f);
        EXPECT_NEAR(10.0f + p, box.m_secondCorner.z, 0.01f);
        EXPECT_EQ(GL_NO_ERROR, Gl().GetError());
    }
}

TEST_F(EngineZoomPicture, NoPixelOfTheStockMeansNoZoom)
{
    ZoomEngine engine;
    engine.SetPrecision(0.5f);
    // Beyond the window.
    engine.SetStockCube(1000, 1000, -10, 1100, 1100, 10);
    DrawStock(engine);
    engine.SetSectionMode(qvVeskanVerifier::SM_ZOOM_DYN_SELECTION);
    engine.IncreaseZoom();
    EXPECT_EQ(1u, engine.Level());
    EXPECT_FALSE(engine.Zoom().ComputeDynamicZoomBox());
    EXPECT_FALSE(engine.Pending().HasFirstCorner());

    // Without an output there is nothing to read.
    ZoomEngine fresh;
    EXPECT_EQ("Accessing QV_NULL pointer",
              CompleteErrorOf([&] { fresh.Zoom().ComputeDynamicZoomBox(); }));
}

TEST_F(EngineZoomPicture, BatchReadGivesWhatSinglePicksGive)
{
    ZoomEngine engine;
    engine.SetPrecision(0.5f);
    engine.SetStockCube(60, 100, -10, 180, 140, 10);
    Verifier::qvvOpenGLOutput* output = new Verifier::qvvOpenGLOutput();
    engine.SetOutput(output);
    DrawStock(engine);
    // Inside, on the border, outside the stock and outside the window.
    std::vector<Verifier::qvv3DOutput::Pixel> pixels = {
        {100, 130}, {60, 150}, {59, 150}, {179, 117}, {200, 20}, {300, 20}, {10, 400}};
    std::vector<P3> batch;
    // Misses are left out of the result and the order is kept, so there is no fixed link between
    // positions in pixels and in batch.
    output->GetSurfacePoints(pixels, batch);
    std::vector<P3> single;
    for (const auto& pixel : pixels)
    {
        P3 point;
        if (output->GetSurfacePoint(pixel.first, pixel.second, point))
            single.push_back(point);
    }
    ASSERT_EQ(single.size(), batch.size());
    EXPECT_GE(batch.size(), 2u);
    for (size_t i = 0; i < batch.size(); ++i)
        ExpectCorner(single[i], batch[i]);
}

TEST_F(EngineZoomPicture, PendingBoxIsDrawnInTheLabelColoursOnlyInTheBoxMode)
{
    ZoomEngine engine;
    engine.SetPrecision(0.5f);
    // The stock lies outside the window, so pixels that are not black come from the box.
    engine.SetStockCube(1000, 1000, -10, 1100, 1100, 10);
    engine.SetLabelBackColor(P3(1.0f, 0.0f, 0.0f));
    engine.SetLabelTransparency(1.0f);
    engine.DrawBox(P3(50, 50, 0), P3(150, 150, 0));
    // The box stays pending across both modes, so a difference in the picture comes from the mode.
    for (auto mode :
         {qvVeskanVerifier::SM_POINTS_SELECTION, qvVeskanVerifier::SM_ZOOMBOX_SELECTION})
    {
        SCOPED_TRACE(mode);
        engine.SetSectionMode(mode);
        DrawStock(engine);
        const std::vector<uint8_t> rgba = Context().ReadPixelsRGBA();
        const uint8_t black[4] = {0, 0, 0, 255};
        // The box's edges run along x = 50 and x = 150.
        const int edge = CountPixelsUnlike(rgba, black, 48, 60, 53, 140);
        // Checked 10 pixels away from the edges: the box is drawn as an outline and its inside
        // stays clear.
        const int inside = CountPixelsUnlike(rgba, black, 60, 60, 140, 140);
        if (mode == qvVeskanVerifier::SM_ZOOMBOX_SELECTION)
        {
            // The strip has 80 rows, from 60 to 140; asking for more than 50 leaves room for how
            // lines are rasterised.
            EXPECT_GT(edge, 50);
            const uint8_t* p = PixelOf(rgba, 50, 100);
            EXPECT_GT(int(p[0]), 200);
            EXPECT_LT(int(p[1]), 50);
        }
        else
            EXPECT_EQ(0, edge);
        EXPECT_EQ(0, inside);
    }
}

TEST_F(EngineZoomPicture, CurrentBoxIsDrawnOnlyWithBothDebugSettings)
{
    struct Case
    {
        const char* settings;
        bool drawn;
    };
    // Each setting is turned off once while the other stays on, so neither can draw the box alone.
    const Case cases[] = {
        {"[DebugEngine]\nShowZoomBox =1\nDrawTracePolygon=1\n", true},
        {"[DebugEngine]\nShowZoomBox =1\nDrawTracePolygon=0\n", false},
        {"[DebugEngine]\nShowZoomBox =0\nDrawTracePolygon=1\n", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.settings);
        // Made anew for each case before the engine, and removed after it at the end of the round.
        qvvtest::ScopedDebugSettings settings(c.settings);
        ZoomEngine engine;
        engine.SetPrecision(1.0f);
        engine.SetStockCube(20, 20, -10, 230, 230, 10);
        engine.DrawBox(P3(50, 50, -5), P3(150, 150, 5));
        engine.IncreaseZoom();
        ASSERT_EQ(2u, engine.Level());
        DrawStock(engine);
        // The box comes in the output's own label colour, orange; the
        // stock is grey.
        const std::vector<uint8_t> rgba = Context().ReadPixelsRGBA();
        int orange = 0;
        for (int y = 60; y < 140; ++y)
            for (int x = 46; x < 55; ++x)
            {
                const uint8_t* p = PixelOf(rgba, x, y);
                // Grey has equal channels, so it cannot have red above 200 and blue below 60 at
                // once.
                if (p[0] > 200 && p[1] > 60 && p[1] < 190 && p[2] < 60)
                    ++orange;
            }
        if (c.drawn)
            EXPECT_GT(orange, 50);
        else
            EXPECT_EQ(0, orange);
    }
}

} // namespace

} // namespace test_engine_zoom
