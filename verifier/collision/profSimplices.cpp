/*
 * Answers distance, contact and sweep queries between mesh points, edges or triangles and a tool
 * piece placed by a pose. A distance or contact call goes from the simplex to the pose, which
 * moves the geometry into the piece's frame and asks the piece about corners, then edges, then the
 * plane, stopping at the first feature that proves closest. The simplex stores the index of that
 * feature, so queries change its state. Contact points are read from the piece after the deciding
 * query, so no other query on the piece may come between. Sweeps work in the same local frame,
 * with the direction already local. The quick tests at the end need no piece.
 */
#include "verifier/collision/profSimplices.h"

#include "foundation/geometry/SquareEquation.h"
#include "verifier/collision/profExceptions.h"
#include "verifier/collision/profTippunkt.h"
#include "verifier/collision/profTolerances.h"
#include "verifier/collision/profVector.h"
#include "verifier/collision/profWerkzeug.h"
#include "verifier/util/qvvDebugLog.h"

#include <algorithm>
#include <cmath>

namespace prof
{

namespace
{

// Gives the coordinate magnitude against which the degeneracy tests measure rounding: the farther
// a point lies from the origin, the coarser its coordinates.
double MaxAbs(const double v[3])
{
    return std::max(std::fabs(v[0]), std::max(std::fabs(v[1]), std::fabs(v[2])));
}

void Sub(const double a[3], const double b[3], double out[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] - b[i];
}

double PointGap(const double a[3], const double b[3])
{
    double d[3];
    Sub(a, b, d);
    return Length(d);
}

// The piece queries of one simplex query: the distances, or the contacts
// that also leave the closest piece point in the piece.
struct PieceQuery
{
    // Borrowed for the length of one query. Contact queries change its m_contactPoint, which
    // Finish reads.
    Werkzeug* m_piece;
    bool m_contact;

    bool Point(const double P[3], const double* wedgeLow, int* sideLow, const double* wedgeHigh,
               int* sideHigh, double normal[3], double* dist) const
    {
        return m_contact
                   ? m_piece->PointContact(P, wedgeLow, sideLow, wedgeHigh, sideHigh, normal, dist)
                   : m_piece->PointDistance(P, wedgeLow, sideLow, wedgeHigh, sideHigh, normal,
                                            dist);
    }
    bool Line(const double Q[3], const double dir[3], const double* wedge, const double* faceNormal,
              double normal[3], double* dist) const
    {
        return m_contact ? m_piece->LineContact(Q, dir, wedge, faceNormal, normal, dist)
                         : m_piece->LineDistance(Q, dir, wedge, faceNormal, normal, dist);
    }
    double Plane(const double Q[3], const double unitNormal[3], double normal[3]) const
    {
        return m_contact ? m_piece->PlaneContact(Q, unitNormal, normal)
                         : m_piece->PlaneDistance(Q, unitNormal, normal);
    }
};

void CheckSweepDirection(const double dir[3])
{
    // The negated comparison also rejects a direction whose length is NaN.
    if (!(Length(dir) >= kDegenerateLength))
        throw Werkzeugfehler();
}

void CheckPose(const Tippunkt& pose)
{
    if (!pose.m_valid)
        throw Tippunktfehler();
}

// The output of a decided query: the world normal of a positive distance, or
// the world contact point.
double Finish(const Tippunkt& pose, const PieceQuery& query, double dist,
              const double localNormal[3], double out[3])
{
    // The contact point goes through ToWorld as a position, while the normal is only rotated. For
    // a distance of zero or less out is not touched, so it keeps the zero vector the callers wrote
    // beforehand.
    if (query.m_contact)
        pose.ToWorld(query.m_piece->m_contactPoint, out);
    else if (dist > 0.0)
        MatVec(pose.m_toWorld, localNormal, out);
    return dist;
}

double PunktQuery(const Tippunkt& pose, const PieceQuery& query, const Punkt& point, double out[3])
{
    CheckPose(pose);
    out[0] = out[1] = out[2] = 0.0;
    double L[3];
    pose.ToLocal(point.m_p, L);
    double normal[3] = {0.0, 0.0, 0.0};
    double dist = 0.0;
    // A lone point has no neighbouring features, so no wedge is passed and the returned flag has
    // nothing to decide.
    query.Point(L, nullptr, nullptr, nullptr, nullptr, normal, &dist);
    return Finish(pose, query, dist, normal, out);
}

// Looks for the closest feature of an edge, trying end f first. f is 0 or 1 and is left at the end
// that decided; if both ends fail, two toggles bring it back to its starting value.
double KanteQuery(const Tippunkt& pose, const PieceQuery& query, const Kante& edge, double out[3],
                  int& f)
{
    CheckPose(pose);
    out[0] = out[1] = out[2] = 0.0;
    double L0[3], L1[3], g[3];
    pose.ToLocal(edge.m_p0, L0);
    pose.ToLocal(edge.m_p1, L1);
    // g is a direction, so it is rotated without the pose's translation. It points from L0 to L1,
    // and the signs of both end tests rely on that.
    MatVec(pose.m_toLocal, edge.m_d, g);
    double normal[3] = {0.0, 0.0, 0.0};
    double dist = 0.0;
    // Zero means not classified. An end test that returns false without setting its side therefore
    // cannot pass the strict comparisons that follow the loop.
    int sideHigh0 = 0;
    int sideLow1 = 0;
    for (int pass = 0; pass < 2; ++pass)
    {
        // The normal points from the piece to the edge. L1 is closest when normal . g <= 0, as
        // going back along the edge then brings no gain; L0 is closest when normal . g >= 0. That
        // is why g is the low wedge at one end and the high wedge at the other.
        const bool decided = f == 1
                                 ? query.Point(L1, g, &sideLow1, nullptr, nullptr, normal, &dist)
                                 : query.Point(L0, nullptr, nullptr, g, &sideHigh0, normal, &dist);
        if (decided)
            return Finish(pose, query, dist, normal, out);
        f = (f + 1) % 2;
    }
    // The distance falls when entering the edge from either end, so its minimum lies between them
    // and the line query may decide.
    const bool classified = sideHigh0 < 0 && sideLow1 > 0;
    if (classified && query.Line(L0, g, nullptr, nullptr, normal, &dist))
        return Finish(pose, query, dist, normal, out);

    // The piece could not tell which feature is closest: the smallest of the
    // two ends and the line is on the safe side for a collision check.
    QVV_DEBUG_LOG(classified ? "Stelle1" : "Stelle2");
    double n0[3] = {0.0, 0.0, 0.0}, n1[3] = {0.0, 0.0, 0.0}, nl[3] = {0.0, 0.0, 0.0};
    double d0 = 0.0, d1 = 0.0, dl = 0.0;
    query.Point(L0, nullptr, nullptr, nullptr, nullptr, n0, &d0);
    query.Point(L1, nullptr, nullptr, nullptr, nullptr, n1, &d1);
    // The line must be queried last: if it wins, the piece still holds the line's contact point
    // and no repeat is needed.
    query.Line(L0, g, nullptr, nullptr, nl, &dl);
    // Written as a negation so that a NaN line distance falls back to the ends.
    if (!(dl < std::min(d0, d1)))
    {
        // An end wins: run it again so that the contact point is its own.
        if (d0 <= d1)
            query.Point(L0, nullptr, nullptr, nullptr, nullptr, n0, &d0);
        else
            query.Point(L1, nullptr, nullptr, nullptr, nullptr, n1, &d1);
        return d0 <= d1 ? Finish(pose, query, d0, n0, out) : Finish(pose, query, d1, n1, out);
    }
    return Finish(pose, query, dl, nl, out);
}

// Tests the corners from c, then the edges from k, then the face. c and k must be 0 to 2, since
// they index the arrays. A loop that decides nothing steps its index three times, back to where it
// began, so an edge or face result leaves c unchanged.
double DreieckQuery(const Tippunkt& pose, const PieceQuery& query, const Dreieck& triangle,
                    double out[3], int& c, int& k)
{
    CheckPose(pose);
    out[0] = out[1] = out[2] = 0.0;
    double L[3][3], G[3][3];
    for (int i = 0; i < 3; ++i)
    {
        pose.ToLocal(triangle.m_v[i], L[i]);
        MatVec(pose.m_toLocal, triangle.m_e[i], G[i]);
    }
    double normal[3] = {0.0, 0.0, 0.0};
    double dist = 0.0;
    int sideLow[3] = {0, 0, 0};
    int sideHigh[3] = {0, 0, 0};
    for (int pass = 0; pass < 3; ++pass)
    {
        // Edge (c + 2) % 3 arrives at corner c and edge c leaves it, so corner 0 is tested against
        // edges 2 and 0. The sides are stored per corner for the edge loop to reuse.
        if (query.Point(L[c], G[(c + 2) % 3], &sideLow[c], G[c], &sideHigh[c], normal, &dist))
            return Finish(pose, query, dist, normal, out);
        c = (c + 1) % 3;
    }
    double n[3];
    MatVec(pose.m_toLocal, triangle.m_n, n);
    for (int pass = 0; pass < 3; ++pass)
    {
        // Only an edge along which the distance falls from both of its ends.
        if (sideHigh[k] < 0 && sideLow[(k + 1) % 3] > 0)
        {
            double F[3];
            MatVec(pose.m_toLocal, triangle.m_m[k], F);
            if (query.Line(L[k], G[k], F, n, normal, &dist))
                return Finish(pose, query, dist, normal, out);
        }
        k = (k + 1) % 3;
    }
    // With every corner and edge ruled out, the closest point is taken to lie inside the face, so
    // the plane's distance stands for the triangle's.
    dist = query.Plane(L[0], n, normal);
    return Finish(pose, query, dist, normal, out);
}

} // namespace

Simplex::~Simplex() = default;

// --- Punkt -------------------------------------------------------------------

Punkt::Punkt(const double p[3])
{
    for (int i = 0; i < 3; ++i)
        m_p[i] = p[i];
}

// The pose runs the query because it owns the transforms; the simplex contributes its geometry
// and, for edges and triangles, its warm start.
double Punkt::Distance(Tippunkt* pose, Werkzeug* piece, double normal[3])
{
    return pose->PunktDistance(piece, *this, normal);
}

double Punkt::Contact(Tippunkt* pose, Werkzeug* piece, double contact[3])
{
    return pose->PunktContact(piece, *this, contact);
}

double Punkt::DistanceTo(const double X[3]) const
{
    return PointGap(m_p, X);
}

int Punkt::Sweep(Tippunkt* pose, Werkzeug* piece, const double dir[3], double t[2])
{
    CheckSweepDirection(dir);
    double local[3];
    pose->ToLocal(m_p, local);
    // The sweep interface takes a Punkt, so the local coordinates are wrapped in a temporary one.
    const Punkt P(local);
    return piece->PointSweep(&P, dir, t);
}

// --- Kante -------------------------------------------------------------------

bool Kante::IsDegenerate(const double p0[3], const double p1[3])
{
    double d[3];
    Sub(p1, p0, d);
    const double scale = std::max(MaxAbs(p0), MaxAbs(p1));
    // The limit grows with the coordinates, because the rounding error of p1 - p0 does too. The
    // negation also rejects two ends at the origin, where both sides are zero, and NaN lengths.
    return !(Length(d) > kRelativeCoordinateResolution * scale);
}

Kante::Kante(const double p0[3], const double p1[3])
{
    // Checked before any field is set, so that an edge that exists has a direction and Parameter
    // has a length to divide by.
    if (IsDegenerate(p0, p1))
        throw Kantenfehler();
    for (int i = 0; i < 3; ++i)
    {
        m_p0[i] = p0[i];
        m_p1[i] = p1[i];
        m_d[i] = p1[i] - p0[i];
    }
    m_length = Length(m_d);
}

double Kante::Parameter(const double x[3]) const
{
    double v[3];
    Sub(x, m_p0, v);
    // Dividing by the squared length gives a fraction of the edge, not a distance. With m_p0 =
    // (0,0,0), m_p1 = (4,0,0) and x = (1,5,0) it is 4 / 16 = 0.25.
    return Dot(v, m_d) / Dot(m_d, m_d);
}

double Kante::Distance(Tippunkt* pose, Werkzeug* piece, double normal[3])
{
    // m_firstEnd is passed by reference and comes back as the end to try first next time. Distance
    // and Contact share it, so one speeds up the other.
    return pose->KanteDistance(piece, *this, normal, m_firstEnd);
}

double Kante::Contact(Tippunkt* pose, Werkzeug* piece, double contact[3])
{
    return pose->KanteContact(piece, *this, contact, m_firstEnd);
}

double Kante::DistanceTo(const double X[3]) const
{
    const double t = Parameter(X);
    if (t < -kDegenerateLength)
        return PointGap(m_p0, X);
    if (t > 1.0 + kDegenerateLength)
        return PointGap(m_p1, X);
    double foot[3];
    Combine(1.0, m_p0, t, m_d, foot);
    return PointGap(foot, X);
}

namespace
{

// The point-sweep record of one edge end and the entry or exit it gives.
struct EndSweep
{
    // Result and interval are handed on to EdgeSweep even when the end decided nothing. m_tried
    // separates an end that was swept and missed from one not swept yet; both have result 0.
    int m_result = 0;
    double m_interval[2] = {0.0, 0.0};
    bool m_tried = false;
};

} // namespace

// Reduces the sweep to the plane spanned by motion and edge. The ends are swept first, since they
// often settle entry and exit; EdgeSweep is called only when one of the two is still open.
int Kante::Sweep(Tippunkt* pose, Werkzeug* piece, const double dir[3], double t[2])
{
    CheckSweepDirection(dir);
    double L0[3], L1[3];
    pose->ToLocal(m_p0, L0);
    pose->ToLocal(m_p1, L1);
    // Building the local edge repeats the degeneracy test on the transformed coordinates, so this
    // can throw Kantenfehler.
    const Kante K(L0, L1);
    const double* D = K.m_d;
    const double* u = dir;

    double w[3];
    Cross(u, D, w);
    const double c = Length(w);
    if (c < kDegenerateLength)
    {
        // Along the motion: the start point's interval, stretched by the time
        // the motion takes to run the edge.
        const Punkt P(L0);
        double I[2];
        if (piece->PointSweep(&P, u, I) == 0)
            return 0;
        // For an edge of length 6 and |u| = 2, k is 3. A start interval of [4, 5] becomes [4, 8]
        // when the edge points along the motion, as its far end is reached later, and [1, 5] when
        // it points against it.
        const double k = K.m_length / Length(u);
        if (Dot(u, D) > 0.0)
            I[1] += k;
        else
            I[0] -= k;
        t[0] = I[0];
        t[1] = I[1];
        return 2;
    }
    for (double& x : w)
        x /= c;
    // w . x + a = 0 is the plane through the edge that contains the motion. The edge never leaves
    // it relative to the piece, so a piece the plane does not cut cannot be touched.
    const double a = -Dot(L0, w);
    double h[3];
    if (piece->PlaneSectionPoint(w, a, h) == 0)
        return 0;

    double M[3], g[3], q[3];
    // Both g and q lie in that plane: g is perpendicular to the motion and measures lateral
    // position, q is perpendicular to the edge. Their offsets put the zero at the edge's midpoint.
    Combine(0.5, L0, 0.5, L1, M);
    Cross(u, w, g);
    Normalize(g);
    Cross(D, w, q);
    Normalize(q);
    double bg = -Dot(M, g);
    const double bq = -Dot(M, q);
    double s0 = Dot(L0, g) + bg;
    double s1 = Dot(L1, g) + bg;
    // Turning g round where needed makes end 0 the one with the larger lateral value, which the
    // comparisons with sh below assume. As the zero is at the midpoint, s1 equals -s0 up to
    // rounding.
    if (s0 < 0.0)
    {
        for (double& x : g)
            x = -x;
        bg = -bg;
        s0 = -s0;
        s1 = -s1;
    }
    // Lateral position of one point of the section. With s0 = 3, s1 = -3 and sh = 5, a connected
    // section can reach the edge only by crossing the path of end 0, so that end decides a miss.
    // With sh = 0 the section may pass between the ends.
    const double sh = Dot(h, g) + bg;

    double tEin = 0.0, tAus = 0.0, uEin = 0.0, uAus = 0.0;
    bool foundEin = false, foundAus = false;
    EndSweep ends[2];
    const double* L[2] = {L0, L1};
    // Sweeps end i and takes what it decides; false when the piece misses it.
    auto tryEnd = [&](int i)
    {
        EndSweep& end = ends[i];
        end.m_tried = true;
        const Punkt P(L[i]);
        end.m_result = piece->PointSweep(&P, u, end.m_interval);
        if (end.m_result == 0)
            return false;
        // The start decides where the edge leaves the piece forwards, the end
        // where it leaves backwards.
        const int sign = i == 0 ? 1 : -1;
        // X is the end's place in the piece's frame at the moment of contact: moving the piece by
        // t u equals moving the end by -t u.
        double X[3];
        if (!foundEin)
        {
            Combine(1.0, L[i], -end.m_interval[0], u, X);
            if (sign * piece->NormalSide(X, D, u, +1) >= 0)
            {
                // The first end that qualifies fixes the value and a later one does not replace
                // it. The edge parameter is the end's index, 0 at L0 and 1 at L1.
                foundEin = true;
                tEin = end.m_interval[0];
                uEin = i;
            }
        }
        if (!foundAus)
        {
            Combine(1.0, L[i], -end.m_interval[1], u, X);
            if (sign * piece->NormalSide(X, D, u, -1) >= 0)
            {
                foundAus = true;
                tAus = end.m_interval[1];
                uAus = i;
            }
        }
        return true;
    };
    auto finish = [&]()
    {
        t[0] = tEin;
        t[1] = tAus;
        return 2;
    };

    // An end beside which the section lies laterally is the extreme point:
    // the piece that misses it misses the edge.
    if (sh >= s0)
    {
        if (!tryEnd(0))
            return 0;
        if (foundEin && foundAus)
            return finish();
    }
    if (sh <= s1)
    {
        if (!tryEnd(1))
            return 0;
        if (foundEin && foundAus)
            return finish();
    }
    for (int i = 0; i < 2; ++i)
    {
        if (!ends[i].m_tried)
        {
            // The result is ignored on purpose: an end missed here says nothing about the edge,
            // because the section does not lie beyond that end.
            tryEnd(i);
            if (foundEin && foundAus)
                return finish();
        }
    }
    // The flags tell which of the two times an end has already fixed. The end records and the
    // section point h go along as further input for the open ones.
    piece->EdgeSweep(&K, u, w, a, q, bq, &tEin, foundEin ? 1 : 0, &uEin, &tAus, foundAus ? 1 : 0,
                     &uAus, ends[0].m_result, ends[0].m_interval, ends[1].m_result,
                     ends[1].m_interval, h);
    return finish();
}

// --- Dreieck -----------------------------------------------------------------

bool Dreieck::IsDegenerate(const double A[3], const double B[3], const double C[3])
{
    double e0[3], e1[3], e2[3], w[3];
    Sub(B, A, e0);
    Sub(C, B, e1);
    Sub(A, C, e2);
    Cross(e2, e0, w);
    const double longest = std::max(Length(e0), std::max(Length(e1), Length(e2)));
    const double scale = std::max(MaxAbs(A), std::max(MaxAbs(B), MaxAbs(C)));
    // |w| is the longest edge times the height on it, so the second test compares height with
    // longest edge: 10 long and 0.1 high gives 1 / 100 = 0.01. Being a ratio, it does not reject a
    // triangle merely for being small.
    return !(longest > kRelativeCoordinateResolution * scale) ||
           !(Length(w) > kRelativeTriangleArea * longest * longest);
}

Dreieck::Dreieck(const double A[3], const double B[3], const double C[3])
{
    if (IsDegenerate(A, B, C))
        throw Dreiecksfehler();
    const double* corners[3] = {A, B, C};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m_v[i][j] = corners[i][j];
    for (int i = 0; i < 3; ++i)
    {
        Sub(m_v[(i + 1) % 3], m_v[i], m_e[i]);
        m_edgeLength[i] = Length(m_e[i]);
    }
    // Counterclockwise corners see the normal pointing at the viewer: (0,0,0), (1,0,0), (0,1,0)
    // give (0,0,1).
    Cross(m_e[2], m_e[0], m_n);
    Normalize(m_n);
    m_offset = -Dot(m_n, m_v[0]);
    for (int i = 0; i < 3; ++i)
    {
        Cross(m_n, m_e[i], m_m[i]);
        Normalize(m_m[i]);
        // The next edge leads from edge i towards the opposite corner, so a negative product means
        // the normal points outwards and has to be turned. The offset is taken afterwards, since
        // it depends on the final sign.
        if (Dot(m_m[i], m_e[(i + 1) % 3]) < 0.0)
            for (int j = 0; j < 3; ++j)
                m_m[i][j] = -m_m[i][j];
        Normalize(m_m[i]);
        m_mOffset[i] = -Dot(m_m[i], m_v[i]);
    }
}

double Dreieck::EdgePlane(int i, const double x[3]) const
{
    // m_m[i] has unit length, so the value is a real distance from the edge line and can be
    // compared with a length tolerance.
    return Dot(m_m[i], x) + m_mOffset[i];
}

double Dreieck::Distance(Tippunkt* pose, Werkzeug* piece, double normal[3])
{
    return pose->DreieckDistance(piece, *this, normal, m_firstVertex, m_firstEdge);
}

double Dreieck::Contact(Tippunkt* pose, Werkzeug* piece, double contact[3])
{
    return pose->DreieckContact(piece, *this, contact, m_firstVertex, m_firstEdge);
}

// Projects X onto the plane and picks the region by how many edge planes have the foot outside:
// none means the face, one that edge, two the area beyond a corner. A NaN in X counts as neither
// inside nor outside and ends in the throw.
double Dreieck::DistanceTo(const double X[3]) const
{
    // Distance to the segment of edge i, the band at its ends included.
    auto edgeRule = [&](int i)
    {
        double v[3];
        Sub(X, m_v[i], v);
        const double t = Dot(v, m_e[i]) / (m_edgeLength[i] * m_edgeLength[i]);
        if (t > -kDegenerateLength && t < 1.0 + kDegenerateLength)
        {
            double foot[3];
            Combine(1.0, m_v[i], t, m_e[i], foot);
            return PointGap(foot, X);
        }
        // Past either end the nearest point of the segment is that end's corner.
        return t < 0.0 ? PointGap(m_v[i], X) : PointGap(m_v[(i + 1) % 3], X);
    };
    const double h = -(Dot(m_n, X) + m_offset);
    double foot[3];
    Combine(1.0, X, h, m_n, foot);
    double s[3];
    int outside = 0;
    for (int i = 0; i < 3; ++i)
    {
        s[i] = EdgePlane(i, foot);
        if (s[i] <= -kDegenerateLength)
            ++outside;
    }
    if (s[0] > -kDegenerateLength && s[1] > -kDegenerateLength && s[2] > -kDegenerateLength)
        return std::fabs(h);
    if (outside == 1)
    {
        for (int i = 0; i < 3; ++i)
            if (s[i] <= -kDegenerateLength)
                return edgeRule(i);
    }
    if (outside == 2)
    {
        int j = 0;
        while (!(s[j] > -kDegenerateLength))
            ++j;
        // Edge j is the only one with the foot inside; the other two meet at corner (j + 2) % 3.
        // Edge i runs from there to m_v[j]. For j = 0 it is edge 2, from m_v[2] to m_v[0].
        const int i = (j + 2) % 3;
        double v[3];
        Sub(X, m_v[i], v);
        const double t = Dot(v, m_e[i]) / (m_edgeLength[i] * m_edgeLength[i]);
        if (t > -kDegenerateLength && t < 1.0 + kDegenerateLength)
        {
            double onEdge[3];
            Combine(1.0, m_v[i], t, m_e[i], onEdge);
            return PointGap(onEdge, X);
        }
        if (t > 1.0)
            return PointGap(m_v[j], X);
        // The foot lies before the shared corner on edge i, so what remains is the other outer
        // edge or the corner itself. edgeRule covers both, as that edge ends at the corner.
        return edgeRule((j + 1) % 3);
    }
    throw Dreiecksfehler();
}

int Dreieck::Sweep(Tippunkt* pose, Werkzeug* piece, const double dir[3], double t[2])
{
    CheckSweepDirection(dir);
    double A[3], B[3], C[3];
    pose->ToLocal(m_v[0], A);
    pose->ToLocal(m_v[1], B);
    pose->ToLocal(m_v[2], C);
    // Rebuilding the triangle from local corners recomputes its normal and edge planes in the
    // piece's frame, where both sweeps need them.
    const Dreieck local(A, B, C);
    const double x = Dot(dir, local.m_n);
    if (std::fabs(x) < kSignTolerance)
    {
        double inPlane[3];
        // Removes the small normal component, since SweepInPlane expects a direction in the plane.
        // The result is not normalized, so t still counts in multiples of dir.
        Combine(1.0, dir, -x, local.m_n, inPlane);
        return local.SweepInPlane(piece, inPlane, t);
    }
    return local.SweepAcross(piece, dir, t);
}

// --- the pose's simplex queries ------------------------------------------------

double Tippunkt::PunktDistance(Werkzeug* piece, const Punkt& point, double normal[3]) const
{
    // The flag in PieceQuery is all that separates the distance from the contact variants: it
    // selects the piece's calls and what Finish writes to the output.
    return PunktQuery(*this, PieceQuery{piece, false}, point, normal);
}

double Tippunkt::PunktContact(Werkzeug* piece, const Punkt& point, double contact[3]) const
{
    return PunktQuery(*this, PieceQuery{piece, true}, point, contact);
}

double Tippunkt::KanteDistance(Werkzeug* piece, const Kante& edge, double normal[3],
                               int& firstEnd) const
{
    return KanteQuery(*this, PieceQuery{piece, false}, edge, normal, firstEnd);
}

double Tippunkt::KanteContact(Werkzeug* piece, const Kante& edge, double contact[3],
                              int& firstEnd) const
{
    return KanteQuery(*this, PieceQuery{piece, true}, edge, contact, firstEnd);
}

// firstVertex and firstEdge are the triangle's own members, updated through the references
// although the triangle itself is passed as const.
double Tippunkt::DreieckDistance(Werkzeug* piece, const Dreieck& triangle, double normal[3],
                                 int& firstVertex, int& firstEdge) const
{
    return DreieckQuery(*this, PieceQuery{piece, false}, triangle, normal, firstVertex, firstEdge);
}

double Tippunkt::DreieckContact(Werkzeug* piece, const Dreieck& triangle, double contact[3],
                                int& firstVertex, int& firstEdge) const
{
    return DreieckQuery(*this, PieceQuery{piece, true}, triangle, contact, firstVertex, firstEdge);
}

// --- quick tests ---------------------------------------------------------------

int AxialSlabSide(const double p[3], double half, double base, const double o[3], const double a[3])
{
    double c[3];
    // Measuring from the slab's centre lets one absolute value test both faces. With half = 5 and
    // base = 2 the centre is at 7: height 12 gives s = 5 and result 0, height 1 gives s = -6 and
    // result 1. a must be a unit vector for s to be a length.
    Combine(1.0, o, half + base, a, c);
    double v[3];
    Sub(p, c, v);
    const double s = Dot(v, a);
    if (std::fabs(s) <= half + kQuickTestTolerance)
        return 0;
    return s < 0.0 ? 1 : 2;
}

bool StaysBelowMovingPlane(const double p[3], double h, const double P0[3], const double P1[3],
                           const double A0[3], const double A1[3])
{
    double c0[3], c1[3], a[3], b[3], w[3];
    Combine(1.0, P0, h, A0, c0);
    Combine(1.0, P1, h, A1, c1);
    Sub(c1, c0, a);
    Sub(A1, A0, b);
    Sub(p, c0, w);
    // f(s) = (p - c0 - s a) . (A0 + s b) = A s^2 + B s + C over the move.
    const double A = -Dot(a, b);
    // With h = 0, a tip going from the origin to (0,0,-4), a fixed axis (0,0,1) and p = (0,0,-1),
    // A is 0, B is 4 and C is -1. So f(s) = 4 s - 1, and p passes through the plane at s = 0.25.
    const double B = Dot(w, b) - Dot(A0, a);
    const double C = Dot(w, A0);
    if (C > kQuickTestTolerance)
        return false;
    double smaller = 0.0;
    double larger = 0.0;
    if (!SolveSquareEquationSorted(A, B, C, smaller, larger))
        return true;
    // Roots within the tolerance of 0 or 1 are left out here; the start is judged by C and the end
    // by f(1) = A + B + C.
    const double upper = 1.0 - kQuickTestTolerance;
    if ((smaller > kQuickTestTolerance && smaller < upper) ||
        (larger > kQuickTestTolerance && larger < upper))
        return false;
    return !(A + B + C > kQuickTestTolerance);
}

} // namespace prof
