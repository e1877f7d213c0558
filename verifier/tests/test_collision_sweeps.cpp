/*
 * Sweeps a sphere and a flat disc along straight motions against points, edges and triangles and
 * compares the contact times with independently computed ones. The parameterized tests build a
 * piece together with its profile, place scenes written in unit coordinates at the piece's height
 * and size, run the sweep through the point, edge or triangle class, and pass the result with a
 * numerically searched interval to a common comparison that leaves grazes out. Further tests check
 * the pieces' own queries directly: plane sections, extreme features and normal sides. The last
 * groups use hand-computed numbers and counting or deliberately misbehaving pieces to pin down
 * which queries a triangle sweep makes, which cases throw, and what an edge sweep prints when a
 * contact lies off the edge.
 */
#include "verifier/collision/profExceptions.h"
#include "verifier/collision/profKreisscheibe.h"
#include "verifier/collision/profKugel.h"
#include "verifier/collision/profSimplices.h"
#include "verifier/collision/profTippunkt.h"
#include "verifier/tests/qvvCollisionOracles.h"
#include "verifier/tests/qvvProfileChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace test_collision_sweeps
{

// Translation sweeps of the pieces against points, edges and triangles,
// checked against the convex-translation reference: the distance from the
// piece moved by t u to a convex simplex is convex in t, so its contact set
// is one interval, found by a golden-section minimum and bisection.

namespace
{

using collision_oracle::CountingDisc;
using collision_oracle::CountingSphere;
using collision_oracle::GoldenMin;
using collision_oracle::IdentityPose;
using collision_oracle::MakeVec;
using collision_oracle::Norm;
using collision_oracle::Profile;
using collision_oracle::Real;
using collision_oracle::Vec3;

// --- the pieces under test ---------------------------------------------------------

struct SweepPiece
{
    std::string name;
    // A factory instead of a finished piece, because the parameter is copied by the test framework
    // while a unique_ptr cannot be copied. It also gives each test a new piece, so no state
    // carries over from one test to the next.
    std::function<std::unique_ptr<prof::Werkzeug>()> make;
    // Must describe the same shape as the piece from make, since the expected values come from it.
    // A change to the constructor arguments in one without the other makes the sweeps disagree.
    Profile profile;
};

// Every piece with its reference profile; each piece gets the same scenes,
// scaled to its size.
std::vector<SweepPiece> SweepPieces()
{
    // The sphere's second argument is the height of its lowest point, not of its centre: radius
    // 1.5 from -0.5 puts the centre at height 1. The disc's second argument is the height of its
    // plane. Neither piece is centred on the origin, so a sweep that ignored the height would
    // fail.
    return {
        {"Kugel", [] { return std::make_unique<prof::Kugel>(1.5, -0.5); },
         collision_oracle::SphereProfile(1.5L, -0.5L)},
        {"Kreisscheibe", [] { return std::make_unique<prof::Kreisscheibe>(2.0, 1.0); },
         collision_oracle::DiscProfile(2.0L, 1.0L)},
    };
}

// Scenes are written for a piece of about unit size about the origin and
// placed at the piece's middle height, scaled by its size.
struct SceneFrame
{
    // Takes the larger of the greatest radius and half the height as the size. For the sphere of
    // radius 1.5 from -0.5 to 2.5 both are 1.5 and the middle is 1. A flat disc has no height, so
    // its radius alone decides.
    explicit SceneFrame(const Profile& p)
    {
        Real radius = 0;
        // With 401 evenly spaced samples, i = 200 falls on the middle height, where a sphere is
        // widest, so its radius is found without a sampling error. When zLow equals zHigh the
        // samples coincide.
        for (int i = 0; i <= 400; ++i)
            radius = std::max(radius, p.radius(p.zLow + (p.zHigh - p.zLow) * i / 400));
        m_scale = std::max(radius, (p.zHigh - p.zLow) / 2);
        m_middle = (p.zLow + p.zHigh) / 2;
    }
    void Place(const double in[3], double out[3]) const
    {
        // Scales first and then lifts by the middle height, which applies to z alone because the
        // pieces stand about the z axis. For the sphere of size 1.5 and middle 1, the scene point
        // (3, 0.2, 0) becomes (4.5, 0.3, 1).
        out[0] = static_cast<double>(m_scale * in[0]);
        out[1] = static_cast<double>(m_scale * in[1]);
        out[2] = static_cast<double>(m_scale * in[2] + m_middle);
    }
    // The tests multiply motions by this scale too, but do not shift them by the middle, since
    // they are directions. Places and motions then grow together, so a scene's contact times do
    // not depend on how large the piece is.
    Real m_scale;
    Real m_middle;
};

// --- reference intervals ---------------------------------------------------------------

using Reference = collision_oracle::SweepReference;

// The contact interval of a convex function of t over [lo, hi]: touching
// within 1e-10, as the tolerances of the pieces go.
Reference SweepReference(const std::function<Real(Real)>& f, Real lo, Real hi)
{
    return collision_oracle::ConvexSweepReference(f, lo, hi, 62, 46);
}

// Runs s from A at 0 to B at 1. The golden search needs a single valley: the distance to a convex
// piece is convex along a straight segment, so the search cannot settle in a wrong local minimum.
// Another f must keep this property.
Real SegmentMin(const std::function<Real(const Vec3&)>& f, const Vec3& A, const Vec3& B)
{
    return GoldenMin([&](Real s) { return f(A + s * (B - A)); }, 0, 1, 60);
}

// A solid's signed distance is smooth where it crosses zero, so a coarse
// golden search finds its minimum well (a minimum on the border is exact);
// the distance to a piece without inside has a kink there, which the search
// must close in on further to resolve the touching band.
Real TriangleMinimum(const std::function<Real(const Vec3&)>& f, const Vec3& A, const Vec3& B,
                     const Vec3& C, bool solid = true)
{
    return collision_oracle::TriangleMin(f, A, B, C, solid ? 30 : 56);
}

// How far a graze may be from touching before both sides must agree on it.
const Real kGrazeBand = 1e-5L;
// Absolute for entry times up to 1 in size and relative above. An entry at -20 allows 2e-6, and
// the same allowance is used for the exit.
const double kIntervalTolerance = 1e-7;

// A near miss, or a shallow cut of a solid, is a graze: either answer is
// right within the tolerances. A piece without inside touches at distance 0.
void ExpectMatches(const Reference& want, int result, const double t[2], Real scale)
{
    // With a scale of 1.5, least distances between 1e-10 and 1.5e-5 are left undecided here, and
    // the next test does the same for equally shallow cuts. Values within 1e-10 of zero are still
    // compared, which matters for the disc: its distance does not go below 0, so a real hit shows
    // up as 0.
    if (want.minimum > 1e-10L && want.minimum < kGrazeBand * scale)
        return;
    if (want.minimum < -1e-10L && want.minimum > -kGrazeBand * scale)
        return;
    // The sweeps report an interval as 2 and a miss as 0. ASSERT leaves this helper at once, so
    // the times of a wrongly reported result are not compared; the caller's loop still goes on to
    // its next case.
    ASSERT_EQ(want.hit ? 2 : 0, result) << "reference least distance " << double(want.minimum);
    if (!want.hit)
        return;
    const double tolerance = kIntervalTolerance * std::max(1.0, std::fabs(double(want.first)));
    EXPECT_NEAR(double(want.first), t[0], tolerance);
    EXPECT_NEAR(double(want.last), t[1], tolerance);
}

// The pose is the identity, so piece coordinates and world coordinates agree and the reference can
// use the same numbers without a transformation. The piece moves by t u while the point rests. On
// a hit t receives the first and last contact time.
int SweepPoint(prof::Werkzeug& piece, const double P[3], const double u[3], double t[2])
{
    prof::Tippunkt pose = IdentityPose();
    prof::Punkt point(P);
    return point.Sweep(&pose, &piece, u, t);
}

// Same convention as for the point, with the edge from A to B at rest. The caller must supply a
// motion that is not close to zero, or the sweep throws.
int SweepEdge(prof::Werkzeug& piece, const double A[3], const double B[3], const double u[3],
              double t[2])
{
    prof::Tippunkt pose = IdentityPose();
    prof::Kante edge(A, B);
    return edge.Sweep(&pose, &piece, u, t);
}

// Unlike in the point and edge helpers, the incoming values of t matter when the motion crosses
// the triangle's plane: they are the window of times the caller is interested in. Callers that
// want the whole interval pass a very wide window.
int SweepTriangle(prof::Werkzeug& piece, const double A[3], const double B[3], const double C[3],
                  const double u[3], double t[2])
{
    prof::Tippunkt pose = IdentityPose();
    prof::Dreieck triangle(A, B, C);
    return triangle.Sweep(&pose, &piece, u, t);
}

// Lets the piece travel 12 times its size forwards and backwards, whatever the length of u: for
// scale 1.5 and a motion of length 3 this is t from -6 to 6. The motion must not be zero, so
// callers drop tiny ones first.
Real SweepRange(const double u[3], Real scale)
{
    return 12 * scale / Norm(MakeVec(u));
}

// The largest value of dir . x over the solid: per profile element in closed
// form (a segment at an end, an arc where its normal meets dir).
Real Support(const Profile& p, const Vec3& dir)
{
    // The solid is turned about the z axis, so for a profile point (rho, z) the best turn aligns
    // it with the level part of dir, giving g * rho + dir.z * z. This reduces the search to the
    // profile's plane.
    const Real g = std::hypot(dir.x, dir.y);
    Real best = -1e300L;
    auto take = [&](Real rho, Real z) { best = std::max(best, g * rho + dir.z * z); };
    for (const auto& e : p.elements)
    {
        // Along a straight element the value is linear, so one of its two ends holds the maximum.
        if (!e.arc)
        {
            take(e.a0, e.a1);
            take(e.b0, e.b1);
            continue;
        }
        take(e.a0 + e.radius * std::cos(e.t0), e.a1 + e.radius * std::sin(e.t0));
        take(e.a0 + e.radius * std::cos(e.t1), e.a1 + e.radius * std::sin(e.t1));
        // The arc's normal points along dir at angle phi. For a unit ball centred at height 1 and
        // dir (0.6, 0, 0.8) the point is (0.6, 1.8), giving 0.36 + 1.44 = 1.8, the centre's 0.8
        // plus the radius. If phi lies outside the arc, the ends taken above decide; this relies
        // on t0 not being greater than t1.
        const Real phi = std::atan2(dir.z, g);
        if (phi >= e.t0 && phi <= e.t1)
            take(e.a0 + e.radius * std::cos(phi), e.a1 + e.radius * std::sin(phi));
    }
    return best;
}

// Found by the test framework through argument-dependent lookup, so it must stay in the namespace
// of SweepPiece. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const SweepPiece& piece, std::ostream* os)
{
    *os << piece.name;
}

// SetUp runs before each test body, so every test owns its piece and its scene frame, while the
// profile is read from the parameter and shared.
class CollisionSweepPieces : public testing::TestWithParam<SweepPiece>
{
protected:
    void SetUp() override
    {
        m_piece = GetParam().make();
        m_frame = std::make_unique<SceneFrame>(GetParam().profile);
    }
    const Profile& Oracle() const { return GetParam().profile; }
    Real Scale() const { return m_frame->m_scale; }

    std::unique_ptr<prof::Werkzeug> m_piece;
    // Held by pointer because SceneFrame has no default constructor and the parameter is first
    // read in SetUp.
    std::unique_ptr<SceneFrame> m_frame;
};

// --- points and edges ---------------------------------------------------------------------

struct LineCase
{
    const char* name;
    double a[3];
    double b[3]; // the edge's end; unused for a point
    // In scene units like the places, so the tests scale it before use. Its length is free, which
    // lets the cases check that times are measured in multiples of u and not in distance.
    double u[3];
};

// Contact times may well be negative: in the first case the piece moves down while the point lies
// above it. For the sphere, in scene units, the point is sqrt(0.05) off the axis, so contact lasts
// from about -3.975 to -2.025.
const LineCase kLineCases[] = {
    {"axial down through the middle", {0.1, 0.2, 3}, {0.6, -0.3, 3.5}, {0, 0, -1}},
    {"axial up from below", {-0.3, 0.1, -3}, {0.5, 0.1, -2.2}, {0, 0, 2}},
    {"horizontal through the middle plane", {3, 0.2, 0}, {3, -0.4, 0.3}, {-1, 0, 0}},
    {"horizontal in the middle plane", {3, 0.3, 0}, {3.5, -0.6, 0}, {-1, 0.1, 0}},
    {"inclined", {2, 1, 2}, {2.5, -1, 1}, {-0.7, -0.2, -0.9}},
    {"inclined backwards", {-2, -1, -2}, {-1, -2, -2.5}, {0.7, 0.4, 0.9}},
    {"beside the piece", {0.3, 2.5, 3}, {0.9, 2.6, 3}, {0, 0, -1}},
    {"far beside, inclined", {4, 4, 1}, {4.5, 3.2, 1.2}, {-0.3, 0.3, -0.5}},
    {"crossing the axis", {-2, 0.05, 3}, {2, -0.05, 3}, {0, 0, -1}},
    {"edge along the motion", {2, 0.1, 0.05}, {3, 0.1, 0.05}, {-1, 0, 0}},
    {"edge against the motion", {3, 0.1, 0.05}, {2, 0.1, 0.05}, {-1, 0, 0}},
    {"edge along an inclined motion", {1, 1, 1}, {2, 2, 2}, {-0.5, -0.5, -0.5}},
    {"long edge across the middle", {-4, 1.5, -0.1}, {4, -1.5, 0.1}, {0, 1, 0}},
};

TEST_P(CollisionSweepPieces, PointSweepsAgreeWithTheOracle)
{
    std::vector<LineCase> cases(std::begin(kLineCases), std::end(kLineCases));
    // The fixed seed makes the scenes repeat from run to run with the same standard library, so a
    // failure can be found again by its case number.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> box(-2.5, 2.5);
    for (int i = 0; i < 60; ++i)
    {
        LineCase c{"random",
                   {box(random), box(random), box(random)},
                   {0, 0, 0},
                   {box(random), box(random), box(random)}};
        // Free random motions practically never have components that are exactly zero, so the
        // special directions are forced. Every fourth case is axial, and every fourth lies in the
        // middle plane, which for the disc is its own plane, where contact lasts for a time
        // instead of a moment.
        if (i % 4 == 0)
            c.u[0] = c.u[1] = 0; // axial
        if (i % 4 == 1)
            c.a[2] = c.u[2] = 0; // in the middle plane
        cases.push_back(c);
    }
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const LineCase& c = cases[i];
        // The random cases share one name, so the index tells them apart. The table has 13
        // entries, so random cases begin at #13.
        SCOPED_TRACE(std::string(c.name) + " #" + std::to_string(i));
        double P[3], u[3];
        m_frame->Place(c.a, P);
        for (int k = 0; k < 3; ++k)
            u[k] = static_cast<double>(Scale()) * c.u[k];
        // A motion this short would stretch the reference range enormously, as it divides by the
        // length. Motions that are practically zero make the sweep throw, which
        // ZeroDirectionsThrow covers.
        if (Norm(MakeVec(u)) < 1e-3)
            continue;
        const Real range = SweepRange(u, Scale());
        const Reference want = SweepReference(
            collision_oracle::PointSweepDistance(Oracle(), MakeVec(P), MakeVec(u)), -range, range);
        // The window is the single moment 0, yet the whole interval is expected back: a point
        // sweep does not filter by the incoming values.
        double t[2] = {0, 0};
        ExpectMatches(want, SweepPoint(*m_piece, P, u, t), t, Scale());
    }
}

TEST_P(CollisionSweepPieces, EdgeSweepsAgreeWithTheOracle)
{
    std::vector<LineCase> cases(std::begin(kLineCases), std::end(kLineCases));
    std::mt19937 random(11);
    std::uniform_real_distribution<double> box(-2.5, 2.5);
    for (int i = 0; i < 40; ++i)
    {
        LineCase c{"random",
                   {box(random), box(random), box(random)},
                   {box(random), box(random), box(random)},
                   {box(random), box(random), box(random)}};
        if (i % 4 == 0)
            c.u[0] = c.u[1] = 0;
        // Both ends and the motion must be level together; one height left free would take the
        // edge out of the plane.
        if (i % 4 == 1)
            c.a[2] = c.b[2] = c.u[2] = 0;
        cases.push_back(c);
    }
    const auto& oracle = Oracle();
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const LineCase& c = cases[i];
        SCOPED_TRACE(std::string(c.name) + " #" + std::to_string(i));
        double A[3], B[3], u[3];
        m_frame->Place(c.a, A);
        m_frame->Place(c.b, B);
        for (int k = 0; k < 3; ++k)
            u[k] = static_cast<double>(Scale()) * c.u[k];
        if (Norm(MakeVec(u)) < 1e-3)
            continue;
        const Vec3 a = MakeVec(A), b = MakeVec(B), w = MakeVec(u);
        // The far end of the edge can be reached later than its near end by the time needed to
        // travel the edge's length, so the search range grows by that much on both sides.
        const Real range = SweepRange(u, Scale()) + Norm(b - a) / Norm(w);
        // Instead of moving the piece by t w, each edge point is moved back by it and measured
        // against the resting profile. The least value over the edge is convex in t, which the
        // interval search depends on.
        const Reference want = SweepReference(
            [&](Real t)
            { return SegmentMin([&](const Vec3& x) { return oracle.Signed(x - t * w); }, a, b); },
            -range, range);
        double t[2] = {0, 0};
        ExpectMatches(want, SweepEdge(*m_piece, A, B, u, t), t, Scale());
    }
}

// --- triangles ------------------------------------------------------------------------------

struct TriangleCase
{
    const char* name;
    // One row per corner, in the order in which the corners are handed to the triangle.
    double v[3][3];
    double u[3];
};

// Motions inside the triangle's plane.
const TriangleCase kInPlaneCases[] = {
    {"level, section across the triangle", {{2, -0.4, 0}, {3, 0.5, 0}, {2.4, 0.9, 0}}, {-1, 0, 0}},
    {"level, section across, moving away", {{2, -0.4, 0}, {3, 0.5, 0}, {2.4, 0.9, 0}}, {1, 0, 0}},
    {"level, section beside the triangle", {{2, 0.3, 0}, {3, 0.9, 0}, {2.4, 1.4, 0}}, {-1, 0, 0}},
    {"level, beside and out of reach", {{2, 1.2, 0}, {3, 1.6, 0}, {2.4, 2.0, 0}}, {-1, 0, 0}},
    {"level, edge along the motion, across",
     {{2, 0.3, 0}, {3, 0.3, 0}, {2.5, -0.5, 0}},
     {-1, 0, 0}},
    {"level, edge along the motion, beside", {{2, 0.3, 0}, {3, 0.3, 0}, {2.5, 0.8, 0}}, {-1, 0, 0}},
    {"level, edge along, apex nearer", {{2, 0.9, 0}, {3, 0.9, 0}, {2.5, 0.4, 0}}, {-1, 0, 0}},
    {"level, corner pointing at the path", {{2, 0.5, 0}, {1.5, 3, 0}, {2.5, 3, 0}}, {-1, 0, 0}},
    {"level, around the piece", {{-4, -4, 0}, {4, -4, 0}, {0, 5, 0}}, {0, 1, 0}},
    {"level, above the piece", {{2, -0.4, 1.6}, {3, 0.5, 1.6}, {2.4, 0.9, 1.6}}, {-1, 0, 0}},
    {"inclined plane y = z", {{2, -0.5, -0.5}, {3, 0.5, 0.5}, {2.2, 0.8, 0.8}}, {-1, 0, 0}},
    {"inclined, diagonal motion", {{2, -1, -1}, {2.5, 0, 0}, {3.5, -0.8, -0.8}}, {-1, -0.5, -0.5}},
    {"upright plane", {{2, 0.2, -0.5}, {3, 0.2, 0.2}, {2.4, 0.2, 0.9}}, {-1, 0, -0.3}},
    {"upright, moving up", {{0.2, 0.3, -3}, {-0.4, 0.3, -2.5}, {0.5, 0.3, -2}}, {0, 0, 1}},
    {"upright, edge along the motion",
     {{0.2, 0.3, -3}, {0.2, 0.3, -2}, {0.8, 0.3, -2.5}},
     {0, 0, 1}},
};

// Motions crossing the triangle's plane.
const TriangleCase kAcrossCases[] = {
    {"both extremes over a large triangle", {{-5, -5, -2}, {5, -5, -2}, {0, 6, -2}}, {0, 0, -1}},
    {"extremes over, inclined motion", {{-5, -5, -2}, {5, -5, -2}, {0, 6, -2}}, {0.3, -0.2, -1}},
    {"beside one edge", {{0.8, -0.5, -2}, {3, -0.5, -2}, {2, 1, -2}}, {0, 0, -1}},
    {"clipping one edge", {{-3, 0.7, -2}, {3, 0.7, -2}, {0, 4, -2}}, {0, 0, -1}},
    {"in a corner region", {{0.5, 0.5, -2}, {3, 0.5, -2}, {0.5, 3, -2}}, {0, 0, -1}},
    {"corner region, inclined motion",
     {{0.5, 0.5, -2}, {3, 0.5, -2}, {0.5, 3, -2}},
     {0.3, 0.2, -1}},
    {"corner region, corner out of reach",
     {{0.95, 0.95, -2}, {3, 0.2, -2}, {0.2, 3, -2}},
     {0, 0, -1}},
    {"inclined triangle", {{-1, -1, -1.5}, {2, -0.5, -0.5}, {0.5, 2, -1}}, {0.1, -0.2, -1}},
    {"out of reach", {{3, 3, -2}, {4, 3, -2}, {3, 4, -2}}, {0, 0, -1}},
    {"upright triangle, level motion",
     {{2, -0.5, -0.5}, {2, 0.6, -0.4}, {2.3, 0, 0.7}},
     {-1, 0, 0}},
    {"upright, beside", {{2, 0.6, -0.5}, {2, 1.6, -0.4}, {2.3, 1.1, 0.7}}, {-1, 0, 0}},
    {"moving up to a triangle above", {{-0.5, -0.5, 3}, {1, 0.2, 3.5}, {0, 1, 3.2}}, {0, 0, 1}},
    {"steep motion past a corner", {{1.1, -0.2, -1}, {3, -1, -1.2}, {2.5, 1, -0.8}}, {-0.2, 0, -1}},
};

// Draws triangles until count of them have been accepted, so rejected draws shift the later ones
// but do not reduce their number. With inPlane set, the motion is projected into the triangle's
// plane.
std::vector<TriangleCase> RandomTriangles(unsigned seed, int count, bool inPlane)
{
    std::vector<TriangleCase> cases;
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> box(-2.2, 2.2);
    while (static_cast<int>(cases.size()) < count)
    {
        TriangleCase c{"random", {}, {}};
        for (auto& corner : c.v)
            for (double& x : corner)
                x = box(random);
        // Uses the triangle class's own test, so no triangle is handed over later that the class
        // itself regards as degenerate.
        if (prof::Dreieck::IsDegenerate(c.v[0], c.v[1], c.v[2]))
            continue;
        for (double& x : c.u)
            x = box(random);
        // Counts accepted triangles and not draws, so the accepted ones numbered 0, 3, 6 and so on
        // are axial, 6 out of 16, however many were thrown away. For in-plane cases this would be
        // pointless, as the projection changes the motion anyway.
        if (cases.size() % 3 == 0 && !inPlane)
            c.u[0] = c.u[1] = 0;
        if (inPlane)
        {
            const Vec3 n = collision_oracle::Cross(MakeVec(c.v[1]) - MakeVec(c.v[0]),
                                                   MakeVec(c.v[2]) - MakeVec(c.v[0]));
            // Removes the part of u along n. Dividing by n . n spares making n a unit vector: for
            // n = (0, 0, 2) and u = (1, 1, 1) the factor is 2 / 4, and u becomes (1, 1, 0).
            // Rounding to double may leave a tiny part along n, so the sweep has to recognise such
            // a motion as in-plane within a tolerance.
            const Vec3 u =
                MakeVec(c.u) -
                (collision_oracle::Dot(MakeVec(c.u), n) / collision_oracle::Dot(n, n)) * n;
            c.u[0] = double(u.x), c.u[1] = double(u.y), c.u[2] = double(u.z);
        }
        // Tested after the projection, which can shorten a motion almost to nothing when u was
        // nearly normal to the plane. Such a motion would give very long contact times that the
        // tolerances are not meant for.
        if (Norm(MakeVec(c.u)) > 0.2)
            cases.push_back(c);
    }
    return cases;
}

// Holds one placed triangle scene so that the same scene can be swept repeatedly with different
// windows and also be asked for its reference. It keeps references to the piece and the profile,
// so both must outlive it.
class TriangleSweepCheck
{
public:
    TriangleSweepCheck(prof::Werkzeug& piece, const Profile& oracle, const SceneFrame& frame,
                       const TriangleCase& c)
        : m_piece(piece), m_oracle(oracle)
    {
        for (int i = 0; i < 3; ++i)
            frame.Place(c.v[i], m_v[i]);
        for (int k = 0; k < 3; ++k)
            m_u[k] = static_cast<double>(frame.m_scale) * c.u[k];
        m_scale = frame.m_scale;
    }

    Reference Want() const
    {
        const Vec3 a = MakeVec(m_v[0]), b = MakeVec(m_v[1]), c = MakeVec(m_v[2]);
        const Vec3 w = MakeVec(m_u);
        // Large triangles have corners far outside the usual range, so the range is widened to
        // twice the farthest corner's distance plus four sizes. For the disc, the scene corner
        // (-5, -5, -2) becomes (-10, -10, -3) at distance 14.5, needing about 36.9 of travel
        // instead of 24.
        Real range = SweepRange(m_u, m_scale);
        for (int i = 0; i < 3; ++i)
            range = std::max(range, 2 * Norm(MakeVec(m_v[i])) / Norm(w) + 4 * m_scale / Norm(w));
        return SweepReference(
            [&](Real t)
            {
                // The solid flag chooses the search depth: a piece without inside has a kink at
                // distance 0, which a coarse search would miss.
                return TriangleMinimum([&](const Vec3& x) { return m_oracle.Signed(x - t * w); }, a,
                                       b, c, m_oracle.solid);
            },
            -range, range);
    }
    int Run(double t[2]) { return SweepTriangle(m_piece, m_v[0], m_v[1], m_v[2], m_u, t); }
    // The span of t in which the moved piece meets the triangle's plane, from
    // the piece's extent along the normal.
    void PlaneCrossing(Real out[2]) const
    {
        const Vec3 a = MakeVec(m_v[0]);
        Vec3 n = collision_oracle::Cross(MakeVec(m_v[1]) - a, MakeVec(m_v[2]) - a);
        n = (1 / Norm(n)) * n;
        const Real level = collision_oracle::Dot(n, a);
        // The least extent along n is the negated support in the opposite direction, so one
        // routine yields both ends.
        const Real high = Support(m_oracle, n), low = -Support(m_oracle, Real(-1) * n);
        const Real x = collision_oracle::Dot(n, MakeVec(m_u));
        // At time t the piece covers low + t x to high + t x along n and meets the plane while
        // level lies between. For the sphere of size 1.5 over a level triangle at scene height -2,
        // moving down with n upwards, this is (-2 - 2.5) / -1.5 = 3 and (-2 + 0.5) / -1.5 = 1. The
        // order depends on the sign of x, hence min and max. A motion in the plane makes x zero
        // and must not come here.
        out[0] = std::min((level - high) / x, (level - low) / x);
        out[1] = std::max((level - high) / x, (level - low) / x);
    }

    prof::Werkzeug& m_piece;
    const Profile& m_oracle;
    double m_v[3][3];
    double m_u[3];
    Real m_scale;
};

TEST_P(CollisionSweepPieces, TriangleSweepsInThePlaneAgreeWithTheOracle)
{
    std::vector<TriangleCase> cases(std::begin(kInPlaneCases), std::end(kInPlaneCases));
    for (const TriangleCase& c : RandomTriangles(3, 16, true))
        cases.push_back(c);
    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(std::string(cases[i].name) + " #" + std::to_string(i));
        TriangleSweepCheck check(*m_piece, Oracle(), *m_frame, cases[i]);
        // The full interval is expected although the window is just 0: for a motion in the plane
        // there is no moment of crossing to filter by.
        double t[2] = {0, 0};
        const int result = check.Run(t);
        ExpectMatches(check.Want(), result, t, Scale());
    }
}

TEST_P(CollisionSweepPieces, TriangleSweepsAcrossThePlaneAgreeWithTheOracle)
{
    std::vector<TriangleCase> cases(std::begin(kAcrossCases), std::end(kAcrossCases));
    for (const TriangleCase& c : RandomTriangles(5, 16, false))
        cases.push_back(c);
    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(std::string(cases[i].name) + " #" + std::to_string(i));
        TriangleSweepCheck check(*m_piece, Oracle(), *m_frame, cases[i]);
        // Wide enough to contain every plane crossing of these scenes. A narrow window such as the
        // one used for in-plane motions could turn a true contact into a miss.
        double t[2] = {-1e6, 1e6};
        const int result = check.Run(t);
        const Reference want = check.Want();
        ExpectMatches(want, result, t, Scale());
        // The window checks below expect an interval to come back, so they make sense just for
        // scenes with contact.
        if (result != 2)
            continue;
        // The window filters by the span in which the piece crosses the
        // plane and does not clip: one that overlaps that span gives the
        // whole interval, one before or after it gives nothing.
        Real crossing[2];
        check.PlaneCrossing(crossing);
        const double first = t[0], last = t[1];
        const double margin = 1e-6 * double(Scale());
        // Shares only a sliver with the crossing span. If that span is 1 to 3, the window starts
        // just below 3 and ends at 4, and the entry near 1 must still be returned although it lies
        // before the window.
        double overlapping[2] = {double(crossing[1]) - margin, double(crossing[1]) + 1};
        EXPECT_EQ(2, check.Run(overlapping));
        // Compared for exact equality: the window selects but must not enter the calculation, so
        // the same scene gives the same bits.
        EXPECT_EQ(first, overlapping[0]);
        EXPECT_EQ(last, overlapping[1]);
        // Both windows keep a small margin from the span, so rounding of its ends cannot turn them
        // into overlapping ones.
        double before[2] = {double(crossing[0]) - 3, double(crossing[0]) - margin};
        double after[2] = {double(crossing[1]) + margin, double(crossing[1]) + 3};
        EXPECT_EQ(0, check.Run(before));
        EXPECT_EQ(0, check.Run(after));
        EXPECT_EQ(double(crossing[1]) + margin, after[0]) << "a miss leaves the window as it was";
    }
}

TEST_P(CollisionSweepPieces, ZeroDirectionsThrow)
{
    const double P[3] = {0.1, 0.2, 0.3}, Q[3] = {1, 2, 0.3}, R[3] = {-1, 2, 1};
    const double zero[3] = {0, 0, 0}, tiny[3] = {1e-10, 0, 0};
    double t[2];
    // Besides the exact zero, a motion of length 1e-10 has to be refused, so a test for equality
    // with zero would not be enough.
    for (const double* u : {zero, tiny})
    {
        EXPECT_THROW(SweepPoint(*m_piece, P, u, t), prof::Werkzeugfehler);
        EXPECT_THROW(SweepEdge(*m_piece, P, Q, u, t), prof::Werkzeugfehler);
        EXPECT_THROW(SweepTriangle(*m_piece, P, Q, R, u, t), prof::Werkzeugfehler);
        const prof::Punkt point(P);
        // Asked directly as well, without a simplex class in between, so the piece itself has to
        // refuse the motion.
        EXPECT_THROW(m_piece->PointSweep(&point, u, t), prof::Werkzeugfehler);
    }
}

// --- the piece's own sweep queries --------------------------------------------------------

TEST_P(CollisionSweepPieces, PlaneSectionPointLiesInPieceAndPlane)
{
    std::mt19937 random(13);
    // Three independent normal values, scaled to unit length, give directions spread evenly over
    // the sphere, without a preference for the corners of a box.
    std::normal_distribution<double> gauss;
    std::vector<Vec3> normals = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {0.6, 0, 0.8}, {0, -0.8, 0.6}};
    for (int i = 0; i < 12; ++i)
        normals.push_back(Vec3{gauss(random), gauss(random), gauss(random)});
    for (Vec3 n : normals)
    {
        n = (1 / Norm(n)) * n;
        const double nd[3] = {double(n.x), double(n.y), double(n.z)};
        const Real high = Support(Oracle(), n);
        const Real low = -Support(Oracle(), Real(-1) * n);
        // Steps 0 to 20 divide the extent evenly, -1 and 21 lie a twentieth of it outside, and -3,
        // -2, 22 and 23 are moved to 1e-7 beside the extremes. For a disc cut by a level plane the
        // extent is zero, so -1 to 21 all fall on the disc's plane and the four others miss it.
        for (int k = -3; k <= 23; ++k)
        {
            // Levels across the piece, and just inside and outside its extremes.
            Real level = low + (high - low) * k / 20;
            if (k == -3)
                level = low - 1e-7L;
            if (k == 23)
                level = high + 1e-7L;
            if (k == 22)
                level = high - 1e-7L;
            if (k == -2)
                level = low + 1e-7L;
            // The plane is n . x + offset = 0, so the offset is the negated level.
            const double offset = static_cast<double>(-level);
            SCOPED_TRACE(testing::Message()
                         << "n " << nd[0] << " " << nd[1] << " " << nd[2] << " level step " << k);
            // The point (7, 7, 7) lies outside both pieces, so a reported hit that leaves out
            // unwritten fails the checks below.
            double out[3] = {7, 7, 7};
            const int result = m_piece->PlaneSectionPoint(nd, offset, out);
            // A tangent plane meets the piece.
            const bool meets = level >= low - 1e-12L && level <= high + 1e-12L;
            // The expectation comes from the level itself and not from the step number, because
            // low + 1e-7 is outside when the piece has no extent along n. The slack of 1e-12 keeps
            // tangent planes on the meeting side despite rounding.
            ASSERT_EQ(meets ? 1 : 0, result);
            if (!result)
                continue;
            const Vec3 x = MakeVec(out);
            EXPECT_NEAR(0.0, double(collision_oracle::Dot(n, x) + offset), 1e-9);
            // An upper bound is enough: a point deep inside the sphere is as good an answer as one
            // on its surface. For the disc the distance is not negative, so the point has to lie
            // on it.
            EXPECT_LE(double(Oracle().Signed(x)), 1e-9);
        }
    }
}

TEST_P(CollisionSweepPieces, SupportFeaturesAreExtreme)
{
    std::mt19937 random(17);
    std::normal_distribution<double> gauss;
    std::vector<Vec3> dirs = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {0.6, 0, 0.8}, {0, -0.8, -0.6}};
    for (int i = 0; i < 16; ++i)
        dirs.push_back(Vec3{gauss(random), gauss(random), gauss(random)});
    for (Vec3 v : dirs)
    {
        v = (1 / Norm(v)) * v;
        const double vd[3] = {double(v.x), double(v.y), double(v.z)};
        SCOPED_TRACE(testing::Message() << "dir " << vd[0] << " " << vd[1] << " " << vd[2]);
        prof::SupportFeature maxSide, minSide;
        m_piece->SupportFeatures(vd, 123.0, &maxSide, &minSide);
        // The minimum side along v is the maximum side along -v, so both are tested by the same
        // rule with the direction turned round.
        for (int side = 0; side < 2; ++side)
        {
            const prof::SupportFeature& f = side == 0 ? maxSide : minSide;
            const Vec3 d = side == 0 ? v : Real(-1) * v;
            const Real best = Support(Oracle(), d);
            // Every point the feature stands for is on the piece and extreme.
            std::vector<Vec3> points;
            if (f.m_kind == 0)
                points = {MakeVec(f.m_first)};
            else if (f.m_kind == 1)
                points = {MakeVec(f.m_first), MakeVec(f.m_second)};
            else
            {
                ASSERT_EQ(2, f.m_kind);
                // Steps of 0.785, about an eighth of a turn, go round the circle once. The offset
                // has no z part because such a circle is level, as the rim of a horizontal disc
                // is.
                for (int k = 0; k < 8; ++k)
                    points.push_back(MakeVec(f.m_first) + Vec3{f.m_radius * std::cos(k * 0.785L),
                                                               f.m_radius * std::sin(k * 0.785L),
                                                               0});
            }
            for (const Vec3& x : points)
            {
                EXPECT_NEAR(0.0, double(Oracle().Signed(x)), 1e-9);
                EXPECT_NEAR(double(best), double(collision_oracle::Dot(d, x)), 1e-9);
            }
        }
    }
}

// The outward normal of a solid at a smooth surface point: the side of any
// direction against it.
// Only the pieces with an inside: the disc has its own rule, tested below.
class CollisionSweepSolidPieces : public CollisionSweepPieces
{
};

// Takes random points outside the piece, finds the closest surface point, and uses the line
// between them as the known outward normal. The tests of the base fixture do not run again here,
// because each fixture name has its own set of tests.
TEST_P(CollisionSweepSolidPieces, NormalSideFollowsTheOutwardNormal)
{
    std::mt19937 random(19);
    std::uniform_real_distribution<double> box(-3, 3);
    int checked = 0;
    for (int i = 0; i < 300; ++i)
    {
        const Vec3 P{box(random) * Scale(), box(random) * Scale(),
                     box(random) * Scale() + m_frame->m_middle};
        // Drops points inside the piece and those closer than a twentieth of its size, where P - S
        // is too short for a good direction. Points with two nearly equal closest places have no
        // single normal to compare with.
        if (Oracle().Signed(P) < 0.05L * Scale() ||
            !Oracle().UniqueClosest(std::hypot(P.x, P.y), P.z, 1e-6L))
            continue;
        const Vec3 S = Oracle().SurfacePoint(P);
        // Skip the rims, where the normal is not unique.
        bool rim = false;
        for (const auto& e : Oracle().elements)
        {
            const Real r = std::hypot(S.x, S.y);
            // The ends of each profile element as (distance from the axis, height). Arc ends are
            // computed from centre, radius and angle, straight ends are stored directly. Two
            // elements may join there at an angle.
            const Real ends[2][2] = {{e.arc ? e.a0 + e.radius * std::cos(e.t0) : e.a0,
                                      e.arc ? e.a1 + e.radius * std::sin(e.t0) : e.a1},
                                     {e.arc ? e.a0 + e.radius * std::cos(e.t1) : e.b0,
                                      e.arc ? e.a1 + e.radius * std::sin(e.t1) : e.b1}};
            for (const auto& end : ends)
                rim = rim || std::hypot(r - end[0], S.z - end[1]) < 1e-4L * Scale();
        }
        if (rim)
            continue;
        const Vec3 N = (1 / Norm(P - S)) * (P - S);
        const double s[3] = {double(S.x), double(S.y), double(S.z)};
        const double d[3] = {box(random), box(random), box(random)};
        const double motion[3] = {box(random), box(random), box(random)};
        const Real side = collision_oracle::Dot(N, MakeVec(d));
        // For a direction almost tangent to the surface, rounding could decide the sign, so
        // neither answer could be demanded.
        if (std::fabs(side) < 1e-3L)
            continue;
        const int want = side > 0 ? 1 : -1;
        // A solid has one normal at a smooth point, so entry and exit must agree, and the random
        // motion must not matter. That is the difference to the disc.
        for (int sense : {1, -1})
            EXPECT_EQ(want, m_piece->NormalSide(s, d, motion, sense)) << "point #" << i;
        ++checked;
    }
    // Keeps the test from passing emptily should the conditions above come to skip nearly all of
    // the 300 points.
    EXPECT_GT(checked, 30);
}

// The generator turns the piece's name into part of the test name, so names must be unique and use
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Pieces, CollisionSweepPieces, testing::ValuesIn(SweepPieces()),
                         [](const testing::TestParamInfo<SweepPiece>& info)
                         { return info.param.name; });

// Selects by the profile's solid flag, so a solid added to SweepPieces is picked up here without a
// further change.
std::vector<SweepPiece> SolidSweepPieces()
{
    std::vector<SweepPiece> solid;
    for (const SweepPiece& piece : SweepPieces())
        if (piece.profile.solid)
            solid.push_back(piece);
    return solid;
}

INSTANTIATE_TEST_SUITE_P(Pieces, CollisionSweepSolidPieces, testing::ValuesIn(SolidSweepPieces()),
                         [](const testing::TestParamInfo<SweepPiece>& info)
                         { return info.param.name; });

// --- the triangle routines, shown by their query counts ------------------------------------

struct CountedSweep
{
    // Holds the outcome of one sweep together with the number of queries the triangle made to the
    // piece. Here t is the window before the sweep and the interval after a hit.
    int result;
    double t[2];
    int pointSweeps;
    int edgeSweeps;
};

template <class Piece>
CountedSweep CountTriangle(Piece& piece, const double A[3], const double B[3], const double C[3],
                           const double u[3], double w0 = -1e6, double w1 = 1e6)
{
    // The counters live in the piece and add up, and the scenes below share one ball, so they are
    // cleared before each sweep. Otherwise a scene would also count the queries of those before
    // it.
    piece.m_pointSweeps = piece.m_edgeSweeps = 0;
    CountedSweep s{0, {w0, w1}, 0, 0};
    s.result = SweepTriangle(piece, A, B, C, u, s.t);
    s.pointSweeps = piece.m_pointSweeps;
    s.edgeSweeps = piece.m_edgeSweeps;
    return s;
}

// The ball of radius 1 about (0, 0, 1) and a plain point-triangle reference.
Reference BallTriangleReference(const double A[3], const double B[3], const double C[3],
                                const double u[3])
{
    const Vec3 centre{0, 0, 1};
    const Vec3 w = MakeVec(u);
    return SweepReference(
        [&](Real t)
        {
            return TriangleMinimum([&](const Vec3& x) { return Norm(x - t * w - centre) - 1; },
                                   MakeVec(A), MakeVec(B), MakeVec(C));
        },
        -40, 40);
}

TEST(CollisionSweeps, TriangleShortCutsSkipTheQueriesTheyNeedNot)
{
    CountingSphere ball(1, 1);
    {
        SCOPED_TRACE("in-plane motion whose plane misses the ball: no corner test");
        // The triangle lies at height 2.5 and the ball reaches up to 2. A level motion does not
        // change that, so the plane alone settles the question.
        const double A[3] = {3, 0, 2.5}, B[3] = {4, 0, 2.5}, C[3] = {3, 1, 2.5};
        const double u[3] = {-1, 0, 0};
        const CountedSweep s = CountTriangle(ball, A, B, C, u);
        EXPECT_EQ(0, s.result);
        EXPECT_EQ(0, s.pointSweeps);
        EXPECT_EQ(0, s.edgeSweeps);
    }
    {
        SCOPED_TRACE("section beside the triangle, nearer corner untouched: one corner test");
        // At height 1 the ball's section has radius 1 and moves along x, covering y from -1 to 1.
        // The nearest corner has y = 1.2 and the others lie farther out, so one failed corner test
        // is enough.
        const double A[3] = {3, 1.2, 1}, B[3] = {4, 1.5, 1}, C[3] = {3.5, 2, 1};
        const double u[3] = {-1, 0, 0};
        const CountedSweep s = CountTriangle(ball, A, B, C, u);
        EXPECT_EQ(0, s.result);
        EXPECT_EQ(1, s.pointSweeps);
        EXPECT_EQ(0, s.edgeSweeps);
    }
    {
        SCOPED_TRACE("a corner that decides entry and exit alone");
        const double A[3] = {3, 0.5, 1}, B[3] = {2.5, 3, 1}, C[3] = {3.5, 3, 1};
        const double u[3] = {1, 0, 0};
        const CountedSweep s = CountTriangle(ball, A, B, C, u);
        ASSERT_EQ(2, s.result);
        // Corner A lies 0.5 beside the path of the centre, so contact lasts sqrt(1 - 0.25), about
        // 0.866, before and after t = 3. The other two corners at y = 3 are out of reach.
        const double half = std::sqrt(0.75);
        EXPECT_NEAR(3 - half, s.t[0], 1e-12);
        EXPECT_NEAR(3 + half, s.t[1], 1e-12);
        EXPECT_EQ(0, s.edgeSweeps);
    }
    {
        SCOPED_TRACE("an edge along the motion: its back corner is derived, not swept");
        const double A[3] = {2, 0.3, 1}, B[3] = {3.5, 0.3, 1}, C[3] = {2.75, 1.5, 1};
        const double u[3] = {2, 0, 0};
        const CountedSweep s = CountTriangle(ball, A, B, C, u);
        ASSERT_EQ(2, s.result);
        // The front corner B and the apex C; A follows from B by L = 1.5 / 2.
        EXPECT_LE(s.pointSweeps, 2);
        // The edge runs 0.3 beside the centre's path, giving a half chord of about 0.954. Contact
        // begins at the corner x = 2 and ends at x = 3.5; dividing by the speed 2 gives about
        // 0.523 and 2.227.
        const double half = std::sqrt(1 - 0.09);
        EXPECT_NEAR((2 - half) / 2, s.t[0], 1e-12);
        EXPECT_NEAR((3.5 + half) / 2, s.t[1], 1e-12);
    }
    {
        SCOPED_TRACE("both extremes over the triangle: no corner or edge query");
        const double A[3] = {-5, -5, -2}, B[3] = {5, -5, -2}, C[3] = {0, 6, -2};
        const double u[3] = {0, 0, -1};
        const CountedSweep s = CountTriangle(ball, A, B, C, u);
        ASSERT_EQ(2, s.result);
        // The ball's lowest point at height 0 reaches the plane z = -2 at t = 2 and its top at
        // height 2 leaves it at t = 4. Both pass through (0, 0), which lies inside the triangle.
        EXPECT_DOUBLE_EQ(2, s.t[0]);
        EXPECT_DOUBLE_EQ(4, s.t[1]);
        EXPECT_EQ(0, s.pointSweeps);
        EXPECT_EQ(0, s.edgeSweeps);
    }
    {
        SCOPED_TRACE("a window before or after the plane crossing: no query at all");
        const double A[3] = {2, -1, -2}, B[3] = {4, -1, -2}, C[3] = {3, 1, -2};
        const double u[3] = {0, 0, -1};
        // The ball crosses this plane from t = 2 to 4, so the windows stop 0.01 short of it and
        // start 0.01 after it.
        for (const auto& window :
             {std::pair<double, double>{-5, 1.99}, std::pair<double, double>{4.01, 9}})
        {
            const CountedSweep s = CountTriangle(ball, A, B, C, u, window.first, window.second);
            EXPECT_EQ(0, s.result);
            EXPECT_EQ(0, s.pointSweeps + s.edgeSweeps);
            EXPECT_EQ(window.first, s.t[0]);
        }
    }
    {
        SCOPED_TRACE("entry and exit on one edge: one edge sweep serves both");
        const double A[3] = {-3, 0.6, -2}, B[3] = {3, 0.6, -2}, C[3] = {0, 4, -2};
        const double u[3] = {0, 0, -1};
        const CountedSweep s = CountTriangle(ball, A, B, C, u);
        ASSERT_EQ(2, s.result);
        EXPECT_EQ(1, s.edgeSweeps);
        EXPECT_EQ(2, s.pointSweeps);
        // The ball holds the line y = 0.6, z = -2 from height 0.8 above to below.
        EXPECT_NEAR(3 - 0.8, s.t[0], 1e-12);
        EXPECT_NEAR(3 + 0.8, s.t[1], 1e-12);
    }
    {
        SCOPED_TRACE("corner region with the corner out of reach: 0");
        // The corner is sqrt(2) * 0.95, about 1.34, from the ball's axis, and both edges lead away
        // from it, so the ball passes without contact even though it crosses the triangle's plane.
        const double A[3] = {0.95, 0.95, -2}, B[3] = {3, 0.2, -2}, C[3] = {0.2, 3, -2};
        const double u[3] = {0, 0, -1};
        const CountedSweep s = CountTriangle(ball, A, B, C, u);
        const Reference want = BallTriangleReference(A, B, C, u);
        EXPECT_EQ(want.hit ? 2 : 0, s.result);
        EXPECT_EQ(0, s.edgeSweeps);
    }
    {
        SCOPED_TRACE("entering beside an edge whose own plane misses the ball: 0");
        const double A[3] = {-3, 1.5, -2}, B[3] = {3, 1.5, -2}, C[3] = {0, 4, -2};
        // The slight tilt brings the plane through edge and motion from 1.5 to about 1.47 from the
        // ball's centre, still beyond the radius 1, so no contact with the edge is possible at any
        // time.
        const double u[3] = {0, 0.01, -1};
        const CountedSweep s = CountTriangle(ball, A, B, C, u);
        EXPECT_EQ(0, s.result);
        EXPECT_EQ(0, s.pointSweeps + s.edgeSweeps);
    }
}

// A ball whose normal sides contradict each other at every corner: the
// inconsistent cases of the routines are reachable only so.
class ContradictingBall : public CountingSphere
{
public:
    ContradictingBall() : CountingSphere(1, 1) {}
    int NormalSide(const double*, const double*, const double*, int) const override
    {
        // Leaving edge first, then the arriving one: -1, then +1, and so on.
        return (m_sides++ % 2 == 0) ? -1 : 1;
    }
    // Mutable because NormalSide is const in the interface. It starts at 0, and the pattern
    // depends on where the count stands, so each case needs a ball of its own.
    mutable int m_sides = 0;
};

TEST(CollisionSweeps, MiddleCornerWithBothSidesAgainstThrows)
{
    const struct
    {
        const char* name;
        double v[3][3];
        double u[3];
    } cases[] = {
        {"in the plane, section across", {{2, -0.4, 1}, {3, 0.5, 1}, {2.4, 0.2, 1}}, {-1, 0, 0}},
        {"in the plane, section beside", {{2, 0.3, 1}, {3, 0.9, 1}, {2.4, 0.5, 1}}, {-1, 0, 0}},
        {"across, corner region", {{0.3, 0.3, -2}, {3, 0.5, -2}, {0.5, 3, -2}}, {0, 0, -1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ContradictingBall ball;
        double t[2] = {-1e6, 1e6};
        EXPECT_THROW(SweepTriangle(ball, c.v[0], c.v[1], c.v[2], c.u, t), prof::Werkzeugfehler);
        // At least one corner must have been swept before the throw. This tells the contradiction
        // at a corner apart from an exception raised earlier.
        EXPECT_GT(ball.m_pointSweeps, 0);
    }
}

TEST(CollisionSweeps, FeatureOverTheTriangle)
{
    const double A[3] = {0, 0, 0}, B[3] = {4, 0, 0}, C[3] = {0, 4, 0};
    const prof::Dreieck triangle(A, B, C);
    // The feature is tested against the endless prism over the triangle, whose border counts as
    // inside. The corner at the origin is sqrt(0.5), about 0.707, from (-0.5, -0.5), so radius
    // 0.75 holds it and 0.7 does not. The edge is 0.5 away from (2, -0.5), between 0.4 and 0.6.
    // The centre (6, -0.5) is near the edge's line but about 2.06 from its end.
    const struct
    {
        const char* name;
        int kind;
        double p[3];
        double q[3];
        double radius;
        int over;
    } cases[] = {
        {"point inside", 0, {1, 1, 0}, {}, 0, 1},
        {"point on an edge", 0, {2, 0, 0}, {}, 0, 1},
        {"point outside", 0, {-0.1, 1, 0}, {}, 0, 0},
        {"point off the plane counts by its edge planes", 0, {1, 1, 5}, {}, 0, 1},
        {"segment from inside", 1, {1, 1, 0}, {9, 9, 0}, 0, 1},
        {"segment crossing one edge plane, both ends outside", 1, {1, -1, 0}, {1, 5, 0}, 0, 1},
        {"segment crossing it beside the triangle", 1, {5, -1, 0}, {5, 1, 0}, 0, 0},
        {"segment outside", 1, {-1, -1, 0}, {-1, 5, 0}, 0, 0},
        {"circle about an inner point", 2, {1, 1, 0}, {}, 0.1, 1},
        {"circle holding a corner", 2, {-0.5, -0.5, 0}, {}, 0.75, 1},
        {"circle short of the corner", 2, {-0.5, -0.5, 0}, {}, 0.7, 0},
        {"circle over an edge", 2, {2, -0.5, 0}, {}, 0.6, 1},
        {"circle short of the edge", 2, {2, -0.5, 0}, {}, 0.4, 0},
        {"circle beside the edge's line only", 2, {6, -0.5, 0}, {}, 0.6, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        prof::SupportFeature f;
        f.m_kind = c.kind;
        for (int i = 0; i < 3; ++i)
        {
            f.m_first[i] = c.p[i];
            f.m_second[i] = c.q[i];
        }
        f.m_radius = c.radius;
        EXPECT_EQ(c.over, triangle.FeatureInPrism(f));
    }
}

// --- sphere and disc ------------------------------------------------------------------------

TEST(CollisionSweeps, SphereAndDiscPointSweeps)
{
    // Radius 1 with its lowest point at 0, so the centre is at height 1, level with the disc.
    const prof::Kugel ball(1, 0);
    const prof::Kreisscheibe disc(2, 1);
    // The slow ball has its centre at 1 + 0.5 t and touches a point at -3 while that centre lies
    // between -4 and -2, which is t from -10 to -6. The inclined disc reaches height 3 at t = 2
    // with its centre at x = 2, so its rim of radius 2 just meets x = 4; crossing a flat piece
    // gives equal entry and exit.
    const struct
    {
        const char* name;
        const prof::Werkzeug* piece;
        double P[3];
        double u[3];
        int result;
        double t0, t1;
    } cases[] = {
        {"ball, through the centre", &ball, {0, 0, 4}, {0, 0, 1}, 2, 2, 4},
        {"ball, touching", &ball, {1, 0, 4}, {0, 0, 1}, 2, 3, 3},
        {"ball, missing", &ball, {1.5, 0, 4}, {0, 0, 1}, 0, 0, 0},
        {"ball, slow and backwards", &ball, {0, 0, -3}, {0, 0, 0.5}, 2, -10, -6},
        {"disc, across its face", &disc, {0.5, 0.5, 5}, {0, 0, 2}, 2, 2, 2},
        {"disc, axial, past its rim", &disc, {3, 0, 3}, {0, 0, 1}, 0, 0, 0},
        {"disc, inclined to its rim", &disc, {4, 0, 3}, {1, 0, 1}, 2, 2, 2},
        {"disc, in its plane", &disc, {5, 0, 1}, {1, 0, 0}, 2, 3, 7},
        {"disc, in its plane, beside", &disc, {5, 2.5, 1}, {1, 0, 0}, 0, 0, 0},
        {"disc, level beside its plane", &disc, {5, 0, 1.5}, {1, 0, 0}, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const prof::Punkt P(c.P);
        // Values that no case expects, so a hit which leaves the interval unwritten is noticed.
        double t[2] = {-99, -99};
        ASSERT_EQ(c.result, c.piece->PointSweep(&P, c.u, t));
        if (c.result == 2)
        {
            EXPECT_NEAR(c.t0, t[0], 1e-12);
            EXPECT_NEAR(c.t1, t[1], 1e-12);
        }
    }
}

TEST(CollisionSweeps, DiscPlaneSectionOfItsOwnPlane)
{
    const prof::Kreisscheibe disc(2, 1);
    const double up[3] = {0, 0, 1};
    double out[3] = {7, 7, 7};
    // The plane z = 1 holds the whole disc, so every point of it would do; the centre is the one
    // demanded. An offset 0.001 away already misses, as the disc has no thickness.
    ASSERT_EQ(1, disc.PlaneSectionPoint(up, -1.0, out));
    EXPECT_EQ(0.0, out[0]);
    EXPECT_EQ(0.0, out[1]);
    EXPECT_EQ(1.0, out[2]);
    EXPECT_EQ(0, disc.PlaneSectionPoint(up, -1.001, out));
    // A disc of radius 0 is the single point (0, 0, 1). The plane x = 0 contains it, while the
    // offset 0.5 stands for x = -0.5 and misses.
    const prof::Kreisscheibe point(0, 1);
    const double side[3] = {1, 0, 0};
    EXPECT_EQ(1, point.PlaneSectionPoint(side, 0.0, out));
    EXPECT_EQ(0, point.PlaneSectionPoint(side, 0.5, out));
}

// The disc's normal sides depend on how it moves: its front face at the
// entry, its back face at the exit, the radial normal as well at the rim, and
// in its own plane the rim alone.
TEST(CollisionSweeps, DiscNormalSides)
{
    const prof::Kreisscheibe disc(2, 1);
    const double face[3] = {0.5, 0.5, 1}, rim[3] = {2, 0, 1};
    const double up[3] = {0.2, 0, 1}, down[3] = {0, 0.3, -1}, level[3] = {1, 0.5, 0};
    // On the face the outward normal is vertical and turns round with the motion's vertical
    // direction and again with sense: rising at the exit it points down, so d down gives 1. At the
    // rim one positive normal is enough, so inward and above is 1 while inward and below is -1. In
    // the disc's own plane sense has no influence on the radial normal.
    const struct
    {
        const char* name;
        const double* S;
        double d[3];
        const double* motion;
        int sense;
        int side;
    } cases[] = {
        {"face, rising, entry, d up", face, {0, 1, 1}, up, 1, 1},
        {"face, rising, entry, d down", face, {0, 1, -1}, up, 1, -1},
        {"face, rising, exit, d down", face, {0, 1, -1}, up, -1, 1},
        {"face, falling, entry, d down", face, {1, 0, -1}, down, 1, 1},
        {"face, falling, exit, d up", face, {1, 0, 1}, down, -1, 1},
        {"face, level d", face, {1, 1, 0}, up, 1, 0},
        {"rim, outward d", rim, {1, 0, -1}, up, 1, 1},
        {"rim, inward and below the front face", rim, {-1, 0, -1}, up, 1, -1},
        {"rim, inward and above the front face", rim, {-1, 0, 1}, up, 1, 1},
        {"rim, along the rim", rim, {0, 1, 0}, up, 1, 0},
        {"own plane, rim, outward", rim, {1, 0.3, 0}, level, 1, 1},
        {"own plane, rim, inward", rim, {-1, 0.3, 0}, level, 1, -1},
        {"own plane, rim, inward at the exit", rim, {-1, 0.3, 0}, level, -1, -1},
        {"own plane, rim, tangent", rim, {0, 1, 0}, level, 1, 0},
        {"own plane, leaving the plane", rim, {-1, 0, 0.5}, level, 1, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.side, disc.NormalSide(c.S, c.d, c.motion, c.sense));
    }
    const double d[3] = {1, 0, 0};
    // Without a motion it cannot be decided which face is the front one, so a null pointer has to
    // throw instead of giving some side.
    EXPECT_THROW(disc.NormalSide(face, d, nullptr, 1), prof::Werkzeugfehler);
}

// A disc moving in its own plane against an edge in that plane: the entry is
// where the rim first reaches the edge's middle, not at the ends the rim
// meets first.
TEST(CollisionSweeps, DiscInItsPlaneAgainstALevelEdge)
{
    prof::Kreisscheibe disc(1, 0);
    // The rim reaches the edge's middle (5, 0, 0) at t = 4. The ends, 0.5 to the side, are met
    // only at 5 - sqrt(0.75), about 4.13, so corner sweeps alone would give an entry that is too
    // late. The exit at 6 belongs to the middle as well.
    const double A[3] = {5, -0.5, 0}, B[3] = {5, 0.5, 0}, u[3] = {1, 0, 0};
    double t[2];
    ASSERT_EQ(2, SweepEdge(disc, A, B, u, t));
    EXPECT_NEAR(4, t[0], 1e-12);
    EXPECT_NEAR(6, t[1], 1e-12);
}

// --- edge sweeps' contact parameters --------------------------------------------------------

struct EdgeSweepCall
{
    double e[3];
    double n[3];
    double a;
    double m[3];
    double b;
};

// The level edge y = 0, z = 5 from x0 to x1, met by a piece rising along z;
// the section plane is y = 0, the edge line z = 5 in it.
std::string RunEdgeSweep(const prof::Werkzeug& piece, double x0, double x1, int skipEin,
                         int skipAus, double* tEin, double* uEin, double* tAus, double* uAus,
                         bool* threw)
{
    const double p0[3] = {x0, 0, 5}, p1[3] = {x1, 0, 5};
    const prof::Kante edge(p0, p1);
    // The motion is (0, 0, 1), the section plane y = 0, and the edge line is written as z - 5 = 0,
    // hence the constant -5. These must fit the edge built above, because the piece receives both.
    const EdgeSweepCall c{{0, 0, 1}, {0, 1, 0}, 0, {0, 0, 1}, -5};
    const double none[2] = {0, 0};
    const double section[3] = {0, 0, 1};
    *threw = false;
    // The framework allows one stderr capture at a time, so it has to be ended on the normal path
    // and after the expected exception alike. The catch therefore records the throw and falls
    // through to the return, which ends the capture and hands the text back.
    testing::internal::CaptureStderr();
    try
    {
        piece.EdgeSweep(&edge, c.e, c.n, c.a, c.m, c.b, tEin, skipEin, uEin, tAus, skipAus, uAus, 0,
                        none, 0, none, section);
    }
    catch (const prof::Werkzeugfehler&)
    {
        *threw = true;
    }
    return testing::internal::GetCapturedStderr();
}

TEST(CollisionSweeps, EdgeSweepContactParameters)
{
    // Ball of radius 1 about (0, 0, 1): its section by y = 0 is the circle of
    // radius 1; it reaches z = 5 with its top at t = 3 and leaves it with its
    // bottom at t = 5, both at x = 0. The disc of radius 2 at height 1 is
    // level: it meets the edge at t = 4 along its chord |x| <= 2, which
    // widens the band by 2 / edge length.
    const prof::Kugel ball(1, 0);
    CountingSphere countingBall(1, 1);
    const prof::Kreisscheibe disc(2, 1);
    // The parameter is where x = 0 falls on the edge, -x0 / (x1 - x0): from 1 to 3 it is -0.5,
    // which the ball rejects. The disc widens the allowed band by 2 / length, so on that edge -0.5
    // is within -1, whereas from 3 to 5 the value -1.5 is not. From 1.5 to 21.5 the value -0.075
    // is within -0.1, and from 10 to 30 the value -0.5 is not.
    const struct
    {
        const char* name;
        const prof::Werkzeug* piece;
        double x0, x1;
        int skipEin, skipAus;
        double tEin, uEin, tAus, uAus;
        const char* message;
    } cases[] = {
        {"ball, inside the edge", &ball, -1, 1, 0, 0, 3, 0.5, 5, 0.5, ""},
        {"ball, at the start", &ball, 0, 2, 0, 0, 3, 0, 5, 0, ""},
        {"ball, entry before the start", &ball, 1, 3, 0, 1, 0, 0, 0, 0,
         "lambda_ein passt nicht: -0.5000000000\n"},
        {"ball, exit before the start", &ball, 1, 3, 1, 0, 0, 0, 0, 0,
         "lambda_aus passt nicht: -0.5000000000\n"},
        {"ball, exit beyond the end", &ball, -3, -1, 1, 0, 0, 0, 0, 0,
         "lambda_aus passt nicht: 1.5000000000\n"},
        {"counting ball, exit beyond the end", &countingBall, -3, -1, 1, 0, 0, 0, 0, 0,
         "lambda_aus passt nicht: 1.5000000000\n"},
        {"counting ball, inside the edge", &countingBall, -1, 1, 0, 0, 3, 0.5, 5, 0.5, ""},
        {"disc, chord over the edge", &disc, -1, 3, 0, 0, 4, 0.25, 4, 0.25, ""},
        {"disc, short edge within the chord's reach", &disc, 1, 3, 0, 0, 4, -0.5, 4, -0.5, ""},
        {"disc, short edge beyond it", &disc, 3, 5, 0, 1, 0, 0, 0, 0,
         "lambda_ein passt nicht: -1.5000000000\n"},
        {"disc, long edge overlapping the chord", &disc, 1.5, 21.5, 0, 0, 4, -0.075, 4, -0.075, ""},
        {"disc, long edge clear of the chord", &disc, 10, 30, 1, 0, 0, 0, 0, 0,
         "lambda_aus passt nicht: -0.5000000000\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starts at a value no case expects. A skipped side must leave its time at -9, which shows
        // that the skip flags keep the piece from writing it.
        double tEin = -9, uEin = -9, tAus = -9, uAus = -9;
        bool threw = false;
        const std::string err = RunEdgeSweep(*c.piece, c.x0, c.x1, c.skipEin, c.skipAus, &tEin,
                                             &uEin, &tAus, &uAus, &threw);
        EXPECT_EQ(c.message, err);
        // The message and the exception belong together: a row with a text must throw and a row
        // without one must not. After a throw the outputs are not looked at.
        EXPECT_EQ(*c.message != 0, threw);
        if (threw)
            continue;
        if (!c.skipEin)
        {
            EXPECT_NEAR(c.tEin, tEin, 1e-12);
            EXPECT_NEAR(c.uEin, uEin, 1e-12);
        }
        else
            EXPECT_EQ(-9, tEin);
        if (!c.skipAus)
        {
            EXPECT_NEAR(c.tAus, tAus, 1e-12);
            EXPECT_NEAR(c.uAus, uAus, 1e-12);
        }
        else
            EXPECT_EQ(-9, tAus);
    }
}

// An edge sweep that fails passes through Kante::Sweep unchanged.
TEST(CollisionSweeps, EdgeSweepFailurePassesThroughTheEdge)
{
    class BadEdgePiece : public CountingSphere
    {
    public:
        BadEdgePiece() : CountingSphere(1, 1) {}
        void EdgeSweep(const prof::Kante*, const double*, const double*, double, const double*,
                       double, double*, int, double*, double*, int, double*, int, const double*,
                       int, const double*, const double*) const override
        {
            // Prints the message for the exit side, as false selects lambda_aus, and throws. The
            // value 2.25 is arbitrary and does not follow from the scene, so its appearance in the
            // text shows that the message stems from here.
            prof::ThrowEdgeParameter(false, 2.25);
        }
    } piece;
    // The edge passes through the ball's extent, with y = 0.2 well within the radius 1, so the
    // sweep cannot finish early and does reach the overridden EdgeSweep.
    const double A[3] = {-3, 0.2, 1}, B[3] = {3, 0.2, 1.2}, u[3] = {0, 0, -1};
    double t[2];
    testing::internal::CaptureStderr();
    EXPECT_THROW(SweepEdge(piece, A, B, u, t), prof::Werkzeugfehler);
    // Compares the whole captured text, so the message must come out exactly once, with nothing
    // added by the edge on the way.
    EXPECT_EQ("lambda_aus passt nicht: 2.2500000000\n", testing::internal::GetCapturedStderr());
}

} // namespace

} // namespace test_collision_sweeps
