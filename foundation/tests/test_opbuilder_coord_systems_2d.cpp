// Plane coordinate systems, the corner points of an arc placed in one, and
// the angle between two vectors.
#include "foundation/geometry/qvTArcCircle.h"
#include "foundation/geometry/qvTijkCoordSystem3d.h"
#include "foundation/opbuilder/qvAngleBetween.h"
#include "foundation/opbuilder/qvTCoordSystem2d.h"
#include "foundation/tests/test_error_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace test_opbuilder_coord_systems_2d
{

namespace
{

// Checks plane coordinate systems, arcs placed in them and the angle between 3D vectors against
// hand-worked values or a long double recomputation. Small helpers build an arc in an
// axis-parallel system, compare points by component and record which system a visit reaches. The
// system tests come first, since the arc corner tests rely on the same mapping from local to
// global coordinates. Later tests fix ownership and errors: what a clone or a copied arc shares,
// and which failure is reported first.
typedef mathdef::qvTVector2<double> V2;
typedef geoDef::qvTAbstractCoordSystem2d<double> System2d;
typedef geoDef::qvTijCoordSystem2d<double> ijSystem;
// Naming the abstract plane system as the second argument puts the corner points in 2D; the space
// test further down leaves that argument at its default and gets 3D corners.
typedef geoDef::qvTArcCircle<double, System2d> Arc2d;

const long double kPiL = 3.141592653589793238462643383279502884L;

// origin + u i + v j in long double, apart from the code under test.
V2 GlobalOracle(const V2& o, const V2& i, const V2& j, const V2& local)
{
    // Each cast widens an operand before the multiplication, so products and sums are formed in
    // long double and rounded to double only on return.
    const long double x =
        (long double)o.x + (long double)local.x * i.x + (long double)local.y * j.x;
    const long double y =
        (long double)o.y + (long double)local.x * i.y + (long double)local.y * j.y;
    return V2(static_cast<double>(x), static_cast<double>(y));
}

// A tolerance of 0.0 is allowed and demands equal components, though 0.0 and -0.0 still count as
// equal.
void ExpectNear(const V2& expected, const V2& actual, double tolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
}

// Angles are in radians and the sweep is signed. With unit axes along x and y, a point at angle a
// lies at origin + radius (cos a, sin a), so expected corners can be worked out by hand.
Arc2d MakeArc(double radius, double start, double sweep, const V2& origin)
{
    return Arc2d(geoDef::qvTArcCircleBase<double>(radius, start, sweep),
                 ijSystem(origin, V2(1, 0), V2(0, 1)), Arc2d::ParentPointer());
}

class CountingGetter : public geoDef::qvTCSGetter2dIntf<double>
{
public:
    void Visit(const ijSystem& system) override
    {
        ++visits;
        last = &system;
    }
    int visits = 0;
    // Not owned: it points at the visited system itself, so a test can compare addresses and must
    // keep that system alive.
    const ijSystem* last = nullptr;
};

} // namespace

TEST(CoordSystem2d, TransformToGlobalIsOriginPlusScaledAxes)
{
    const ijSystem system(V2(1, 2), V2(0, 1), V2(-1, 0));
    struct Case
    {
        V2 local;
        V2 global;
    };
    // For the last case, x = 1 + 2*0 + (-3)*(-1) = 4 and y = 2 + 2*1 + (-3)*0 = 4.
    const std::vector<Case> cases = {
        {V2(1, 0), V2(1, 3)}, {V2(0, 1), V2(0, 2)}, {V2(0, 0), V2(1, 2)}, {V2(2, -3), V2(4, 4)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.local.x << " " << c.local.y);
        EXPECT_EQ(c.global, system.TransformToGlobal(c.local));
        // The root's transform is the same one.
        EXPECT_EQ(c.global,
                  static_cast<const geoDef::qvTCoordSystem<V2>&>(system).ToGlobal(c.local));
    }
}

TEST(CoordSystem2d, TransformToSystemInvertsTransformToGlobalForOrthonormalAxes)
{
    // The rotated system where the projection formula of the stored axes
    // would give a vector of the global frame instead.
    const ijSystem rotated(V2(1, 2), V2(0, 1), V2(-1, 0));
    // (1, 3) minus the origin is (0, 1), whose dot products with i and j are 1 and 0, giving (1,
    // 0). Projecting with ProjectToAxes would give (0, 3) + (1, 0) - (1, 2) = (0, 1), still a
    // global vector.
    ExpectNear(V2(1, 0), rotated.TransformToSystem(V2(1, 3)), 0.0);
    ExpectNear(V2(0, 1), rotated.TransformToSystem(V2(0, 2)), 0.0);
    // Unit axes: the point minus the origin.
    const ijSystem plain(V2(3, 4), V2(1, 0), V2(0, 1));
    EXPECT_EQ(V2(2, -5), plain.TransformToSystem(V2(5, -1)));

    std::mt19937 random(58);
    std::uniform_real_distribution<double> coordinate(-100.0, 100.0);
    // The range is slightly wider than -pi to pi, so axes can point in any direction.
    std::uniform_real_distribution<double> angle(-3.5, 3.5);
    for (int n = 0; n < 200; ++n)
    {
        const long double a = angle(random);
        // Right- and left-handed systems alike.
        const long double handed = n % 2 == 0 ? 1.0L : -1.0L;
        const V2 i(static_cast<double>(std::cos(a)), static_cast<double>(std::sin(a)));
        // j is i turned by a quarter and multiplied by the handedness, so the axes stay
        // orthonormal while their determinant is +1 or -1.
        const V2 j(static_cast<double>(-handed * std::sin(a)),
                   static_cast<double>(handed * std::cos(a)));
        const V2 origin(coordinate(random), coordinate(random));
        const V2 local(coordinate(random), coordinate(random));
        const ijSystem system(origin, i, j);
        SCOPED_TRACE(n);
        const V2 global = system.TransformToGlobal(local);
        ExpectNear(GlobalOracle(origin, i, j, local), global, 1e-12);
        // Recovering the local point by dot products works only because the axes are orthonormal.
        // Global coordinates reach about 240, where neighbouring doubles are some 3e-14 apart, so
        // 1e-12 leaves room for accumulated rounding.
        ExpectNear(local, system.TransformToSystem(global), 1e-12);
        ExpectNear(global, system.TransformToGlobal(system.TransformToSystem(global)), 1e-12);
    }
}

TEST(CoordSystem2d, AxesAreKeptAsGivenAndTheProjectionUsesThem)
{
    // Neither normalised nor made orthogonal.
    const ijSystem system(V2(1, 1), V2(2, 0), V2(2, 2));
    EXPECT_EQ(V2(2, 0), system.GetI());
    EXPECT_EQ(V2(2, 2), system.GetJ());
    // 1 + 1*2 + 2*2 = 7 and 1 + 1*0 + 2*2 = 5; normalised axes would give a different point.
    EXPECT_EQ(V2(7, 5), system.TransformToGlobal(V2(1, 2)));
    // (p.i) i + (p.j) j - o for p = (1, 1): 2 (2, 0) + 4 (2, 2) - (1, 1).
    EXPECT_EQ(V2(11, 7), system.ProjectToAxes(V2(1, 1)));
}

TEST(CoordSystem2d, CloneIsIndependentAndAcceptVisitsTheSystem)
{
    ijSystem system(V2(1, 2), V2(1, 0), V2(0, 1));
    misc::qvAutoPointer<System2d> clone = system.Clone();
    // The clone comes back through the abstract type, so the cast checks that its concrete type
    // survived. It is an assertion because the next lines dereference the clone.
    ASSERT_NE(nullptr, dynamic_cast<ijSystem*>(clone.GetPointer()));
    clone->GetOriginReference() = V2(9, 9);
    EXPECT_EQ(V2(9, 9), clone->GetOrigin());
    EXPECT_EQ(V2(1, 2), system.GetOrigin());
    system.GetOriginReference().x = 5;
    EXPECT_EQ(V2(5, 2), system.GetOrigin());
    // The transform must read the current origin: after the write above, (5, 2) + (1, 0) = (6, 2).
    EXPECT_EQ(V2(6, 2), system.TransformToGlobal(V2(1, 0)));

    CountingGetter getter;
    system.Accept(getter);
    static_cast<const ijSystem&>(system).Accept(getter);
    EXPECT_EQ(2, getter.visits);
    // Equal addresses show that the visitor received the system itself and not a copy.
    EXPECT_EQ(&system, getter.last);
}

TEST(ArcCorners2d, CornersAreTheEndAndTheStartOfTheArc)
{
    struct Case
    {
        const char* name;
        double radius, start, sweep;
        V2 origin;
        // 1 selects the end of the arc, at start + sweep, and 2 selects its start.
        int corner;
        V2 expected;
    };
    const double halfPi = static_cast<double>(kPiL / 2);
    // In the last case the end angle is 270 degrees, so the local point (0, -1) moves by the
    // origin (-1, 1) to (-1, 0).
    const std::vector<Case> cases = {
        {"Start", 2, 0, halfPi, V2(10, 0), 2, V2(12, 0)},
        {"End", 2, 0, halfPi, V2(10, 0), 1, V2(10, 2)},
        {"NegativeSweepEnd", 3, halfPi, -halfPi, V2(0, 0), 1, V2(3, 0)},
        {"NegativeSweepStart", 3, halfPi, -halfPi, V2(0, 0), 2, V2(0, 3)},
        {"LongWayEnd", 1, 0, 3 * halfPi, V2(-1, 1), 1, V2(-1, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Arc2d arc = MakeArc(c.radius, c.start, c.sweep, c.origin);
        ExpectNear(c.expected, arc.GetCornerPoint(c.corner), 1e-14);
    }
}

TEST(ArcCorners2d, CornersGoThroughTheArcsOwnSystem)
{
    // Rotated axes: the local point (r cos a, r sin a) is placed by the system.
    const V2 o(1, 2), i(0, 1), j(-1, 0);
    // The start angle is 0.5 and the sweep 1.0, so the end lies at 1.5. These axes send a local
    // (x, y) to (1 - y, 2 + x), which an arc ignoring its system would miss.
    const Arc2d arc(geoDef::qvTArcCircleBase<double>(2, 0.5, 1.0), ijSystem(o, i, j),
                    Arc2d::ParentPointer());
    ExpectNear(GlobalOracle(o, i, j, V2(2 * std::cos(1.5L), 2 * std::sin(1.5L))),
               arc.GetCornerPoint(1), 1e-15);
    ExpectNear(GlobalOracle(o, i, j, V2(2 * std::cos(0.5L), 2 * std::sin(0.5L))),
               arc.GetCornerPoint(2), 1e-15);
}

TEST(ArcCorners2d, CopiesShareTheSystemAndTheConstructorClonesIt)
{
    ijSystem system(V2(10, 0), V2(1, 0), V2(0, 1));
    const Arc2d arc(geoDef::qvTArcCircleBase<double>(2, 0, 0), system, Arc2d::ParentPointer());
    // Moving the caller's system after construction must not move the arc: its start stays at 10 +
    // 2 = 12.
    system.GetOriginReference() = V2(0, 0);
    EXPECT_EQ(V2(12, 0), arc.GetCornerPoint(2));
    const Arc2d copy(arc);
    EXPECT_EQ(arc.GetCoordSystem().GetPointer(), copy.GetCoordSystem().GetPointer());
    // The copy is const, yet the system behind its pointer can be changed, and the change reaches
    // the first arc as well: (0, 5) + (2, 0) = (2, 5).
    copy.GetCoordSystem()->GetOriginReference() = V2(0, 5);
    EXPECT_EQ(V2(2, 5), arc.GetCornerPoint(2));
}

TEST(ArcCorners2d, UnknownCornerTypesAndAMissingSystemThrow)
{
    const Arc2d arc = MakeArc(2, 0, 1, V2(0, 0));
    for (int corner : {0, 3, -1})
    {
        SCOPED_TRACE(corner);
        qvtest::ExpectPlainError([&] { arc.GetCornerPoint(corner); },
                                 "Unknown ArcCircle corner type.");
    }
    // An arc whose system was moved away: the system is checked before the type.
    Arc2d empty = MakeArc(2, 0, 1, V2(0, 0));
    misc::qvAutoPointer<System2d> none;
    const_cast<misc::qvAutoPointer<System2d>&>(empty.GetCoordSystem()) = none;
    // Corner 1 is valid and 3 is not, yet both must report the null pointer, which fixes the order
    // of the two checks.
    for (int corner : {1, 3})
    {
        SCOPED_TRACE(corner);
        qvtest::ExpectPlainError([&] { empty.GetCornerPoint(corner); },
                                 "Accessing QV_NULL pointer");
    }
}

TEST(ArcCorners2d, ArcsOfTheSpaceSystemsHaveTheirCornersInSpace)
{
    typedef mathdef::qvTVector3<double> V3;
    typedef geoDef::qvTArcCircle<double> Arc3d;
    // The arc's plane is spanned by i and j; k plays no part.
    const geoDef::qvTijkCoordSystem3d<double> system(V3(1, 2, 3), V3(0, 0, 1), V3(0, 1, 0),
                                                     V3(-1, 0, 0));
    const Arc3d arc(geoDef::qvTArcCircleBase<double>(2, 0, static_cast<double>(kPiL / 2)), system,
                    Arc3d::ParentPointer());
    // The start is (1, 2, 3) + 2i = (1, 2, 5) and the end is (1, 2, 3) + 2j = (1, 4, 3).
    const V3 start = arc.GetCornerPoint(2);
    const V3 end = arc.GetCornerPoint(1);
    EXPECT_NEAR(1.0, start.x, 1e-15);
    EXPECT_NEAR(2.0, start.y, 1e-15);
    EXPECT_NEAR(5.0, start.z, 1e-15);
    EXPECT_NEAR(1.0, end.x, 1e-15);
    EXPECT_NEAR(4.0, end.y, 1e-15);
    EXPECT_NEAR(3.0, end.z, 1e-15);
    qvtest::ExpectPlainError([&] { arc.GetCornerPoint(0); }, "Unknown ArcCircle corner type.");
}

TEST(AngleBetween3d, UnsignedAngleWithoutNormalising)
{
    typedef mathdef::qvTVector3<double> V3;
    struct Case
    {
        const char* name;
        V3 a, b;
        long double expected;
    };
    // Lengths differ on purpose, so they must cancel out. In "Obtuse" the dot product is -1 and
    // the lengths are 1 and 2, so the cosine is -1/2 and the angle 120 degrees. "Tiny" rules out a
    // plain arc cosine: the cosine of 1e-9 rounds to 1 in double, which would give 0.
    const std::vector<Case> cases = {
        {"RightAngle", V3(1, 0, 0), V3(0, 2, 0), kPiL / 2},
        {"Opposite", V3(1, 0, 0), V3(-3, 0, 0), kPiL},
        {"Parallel", V3(0, 0, 5), V3(0, 0, 0.1), 0},
        {"Diagonal", V3(1, 0, 0), V3(4, 4, 0), kPiL / 4},
        {"Obtuse", V3(0, 1, 0), V3(0, -1, std::sqrt(3.0)), 2 * kPiL / 3},
        {"Tiny", V3(1, 0, 0), V3(1, 1e-9, 0), 1e-9L},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const double angle = mathdef::AngleBetween(c.a, c.b);
        EXPECT_NEAR(static_cast<double>(c.expected), angle, 1e-15);
        // Swapping the vectors must give exactly the same double, as the angle carries no sign.
        EXPECT_EQ(angle, mathdef::AngleBetween(c.b, c.a));
    }
}

} // namespace test_opbuilder_coord_systems_2d
