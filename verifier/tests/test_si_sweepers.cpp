/*
 * Runs the sphere, cylinder and cone sweepers over a small grid of nails and compares what they
 * write with a slower, independent oracle of the swept solid. Drive turns tool-tip points into
 * Start, Sweep, Step and Finish; the sweeper's scanner then offers heights to a setter, which is
 * either a real height field or a recorder. CompareNails checks these heights nail by nail.
 * Further tests cover pairs that write a lower and an upper envelope, the phase in which each
 * surface is written, the full raster debug mode, and the factory with its log lines.
 */
#include "verifier/intersection/qvvSISweepersFactory.h"
#include "verifier/intersection/qvvSweepers.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/tests/qvvSweptElementOracles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace test_si_sweepers
{

using namespace Verifier;
using namespace Verifier::SI::Solid;
using qvvtest::V3;

namespace
{

typedef cadcam::qvTPoint3d<float> P3;

// Keeps the highest true z offered (the scanner offers it mirrored back).
struct HighRecordingSetter
{
    // Keyed by column and row. A nail that was not offered has no entry, which is how the tests
    // tell uncut nails from cut ones.
    std::map<std::pair<int32_t, int32_t>, float> offered;
    // One buffer shared by all nails: SetNail has to return a place for three floats, and the
    // recorder does not keep them per nail.
    float normal[3] = {0, 0, 0};

    float* SetNail(int32_t column, int32_t row, float z)
    {
        auto key = std::make_pair(column, row);
        auto it = offered.find(key);
        if (it == offered.end() || z > it->second)
            offered[key] = z;
        return normal;
    }
};

// Counts the offers.
struct CountingSetter
{
    // Counts calls, not distinct nails: a nail offered in two phases counts twice. The phase tests
    // depend on that.
    int offers = 0;
    float normal[3] = {0, 0, 0};
    float* SetNail(int32_t, int32_t, float)
    {
        ++offers;
        return normal;
    }
};

} // namespace

} // namespace test_si_sweepers

namespace Verifier
{
// Marks the setter as one that takes mirrored z. A specialization must stand in the template's own
// namespace and be declared before the first use that would instantiate the primary template, so
// the test namespace is closed above and opened again after it.
template <> struct qvvNailSetterMirrorsZ<test_si_sweepers::HighRecordingSetter>
{
    static constexpr bool value = true;
};
} // namespace Verifier

namespace test_si_sweepers
{

namespace
{

typedef qvvTFieldCoordinateScanner_RangeAndBounding<qvvHeightFieldNailSetter> FieldScanner;
typedef qvvTFieldCoordinateScanner_RangeAndBounding<qvvtest::RecordingNailSetter> LowScanner;
// Takes its mirroring from the trait specialized above; the sweepers themselves are the same
// templates as for the low scanner.
typedef qvvTFieldCoordinateScanner_RangeAndBounding<HighRecordingSetter> HighScanner;
typedef qvvTFieldCoordinateScanner_RangeAndBounding<CountingSetter> CountingScanner;

// 41 nails at 0.2 from -4 reach to +4 in both directions, so nail 20 lies at 0 and the nail at
// coordinate v has index (v + 4) / 0.2.
const int32_t kNails = 41;
const float kOrigin = -4.0f;
const float kStep = 0.2f;
// Far above every path and element used here, so a height below it means that the nail was cut.
const float kStock = 50.0f;

V3 ToV3(const P3& p)
{
    return V3{p.x, p.y, p.z};
}

// The vector must not be zero, as its length is the divisor.
P3 Unit(float x, float y, float z)
{
    const float l = std::sqrt(x * x + y * y + z * z);
    return P3(x / l, y / l, z / l);
}

// The order is tied to the table in Name, which is indexed by the value.
enum Kind
{
    SPHERE,
    FULL_SPHERE,
    CYLINDER,
    CONE,
    CONE_DOWN
};

const char* Name(Kind k)
{
    static const char* names[] = {"sphere", "full sphere", "cylinder", "cone", "narrowing cone"};
    return names[k];
}

// The element records of each kind (distance to tip 0.3) and the oracle's
// shape of the element placed at its lower end.
const qvvSphereSweeperParams kSphere{1.5f, 0.3f, 1.5f, 1.8f};
// Differs from kSphere only in its height, 3 instead of 1.5: it covers the whole diameter, while
// kSphere ends at its centre, 0.3 + 1.5 = 1.8 above the tip.
const qvvSphereSweeperParams kFullSphere{1.5f, 0.3f, 3.0f, 1.8f};
const qvvCylinderSweeperParams kCylinder{1.2f, 0.3f, 2.0f};
// The last two values are the bottom and the top radius; the first is the larger of them,
// whichever end it is at.
const qvvConeSweeperParams kCone{1.6f, 0.3f, 1.5f, 0.6f, 1.6f};
const qvvConeSweeperParams kConeDown{1.6f, 0.3f, 1.5f, 1.6f, 0.6f};

// Sizes must agree with the records above, since the oracle does not read them. The distance to
// the tip is left out here because Bases adds it to the positions.
qvvtest::ElementShape Shape(Kind k)
{
    switch (k)
    {
    case SPHERE:
        return qvvtest::BallShape(1.5, 1.5, false);
    case FULL_SPHERE:
        return qvvtest::BallShape(1.5, 1.5, true);
    case CYLINDER:
        return qvvtest::FrustumShape(1.2, 1.2, 2.0);
    case CONE:
        return qvvtest::FrustumShape(0.6, 1.6, 1.5);
    default:
        return qvvtest::FrustumShape(1.6, 0.6, 1.5);
    }
}

// Repeats the second value of the records above. A record with another distance would need its own
// case here, or the oracle would be placed at the wrong height.
float DistToTip(Kind)
{
    return 0.3f;
}

// The scanner has to be named by the caller, because it cannot be deduced from the nested context
// type. The default branch builds the narrowing cone.
template <class Scanner>
std::unique_ptr<qvvSweeper> Make(Kind k, typename qvvScannerContext<Scanner>::type* context)
{
    switch (k)
    {
    case SPHERE:
        return std::unique_ptr<qvvSweeper>(new qvvHalfSphereSweeper<Scanner>(kSphere, context));
    case FULL_SPHERE:
        return std::unique_ptr<qvvSweeper>(new qvvHalfSphereSweeper<Scanner>(kFullSphere, context));
    case CYLINDER:
        return std::unique_ptr<qvvSweeper>(new qvvCylinderSweeper<Scanner>(kCylinder, context));
    case CONE:
        return std::unique_ptr<qvvSweeper>(new qvvConeSweeper<Scanner>(kCone, context));
    default:
        return std::unique_ptr<qvvSweeper>(new qvvConeSweeper<Scanner>(kConeDown, context));
    }
}

qvvSweepDirections Directions(const P3& move, const P3& axis)
{
    return qvvSweepDirections(qvvDirectionVector(move), qvvUnitVectorDirections(axis));
}

// Drives a chain through tool-tip points with a fixed axis, as an
// intersector does: the sweeper's positions are the element's lower end.
void Drive(qvvSweeper& sweeper, const std::vector<P3>& tips, const P3& axis)
{
    // Positions are lifted by the element's distance to the tip along the axis. As the axis is
    // fixed, the lift cancels in the difference of two tips, so tip moves serve directly as
    // element moves.
    const float lift = sweeper.GetDistToTip();
    auto at = [&](const P3& tip) { return qvvSolidPosition(tip + axis * lift, axis); };
    // Needs at least one tip. With exactly one the loop is skipped, and the chain is just Start
    // and Finish.
    sweeper.Start(at(tips.front()));
    for (size_t k = 1; k < tips.size(); ++k)
    {
        const qvvSweepDirections d = Directions(tips[k] - tips[k - 1], axis);
        sweeper.Sweep(d);
        sweeper.Step(d, at(tips[k]));
    }
    sweeper.Finish();
}

// Lifts the tips the same way Drive does, so the oracle and the sweeper see the same chain.
std::vector<V3> Bases(const std::vector<P3>& tips, const P3& axis, float lift)
{
    std::vector<V3> bases;
    for (const P3& t : tips)
        bases.push_back(ToV3(t + axis * lift));
    return bases;
}

// Checks a field of lowest values against the oracle of the chain, nail by
// nail: covered nails (with their neighbourhood) carry the envelope, nails
// away from it nothing, and no nail lies below the solid anywhere.
typedef std::function<bool(int32_t c, int32_t r, float& z)> Lookup;
typedef std::function<bool(double x, double y, double& z)> Oracle;

// Thin slivers at the edge of the footprint need a finer oracle.
typedef std::function<bool(double x, double y, double& z, int samples)> ChainOracle;

// Returns the number of nails well inside the footprint. Callers demand more than 8, because a
// comparison that found no covered nail would pass without having checked a height.
int CompareNails(const Lookup& got, const ChainOracle& chain, double tolerance = 2e-3)
{
    const Oracle oracle = [&](double x, double y, double& z) { return chain(x, y, z, 16); };
    const Oracle fine = [&](double x, double y, double& z) { return chain(x, y, z, 400); };
    // Small against the nail spacing of 0.2, so only nails very near the edge of the footprint are
    // treated as doubtful.
    const double margin = 0.03;
    int covered = 0;
    // Every other nail: the oracle is costly.
    for (int32_t r = 0; r < kNails; r += 2)
        for (int32_t c = 0; c < kNails; c += 2)
        {
            const double x = kOrigin + kStep * c, y = kOrigin + kStep * r;
            double z;
            const bool centre = oracle(x, y, z);
            // Four probes around the nail, to the right, up, left and down, tell whether the
            // footprint's edge passes close by.
            int around = 0;
            double lowest = centre ? z : 1e300;
            for (int k = 0; k < 4; ++k)
            {
                double zz;
                if (oracle(x + margin * std::cos(k * M_PI / 2), y + margin * std::sin(k * M_PI / 2),
                           zz))
                {
                    ++around;
                    lowest = std::min(lowest, zz);
                }
            }
            float value;
            const bool has = got(c, r, value);
            if (centre && around == 4)
            {
                // Nail and all four probes are inside, so the height must be there and match the
                // envelope from both sides.
                ++covered;
                EXPECT_TRUE(has) << "nail " << c << "," << r << " missed";
                if (has)
                {
                    EXPECT_NEAR(value, z, tolerance) << "nail " << c << "," << r;
                }
            }
            else if (!centre && around == 0)
            {
                // Neither the nail nor its surroundings are under the solid, so any height written
                // here is wrong.
                EXPECT_FALSE(has) << "nail " << c << "," << r << " cut outside the solid";
            }
            else if (has)
            {
                // An edge nail may be cut or not. If it is, it must not lie below the lowest solid
                // found nearby; it may lie higher, since the surface can be steep there. The fine
                // oracle is asked again because 16 samples can miss a sliver.
                double zz;
                if (fine(x, y, zz))
                    lowest = std::min(lowest, zz);
                for (int k = 0; k < 4; ++k)
                    if (fine(x + margin * std::cos(k * M_PI / 2),
                             y + margin * std::sin(k * M_PI / 2), zz))
                        lowest = std::min(lowest, zz);
                EXPECT_GE(value, lowest - tolerance) << "nail " << c << "," << r;
            }
        }
    return covered;
}

// A height field of kNails x kNails nails at kStock with its adapter.
struct HeightField
{
    // Neighbouring members are wired together by address: the setter works on the element array
    // and the context points at setter and grid. A copied HeightField would still refer to the
    // original's members, so the tests build each one in place.
    HeightField()
        : grid(qvvtest::MakeScanContainer(kOrigin, kStep, kNails, kOrigin, kStep, kNails)),
          elements(size_t(kNails) * kNails, qvvSurfaceElement(kStock, 0, 0, 1, 0)),
          setter(elements.data(), nullptr, grid.m_x.m_scaling, grid.m_y.m_scaling),
          context(&setter, &grid)
    {
    }

    Lookup Nails() const
    {
        // The lambda holds this, so the field must outlive the lookup.
        return [this](int32_t c, int32_t r, float& z)
        {
            // Nails are stored row by row. The height is handed out even when the nail is uncut;
            // the return value says whether it counts.
            z = elements[size_t(r) * kNails + c].m_height;
            return z < kStock;
        };
    }

    // Members are initialized in the order of declaration, whatever the constructor lists, so grid
    // and elements must stay ahead of the setter, and the setter ahead of the context.
    qvvFieldScanContainer grid;
    qvvNailVector elements;
    qvvHeightFieldNailSetter setter;
    qvvFieldScanContext<qvvHeightFieldNailSetter> context;
};

struct Path
{
    const char* name;
    P3 axis;
    std::vector<P3> tips;
};

// The paths cover standing still, level and sloping moves, and corners where two steps join, with
// an upright and a tilted axis. The single point of "standing" leaves the whole result to Start
// and Finish.
std::vector<Path> Paths()
{
    const P3 up(0, 0, 1);
    const P3 tilted = Unit(0.4f, 0.2f, 0.9f);
    return {
        {"standing", up, {P3(0.1f, -0.2f, 0)}},
        {"horizontal", up, {P3(-1.5f, -0.5f, 0), P3(1.6f, 0.7f, 0)}},
        {"descending", up, {P3(-1.5f, 0.5f, 0.8f), P3(1.2f, -0.4f, -0.4f)}},
        {"corner", up, {P3(-1.5f, -1.0f, 0), P3(1.0f, -1.0f, 0.3f), P3(0.2f, 1.4f, 0)}},
        {"tilted horizontal", tilted, {P3(-1.4f, 0.6f, 0), P3(1.2f, -0.8f, 0)}},
        {"tilted rising", tilted, {P3(-1.2f, -1.0f, -0.5f), P3(1.0f, 1.2f, 0.6f)}},
        {"tilted corner", tilted, {P3(0.8f, -1.5f, 0), P3(-0.8f, -0.2f, -0.3f), P3(1.2f, 1.2f, 0)}},
    };
}

const Kind kKinds[] = {SPHERE, FULL_SPHERE, CYLINDER, CONE, CONE_DOWN};

} // namespace

TEST(SiSweepers, EachKindLowersTheFieldToTheSweptSolid)
{
    for (Kind kind : kKinds)
        for (const Path& path : Paths())
        {
            SCOPED_TRACE(testing::Message() << Name(kind) << ", " << path.name);
            HeightField field;
            std::unique_ptr<qvvSweeper> sweeper = Make<FieldScanner>(kind, &field.context);
            Drive(*sweeper, path.tips, path.axis);
            const qvvtest::ElementShape shape = Shape(kind);
            const std::vector<V3> bases = Bases(path.tips, path.axis, DistToTip(kind));
            const V3 u = ToV3(path.axis);
            // The lambda passes on the sample count, so that CompareNails can choose between the
            // coarse and the fine oracle.
            const int covered =
                CompareNails(field.Nails(), [&](double x, double y, double& z, int n)
                             { return qvvtest::LowestChain(shape, bases, u, x, y, z, n); });
            EXPECT_GT(covered, 8);
            // The setter's own count must show hits as well, not only the changed heights.
            EXPECT_GT(field.setter.GetHitCount(), 0);
        }
}

TEST(SiSweepers, TwoViewPairWritesTheLowerAndTheUpperEnvelope)
{
    for (Kind kind : kKinds)
        for (const Path& path : Paths())
        {
            SCOPED_TRACE(testing::Message() << Name(kind) << ", " << path.name);
            const qvvFieldScanContainer grid =
                qvvtest::MakeScanContainer(kOrigin, kStep, kNails, kOrigin, kStep, kNails);
            // Each view gets its own setter and context over the same grid, so the two envelopes
            // cannot mix.
            qvvtest::RecordingNailSetter low;
            HighRecordingSetter high;
            qvvFieldScanContext<qvvtest::RecordingNailSetter> lowContext(&low, &grid);
            qvvFieldScanContext<HighRecordingSetter> highContext(&high, &grid);
            std::unique_ptr<qvvSweeper> sweeper;
            // The sweeper type is a template argument and has to be chosen at compile time, hence
            // one branch per element type. The spheres share a type and differ in their
            // parameters, as do the cones.
            switch (kind)
            {
            case SPHERE:
            case FULL_SPHERE:
                sweeper.reset(new qvvTwoViewSweeper<qvvHalfSphereSweeper<LowScanner>,
                                                    qvvHalfSphereSweeper<HighScanner>>(
                    kind == SPHERE ? kSphere : kFullSphere, &lowContext, &highContext));
                break;
            case CYLINDER:
                sweeper.reset(new qvvTwoViewSweeper<qvvCylinderSweeper<LowScanner>,
                                                    qvvCylinderSweeper<HighScanner>>(
                    kCylinder, &lowContext, &highContext));
                break;
            default:
                sweeper.reset(
                    new qvvTwoViewSweeper<qvvConeSweeper<LowScanner>, qvvConeSweeper<HighScanner>>(
                        kind == CONE ? kCone : kConeDown, &lowContext, &highContext));
            }
            Drive(*sweeper, path.tips, path.axis);
            const qvvtest::ElementShape shape = Shape(kind);
            const std::vector<V3> bases = Bases(path.tips, path.axis, DistToTip(kind));
            const V3 u = ToV3(path.axis);
            std::vector<V3> mirrored;
            for (const V3& b : bases)
                mirrored.push_back(qvvtest::MirrorZ(b));
            const Lookup lowNails = [&](int32_t c, int32_t r, float& z)
            {
                auto it = low.offered.find(std::make_pair(c, r));
                // Assigns z only if the nail was offered; the comma then makes the whole
                // expression true.
                return it != low.offered.end() && (z = it->second, true);
            };
            // The upper envelope is the lowest of the mirrored solid, negated.
            const Lookup highNails = [&](int32_t c, int32_t r, float& z)
            {
                auto it = high.offered.find(std::make_pair(c, r));
                // The recorder holds true heights. Negating them brings them into the mirrored
                // space of the oracle, where the upper envelope becomes a lower one and
                // CompareNails can be used as it is.
                return it != high.offered.end() && (z = -it->second, true);
            };
            EXPECT_GT(CompareNails(lowNails, [&](double x, double y, double& z, int n)
                                   { return qvvtest::LowestChain(shape, bases, u, x, y, z, n); }),
                      8);
            EXPECT_GT(CompareNails(highNails,
                                   [&](double x, double y, double& z, int n) {
                                       // Positions and axis are both mirrored; with only one of
                                       // them turned over, tilted elements would lean the wrong
                                       // way.
                                       return qvvtest::LowestChain(shape, mirrored,
                                                                   qvvtest::MirrorZ(u), x, y, z, n);
                                   }),
                      8);
        }
}

TEST(SiSweepers, HighSweeperOfAPairRunsMirrored)
{
    const qvvFieldScanContainer grid =
        qvvtest::MakeScanContainer(kOrigin, kStep, kNails, kOrigin, kStep, kNails);
    qvvtest::RecordingNailSetter low;
    HighRecordingSetter high;
    qvvFieldScanContext<qvvtest::RecordingNailSetter> lowContext(&low, &grid);
    qvvFieldScanContext<HighRecordingSetter> highContext(&high, &grid);
    qvvTwoViewSweeper<qvvCylinderSweeper<LowScanner>, qvvCylinderSweeper<HighScanner>> pair(
        qvvCylinderSweeperParams{1.0f, 0.0f, 2.0f}, &lowContext, &highContext);
    // The high sweeper receives the position with z negated and the axis turned over: (1, 2, 3)
    // with axis up becomes (1, 2, -3) with axis down. The low one gets it unchanged.
    pair.Start(qvvSolidPosition(P3(1, 2, 3), P3(0, 0, 1)));
    const qvvSolidPosition& mirrored = pair.GetHigh().GetPosition();
    EXPECT_EQ(mirrored.GetPosition().x, 1.0f);
    EXPECT_EQ(mirrored.GetPosition().y, 2.0f);
    EXPECT_EQ(mirrored.GetPosition().z, -3.0f);
    EXPECT_EQ(mirrored.GetOrientation().Z(), -1.0f);
    EXPECT_EQ(pair.GetLow().GetPosition().GetPosition().z, 3.0f);
    pair.Finish();
    // The nail under the axis: the bottom disk below, the top disk above.
    const auto key = std::make_pair(25, 30);
    // Column 25 is x = -4 + 25 * 0.2 = 1 and row 30 is y = 2, the cylinder's axis. It stands at 3
    // with height 2, so the low view sees 3 and the high view 5.
    ASSERT_TRUE(low.offered.count(key));
    ASSERT_TRUE(high.offered.count(key));
    EXPECT_FLOAT_EQ(low.offered[key], 3.0f);
    EXPECT_FLOAT_EQ(high.offered[key], 5.0f);
    // A top disk switched off leaves the upper envelope open.
    high.offered.clear();
    // Called between two chains. The walls of an upright cylinder are parallel to the view, so
    // without its top disk nothing is left for the high view to write.
    pair.SetTopCapped(false);
    EXPECT_FALSE(pair.GetHigh().IsTopCapped());
    pair.Start(qvvSolidPosition(P3(1, 2, 3), P3(0, 0, 1)));
    pair.Finish();
    EXPECT_TRUE(high.offered.empty());
}

TEST(SiSweepers, PlungeNullMoveAndPhases)
{
    const qvvFieldScanContainer grid =
        qvvtest::MakeScanContainer(kOrigin, kStep, kNails, kOrigin, kStep, kNails);
    const P3 up(0, 0, 1);
    {
        SCOPED_TRACE("plunge of an upright cylinder: only the bottom disk, at Finish");
        qvvtest::RecordingNailSetter setter;
        qvvFieldScanContext<qvvtest::RecordingNailSetter> context(&setter, &grid);
        qvvCylinderSweeper<LowScanner> cylinder(kCylinder, &context);
        cylinder.Start(qvvSolidPosition(P3(0, 0, 2), up));
        // The move runs along the axis, so the walls sweep out no new area seen from below. Only
        // the bottom disk counts, and its lowest place is known once the chain ends.
        const qvvSweepDirections d = Directions(P3(0, 0, -3), up);
        cylinder.Sweep(d);
        EXPECT_TRUE(setter.offered.empty());
        cylinder.Step(d, qvvSolidPosition(P3(0, 0, -1), up));
        EXPECT_TRUE(setter.offered.empty());
        cylinder.Finish();
        ASSERT_FALSE(setter.offered.empty());
        for (const auto& nail : setter.offered)
            EXPECT_FLOAT_EQ(nail.second, -1.0f);
        // The disk of radius 1.2: nails within it (21 columns across).
        EXPECT_TRUE(setter.offered.count(std::make_pair(20 + 5, 20)));
        // Column 25 lies at x = 1.0, inside the radius of 1.2, and column 27 at x = 1.4, outside.
        // Column 26 falls on the rim itself and is left unchecked.
        EXPECT_FALSE(setter.offered.count(std::make_pair(20 + 7, 20)));
    }
    for (Kind kind : kKinds)
    {
        SCOPED_TRACE(testing::Message() << "null move of a " << Name(kind));
        CountingSetter setter;
        qvvFieldScanContext<CountingSetter> context(&setter, &grid);
        std::unique_ptr<qvvSweeper> sweeper = Make<CountingScanner>(kind, &context);
        const qvvSolidPosition p(P3(0.1f, 0.2f, 0.5f), Unit(0.3f, 0, 0.95f));
        // A zero move has no direction of its own, so the sweepers have to handle it apart from
        // ordinary moves.
        const qvvSweepDirections null = Directions(P3(0, 0, 0), Unit(0.3f, 0, 0.95f));
        sweeper->Start(p);
        sweeper->Sweep(null);
        // The Sweep of a null move already writes the standing element; this count is the measure
        // for the next two phases.
        const int standing = setter.offers;
        EXPECT_GT(standing, 0);
        sweeper->Step(null, p);
        EXPECT_EQ(setter.offers, standing);
        sweeper->Finish();
        // Finish writes the same outline once more, at the end position. Step adds nothing, as the
        // element has not moved.
        EXPECT_EQ(setter.offers, 2 * standing);
    }
}

TEST(SiSweepers, DiskSwitchedOffWritesOnlyInAFullRaster)
{
    const qvvFieldScanContainer grid =
        qvvtest::MakeScanContainer(kOrigin, kStep, kNails, kOrigin, kStep, kNails);
    // An axis pointing down shows the top disk from below, and nothing else.
    const P3 down(0, 0, -1);
    // The lower end is at 3 and the axis points down, so the cylinder of height 2 has its top disk
    // at 3 - 2 = 1. That is the height expected of each nail written.
    const qvvSolidPosition p(P3(0, 0, 3), down);
    struct Case
    {
        bool capped;
        bool fullRaster;
        bool writes;
    };
    // A disk switched off writes nothing in normal scanning, but does write while the full raster
    // is on.
    const Case cases[] = {{true, false, true}, {false, false, false}, {false, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "capped " << c.capped << " raster " << c.fullRaster);
        // Held by pointer so that the setting can be made for one case only; it is dropped again
        // at the end of the iteration.
        std::unique_ptr<qvvtest::ScopedDebugSettings> settings;
        if (c.fullRaster)
            settings.reset(new qvvtest::ScopedDebugSettings("[DebugEngine]\nSIFullRaster=1\n"));
        qvvtest::RecordingNailSetter setter;
        qvvFieldScanContext<qvvtest::RecordingNailSetter> context(&setter, &grid);
        qvvCylinderSweeper<LowScanner> cylinder(kCylinder, &context);
        // Set before Start, and read back after the raster to see that the raster did not change
        // it for good.
        cylinder.SetTopCapped(c.capped);
        cylinder.Start(p);
        const qvvSweepDirections null = Directions(P3(0, 0, 0), down);
        cylinder.Sweep(null);
        cylinder.Step(null, p);
        cylinder.Finish();
        EXPECT_EQ(!setter.offered.empty(), c.writes);
        for (const auto& nail : setter.offered)
            EXPECT_FLOAT_EQ(nail.second, 1.0f);
        if (c.fullRaster)
        {
            // Restored after the raster; and Finish alone writes nothing.
            setter.offered.clear();
            // No Sweep or Step this time: in a full raster these two do the writing, so the chain
            // leaves no nail.
            cylinder.Start(p);
            cylinder.Finish();
            EXPECT_TRUE(setter.offered.empty());
            EXPECT_FALSE(cylinder.IsTopCapped());
        }
    }
}

TEST(SiSweepers, FullRasterGivesTheSameNailsAsNormalScanning)
{
    const Kind kinds[] = {SPHERE, CYLINDER, CONE, CONE_DOWN};
    for (Kind kind : kinds)
        for (const Path& path : Paths())
        {
            // A standing path has only Start and Finish. That writes nothing in a full raster, so
            // there would be nothing to compare.
            if (path.tips.size() < 2)
                continue;
            SCOPED_TRACE(testing::Message() << Name(kind) << ", " << path.name);
            HeightField normal;
            {
                std::unique_ptr<qvvSweeper> sweeper = Make<FieldScanner>(kind, &normal.context);
                Drive(*sweeper, path.tips, path.axis);
            }
            HeightField raster;
            {
                // Made only after the normal run has ended, and limited to this block, so each
                // field is cut in one mode alone.
                const qvvtest::ScopedDebugSettings settings("[DebugEngine]\nSIFullRaster=1\n");
                std::unique_ptr<qvvSweeper> sweeper = Make<FieldScanner>(kind, &raster.context);
                Drive(*sweeper, path.tips, path.axis);
            }
            // Nails cut by both carry the same envelope; a nail exactly on
            // the footprint's rim (a disk edge through a nail) may be taken
            // by one decomposition only.
            int differing = 0, rimOnly = 0;
            for (size_t k = 0; k < normal.elements.size(); ++k)
            {
                const float a = normal.elements[k].m_height, b = raster.elements[k].m_height;
                // The nail was cut in one run and not in the other. Such nails are counted apart,
                // because comparing a cut height with the stock would report a huge difference for
                // a mere rim case.
                if ((a < kStock) != (b < kStock))
                    ++rimOnly;
                else if (std::fabs(a - b) > 2e-3f)
                {
                    ++differing;
                    ADD_FAILURE() << "nail " << k % kNails << "," << k / kNails << ": " << a
                                  << " against " << b;
                }
            }
            EXPECT_EQ(differing, 0);
            EXPECT_LE(rimOnly, 2);
        }
}

// In a full raster Sweep and Step write the surfaces between them, and Finish must not add the end
// outline that normal scanning writes there.
TEST(SiSweepers, FullRasterFinishWritesNothing)
{
    const qvvtest::ScopedDebugSettings settings("[DebugEngine]\nSIFullRaster=1\n");
    const qvvFieldScanContainer grid =
        qvvtest::MakeScanContainer(kOrigin, kStep, kNails, kOrigin, kStep, kNails);
    for (Kind kind : kKinds)
    {
        SCOPED_TRACE(Name(kind));
        CountingSetter setter;
        qvvFieldScanContext<CountingSetter> context(&setter, &grid);
        std::unique_ptr<qvvSweeper> sweeper = Make<CountingScanner>(kind, &context);
        const P3 up(0, 0, 1);
        sweeper->Start(qvvSolidPosition(P3(-1, 0, 0), up));
        const qvvSweepDirections d = Directions(P3(2, 0.5f, 0), up);
        sweeper->Sweep(d);
        const int atSweep = setter.offers;
        sweeper->Step(d, qvvSolidPosition(P3(1, 0.5f, 0), up));
        // Step must add offers of its own here, unlike the Step of a null move.
        EXPECT_GT(setter.offers, atSweep);
        const int atStep = setter.offers;
        sweeper->Finish();
        EXPECT_EQ(setter.offers, atStep);
    }
}

TEST(SiSweepers, SphereIsFullOnlyWhenItReachesAboveItsCentre)
{
    struct Case
    {
        qvvSphereSweeperParams params;
        bool full;
    };
    // The values are radius, distance to tip, height and centre height. The sphere is full when
    // distance plus height passes the centre: 1 + 2 = 3 does not pass 3, but 1.5 + 3 = 4.5 passes
    // 3.5. An excess of 2e-6 is already enough.
    const Case cases[] = {
        // Tip spheres (distance to tip 0) decide as before.
        {{2.0f, 0.0f, 2.0f, 2.0f}, false}, // ball end mill up to the equator
        {{2.0f, 0.0f, 4.0f, 2.0f}, true},  // a whole ball
        {{2.0f, 0.0f, 2.0f + 2e-6f, 2.0f}, true},
        // Above the tip: the height counts from the element's lower end.
        {{2.0f, 1.0f, 2.0f, 3.0f}, false}, // lollipop lower half up to its equator
        {{2.0f, 1.0f, 4.0f, 3.0f}, true},  // lollipop ball up to its top
        {{2.0f, 1.5f, 3.0f, 3.5f}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.params.distToTip << " " << c.params.height);
        EXPECT_EQ(IsFullSphere(c.params), c.full);
        const qvvFieldScanContainer grid =
            qvvtest::MakeScanContainer(kOrigin, kStep, kNails, kOrigin, kStep, kNails);
        qvvtest::RecordingNailSetter setter;
        qvvFieldScanContext<qvvtest::RecordingNailSetter> context(&setter, &grid);
        qvvHalfSphereSweeper<LowScanner> sphere(c.params, &context);
        // The sweeper must reach the same answer as the free function, given the same parameters.
        EXPECT_EQ(sphere.IsFull(), c.full);
    }
}

TEST(SiSweepers, FactoryCreatesTheKindsAndLogsThem)
{
    const qvvtest::ScopedDebugSettings settings(
        "[DebugEngine]\nShowDebugMessages=1\nPrintIntersectorCreation=1\n");
    qvvtest::DebugCapture capture;
    const qvvFieldScanContainer grid =
        qvvtest::MakeScanContainer(kOrigin, kStep, kNails, kOrigin, kStep, kNails);
    // The setters may be null because the sweepers are only created and queried here, not driven.
    qvvSISweepersFactory::OneSideContext one(nullptr, &grid);
    qvvSISweepersFactory::LowContext low(nullptr, &grid);
    qvvSISweepersFactory::HighContext high(nullptr, &grid);
    namespace F = qvvSISweepersFactory;
    struct Case
    {
        // Returns a raw pointer that the caller owns; the loop below puts it straight into a
        // unique_ptr.
        std::function<qvvSweeper*()> create;
        // Tests the concrete type behind the base pointer, since the getters and the log line
        // alone would not reveal a wrong scanner.
        std::function<bool(qvvSweeper*)> isKind;
        float r, distToTip, height;
        const char* line;
    };
    // Its top is at 1 + 4 = 5, above the centre at 3, so the log must call it a full sphere.
    // kSphere ends at its centre and is logged without that word.
    const qvvSphereSweeperParams lollipop{2.0f, 1.0f, 4.0f, 3.0f};
    const Case cases[] = {
        {[&] { return F::CreateSphereSweeperOneSide(kSphere, &one); },
         [](qvvSweeper* s) { return dynamic_cast<F::OneSideSphereSweeper*>(s) != nullptr; }, 1.5f,
         0.3f, 1.5f,
         "Using sphere-sweeper for one side (r=1.5, distToTip=0.3, height=1.5, centerheight=1.8)."},
        {[&] { return F::CreateSphereSweeperOneSide(lollipop, &one); },
         [](qvvSweeper* s) { return dynamic_cast<F::OneSideSphereSweeper*>(s) != nullptr; }, 2.0f,
         1.0f, 4.0f,
         "Using full sphere-sweeper for one side (r=2, distToTip=1, height=4, centerheight=3)."},
        {[&] { return F::CreateCylinderSweeperOneSide(kCylinder, &one); },
         [](qvvSweeper* s) { return dynamic_cast<F::OneSideCylinderSweeper*>(s) != nullptr; }, 1.2f,
         0.3f, 2.0f, "Using cylinder-sweeper for one side (r=1.2, distToTip=0.3, height=2)."},
        {[&] { return F::CreateConeSweeperOneSide(kConeDown, &one); },
         [](qvvSweeper* s) { return dynamic_cast<F::OneSideConeSweeper*>(s) != nullptr; }, 1.6f,
         0.3f, 1.5f,
         "Using cone-sweeper for one side (botR=1.6, topR=0.6, distToTip=0.3, height=1.5)."},
        {[&] { return F::CreateSphereSweeperTwoSides(kSphere, &low, &high); },
         [](qvvSweeper* s) { return dynamic_cast<F::TwoSidesSphereSweeper*>(s) != nullptr; }, 1.5f,
         0.3f, 1.5f,
         "Using sphere-sweeper for two sides (r=1.5, distToTip=0.3, height=1.5, "
         "centerheight=1.8)."},
        {[&] { return F::CreateCylinderSweeperTwoSides(kCylinder, &low, &high); },
         [](qvvSweeper* s) { return dynamic_cast<F::TwoSidesCylinderSweeper*>(s) != nullptr; },
         1.2f, 0.3f, 2.0f,
         "Using cylinder-sweeper for two sides (r=1.2, distToTip=0.3, height=2)."},
        {[&] { return F::CreateConeSweeperTwoSides(kCone, &low, &high); },
         [](qvvSweeper* s) { return dynamic_cast<F::TwoSidesConeSweeper*>(s) != nullptr; }, 1.6f,
         0.3f, 1.5f,
         "Using cone-sweeper for two sides (botR=0.6, topR=1.6, distToTip=0.3, height=1.5)."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        // Drops the lines of earlier cases, so that the check for exactly one line holds for this
        // creation alone.
        capture.Clear();
        std::unique_ptr<qvvSweeper> sweeper(c.create());
        ASSERT_TRUE(sweeper);
        EXPECT_TRUE(c.isKind(sweeper.get()));
        // Compared exactly, because the parameters should be passed through and not recomputed.
        // For cones this is the larger radius.
        EXPECT_EQ(sweeper->GetRadius(), c.r);
        EXPECT_EQ(sweeper->GetDistToTip(), c.distToTip);
        EXPECT_EQ(sweeper->GetHeight(), c.height);
        EXPECT_TRUE(sweeper->IsBottomCapped());
        EXPECT_TRUE(sweeper->IsTopCapped());
        const std::vector<std::string> lines = capture.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(c.line), std::string::npos) << lines[0];
    }
    // Both sweepers of a pair take the flags.
    std::unique_ptr<qvvSweeper> pair(F::CreateCylinderSweeperTwoSides(kCylinder, &low, &high));
    // Called through the base class, the flag must reach both halves of the pair and leave the top
    // flag alone. Otherwise the two views would scan different solids.
    pair->SetBottomCapped(false);
    const F::TwoSidesCylinderSweeper& typed =
        dynamic_cast<const F::TwoSidesCylinderSweeper&>(*pair);
    EXPECT_FALSE(typed.GetLow().IsBottomCapped());
    EXPECT_FALSE(typed.GetHigh().IsBottomCapped());
    EXPECT_TRUE(typed.GetHigh().IsTopCapped());
}

// Makes no settings of its own, so it relies on both debug switches being off by default and on
// earlier tests having restored theirs.
TEST(SiSweepers, FactoryIsQuietWithoutTheDebugSettings)
{
    qvvtest::DebugCapture capture;
    const qvvFieldScanContainer grid =
        qvvtest::MakeScanContainer(kOrigin, kStep, kNails, kOrigin, kStep, kNails);
    qvvSISweepersFactory::OneSideContext one(nullptr, &grid);
    std::unique_ptr<qvvSweeper> s(qvvSISweepersFactory::CreateSphereSweeperOneSide(kSphere, &one));
    EXPECT_TRUE(capture.Lines().empty());
}

} // namespace test_si_sweepers
