/*
 * Exercises the collision kit's basic types through their public interface: reference counting,
 * vectors, quaternions, 3x3 matrices and bounding boxes. The tests share no state, so they can run
 * in any order. Results are compared exactly where the arithmetic is exact or the rounding itself
 * is under test, and otherwise within bounds, many of them tied to the type's epsilon or the size
 * of the data. Rotations, matrix inverses and determinants are checked against separate long
 * double formulas, so that a mistake in the kit cannot hide in its own reference.
 */
#include "verifier/collision/kblAABoundingBox.h"
#include "verifier/collision/kblMatrix3.h"
#include "verifier/collision/kblQuaternion.h"
#include "verifier/collision/kblRefCounted.h"
#include "verifier/collision/kblVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace test_kit_basics
{

namespace
{

using Korbel::AABoundingBox;
using Korbel::Matrix3;
using Korbel::Quaternion;
using Korbel::Vector;

// Counts its destructions, so that a double delete or a leak shows.
class Probe : public RefCounted
{
public:
    explicit Probe(int* destroyed) : m_destroyed(destroyed) {}
    ~Probe() override { ++*m_destroyed; }

private:
    // Not owned. The int must outlive the probe, since the destructor writes through it; the tests
    // declare it before the pointers, and locals are destroyed in reverse order.
    int* m_destroyed;
};

TEST(KitReferenceCount, LastReleaseDestroysOnceAndNullsThePointer)
{
    int destroyed = 0;
    ReferencePtr<Probe> a(new Probe(&destroyed));
    EXPECT_EQ(a->GetReferenceCount(), 1);
    {
        // The count runs 1, 2 with b, still 2 with the empty c, then 3 after the assignment. Both
        // pointers leave at the closing brace, which brings it back to 1.
        ReferencePtr<Probe> b(a);
        ReferencePtr<Probe> c;
        c = b;
        EXPECT_EQ(a->GetReferenceCount(), 3);
        c = c; // self-assignment keeps the reference
        EXPECT_EQ(a->GetReferenceCount(), 3);
    }
    EXPECT_EQ(a->GetReferenceCount(), 1);
    EXPECT_EQ(destroyed, 0);
    a.Reset();
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(a);
    a.Reset(); // releasing a null pointer does nothing
    EXPECT_EQ(destroyed, 1);
}

TEST(KitReferenceCount, ResetWhileSharedLeavesNoStaleReference)
{
    // A pointer reset while another still holds the object must not release
    // it again later: otherwise the object dies while still referenced.
    int destroyed = 0;
    ReferencePtr<Probe> keeper(new Probe(&destroyed));
    {
        ReferencePtr<Probe> other(keeper);
        other.Reset();
        EXPECT_FALSE(other);
        // Checked here while the reset pointer still exists, and again after the brace, when its
        // destructor has run. A leftover reference would show only in the second check, as a count
        // of 0 or a destroyed probe.
        EXPECT_EQ(keeper->GetReferenceCount(), 1);
    }
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(keeper->GetReferenceCount(), 1);
    // Assigning an empty pointer has to release the old object just as Reset does.
    keeper = ReferencePtr<Probe>();
    EXPECT_EQ(destroyed, 1);
}

TEST(KitReferenceCount, AssignmentAwayReleasesTheOldObject)
{
    int first = 0;
    int second = 0;
    ReferencePtr<Probe> p(new Probe(&first));
    ReferencePtr<Probe> q(new Probe(&second));
    p = q;
    // The old object dies during the assignment, not when p goes out of scope.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(p, q);
    EXPECT_EQ(q->GetReferenceCount(), 2);
    // A move hands p's reference over: the count stays at 2, for q and moved, and p becomes null.
    // Both holders must then let go before the second probe is destroyed.
    ReferencePtr<Probe> moved(std::move(p));
    EXPECT_FALSE(p);
    EXPECT_EQ(q->GetReferenceCount(), 2);
    q.Reset();
    moved.Reset();
    EXPECT_EQ(second, 1);
}

TEST(KitReferenceCount, AssignmentFromAPointerReachedOnlyThroughTheOldOne)
{
    // The new object is held only by the old one's member: taking the new
    // reference after the release would touch a destroyed object.
    struct Node : RefCounted
    {
        // Owning link: destroying a node releases the next one, which is what makes the assignment
        // below delicate.
        ReferencePtr<Node> m_next;
    };
    ReferencePtr<Node> head(new Node);
    head->m_next = ReferencePtr<Node>(new Node);
    // A raw pointer adds no reference, so it can identify the second node afterwards without
    // changing the final count.
    Node* next = head->m_next.Get();
    // The source of this assignment is a member of the node being released. The second node's
    // count must go from 1 to 2 first, then back to 1 when the first node dies and takes its
    // m_next along.
    head = head->m_next;
    EXPECT_EQ(head.Get(), next);
    EXPECT_EQ(head->GetReferenceCount(), 1);
}

TEST(KitReferenceCount, CopiesStartUnreferencedAndAssignmentKeepsTheCount)
{
    int destroyed = 0;
    ReferencePtr<Probe> a(new Probe(&destroyed));
    ReferencePtr<Probe> a2(a);
    // The count belongs to the object, not to its value, so a copy starts at 0 although its source
    // has two holders. This copy lives on the stack and must not be given to a ReferencePtr, whose
    // last release would destroy it a second time.
    Probe copy(*a);
    EXPECT_EQ(copy.GetReferenceCount(), 0);
    copy = *a;
    EXPECT_EQ(copy.GetReferenceCount(), 0);
    *a = copy;
    // The source had a count of 0. Had the assignment copied it, two pointers would hold an object
    // that claims to have none, and the next releases would go wrong.
    EXPECT_EQ(a->GetReferenceCount(), 2);

    AABoundingBox<float, 3> box(Vector<float, 3>(0, 0, 0), Vector<float, 3>(1, 2, 3));
    // The box is reference counted too, so its copies must follow the same rule: a fresh count,
    // but the same corners and dimension.
    ReferencePtr<AABoundingBox<float, 3>> held(new AABoundingBox<float, 3>(box));
    AABoundingBox<float, 3> boxCopy(*held);
    EXPECT_EQ(held->GetReferenceCount(), 1);
    EXPECT_EQ(boxCopy.GetReferenceCount(), 0);
    EXPECT_EQ(boxCopy.GetDim(), 3);
    EXPECT_EQ(boxCopy.GetMax(), (Vector<float, 3>(1, 2, 3)));
}

TEST(KitReferenceCount, CountStaysExactUnderConcurrentCopies)
{
    // The renderer's workers copy shared cycles concurrently.
    int destroyed = 0;
    ReferencePtr<Probe> shared(new Probe(&destroyed));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        // The threads capture the one pointer by reference and only read it, so the count inside
        // the probe is the data they compete for.
        threads.emplace_back(
            [&shared]
            {
                // Each round raises the count twice and lowers it twice; four threads make 80000
                // rounds. Increments or decrements that were not atomic would lose updates and
                // leave a count other than 1, or destroy the probe early.
                for (int i = 0; i < 20000; ++i)
                {
                    ReferencePtr<Probe> local(shared);
                    ReferencePtr<Probe> other;
                    other = local;
                }
            });
    }
    // The count is back to 1 only after the workers' local pointers are gone, so the join must
    // come before the checks. A std::thread destroyed while still joinable would also end the
    // program.
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    EXPECT_EQ(shared->GetReferenceCount(), 1);
    EXPECT_EQ(destroyed, 0);
    shared.Reset();
    EXPECT_EQ(destroyed, 1);
}

// ---------------------------------------------------------------- vectors

TEST(KitVector, DefaultIsZeroAndIndexPastTheEndGivesTheLastComponent)
{
    const Vector<double, 3> zero;
    EXPECT_EQ(zero, (Vector<double, 3>(0, 0, 0)));
    const Vector<double, 3> v(1, 2, 3);
    // An index past the end is clamped to the last component: both 5 and 3 read component 2 here.
    EXPECT_EQ(v[5], 3.0);
    EXPECT_EQ(v[3], 3.0);
    const Vector<double, 2> w(7, 8);
    EXPECT_EQ(w[9], 8.0);
    Vector<float, 3> f(1, 2, 3);
    // Writing clamps in the same way, so index 7 overwrites component 2 and leaves the others
    // alone.
    f[7] = 9.0f;
    EXPECT_EQ(f, (Vector<float, 3>(1, 2, 9)));
}

TEST(KitVector, EqualsFormsTheDifferenceAndIncludesTheBound)
{
    const double a = 1.0;
    // The smallest double above 1, about 2.2e-16 away: a tolerance of 0 must reject it and 1e-15
    // must accept it.
    const double next = std::nextafter(a, 2.0);
    struct Case
    {
        double bx;
        double tolerance;
        bool equal;
    };
    // The values 0.75, 1.25 and 0.25 are exact in binary, so those differences equal the tolerance
    // exactly and show that the bound itself counts as equal. Only the first component varies; the
    // other two always agree.
    const Case cases[] = {
        {a, 0.0, true},     {next, 0.0, false}, {0.75, 0.25, true},  {1.25, 0.25, true},
        {1.25, 0.2, false}, {0.7, 0.25, false}, {next, 1e-15, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.bx << " tol " << c.tolerance);
        EXPECT_EQ((Vector<double, 3>(a, 5, 6).Equals(Vector<double, 3>(c.bx, 5, 6), c.tolerance)),
                  c.equal);
    }
    // The product next * 3 lies just above 3, so a difference in the last bits of one component is
    // enough to make the vectors unequal.
    EXPECT_FALSE((Vector<double, 3>(1, 2, 3) == Vector<double, 3>(1, 2, next * 3)));
    EXPECT_TRUE((Vector<double, 3>(1, 2, 3) != Vector<double, 3>(1, 2, next * 3)));
}

TEST(KitVector, ArithmeticInPlaceAndAsNewVectors)
{
    Vector<double, 3> v(1, 2, 3);
    (v += Vector<double, 3>(1, 1, 1)) *= 2.0;
    // The in-place operators return the vector itself, so they chain: (1, 2, 3) becomes (2, 3, 4),
    // then doubles to (4, 6, 8).
    EXPECT_EQ(v, (Vector<double, 3>(4, 6, 8)));
    v -= Vector<double, 3>(4, 4, 4);
    EXPECT_EQ(v, (Vector<double, 3>(0, 2, 4)));
    EXPECT_EQ(-v, (Vector<double, 3>(0, -2, -4)));
    EXPECT_EQ(0.5 * v, (Vector<double, 3>(0, 1, 2)));
    EXPECT_EQ((Vector<double, 2>(1, 2) + Vector<double, 2>(3, 5)), (Vector<double, 2>(4, 7)));
    EXPECT_EQ((Vector<double, 2>(1, 2) - Vector<double, 2>(3, 5)), (Vector<double, 2>(-2, -3)));
    EXPECT_DOUBLE_EQ((Vector<double, 3>(1, 2, 3).Dot(Vector<double, 3>(4, -5, 6))), 12.0);
    EXPECT_DOUBLE_EQ((Vector<double, 3>(2, 3, 6).Length()), 7.0);
    EXPECT_DOUBLE_EQ((Vector<double, 3>(2, 3, 6).SquaredLength()), 49.0);
}

TEST(KitVector, QuotientMultipliesByTheReciprocalButInPlaceDivides)
{
    // Find a value where x / 3 and x * (1 / 3) round differently; the two
    // forms must keep their own rounding.
    const double s = 3.0;
    double x = 1.0;
    // With IEEE doubles the search ends at x = 5, where 5 / 3 rounds up but 5 * (1 / 3) rounds
    // down.
    while (x / s == x * (1.0 / s))
    {
        x += 1.0;
    }
    const Vector<double, 3> v(x, x, x);
    const Vector<double, 3> quotient = v / s;
    Vector<double, 3> inPlace = v;
    inPlace /= s;
    // Exact comparison is deliberate: the two results differ by a rounding step, which a tolerance
    // would hide.
    EXPECT_EQ(quotient[0], x * (1.0 / s));
    EXPECT_EQ(inPlace[0], x / s);
    EXPECT_NE(quotient, inPlace);
}

TEST(KitVector, NormalizeLeavesAZeroVectorAlone)
{
    Vector<double, 3> zero;
    // Dividing by a length of 0 would give NaN, and NaN compares unequal to everything, so the
    // check below would fail.
    zero.Normalize();
    EXPECT_EQ(zero, (Vector<double, 3>()));
    Vector<float, 3> v(3, 0, 4);
    v.Normalize();
    EXPECT_FLOAT_EQ(v[0], 0.6f);
    EXPECT_FLOAT_EQ(v[2], 0.8f);
}

TEST(KitVector, CrossAndProjectionAgainstDirectFormulas)
{
    struct Case
    {
        Vector<double, 3> a;
        Vector<double, 3> b;
        Vector<double, 3> cross;
    };
    // Covers the cyclic products of the axes, a swapped pair that flips the sign, a general pair,
    // and parallel vectors, whose product is zero.
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},   {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}}, {{2, 2, 2}, {1, 1, 1}, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.a[0] << c.a[1] << c.a[2]);
        EXPECT_EQ(c.a.Cross(c.b), c.cross);
    }

    const Vector<double, 3> v(3, -1, 2);
    // Deliberately not of unit length: n·n = 9, so a projection that forgot to divide by it would
    // fail.
    const Vector<double, 3> n(1, 2, 2);
    const Vector<double, 3> p = v.ProjectToPlane(n);
    EXPECT_NEAR(p.Dot(n), 0.0, 1e-14);
    // The removed part is along n: v - p = (v·n / n·n) n = (5 / 9) n.
    EXPECT_TRUE((v - p).Equals((5.0 / 9.0) * n, 1e-14));
    // A zero normal defines no plane; the vector must come back unchanged instead of as 0 / 0.
    EXPECT_EQ(v.ProjectToPlane(Vector<double, 3>()), v);
}

// ------------------------------------------------------------ quaternions

template <typename T> class KitQuaternion : public testing::Test
{
};
using KitTypes = testing::Types<float, double>;
// Runs each test of the suite once for float and once for double, which is why the tolerances are
// multiples of the type's epsilon.
TYPED_TEST_SUITE(KitQuaternion, KitTypes);

// Rodrigues' rotation in long double, independent of the quaternion formulas.
template <typename T>
Vector<long double, 3> RodriguesRotate(long double degrees, Vector<T, 3> axis,
                                       const Vector<T, 3>& v)
{
    const long double a = degrees * 3.14159265358979323846L / 180.0L;
    // The axis may have any length but zero, since the components are divided by l below.
    const long double l =
        std::sqrt((long double)axis[0] * axis[0] + (long double)axis[1] * axis[1] +
                  (long double)axis[2] * axis[2]);
    const long double k[3] = {axis[0] / l, axis[1] / l, axis[2] / l};
    const long double p[3] = {v[0], v[1], v[2]};
    const long double kp = k[0] * p[0] + k[1] * p[1] + k[2] * p[2];
    const long double kxp[3] = {k[1] * p[2] - k[2] * p[1], k[2] * p[0] - k[0] * p[2],
                                k[0] * p[1] - k[1] * p[0]};
    Vector<long double, 3> r;
    for (int i = 0; i < 3; ++i)
    {
        // Sum of the part turned within the plane, p cos a + (k × p) sin a, and the part along the
        // axis, k (k·p)(1 − cos a). For 90 degrees about z, (1, 0, 0) gives cos = 0 and k × p =
        // (0, 1, 0), hence (0, 1, 0).
        r[i] = p[i] * std::cos(a) + kxp[i] * std::sin(a) + k[i] * kp * (1 - std::cos(a));
    }
    return r;
}

TYPED_TEST(KitQuaternion, FromAxisAngleNinetyDegreesAboutAScaledAxis)
{
    using T = TypeParam;
    const Quaternion<T> q = Quaternion<T>::FromAxisAngle(T(90), Vector<T, 3>(0, 0, 2));
    // A quaternion stores half the angle: w = cos 45° and z = sin 45°, the same number c. The axis
    // of length 2 must be normalised first, or z would be twice as large.
    const T c = T(std::cos(3.14159265358979323846 / 4));
    EXPECT_TRUE(q.Equals(Quaternion<T>(c, 0, 0, c), T(4) * std::numeric_limits<T>::epsilon()));
    EXPECT_NEAR(q.AngleDegrees(), T(90), T(1e4) * std::numeric_limits<T>::epsilon());
    EXPECT_TRUE(q.Axis().Equals(Vector<T, 3>(0, 0, 1), T(4) * std::numeric_limits<T>::epsilon()));
}

TYPED_TEST(KitQuaternion, NearZeroAxisGivesTheIdentity)
{
    using T = TypeParam;
    // The bound is inclusive: an axis exactly as long as the tolerance counts as zero, while one
    // twice as long already defines a rotation.
    const T tolerance = Korbel::KitTolerance<T>();
    const Quaternion<T> atBound =
        Quaternion<T>::FromAxisAngle(T(30), Vector<T, 3>(tolerance, 0, 0));
    EXPECT_EQ(atBound.W(), T(1));
    EXPECT_EQ(atBound.VectorPart(), (Vector<T, 3>()));
    const Quaternion<T> above =
        Quaternion<T>::FromAxisAngle(T(30), Vector<T, 3>(T(2) * tolerance, 0, 0));
    EXPECT_LT(above.W(), T(1));
    EXPECT_NEAR(above.AngleDegrees(), T(30), T(1e-3));
}

TYPED_TEST(KitQuaternion, IsIdentityWithAndWithoutTolerance)
{
    using T = TypeParam;
    EXPECT_TRUE((Quaternion<T>(1, 0, 0, 0).IsIdentity(0)));
    // A quaternion and its negative describe the same rotation, so w = −1 is an identity as well.
    EXPECT_TRUE((Quaternion<T>(-1, 0, 0, 0).IsIdentity(0)));
    const T angles[] = {T(1), T(45), T(90), T(179), T(-20)};
    for (T degrees : angles)
    {
        SCOPED_TRACE(degrees);
        const Quaternion<T> q = Quaternion<T>::FromAxisAngle(degrees, Vector<T, 3>(1, 2, 3));
        EXPECT_FALSE(q.IsIdentity(0));
    }
    // Here cos 0.25° is about 1 − 9.5e-6, which lies between the two limits tested below.
    const Quaternion<T> small = Quaternion<T>::FromAxisAngle(T(0.5), Vector<T, 3>(0, 1, 0));
    EXPECT_TRUE(small.IsIdentity(T(1e-4)));                       // w = cos 0.25° > 1 − 1e-4
    EXPECT_FALSE(small.IsIdentity(T(1e-6)));                      // w < 1 − 1e-6
    EXPECT_FALSE((Quaternion<T>(2, 0, 0, 0).IsIdentity(T(0.5)))); // norm out of range
}

TYPED_TEST(KitQuaternion, RotateMatchesRodrigues)
{
    using T = TypeParam;
    struct Case
    {
        T degrees;
        Vector<T, 3> axis;
        Vector<T, 3> v;
    };
    // Mixes negative, tiny, half-turn and nearly full-turn angles with axes that are mostly not of
    // unit length.
    const Case cases[] = {
        {T(90), {0, 0, 1}, {1, 0, 0}},   {T(180), {1, 1, 0}, {1, 0, 0}},
        {T(-37), {1, 2, 3}, {4, -5, 6}}, {T(270), {0, 1, 0}, {0.5, 2, -1}},
        {T(1e-3), {3, 0, 4}, {1, 1, 1}}, {T(359), {-1, 0.2, 0.1}, {-2, 3, 7}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.degrees);
        const Quaternion<T> q = Quaternion<T>::FromAxisAngle(c.degrees, c.axis);
        const Vector<T, 3> r = q.Rotate(c.v);
        const Vector<long double, 3> oracle = RodriguesRotate(c.degrees, c.axis, c.v);
        // Rounding errors grow with the length of the rotated vector, so the bound does too.
        const T scale = T(64) * std::numeric_limits<T>::epsilon() * std::sqrt(c.v.SquaredLength());
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(r[i], T(oracle[i]), scale) << i;
        }
        // The conjugate turns back.
        EXPECT_TRUE(q.Conjugate().Rotate(r).Equals(c.v, T(4) * scale));
    }
}

TYPED_TEST(KitQuaternion, MultiplyComposesAndRenormalisesOnlyNearUnitResults)
{
    using T = TypeParam;
    const Quaternion<T> a = Quaternion<T>::FromAxisAngle(T(40), Vector<T, 3>(1, 0, 0));
    const Quaternion<T> b = Quaternion<T>::FromAxisAngle(T(-75), Vector<T, 3>(0, 1, 1));
    // The product applies b first and then a, as the nested Rotate calls below do. The two axes
    // differ, so a swapped order would give another result.
    const Quaternion<T> ab = Quaternion<T>::Multiply(a, b);
    EXPECT_NEAR(ab.SquaredNorm(), T(1), T(4) * std::numeric_limits<T>::epsilon());
    const Vector<T, 3> v(1, 2, 3);
    EXPECT_TRUE(
        ab.Rotate(v).Equals(a.Rotate(b.Rotate(v)), T(200) * std::numeric_limits<T>::epsilon()));

    // |q|² = 4 times the identity comes back as computed.
    const Quaternion<T> big = Quaternion<T>::Multiply(Quaternion<T>(2, 0, 0, 0), Quaternion<T>());
    EXPECT_EQ(big.W(), T(2));
    EXPECT_EQ(big.SquaredNorm(), T(4));

    // Inside the tolerance of unit length the product is renormalised; just
    // outside it is left alone.
    const T tolerance = Korbel::KitTolerance<T>();
    // The square roots place the squared norm, not the norm, at 1 + tolerance / 2 and 1 + 2 *
    // tolerance, one on each side of the limit.
    const T inside = std::sqrt(T(1) + tolerance / T(2));
    const T outside = std::sqrt(T(1) + T(2) * tolerance);
    const Quaternion<T> near =
        Quaternion<T>::Multiply(Quaternion<T>(inside, 0, 0, 0), Quaternion<T>());
    EXPECT_NEAR(near.W(), T(1), T(2) * std::numeric_limits<T>::epsilon());
    const Quaternion<T> far =
        Quaternion<T>::Multiply(Quaternion<T>(outside, 0, 0, 0), Quaternion<T>());
    // Exact equality shows that the product was not rescaled at all.
    EXPECT_EQ(far.W(), outside);
}

TYPED_TEST(KitQuaternion, LogPowerAndAxis)
{
    using T = TypeParam;
    const T eps = T(64) * std::numeric_limits<T>::epsilon();
    const Quaternion<T> q = Quaternion<T>::FromAxisAngle(T(120), Vector<T, 3>(0, 3, 4));
    // Half of 120 degrees is 60 degrees, or π / 3. The logarithm is this half angle times the unit
    // axis, (0, 3, 4) / 5 = (0, 0.6, 0.8).
    const T halfAngle = T(3.14159265358979323846 / 3);
    EXPECT_TRUE(q.Log().Equals(Vector<T, 3>(0, T(0.6) * halfAngle, T(0.8) * halfAngle), eps));
    const Quaternion<T> third = q.Power(T(1) / T(3));
    const Quaternion<T> expected = Quaternion<T>::FromAxisAngle(T(40), Vector<T, 3>(0, 3, 4));
    EXPECT_TRUE(third.Equals(expected, eps));
    // A scaled quaternion keeps its scale: |q|·(cos tθ, sin tθ·axis).
    const Quaternion<T> scaled = (T(3) * q).Power(T(0.5));
    // The exponent acts on the angle alone: the norm stays 3 and does not become the square root
    // of 3.
    EXPECT_NEAR(std::sqrt(scaled.SquaredNorm()), T(3), T(3) * eps);
    // Rotation-free: the axis is z, and w slightly above 1 stays defined.
    EXPECT_EQ(Quaternion<T>().Axis(), (Vector<T, 3>(0, 0, 1)));
    // Rounding can push w past 1, where an arc cosine would be NaN; such a quaternion must still
    // count as free of rotation.
    const Quaternion<T> over(T(1) + T(8) * std::numeric_limits<T>::epsilon(), 0, 0, 0);
    const Quaternion<T> p = over.Power(T(0.3));
    EXPECT_FALSE(std::isnan(p.W()));
    EXPECT_EQ(p.VectorPart(), (Vector<T, 3>()));
    EXPECT_EQ(over.Log(), (Vector<T, 3>()));
}

TYPED_TEST(KitQuaternion, ComponentArithmeticAndNormalise)
{
    using T = TypeParam;
    const Quaternion<T> a(1, 2, 3, 4);
    const Quaternion<T> b(0.5, -1, 0, 2);
    // The components are exact in binary for both types, so a tolerance of 0 is right for the sums
    // and multiples.
    EXPECT_TRUE((a + b).Equals(Quaternion<T>(1.5, 1, 3, 6), 0));
    EXPECT_TRUE((a - b).Equals(Quaternion<T>(0.5, 3, 3, 2), 0));
    EXPECT_TRUE((T(2) * a).Equals(Quaternion<T>(2, 4, 6, 8), 0));
    EXPECT_EQ(a.SquaredNorm(), T(30));
    Quaternion<T> zero(0, 0, 0, 0);
    zero.Normalize();
    EXPECT_TRUE(zero.Equals(Quaternion<T>(0, 0, 0, 0), 0));
    Quaternion<T> n(0, 0, 3, 4);
    n.Normalize();
    EXPECT_TRUE(n.Equals(Quaternion<T>(0, 0, 0.6, 0.8), std::numeric_limits<T>::epsilon()));
    EXPECT_EQ(a.Conjugate()[1], T(-2));
}

// --------------------------------------------------------------- matrices

using LongMatrix = long double[3][3];

// Inverse by cofactors in long double: an independent reference.
void CofactorInverse(const Matrix3<double>& m, LongMatrix out)
{
    // Widened before any product is formed, so that the products and differences are also rounded
    // in long double.
    long double a[3][3];
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            a[i][j] = m[i][j];
        }
    }
    // Must not be zero, since each entry of the result is divided by it.
    const long double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                            a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                            a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            // Transposed cofactor of (j, i).
            const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
            // Taking the indices cyclically builds the cofactor's sign in. For i = 0, j = 1 the
            // rows are 2, 0 and the columns 1, 2, giving a21 a02 − a22 a01, already the negated
            // minor.
            out[i][j] = (a[r0][c0] * a[r1][c1] - a[r0][c1] * a[r1][c0]) / det;
        }
    }
}

long double LongDeterminant(const Matrix3<double>& m)
{
    // Casting the first factor is enough to carry each product out in long double.
    return (long double)m[0][0] *
               ((long double)m[1][1] * m[2][2] - (long double)m[1][2] * m[2][1]) -
           (long double)m[0][1] *
               ((long double)m[1][0] * m[2][2] - (long double)m[1][2] * m[2][0]) +
           (long double)m[0][2] * ((long double)m[1][0] * m[2][1] - (long double)m[1][1] * m[2][0]);
}

TEST(KitMatrix3, InverseAndDeterminantAgainstALongDoubleReference)
{
    using V = Vector<double, 3>;
    struct Case
    {
        const char* name;
        Matrix3<double> m;
    };
    // Some cases have a zero or tiny leading entry, which elimination without row exchanges would
    // divide by. The last has determinant −0.003, from 0.001 * (1 * 5 − 2 * 4).
    const Case cases[] = {
        {"identity", Matrix3<double>::Identity()},
        {"diagonal", {V(2, 0, 0), V(0, -4, 0), V(0, 0, 0.5)}},
        {"zero pivot first", {V(0, 1, 2), V(1, 0, 3), V(4, -3, 8)}},
        {"permutation", {V(0, 0, 1), V(1, 0, 0), V(0, 1, 0)}},
        {"small first pivot", {V(1e-9, 1, 1), V(1, 1, 0), V(0, 1, 2)}},
        {"symmetric normals", {V(1.25, 0.4, -0.3), V(0.4, 0.9, 0.2), V(-0.3, 0.2, 1.6)}},
        {"general", {V(3, -7, 2), V(0.5, 4, -1), V(9, 1, 6)}},
        {"near singular", {V(1, 2, 3), V(4, 5, 6), V(7, 8, 9.001)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const long double det = LongDeterminant(c.m);
        // The 1 keeps the bound from shrinking towards zero with the determinant; for large
        // determinants it becomes relative.
        EXPECT_NEAR(c.m.Determinant(), (double)det, 1e-12 * (1 + std::fabs((double)det)));
        long double reference[3][3];
        CofactorInverse(c.m, reference);
        const Matrix3<double> inverse = c.m.Inverse();
        // The largest reference entry sets the scale of the tolerance: in the nearly singular case
        // entries reach about 4000, and an absolute bound would be too strict there.
        long double largest = 0;
        for (int i = 0; i < 3; ++i)
        {
            for (int j = 0; j < 3; ++j)
            {
                largest = std::max(largest, std::fabs(reference[i][j]));
            }
        }
        for (int i = 0; i < 3; ++i)
        {
            for (int j = 0; j < 3; ++j)
            {
                EXPECT_NEAR(inverse[i][j], (double)reference[i][j], 1e-9 * (double)largest)
                    << i << "," << j;
            }
        }
        // And the product with the matrix gives the identity.
        for (int j = 0; j < 3; ++j)
        {
            // The matrix times column j of its inverse must give column j of the identity, a check
            // that does not depend on the cofactor reference.
            const V column(inverse[0][j], inverse[1][j], inverse[2][j]);
            const V product = c.m.Multiply(column);
            for (int i = 0; i < 3; ++i)
            {
                EXPECT_NEAR(product[i], i == j ? 1.0 : 0.0, 1e-8) << i << "," << j;
            }
        }
    }
}

TEST(KitMatrix3, MultiplyGivesTheRowDotProducts)
{
    using V = Vector<double, 3>;
    const Matrix3<double> m(V(1, 2, 3), V(-1, 0, 4), V(0.5, 0.5, 0));
    // Row by row: 1 − 2 + 6 = 5, −1 + 0 + 8 = 7 and 0.5 − 0.5 + 0 = 0.
    EXPECT_EQ(m.Multiply(V(1, -1, 2)), V(5, 7, 0));
    EXPECT_EQ(Matrix3<double>().Determinant(), 0.0);
}

// ------------------------------------------------------------------ boxes

TEST(KitBox, DefaultTwoDimensionalBoxIsEmptyAndOnePointMakesItAPoint)
{
    AABoundingBox<double, 2> box;
    EXPECT_EQ(box.GetDim(), 2);
    // The empty box is inverted, min at +infinity and max at −infinity, so the first point
    // replaces both bounds without a special case.
    EXPECT_EQ(box.GetMin()[0], std::numeric_limits<double>::infinity());
    EXPECT_EQ(box.GetMax()[1], -std::numeric_limits<double>::infinity());
    box.Extend(Vector<double, 2>(3, -4));
    Vector<double, 2> min;
    Vector<double, 2> max;
    box.GetCorners(min, max);
    EXPECT_EQ(min, (Vector<double, 2>(3, -4)));
    EXPECT_EQ(max, (Vector<double, 2>(3, -4)));
    // The bounds become (1, −4) and (3, 0); the next point lowers only the min's second component,
    // to −9.
    box.Extend(Vector<double, 2>(1, 0));
    box.Extend(Vector<double, 2>(2, -9));
    box.GetCorners(min, max);
    EXPECT_EQ(min, (Vector<double, 2>(1, -9)));
    EXPECT_EQ(max, (Vector<double, 2>(3, 0)));
}

TEST(KitBox, ExtendByABoxMaxExtentAndScale)
{
    using V = Vector<float, 3>;
    AABoundingBox<float, 3> a(V(0, 0, 0), V(1, 2, 3));
    const AABoundingBox<float, 3> b(V(4, -1, 1), V(-1, 1, 2)); // corners in any order
    // The constructor sorts the corners axis by axis: x is given as 4 and −1, and the min takes
    // −1.
    EXPECT_EQ(b.GetMin(), V(-1, -1, 1));
    a.Extend(b);
    EXPECT_EQ(a.GetMin(), V(-1, -1, 0));
    EXPECT_EQ(a.GetMax(), V(4, 2, 3));
    a.Extend(AABoundingBox<float, 3>()); // an empty box changes nothing
    EXPECT_EQ(a.GetMin(), V(-1, -1, 0));
    EXPECT_EQ(a.GetMax(), V(4, 2, 3));
    // The extents are 5, 3 and 3, and the largest counts. For an empty box each one is −infinity
    // minus +infinity, so the result stays −infinity.
    EXPECT_EQ(a.MaxExtent(), 5.0f);
    EXPECT_EQ((AABoundingBox<float, 3>().MaxExtent()), -std::numeric_limits<float>::infinity());

    AABoundingBox<float, 3> s(V(0, 0, 0), V(2, 4, 6));
    // Scaling keeps the centre (1, 2, 3) and halves the half-extents to (0.5, 1, 1.5); scaling the
    // corners themselves would leave min at the origin.
    s.Scale(0.5f);
    EXPECT_EQ(s.GetMin(), V(0.5f, 1, 1.5f));
    EXPECT_EQ(s.GetMax(), V(1.5f, 3, 4.5f));
}

TEST(KitBox, ContainsIsClosedAndAFactorScalesACopy)
{
    using V = Vector<float, 3>;
    const AABoundingBox<float, 3> box(V(0, 0, 0), V(2, 4, 6));
    struct Case
    {
        V point;
        float factor;
        bool inside;
    };
    // Factor 2 widens the box about its centre to (−1, −2, −3) up to (3, 6, 9), so its corner is
    // inside and x = 3.1 is not. Factor 0.1 leaves x only 0.9 to 1.1, which shuts out 1.5.
    const Case cases[] = {
        {V(1, 2, 3), 1, true},          {V(0, 0, 0), 1, true},        {V(2, 4, 6), 1, true},
        {V(2, 1, 1), 1, true},          {V(2.0001f, 1, 1), 1, false}, {V(1, -0.001f, 1), 1, false},
        {V(2.9f, 5.9f, 8.9f), 2, true}, {V(-1, -2, -3), 2, true},     {V(3.1f, 1, 1), 2, false},
        {V(1, 2, 3), 0.1f, true},       {V(1.5f, 2, 3), 0.1f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.point[0] << "," << c.point[1] << "," << c.point[2]
                                        << " factor " << c.factor);
        EXPECT_EQ(box.Contains(c.point, c.factor), c.inside);
    }
    // The test with a factor leaves the box itself unscaled.
    EXPECT_EQ(box.GetMax(), V(2, 4, 6));
}

} // namespace

} // namespace test_kit_basics
