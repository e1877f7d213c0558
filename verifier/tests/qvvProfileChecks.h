#pragma once

// What the tool-piece tests share: the agreement checks every piece's point,
// line and plane queries pass against its meridian profile (distances from
// the long-double oracle, the contact point on, or inside at, the query, the
// normal where the closest point is unique, the wedge sides from that
// normal), the contact interval of a motion against a sampled scan, a piece
// that counts its edge sweeps, and the identity pose.

#include "verifier/collision/profBewegung.h"
#include "verifier/collision/profExceptions.h"
#include "verifier/collision/profSimplices.h"
#include "verifier/collision/profTippunkt.h"
#include "verifier/collision/profWerkzeug.h"

#include "verifier/tests/qvvCollisionProfileOracles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace collision_oracle
{

// A piece that counts its edge sweeps, so a case can show that it reached the
// piece's own edge routine and was not decided by the edge's end points.
template <class Base> class EdgeSweepCounting : public Base
{
public:
    template <class... Sizes>
    explicit EdgeSweepCounting(int* count, Sizes... sizes) : Base(sizes...), m_count(count)
    {
    }

    void EdgeSweep(const prof::Kante* edge, const double e[3], const double n[3], double a,
                   const double m[3], double b, double* tEin, int skipEin, double* uEin,
                   double* tAus, int skipAus, double* uAus, int startResult,
                   const double* startInterval, int endResult, const double* endInterval,
                   const double* sectionPoint) const override
    {
        ++*m_count;
        Base::EdgeSweep(edge, e, n, a, m, b, tEin, skipEin, uEin, tAus, skipAus, uAus, startResult,
                        startInterval, endResult, endInterval, sectionPoint);
    }

private:
    int* m_count;
};

// A direction uniform on the unit sphere.
inline void RandomUnit(std::mt19937& rng, double out[3])
{
    std::normal_distribution<double> g(0, 1);
    double n = 0;
    do
    {
        for (int i = 0; i < 3; ++i)
            out[i] = g(rng);
        n = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    } while (n < 1e-3);
    for (int i = 0; i < 3; ++i)
        out[i] /= n;
}

// The identity pose: local and world coordinates agree.
inline prof::Tippunkt IdentityPose()
{
    prof::Tippunkt pose;
    const double tip[3] = {0, 0, 0}, axis[3] = {0, 0, 1};
    pose.SetPose(tip, axis);
    return pose;
}

inline Real LineGap(const Vec3& X, const Vec3& Q, const Vec3& d)
{
    return Norm(Cross(X - Q, d)) / Norm(d);
}

// The sign of x within the pieces' sign tolerance.
inline int ToleranceSign(Real x)
{
    return x > 1e-8 ? 1 : (x < -1e-8 ? -1 : 0);
}

// Where the point checks take their wedge vectors from.
enum class WedgeDraw
{
    // Components in [-1, 1] drawn for every point, passed to the first query.
    EveryPoint,
    // Components in [-0.5, 0.5] drawn only where the normal is checked, then
    // queried again, also with one wedge vector alone.
    CheckedPoints,
};

// Point queries at every point; rng supplies the wedge vectors.
inline void ExpectPointQueriesAgree(prof::Werkzeug& piece, const Profile& profile,
                                    const std::vector<Vec3>& points, std::mt19937& rng,
                                    WedgeDraw draw)
{
    std::uniform_real_distribution<double> rw(-1, 1);
    std::uniform_real_distribution<double> unit(0, 1);
    for (const Vec3& P : points)
    {
        const double p[3] = {double(P.x), double(P.y), double(P.z)};
        SCOPED_TRACE(::testing::Message() << p[0] << " " << p[1] << " " << p[2]);
        const Vec3 Pv = MakeVec(p);
        const Real expected = profile.Signed(Pv);
        double wl[3] = {0, 0, 0}, wh[3] = {0, 0, 0};
        if (draw == WedgeDraw::EveryPoint)
            for (double* w : {wl, wh})
                for (int i = 0; i < 3; ++i)
                    w[i] = rw(rng);
        int sideLow = 99, sideHigh = 99;
        double normal[3], dist;
        bool result =
            draw == WedgeDraw::EveryPoint
                ? piece.PointDistance(p, wl, &sideLow, wh, &sideHigh, normal, &dist)
                : piece.PointDistance(p, nullptr, nullptr, nullptr, nullptr, normal, &dist);
        EXPECT_NEAR(dist, double(expected), 1e-9);

        // Distance and contact classify every point alike.
        double cNormal[3], cDist;
        piece.PointContact(p, nullptr, nullptr, nullptr, nullptr, cNormal, &cDist);
        EXPECT_EQ(cDist, dist);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(cNormal[i], normal[i]);
        const Vec3 S = profile.SurfacePoint(Pv);
        const Vec3 contact = MakeVec(piece.m_contactPoint);
        if (expected > 0 || !profile.solid)
        {
            EXPECT_LT(double(Norm(contact - S)), 1e-9);
        }
        else
        {
            EXPECT_LT(double(Norm(contact - Pv)), 1e-12);
        }

        // The normal and the sides where the closest point is unique.
        const Real rho = std::hypot(Pv.x, Pv.y);
        if (rho < 1e-6 || std::abs(expected) < 1e-6 || !profile.UniqueClosest(rho, Pv.z, 1e-6))
            continue;
        const Vec3 toP = expected > 0 ? Pv - S : S - Pv;
        const Vec3 n = (1 / Norm(toP)) * toP;
        EXPECT_NEAR(normal[0], double(n.x), 1e-7);
        EXPECT_NEAR(normal[1], double(n.y), 1e-7);
        EXPECT_NEAR(normal[2], double(n.z), 1e-7);
        if (draw == WedgeDraw::CheckedPoints)
            for (double* w : {wl, wh})
                for (int i = 0; i < 3; ++i)
                    w[i] = unit(rng) - 0.5;
        const Real dl = Dot(n, MakeVec(wl)), dh = Dot(n, MakeVec(wh));
        if (std::abs(std::abs(dl) - 1e-8) < 1e-6 || std::abs(std::abs(dh) - 1e-8) < 1e-6)
            continue;
        const int el = ToleranceSign(dl);
        const int eh = ToleranceSign(dh);
        if (draw == WedgeDraw::CheckedPoints)
            result = piece.PointDistance(p, wl, &sideLow, wh, &sideHigh, normal, &dist);
        EXPECT_EQ(sideLow, el);
        EXPECT_EQ(sideHigh, eh);
        EXPECT_EQ(result, el <= 0 && eh >= 0);
        if (draw == WedgeDraw::CheckedPoints)
        {
            EXPECT_EQ(piece.PointDistance(p, wl, &sideLow, nullptr, nullptr, normal, &dist),
                      el != 1);
            EXPECT_EQ(piece.PointDistance(p, nullptr, nullptr, wh, &sideHigh, normal, &dist),
                      eh != -1);
        }
    }
}

// What a line check expects besides the distance.
struct LineChecks
{
    // The oracle's search runs over +-window / |d| about Q.
    Real window = 40;
    // A segment [Q, Q + d] rather than a line.
    bool segment = false;
    // Off the piece a random wedge vector decides the result (drawn from rng).
    bool wedge = false;
    // The contact is a surface point at the line's distance with a unit
    // normal (a segment's contact is only checked on the surface).
    bool contactGap = true;
    // A flat cylinder's medial disc met off [Q, Q + d] has no contact point.
    bool medialDiscMiss = false;
};

inline void ExpectLineQueryAgrees(prof::Werkzeug& piece, const Profile& profile, const double Q[3],
                                  const double d[3], const LineChecks& checks, std::mt19937& rng)
{
    SCOPED_TRACE(::testing::Message() << "Q " << Q[0] << " " << Q[1] << " " << Q[2] << " d " << d[0]
                                      << " " << d[1] << " " << d[2]);
    const Vec3 Qv = MakeVec(Q), dv = MakeVec(d);
    const Real dn = Norm(dv);
    const Real expected = checks.segment
                              ? LineMin(profile, Qv, dv, 0, 1)
                              : LineMin(profile, Qv, dv, -checks.window / dn, checks.window / dn);
    double normal[3], dist;
    EXPECT_TRUE(piece.LineDistance(Q, d, nullptr, nullptr, normal, &dist));
    EXPECT_NEAR(dist, double(expected), 1e-8);
    if (checks.wedge && dist > 1e-7)
    {
        // Off the piece the wedge test is the normal against the wedge.
        std::uniform_real_distribution<double> unit(-1, 1);
        const double w[3] = {unit(rng), unit(rng), unit(rng)};
        const double face[3] = {-d[1], d[0], 0.3};
        double wNormal[3], wDist;
        const bool accepted = piece.LineDistance(Q, d, w, face, wNormal, &wDist);
        EXPECT_EQ(wDist, dist);
        const double dot = wNormal[0] * w[0] + wNormal[1] * w[1] + wNormal[2] * w[2];
        if (std::abs(dot) > 1e-6)
        {
            EXPECT_EQ(accepted, dot > 0);
        }
    }

    double cNormal[3], cDist;
    try
    {
        piece.LineContact(Q, d, nullptr, nullptr, cNormal, &cDist);
    }
    catch (const prof::Werkzeugfehler&)
    {
        if (!checks.medialDiscMiss)
            throw;
        EXPECT_DOUBLE_EQ(dist, -double(profile.zHigh - profile.zLow) / 2);
        EXPECT_GT(double(LineMin(profile, Qv, dv, 0, 1)), dist + 1e-7);
        return;
    }
    EXPECT_EQ(cDist, dist);
    const Vec3 contact = MakeVec(piece.m_contactPoint);
    if (dist > 1e-7)
    {
        EXPECT_NEAR(double(profile.Signed(contact)), 0.0, 1e-8);
        if (checks.contactGap)
        {
            if (!checks.segment)
            {
                EXPECT_NEAR(double(LineGap(contact, Qv, dv)), dist, 1e-7);
            }
            EXPECT_NEAR(
                std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]),
                1.0, 1e-9);
        }
    }
    else if (dist < -1e-7)
    {
        // The line's deepest point.
        if (checks.contactGap)
        {
            EXPECT_LT(double(LineGap(contact, Qv, dv)), 1e-8);
        }
        EXPECT_NEAR(double(profile.Signed(contact)), dist, 1e-7);
    }
}

// Random lines about a piece: general, vertical, through the axis, and nearly
// horizontal segments of length flatLength whose start is drawn within
// flatSpread of the axis.
struct LineSampling
{
    double rhoSpan;
    double zLow, zHigh;
    int count;
    double flatLength;
    double flatSpread;
};

inline void ExpectLineQueriesAgree(prof::Werkzeug& piece, const Profile& profile, std::mt19937& rng,
                                   const LineSampling& s, LineChecks checks)
{
    enum class Kind
    {
        General,
        Vertical,
        ThroughAxis,
        NearlyHorizontal
    };
    const struct
    {
        Kind kind;
        const char* name;
    } kinds[] = {{Kind::General, "general"},
                 {Kind::Vertical, "vertical"},
                 {Kind::ThroughAxis, "through the axis"},
                 {Kind::NearlyHorizontal, "nearly horizontal segment"}};
    std::uniform_real_distribution<double> rr(-s.rhoSpan, s.rhoSpan);
    std::uniform_real_distribution<double> rz(s.zLow, s.zHigh);
    std::uniform_real_distribution<double> unit(-1, 1);
    for (const auto& k : kinds)
    {
        SCOPED_TRACE(k.name);
        checks.segment = k.kind == Kind::NearlyHorizontal;
        for (int i = 0; i < s.count; ++i)
        {
            double Q[3] = {rr(rng), rr(rng), rz(rng)};
            double d[3] = {unit(rng), unit(rng), unit(rng)};
            if (k.kind == Kind::General && std::abs(d[2]) < 0.05)
                d[2] = 0.05 + std::abs(d[2]);
            if (k.kind == Kind::Vertical)
                d[0] = d[1] = 0;
            if (k.kind == Kind::ThroughAxis)
                Q[0] = Q[1] = 0;
            if (k.kind == Kind::NearlyHorizontal)
            {
                // Its nearest approach to the axis inside it.
                d[2] = 1e-8;
                const double len = std::hypot(d[0], d[1]);
                d[0] *= s.flatLength / len;
                d[1] *= s.flatLength / len;
                Q[0] = rr(rng) * s.flatSpread - 0.5 * d[0];
                Q[1] = rr(rng) * s.flatSpread - 0.5 * d[1];
            }
            ExpectLineQueryAgrees(piece, profile, Q, d, checks, rng);
        }
    }
}

// Random planes about a piece, every sixth horizontal and every sixth
// vertical (with meridianPlanes also every sixth through a meridian), at
// points drawn from the box; the oracle searches within window of Q.
struct PlaneSampling
{
    double rhoLow, rhoHigh;
    double zLow, zHigh;
    int count;
    Real window;
    bool meridianPlanes = false;
};

inline void ExpectPlaneQueriesAgree(prof::Werkzeug& piece, const Profile& profile,
                                    std::mt19937& rng, const PlaneSampling& s)
{
    std::uniform_real_distribution<double> rr(s.rhoLow, s.rhoHigh);
    std::uniform_real_distribution<double> rz(s.zLow, s.zHigh);
    std::uniform_real_distribution<double> unit(-1, 1);
    for (int i = 0; i < s.count; ++i)
    {
        double n[3] = {unit(rng), unit(rng), unit(rng)};
        if (i % 6 == 0)
            n[0] = n[1] = 0;
        if (i % 6 == 1)
            n[2] = 0;
        if (s.meridianPlanes && i % 6 == 2)
            n[0] = 0;
        const double ln = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (double& x : n)
            x /= ln;
        const double Q[3] = {rr(rng), rr(rng), rz(rng)};
        SCOPED_TRACE(::testing::Message() << "n " << n[0] << " " << n[1] << " " << n[2] << " Q "
                                          << Q[0] << " " << Q[1] << " " << Q[2]);
        const Real expected = PlaneMin(profile, MakeVec(Q), MakeVec(n), s.window);
        double normal[3];
        const double dist = piece.PlaneDistance(Q, n, normal);
        EXPECT_NEAR(dist, double(expected), 1e-8);

        double cNormal[3];
        EXPECT_EQ(piece.PlaneContact(Q, n, cNormal), dist);
        const Vec3 contact = MakeVec(piece.m_contactPoint);
        const Real offset = Dot(MakeVec(n), contact - MakeVec(Q));
        if (dist > 1e-7)
        {
            EXPECT_NEAR(double(std::abs(offset)), dist, 1e-8);
            EXPECT_NEAR(double(profile.Signed(contact)), 0.0, 1e-8);
            // From the piece towards the plane.
            const double side = normal[0] * n[0] + normal[1] * n[1] + normal[2] * n[2];
            EXPECT_NEAR(std::abs(side), 1.0, 1e-12);
            EXPECT_LT(side * double(offset), 0.0);
        }
        else
        {
            EXPECT_NEAR(double(offset), 0.0, 1e-8);
            if (profile.solid)
            {
                EXPECT_NEAR(double(profile.Signed(contact)), dist, 1e-8);
            }
        }
    }
}

// A tip moving from P0 along A0 to P1 along A1 past a point or an edge.
struct ContactCase
{
    const char* name;
    double P0[3], A0[3], P1[3], A1[3];
    bool edge;
    double v[2][3];
};

// The motion's contact interval against a scan of the oracle distance along
// the path (a golden-section minimum over the edge); the simplex is lifted by
// zShift so one table serves pieces of any height.
inline void ExpectContactIntervalAgrees(prof::Werkzeug& piece, const Profile& profile,
                                        const std::vector<ContactCase>& cases, double zShift = 0.0)
{
    for (const ContactCase& mc : cases)
    {
        SCOPED_TRACE(mc.name);
        double v[2][3];
        Vec3 vv[2];
        for (int i = 0; i < (mc.edge ? 2 : 1); ++i)
        {
            v[i][0] = mc.v[i][0];
            v[i][1] = mc.v[i][1];
            v[i][2] = mc.v[i][2] + zShift;
            vv[i] = MakeVec(v[i]);
        }
        const RodriguesMotion oracle(mc.P0, mc.A0, mc.P1, mc.A1);
        auto distance = [&](Real l)
        {
            auto at = [&](const Vec3& X) { return profile.Signed(oracle.Local(X, l)); };
            if (!mc.edge)
                return at(vv[0]);
            return GoldenMin([&](Real s) { return at(vv[0] + s * (vv[1] - vv[0])); }, 0, 1, 60);
        };
        Real first = 0, last = 0;
        const bool hit = ContactByScan(distance, 2000, &first, &last);
        std::unique_ptr<prof::Simplex> simplex;
        if (mc.edge)
            simplex = std::make_unique<prof::Kante>(v[0], v[1]);
        else
            simplex = std::make_unique<prof::Punkt>(v[0]);
        prof::Bewegung motion(mc.P0, mc.A0, mc.P1, mc.A1);
        double out[2] = {-1, -1};
        ASSERT_EQ(motion.ContactInterval(&piece, simplex.get(), out, 0, 1), hit ? 2 : 0);
        if (hit)
        {
            EXPECT_NEAR(out[0], double(first), 1e-6);
            EXPECT_NEAR(out[1], double(last), 1e-6);
        }
    }
}

} // namespace collision_oracle
