/*
 * Models a move whose tip travels in a straight line while its axis turns evenly, and finds the
 * range of the move parameter l over which a piece is in contact. The constructor prepares a frame
 * in which the turn is a plain rotation about x, and PoseAt builds the pose at any l from it. Both
 * interval queries create a Search, which measures distances through PoseAt, walks in steps too
 * short to miss a contact where the distance bound allows, and then refines the bracket it found.
 * Lengths within kDegenerateLength of zero count as touching.
 */
#include "verifier/collision/profBewegung.h"

#include "verifier/collision/profExceptions.h"
#include "verifier/collision/profSimplex.h"
#include "verifier/collision/profTippunkt.h"
#include "verifier/collision/profTolerances.h"
#include "verifier/collision/profVector.h"
#include "verifier/collision/profWerkzeug.h"

#include <algorithm>
#include <cmath>

namespace prof
{

Motion::~Motion() = default;

Bewegung::Bewegung(const double P0[3], const double A0[3], const double P1[3], const double A1[3])
{
    for (int i = 0; i < 3; ++i)
    {
        m_startTip[i] = P0[i];
        m_endTip[i] = P1[i];
        m_startAxis[i] = A0[i];
        m_endAxis[i] = A1[i];
        m_origin[i] = P0[i];
        m_travel[i] = P1[i] - P0[i];
    }
    double M[9];
    // M takes the start axis to z, and N then turns about z until the end axis has no x component
    // and no positive y. Both axes then lie in the y-z plane, so the whole turn is one rotation
    // about x with a known sign.
    AxisToZRotation(A0, M);
    double a1[3];
    MatVec(M, A1, a1);
    double N[9] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
    if (std::fabs(a1[0]) < kDegenerateLength)
    {
        if (a1[1] > 0.0)
            N[0] = N[4] = -1.0;
    }
    else
    {
        const double c = Length2(a1);
        const double rows[9] = {-a1[1] / c, a1[0] / c, 0.0, -a1[0] / c, -a1[1] / c,
                                0.0,        0.0,       0.0, 1.0};
        // A rotated end axis (0.6, 0, 0.8) has c = 0.6 and becomes (0, -0.6, 0.8).
        for (int k = 0; k < 9; ++k)
            N[k] = rows[k];
    }
    MatMul(N, M, m_toStart);
    // The matrix is a rotation, so its transpose is its inverse.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m_fromStart[3 * i + j] = m_toStart[3 * j + i];
    MatVec(m_toStart, P0, m_startShift);
    for (int i = 0; i < 3; ++i)
        m_startShift[i] = -m_startShift[i];
    // Rounding can push the product of two unit axes just past 1, where acos would give NaN.
    m_angle = std::acos(std::clamp(Dot(A0, A1), -1.0, 1.0));
    MatVec(m_toStart, m_travel, m_travelLocal);
    m_travelLength = Length(m_travelLocal);
}

// The local point is X * m_toStart * (p - P0 - l * travel): l = 0 gives the start pose and l = 1
// the end pose, where X has turned the end axis onto z. The world matrix is the transposed product
// in reverse order.
void Bewegung::PoseAt(double l, Tippunkt* out) const
{
    const double c = std::cos(l * m_angle);
    const double s = std::sin(l * m_angle);
    const double X[9] = {1.0, 0.0, 0.0, 0.0, c, s, 0.0, -s, c};
    const double Xt[9] = {1.0, 0.0, 0.0, 0.0, c, -s, 0.0, s, c};
    MatMul(X, m_toStart, out->m_toLocal);
    double a[3], b[3];
    MatVec(X, m_startShift, a);
    MatVec(X, m_travelLocal, b);
    Combine(1.0, a, -l, b, out->m_shift);
    MatMul(m_fromStart, Xt, out->m_toWorld);
    double travel[3] = {l * m_travelLocal[0], l * m_travelLocal[1], l * m_travelLocal[2]};
    MatVec(m_fromStart, travel, out->m_tip);
    for (int i = 0; i < 3; ++i)
        out->m_tip[i] += m_origin[i];
    out->m_valid = true;
}

// The state of one interval search: the distance at a parameter, the
// advancing steps and the root refinements. Everything lives on the stack of
// the query.
class Bewegung::Search
{
public:
    // Turning moves a point of the piece by at most angle * reach per unit of l, and travel adds
    // its length, so m_speed bounds the total. With no motion the minimum step becomes infinite or
    // NaN, which AtRest detects.
    Search(const Bewegung& motion, Werkzeug* piece, Simplex* s)
        : m_motion(motion), m_piece(piece), m_simplex(s),
          m_turnSpeed(motion.m_angle * piece->m_reach),
          m_speed(m_turnSpeed + motion.m_travelLength), m_minStep(kMinimumStepNumerator / m_speed)
    {
    }

    // The piece moves not at all, or so little that no step can be taken.
    bool AtRest() const { return !(m_speed > 0.0) || !std::isfinite(m_minStep); }

    double Evaluate(double l, double n[3])
    {
        Tippunkt pose;
        m_motion.PoseAt(l, &pose);
        return m_simplex->Distance(&pose, m_piece, n);
    }

    // Upper bound on how fast the distance shrinks when l moves in direction sigma. With travel
    // (10, 0, 0), normal (1, 0, 0) and turn speed 2 it is 12 forwards and -8 backwards; a value of
    // zero or less means no approach.
    double Closing(const double n[3], double sigma) const
    {
        return sigma * Dot(n, m_motion.m_travel) + m_turnSpeed;
    }

    struct State
    {
        double l;
        double d;
        double n[3];
    };

    // 1 free, 0 touch, -1 penetrating; last is the last free state, next the
    // state that ended the walk.
    int StepToContact(State& last, State& next, double l1)
    {
        while (last.l < l1)
        {
            double h;
            // So close to contact the normal is not relied on, and the step uses the bound for all
            // directions. Otherwise a distance of 0.6 closing at 12 allows a step of 0.05.
            if (last.d < kSignTolerance)
                h = std::fabs(last.d) / m_speed;
            else
            {
                const double v = Closing(last.n, 1.0);
                h = v <= 0.0 ? l1 - last.l : last.d / v;
            }
            if (last.l + h >= l1)
                return 1;
            // Near a contact h shrinks towards zero, so the minimum step keeps the walk moving. It
            // may jump into the piece, which shows as a negative distance below.
            next.l = last.l + std::max(h, m_minStep);
            if (next.l > l1)
                return 1;
            next.d = Evaluate(next.l, next.n);
            if (std::fabs(next.d) <= kDegenerateLength)
                return 0;
            if (next.d < 0.0)
                return -1;
            // last moves on only from a free state, so a result of 0 or -1 leaves the contact
            // bracketed by last and next.
            last = next;
        }
        return 1;
    }

    // The unsigned walk in direction sigma towards target: 1 free, 0 touch,
    // -1 a flip of the normal within a minimum step.
    int StepToContactUnsigned(State& last, State& next, double sigma, double target)
    {
        while (sigma * (last.l - target) < 0.0)
        {
            double h;
            if (last.d < kSignTolerance)
                h = std::fabs(last.d) / m_speed;
            else
            {
                const double v = Closing(last.n, sigma);
                if (v <= 0.0)
                    return 1;
                h = last.d / v;
            }
            if (sigma * (last.l + sigma * h - target) >= 0.0)
                return 1;
            // Only a step raised to the minimum can pass through the contact, so a reversed normal
            // counts as a crossing only then.
            const bool minimal = h <= m_minStep;
            h = std::max(h, m_minStep);
            next.l = last.l + sigma * h;
            if (sigma * (next.l - target) > 0.0)
                return 1;
            next.d = Evaluate(next.l, next.n);
            if (std::fabs(next.d) < kDegenerateLength)
                return 0;
            if (minimal && Dot(last.n, next.n) < kFlipThreshold)
                return -1;
            last = next;
        }
        return 1;
    }

    // Either end may be the free one; the other must be in contact. Halving moves whichever end
    // matches the midpoint, and a midpoint that penetrates gives a sign change, which SolvePegasus
    // finishes faster.
    double SolveBisection(double lA, double dA, double lB, double dB)
    {
        const bool bFree = dB >= kDegenerateLength;
        double free = bFree ? lB : lA;
        double freeD = bFree ? dB : dA;
        double touching = bFree ? lA : lB;
        double n[3];
        while (std::fabs(free - touching) > kIntervalResolution)
        {
            const double m = 0.5 * (free + touching);
            const double dm = Evaluate(m, n);
            if (dm > kDegenerateLength)
            {
                free = m;
                freeD = dm;
            }
            else if (dm >= -kDegenerateLength)
                touching = m;
            else
                return SolvePegasus(free, freeD, m, dm);
        }
        return 0.5 * (free + touching);
    }

    // Needs distances of opposite sign at the ends. With distance 3 at l = 0 and -1 at l = 1 the
    // first secant lands at 0.75.
    double SolvePegasus(double lA, double dA, double lC, double dC)
    {
        double n[3];
        for (int iteration = 0; std::fabs(lC - lA) > kIntervalResolution; ++iteration)
        {
            if (std::fabs(dC) <= kDegenerateLength)
                return lC;
            const double divisor = dC - dA;
            double lH = divisor != 0.0 ? lC - dC * (lC - lA) / divisor : 0.5 * (lA + lC);
            // A vanishing divisor, a secant outside the bracket or a stalled
            // iteration continue by halving the bracket.
            const double lo = std::min(lA, lC);
            const double hi = std::max(lA, lC);
            if (!(lH > lo && lH < hi) || iteration >= kMaxRefinements)
                lH = 0.5 * (lA + lC);
            const double dH = Evaluate(lH, n);
            if (std::fabs(dH) <= kDegenerateLength)
                return lH;
            // On a sign change C replaces A. Otherwise A stays and its distance is scaled down, so
            // that the next secant leans towards it: 3 with dC = -1 and dH = -0.5 becomes 2.
            // Without this one end could stay fixed and slow the search.
            if (dH * dC < 0.0)
            {
                lA = lC;
                dA = dC;
            }
            else
                dA = dA * dC / (dC + dH);
            lC = lH;
            dC = dH;
        }
        return 0.5 * (lA + lC);
    }

    // Both distances are positive here, so there is no sign change to follow; the contact lies
    // where the normal reverses. The trial point assumes the distance falls to zero and rises
    // again linearly: distances 3 at 0.2 and 1 at 0.6 give 0.5.
    double SolveNormalFlip(double lA, double dA, const double nA0[3], double lB, double dB,
                           const double nB0[3])
    {
        double nA[3] = {nA0[0], nA0[1], nA0[2]};
        double nB[3] = {nB0[0], nB0[1], nB0[2]};
        while (std::fabs(lB - lA) > kIntervalResolution)
        {
            const double lM = lA + dA * (lB - lA) / (dA + dB);
            double nM[3];
            const double dM = Evaluate(lM, nM);
            if (dM < kDegenerateLength)
                return lM;
            // A normal reversed against A puts the crossing between A and M, one reversed against
            // B puts it between M and B. If neither holds the bracket is lost and the search
            // throws.
            if (Dot(nM, nA) < kFlipThreshold)
            {
                lB = lM;
                dB = dM;
                std::copy(nM, nM + 3, nB);
            }
            else if (Dot(nM, nB) < kFlipThreshold)
            {
                lA = lM;
                dA = dM;
                std::copy(nM, nM + 3, nA);
            }
            else
                throw Werkzeugfehler();
        }
        return 0.5 * (lA + lB);
    }

private:
    // After this many secant steps the bracket is halved instead.
    static constexpr int kMaxRefinements = 200;

    const Bewegung& m_motion;
    Werkzeug* m_piece;
    Simplex* m_simplex;
    double m_turnSpeed;
    double m_speed;
    double m_minStep;
};

// Returns 2 with the contact range in out, or 0 with out untouched when the move stays free.
int Bewegung::ContactInterval(Werkzeug* piece, Simplex* s, double out[2], double l0,
                              double l1) const
{
    Search search(*this, piece, s);
    Search::State start{l0, 0.0, {0.0, 0.0, 0.0}};
    start.d = search.Evaluate(l0, start.n);
    if (search.AtRest())
    {
        if (start.d > kDegenerateLength)
            return 0;
        out[0] = l0;
        out[1] = l1;
        return 2;
    }
    // Conservative bounds: the distance shrinks at most at the rate n . D +
    // angle * reach per unit of the parameter.
    double first = l0;
    if (start.d > kSignTolerance)
    {
        const double v = search.Closing(start.n, 1.0);
        if (v <= 0.0)
            return 0;
        first = l0 + start.d / v;
        if (first > l1)
            return 0;
    }
    Search::State end{l1, 0.0, {0.0, 0.0, 0.0}};
    end.d = search.Evaluate(l1, end.n);
    if (end.d > kSignTolerance)
    {
        const double v = search.Closing(end.n, -1.0);
        if (v <= 0.0)
            return 0;
        // Start and end each exclude a stretch of the move. Over 0 to 1, a start distance of 6 and
        // an end distance of 5, both closing at 10, allow contact only from 0.6 and only up to
        // 0.5, so there is none.
        if (l1 - end.d / v < first)
            return 0;
    }

    const double d0 = start.d;
    const double d1 = end.d;
    if (d0 > kDegenerateLength && d1 > kDegenerateLength)
    {
        Search::State last = start;
        Search::State next = start;
        const int r = search.StepToContact(last, next, l1);
        if (r == 1)
            return 0;
        if (r == 0)
        {
            // next is in contact, so it closes the bracket for the entry and opens the one for the
            // exit at l1.
            out[0] = search.SolveBisection(last.l, last.d, next.l, next.d);
            out[1] = search.SolveBisection(next.l, next.d, l1, d1);
        }
        else
        {
            out[0] = search.SolvePegasus(last.l, last.d, next.l, next.d);
            out[1] = search.SolvePegasus(next.l, next.d, l1, d1);
        }
    }
    else if (d0 > kDegenerateLength)
    {
        out[0] = d1 < -kDegenerateLength ? search.SolvePegasus(l0, d0, l1, d1)
                                         : search.SolveBisection(l0, d0, l1, d1);
        out[1] = l1;
    }
    else if (d0 < -kDegenerateLength)
    {
        out[0] = l0;
        out[1] = d1 > kDegenerateLength ? search.SolvePegasus(l0, d0, l1, d1) : l1;
    }
    else
    {
        out[0] = l0;
        out[1] = d1 > kDegenerateLength ? search.SolveBisection(l0, d0, l1, d1) : l1;
    }
    return 2;
}

// The same contract as ContactInterval, for distances that show a crossing by a reversed normal
// instead of a negative sign. With both ends free it walks in from each end.
int Bewegung::ContactIntervalUnsigned(Werkzeug* piece, Simplex* s, double out[2], double l0,
                                      double l1) const
{
    Search search(*this, piece, s);
    Search::State start{l0, 0.0, {0.0, 0.0, 0.0}};
    start.d = search.Evaluate(l0, start.n);
    if (search.AtRest())
    {
        if (start.d > kDegenerateLength)
            return 0;
        out[0] = l0;
        out[1] = l1;
        return 2;
    }
    Search::State end{l1, 0.0, {0.0, 0.0, 0.0}};
    end.d = search.Evaluate(l1, end.n);
    const double d0 = start.d;
    const double d1 = end.d;
    if (d0 > kDegenerateLength && d1 > kDegenerateLength)
    {
        Search::State last = start;
        Search::State next = start;
        const int r = search.StepToContactUnsigned(last, next, 1.0, l1);
        if (r == 1)
            return 0;
        out[0] = r == 0 ? search.SolveBisection(last.l, last.d, next.l, next.d)
                        : search.SolveNormalFlip(last.l, last.d, last.n, next.l, next.d, next.n);
        const double found = next.l;
        Search::State back = end;
        Search::State backNext = end;
        // The backward walk stops at the forward contact; reaching it freely means the contact is
        // a single point.
        const int rb = search.StepToContactUnsigned(back, backNext, -1.0, found);
        if (rb == 1)
            out[1] = out[0];
        else if (rb == 0)
            out[1] = search.SolveBisection(backNext.l, backNext.d, back.l, back.d);
        else
            out[1] =
                search.SolveNormalFlip(backNext.l, backNext.d, backNext.n, back.l, back.d, back.n);
    }
    else if (d0 > kDegenerateLength)
    {
        out[0] = search.SolveBisection(l0, d0, l1, d1);
        out[1] = l1;
    }
    else
    {
        out[0] = l0;
        out[1] = d1 > kDegenerateLength ? search.SolveBisection(l0, d0, l1, d1) : l1;
    }
    return 2;
}

} // namespace prof
