#include "verifier/workpiece/qvvEngagementHandling.h"

#include "foundation/misc/qvException.h"
#include "verifier/engine/qvvEngine.h"
#include "verifier/simulation/qvvMoveSimulation.h"
#include "verifier/tests/qvvEngineTestSupport.h"
#include "verifier/tests/qvvSimulationListFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace test_engagement
{

namespace
{

typedef MATH::Frame<float> Frame;
typedef MATH::Quaternion<float> Quat;
typedef cadcam::qvTPoint3d<float> P3;
typedef Verifier::qvvEngagementHandling Tracker;
typedef std::vector<std::pair<float, float>> Ranges;
using qvvtest::ErrorOf;
using qvvtest::kNoError;
using Verifier::qvvEngine;

const char* const kCallbackRefused =
    "Cannot use SetCuttingResultCallback_And_GetTransformationInfo "
    "together with StartEngagementTracking!";
const char* const kNoWorkpiece = "Oribel: Active workpiece is not initialized!";
const char* const kHalfTurn = "Cannot interpolate for 180\xB0 orientation-change!";
const long double kPi = 3.141592653589793238462643383279502884L;
const float kTwoPiF = 6.283185307179586f;
// Angles are computed in float from float coordinates of about 10.
const float kAngleTolerance = 2e-5f;

// The host's own attach call with the cutting edge and an XYZ list.
int Attach(qvvEngine& engine, qvVeskanVerifier::CuttingResultList& list)
{
    qvVeskanVerifier::FieldCoordinateScaling scalings[3];
    qvVeskanVerifier::CuttingResultToolParts parts;
    parts.m_cuttingEdge = true;
    return engine.SetCuttingResultCallback_And_GetTransformationInfo(scalings, parts, &list,
                                                                     nullptr, nullptr);
}

Verifier::qvvCuttingResultRecord Record(int32_t i, int32_t j, float first, float second,
                                        int32_t endFlag)
{
    Verifier::qvvCuttingResultRecord record;
    record.m_column = i;
    record.m_row = j;
    record.m_firstHeight = first;
    record.m_secondHeight = second;
    record.m_kind = endFlag;
    return record;
}

// The angle of a direction in the tool plane, measured from the feed turned
// by +90 degrees towards the feed, in [0, 2 pi): the independent reading of
// the angle convention.
long double Angle(long double along, long double across)
{
    long double angle = std::atan2(along, across);
    if (angle < 0)
        angle += 2 * kPi;
    return angle;
}

// Half the angle that one cell of size `cell` covers at radius `radius`:
// the central angle of a chord of length sqrt(2) x cell.
long double HalfWidth(long double cell, long double radius)
{
    return std::asin(cell / (std::sqrt(2.0L) * radius));
}

// The host's contact ranges of an entry around `angle`, split at 2 pi.
Ranges Expected(long double angle, long double half)
{
    long double start = angle - half;
    long double end = angle + half;
    if (start < 0)
    {
        start += 2 * kPi;
        end += 2 * kPi;
    }
    if (end <= 2 * kPi)
        return {{float(start), float(end)}};
    return {{0.0f, float(end - 2 * kPi)}, {float(start), kTwoPiF}};
}

void ExpectRanges(const Ranges& expected, const Ranges& actual)
{
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t k = 0; k < expected.size(); ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_NEAR(expected[k].first, actual[k].first, kAngleTolerance);
        EXPECT_NEAR(expected[k].second, actual[k].second, kAngleTolerance);
    }
}

// A tracker started on an engine's box stock, for feeding hand-made records.
class EngagementTracker : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_engine.SetStockCube(0, 0, 0, 10, 10, 10);
        m_tracker.StartTracking(m_engine, 0.5f);
        ASSERT_TRUE(m_tracker.IsActive());
        const auto& x = m_tracker.GetScaling(Tracker::AXIS_X);
        const auto& y = m_tracker.GetScaling(Tracker::AXIS_Y);
        const auto& z = m_tracker.GetScaling(Tracker::AXIS_Z);
        m_cell = std::max({x.m_step, y.m_step, z.m_step});
        ASSERT_GT(m_cell, 0.0f);
    }
    void TearDown() override { m_tracker.StopTracking(m_engine); }

    // The world position of the XYZ nail (i, j) at a height.
    P3 Nail(int32_t i, int32_t j, float height) const
    {
        const auto& x = m_tracker.GetScaling(Tracker::AXIS_X);
        const auto& y = m_tracker.GetScaling(Tracker::AXIS_Y);
        return P3(i * x.m_step + x.m_origin, j * y.m_step + y.m_origin, height);
    }

    Ranges Contacts(const Tracker::AngleTable& table, size_t index) const
    {
        qvVeskanVerifier::EngagementAngles ranges;
        Tracker::GetContactRanges(table, ranges);
        return index < ranges.size() ? ranges[index] : Ranges{{-1.0f, -1.0f}};
    }

    qvvEngine m_engine;
    Tracker m_tracker;
    float m_cell = 0.0f;
};

TEST(EngagementRange, RangesPassingTwoPiAreSplit)
{
    const float twoPi = kTwoPiF;
    struct Case
    {
        const char* name;
        float start;
        float end;
        Ranges contacts;
    };
    const Case cases[] = {
        {"inside", 1.0f, 2.0f, {{1.0f, 2.0f}}},
        {"past 2 pi", 6.2f, 6.5f, {{0.0f, 6.5f - twoPi}, {6.2f, twoPi}}},
        {"below 0", -0.1f, 0.2f, {{0.0f, 0.2f}, {-0.1f + twoPi, twoPi}}},
        {"from beyond 2 pi", twoPi + 1.0f, twoPi + 1.5f, {{1.0f, 1.5f}}},
        {"empty", 3.0f, 3.0f, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Tracker::AngleTable table(1);
        Verifier::FillFloatInterval(table[0]);
        Tracker::RemoveContactRange(table[0], c.start, c.end);
        qvVeskanVerifier::EngagementAngles ranges;
        Tracker::GetContactRanges(table, ranges);
        ASSERT_EQ(1u, ranges.size());
        ExpectRanges(c.contacts, ranges[0]);
    }
    // [6.2, 6.5]: the free angles keep both float ends.
    Tracker::AngleTable table(1);
    Verifier::FillFloatInterval(table[0]);
    Tracker::RemoveContactRange(table[0], 6.2f, 6.5f);
    const float lowest = std::numeric_limits<float>::lowest();
    const float highest = std::numeric_limits<float>::max();
    const Verifier::qvvFloatIntervalNail free = {
        {lowest, 0.0f}, {6.5f - twoPi, 6.2f}, {twoPi, highest}};
    EXPECT_EQ(free, table[0]);
    EXPECT_NEAR(0.217f, table[0][1].first, 5e-4f);
}

TEST_F(EngagementTracker, ContactPointsGoToSlicesAboveTheMiddleAndToRingsBelow)
{
    // A move along +x with the tool upright: angle 0 is +y, the feed pi/2.
    const float slice = m_tracker.GetSliceThickness();
    ASSERT_EQ(0.5f, slice);
    const P3 nail = Nail(10, 10, 5.0f);
    struct Case
    {
        const char* name;
        float dx, dy; // tool plane offset of the middle from the nail
        float dz;     // nail height above the middle
        bool ring;
        size_t index;
    };
    // Radius 3 (ring 6 below the middle), 2 and 0.25 (raised to one cell).
    const Case cases[] = {
        {"level", -3.0f, 0.0f, 0.0f, false, 0},
        {"within the first slice", 0.0f, -2.0f, 0.49f, false, 0},
        {"third slice", 2.0f * 0.6f, 2.0f * 0.8f, 2.5f * 0.5f, false, 2},
        {"below: ring by radius", 3.0f, 0.0f, -0.01f, true, 6},
        {"below, well inside the tool", 0.0f, 0.25f, -2.0f, true,
         size_t(std::floor(std::max(0.25f, m_cell) / slice))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The middle of the two frames lies at the nail minus the offset.
        const P3 middle(nail.x - c.dx, nail.y - c.dy, nail.z - c.dz);
        m_tracker.GetResults(Tracker::VIEW_XYZ) = {Record(10, 10, nail.z + 1.0f, nail.z, 0)};
        m_tracker.ProcessMove(Frame(P3(middle.x - 1, middle.y, middle.z), Quat()),
                              Frame(P3(middle.x + 1, middle.y, middle.z), Quat()));
        const Tracker::AngleTable& hit =
            c.ring ? m_tracker.GetRadiusAngles() : m_tracker.GetHeightAngles();
        const Tracker::AngleTable& other =
            c.ring ? m_tracker.GetHeightAngles() : m_tracker.GetRadiusAngles();
        EXPECT_TRUE(other.empty());
        ASSERT_EQ(c.index + 1, hit.size());
        for (size_t k = 0; k < c.index; ++k)
            EXPECT_TRUE(Contacts(hit, k).empty());
        const long double radius = std::max<long double>(std::hypot(c.dx, c.dy), m_cell);
        ExpectRanges(Expected(Angle(c.dx, c.dy), HalfWidth(m_cell, radius)),
                     Contacts(hit, c.index));
        // The records are used up by the move.
        EXPECT_TRUE(m_tracker.GetResults(Tracker::VIEW_XYZ).empty());
    }
}

TEST_F(EngagementTracker, EndFlagsChooseTheContactHeights)
{
    // Two heights of one nail, in slices 0 and 4 of a tool 2 beside it.
    const P3 nail = Nail(4, 6, 0.0f);
    const P3 middle(nail.x - 2.0f, nail.y, 3.0f);
    struct Case
    {
        int32_t flag;
        bool first, second;
    };
    const Case cases[] = {
        {0, false, true}, {1, true, false}, {2, false, false}, {3, true, true}, {-7, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flag);
        // The first height in slice 4, the second in slice 0.
        m_tracker.GetResults(Tracker::VIEW_XYZ) = {Record(4, 6, 5.2f, 3.1f, c.flag)};
        m_tracker.ProcessMove(Frame(P3(middle.x, middle.y - 1, middle.z), Quat()),
                              Frame(P3(middle.x, middle.y + 1, middle.z), Quat()));
        const Tracker::AngleTable& table = m_tracker.GetHeightAngles();
        EXPECT_EQ(c.first ? 5u : c.second ? 1u : 0u, table.size());
        EXPECT_EQ(c.second, table.size() > 0 && !Contacts(table, 0).empty());
        EXPECT_EQ(c.first, table.size() > 4 && !Contacts(table, 4).empty());
        EXPECT_TRUE(m_tracker.GetRadiusAngles().empty());
        EXPECT_NEAR(2.1f * m_tracker.GetScaling(Tracker::AXIS_X).m_step *
                        m_tracker.GetScaling(Tracker::AXIS_Y).m_step,
                    m_tracker.GetRemovedVolume(), 1e-5f);
    }
}

TEST_F(EngagementTracker, RangesAcrossTwoPiAreSplitForTheHost)
{
    // Feed along +x: the nail seen at angle 6.2 from the middle lies at
    // (sin 6.2, cos 6.2) x radius in the tool plane.
    const P3 nail = Nail(12, 7, 4.0f);
    const long double angle = 6.2L;
    const long double radius = 1.5L;
    const float dx = float(radius * std::sin(angle));
    const float dy = float(radius * std::cos(angle));
    const P3 middle(nail.x - dx, nail.y - dy, 3.0f);
    m_tracker.GetResults(Tracker::VIEW_XYZ) = {Record(12, 7, 9.0f, 4.0f, 0)};
    m_tracker.ProcessMove(Frame(P3(middle.x - 2, middle.y, middle.z), Quat()),
                          Frame(P3(middle.x + 2, middle.y, middle.z), Quat()));
    const long double half = HalfWidth(m_cell, std::max<long double>(radius, m_cell));
    ASSERT_GT(angle + half, 2 * kPi);
    // Slice 2 (height 1 above the middle).
    ASSERT_EQ(3u, m_tracker.GetHeightAngles().size());
    const Ranges contacts = Contacts(m_tracker.GetHeightAngles(), 2);
    ExpectRanges(Expected(Angle(dx, dy), half), contacts);
    ASSERT_EQ(2u, contacts.size());
    EXPECT_EQ(0.0f, contacts[0].first);
    EXPECT_EQ(kTwoPiF, contacts[1].second);
}

TEST_F(EngagementTracker, AnAxialMoveTakesTheToolYAsAngleZero)
{
    // A tilted tool moved along its own axis has no feed in its plane: the
    // feed is then (1, 0), the tool's X, and angle 0 its Y.
    const Quat q = Quat::FromDirection(P3(0.6f, 0.0f, 0.8f), 30.0f);
    const P3 toolX = q.Rotate(P3(1, 0, 0));
    const P3 toolY = q.Rotate(P3(0, 1, 0));
    const P3 toolZ = q.Rotate(P3(0, 0, 1));
    const P3 nail = Nail(15, 15, 6.0f);
    struct Case
    {
        const char* name;
        float x, y; // the nail in the tool plane
        long double angle;
    };
    const Case cases[] = {
        {"tool +Y", 0.0f, 2.0f, 0.0L},
        {"tool +X (the feed)", 2.0f, 0.0f, kPi / 2},
        {"tool -Y", 0.0f, -2.0f, kPi},
        {"tool -X", -2.0f, 0.0f, 3 * kPi / 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const float up = 0.75f;
        const P3 middle(nail.x - c.x * toolX.x - c.y * toolY.x - up * toolZ.x,
                        nail.y - c.x * toolX.y - c.y * toolY.y - up * toolZ.y,
                        nail.z - c.x * toolX.z - c.y * toolY.z - up * toolZ.z);
        const P3 start(middle.x - toolZ.x, middle.y - toolZ.y, middle.z - toolZ.z);
        const P3 end(middle.x + toolZ.x, middle.y + toolZ.y, middle.z + toolZ.z);
        m_tracker.GetResults(Tracker::VIEW_XYZ) = {Record(15, 15, 7.0f, 6.0f, 0)};
        m_tracker.ProcessMove(Frame(start, q), Frame(end, q));
        ASSERT_EQ(2u, m_tracker.GetHeightAngles().size());
        ExpectRanges(Expected(c.angle, HalfWidth(m_cell, 2.0L)),
                     Contacts(m_tracker.GetHeightAngles(), 1));
    }
}

TEST_F(EngagementTracker, OppositeOrientationsCannotBeInterpolated)
{
    const Quat q = Quat::FromDirection(P3(0.0f, 0.6f, 0.8f), 0.0f);
    const Quat minus(-q.w, -q.x, -q.y, -q.z);
    // A first move fills the tables.
    m_tracker.GetResults(Tracker::VIEW_XYZ) = {Record(3, 3, 9.0f, 8.0f, 0)};
    m_tracker.ProcessMove(Frame(P3(0, 0, 8), q), Frame(P3(1, 0, 8), q));
    EXPECT_FALSE(m_tracker.GetHeightAngles().empty());

    m_tracker.GetResults(Tracker::VIEW_XYZ) = {Record(3, 3, 9.0f, 8.0f, 0)};
    EXPECT_EQ(
        kHalfTurn,
        ErrorOf([&] { m_tracker.ProcessMove(Frame(P3(0, 0, 8), q), Frame(P3(1, 0, 8), minus)); }));
    EXPECT_TRUE(m_tracker.GetHeightAngles().empty());
    EXPECT_TRUE(m_tracker.GetRadiusAngles().empty());
    // The failed move's records do not reach the next move.
    EXPECT_TRUE(m_tracker.GetResults(Tracker::VIEW_XYZ).empty());
    m_tracker.ProcessMove(Frame(P3(0, 0, 8), q), Frame(P3(1, 0, 8), q));
    EXPECT_EQ(0.0f, m_tracker.GetRemovedVolume());
    EXPECT_TRUE(m_tracker.GetHeightAngles().empty());
}

TEST_F(EngagementTracker, PointsOnTheAxisAndMovesWithoutRecordsAddNothing)
{
    const P3 nail = Nail(8, 8, 2.0f);
    // The nail on the tool axis: no direction to take an angle from.
    m_tracker.GetResults(Tracker::VIEW_XYZ) = {Record(8, 8, 2.0f, 1.0f, 1)};
    m_tracker.ProcessMove(Frame(P3(nail.x, nail.y, 0.0f), Quat()),
                          Frame(P3(nail.x, nail.y, 2.0f), Quat()));
    EXPECT_TRUE(m_tracker.GetHeightAngles().empty());
    EXPECT_GT(m_tracker.GetRemovedVolume(), 0.0f);
    m_tracker.ProcessMove(Frame(P3(0, 0, 20), Quat()), Frame(P3(5, 0, 20), Quat()));
    EXPECT_EQ(0.0f, m_tracker.GetRemovedVolume());
    EXPECT_TRUE(m_tracker.GetHeightAngles().empty());
    EXPECT_TRUE(m_tracker.GetRadiusAngles().empty());
}

TEST(EngagementTracking, ThicknessAndCallbackRefusalFollowTheTrackerState)
{
    qvvEngine engine;
    qvVeskanVerifier::CuttingResultList list;
    // Without a stock the start fails in the attach call and nothing runs.
    EXPECT_EQ(kNoWorkpiece, ErrorOf([&] { engine.StartEngagmentTracking(1.0f); }));
    EXPECT_EQ(kNoWorkpiece, ErrorOf([&] { Attach(engine, list); }));

    engine.SetStockCube(0, 0, 0, 10, 10, 10);
    qvVeskanVerifier::FieldCoordinateScaling scalings[3];
    qvVeskanVerifier::CuttingResultToolParts parts;
    engine.SetCuttingResultCallback_And_GetTransformationInfo(scalings, parts, nullptr, nullptr,
                                                              nullptr);
    const float smallest = std::min({scalings[0].m_step, scalings[1].m_step, scalings[2].m_step});

    struct Case
    {
        float given;
        float chosen;
    };
    for (const Case& c :
         {Case{0.25f, 0.25f}, Case{0.0f, smallest}, Case{1e-6f, smallest}, Case{-3.0f, smallest}})
    {
        SCOPED_TRACE(c.given);
        engine.StartEngagmentTracking(c.given);
        EXPECT_EQ(c.chosen, engine.GetEngagementTrackingValue());
        EXPECT_EQ(kCallbackRefused, ErrorOf([&] { Attach(engine, list); }));
    }
    engine.StopEngagmentTracking();
    EXPECT_EQ(kNoError, ErrorOf([&] { Attach(engine, list); }));
    // Stopping twice is harmless; the last thickness stays readable.
    engine.StopEngagmentTracking();
    engine.StopEngagmentTracking();
    EXPECT_EQ(smallest, engine.GetEngagementTrackingValue());

    // Both ends of a run stop the tracker.
    engine.StartEngagmentTracking(0.5f);
    engine.OnSimulationEnded();
    EXPECT_EQ(kNoError, ErrorOf([&] { Attach(engine, list); }));
    engine.StartEngagmentTracking(0.5f);
    engine.SetReset();
    engine.SetStockCube(0, 0, 0, 10, 10, 10);
    EXPECT_EQ(kNoError, ErrorOf([&] { Attach(engine, list); }));
}

// The engine with its tracker and move list in reach.
class TrackingEngine : public qvvEngine
{
public:
    Tracker& GetTracker() { return m_engagementHandling; }
};

std::vector<std::pair<float, float>> AllContacts(const qvVeskanVerifier::EngagementAngles& table)
{
    std::vector<std::pair<float, float>> all;
    for (const auto& entry : table)
        all.insert(all.end(), entry.begin(), entry.end());
    return all;
}

// The nodes of a grid axis inside [low, high]; the stock's faces carry nails.
int NodesWithin(const qvVeskanVerifier::FieldCoordinateScaling& axis, double low, double high)
{
    const double slack = 1e-4;
    int count = 0;
    for (int32_t k = 0; k < axis.m_count; ++k)
    {
        const double at = double(k) * axis.m_step + axis.m_origin;
        count += at >= low - slack && at <= high + slack ? 1 : 0;
    }
    return count;
}

TEST(EngagementThroughEngine, ASideCutTouchesOnTheRightOfTheFeedOnEveryModel)
{
    const std::pair<const char*, qvVeskanVerifier::WorkpieceRepresentation> models[] = {
        {"height field", qvVeskanVerifier::QVV_FM_FIELD},
        {"one view", qvVeskanVerifier::QVV_FM_EXTFIELD},
        {"three views", qvVeskanVerifier::QVV_FM_DEXELBLOCK},
    };
    for (const auto& model : models)
    {
        SCOPED_TRACE(model.first);
        TrackingEngine engine;
        engine.ForceDataModel(model.second);
        engine.SetPrecision(0.2f);
        engine.SetStockCube(0, 0, 0, 20, 20, 10);
        engine.SetTool(qvvtest::EndMill(4.0), 1);
        engine.StartEngagmentTracking(0.5f);

        // The tool's side, centred at y = 21.1 with its tip at z = 5.1, takes
        // the box [0, 20] x [19.1, 20] x [5.1, 10] along the whole stock.
        engine.Cut(qvvtest::FrameAt(-5, 21.1f, 5.1f), qvvtest::FrameAt(25, 21.1f, 5.1f));
        float volume = -1.0f;
        qvVeskanVerifier::EngagementAngles heights, radii;
        engine.GetEngagementAngles(volume, heights, radii);

        // Each view's nails through the box, each with the box's length along
        // it, averaged over the views the model has.
        const Tracker& tracker = engine.GetTracker();
        const auto& sx = tracker.GetScaling(Tracker::AXIS_X);
        const auto& sy = tracker.GetScaling(Tracker::AXIS_Y);
        const auto& sz = tracker.GetScaling(Tracker::AXIS_Z);
        const double nx = NodesWithin(sx, 0, 20);
        const double ny = NodesWithin(sy, 19.1, 20);
        const double nz = NodesWithin(sz, 5.1, 10);
        // The grid may place a nail's ends up to a cell off the faces.
        const double xyz = nx * ny * sx.m_step * sy.m_step;
        double expected = xyz * 4.9;
        double slack = xyz * sz.m_step;
        if (model.second == qvVeskanVerifier::QVV_FM_DEXELBLOCK)
        {
            const double zxy = nx * nz * sz.m_step * sx.m_step;
            const double yzx = ny * nz * sy.m_step * sz.m_step;
            expected = (expected + zxy * 0.9 + yzx * 20.0) / 3;
            slack = (slack + zxy * sy.m_step + yzx * sx.m_step) / 3;
        }
        EXPECT_NEAR(expected, volume, slack);
        EXPECT_NEAR(0.9 * 20 * 4.9, volume, 0.9 * 20 * 4.9 * 0.25);

        // Feed +x: the material lies on the -y side, the angles around pi.
        std::vector<std::pair<float, float>> contacts = AllContacts(heights);
        const std::vector<std::pair<float, float>> rings = AllContacts(radii);
        contacts.insert(contacts.end(), rings.begin(), rings.end());
        ASSERT_FALSE(contacts.empty());
        const float margin = 0.35f;
        bool behindTheSide = false;
        for (const auto& range : contacts)
        {
            behindTheSide |= range.first <= float(kPi) && float(kPi) <= range.second;
            EXPECT_LT(range.first, range.second);
            EXPECT_GE(range.first, float(kPi / 2) - margin);
            EXPECT_LE(range.second, float(3 * kPi / 2) + margin);
        }
        EXPECT_TRUE(behindTheSide);

        // A move through the air replaces the tables with empty ones.
        engine.Cut(qvvtest::FrameAt(-5, 40, 30), qvvtest::FrameAt(25, 40, 30));
        engine.GetEngagementAngles(volume, heights, radii);
        EXPECT_EQ(0.0f, volume);
        EXPECT_TRUE(heights.empty());
        EXPECT_TRUE(radii.empty());
        engine.StopEngagmentTracking();
    }
}

TEST(EngagementThroughEngine, PartitionedSimulationRefusesTracking)
{
    TrackingEngine engine;
    engine.SetStockCube(0, 0, 0, 10, 10, 10);
    engine.SetTool(qvvtest::EndMill(4.0), 1);
    engine.StartEngagmentTracking(0.5f);
    engine.BufferedCut(qvvtest::FrameAt(20, 20, 20), qvvtest::FrameAt(25, 20, 20));
    Verifier::qvvToolMoveSimulationList& list = engine.GetSimulationList();
    ASSERT_EQ(1u, list.GetMoveCount());

    int32_t spindleMode = 2;
    Verifier::MoveSimulationContext context;
    context.m_workpiece = engine.GetActiveWorkpiece().GetPointer();
    context.m_turningSpindleMode = &spindleMode;
    Verifier::ElementSimulationScratch scratch;
    engine.GetActiveWorkpiece()->SetInterleaving(FieldInterleaving(2, 0), false);
    EXPECT_EQ("Cannot use parallelization together with engagement-infos yet!",
              ErrorOf(
                  [&]
                  {
                      Verifier::SimulateMove(*list.GetMove(0), list, context,
                                             FieldInterleaving(2, 0), scratch,
                                             &engine.GetTracker());
                  }));
    // The whole grid is fine.
    engine.GetActiveWorkpiece()->SetSingleCore(false);
    EXPECT_EQ(kNoError, ErrorOf(
                            [&]
                            {
                                Verifier::SimulateMove(*list.GetMove(0), list, context,
                                                       FieldInterleaving(), scratch,
                                                       &engine.GetTracker());
                            }));
}

} // namespace

} // namespace test_engagement
