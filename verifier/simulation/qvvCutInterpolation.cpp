/*
 * Splits a linear move or an arc into a whole number of steps and hands them out one at a time as
 * pairs of from and to frames. One of the two Init calls fixes the step count and stores what the
 * stepping needs; GetNextStep then advances the step index and the running frame until the count
 * is used up. A successful Init call starts over at step 0, whichever kind of cut was in progress.
 * Arcs are worked out in a local system around their centre, and the intermediate positions are
 * turned back into the machine frame.
 */
#include "verifier/simulation/qvvCutInterpolation.h"

#include "foundation/misc/qvException.h"
#include "verifier/util/qvvSimulationTolerances.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

typedef cadcam::qvTPoint3d<float> Point;

const double kPi = 2.0 * std::acos(0.0);
// Normals with a squared length up to this have no direction.
const float kZeroNormalSquared = 1e-12f;
// A radius up to this puts the point on the arc's axis.
const float kAxisRadius = 1e-6f;
// Step lengths within this of 0 do not bound the steps of an arc.
const float kZeroStepLength = 1e-6f;

// The length of (x, y), kept exact for very small and very large values.
float PlaneLength(float x, float y)
{
    // Scaling by the larger component keeps the squares from overflowing or vanishing: (3, 4)
    // gives ratio 0.75, root 1.25 and length 5.
    const float a = std::fabs(x);
    const float b = std::fabs(y);
    const float largest = std::max(a, b);
    if (largest == 0.0f)
        return 0.0f;
    const float ratio = std::min(a, b) / largest;
    return largest * std::sqrt(1.0f + ratio * ratio);
}

// A step count as the interpolation keeps it; a count that is not a number
// or does not fit (a tiny step, a tolerance or step that is not positive)
// is refused before anything is prepared from it.
int32_t CheckedCount(double count, const char* where)
{
    // The range test is negated because a NaN fails both comparisons and is then refused too;
    // casting it to an integer would be undefined.
    if (!(count >= 0.0 && count <= double(std::numeric_limits<int32_t>::max())))
        throw misc::qvException(0, std::string("Invalid interpolation-step count in ") + where,
                                nullptr);
    return static_cast<int32_t>(count);
}

} // namespace

int32_t qvvCutInterpolation::InitLinearCut(float stepLength, const MATH::Frame<float>& startFrame,
                                           const MATH::Frame<float>& endFrame)
{
    // A refused count leaves no earlier cut to step through.
    m_initialised = false;
    int32_t count = 1;
    if (stepLength > 0.0f)
    {
        // Only the positions count, so a move that merely turns the tool gets 0 steps. A distance
        // of 10 with step length 3 gives ceil(3.33) = 4 steps of 2.5.
        const float distance = (endFrame.m_position - startFrame.m_position).Length();
        count = CheckedCount(std::ceil(double(distance) / stepLength),
                             "qvvCutInterpolation::InitLinearCut!");
    }
    m_initialised = true;
    m_circular = false;
    m_stepIndex = 0;
    m_stepCount = count;
    m_startFrame = startFrame;
    m_endFrame = endFrame;
    m_currentFrame = startFrame;
    return m_stepCount;
}

int32_t qvvCutInterpolation::InitCirculatCut(float stepLength, const MATH::Frame<float>& startFrame,
                                             const MATH::Frame<float>& endFrame,
                                             const cadcam::qvTPoint3d<float>& centre,
                                             cadcam::qvTPoint3d<float> normal, float chordTolerance,
                                             float angleStep)
{
    const float squared = normal.x * normal.x + normal.y * normal.y + normal.z * normal.z;
    if (squared <= kZeroNormalSquared)
        throw misc::qvException(
            0, "CirclePlaneNormal must not be zero in qvvCutInterpolation::InitCirculatCut!",
            nullptr);

    // A failure below leaves no half-prepared cut to step through.
    m_initialised = false;
    const Point axis = -normal * (1.0f / std::sqrt(squared));
    const MATH::Quaternion<float> rotation = MATH::Quaternion<float>::FromDirection(axis, 0.0f);
    const MATH::Quaternion<float> inverse = rotation.Inverse();
    const Point localStart = inverse.Rotate(startFrame.m_position - centre);
    const Point localEnd = inverse.Rotate(endFrame.m_position - centre);
    const float r0 = PlaneLength(localStart.x, localStart.y);
    const float r1 = PlaneLength(localEnd.x, localEnd.y);
    // Both radii are divisors below, and the negated comparisons refuse a NaN as well.
    if (!(r0 > kAxisRadius) || !(r1 > kAxisRadius))
        throw misc::qvException(0, "Can't simulate arcmove with endpoint on rotation-axis!",
                                nullptr);

    const float u0x = localStart.x / r0;
    const float u0y = localStart.y / r0;
    const float u1x = localEnd.x / r1;
    const float u1y = localEnd.y / r1;
    const float largest = std::max(r0, r1);

    double step = angleStep * kPi / 180.0;
    if (chordTolerance != 0.0f)
    {
        // A tolerance beyond the diameter allows the half turn.
        const double cosine = std::max(-1.0, std::min(1.0, 1.0 - double(chordTolerance) / largest));
        // A chord over the angle step bulges r * (1 - cos(step / 2)) from its arc, which grows
        // with r, so the larger radius decides. Radius 10 and tolerance 0.1 give cosine 0.99 and a
        // step of about 0.283 rad, hence 6 steps for a quarter turn.
        step = 2.0 * std::acos(cosine);
    }

    const float c = u0x * u1x + u0y * u1y;
    // Local z runs against the normal, so the arc turns clockwise here and s is positive for less
    // than half a turn. From (1, 0) to (0, -1) s is 1 and the sweep 90 degrees; to (0, 1) s is -1
    // and the sweep 270 degrees. Equal directions give a sweep of 0, not a full turn.
    const float s = u0y * u1x - u0x * u1y;
    const double angle = MATH::SafeAcos(double(c));
    const double sweep = s >= 0.0f ? angle : 2.0 * kPi - angle;

    const char* const where = "qvvCutInterpolation::InitCirculatCut!";
    // At least one step, so a sweep of 0, as in a move purely along the axis, still reaches the
    // end frame and delta has a nonzero divisor.
    int32_t count = std::max<int32_t>(1, CheckedCount(std::ceil(sweep / step), where));
    // This bounds the arc length in the circle's plane at the larger radius; the height change is
    // not counted.
    if (std::fabs(stepLength) > kZeroStepLength)
        count = std::max(count, CheckedCount(std::ceil(largest * sweep / stepLength), where));

    const double delta = sweep / count;
    m_circular = true;
    m_stepIndex = 0;
    m_stepCount = count;
    m_startFrame = startFrame;
    m_endFrame = endFrame;
    m_centre = centre;
    m_planeRotation = rotation;
    m_startRadius = r0;
    m_endRadius = r1;
    m_localStart = localStart;
    m_localEnd = localEnd;
    m_stepSine = static_cast<float>(std::sin(delta));
    m_stepCosine = static_cast<float>(std::cos(delta));
    m_directionX = u0x;
    m_directionY = u0y;
    m_currentFrame = startFrame;
    m_initialised = true;
    return m_stepCount;
}

bool qvvCutInterpolation::GetNextStep(MATH::Frame<float>& from, MATH::Frame<float>& to)
{
    if (!m_initialised)
        throw misc::qvException(0, "Could not get interpolation-step without initialization!",
                                nullptr);
    if (m_stepIndex >= m_stepCount)
        return false;
    const int32_t i = ++m_stepIndex;
    from = m_currentFrame;
    // The stored end frame replaces a computed one, so rounding gathered over the steps does not
    // reach the end of the move.
    if (i == m_stepCount)
        to = m_endFrame;
    else
    {
        const float t = float(i) / float(m_stepCount);
        if (!m_circular)
            to.m_position =
                m_startFrame.m_position + t * (m_endFrame.m_position - m_startFrame.m_position);
        else
        {
            // Turns the direction clockwise by one delta from where the previous step left it,
            // which saves a sine and cosine per step but ties the result to the steps being taken
            // in order.
            const float c = m_directionX * m_stepCosine + m_directionY * m_stepSine;
            const float s = m_directionY * m_stepCosine - m_directionX * m_stepSine;
            m_directionX = c;
            m_directionY = s;
            const float radius = m_startRadius + t * (m_endRadius - m_startRadius);
            const float height = m_localStart.z + t * (m_localEnd.z - m_localStart.z);
            to.m_position =
                m_centre + m_planeRotation.Rotate(Point(radius * c, radius * s, height));
        }
        to.m_orientation = MATH::Quaternion<float>::Slerp(
            m_startFrame.m_orientation, m_endFrame.m_orientation, t, MATH::kSlerpThreshold);
    }
    m_currentFrame = to;
    return true;
}
