/*
 * Checks how coordinate frames turn local points into global ones, and how arcs, helices and boxes
 * are described with such frames. The frame tests build a system from an origin and axes, then
 * compare ToGlobal and ProjectToAxes with points worked out by hand. A getter passed through
 * Accept collects the origin and three axes of a concrete system, or throws for a kind that has
 * none to give. The geometry tests rest on that: an arc is made from a chord and a bulge, a helix
 * from an arc, and both are read back through their frames and visitors.
 */
#include "foundation/geometry/qvGeometryDefinitions.h"
#include "foundation/geometry/qvTBoxBase.h"
#include "foundation/geometry/qvTCSijkGetter.h"
#include "foundation/geometry/qvTijCoordSystem3d.h"
#include "foundation/geometry/qvTijkCoordSystem3d.h"
#include "foundation/misc/qvException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <type_traits>

namespace test_coordinate_systems
{

namespace
{

using geoDef::qvCoordSystem3d;
using geoDef::qvParentLocationPointer;
using geoDef::qvTCSijkGetter;
using geoDef::qvTijCoordSystem3d;
using geoDef::qvTijkCoordSystem3d;
using mathdef::qvTVector3;
using misc::qvAutoPointer;

typedef qvTVector3<double> V;
const double kPi = 3.14159265358979323846;

// Compares component by component. A tolerance of 0 demands exact equality, which the tests use
// where small whole numbers leave no rounding.
template <class T> void ExpectNear(const qvTVector3<T>& a, const qvTVector3<T>& b, double tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Passes when the call throws a qvException with code 0 and exactly this text. Any other exception
// type is not caught here and fails the running test.
void ExpectError(const std::function<void()>& call, const std::string& text)
{
    try
    {
        call();
        // Reached when the call returned normally, so a missing exception cannot pass unnoticed.
        ADD_FAILURE() << "no exception";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), 0u);
        EXPECT_EQ(e.GetErrorMessage(), text);
    }
}

// Empty fixture that lets the typed tests run once for float and once for double. GoogleTest
// registers them with an index after the suite name, so the plain tests below can use the bare
// name CoordinateSystems.
template <class T> class CoordinateSystems : public ::testing::Test
{
};
using CoordinateTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(CoordinateSystems, CoordinateTypes);

TYPED_TEST(CoordinateSystems, IjkRoundTripsThroughGlobalCoordinates)
{
    using T = TypeParam;
    typedef qvTVector3<T> Vec;
    // s * s + s * s = 1 makes i and j unit vectors; the dot products in the loop recover the local
    // point only because of that.
    const T s = T(std::sqrt(0.5));
    // An orthonormal frame turned 45 degrees about z.
    const qvTijkCoordSystem3d<T> frame(Vec(1, 2, 3), Vec(s, s, 0), Vec(-s, s, 0), Vec(0, 0, 1));
    const Vec locals[] = {Vec(0, 0, 0), Vec(1, 0, 0), Vec(2, -3, 4), Vec(T(0.5), 7, -1)};
    // Float holds about seven significant digits, so it needs a much wider tolerance than double.
    const double tol = std::is_same<T, float>::value ? 1e-5 : 1e-12;
    for (const Vec& local : locals)
    {
        SCOPED_TRACE(local.y);
        const Vec global = frame.ToGlobal(local);
        // Projected back along the axes: global - origin, which ToGlobal of
        // (p - origin) . axes reproduces.
        const Vec projected = frame.ProjectToAxes(global);
        ExpectNear(projected, global - frame.GetOrigin(), tol);
        // For an orthonormal frame, dotting the offset with each axis undoes ToGlobal. Local (2,
        // -3, 4) gives the offset (5s, -s, 4); its product with i is 5 * 0.5 - 0.5 = 2 and with j
        // is -2.5 - 0.5 = -3.
        const Vec offset = global - frame.GetOrigin();
        ExpectNear(
            Vec(offset.Dot(frame.GetI()), offset.Dot(frame.GetJ()), offset.Dot(frame.GetK())),
            local, tol);
    }
    ExpectNear(frame.ToGlobal(Vec(0, 0, 0)), Vec(1, 2, 3), 0);
}

// The axes here are neither unit length nor perpendicular, and the frame must not correct them.
// ToGlobal is origin + x i + y j + z k, so (1, 1, 1) gives (1 + 3 + 1, 1 + 0 + 1, 1 + 0 + 0 + 2) =
// (5, 2, 3).
TYPED_TEST(CoordinateSystems, AxesAreUsedAsGiven)
{
    using T = TypeParam;
    typedef qvTVector3<T> Vec;
    qvTijkCoordSystem3d<T> frame(Vec(1, 1, 1), Vec(3, 0, 0), Vec(1, 1, 0), Vec(0, 0, 2));
    ExpectNear(frame.ToGlobal(Vec(1, 0, 0)), Vec(4, 1, 1), 0);
    ExpectNear(frame.ToGlobal(Vec(1, 1, 1)), Vec(5, 2, 3), 0);

    // Taken before the setters run, so any state shared with the frame would show up in the
    // clone's results below.
    const qvAutoPointer<geoDef::qvTAbstractCoordSystem3d<T>> clone = frame.Clone();
    frame.SetOrigin(Vec(0, 0, 0));
    frame.SetI(Vec(1, 0, 0));
    frame.SetJ(Vec(0, 1, 0));
    frame.SetK(Vec(0, 0, 1));
    ExpectNear(frame.ToGlobal(Vec(1, 1, 1)), Vec(1, 1, 1), 0);
    // The clone keeps what it copied.
    ExpectNear(clone->ToGlobal(Vec(1, 1, 1)), Vec(5, 2, 3), 0);
    ExpectNear(clone->GetOrigin(), Vec(1, 1, 1), 0);
}

TEST(CoordinateSystems, IjSystemIgnoresTheThirdCoordinate)
{
    // The arguments are origin, i and j. Local (1, 1, 0) gives (1, 0, 0) + (0, 2, 0) + (0, 0, 1) =
    // (1, 2, 1).
    const qvTijCoordSystem3d<double> plane(V(1, 0, 0), V(0, 2, 0), V(0, 0, 1));
    ExpectNear(plane.ToGlobal(V(1, 1, 5)), plane.ToGlobal(V(1, 1, 0)), 0);
    ExpectNear(plane.ToGlobal(V(1, 1, 0)), V(1, 2, 1), 0);
    // Projection onto the plane of i and j through the global origin, minus the origin.
    ExpectNear(plane.ProjectToAxes(V(3, 1, 2)), V(-1, 4, 2), 0);
}

TEST(CoordinateSystems, GetterGivesTheIjkFormOfEitherKind)
{
    {
        const qvTijkCoordSystem3d<double> frame(V(1, 2, 3), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1));
        qvTCSijkGetter<double> getter;
        frame.Accept(getter);
        ExpectNear(getter.GetOrigin(), V(1, 2, 3), 0);
        ExpectNear(getter.GetK(), V(0, 0, 1), 0);
    }
    {
        // k = i x j, neither unit nor perpendicular for such axes; no error.
        qvTijCoordSystem3d<double> plane(V(0, 0, 1), V(2, 0, 0), V(1, 3, 0));
        qvTCSijkGetter<double> getter;
        // A getter that has visited nothing holds zero vectors, so the k checked after Accept must
        // come from the visit.
        ExpectNear(getter.GetK(), V(0, 0, 0), 0);
        plane.Accept(getter);
        ExpectNear(getter.GetOrigin(), V(0, 0, 1), 0);
        ExpectNear(getter.GetI(), V(2, 0, 0), 0);
        ExpectNear(getter.GetJ(), V(1, 3, 0), 0);
        // (2, 0, 0) x (1, 3, 0) = (0, 0, 2 * 3): the cross product is stored without scaling it to
        // unit length.
        ExpectNear(getter.GetK(), V(0, 0, 6), 0);

        // A clone is still an ij system: the getter derives k again.
        qvTCSijkGetter<double> fromClone;
        plane.Clone()->Accept(fromClone);
        ExpectNear(fromClone.GetK(), V(0, 0, 6), 0);
    }
}

// A system of a kind the getter cannot turn into three axes.
class ForeignSystem : public geoDef::qvTAbstractCoordSystem3d<double>
{
public:
    // Both conversions are the identity and ignore m_origin; the tests need this class for its
    // kind, not for its mapping.
    V ProjectToAxes(const V& point) const override { return point; }
    V ToGlobal(const V& local) const override { return local; }
    qvAutoPointer<qvCoordSystem3d> Clone() const override
    {
        return qvAutoPointer<qvCoordSystem3d>(new ForeignSystem(*this));
    }
    void Accept(geoDef::qvTCSGetter3dIntf<double>& getter) const override
    {
        // The cast selects the Visit overload for the abstract base, which is the one that
        // refuses. The const and non-const Accept must behave alike, so both cast the same way.
        getter.Visit(static_cast<const qvCoordSystem3d&>(*this));
    }
    void Accept(geoDef::qvTCSGetter3dIntf<double>& getter) override
    {
        getter.Visit(static_cast<const qvCoordSystem3d&>(*this));
    }
    void SetOrigin(const V& origin) override { m_origin = origin; }
    const V& GetOrigin() const override { return m_origin; }

private:
    V m_origin;
};

TEST(CoordinateSystems, GetterRejectsKindsWithoutThreeAxes)
{
    const ForeignSystem foreign;
    qvTCSijkGetter<double> getter;
    ExpectError([&] { foreign.Accept(getter); },
                "Unable to get coordinates from an abstract class");
    // No class of these kinds exists; the getter only looks at the kind.
    ExpectError(
        [&] { getter.Visit(reinterpret_cast<const geoDef::qvTiCoordSystem3d<double>&>(foreign)); },
        "Unable to get Helix coordinates from an qvTiCoordSystem3d");
    ExpectError(
        [&] { getter.Visit(reinterpret_cast<const geoDef::qvTCoordSystem3d<double>&>(foreign)); },
        "Unable to get Helix coordinates from an qvTCoordSystem3d");
    // The refused visits wrote nothing: the getter still holds its initial zeros.
    ExpectNear(getter.GetOrigin(), V(0, 0, 0), 0);
    ExpectNear(getter.GetI(), V(0, 0, 0), 0);
}

// ---- geometry definitions ----

struct ArcCase
{
    const char* name;
    // For a positive bulge the sweep is 4 * atan(bulge), so 1 is a half circle, smaller values
    // give less and larger ones more.
    double bulge;
    // With a half chord of 1 the radius is (1 + b * b) / (2 * |b|): for 0.5 it is 1.25 / 1, and
    // for 2 it is 5 / 4, so both share the radius 1.25.
    double radius;
    V centre;
    // In radians, positive for counter-clockwise about the normal. A negative bulge keeps the
    // centre of its positive twin and runs the other way round the same circle: -0.5 gives 4 *
    // atan(0.5) - 2 * pi, about -4.43.
    double sweep;
    V midpoint;
};

class BulgeArcs : public ::testing::TestWithParam<ArcCase>
{
};

TEST_P(BulgeArcs, ArcRunsFromStartThroughItsMidpointToEnd)
{
    const ArcCase& c = GetParam();
    const V start(0, 0, 0);
    const V end(2, 0, 0);
    const geoDef::qvTArcCircle<double, qvCoordSystem3d> arc =
        geoDef::CreateArcCircleGeometry(start, end, V(0, 0, 1), c.bulge, qvParentLocationPointer());
    // The base geometry carries only radius and angles; the coordinate system places them in
    // space. The start angle is always 0 in these cases, so the frame itself has to turn i towards
    // the start point.
    const geoDef::qvTArcCircleBase<double>& base = arc.GetBaseGeometry2d();
    EXPECT_NEAR(base.GetRadius(), c.radius, 1e-12);
    EXPECT_EQ(base.GetStartAngle(), 0.0);
    EXPECT_NEAR(base.GetSweepAngle(), c.sweep, 1e-12);
    const qvCoordSystem3d& frame = *arc.GetCoordSystem();
    ExpectNear(frame.GetOrigin(), c.centre, 1e-12);

    // Evaluates the circle from the expected radius and the arc's own frame. Start, middle and end
    // must all fit; the middle one tells the two ways round the circle apart.
    auto at = [&](double angle)
    { return frame.ToGlobal(V(c.radius * std::cos(angle), c.radius * std::sin(angle), 0)); };
    ExpectNear(at(0), start, 1e-12);
    ExpectNear(at(c.sweep / 2), c.midpoint, 1e-12);
    ExpectNear(at(c.sweep), end, 1e-12);
}

// The last argument names each instance after its row, so row names must be unique and made of
// characters GoogleTest accepts in a test name.
INSTANTIATE_TEST_SUITE_P(
    Definitions, BulgeArcs,
    ::testing::Values(ArcCase{"half", 1.0, 1.0, V(1, 0, 0), kPi, V(1, -1, 0)},
                      ArcCase{"less", 0.5, 1.25, V(1, 0.75, 0), 4 * std::atan(0.5), V(1, -0.5, 0)},
                      ArcCase{"more", 2.0, 1.25, V(1, -0.75, 0), 4 * std::atan(2.0), V(1, -2, 0)},
                      ArcCase{"otherLess", -0.5, 1.25, V(1, 0.75, 0), 4 * std::atan(0.5) - 2 * kPi,
                              V(1, 2, 0)},
                      // Bulges of -1 and below: clockwise, at most half a turn.
                      ArcCase{"otherHalf", -1.0, 1.0, V(1, 0, 0), -kPi, V(1, 1, 0)},
                      ArcCase{"otherMore", -2.0, 1.25, V(1, -0.75, 0), 4 * std::atan(2.0) - 2 * kPi,
                              V(1, 0.5, 0)}),
    [](const ::testing::TestParamInfo<ArcCase>& info) { return std::string(info.param.name); });

TEST(GeometryDefinitions, HalfCircleFrame)
{
    const auto arc = geoDef::CreateArcCircleGeometry(V(0, 0, 0), V(2, 0, 0), V(0, 0, 1), 1.0,
                                                     qvParentLocationPointer());
    qvTCSijkGetter<double> getter;
    arc.GetCoordSystem()->Accept(getter);
    // i points from the centre (1, 0, 0) to the start point, and j is normal x i = (0, 0, 1) x
    // (-1, 0, 0) = (0, -1, 0). A counter-clockwise half turn therefore passes below the chord.
    ExpectNear(getter.GetI(), V(-1, 0, 0), 1e-15);
    ExpectNear(getter.GetJ(), V(0, -1, 0), 1e-15);
}

TEST(GeometryDefinitions, ArcConstructionErrors)
{
    const qvParentLocationPointer none;
    // A bulge this small is treated as zero: the chord is practically straight and its radius
    // would grow without bound.
    ExpectError(
        [&] { geoDef::CreateArcCircleGeometry(V(0, 0, 0), V(2, 0, 0), V(0, 0, 1), 1e-13, none); },
        "Zero bulge factor not allowed");
    // The end point is 1e-6 off the plane through the start point, which is already too much.
    ExpectError(
        [&] { geoDef::CreateArcCircleGeometry(V(0, 0, 0), V(2, 0, 1e-6), V(0, 0, 1), 1.0, none); },
        "start and end point must be in the same plane defined by normalToPlane");
    // Opposite vectors are parallel too, so nothing perpendicular to the base is left to build
    // from.
    ExpectError([] { geoDef::BuildOrthogonalVector(V(1, 0, 0), V(-3, 0, 0)); },
                "Can not build orthogonal vector on base");
    ExpectNear(geoDef::BuildOrthogonalVector(V(1, 0, 0), V(0, 2, 0)), V(0, 1, 0), 0);
    // The part along the base is removed and the rest scaled to unit length: (1, 1, 0) loses (1,
    // 0, 0). The base's own length of 2 has no influence.
    ExpectNear(geoDef::BuildOrthogonalVector(V(2, 0, 0), V(1, 1, 0)), V(0, 1, 0), 1e-15);
}

TEST(GeometryDefinitions, HelixFromAnArc)
{
    // Radius 2, quarter turn counter-clockwise about z, in a frame with origin (1, 1, 1).
    const qvTijCoordSystem3d<double> plane(V(1, 1, 1), V(1, 0, 0), V(0, 1, 0));
    const geoDef::qvTArcCircle<double, qvCoordSystem3d> arc(
        geoDef::qvTArcCircleBase<double>(2.0, 0.3, kPi / 2), plane, qvParentLocationPointer());
    // The helix takes radius and sweep from the arc, but not its start angle of 0.3: angle 0 lies
    // on i, at (1, 1, 1) + 2 i = (3, 1, 1).
    const auto helix = geoDef::CreateHelixGeometry(arc, 0.5, qvParentLocationPointer());
    const geoDef::qvTHelixBase<double>& base = helix.GetBaseGeometry3d();
    EXPECT_EQ(base.GetRadius(), 2.0);
    EXPECT_EQ(base.GetPitch(), 0.5);
    EXPECT_EQ(base.GetSweepAngle(), kPi / 2);
    ExpectNear(helix.Evaluate(0), V(3, 1, 1), 1e-15);
    // origin + 2 j + (pi / 4) k
    ExpectNear(helix.Evaluate(kPi / 2), V(1, 3, 1 + kPi / 4), 1e-15);

    const ForeignSystem foreign;
    const geoDef::qvTArcCircle<double, qvCoordSystem3d> foreignArc(
        geoDef::qvTArcCircleBase<double>(1.0, 0, 1), foreign, qvParentLocationPointer());
    // The arc accepts a system without axes, but the helix needs them, so the getter's error comes
    // out of CreateHelixGeometry.
    ExpectError([&] { geoDef::CreateHelixGeometry(foreignArc, 1.0, qvParentLocationPointer()); },
                "Unable to get coordinates from an abstract class");
}

TEST(GeometryDefinitions, DefinitionsKeepTheirOwnSystemAndShareTheParent)
{
    qvTijkCoordSystem3d<double> frame(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1));
    const qvParentLocationPointer parent(new geoDef::qvTParentLocation<qvCoordSystem3d>());
    const geoDef::qvTHelix<double, qvCoordSystem3d> first(geoDef::qvTHelixBase<double>(1, 1, 0),
                                                          frame, parent);
    const geoDef::qvTHelix<double, qvCoordSystem3d> second(geoDef::qvTHelixBase<double>(1, 1, 0),
                                                           frame, parent);
    // Moving the frame after construction must not move the helices, since each holds its own
    // copy; Evaluate(0) stays at 1 * i.
    frame.SetOrigin(V(5, 5, 5));
    ExpectNear(first.Evaluate(0), V(1, 0, 0), 0);
    EXPECT_NE(first.GetCoordSystem().GetPointer(), second.GetCoordSystem().GetPointer());
    EXPECT_EQ(first.GetParentLocation().GetPointer(), parent.GetPointer());
    // One reference is held by the local pointer and one by each helix.
    EXPECT_EQ(parent.GetCount(), 3);
}

TEST(GeometryDefinitions, VisitorsDispatchByKind)
{
    // One recorder implements both visitor interfaces, so every Accept call below needs a cast to
    // say which interface it means.
    struct Recorder : public geoDef::qvTGeometryKindVisitor<double>,
                      public geoDef::qvTGeometryVisitor<double>
    {
        std::string seen;
        void Visit(const geoDef::qvTGeometry3d<double>&) override { seen += "3d "; }
        void Visit(const geoDef::qvTGeometry2d<double>&) override { seen += "2d "; }
        void Visit(const geoDef::qvTHelix<double>&) override { seen += "helix "; }
        void Visit(const geoDef::qvTCircle<double>&) override { seen += "circle "; }
        void Visit(const geoDef::qvTArcCircle<double>&) override { seen += "arc "; }
    } recorder;
    const auto arc = geoDef::CreateArcCircleGeometry(V(0, 0, 0), V(2, 0, 0), V(0, 0, 1), 1.0,
                                                     qvParentLocationPointer());
    auto helix = geoDef::CreateHelixGeometry(arc, 1.0, qvParentLocationPointer());
    const geoDef::qvTGeometry<double>& asGeometry = arc;
    // Called through the base reference, so the recorded kind must come from virtual dispatch and
    // not from the static type.
    asGeometry.Accept(static_cast<geoDef::qvTGeometryKindVisitor<double>&>(recorder));
    helix.Accept(static_cast<geoDef::qvTGeometryKindVisitor<double>&>(recorder));
    arc.Accept(static_cast<geoDef::qvTGeometryVisitor<double>&>(recorder));
    helix.Accept(static_cast<geoDef::qvTGeometryVisitor<double>&>(recorder));
    EXPECT_EQ(recorder.seen, "2d 3d arc helix ");
    EXPECT_EQ(&asGeometry.GetBaseGeometry(), &arc.GetBaseGeometry2d());
}

TEST(GeometryDefinitions, BoxBaseStoresItsExtents)
{
    geoDef::qvTBoxBase<float> box(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(box.GetExtentI(), 1.0f);
    EXPECT_EQ(box.GetExtentJ(), 2.0f);
    // On a modifiable box the getter returns a reference, so assigning to it changes the stored
    // extent just as a setter does.
    box.GetExtentK() = 4.0f;
    box.SetExtentI(5.0f);
    EXPECT_EQ(box.GetExtentK(), 4.0f);
    EXPECT_EQ(box.GetExtentI(), 5.0f);
}

} // namespace

} // namespace test_coordinate_systems
