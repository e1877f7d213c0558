/*
 * Turns a helix and two end moves into a list of moves placed along it. Generate takes the smaller
 * of the chord step and the axis-turn step, and SampleHelix divides the sweep into equal parts by
 * it. Each sample then gets a move blended from the two end moves by its index, whose position
 * and, for a turning axis, orientation are overwritten. A tolerance that is not positive or an
 * orientation of length zero throws before the first move is made.
 */
#include "foundation/opbuilder/qvHelixMoveGenerator.h"

#include "foundation/misc/qvException.h"
#include "foundation/misc/qvcadcamException.h"
#include "foundation/opbuilder/qvAngleBetween.h"
#include "foundation/tools/qvMovePair.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

constexpr double kSameOrientation = 1e-12;
constexpr double kSmallestStep = 1e-12;
constexpr double kPi = 3.14159265358979323846;

const char* const kInvalidTolerance = "Polygonization tolerance is invalid.";

cadcam::qvTPoint3d<double> Normalized(const cadcam::qvTPoint3d<double>& v)
{
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length == 0.0)
        throw qvcadcamException(qvcadcamException::NULL_VECTOR_NORMALIZE);
    return cadcam::qvTPoint3d<double>(v.x / length, v.y / length, v.z / length);
}

mathdef::qvTVector3<double> ToVector(const cadcam::qvTPoint3d<double>& p)
{
    return mathdef::qvTVector3<double>(p.x, p.y, p.z);
}

} // namespace

qvHelixMoveGenerator::qvHelixMoveGenerator(const qvHelix3d* helix,
                                           const misc::qvAutoPointer<cadcam::qvCNCMove>& start,
                                           const misc::qvAutoPointer<cadcam::qvCNCMove>& end)
    : m_helix(helix), m_start(start), m_end(end)
{
}

qvHelixMoveGenerator::MoveList qvHelixMoveGenerator::Generate(double tolerance,
                                                              double maxAngleDegrees) const
{
    MoveList moves;
    const cadcam::qvTPoint3d<double> endOrientation = m_end->GetOrientation();
    const cadcam::qvTPoint3d<double> startOrientation = m_start->GetOrientation();
    if (m_helix == nullptr)
        misc::ThrowNullPointerAccess();
    const qvHelix3d& helix = *m_helix;

    const cadcam::qvTPoint3d<double> end = Normalized(endOrientation);
    const cadcam::qvTPoint3d<double> start = Normalized(startOrientation);
    double step = HelixToleranceStep(tolerance, helix);
    // For small angles 1 - cos(d) is about d * d / 2, so axes up to about 1.4e-6 rad apart count
    // as equal. The test also keeps HelixOrientationStep from its throw for equal axes.
    const bool turning = std::fabs(start.Dot(end) - 1.0) > kSameOrientation;
    if (turning)
        step = std::min(step, HelixOrientationStep(maxAngleDegrees, helix, start, end));
    // The blend of two unit axes, normalised, turns fastest half way (by up
    // to 2 tan(d/2) / d of the even rate), so the axis is turned evenly
    // instead: each step then turns by d / n, within the maximum.
    const double turn = mathdef::AngleBetween(ToVector(start), ToVector(end));
    const double sinTurn = std::sin(turn);
    // Opposite axes have a sine of 0 up to rounding and no single plane to turn in, so the
    // division by sinTurn is avoided and those moves keep the orientation of the blend.
    const bool even = turning && sinTurn > kSameOrientation;

    const std::list<qvHelixSample> samples = SampleHelix(helix, step);
    // SampleHelix returns at least two samples, so this is at least 1 and can be divided by.
    const double intervals = static_cast<double>(samples.size() - 1);
    const cadcam::qvMovePair pair(m_start, m_end);
    double index = 0;
    for (const qvHelixSample& sample : samples)
    {
        // The blend goes by the sample's index: i / n is t / sweep, and it
        // stays defined for a helix without sweep.
        misc::qvAutoPointer<cadcam::qvCNCMove> move =
            cadcam::InterpolateMovesByRatio(index, intervals, pair);
        move->SetPosition(sample.point);
        if (even)
        {
            const double angle = turn * (index / intervals);
            // The weights keep the result at unit length: index 0 gives a = 1 and b = 0, and half
            // way through a turn of 90 degrees both are sin 45 / sin 90 = 0.7071.
            const double a = std::sin(turn - angle) / sinTurn;
            const double b = std::sin(angle) / sinTurn;
            move->SetOrientation(cadcam::qvTPoint3d<double>(
                a * start.x + b * end.x, a * start.y + b * end.y, a * start.z + b * end.z));
        }
        moves.push_back(move);
        index += 1;
    }
    return moves;
}

double HelixToleranceStep(double tolerance, const qvHelix3d& helix)
{
    // A tolerance of 0, below 0 or NaN has no chord; refuse it before
    // computing with it.
    if (!(tolerance > 0.0))
        throw misc::qvException(0, kInvalidTolerance, nullptr);
    // Solves radius * (1 - cos(step / 2)) = tolerance for the step. Radius 10 and tolerance 0.1
    // give q = 0.01, acos(0.99) = 0.1415 and a step of 0.283 rad. The cap at 1 limits the step to
    // half a turn and keeps acos inside its domain.
    double q = tolerance / helix.GetBaseGeometry3d().GetRadius();
    if (q > 1.0)
        q = 1.0;
    const double step = 2.0 * std::acos(1.0 - q);
    // Negated so that a NaN is refused as well. A tolerance so small against the radius that 1 - q
    // rounds to 1 gives a step of 0 and ends here too.
    if (!(std::fabs(step) >= kSmallestStep))
        throw misc::qvException(0, kInvalidTolerance, nullptr);
    return step;
}

double HelixOrientationStep(double maxAngleDegrees, const qvHelix3d& helix,
                            const cadcam::qvTPoint3d<double>& start,
                            const cadcam::qvTPoint3d<double>& end)
{
    const double d = mathdef::AngleBetween(ToVector(start), ToVector(end));
    if (std::fabs(d) <= kSameOrientation)
        throw misc::qvException(0, "Max angle allowed can not be computed for same orienteations",
                                nullptr);
    if (!(maxAngleDegrees > 0.0))
        throw misc::qvException(0, "Max angle allowed is invalid.", nullptr);
    const double sweep = std::fabs(helix.GetBaseGeometry3d().GetSweepAngle());
    // The share of the sweep in which the axis turns by the maximum: with 90 degrees between the
    // axes and a maximum of 10, a ninth of the sweep. Without sweep the result is 0, which
    // SampleHelix then does not look at.
    return sweep * maxAngleDegrees * (kPi / 180.0) / d;
}

std::list<qvHelixSample> SampleHelix(const qvHelix3d& helix, double step)
{
    const double sweep = helix.GetBaseGeometry3d().GetSweepAngle();
    double steps = 1.0;
    if (sweep != 0.0)
    {
        if (!(step > 0.0))
            throw misc::qvException(0, kInvalidTolerance, nullptr);
        // Rounded up, so the real step is never larger than asked unless the cap below applies: a
        // sweep of 6.283 with a step of 0.283 gives 22.2, hence 23 steps.
        steps = std::ceil(std::fabs(sweep) / step);
        if (std::isnan(steps))
            throw misc::qvException(0, kInvalidTolerance, nullptr);
        // Clamped while still a double, because converting an infinite or too large value to
        // int32_t is undefined.
        if (steps > static_cast<double>(kMaxHelixSteps))
            steps = static_cast<double>(kMaxHelixSteps);
        if (steps < 1.0)
            steps = 1.0;
    }
    const int32_t n = static_cast<int32_t>(steps);
    const double dt = sweep / n;
    std::list<qvHelixSample> samples;
    for (int32_t i = 0; i <= n; ++i)
    {
        // The last sample at the sweep itself, not at n times a rounded step.
        const double t = i == n ? sweep : i * dt;
        const mathdef::qvTVector3<double> p = helix.Evaluate(t);
        samples.push_back({t, cadcam::qvTPoint3d<double>(p.x, p.y, p.z)});
    }
    return samples;
}
