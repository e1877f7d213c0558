/*
 * Checks outlines piece by piece: a test sets an outline from a position and a move, has a scanner
 * walk its segment collection over a nail grid, and compares the heights recorded per nail with an
 * oracle that computes the same surface independently. The fixture shares one grid, recording
 * setter, context and scanner between the cases of a test, so recorded heights must be cleared
 * before a case starts. Simple shapes have closed-form oracles, while cones are searched
 * numerically for their lowest point. The last cone test scans all pieces of a moving cone into
 * one record and compares their union with the swept solid. A few tests need no scan and check
 * classifications and arcs directly.
 */
#include "verifier/intersection/qvvConeProjections.h"
#include "verifier/intersection/qvvFieldScanner.h"
#include "verifier/intersection/qvvToolOutlines.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/tests/qvvSweptSolidOracles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace test_si_outlines
{

using namespace Verifier;
using namespace Verifier::SI;
using qvvtest::V3;

namespace
{

typedef cadcam::qvTPoint3d<float> P3;

// 49 nails make 48 steps of 0.25, which is 12 units, so nail 0 lies at -6, nail 24 at 0 and nail
// 48 at 6.
const int32_t kNails = 49;

// Nails every 0.25 from -6 to 6 on both axes, enlargement 0.05.
class OutlineScan : public ::testing::Test
{
protected:
    OutlineScan()
        : m_grid(qvvtest::MakeScanContainer(-6, 0.25f, kNails, -6, 0.25f, kNails, 1, 0, 0.05f)),
          m_context(&m_setter, &m_grid), m_scanner(&m_context)
    {
    }

    // The tests hold the returned count against a lower bound, so that a case in which hardly a
    // nail meets the piece cannot pass unnoticed.
    int Compare(const qvvtest::PieceOracle& oracle)
    {
        return qvvtest::CompareWithOracle(m_setter, m_grid, kNails, kNails, oracle);
    }

    // The swept circle (centre q, axis o, radius R, move m) as oracle.
    int CompareSwept(V3 q, V3 o, double R, V3 m)
    {
        // Stretches the move parameter from 0..1 to -0.03..1.03. The enlargement of 0.05 lets a
        // scan reach slightly past both ends of the move, and this second oracle still has a
        // height there: a move of length 4 gains 0.12 at each end.
        const qvvtest::PieceOracle relaxed = [=](double x, double y, double& z)
        { return qvvtest::SweptCircleOracle(q, o, R, m, x, y, z, -0.03, 1.03); };
        return qvvtest::CompareWithOracle(
            m_setter, m_grid, kNails, kNails,
            [=](double x, double y, double& z)
            { return qvvtest::SweptCircleOracle(q, o, R, m, x, y, z); },
            2e-3, &relaxed);
    }

    // The order of these members matters: they are constructed as declared, the context is given
    // the addresses of the setter and the grid, and the scanner is given the address of the
    // context.
    qvvFieldScanContainer m_grid;
    qvvtest::RecordingNailSetter m_setter;
    qvvFieldScanContext<qvvtest::RecordingNailSetter> m_context;
    qvvTFieldCoordinateScanner_RangeAndBounding<qvvtest::RecordingNailSetter> m_scanner;
};

V3 ToV3(const P3& p)
{
    return V3{p.x, p.y, p.z};
}

// Divides by the length, so the zero vector must not be passed. Rounded literals such as (0.3,
// -0.4, 0.866) come out with unit length to float precision.
P3 Normalized(float x, float y, float z)
{
    const float l = std::sqrt(x * x + y * y + z * z);
    return P3(x / l, y / l, z / l);
}

// The orientation is wrapped as a unit vector without being normalised here, so callers must pass
// one of length 1. The move keeps its length and may be zero, as one of the rim cases shows.
qvvSweepDirections Directions(const P3& move, const P3& orientation)
{
    return qvvSweepDirections(qvvDirectionVector(move), qvvUnitVectorDirections(orientation));
}

// The lowest point of the lower half ball (the half where (q - c) . d <= 0
// for every d given) over a nail.
qvvtest::PieceOracle HalfBall(V3 c, double R, std::vector<V3> halves)
{
    // Captures by value, because the returned oracle is called after the parameters of this
    // function are gone.
    return [=](double x, double y, double& z)
    {
        const double dx = x - c.x, dy = y - c.y, r2 = dx * dx + dy * dy;
        // Also keeps the square root below from getting a negative argument.
        if (r2 > R * R)
            return false;
        // Only the sphere's own lowest point is considered. With R = 4, the nail under the centre
        // gets q = (0, 0, -4): d = (0, 0, 1) gives -4 and keeps it, d = (0, 0, -1) gives 4 and
        // drops it. A dropped nail gets no height from the flat cut face, which is not part of
        // this piece.
        const V3 q{dx, dy, -std::sqrt(R * R - r2)};
        // The slack of 1e-9 keeps points lying on a dividing plane, where rounding may turn the
        // product slightly positive.
        for (const V3& d : halves)
            if (qvvtest::Dot(q, d) > 1e-9)
                return false;
        z = c.z + q.z;
        return true;
    };
}

} // namespace

TEST_F(OutlineScan, DiscOutlineCoversTheTiltedDiscWithItsPlane)
{
    const P3 centre(0.3f, -0.2f, 2.0f);
    const float R = 3.0f;
    const P3 axes[] = {
        P3(0, 0, 1),  Normalized(0.6f, 0, 0.8f), Normalized(0.3f, -0.4f, 0.866f), P3(1, 0, 0),
        P3(0, 0, -1), Normalized(0.6f, 0, -0.8f)};
    for (const P3& axis : axes)
    {
        SCOPED_TRACE(testing::Message() << axis.x << " " << axis.y << " " << axis.z);
        // Heights recorded for the previous axis would otherwise be compared with this one's
        // oracle.
        m_setter.offered.clear();
        qvvDiscOutline disc(&m_grid, R);
        const qvvSolidPosition position(centre, axis);
        disc.SetAtPosition(position);
        m_scanner.ScanPlane(disc.GetCollection(), position);
        // Applies to (1, 0, 0), (0, 0, -1) and the axis tilted downwards. Leaving the loop here
        // also keeps the oracle below from dividing by a z component of zero.
        if (!(axis.z > 1e-5f))
        {
            // Horizontal or pointing down: nothing.
            EXPECT_TRUE(disc.IsInactive());
            EXPECT_TRUE(m_setter.offered.empty());
            continue;
        }
        const V3 c = ToV3(centre), n = ToV3(axis);
        const int covered = Compare(
            [=](double x, double y, double& z)
            {
                // Solves n . (q - c) = 0 for the height. For the axis (0.6, 0, 0.8), a nail 1 to
                // the right of the centre gets z = 2 - 0.6 / 0.8 = 1.25.
                z = c.z - (n.x * (x - c.x) + n.y * (y - c.y)) / n.z;
                const V3 d = V3{x, y, z} - c;
                // The distance is measured in the tilted plane, so the footprint is an ellipse:
                // for the axis (0.6, 0, 0.8) it reaches 3 * 0.8 = 2.4 along x but the full 3 along
                // y.
                return qvvtest::Dot(d, d) <= R * R;
            });
        EXPECT_GT(covered, 100);
        // A copy scans the same cells once it rebuilds its collection.
        qvvDiscOutline copy(disc);
        // The copy needs its own setter and therefore its own context and scanner, since the
        // fixture's record is the one it is compared with.
        qvvtest::RecordingNailSetter again;
        qvvFieldScanContext<qvvtest::RecordingNailSetter> context(&again, &m_grid);
        qvvTFieldCoordinateScanner_RangeAndBounding<qvvtest::RecordingNailSetter> scanner(&context);
        scanner.ScanPlane(copy.GetCollection(), position);
        // Compares the two records exactly, the same nails with the same heights and no tolerance,
        // so a copy may not differ even by rounding.
        EXPECT_EQ(again.offered, m_setter.offered);
    }
}

TEST_F(OutlineScan, HalfSphereStandingCoversTheLowerHalfBall)
{
    const P3 centre(0.2f, 0.1f, 1.0f);
    const float R = 4.0f;
    const P3 directions[] = {P3(0, 0, 1),
                             P3(0, 0, -1),
                             Normalized(0.6f, 0, 0.8f),
                             Normalized(0.6f, 0, -0.8f),
                             Normalized(0, 0.8f, -0.6f),
                             Normalized(-0.5f, 0.5f, 0.7f),
                             P3(1, 0, 0),
                             Normalized(0.3f, -0.95f, 0)};
    for (const P3& d : directions)
    {
        SCOPED_TRACE(testing::Message() << d.x << " " << d.y << " " << d.z);
        m_setter.offered.clear();
        qvvHalfSphereOutline sphere(&m_grid, R);
        // The direction is passed twice, inside the position and as a unit vector with its derived
        // directions, and both have to describe the same vector.
        sphere.SetStanding(qvvSolidPosition(centre, d), qvvUnitVectorDirections(d));
        m_scanner.ScanSphere(sphere.GetCollection(), centre, R);
        const int covered = Compare(HalfBall(ToV3(centre), R, {ToV3(d)}));
        // Straight down, every lower point lies on the wrong side of the cut. A tilt already
        // leaves a crescent: for (0.6, 0, -0.8) the points with q.x <= -4/3 |q.z| remain, so that
        // case still has to cover its nails.
        if (d.z < -0.99f)
        {
            EXPECT_TRUE(m_setter.offered.empty());
        }
        else
        {
            EXPECT_GT(covered, 50);
        }
    }
}

TEST_F(OutlineScan, HalfSphereAtAMoveStartLeavesTheSweptHalf)
{
    const P3 centre(0.0f, 0.3f, 1.0f);
    const float R = 4.0f;
    struct Case
    {
        P3 orientation;
        P3 move;
    };
    // The moves run level, downwards, upwards and against the tilt. In the last case the move is
    // straight up, where q . m <= 0 holds for each lower point, so the move takes nothing from the
    // standing half ball.
    const Case cases[] = {
        {P3(0, 0, 1), P3(3, 1, 0)},
        {P3(0, 0, 1), P3(3, 1, -1)},
        {Normalized(0.6f, 0, 0.8f), P3(0, 3, 0)},
        {Normalized(0.6f, 0, 0.8f), P3(0, 3, -1)},
        {Normalized(0.6f, 0, 0.8f), P3(-3, 0, 0)},
        {Normalized(0, 0.6f, 0.8f), P3(2, 2, 1)},
        {Normalized(0.3f, 0.4f, 0.866f), P3(-1, 2, -0.5f)},
        {Normalized(0.3f, 0.4f, 0.866f), P3(0, 0, 2)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.orientation.x << " " << c.orientation.y << " "
                                        << c.move.x << " " << c.move.y << " " << c.move.z);
        m_setter.offered.clear();
        qvvHalfSphereOutline sphere(&m_grid, R);
        // These directions, the position and the separate unit vector must all be built from the
        // same orientation.
        const qvvSweepDirections d = Directions(c.move, c.orientation);
        sphere.SetForMove(qvvSolidPosition(centre, c.orientation),
                          qvvUnitVectorDirections(c.orientation), d);
        m_scanner.ScanSphere(sphere.GetCollection(), centre, R);
        // Two halves must hold at once: away from the orientation, as when standing, and away from
        // the move, because the part facing the move is covered again by the sweep.
        EXPECT_GT(Compare(HalfBall(ToV3(centre), R, {ToV3(c.orientation), ToV3(c.move)})), 20);
    }
}

TEST_F(OutlineScan, HalfSphereAtAJointLeavesWhatNeitherMoveSweeps)
{
    const P3 centre(0.0f, 0.0f, 1.0f);
    const float R = 4.0f;
    struct Case
    {
        P3 orientation;
        // Already turned round: an arriving move of (3, 0, 0) is entered as (-3, 0, 0). Seen from
        // the joint both moves then lead away from it, and the same test q . m <= 0 serves for
        // both.
        P3 previousReversed;
        P3 next;
    };
    const Case cases[] = {
        {P3(0, 0, 1), P3(-3, 0, 0), P3(0, 3, 0)},
        {P3(0, 0, 1), P3(-3, -1, 0), P3(3, -1, 0)},
        {Normalized(0.6f, 0, 0.8f), P3(-3, 0, 0), P3(0, 3, 0)},
        {Normalized(0, 0.6f, 0.8f), P3(-2, -2, 0.5f), P3(2, -1, -0.5f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.previousReversed.x << " " << c.previousReversed.y
                                        << " " << c.next.x << " " << c.next.y);
        m_setter.offered.clear();
        qvvHalfSphereOutline sphere(&m_grid, R);
        sphere.SetForJoint(
            qvvSolidPosition(centre, c.orientation), qvvUnitVectorDirections(c.orientation),
            Directions(c.previousReversed, c.orientation), Directions(c.next, c.orientation));
        m_scanner.ScanSphere(sphere.GetCollection(), centre, R);
        // Three conditions cut the ball here, which leaves a wedge of the sphere and explains a
        // lower bound well below that of the standing half sphere.
        EXPECT_GT(Compare(HalfBall(ToV3(centre), R,
                                   {ToV3(c.orientation), ToV3(c.previousReversed), ToV3(c.next)})),
                  20);
    }
}

TEST_F(OutlineScan, SweptRimCoversTheLowerSheetOfTheSweptCircle)
{
    const P3 centre(-2.0f, -1.0f, 1.0f);
    const float R = 2.0f;
    struct Case
    {
        P3 orientation;
        P3 move;
    };
    // (1.8, 0, 2.4) is 3 times (0.6, 0, 0.8), so the last two moves run exactly along the axis,
    // where the swept circle becomes the side of a right cylinder.
    const Case cases[] = {
        {P3(0, 0, 1), P3(4, 1, 1.5f)},
        {P3(0, 0, 1), P3(4, 1, -1.5f)},
        {Normalized(0.6f, 0, 0.8f), P3(3, 2, -1)},
        {Normalized(0, 0.6f, 0.8f), P3(2, 3, 0.5f)},
        {Normalized(0.6f, 0, 0.8f), P3(1.8f, 0, 2.4f)},   // along the axis
        {Normalized(0.6f, 0, 0.8f), P3(-1.8f, 0, -2.4f)}, // down the axis
    };
    for (const Case& c : cases)
        for (bool side : {false, true})
        {
            const qvvSweepDirections d = Directions(c.move, c.orientation);
            // The test for a move along the axis covers both senses, up and down, so the last two
            // cases are scanned with the flag unset only.
            if (side && d.IsMoveAlongAxis())
            {
                // Along the axis the side flag picks the right-hand silhouette,
                // which the top disk's rim (left to the cylinder) never needs.
                qvvSweptDiscOutlineHolder rim(&m_grid, R);
                rim.SetSweptCircle(centre, d, side);
                EXPECT_TRUE(rim.IsInactive());
                continue;
            }
            SCOPED_TRACE(testing::Message()
                         << c.orientation.x << " " << c.orientation.y << " " << c.move.x << " "
                         << c.move.y << " " << c.move.z << " side " << side);
            m_setter.offered.clear();
            qvvSweptDiscOutlineHolder rim(&m_grid, R);
            rim.SetSweptCircle(centre, d, side);
            m_scanner.ScanSweptCircle(rim.GetCollection(), centre, d, R);
            // The oracle does not know the side flag. Where the move is oblique, both values of
            // the flag must therefore cover the same lower sheet.
            const int covered = CompareSwept(ToV3(centre), ToV3(c.orientation), R, ToV3(c.move));
            EXPECT_GT(covered, 20);
        }
}

TEST_F(OutlineScan, TubeAndCylinderSideCoverTheirRightCylinders)
{
    const P3 centre(-2.0f, -1.0f, 1.0f);
    const float R = 1.5f;
    const P3 moves[] = {P3(4, 1, -1), P3(3, -2, 1.2f), P3(-4, 2, 0)};
    for (const P3& m : moves)
    {
        SCOPED_TRACE(testing::Message() << m.x << " " << m.y << " " << m.z);
        m_setter.offered.clear();
        qvvSweptDiscOutlineHolder tube(&m_grid, R);
        // The outline is set up with a vertical orientation, yet the scan and the oracle below
        // take the move's own unit vector as the axis. The outline for a tube must thus depend on
        // the move and not on the orientation it came with.
        tube.SetSweptCircleAlongAxis(centre, Directions(m, P3(0, 0, 1)));
        const qvvDirectionVector move{m};
        m_scanner.ScanSweptCircle(tube.GetCollection(), centre,
                                  qvvSweepDirections(move, move.GetUnit()), R);
        const V3 mm = ToV3(m);
        const int covered = CompareSwept(ToV3(centre), qvvtest::Unit(mm), R, mm);
        EXPECT_GT(covered, 50);
    }
    const P3 axes[] = {P3(2.4f, 0, 3.2f), P3(0, 1.8f, 2.4f), P3(-1, 1, 2)};
    for (const P3& a : axes)
    {
        SCOPED_TRACE(testing::Message() << a.x << " " << a.y << " " << a.z);
        m_setter.offered.clear();
        qvvSweptDiscOutlineHolder side(&m_grid, R);
        // The vector carries the cylinder's height in its length: (2.4, 0, 3.2) stands for a
        // cylinder of height 4 along (0.6, 0, 0.8).
        const qvvDirectionVector axis{a};
        const qvvSolidPosition position(centre, axis.GetUnit());
        side.SetSideStanding(position, axis);
        // A standing cylinder side is scanned as a circle swept along its own axis, so the axis
        // appears both as the move and, normalised, as the orientation.
        m_scanner.ScanSweptCircle(side.GetCollection(), centre,
                                  qvvSweepDirections(axis, axis.GetUnit()), R);
        const V3 aa = ToV3(a);
        const int covered = CompareSwept(ToV3(centre), qvvtest::Unit(aa), R, aa);
        EXPECT_GT(covered, 20);
    }
    // Straight up, straight down or not at all: nothing.
    for (const P3& m : {P3(0, 0, 2), P3(0, 0, -2), P3(0, 0, 0)})
    {
        qvvSweptDiscOutlineHolder rim(&m_grid, R);
        rim.SetSweptCircle(centre, Directions(m, P3(0, 0, 1)), false);
        EXPECT_TRUE(rim.IsInactive());
        // An inactive outline can still be asked for its collection, which then has no segments,
        // so code that scans it needs no check beforehand.
        EXPECT_TRUE(rim.GetCollection().GetSegments().empty());
    }
}

TEST_F(OutlineScan, CylinderSideAtMoveEndsAndJointsFacesAwayFromTheMoves)
{
    const P3 p(-1.0f, -0.5f, 1.0f);
    const float R = 1.5f;
    struct Case
    {
        P3 axis;
        P3 move1;
        P3 move2;
    };
    const Case cases[] = {
        {P3(1.8f, 0, 2.4f), P3(0, 3, 0), P3(-3, 0, 0)},
        {P3(1.8f, 0, 2.4f), P3(0, -3, 1), P3(3, 1, 0)},
        {P3(0, 1.5f, 2.6f), P3(3, 0, -0.5f), P3(0, -3, 0)},
        {P3(-1, 1, 2.5f), P3(2, 2, 0), P3(-2, 2, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.axis.x << " " << c.axis.y << " moves " << c.move1.x << "," << c.move1.y
                     << " " << c.move2.x << "," << c.move2.y);
        const qvvDirectionVector axis{c.axis};
        const qvvSolidPosition position(p, axis.GetUnit());
        // The unit vector is taken from the axis, because the axis itself has the cylinder's
        // height as its length and Directions expects length 1.
        const qvvSweepDirections d1 = Directions(c.move1, axis.GetUnit().GetVector());
        const qvvSweepDirections d2 = Directions(c.move2, axis.GetUnit().GetVector());
        const V3 a = ToV3(c.axis), m1 = ToV3(c.move1), m2 = ToV3(c.move2);
        // Builds the oracle for one or two moves. The circle swept along the axis gives the point
        // on the cylinder's side, and the point counts only if its radial direction turns towards
        // none of the moves.
        auto oracle = [=](std::vector<V3> moves)
        {
            return [=](double x, double y, double& z)
            {
                V3 radial;
                // The range 0 to 1 is spelled out only because the output for the radial direction
                // comes after it in the argument list.
                if (!qvvtest::SweptCircleOracle(ToV3(p), qvvtest::Unit(a), R, a, x, y, z, 0, 1,
                                                &radial))
                    return false;
                for (const V3& m : moves)
                    if (qvvtest::Dot(radial, m) > 1e-9)
                        return false;
                return true;
            };
        };
        // Runs each case twice, first as the end of a single move and then as a joint of both
        // moves, with the same position and axis.
        for (int joint = 0; joint < 2; ++joint)
        {
            m_setter.offered.clear();
            qvvSweptDiscOutlineHolder side(&m_grid, R);
            if (joint)
                side.SetSideJoint(position, axis, d1, d2);
            else
                side.SetSideMoveEnd(position, axis, d1);
            m_scanner.ScanSweptCircle(side.GetCollection(), p,
                                      qvvSweepDirections(axis, axis.GetUnit()), R);
            // Both branches return the same closure type, since they come from the same lambda,
            // and so the conditional can be used with auto.
            const auto piece = joint ? oracle({m1, m2}) : oracle({m1});
            // Leaves out the test against the moves and lengthens the cylinder by 3 % at each end,
            // about 0.09 for a height of 3. It gives heights for nails that the enlargement takes
            // in just beyond the edges of the piece.
            const auto grown = [=](double x, double y, double& z) {
                return qvvtest::SweptCircleOracle(ToV3(p), qvvtest::Unit(a), R, a, x, y, z, -0.03,
                                                  1.03);
            };
            // The comparison takes the address of a PieceOracle, so the lambda has to be stored in
            // an object of that type first.
            const qvvtest::PieceOracle relaxed = grown;
            const int covered =
                qvvtest::CompareWithOracle(m_setter, m_grid, kNails, kNails, piece, 2e-3, &relaxed);
            // A joint gets no lower bound, since two moves can leave nothing. In the second case a
            // radial facing down is (0.8c, s, -0.6c) with c > 0; the first move asks for s >=
            // -0.2c and the second for s <= -2.4c, which exclude each other.
            if (!joint)
            {
                EXPECT_GT(covered, 10);
            }
        }
    }
}

TEST_F(OutlineScan, SweptSideFaceIsTheLowerTangentPlaneOfTheMovedCylinder)
{
    const P3 p(-2.0f, -1.5f, 1.0f);
    const float R = 1.0f;
    struct Case
    {
        P3 axis;
        P3 move;
    };
    const Case cases[] = {{P3(1.8f, 0, 2.4f), P3(0, 4, 1)},
                          {P3(1.2f, 0, 1.6f), P3(0, 4, -1)},
                          {P3(0, 1.2f, 1.6f), P3(3, 2, 0.5f)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.move.x << " " << c.move.y);
        m_setter.offered.clear();
        const qvvDirectionVector axis{c.axis};
        qvvQuadOutlineHolder quad(&m_grid);
        quad.SetSweptSide(qvvSolidPosition(p, axis.GetUnit()),
                          qvvSweepDirections(axis, axis.GetUnit()),
                          Directions(c.move, axis.GetUnit().GetVector()), R);
        ASSERT_FALSE(quad.IsInactive());
        // The scan takes the plane from the outline itself, so a wrong plane point or normal shows
        // up as wrong heights and not only a wrong contour.
        m_scanner.ScanPlaneWithNormal(quad.GetCollection(), quad.GetPlanePoint(),
                                      quad.GetPlaneNormal());
        // Oracle: the face p + s + u m + v a, s = R n with n across m and a,
        // pointing down.
        const V3 a = ToV3(c.axis), m = ToV3(c.move);
        // The cross product may point either way. It gives z = -7.2 for the first case, which is
        // kept, and z = 3.6 for the third, which is turned round so that the offset by R leads to
        // the lower of the two tangent planes.
        V3 n = qvvtest::Unit(qvvtest::Cross(m, a));
        if (n.z > 0)
            n = -1.0 * n;
        const V3 base = ToV3(p) + R * n;
        const int covered = Compare(
            [&](double x, double y, double& z)
            {
                // Solves x and y for u and v by Cramer's rule. The determinant is the z component
                // of m x a, so it would be zero for a vertical face; the three cases here avoid
                // that.
                const double det = m.x * a.y - m.y * a.x;
                const double bx = x - base.x, by = y - base.y;
                const double u = (bx * a.y - by * a.x) / det;
                const double v = (m.x * by - m.y * bx) / det;
                // u runs along the move and v along the axis, and both must stay within 0 and 1
                // for the nail to meet the parallelogram.
                if (u < 0 || u > 1 || v < 0 || v > 1)
                    return false;
                z = base.z + u * m.z + v * a.z;
                return true;
            });
        EXPECT_GT(covered, 10);
    }
    // A vertical cylinder moved sideways has a vertical side face: nothing.
    qvvQuadOutlineHolder quad(&m_grid);
    const qvvDirectionVector axis{P3(0, 0, 3)};
    // Here m x a = (3, -12, 0) has no z component, so the face projects to a line and covers no
    // nail.
    quad.SetSweptSide(qvvSolidPosition(p, axis.GetUnit()), qvvSweepDirections(axis, axis.GetUnit()),
                      Directions(P3(4, 1, 0), P3(0, 0, 1)), R);
    EXPECT_TRUE(quad.IsInactive());
}

TEST_F(OutlineScan, TriangleAndQuadOutlines)
{
    // These are the x and y of the three corners in space on the next line; the outline uses the
    // flat points and the scan plane the others, so both sets must be changed together.
    const qvvPoint2f apex(0, 4), p1(-3, -2), p2(4, -1);
    const P3 a3(0, 4, 1), b3(-3, -2, 2), c3(4, -1, 0.5f);
    const P3 normal = Normalized(0, 0, 1); // only its sign matters for the orientation
    // Exchanging the two base corners reverses the sense of rotation, and the outline has to cover
    // the same nails either way.
    for (bool swapped : {false, true})
    {
        m_setter.offered.clear();
        qvvTriangleOutline triangle(&m_grid);
        triangle.SetTriangle(apex, swapped ? p2 : p1, swapped ? p1 : p2,
                             qvvUnitVectorDirections(normal));
        ASSERT_FALSE(triangle.IsInactive());
        const V3 A = ToV3(a3), B = ToV3(b3), C = ToV3(c3);
        // Passed on without normalising: the corners give n = (8, 2.5, 39). It is computed from
        // the fixed corner order, so the exchange of corners changes the outline but not the
        // plane.
        const V3 n = qvvtest::Cross(B - A, C - A);
        m_scanner.ScanPlaneWithNormal(triangle.GetCollection(), a3,
                                      P3(float(n.x), float(n.y), float(n.z)));
        Compare(
            [&](double x, double y, double& z)
            {
                // Barycentric weights: d is twice the signed area, 39 here, l1 belongs to B, l2 to
                // C, and A takes the rest. The nail is inside when none of the three is negative.
                const double d = (B.x - A.x) * (C.y - A.y) - (C.x - A.x) * (B.y - A.y);
                const double l1 = ((x - A.x) * (C.y - A.y) - (C.x - A.x) * (y - A.y)) / d;
                const double l2 = ((B.x - A.x) * (y - A.y) - (x - A.x) * (B.y - A.y)) / d;
                if (l1 < 0 || l2 < 0 || l1 + l2 > 1)
                    return false;
                z = A.z + l1 * (B.z - A.z) + l2 * (C.z - A.z);
                return true;
            });
    }
    qvvTriangleOutline down(&m_grid);
    down.SetTriangle(apex, p1, p2, qvvUnitVectorDirections(P3(0, 0, -1)));
    EXPECT_TRUE(down.IsInactive());
    EXPECT_TRUE(down.GetCollection().GetSegments().empty());

    // Collinear corners make no quadrilateral; a normal pointing up hides it.
    qvvQuadOutline quad(&m_grid);
    quad.SetQuad(qvvPoint2f(0, 0), qvvPoint2f(1, 1), qvvPoint2f(2, 2), qvvPoint2f(3, 3));
    EXPECT_TRUE(quad.IsInactive());
    // The sign works the other way round than for the triangle: (0, 0, 1) shows the triangle
    // above, but hides this face.
    quad.SetFace(P3(0, 0, 0), P3(1, 0, 0), P3(1, 1, 0), P3(0, 1, 0), P3(), P3(0, 0, 1));
    EXPECT_TRUE(quad.IsInactive());
    // Reuses the object that has just been inactive, so setting a face must also lift the earlier
    // state.
    quad.SetFace(P3(0, 0, 0), P3(1, 0, 0), P3(1, 1, 0), P3(0, 1, 0), P3(), P3(0, 0, -1));
    EXPECT_FALSE(quad.IsInactive());
}

TEST(SIContourLines, Classification)
{
    struct Case
    {
        float h, r1, r2;
        bool tooShort, cylinder, flat;
    };
    // The tolerance t is 0.1, so 0.9 t is 0.09. No row has more than one answer true: height 0.05
    // with radii 0.05 apart is too short but not a cylinder, and the same height with radii 2
    // apart is flat but not too short. In the last row the radius -1 counts as 0, which makes the
    // radii equal.
    const Case cases[] = {
        {0.05f, 5.0f, 5.05f, true, false, false}, // shorter than 0.9 t
        {2.0f, 5.0f, 5.5f, false, false, false},  // a cone line
        {2.0f, 5.0f, 5.0f, false, true, false},
        {2.0f, 5.0f, 5.05f, false, true, false}, // radii within 0.9 t
        {0.05f, 5.0f, 7.0f, false, false, true}, // nearly flat
        {0.0f, 0.0f, 3.0f, false, false, true},
        {2.0f, -1.0f, 0.0f, false, true, false}, // negative radii count as 0
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.h << " " << c.r1 << " " << c.r2);
        EXPECT_EQ(IsTooShort(c.h, c.r1, c.r2, 0.1f), c.tooShort);
        EXPECT_EQ(IsCylinderLike(c.h, c.r1, c.r2, 0.1f), c.cylinder);
        EXPECT_EQ(IsFlatLike(c.h, c.r1, c.r2, 0.1f), c.flat);
    }
}

// ---------------------------------------------------------------- cone side

namespace
{

// The lowest point of the frustum (rims c0, r0 and c1, r1 on the axis a
// from c0 to c1) over a nail, found by sampling its generators; `side` tells
// whether it lies on the side, `normal` is the side's outward normal there.
struct FrustumLow
{
    bool any = false;
    bool side = false;
    // Starts above any real height, so the first candidate found replaces it.
    double z = 1e300;
    // Stays zero when the lowest point lies on a cap. On the side it is not of unit length, so
    // only the sign of a product with it is meaningful.
    V3 normal{0, 0, 0};
};

// Tries both caps and then the side, and keeps the lowest height. Comparisons are strict, so at a
// tie on a rim the cap found first wins over the side. The two centres must differ, because their
// distance is divided by.
FrustumLow LowestFrustumPoint(V3 c0, double r0, V3 c1, double r1, double x, double y)
{
    FrustumLow low;
    const V3 a = qvvtest::Unit(c1 - c0);
    // Caps.
    for (int k = 0; k < 2; ++k)
    {
        const V3 c = k == 0 ? c0 : c1;
        const double r = k == 0 ? r0 : r1;
        // With a horizontal axis the caps stand vertically and have no single height over a nail;
        // skipping them also avoids the division by a.z.
        if (std::fabs(a.z) < 1e-9)
            continue;
        const double z = c.z - (a.x * (x - c.x) + a.y * (y - c.y)) / a.z;
        const V3 d = V3{x, y, z} - c;
        if (qvvtest::Dot(d, d) <= r * r && z < low.z)
            low = FrustumLow{true, false, z, V3{0, 0, 0}};
    }
    // Side, by the generators from the small to the large rim.
    const V3 e1 = std::fabs(a.z) < 0.9 ? qvvtest::Unit(qvvtest::Cross(a, V3{0, 0, 1}))
                                       : qvvtest::Unit(qvvtest::Cross(a, V3{1, 0, 0}));
    // Together with e1 this spans the plane of the rims. The helper crossed with the axis for e1
    // changes from z to x once |a.z| reaches 0.9, as the product would vanish for an axis parallel
    // to its helper. e2 needs no normalising, being the product of two perpendicular unit vectors.
    const V3 e2 = qvvtest::Cross(a, e1);
    const double height = std::sqrt(qvvtest::Dot(c1 - c0, c1 - c0));
    const double slope = (r1 - r0) / height;
    // Gives the signed area between the generator at angle t and the nail, seen from above; it is
    // zero when the generator's line passes over the nail. It also writes the generator's two ends
    // to s and l, which is why it is called later for those alone.
    auto cross = [&](double t, V3& s, V3& l)
    {
        const V3 radial = std::cos(t) * e1 + std::sin(t) * e2;
        s = c0 + r0 * radial;
        l = c1 + r1 * radial;
        return (l.x - s.x) * (y - s.y) - (l.y - s.y) * (x - s.x);
    };
    // Samples every half degree. The offset of 0.0777 keeps the samples off angles such as 0 and
    // 90 degrees, at which a nail in line with the centre would give exactly zero.
    const int n = 720;
    const double offset = 0.0777;
    V3 s, l;
    double g0 = cross(offset, s, l);
    for (int k = 1; k <= n; ++k)
    {
        double lo = offset + 2 * M_PI * (k - 1) / n, hi = offset + 2 * M_PI * k / n;
        const double g1 = cross(hi, s, l);
        // Zero is counted with the negative values on both sides, so a root that falls exactly on
        // a sample is found in one interval and not in two.
        if ((g0 <= 0) != (g1 <= 0))
        {
            double glo = g0;
            // Forty halvings shrink the half degree to about 1e-14 radians, which is down at
            // rounding level.
            for (int it = 0; it < 40; ++it)
            {
                const double mid = 0.5 * (lo + hi);
                const double gm = cross(mid, s, l);
                if ((glo <= 0) == (gm <= 0))
                    lo = mid, glo = gm;
                else
                    hi = mid;
            }
            const double t = 0.5 * (lo + hi);
            // Called only to set s and l for the final angle; the bisection left them at its last
            // midpoint.
            cross(t, s, l);
            const V3 g = l - s;
            const double gxy = g.x * g.x + g.y * g.y;
            double u;
            if (gxy > 1e-18)
                u = ((x - s.x) * g.x + (y - s.y) * g.y) / gxy;
            else
                u = -1; // a vertical generator is no lowest point
            // The sign change belongs to the generator's whole line, so a root may lie beyond
            // either rim. u = 0 is the small rim and u = 1 the large one as the callers pass them.
            if (u >= 0 && u <= 1)
            {
                const double z = s.z + u * g.z;
                if (z < low.z)
                {
                    // The normal leans against the axis by the slope: with radii 1 and 3 and
                    // height 3 it is radial - 2/3 a. Its product with the generator, 3 a + 2
                    // radial, is 2 - 2 = 0.
                    const V3 radial = std::cos(t) * e1 + std::sin(t) * e2;
                    low = FrustumLow{true, true, z, radial - slope * a};
                }
            }
        }
        g0 = g1;
    }
    return low;
}

} // namespace

class ConeScan : public OutlineScan
{
protected:
    struct Cone
    {
        // The first radius belongs to the placed position and the second to the point one height
        // up the axis. Either may be the larger, and the description sorts them into small and
        // large.
        float first, second, height;
    };

    // The side's outline is spread over several collections, and only the scans of all slots
    // together make up the piece.
    void ScanSide(qvvConeSideOutline& outline, const qvvConeDescription& cone)
    {
        for (int k = 0; k < qvvConeSideOutline::kSlotCount; ++k)
            m_scanner.ScanCone(outline.GetCollection(k), cone);
    }

    // The side piece's oracle: the frustum's lowest point lies on its side,
    // with the outward normal facing away from every given move.
    qvvtest::PieceOracle SideOracle(const qvvConeDescription& cone, std::vector<V3> awayFrom)
    {
        // Copies centres and radii out of the description, so the oracle stays valid if the cone
        // is placed elsewhere later.
        const V3 c0 = ToV3(cone.GetSmallCentre()), c1 = ToV3(cone.GetLargeCentre());
        const double r0 = cone.GetSmallRadius(), r1 = cone.GetLargeRadius();
        return [=](double x, double y, double& z)
        {
            const FrustumLow low = LowestFrustumPoint(c0, r0, c1, r1, x, y);
            // Where a cap is the lowest, the nail belongs to that disc's outline and must be
            // absent from the side's.
            if (!low.any || !low.side)
                return false;
            for (const V3& m : awayFrom)
                if (qvvtest::Dot(low.normal, m) > 1e-9)
                    return false;
            z = low.z;
            return true;
        };
    }
};

TEST_F(ConeScan, StandingConeSideIsItsDownFacingPart)
{
    const P3 position(-0.5f, 0.3f, 0.5f);
    const Cone cones[] = {{1.0f, 3.0f, 3.0f}, {3.0f, 1.0f, 3.0f}, {0.0f, 2.5f, 2.0f}};
    const P3 axes[] = {P3(0, 0, 1),
                       Normalized(0.6f, 0, 0.8f),
                       Normalized(0.3f, -0.5f, 0.81f),
                       Normalized(0, 0.8f, -0.6f),
                       P3(1, 0, 0),
                       P3(0, 0, -1)};
    for (const Cone& c : cones)
        for (const P3& axis : axes)
        {
            SCOPED_TRACE(testing::Message() << c.first << "/" << c.second << " axis " << axis.x
                                            << " " << axis.y << " " << axis.z);
            m_setter.offered.clear();
            qvvConeDescription cone(c.first, c.second, c.height);
            cone.PlaceAt(qvvSolidPosition(position, axis));
            qvvConeSideOutline side(&m_grid);
            side.SetStanding(cone);
            ScanSide(side, cone);
            const int covered = Compare(SideOracle(cone, {}));
            // With the small end down the side is seen widely from below;
            // plumb with the large end down it is not seen at all.
            if (c.first < c.second && axis.z > 0.7f)
            {
                EXPECT_GT(covered, 30);
            }
            // Holds for the cone {3, 1} standing upright and for the two widening cones hanging
            // straight down. The large disc then lies below everything else and hides the side
            // completely.
            if (cone.GetLargeCentre().z < cone.GetSmallCentre().z && std::fabs(axis.z) > 0.99f)
            {
                EXPECT_TRUE(m_setter.offered.empty());
            }
        }
}

TEST_F(ConeScan, UprightConeIsAnEllipseWithAHole)
{
    // Small rim down, axis straight up: the side is seen as the large rim's
    // circle with the small rim's circle cut out.
    qvvConeDescription cone(1.0f, 3.0f, 3.0f);
    cone.PlaceAt(qvvSolidPosition(P3(0, 0, 0), P3(0, 0, 1)));
    qvvConeSideOutline side(&m_grid);
    side.SetStanding(cone);
    ScanSide(side, cone);
    const int covered = Compare(SideOracle(cone, {}));
    // The ring between radii 1 and 3 has an area of about 25.1, and a nail stands for 0.0625, so
    // some 400 nails are expected.
    EXPECT_GT(covered, 300);
    // Inside the small rim nothing is offered; at radius 2 the side is 1.5 up.
    EXPECT_EQ(m_setter.offered.count(std::make_pair(24, 24)), 0u);
    // Nail 32 lies at -6 + 32 * 0.25 = 2 and nail 24 at 0. The radius grows from 1 to 3 over the
    // height of 3, so at radius 2 half the height is reached.
    EXPECT_NEAR(m_setter.offered.at(std::make_pair(32, 24)), 1.5f, 1e-4);
}

TEST_F(ConeScan, MoveEndAndJointLeaveWhatTheMovesDoNotSweep)
{
    const P3 position(-0.5f, 0.3f, 0.5f);
    struct Case
    {
        P3 axis;
        P3 move1;
        P3 move2;
    };
    const Case cases[] = {
        {P3(0, 0, 1), P3(3, 0, 0), P3(0, 3, 0)},
        {P3(0, 0, 1), P3(2, 1, -1), P3(-1, 2, 0.5f)},
        {Normalized(0.6f, 0, 0.8f), P3(0, 3, 0), P3(3, 0, -1)},
        {Normalized(0.3f, -0.5f, 0.81f), P3(-2, -1, 0.3f), P3(1, -2, 0)},
    };
    for (const Cone& c : {Cone{1.0f, 3.0f, 3.0f}, Cone{3.0f, 1.0f, 3.0f}})
        for (const Case& k : cases)
        {
            SCOPED_TRACE(testing::Message() << c.first << "/" << c.second << " axis " << k.axis.x
                                            << " " << k.axis.y << " moves " << k.move1.x << ","
                                            << k.move1.y << " " << k.move2.x << "," << k.move2.y);
            qvvConeDescription cone(c.first, c.second, c.height);
            cone.PlaceAt(qvvSolidPosition(position, k.axis));
            m_setter.offered.clear();
            qvvConeSideOutline side(&m_grid);
            side.SetMoveEnd(cone, Directions(k.move1, k.axis));
            ScanSide(side, cone);
            const int end = Compare(SideOracle(cone, {ToV3(k.move1)}));

            // Only the record is cleared. The outline object is reused, so setting the joint has
            // to replace everything left from the move end.
            m_setter.offered.clear();
            side.SetJoint(cone, Directions(k.move1, k.axis), Directions(k.move2, k.axis));
            ScanSide(side, cone);
            const int joint = Compare(SideOracle(cone, {ToV3(k.move1), ToV3(k.move2)}));
            // With the large end lower, its disc hides much of the side or all of it, so no
            // minimum can be asked for a flipped cone.
            if (!cone.IsFlipped())
            {
                EXPECT_GT(end, 100);
                EXPECT_GT(joint, 20);
            }
        }
}

TEST_F(ConeScan, RowsOnTheTangentsOfTheInnerRimKeepTheirNails)
{
    // Without enlargement, on a grid whose rows (origin -4, step 0.2) fall
    // onto both tangents of the small rim: there the side piece's line ends
    // where its inner arc turns, and the rounded row index must not leave the
    // row to neither of them.
    const int32_t nails = 41;
    // 41 nails reach from -4 to 4. The fixture's scanner is tied to its own grid through the
    // context, so this test builds a setter, context and scanner of its own for each pass.
    qvvFieldScanContainer grid = qvvtest::MakeScanContainer(-4, 0.2f, nails, -4, 0.2f, nails);
    const P3 up(0, 0, 1);
    const P3 move1(2.5f, 0, 0.3f), move2(-0.8f, 2.4f, -0.3f);
    enum Kind
    {
        STANDING,
        MOVE_END,
        JOINT
    };
    // The small rim has radius 0.6, so each cy puts both tangents on rows: cy = -1 gives y = -1.6
    // and -0.4, which are rows 12 and 18.
    for (const float cy : {-1.0f, -0.2f, 0.6f, 1.4f})
        for (const float cx : {-1.5f, 0.3f})
            for (const Kind kind : {STANDING, MOVE_END, JOINT})
            {
                SCOPED_TRACE(testing::Message()
                             << "centre " << cx << "," << cy << " kind " << kind);
                qvvtest::RecordingNailSetter setter;
                qvvFieldScanContext<qvvtest::RecordingNailSetter> context(&setter, &grid);
                qvvTFieldCoordinateScanner_RangeAndBounding<qvvtest::RecordingNailSetter> scanner(
                    &context);
                qvvConeDescription cone(0.6f, 1.6f, 1.5f);
                cone.PlaceAt(qvvSolidPosition(P3(cx, cy, 0.3f), up));
                qvvConeSideOutline side(&grid);
                std::vector<V3> away;
                if (kind == STANDING)
                    side.SetStanding(cone);
                else if (kind == MOVE_END)
                {
                    side.SetMoveEnd(cone, Directions(move1, up));
                    away = {ToV3(move1)};
                }
                else
                {
                    side.SetJoint(cone, Directions(move1, up), Directions(move2, up));
                    away = {ToV3(move1), ToV3(move2)};
                }
                // Repeats the loop over the slots instead of calling ScanSide, which would use the
                // fixture's scanner and grid.
                for (int k = 0; k < qvvConeSideOutline::kSlotCount; ++k)
                    scanner.ScanCone(side.GetCollection(k), cone);
                const qvvtest::PieceOracle oracle = SideOracle(cone, away);
                EXPECT_GT(qvvtest::CompareWithOracle(setter, grid, nails, nails, oracle),
                          kind == JOINT ? 15 : 30);
                // The tangent rows carry the piece behind the rim's turning
                // point (at a joint only the lower one: the upper faces the
                // second move).
                for (const float ty : {cy - 0.6f, cy + 0.6f})
                {
                    if (kind == JOINT && ty > cy)
                        continue;
                    // Rounds to the nearest row, because the float quotient may come out just
                    // below the whole number and a plain cast would then take the row before.
                    const int32_t row = static_cast<int32_t>(std::lround((ty + 4.0f) / 0.2f));
                    // On a tangent row, 0.8 to the left is sqrt(0.64 + 0.36) = 1 from the axis,
                    // between the radii 0.6 and 1.6. The column falls half way between nails, 8.5
                    // for cx = -1.5, but both neighbours, 0.7 and 0.9 to the left, still lie on
                    // the side. The left is used because the first move leads to the right.
                    const int32_t column =
                        static_cast<int32_t>(std::lround((cx - 0.8f + 4.0f) / 0.2f));
                    EXPECT_EQ(setter.offered.count(std::make_pair(column, row)), 1u)
                        << "row " << row;
                }
            }
}

TEST(SIConeDescription, LeadingArcs)
{
    qvvConeDescription cone(1.0f, 3.0f, 3.0f);
    cone.PlaceAt(qvvSolidPosition(P3(0, 0, 0), P3(0, 0, 1)));
    EXPECT_FALSE(cone.IsFlipped());
    // The radius grows by 2 over a height of 3. Going down from radius 1 at that rate, it reaches
    // zero after 1 / (2/3) = 1.5, and that apex is the origin of the cone's frame.
    EXPECT_FLOAT_EQ(cone.GetSlope(), 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(cone.GetApexDistance(), 1.5f);
    EXPECT_FLOAT_EQ(cone.GetFrame().GetOrigin().z, -1.5f);
    qvvSIUnitCircleSegment arc;
    // Straight down the axis: full; straight up: empty.
    EXPECT_FALSE(GetLeadingArc(cone, Directions(P3(0, 0, -2), P3(0, 0, 1)), arc));
    // A false result covers two opposite outcomes, full and empty, so the arc itself has to be
    // asked which one it is.
    EXPECT_TRUE(arc.IsFull());
    EXPECT_FALSE(GetLeadingArc(cone, Directions(P3(0, 0, 2), P3(0, 0, 1)), arc));
    EXPECT_TRUE(arc.IsEmpty());
    // A nearly cylindrical frustum moved sideways leads with the half facing
    // the move.
    qvvConeDescription cylinder(2.0f, 2.0001f, 3.0f);
    // The radii differ by 0.0001 so that the slope is not zero: the apex then lies at a finite
    // distance, about 60000 below.
    cylinder.PlaceAt(qvvSolidPosition(P3(0, 0, 0), P3(0, 0, 1)));
    EXPECT_TRUE(GetLeadingArc(cylinder, Directions(P3(3, 0, 0), P3(0, 0, 1)), arc));
    // For a move along x the arc starts at (0, 1) and ends at (0, -1), which leaves the half with
    // positive x. The slight slope shifts the ends a little, hence the tolerance.
    EXPECT_NEAR(arc.GetStart().y, 1.0f, 1e-3);
    EXPECT_NEAR(arc.GetEnd().y, -1.0f, 1e-3);
    EXPECT_FALSE(arc.IsReflex());
    // The side of an upright cone faces down all round.
    EXPECT_FALSE(GetDownFacingArc(cone, arc));
    EXPECT_TRUE(arc.IsFull());
}

// ---------------------------------------------------------------- cone sweep

namespace
{

// The lowest point of the frustum swept from p0 along m, over a nail: the
// lowest points of the frustum at rest are a convex function of the nail,
// so along the move they are too; coarse samples and a golden-section
// search find the minimum.
bool SweptFrustumLow(const qvvConeDescription& cone, V3 m, double x, double y, double& z)
{
    const V3 c0 = ToV3(cone.GetSmallCentre()), c1 = ToV3(cone.GetLargeCentre());
    const double r0 = cone.GetSmallRadius(), r1 = cone.GetLargeRadius();
    // Every probe counts: the minimum may lie right at the end of the stretch
    // of the move over which the frustum covers the nail.
    double lowest = 1e300;
    // Besides returning the height for the fraction t of the move, this keeps the lowest height
    // over all calls, and that is what the function finally reports.
    auto at = [&](double t)
    {
        const FrustumLow low = LowestFrustumPoint(c0 + t * m, r0, c1 + t * m, r1, x, y);
        // A frustum that does not cover the nail counts as infinitely high, so the search is drawn
        // to the covered stretch of the move.
        const double v = low.any ? low.z : 1e300;
        lowest = std::min(lowest, v);
        return v;
    };
    const int n = 24;
    double best = 1e300, bestT = 0;
    for (int k = 0; k <= n; ++k)
    {
        const double v = at(double(k) / n);
        if (v < best)
            best = v, bestT = double(k) / n;
    }
    // None of the 25 samples covered the nail. The limit lies just under the value that stands for
    // uncovered.
    if (best >= 1e299)
        return false;
    // One step to each side of the best sample, cut off at the ends of the move, encloses the
    // minimum of a convex function.
    double a = std::max(0.0, bestT - 1.0 / n), b = std::min(1.0, bestT + 1.0 / n);
    // Each pass keeps 0.618 of the bracket, so after 30 passes at most 1/12 of the move has shrunk
    // to about 5e-8 of it.
    for (int it = 0; it < 30; ++it)
    {
        const double t1 = a + (b - a) * 0.382, t2 = a + (b - a) * 0.618;
        if (at(t1) < at(t2))
            b = t2;
        else
            a = t1;
    }
    at(0.5 * (a + b));
    z = lowest;
    return true;
}

} // namespace

TEST_F(ConeScan, ConeMoveScansTheLowerEnvelopeOfTheSweptFrustum)
{
    // Without enlargement: a piece widened by e carries its surface beyond
    // its edge, which is the scanning tolerance, not the envelope.
    m_grid.m_x.m_enlargement = 0.0f;
    // Changes the fixture's grid after the context took its address; outlines built from here on
    // see the new value as well.
    m_grid.m_y.m_enlargement = 0.0f;
    struct Case
    {
        Cone cone;
        P3 axis;
        P3 move;
    };
    const Case cases[] = {
        {{1.0f, 2.5f, 2.0f}, P3(0, 0, 1), P3(3, 1, 0)},
        {{1.0f, 2.5f, 2.0f}, P3(0, 0, 1), P3(3, 1, -1)},
        {{1.0f, 2.5f, 2.0f}, P3(0, 0, 1), P3(-2, 2, 1)},
        {{1.0f, 2.5f, 2.0f}, Normalized(0.5f, 0, 0.866f), P3(0, 3, -0.5f)},
        {{1.0f, 2.5f, 2.0f}, Normalized(0.5f, 0, 0.866f), P3(-3, 0.5f, 0)},
        {{2.5f, 1.0f, 2.0f}, P3(0, 0, 1), P3(3, 1, -1)},
        {{2.5f, 1.0f, 2.0f}, Normalized(0.3f, 0.3f, 0.9055f), P3(2, -2, 0.5f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.cone.first << "/" << c.cone.second << " axis " << c.axis.x << " "
                     << c.axis.y << " move " << c.move.x << " " << c.move.y << " " << c.move.z);
        // Cleared once per case and not between the pieces: start, end and sweep all record into
        // the same map, and only together do they form the envelope.
        m_setter.offered.clear();
        const P3 p0(-1.5f, -1.0f, 0.5f);
        const P3 p1 = p0 + c.move;
        const qvvSweepDirections d = Directions(c.move, c.axis);
        // Seen from the end position the solid came from behind, so the move points back there.
        // Both ends can then use the same rule, to leave out what faces the move.
        qvvSweepDirections back = d;
        back.ReverseMove();
        const float radii[2] = {c.cone.first, c.cone.second};

        // Start and end: the cone side and both disks as a cone sweeper
        // scans them (the top disk seen reversed, with flipped moves).
        for (int end = 0; end < 2; ++end)
        {
            const P3 p = end == 0 ? p0 : p1;
            const qvvSweepDirections& dir = end == 0 ? d : back;
            qvvConeDescription cone(c.cone.first, c.cone.second, c.cone.height);
            cone.PlaceAt(qvvSolidPosition(p, c.axis));
            qvvConeSideOutline side(&m_grid);
            side.SetMoveEnd(cone, dir);
            ScanSide(side, cone);
            for (int top = 0; top < 2; ++top)
            {
                // Index 0 is the disc at the placed position and index 1 the one a height up the
                // axis; the same index selects the radius below.
                qvvSolidPosition disk(p + c.axis * (top ? c.cone.height : 0.0f), c.axis);
                qvvSweepDirections diskDir = dir;
                if (top)
                {
                    // The position and the directions must be turned over together, otherwise the
                    // disc's axis and the orientation in its move directions would contradict each
                    // other.
                    disk = disk.Reversed();
                    diskDir.FlipOrientation();
                }
                qvvDiscOutline outline(&m_grid, radii[top]);
                outline.SetForMove(disk, diskDir, end == 0);
                m_scanner.ScanPlane(outline.GetCollection(), disk);
            }
        }
        // Along the move: the side planes and the swept rims.
        qvvConeDescription cone(c.cone.first, c.cone.second, c.cone.height);
        cone.PlaceAt(qvvSolidPosition(p0, c.axis));
        qvvConeSweepOutline sweep(&m_grid);
        sweep.SetMove(cone, d);
        m_scanner.ScanPlaneWithNormal(sweep.GetCollection(qvvConeSweepOutline::SIDE_A),
                                      sweep.GetPlaneA().GetPosition(),
                                      sweep.GetPlaneA().GetOrientation().GetVector());
        m_scanner.ScanPlaneWithNormal(sweep.GetCollection(qvvConeSweepOutline::SIDE_B),
                                      sweep.GetPlaneB().GetPosition(),
                                      sweep.GetPlaneB().GetOrientation().GetVector());
        const float r1 = cone.GetLargeRadius();
        m_scanner.ScanSweptCircle(sweep.GetCollection(qvvConeSweepOutline::LARGE_RIM_1),
                                  sweep.GetLargeCentre(), d, r1);
        m_scanner.ScanSweptCircle(sweep.GetCollection(qvvConeSweepOutline::LARGE_RIM_2),
                                  sweep.GetLargeCentre(), d, r1);
        // Lower means the disc at the placed position, so its radius is the first one even if it
        // is the larger. The upper rims below take the second radius and the flipped orientation,
        // like the top disc above.
        for (auto part : {qvvConeSweepOutline::LOWER_RIM, qvvConeSweepOutline::LOWER_RIM_EXTRA})
            m_scanner.ScanSweptCircle(sweep.GetCollection(part), sweep.GetLowerCentre(), d,
                                      radii[0]);
        qvvSweepDirections flipped = d;
        flipped.FlipOrientation();
        for (auto part : {qvvConeSweepOutline::UPPER_RIM, qvvConeSweepOutline::UPPER_RIM_EXTRA})
            m_scanner.ScanSweptCircle(sweep.GetCollection(part), sweep.GetUpperCentre(), flipped,
                                      radii[1]);

        // Every fourth nail against the swept frustum.
        const V3 m = ToV3(c.move);
        // Steps of 4 leave 13 by 13 nails, since each of them needs several numerical searches.
        int checked = 0;
        for (int32_t r = 0; r < kNails; r += 4)
            for (int32_t col = 0; col < kNails; col += 4)
            {
                const double x = -6 + 0.25 * col, y = -6 + 0.25 * r;
                double z;
                bool inside = SweptFrustumLow(cone, m, x, y, z);
                // Asks that points 0.03 away in four directions are covered too. A nail right at
                // the edge of the footprint may be decided either way by rounding and is therefore
                // not required. Their heights go to a dummy, so z stays that of the nail itself.
                for (int k = 0; inside && k < 4; ++k)
                {
                    double dummy;
                    inside = SweptFrustumLow(cone, m, x + 0.03 * std::cos(k * M_PI / 2),
                                             y + 0.03 * std::sin(k * M_PI / 2), dummy);
                }
                auto it = m_setter.offered.find(std::make_pair(col, r));
                if (inside)
                {
                    ++checked;
                    // Ends the test here on a nail that was not offered, because the next line
                    // reads through the iterator.
                    ASSERT_TRUE(it != m_setter.offered.end()) << "nail " << col << "," << r;
                    EXPECT_NEAR(it->second, z, 3e-3) << "nail " << col << "," << r;
                }
                else if (it != m_setter.offered.end())
                {
                    // Near the footprint only, and never below the solid.
                    double zz;
                    // A recorded nail outside the strict footprint is accepted if one of 16 points
                    // on a circle of radius 0.08 around it is covered.
                    bool near = false;
                    for (int k = 0; k < 16 && !near; ++k)
                        near = SweptFrustumLow(cone, m, x + 0.08 * std::cos(k * M_PI / 8),
                                               y + 0.08 * std::sin(k * M_PI / 8), zz);
                    EXPECT_TRUE(near) << "nail " << col << "," << r;
                }
            }
        EXPECT_GT(checked, 25);
    }
}

} // namespace test_si_outlines
