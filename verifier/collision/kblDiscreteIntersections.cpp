/*
 * Finds which stretches of a ray are cut by a revolved tool profile while the tool makes one move.
 * The base class samples the move and turns the ray into the tool's frame at each sample, so the
 * profile itself stays fixed. The profile class supplies Distance, which is below zero where the
 * line passes through the tool, and Intersect, which gives the actual hits. SetRay must come
 * first; ComputeIntervals then searches for sign changes of Distance, pairs them up, refines entry
 * and exit within each pair and converts the normals last.
 */
#include "verifier/collision/kblDiscreteIntersections.h"

#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvTraceFormat.h"

#include <algorithm>
#include <cmath>

namespace Korbel
{

namespace
{

// Distance returns this when the line touches the profile at no scale. The root search copes with
// it through StepEstimate, which replaces a non-finite quotient.
const double kInfinity = std::numeric_limits<double>::infinity();
// Move length per sample.
const double kSampleLength = 0.05;
// Refinement goes on until the move length is halved below this.
const double kRefinedLength = 10.0 * kDoubleKitTolerance;
// Short or zero-length moves still get this many refinement rounds.
const int32_t kMinLevels = 5;
// Difference step of the slope, and the smallest step of the root search.
const double kSlopeStep = kDoubleKitTolerance;
// The largest step of the root search, in samples.
const double kMaxStepSamples = 50.0;
// The part of the Newton step taken where a dip may cross zero.
const double kDipStepFactor = 0.05;
// Where the search resumes after a root.
const double kRootGap = 1e-4;
// Bisection ends on intervals shorter than this.
const double kBisectionWidth = kDoubleSmallValue;
// A line this close to orthogonal to the axis is treated as orthogonal.
const double kFlatDirection = kDoubleKitTolerance;
// Hits at the very start are widened so that the start position cuts.
const double kStartWidening = kDoubleKitTolerance;
// An envelope normal needs this much squared length.
const double kEnvelopeSquare = 0.01;
// Two hits at the shared end of neighbouring outline parts are one.
const double kSameHit = 1e-9;

// Both ends are excluded, and a and b may come in either order. A NaN value compares false and is
// rejected.
bool IsBetween(double value, double a, double b)
{
    return std::min(a, b) < value && value < std::max(a, b);
}

// A finite value for the step estimate.
double StepEstimate(double f, double slope, double fallback)
{
    // A zero slope, or an infinite value on both sides of the difference step, makes this infinite
    // or NaN; the caller's fallback then sets the step.
    const double estimate = std::fabs(f / slope);
    return std::isfinite(estimate) ? estimate : fallback;
}

// A line not parallel to the cross-section through (px, py, zeta0), written
// over the axial height zeta as (qx + mx zeta, qy + my zeta); its squared
// distance to the axis is qq + 2 qm zeta + e zeta^2.
struct SlopedLine
{
    // direction[2] must not be 0; the length of direction cancels out. The members are initialised
    // in the order they are declared, so mx and my have to stay ahead of qx and qy, and those
    // ahead of qm and qq. Point (3, 0) at height 2 with direction (1, 0, 2) gives mx = 0.5, qx =
    // 2, e = 0.25, qm = 1, qq = 4; at height 2 the squared distance is 4 + 4 + 1 = 9.
    SlopedLine(double px, double py, double zeta0, const Vector<double, 3>& direction)
        : mx(direction[0] / direction[2]), my(direction[1] / direction[2]), qx(px - zeta0 * mx),
          qy(py - zeta0 * my), e(mx * mx + my * my), qm(qx * mx + qy * my), qq(qx * qx + qy * qy)
    {
    }

    double mx;
    double my;
    double qx;
    double qy;
    double e;
    double qm;
    double qq;
};

} // namespace

// Takes the earlier entry and the later exit as whole hits, so the move parameter and normal stay
// with their t. On a tie the other interval's hit wins. Any gap between the two intervals is
// covered as well. Returns whether either end was replaced.
bool RayInterval::Merge(const RayInterval& other)
{
    bool taken = false;
    if (m_entry.m_t >= other.m_entry.m_t)
    {
        m_entry = other.m_entry;
        taken = true;
    }
    if (m_exit.m_t <= other.m_exit.m_t)
    {
        m_exit = other.m_exit;
        taken = true;
    }
    return taken;
}

// Keeps the list sorted by entry and its intervals disjoint; intervals that merely touch are
// joined. With [0, 1] and [2, 3] in the list, adding [1, 2] first grows [0, 1] to [0, 2], which
// then reaches [2, 3], leaving [0, 3].
void RayIntervalList::Add(const RayInterval& interval)
{
    auto overlaps = [](const RayInterval& a, const RayInterval& b)
    { return a.m_entry.m_t <= b.m_exit.m_t && a.m_exit.m_t >= b.m_entry.m_t; };
    for (iterator it = begin(); it != end(); ++it)
    {
        if (!overlaps(interval, *it))
            continue;
        it->Merge(interval);
        // The grown interval may now reach its neighbours.
        iterator previous = begin();
        // After an erase, previous stays where it is, so one grown interval can swallow several
        // neighbours in turn.
        for (iterator next = std::next(previous); next != end();)
        {
            if (overlaps(*next, *previous))
            {
                previous->Merge(*next);
                next = erase(next);
            }
            else
            {
                previous = next++;
            }
        }
        return;
    }
    // Nothing overlaps, so the new interval goes before the first one that does not start earlier,
    // which keeps the order.
    iterator place = begin();
    while (place != end() && place->m_entry.m_t < interval.m_entry.m_t)
        ++place;
    insert(place, interval);
}

// Solves c0 + c1 x + c2 x^2 = 0 and returns the number of roots written, in ascending order. A
// double root counts as two equal ones, and callers rely on that count. For 6, -5, 1 the
// discriminant is 1 and the roots are 2 and 3.
int SolveQuadratic(double c0, double c1, double c2, double roots[2])
{
    if (std::fabs(c2) < kDoubleSmallValue)
    {
        // A constant has no roots here, even when c0 is 0 and every x would solve the equation.
        if (c1 == 0.0)
            return 0;
        roots[0] = -c0 / c1;
        return 1;
    }
    // From here on the equation is x^2 + a x + b = 0. Dividing by c2 first keeps the roots
    // ascending for a negative c2 too.
    double a = c1;
    double b = c0;
    if (c2 != 1.0)
    {
        a /= c2;
        b /= c2;
    }
    if (a == 0.0)
    {
        if (b > 0.0)
            return 0;
        const double root = std::sqrt(-b);
        roots[0] = -root;
        roots[1] = root;
        return 2;
    }
    if (b == 0.0)
    {
        // The roots are 0 and -a, taken without rounding; Distance compares its smallest root with
        // exactly 0. For x^2 - 3x they are 0 and 3.
        roots[0] = std::min(0.0, -a);
        roots[1] = std::max(0.0, -a);
        return 2;
    }
    const double d = a * a - 4.0 * b;
    if (d < 0.0)
        return 0;
    const double root = std::sqrt(d);
    roots[0] = (-a - root) / 2.0;
    roots[1] = (-a + root) / 2.0;
    return 2;
}

// Keeps a pointer to the interpolator, which must outlive this object because ConvertNormals still
// reads it.
DiscreteIntersections::DiscreteIntersections(const FrameInterpolator<double>& interpolator)
    : m_interpolator(&interpolator), m_axis(0.0, 0.0, 1.0)
{
    m_length = interpolator.Length(interpolator.GetStart().m_position);
    // A length of 0.2 gives a step of 0.25 and the samples 0, 0.25, 0.5, 0.75 and 1. A move
    // without length gets the samples 0 and 1.
    m_step = m_length > 0.0 ? kSampleLength / m_length : 1.0;
    // Multiples of the step, not a running sum: the last sample before 1
    // must not drift onto 1.
    for (int64_t k = 0;; ++k)
    {
        const double t = static_cast<double>(k) * m_step;
        if (!(t < 1.0))
            break;
        m_params.push_back(t);
    }
    // The end is stored as exactly 1, so the last gap may be shorter than a step; LocalRayAt
    // therefore divides by the real gap.
    m_params.push_back(1.0);
    m_inverseFrames.reserve(m_params.size());
    for (const double t : m_params)
        m_inverseFrames.push_back(interpolator.GetFrame(t).Inverse());

    // Adds one level for each halving: a length of four times kRefinedLength adds two.
    double running = m_length;
    while (running > kRefinedLength)
    {
        ++m_levels;
        running /= 2.0;
    }
    m_levels = std::max(m_levels, kMinLevels);
}

// Point and direction are cached separately, so a bundle of rays with one direction recomputes
// just the points. The change of frame maps the whole line at once, so a ray parameter t found in
// the tool's frame marks the same point on the original ray.
void DiscreteIntersections::SetRay(const Vector<double, 3>& point,
                                   const Vector<double, 3>& direction)
{
    // The empty test makes the first call fill the cache even if the ray equals the members'
    // initial values.
    if (point != m_rayPoint || m_localPoints.empty())
    {
        m_rayPoint = point;
        m_localPoints.resize(m_inverseFrames.size());
        for (size_t k = 0; k < m_inverseFrames.size(); ++k)
            m_localPoints[k] = m_inverseFrames[k].Apply(point);
    }
    if (direction != m_rayDirection || m_localDirections.empty())
    {
        m_rayDirection = direction;
        m_localDirections.resize(m_inverseFrames.size());
        // A direction is rotated without the translation that Apply gives a point.
        for (size_t k = 0; k < m_inverseFrames.size(); ++k)
            m_localDirections[k] = m_inverseFrames[k].m_orientation.Rotate(direction);
    }
}

// Blends the two samples around x linearly and does not renormalise the direction. Values before
// the first or from the last sample on use that sample, so the slope step may run past 1.
void DiscreteIntersections::LocalRayAt(double x, Vector<double, 3>& point,
                                       Vector<double, 3>& direction) const
{
    const auto next = std::upper_bound(m_params.begin(), m_params.end(), x);
    if (next == m_params.end())
    {
        point = m_localPoints.back();
        direction = m_localDirections.back();
        return;
    }
    const size_t k = static_cast<size_t>(next - m_params.begin());
    if (k == 0)
    {
        point = m_localPoints.front();
        direction = m_localDirections.front();
        return;
    }
    // With samples 0.25 apart, x = 0.3 lies between 0.25 and 0.5: w is 0.2, so the sample at 0.5
    // counts 0.2 and the one at 0.25 counts 0.8.
    const double w = (x - m_params[k - 1]) / (m_params[k] - m_params[k - 1]);
    point = w * m_localPoints[k] + (1.0 - w) * m_localPoints[k - 1];
    direction = w * m_localDirections[k] + (1.0 - w) * m_localDirections[k - 1];
}

double DiscreteIntersections::DistanceAt(double x) const
{
    Vector<double, 3> point;
    Vector<double, 3> direction;
    LocalRayAt(x, point, direction);
    return Distance(point, direction);
}

// Takes a forward difference over kSlopeStep. The deflated value keeps the sign of the distance as
// long as x lies beyond all the roots, which FindCrossings sees to. For (x - 0.2)(x - 0.6) at 0.4,
// the value -0.04 divided by 0.2 becomes -0.2.
DiscreteIntersections::ValueSlope
DiscreteIntersections::ValueAndSlope(double x, const std::vector<double>* roots) const
{
    double f = DistanceAt(x);
    double g = DistanceAt(x + kSlopeStep);
    if (roots != nullptr)
    {
        // Deflation: a root already found is not found again.
        for (const double r : *roots)
        {
            f /= x - r;
            g /= x + kSlopeStep - r;
        }
    }
    return ValueSlope{f, (g - f) / kSlopeStep};
}

// fa and fb must differ in sign, or one must be 0. Just their signs matter, so the caller may pass
// deflated values although the midpoints use the plain distance.
double DiscreteIntersections::Bisect(double a, double fa, double b, double fb) const
{
    if (fa == 0.0)
        return a;
    for (;;)
    {
        if (fb == 0.0)
            return b;
        const double m = (a + b) / 2.0;
        if (b - a < kBisectionWidth)
            return m;
        const double fm = DistanceAt(m);
        if (fm == 0.0)
            return m;
        if (fm * fa > 0.0)
        {
            a = m;
            fa = fm;
        }
        else
        {
            b = m;
            fb = fm;
        }
    }
}

// Returns ascending move parameters at which the line starts or stops cutting the tool, meant to
// be read in pairs. A ray that is cut at the start, freed at 0.3 and cut again from 0.8 to the end
// gives 0, 0.3, 0.8, 1.
std::vector<double> DiscreteIntersections::FindCrossings()
{
    std::vector<double> times;
    std::vector<double> roots;
    const double maxStep = kMaxStepSamples * m_step;
    ValueSlope current = ValueAndSlope(0.0, nullptr);
    // This 0 is not entered in roots, since the distance is not zero there. A value of exactly 0
    // is left to the loop, so that it is not counted twice.
    if (current.m_value < 0.0)
        times.push_back(0.0);
    double t = 0.0;
    while (t < 1.0)
    {
        const double f = current.m_value;
        const double slope = current.m_slope;
        // The step has the length of a Newton step: value 0.2 and slope -4 give 0.05. It is then
        // kept between kSlopeStep and maxStep and may not pass the end of the move.
        const double estimate = StepEstimate(f, slope, maxStep);
        const double s = std::max(std::min(estimate, maxStep), kSlopeStep);
        double a = t + std::min(s, 1.0 - t);
        ValueSlope ahead = ValueAndSlope(a, &roots);
        // Both ends lie on the same side of zero with opposite slopes, for example 0.2 falling and
        // 0.3 rising, so a plain sign test could miss two crossings in between.
        if (f * ahead.m_value > 0.0 && (f * slope < 0.0 || ahead.m_value * ahead.m_slope < 0.0) &&
            slope * ahead.m_slope < 0.0)
        {
            // A dip between the two points may cross zero: look closer. The
            // floor keeps the search moving.
            const double closer =
                std::max(std::min(maxStep, kDipStepFactor * estimate), kSlopeStep);
            a = std::min(t + closer, 1.0);
            ahead = ValueAndSlope(a, &roots);
        }
        // A product of 0 counts as a crossing too; Bisect then returns the end whose value is 0.
        if (f * ahead.m_value <= 0.0)
        {
            const double r = Bisect(t, f, a, ahead.m_value);
            times.push_back(r);
            roots.push_back(r);
            // Resuming at r itself would divide by zero in the deflation.
            t = r + kRootGap;
            current = ValueAndSlope(t, &roots);
        }
        else
        {
            t = a;
            current = ahead;
        }
    }
    // Closes the last pair if the line still cuts at the end of the move. The test against 1
    // avoids adding a root at 1 twice.
    if (!times.empty() && times.back() < 1.0 && DistanceAt(1.0) <= 0.0)
        times.push_back(1.0);
    if (times.size() % 2 == 1)
    {
        Verifier::TraceFormat("times.size()mod2 == 1 !!!!!!!!");
        // The ray stays uncut: say so and keep count.
        ++m_oddCrossingCount;
        QVV_DEBUG_LOG("Discrete intersection: odd number of crossings (" +
                      std::to_string(times.size()) + "), ray left uncut");
    }
    return times;
}

// Merges the hits at move parameter x into interval and returns how much it grew. A single hit
// encloses no stretch and is ignored. Each hit is stamped with x so that ConvertNormals can find
// its frame again.
double DiscreteIntersections::EvaluateAt(double x, RayInterval& interval) const
{
    Vector<double, 3> point;
    Vector<double, 3> direction;
    LocalRayAt(x, point, direction);
    const double before = interval.Length();
    RayInterval hits;
    if (Intersect(point, direction, hits.m_entry, hits.m_exit) == 2)
    {
        hits.m_entry.m_moveParam = x;
        hits.m_exit.m_moveParam = x;
        // The exact comparison works because FindCrossings stores a literal 0 for a start inside
        // the tool and Refine passes its lower bound on unchanged.
        if (x == 0.0)
        {
            hits.m_entry.m_t -= kStartWidening;
            hits.m_exit.m_t += kStartWidening;
        }
        interval.Merge(hits);
    }
    return interval.Length() - before;
}

// Tries both ends and the two points at the thirds, so 0 to 0.9 gives 0, 0.3, 0.6 and 0.9. Points
// of the previous round are skipped. previous and current must be different vectors, because
// current is overwritten before previous is searched.
double DiscreteIntersections::Refine(double a, double b, RayInterval& interval,
                                     const std::vector<double>& previous,
                                     std::vector<double>& current) const
{
    if (a == b)
        return 0.0;
    current = {a, a + (b - a) / 3.0, b - (b - a) / 3.0, b};
    double growth = 0.0;
    for (const double x : current)
    {
        if (x < 0.0 || x > 1.0)
            continue;
        if (std::find(previous.begin(), previous.end(), x) != previous.end())
            continue;
        growth += EvaluateAt(x, interval);
    }
    return growth;
}

// Returns the number of disjoint intervals in list, which is emptied first. An odd number of
// crossings cannot be paired and yields 0.
int DiscreteIntersections::ComputeIntervals(RayIntervalList& list)
{
    list.clear();
    const std::vector<double> times = FindCrossings();
    if (times.size() < 2 || times.size() % 2 == 1)
        return 0;
    for (size_t k = 0; k + 1 < times.size(); k += 2)
    {
        const double a = times[k];
        const double b = times[k + 1];
        RayInterval interval;
        // The first window reaches over the whole pair; each level halves it and recentres it on
        // the best hit so far. For the pair 0.2 and 0.6, half starts at 0.2 around 0.4, and the
        // next round looks 0.1 to either side.
        double half = (b - a) / 2.0;
        const double mid = (a + b) / 2.0;
        EvaluateAt(mid, interval);
        std::vector<double> entrySets[2];
        std::vector<double> exitSets[2];
        for (int32_t level = 0; level < m_levels; ++level)
        {
            // The two sets swap roles at each level: level 3 writes set 1 and skips points found
            // in set 0.
            std::vector<double>& entryCurrent = entrySets[level % 2];
            const std::vector<double>& entryPrevious = entrySets[(level + 1) % 2];
            std::vector<double>& exitCurrent = exitSets[level % 2];
            const std::vector<double>& exitPrevious = exitSets[(level + 1) % 2];
            const bool empty = interval.IsEmpty();
            const double c = empty ? mid : interval.m_entry.m_moveParam;
            Refine(std::max(c - half, a), std::min(c + half, b), interval, entryPrevious,
                   entryCurrent);
            // If entry and exit come from the same move parameter, the samples just taken around
            // the entry serve both ends.
            if (interval.m_exit.m_moveParam != interval.m_entry.m_moveParam)
            {
                const double e = interval.IsEmpty() ? mid : interval.m_exit.m_moveParam;
                Refine(std::max(e - half, a), std::min(e + half, b), interval, exitPrevious,
                       exitCurrent);
            }
            half /= 2.0;
        }
        list.Add(interval);
    }
    // The end position is added on its own. Since Merge lets the newcomer win ties, an equal hit
    // then carries parameter 1 and keeps the profile's normal in ConvertNormals.
    RayInterval last;
    if (EvaluateAt(1.0, last) > 0.0)
        list.Add(last);
    if (list.empty())
        return 0;
    ConvertNormals(list);
    return static_cast<int>(list.size());
}

// Replaces the hits' normals, given in the tool's frame, by normals in the frame of the original
// ray. Inside the move the surface left behind is the swept envelope; at its two ends it is the
// tool itself, so the profile's normal is kept there.
void DiscreteIntersections::ConvertNormals(RayIntervalList& list) const
{
    const FrameInterpolator<double>& move = *m_interpolator;
    for (RayInterval& interval : list)
    {
        for (RayHit* hit : {&interval.m_entry, &interval.m_exit})
        {
            Vector<double, 3> n = hit->m_normal;
            n.Normalize();
            const Frame<double> frame = move.GetFrame(hit->m_moveParam);
            const Frame<double> inverse = frame.Inverse();
            const Vector<double, 3> x = m_rayPoint + hit->m_t * m_rayDirection;
            Vector<double, 3> v =
                inverse.m_orientation.Rotate(move.PointVelocity(hit->m_moveParam, x));
            v.Normalize();
            // With a velocity across the axis, c and v both lie in the cross-section, and their
            // product would point along the axis instead of out of the side.
            if (!(std::fabs(v.Dot(m_axis)) < kDoubleKitTolerance))
            {
                const Vector<double, 3> local = inverse.Apply(x);
                // The envelope holds both the circle around the axis through this point and the
                // direction of motion, so its normal is perpendicular to c and v. For a point on
                // the axis c has no direction, and the length test below rejects q.
                Vector<double, 3> c = m_axis.Cross(local);
                c.Normalize();
                Vector<double, 3> q = c.Cross(v);
                // c and v have unit length, so the squared length of q is the squared sine of
                // their angle; 0.01 means a sine of 0.1, or about 6 degrees.
                if (hit->m_moveParam > 0.0 && hit->m_moveParam < 1.0 - kDoubleSmallValue &&
                    q.SquaredLength() > kEnvelopeSquare)
                {
                    // The normal of the swept envelope, turned away from the axis.
                    if (q[0] * local[0] + q[1] * local[1] < 0.0)
                        q = -q;
                    n = q.Normalize();
                }
            }
            // The local normals point out of the tool; the sign change makes the stored ones point
            // into it.
            hit->m_normal = -frame.m_orientation.Rotate(n);
        }
    }
}

// Scales the (height, radius) points about the middle height so that the heights run from -1 to 1.
// Radii are divided by the same half height, which keeps the shape: heights 0 to 10 with radius 3
// become (-1, 0.6) and (1, 0.6). An empty or flat profile leaves m_profile empty, and nothing is
// cut.
DiscreteIntersections1::DiscreteIntersections1(const FrameInterpolator<double>& interpolator,
                                               const std::vector<Vector<double, 2>>& profile)
    : DiscreteIntersections(interpolator)
{
    if (profile.empty())
        return;
    double zMin = kInfinity;
    double zMax = -kInfinity;
    for (const Vector<double, 2>& p : profile)
    {
        zMin = std::min(zMin, p[0]);
        zMax = std::max(zMax, p[0]);
    }
    m_center = (zMin + zMax) / 2.0;
    m_half = (zMax - zMin) / 2.0;
    // A profile without height encloses nothing to cut.
    if (!(m_half > 0.0))
        return;
    const size_t n = profile.size();
    for (size_t k = 0; k < n; ++k)
    {
        const Vector<double, 2>& p = profile[k];
        // Only a flat bottom's axis point goes (the bottom disc stands for it):
        // the point of a pointed tool would leave the tip uncut.
        if (k == 0 && p[1] == 0.0 && n > 1 && profile[1][0] == p[0])
            continue;
        if (k == n - 1 && k > 0 && p[1] == 0.0 && p[0] == profile[k - 1][0])
            continue;
        m_profile.emplace_back((p[0] - m_center) / m_half, p[1] / m_half);
    }
    for (size_t k = 0; k + 1 < m_profile.size(); ++k)
    {
        const Vector<double, 2>& a = m_profile[k];
        const Vector<double, 2>& b = m_profile[k + 1];
        // Scaling about the centre leaves height / radius unchanged, so these ratios tell which
        // segment a touching point belongs to at any scale. A radius of 0 gives an infinite ratio,
        // which IsBetween handles.
        m_segments.push_back(Segment{a[0] / a[1], b[0] / b[1], b[1] - a[1], b[0] - a[0]});
    }
}

// Returns the smallest scale at which the profile, grown from its centre, touches the line, minus
// 1. For a cylinder of height 10 and radius 3, a level line at mid height passing 9 from the axis
// gives 1.8 / 0.6 - 1 = 2; passing at 1.5 it gives -0.5.
double DiscreteIntersections1::Distance(const Vector<double, 3>& point,
                                        const Vector<double, 3>& direction) const
{
    if (m_profile.empty())
        return kInfinity;
    const double zeta0 = (point[2] - m_center) / m_half;
    const double px = point[0] / m_half;
    const double py = point[1] / m_half;
    double best = kInfinity;
    if (std::fabs(direction[2]) < kFlatDirection)
    {
        const double dx = direction[0];
        const double dy = direction[1];
        const double length = std::sqrt(dx * dx + dy * dy);
        const double rho =
            length > 0.0 ? std::fabs(px * dy - py * dx) / length : std::sqrt(px * px + py * py);
        // Through the scaling centre the line touches the profile at scale 0;
        // the candidates below would divide 0 by 0 there.
        if (zeta0 == 0.0 && rho == 0.0)
            return -1.0;
        for (const Vector<double, 2>& p : m_profile)
        {
            if (!(zeta0 * p[0] > 0.0))
                continue;
            // At this scale the vertex reaches the line's height; it counts if its circle is then
            // wide enough to reach the line.
            const double lambda = zeta0 / p[0];
            if (rho < lambda * p[1])
                best = std::min(best, lambda);
        }
        const double ratio = zeta0 / rho;
        for (size_t k = 0; k < m_segments.size(); ++k)
        {
            const Segment& s = m_segments[k];
            if (!IsBetween(ratio, s.m_lowRatio, s.m_highRatio))
                continue;
            const Vector<double, 2>& a = m_profile[k];
            // The divisor is the radius at which the segment itself has the wanted ratio, so the
            // quotient is the scale that carries this point onto the line.
            const double lambda = rho / (a[1] + s.m_dr * (rho * a[0] - zeta0 * a[1]) /
                                                    (zeta0 * s.m_dr - rho * s.m_dz));
            if (lambda >= 0.0)
                best = std::min(best, lambda);
        }
        return best - 1.0;
    }
    const SlopedLine line(px, py, zeta0, direction);
    for (const Vector<double, 2>& p : m_profile)
    {
        double roots[2];
        // Equates the line's squared distance at height lambda * p[0] with the squared scaled
        // radius, giving a quadratic in lambda. Negative scales have no meaning and are dropped.
        const int count = SolveQuadratic(line.qq, 2.0 * p[0] * line.qm,
                                         line.e * p[0] * p[0] - p[1] * p[1], roots);
        for (int i = 0; i < count; ++i)
        {
            if (roots[i] >= 0.0)
                best = std::min(best, roots[i]);
        }
    }
    // A scale of 0 means the line runs through the centre and so through the tool. The tangent
    // formulas below would divide by a w of 0.
    if (best == 0.0)
        return -1.0;
    for (size_t k = 0; k < m_segments.size(); ++k)
    {
        const Segment& s = m_segments[k];
        // A line can be tangent to the cone of a segment just when it leans away from the axis
        // more than the cone does. The test also rules out e = 0 and m_dz = 0, by which the next
        // lines divide.
        if (!(line.e * s.m_dz * s.m_dz > s.m_dr * s.m_dr))
            continue;
        // w is the radius and u the height of the point where the line has the segment's slope.
        // For an upright segment w is the line's shortest distance to the axis.
        const double w = std::sqrt((line.qq - line.qm * line.qm / line.e) /
                                   (1.0 - s.m_dr * s.m_dr / (s.m_dz * s.m_dz * line.e)));
        const double u = (w * s.m_dr / s.m_dz - line.qm) / line.e;
        if (!IsBetween(u / w, s.m_lowRatio, s.m_highRatio))
            continue;
        const Vector<double, 2>& a = m_profile[k];
        const double lambda =
            w / (a[1] + s.m_dr * (w * a[0] - u * a[1]) / (s.m_dr * u - w * s.m_dz));
        if (lambda >= 0.0)
            best = std::min(best, lambda);
    }
    return best - 1.0;
}

// Returns the number of hits, at most 2, in order of t when there are two. The normals point
// outward in the tool's frame.
int DiscreteIntersections1::Intersect(const Vector<double, 3>& point,
                                      const Vector<double, 3>& direction, RayHit& first,
                                      RayHit& second) const
{
    if (m_profile.empty())
        return 0;
    RayHit* hits[2] = {&first, &second};
    const double zeta0 = (point[2] - m_center) / m_half;
    const double px = point[0] / m_half;
    const double py = point[1] / m_half;
    // Dividing the direction by m_half like the point keeps t in units of the direction as passed
    // in.
    const double dx = direction[0] / m_half;
    const double dy = direction[1] / m_half;
    const double dz = direction[2] / m_half;

    if (std::fabs(direction[2]) < kFlatDirection)
    {
        size_t k = 0;
        // The profile heights must not decrease for this search to find the slice. A height above
        // or below the profile ends with no segment and no hit.
        while (k < m_segments.size() && !(m_profile[k][0] <= zeta0 && zeta0 <= m_profile[k + 1][0]))
            ++k;
        if (k == m_segments.size())
            return 0;
        const Vector<double, 2>& a = m_profile[k];
        const Vector<double, 2>& b = m_profile[k + 1];
        // A horizontal segment at exactly this height: its outer end bounds the slice.
        const double r = b[0] != a[0] ? a[1] + (zeta0 - a[0]) / (b[0] - a[0]) * (b[1] - a[1])
                                      : std::max(a[1], b[1]);
        const double dd = dx * dx + dy * dy;
        const double rho =
            dd > 0.0 ? std::fabs(px * dy - py * dx) / std::sqrt(dd) : std::sqrt(px * px + py * py);
        // A line that just touches the slice does not count as a hit.
        if (!(rho < r))
            return 0;
        double roots[2];
        if (SolveQuadratic(px * px + py * py - r * r, 2.0 * (px * dx + py * dy), dd, roots) != 2)
            return 0;
        // Turning the segment's direction by a right angle gives the outward normal: an upright
        // segment yields (1, 0), and one that widens upward leans down.
        Vector<double, 2> nrz(b[0] - a[0], -(b[1] - a[1]));
        nrz.Normalize();
        for (int i = 0; i < 2; ++i)
        {
            const double hx = px + roots[i] * dx;
            const double hy = py + roots[i] * dy;
            hits[i]->m_t = roots[i];
            hits[i]->m_normal = Vector<double, 3>(nrz[0] * hx / r, nrz[0] * hy / r, nrz[1]);
        }
        if (second.m_t < first.m_t)
            std::swap(first, second);
        return 2;
    }

    const SlopedLine line(px, py, zeta0, direction);
    auto rho2 = [&](double zeta) { return line.qq + 2.0 * line.qm * zeta + line.e * zeta * zeta; };

    int found = 0;
    // Whether the last hit lies on the end the next part starts from.
    bool lastAtEnd = false;
    // One part of the revolved outline from (za, ra) to (zb, rb).
    auto crossPart = [&](double za, double ra, double zb, double rb, double nr, double nz)
    {
        const bool startsAtLastEnd = lastAtEnd;
        lastAtEnd = false;
        // Between the two heights the radius changes linearly while the line's distance to the
        // axis is convex, so a line inside both end circles stays inside and cannot cross this
        // part.
        if (ra * ra > rho2(za) && rb * rb > rho2(zb))
            return;
        const double dr = rb - ra;
        const double dzeta = zb - za;
        // u runs from 0 to 1 along the part; the quadratic equates the squared radius ra + u dr
        // with the squared distance of the line at height za + u dzeta. On the bottom disc this
        // gives roots such as -0.5 and 0.5, and the negative one is dropped.
        const double c2 = dr * dr - line.e * dzeta * dzeta;
        const double c1 = 2.0 * ra * dr - 2.0 * line.qm * dzeta - 2.0 * line.e * za * dzeta;
        const double c0 = ra * ra - line.qq - 2.0 * line.qm * za - line.e * za * za;
        double roots[2];
        const int count = SolveQuadratic(c0, c1, c2, roots);
        for (int i = 0; i < count && found < 2; ++i)
        {
            const double u = roots[i];
            if (!(u >= 0.0 && u <= 1.0))
                continue;
            // A line through the axis meets a disc or a cone point once: the
            // second root mirrors the first there.
            if (i == 1 && roots[1] == roots[0] && ra + u * dr == 0.0)
                continue;
            const double zeta = za + u * dzeta;
            const double t = (zeta - zeta0) / dz;
            // The vertex two parts share is crossed once.
            if (startsAtLastEnd && found > 0 && u <= kSameHit &&
                std::fabs(t - hits[found - 1]->m_t) <= kSameHit)
                continue;
            const double x = line.qx + line.mx * zeta;
            const double y = line.qy + line.my * zeta;
            const double rho = std::sqrt(x * x + y * y);
            const double ux = rho > 0.0 ? x / rho : 0.0;
            const double uy = rho > 0.0 ? y / rho : 0.0;
            hits[found]->m_t = t;
            hits[found]->m_normal = Vector<double, 3>(nr * ux, nr * uy, nz);
            // On the axis the radial part has no direction.
            hits[found]->m_normal.Normalize();
            ++found;
            if (u >= 1.0 - kSameHit)
                lastAtEnd = true;
        }
    };

    // The outline is walked from the bottom disc over the segments to the top disc and stops at
    // two hits. A disc exists just where the end radius is above 0.
    const Vector<double, 2>& bottom = m_profile.front();
    if (bottom[1] > 0.0)
        crossPart(bottom[0], 0.0, bottom[0], bottom[1], 0.0, -1.0);
    else
        lastAtEnd = false;
    for (size_t k = 0; k < m_segments.size() && found < 2; ++k)
    {
        const Vector<double, 2>& a = m_profile[k];
        const Vector<double, 2>& b = m_profile[k + 1];
        Vector<double, 2> nrz(b[0] - a[0], -(b[1] - a[1]));
        nrz.Normalize();
        crossPart(a[0], a[1], b[0], b[1], nrz[0], nrz[1]);
    }
    const Vector<double, 2>& top = m_profile.back();
    if (found < 2 && top[1] > 0.0)
        crossPart(top[0], top[1], top[0], 0.0, 0.0, 1.0);
    // The walk finds hits by position on the outline, so a ray pointing down meets them in reverse
    // order.
    if (found == 2 && second.m_t < first.m_t)
        std::swap(first, second);
    return found;
}

} // namespace Korbel
