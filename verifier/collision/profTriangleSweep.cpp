#include "verifier/collision/profExceptions.h"
#include "verifier/collision/profSimplices.h"
#include "verifier/collision/profTolerances.h"
#include "verifier/collision/profVector.h"

#include <cmath>
#include <utility>

// The translation sweep of a piece against a triangle in the piece's frame.
// Both routines reduce the triangle to its features: a corner decides the
// entry when both its edges leave the piece as it enters, the exit when both
// trail away as it leaves; otherwise an edge sweep of the piece gives the
// missing half.

namespace prof
{

namespace
{

// What one call has learnt about a corner.
struct CornerRecord
{
    bool m_tested = false;
    int m_result = 0;
    double m_interval[2] = {0.0, 0.0};
    // Sides of the edge leaving the corner and of the edge arriving at it
    // (reversed), at the entry and at the exit.
    int m_in[2] = {0, 0};
    int m_out[2] = {0, 0};
};

// An edge swept across the plane, kept so that no edge is swept twice.
struct EdgeRecord
{
    bool m_swept = false;
    double m_tEin = 0.0;
    double m_tAus = 0.0;
};

// The plane through an edge that contains the motion, the edge line in it and
// the lateral coordinate across the motion about the plane's section point.
struct EdgePlane
{
    double m_h[3];
    double m_a;
    double m_q[3];
    double m_bq;
    double m_g[3];
    double m_section[3];

    double Lateral(const double x[3]) const { return Dot(m_g, x) - Dot(m_g, m_section); }
};

class TriangleSweep
{
public:
    TriangleSweep(const Dreieck& triangle, const Werkzeug& piece, const double u[3])
        : m_t(triangle), m_piece(piece), m_u(u)
    {
    }

    int InPlane(double out[2]);
    int Across(double out[2]);

private:
    bool Both() const { return m_entryFound && m_exitFound; }
    int Finish(double out[2]) const
    {
        out[0] = m_tIn;
        out[1] = m_tOut;
        return 2;
    }

    // Sweeps corner i and takes the entry or exit it decides; replace lets a
    // passing test overwrite a value already found.
    int Corner(int i, bool replace = false);
    // The corner's record, sweeping it first when it was not yet tested.
    int CornerOnce(int i) { return m_corner[i].m_tested ? m_corner[i].m_result : Corner(i); }
    void Sides(int i, const double Xe[3], const double Xa[3]);
    void Take(const CornerRecord& c, bool replace);
    void MarkUntouched(int i)
    {
        m_corner[i].m_tested = true;
        m_corner[i].m_result = 0;
    }

    // In-plane building blocks.
    void EdgeHalfInPlane(int a, int b, bool entry);
    void DeriveBack(int f, int b, double L);
    int NextCorner(int c, bool entry) const;

    // Across building blocks.
    void MakeEdgePlane(int k, EdgePlane* plane) const;
    bool SectionOf(EdgePlane* plane) const;
    void EdgeEntry(int k, const EdgePlane& plane, const double section[3]);
    void EdgeExit(int k, const EdgePlane& plane, const double section[3]);
    bool EntryPhase(const double feature[3]);
    void ExitPhase(const double feature[3]);
    int OutsideCount(const double x[3], int* first, int* firstInside) const;

    const Dreieck& m_t;
    const Werkzeug& m_piece;
    const double* m_u;
    CornerRecord m_corner[3];
    EdgeRecord m_edge[3];
    bool m_entryFound = false;
    bool m_exitFound = false;
    double m_tIn = 0.0;
    double m_tOut = 0.0;
    double m_W[3] = {0.0, 0.0, 0.0};
};

int TriangleSweep::Corner(int i, bool replace)
{
    CornerRecord& c = m_corner[i];
    c.m_tested = true;
    const Punkt P(m_t.m_v[i]);
    c.m_result = m_piece.PointSweep(&P, m_u, c.m_interval);
    if (c.m_result != 0)
    {
        double Xe[3], Xa[3];
        Combine(1.0, m_t.m_v[i], -c.m_interval[0], m_u, Xe);
        Combine(1.0, m_t.m_v[i], -c.m_interval[1], m_u, Xa);
        Sides(i, Xe, Xa);
        Take(c, replace);
    }
    return c.m_result;
}

void TriangleSweep::Sides(int i, const double Xe[3], const double Xa[3])
{
    CornerRecord& c = m_corner[i];
    const double* leaving = m_t.m_e[i];
    const double* arriving = m_t.m_e[(i + 2) % 3];
    c.m_in[0] = m_piece.NormalSide(Xe, leaving, m_u, +1);
    c.m_in[1] = -m_piece.NormalSide(Xe, arriving, m_u, +1);
    c.m_out[0] = m_piece.NormalSide(Xa, leaving, m_u, -1);
    c.m_out[1] = -m_piece.NormalSide(Xa, arriving, m_u, -1);
}

void TriangleSweep::Take(const CornerRecord& c, bool replace)
{
    if ((replace || !m_entryFound) && c.m_in[0] >= 0 && c.m_in[1] >= 0)
    {
        m_entryFound = true;
        m_tIn = c.m_interval[0];
    }
    if ((replace || !m_exitFound) && c.m_out[0] >= 0 && c.m_out[1] >= 0)
    {
        m_exitFound = true;
        m_tOut = c.m_interval[1];
    }
}

// --- in the plane ----------------------------------------------------------------

void TriangleSweep::EdgeHalfInPlane(int a, int b, bool entry)
{
    const Kante K(m_t.m_v[a], m_t.m_v[b]);
    const int k = b == (a + 1) % 3 ? a : b;
    const CornerRecord& ca = m_corner[a];
    const CornerRecord& cb = m_corner[b];
    double tEin = 0.0, uEin = 0.0, tAus = 0.0, uAus = 0.0;
    m_piece.EdgeSweep(&K, m_u, m_t.m_n, m_t.m_offset, m_t.m_m[k], m_t.m_mOffset[k], &tEin,
                      entry ? 0 : 1, &uEin, &tAus, entry ? 1 : 0, &uAus, ca.m_result, ca.m_interval,
                      cb.m_result, cb.m_interval, m_W);
    if (entry)
    {
        m_entryFound = true;
        m_tIn = tEin;
    }
    else
    {
        m_exitFound = true;
        m_tOut = tAus;
    }
}

// The back corner of an edge along the motion meets the piece L earlier than
// the front corner, at the same piece points.
void TriangleSweep::DeriveBack(int f, int b, double L)
{
    const CornerRecord& front = m_corner[f];
    CornerRecord& back = m_corner[b];
    back.m_tested = true;
    back.m_result = 2;
    back.m_interval[0] = front.m_interval[0] - L;
    back.m_interval[1] = front.m_interval[1] - L;
    double Xe[3], Xa[3];
    Combine(1.0, m_t.m_v[f], -front.m_interval[0], m_u, Xe);
    Combine(1.0, m_t.m_v[f], -front.m_interval[1], m_u, Xa);
    Sides(b, Xe, Xa);
    Take(back, false);
}

// The contact runs on along the edge at c whose direction does not lead away
// from the piece.
int TriangleSweep::NextCorner(int c, bool entry) const
{
    const int* s = entry ? m_corner[c].m_in : m_corner[c].m_out;
    if (s[0] <= 0 && s[1] <= 0)
        throw Werkzeugfehler();
    return s[0] > 0 ? (c + 2) % 3 : (c + 1) % 3;
}

int TriangleSweep::InPlane(double out[2])
{
    // A motion inside the plane never changes the distance to it.
    if (m_piece.PlaneSectionPoint(m_t.m_n, m_t.m_offset, m_W) == 0)
        return 0;
    double g[3];
    Cross(m_u, m_t.m_n, g);
    Normalize(g);
    double z[3];
    for (int i = 0; i < 3; ++i)
        z[i] = Dot(g, m_t.m_v[i]) - Dot(g, m_W);

    // An edge along the motion?
    int apex = -1, i = 0, j = 0;
    if (std::fabs(z[0] - z[1]) < kDegenerateLength)
        apex = 2, i = 0, j = 1;
    else if (std::fabs(z[0] - z[2]) < kDegenerateLength)
        apex = 1, i = 0, j = 2;
    else if (std::fabs(z[1] - z[2]) < kDegenerateLength)
        apex = 0, i = 1, j = 2;

    if (apex >= 0)
    {
        const int a = apex;
        double edge[3];
        for (int c = 0; c < 3; ++c)
            edge[c] = m_t.m_v[j][c] - m_t.m_v[i][c];
        const bool jAhead = Dot(edge, m_u) > 0.0;
        const int f = jAhead ? j : i;
        const int b = jAhead ? i : j;
        const double L = Length(edge) / Length(m_u);
        // The front corner, then its back corner by the shift.
        auto front = [&]()
        {
            if (Corner(f) == 0)
                MarkUntouched(b);
            else
                DeriveBack(f, b, L);
        };
        if (z[a] * z[f] > 0.0)
        {
            // The section lies beside the triangle: the nearer of apex and
            // edge is the extreme point that must be touched.
            const int k = std::fabs(z[a]) > std::fabs(z[f]) ? f : a;
            if (Corner(k) == 0)
                return 0;
            if (Both())
                return Finish(out);
            if (k == f)
            {
                DeriveBack(f, b, L);
                if (Both())
                    return Finish(out);
                Corner(a);
            }
            else
                front();
            if (Both())
                return Finish(out);
        }
        else
        {
            front();
            if (!Both())
                Corner(a);
            if (Both())
                return Finish(out);
        }
        if (!m_entryFound)
            EdgeHalfInPlane(a, b, true);
        if (!m_exitFound)
            EdgeHalfInPlane(a, f, false);
        return Finish(out);
    }

    int lo = 0, hi = 0;
    for (int c = 1; c < 3; ++c)
    {
        if (z[c] < z[lo])
            lo = c;
        if (z[c] > z[hi])
            hi = c;
    }
    const int mid = 3 - lo - hi;
    // The long edge lo-hi is ahead of the motion: the entry lies on the chain
    // lo-mid-hi and the exit on the long edge; else the reverse.
    const bool longAhead = !(Dot(m_t.m_m[(mid + 1) % 3], m_u) > 0.0);
    const bool chainEntry = longAhead;
    auto chainFound = [&]() { return chainEntry ? m_entryFound : m_exitFound; };
    auto longFound = [&]() { return chainEntry ? m_exitFound : m_entryFound; };

    if (z[lo] * z[hi] > 0.0)
    {
        // The section lies beside the whole triangle.
        const int near = std::fabs(z[lo]) > std::fabs(z[hi]) ? hi : lo;
        const int far = near == lo ? hi : lo;
        if (Corner(near) == 0)
            return 0;
        if (Both())
            return Finish(out);
        if (chainFound())
        {
            Corner(far, true);
            if (Both())
                return Finish(out);
            EdgeHalfInPlane(near, far, !chainEntry);
            return Finish(out);
        }
        if (Corner(mid) != 0)
        {
            if (Both())
                return Finish(out);
            if (!chainFound())
            {
                const int c = NextCorner(mid, chainEntry);
                if (c != near)
                {
                    CornerOnce(c);
                    if (Both())
                        return Finish(out);
                }
                if (!chainFound())
                    EdgeHalfInPlane(mid, c, chainEntry);
            }
            if (!longFound())
            {
                if (!m_corner[far].m_tested)
                {
                    Corner(far);
                    if (Both() || longFound())
                        return Finish(out);
                }
                EdgeHalfInPlane(near, far, !chainEntry);
            }
            return Finish(out);
        }
        if (!chainFound())
            EdgeHalfInPlane(near, mid, chainEntry);
        if (!longFound())
        {
            MarkUntouched(far);
            EdgeHalfInPlane(near, far, !chainEntry);
        }
        return Finish(out);
    }

    // The section lies laterally within the triangle.
    if (Corner(mid) != 0)
    {
        if (Both())
            return Finish(out);
        for (int c : {lo, hi})
        {
            if (!m_corner[c].m_tested)
                Corner(c);
            if (Both())
                return Finish(out);
        }
        if (!chainFound())
            EdgeHalfInPlane(mid, NextCorner(mid, chainEntry), chainEntry);
        if (!longFound())
            EdgeHalfInPlane(lo, hi, !chainEntry);
        return Finish(out);
    }
    // x is the extreme on the other side of the section from mid.
    int x = lo, y = hi;
    if (z[mid] * z[lo] > 0.0)
        std::swap(x, y);
    MarkUntouched(y);
    Corner(x);
    if (Both())
        return Finish(out);
    if (!chainFound())
        EdgeHalfInPlane(mid, x, chainEntry);
    if (!longFound())
        EdgeHalfInPlane(x, y, !chainEntry);
    return Finish(out);
}

// --- across the plane ----------------------------------------------------------------

void TriangleSweep::MakeEdgePlane(int k, EdgePlane* plane) const
{
    const double* v = m_t.m_v[k];
    Cross(m_t.m_e[k], m_u, plane->m_h);
    const double length = Length(plane->m_h);
    if (length < kDegenerateLength)
        throw Werkzeugfehler();
    for (double& c : plane->m_h)
        c /= length;
    plane->m_a = -Dot(v, plane->m_h);
    Cross(plane->m_h, m_t.m_e[k], plane->m_q);
    Normalize(plane->m_q);
    plane->m_bq = -Dot(v, plane->m_q);
    Cross(plane->m_h, m_u, plane->m_g);
    Normalize(plane->m_g);
}

bool TriangleSweep::SectionOf(EdgePlane* plane) const
{
    return m_piece.PlaneSectionPoint(plane->m_h, plane->m_a, plane->m_section) != 0;
}

void TriangleSweep::EdgeEntry(int k, const EdgePlane& plane, const double section[3])
{
    EdgeRecord& edge = m_edge[k];
    if (!edge.m_swept)
    {
        const int k1 = (k + 1) % 3;
        const CornerRecord& c0 = m_corner[k];
        const CornerRecord& c1 = m_corner[k1];
        // A corner from which the edge trails away at the exit gives the
        // edge's exit: only the entry is swept then.
        double tEin = 0.0, uEin = 0.0, tAus = 0.0, uAus = 0.0;
        int skipAus = 0;
        if (c0.m_result == 2 && c0.m_out[0] >= 0)
        {
            tAus = c0.m_interval[1];
            skipAus = 1;
        }
        else if (c1.m_result == 2 && c1.m_out[1] >= 0)
        {
            tAus = c1.m_interval[1];
            skipAus = 1;
        }
        const Kante K(m_t.m_v[k], m_t.m_v[k1]);
        m_piece.EdgeSweep(&K, m_u, plane.m_h, plane.m_a, plane.m_q, plane.m_bq, &tEin, 0, &uEin,
                          &tAus, skipAus, &uAus, c0.m_result, c0.m_interval, c1.m_result,
                          c1.m_interval, section);
        edge.m_swept = true;
        edge.m_tEin = tEin;
        edge.m_tAus = tAus;
    }
    m_entryFound = true;
    m_tIn = edge.m_tEin;
}

void TriangleSweep::EdgeExit(int k, const EdgePlane& plane, const double section[3])
{
    EdgeRecord& edge = m_edge[k];
    if (!edge.m_swept)
    {
        const int k1 = (k + 1) % 3;
        const CornerRecord& c0 = m_corner[k];
        const CornerRecord& c1 = m_corner[k1];
        double tEin = 0.0, uEin = 0.0, tAus = 0.0, uAus = 0.0;
        const Kante K(m_t.m_v[k], m_t.m_v[k1]);
        m_piece.EdgeSweep(&K, m_u, plane.m_h, plane.m_a, plane.m_q, plane.m_bq, &tEin, 1, &uEin,
                          &tAus, 0, &uAus, c0.m_result, c0.m_interval, c1.m_result, c1.m_interval,
                          section);
        edge.m_swept = true;
        edge.m_tEin = tEin;
        edge.m_tAus = tAus;
    }
    m_exitFound = true;
    m_tOut = edge.m_tAus;
}

int TriangleSweep::OutsideCount(const double x[3], int* first, int* firstInside) const
{
    int count = 0;
    *first = -1;
    *firstInside = -1;
    for (int i = 0; i < 3; ++i)
    {
        if (m_t.EdgePlane(i, x) < 0.0)
        {
            if (count++ == 0)
                *first = i;
        }
        else if (*firstInside < 0)
            *firstInside = i;
    }
    return count;
}

// The first contact lies on the edges and corners next to where the piece
// met the plane; false when they prove that there is no contact.
bool TriangleSweep::EntryPhase(const double feature[3])
{
    int Q = 0, j = 0;
    const int count = OutsideCount(feature, &Q, &j);
    if (count == 0 || count == 3)
        throw Werkzeugfehler();
    if (count == 1)
    {
        EdgePlane plane;
        MakeEdgePlane(Q, &plane);
        if (!SectionOf(&plane))
            return false;
        const int Q1 = (Q + 1) % 3;
        const double z0 = plane.Lateral(m_t.m_v[Q]);
        const double z1 = plane.Lateral(m_t.m_v[Q1]);
        if (z0 * z1 > 0.0)
        {
            const int nearer = std::fabs(z0) > std::fabs(z1) ? Q1 : Q;
            const int other = nearer == Q ? Q1 : Q;
            if (CornerOnce(nearer) == 0)
                return false;
            if (!m_entryFound)
                CornerOnce(other);
        }
        else
        {
            CornerOnce(Q);
            if (!m_entryFound)
                CornerOnce(Q1);
        }
        if (!m_entryFound)
            EdgeEntry(Q, plane, plane.m_section);
        return true;
    }

    // Outside two edge planes: the corner U between them.
    const int U = (j + 2) % 3;
    if (CornerOnce(U) == 2)
    {
        if (m_entryFound)
            return true;
        const CornerRecord& c = m_corner[U];
        if (c.m_in[0] < 0 && c.m_in[1] < 0)
            throw Werkzeugfehler();
        const int X = c.m_in[0] > 0 ? (U + 2) % 3 : (U + 1) % 3;
        CornerOnce(X);
        if (m_entryFound)
            return true;
        const int k = X == (U + 1) % 3 ? U : (U + 2) % 3;
        EdgePlane plane;
        MakeEdgePlane(k, &plane);
        double contact[3];
        Combine(1.0, m_t.m_v[U], -c.m_interval[0], m_u, contact);
        EdgeEntry(k, plane, contact);
        return true;
    }

    // U untouched: only one of its edges can be met, and not where U is
    // the laterally nearer end.
    EdgePlane plane;
    int k = U;
    int other = (U + 1) % 3;
    MakeEdgePlane(k, &plane);
    if (!SectionOf(&plane))
        return false;
    double zU = plane.Lateral(m_t.m_v[U]);
    double zO = plane.Lateral(m_t.m_v[other]);
    bool oneSide = zU * zO > 0.0;
    if (oneSide && !(std::fabs(zU) > std::fabs(zO)))
    {
        k = (U + 2) % 3;
        other = k;
        MakeEdgePlane(k, &plane);
        if (!SectionOf(&plane))
            return false;
        zU = plane.Lateral(m_t.m_v[U]);
        zO = plane.Lateral(m_t.m_v[other]);
        oneSide = zU * zO > 0.0;
        if (oneSide && !(std::fabs(zU) > std::fabs(zO)))
            return false;
    }
    if (CornerOnce(other) == 0 && oneSide)
        return false;
    if (!m_entryFound)
        EdgeEntry(k, plane, plane.m_section);
    return true;
}

// The mirror of the entry phase; the entry exists, so every proof of no
// contact is an inconsistency here.
void TriangleSweep::ExitPhase(const double feature[3])
{
    int Q = 0, j = 0;
    const int count = OutsideCount(feature, &Q, &j);
    if (count == 0 || count == 3)
        throw Werkzeugfehler();
    if (count == 1)
    {
        EdgePlane plane;
        MakeEdgePlane(Q, &plane);
        if (!SectionOf(&plane))
            throw Werkzeugfehler();
        const int Q1 = (Q + 1) % 3;
        const double z0 = plane.Lateral(m_t.m_v[Q]);
        const double z1 = plane.Lateral(m_t.m_v[Q1]);
        if (z0 * z1 > 0.0)
        {
            const int nearer = std::fabs(z0) > std::fabs(z1) ? Q1 : Q;
            const int other = nearer == Q ? Q1 : Q;
            if (CornerOnce(nearer) == 0)
                throw Werkzeugfehler();
            if (!m_exitFound)
                CornerOnce(other);
        }
        else
        {
            CornerOnce(Q);
            if (!m_exitFound)
                CornerOnce(Q1);
        }
        if (!m_exitFound)
            EdgeExit(Q, plane, plane.m_section);
        return;
    }

    const int U = (j + 2) % 3;
    if (CornerOnce(U) == 2)
    {
        if (m_exitFound)
            return;
        const CornerRecord& c = m_corner[U];
        if (c.m_out[0] < 0 && c.m_out[1] < 0)
            throw Werkzeugfehler();
        const int X = c.m_out[0] > 0 ? (U + 2) % 3 : (U + 1) % 3;
        CornerOnce(X);
        if (m_exitFound)
            return;
        const int k = X == (U + 1) % 3 ? U : (U + 2) % 3;
        EdgePlane plane;
        MakeEdgePlane(k, &plane);
        double contact[3];
        Combine(1.0, m_t.m_v[U], -c.m_interval[1], m_u, contact);
        EdgeExit(k, plane, contact);
        return;
    }

    EdgePlane plane;
    int k = U;
    int other = (U + 1) % 3;
    MakeEdgePlane(k, &plane);
    if (!SectionOf(&plane))
        throw Werkzeugfehler();
    double zU = plane.Lateral(m_t.m_v[U]);
    double zO = plane.Lateral(m_t.m_v[other]);
    bool oneSide = zU * zO > 0.0;
    if (oneSide && !(std::fabs(zU) > std::fabs(zO)))
    {
        k = (U + 2) % 3;
        other = k;
        MakeEdgePlane(k, &plane);
        if (!SectionOf(&plane))
            throw Werkzeugfehler();
        zU = plane.Lateral(m_t.m_v[U]);
        zO = plane.Lateral(m_t.m_v[other]);
        oneSide = zU * zO > 0.0;
        if (oneSide && !(std::fabs(zU) > std::fabs(zO)))
            throw Werkzeugfehler();
    }
    if (CornerOnce(other) == 0 && oneSide)
        throw Werkzeugfehler();
    if (!m_exitFound)
        EdgeExit(k, plane, plane.m_section);
}

int TriangleSweep::Across(double out[2])
{
    SupportFeature FA, FB;
    m_piece.SupportFeatures(m_t.m_n, m_t.m_offset, &FA, &FB);
    const double x = Dot(m_t.m_n, m_u);
    double tA = -(Dot(FA.m_first, m_t.m_n) + m_t.m_offset) / x;
    double tB = -(Dot(FB.m_first, m_t.m_n) + m_t.m_offset) / x;
    if (tB < tA)
    {
        std::swap(tA, tB);
        std::swap(FA, FB);
    }
    if (out[0] > tB || out[1] < tA)
        return 0;

    // The features where they meet the plane.
    auto place = [&](SupportFeature& F, double t)
    {
        for (double* p : {F.m_first, F.m_second})
        {
            Combine(1.0, p, t, m_u, p);
            const double s = Dot(m_t.m_n, p) + m_t.m_offset;
            Combine(1.0, p, -s, m_t.m_n, p);
        }
    };
    place(FA, tA);
    place(FB, tB);

    m_tIn = tA;
    m_tOut = tB;
    m_entryFound = m_t.FeatureInPrism(FA) != 0;
    m_exitFound = m_t.FeatureInPrism(FB) != 0;
    if (!m_entryFound)
    {
        if (!EntryPhase(FA.m_first))
            return 0;
        if (!m_entryFound)
            throw Werkzeugfehler();
    }
    if (!m_exitFound)
        ExitPhase(FB.m_first);
    return Finish(out);
}

} // namespace

int Dreieck::SweepInPlane(const Werkzeug* piece, const double u[3], double t[2]) const
{
    TriangleSweep sweep(*this, *piece, u);
    return sweep.InPlane(t);
}

int Dreieck::SweepAcross(const Werkzeug* piece, const double u[3], double t[2]) const
{
    TriangleSweep sweep(*this, *piece, u);
    return sweep.Across(t);
}

int Dreieck::FeatureInPrism(const SupportFeature& feature) const
{
    const double* p = feature.m_first;
    double s[3];
    for (int i = 0; i < 3; ++i)
        s[i] = EdgePlane(i, p);
    if (s[0] > -kDegenerateLength && s[1] > -kDegenerateLength && s[2] > -kDegenerateLength)
        return 1;
    if (feature.m_kind == 0)
        return 0;
    // Inside the other two edge planes where X lies on edge plane i.
    auto onEdge = [&](int i, const double X[3])
    {
        return EdgePlane((i + 1) % 3, X) >= -kDegenerateLength &&
               EdgePlane((i + 2) % 3, X) >= -kDegenerateLength;
    };
    if (feature.m_kind == 1)
    {
        const double* q = feature.m_second;
        for (int i = 0; i < 3; ++i)
        {
            const double sq = EdgePlane(i, q);
            if (s[i] * sq < 0.0)
            {
                const double lambda = s[i] / (s[i] - sq);
                double X[3];
                Combine(1.0 - lambda, p, lambda, q, X);
                if (onEdge(i, X))
                    return 1;
            }
        }
        return 0;
    }
    const double r = feature.m_radius;
    for (int i = 0; i < 3; ++i)
    {
        double v[3];
        Combine(1.0, m_v[i], -1.0, p, v);
        if (Length(v) < r + kDegenerateLength)
            return 1;
    }
    for (int i = 0; i < 3; ++i)
    {
        if (std::fabs(s[i]) < r + kDegenerateLength)
        {
            double X[3];
            Combine(1.0, p, -s[i], m_m[i], X);
            if (onEdge(i, X))
                return 1;
        }
    }
    return 0;
}

} // namespace prof
