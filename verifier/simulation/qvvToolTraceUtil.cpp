/*
 * Turns tool traces of several kinds into straight general linear steps, and classifies and
 * rewrites revolved traces. ConvertTrace and IsHelixThreadCut hand a visitor to the trace's
 * Accept, and the overload reached there decides the treatment. The converter appends to the
 * caller's vector, so the steps stand in path order. Arcs pass through a qvvCutInterpolation,
 * which is initialised for each arc and then drained step by step. Helical threads are built in a
 * system whose turning axis is x, and each step is taken back from it. The remaining functions
 * depend on their arguments alone.
 */
#include "verifier/simulation/qvvToolTraceUtil.h"

#include "foundation/misc/qvException.h"
#include "verifier/simulation/qvvCutInterpolation.h"
#include "verifier/util/qvvSimulationTolerances.h"
#include "verifier/util/qvvTurningTransformations.h"

#include <cmath>
#include <cstdint>

namespace Verifier
{
namespace ToolTraceUtil
{

namespace
{

typedef cadcam::qvTPoint3d<float> Point;
typedef MATH::Frame<float> Frame;
typedef MATH::Quaternion<float> Quaternion;

// Arcs of a helix trace are stepped in one degree, those of a helical thread
// in three; a helix keeps its chords within a tenth of the precision.
const float kHelixAngleStep = 1.0f;
const float kThreadAngleStep = 3.0f;
const float kHelixChordShare = 0.1f;
// A quarter turn in radians, so the rest angle of a helical thread is in radians too.
const double kHalfPi = std::acos(0.0);

// Accept returns nothing, so the answer is left in m_result for the caller to read.
class ThreadChecker : public qvvToolTraceVisitor
{
public:
    void Visit(const qvvHelixToolTrace&) override { m_result = false; }
    void Visit(const qvvThreadToolTrace& trace) override
    {
        // The sign of the pitch only gives the direction, hence fabs. The limit is the exact
        // complement of the one in Converter, so a thread that is converted as a single straight
        // move is not reported as a helix.
        m_result = !trace.IsNoHelix() && std::fabs(trace.GetPitch()) > kTraceLengthTolerance;
    }
    void Visit(const qvvRevolvedLinearToolTrace&) override { m_result = false; }
    void Visit(const qvvGeneralLinearToolTrace&) override { m_result = false; }
    void VisitUnknown(const qvvToolTrace&) override { m_result = false; }

    bool m_result = false;
};

class Converter : public qvvToolTraceVisitor
{
public:
    Converter(std::vector<qvvGeneralLinearToolTrace>& out, float precision)
        : m_out(out), m_precision(precision)
    {
    }

    void Visit(const qvvHelixToolTrace& trace) override
    {
        qvvCutInterpolation interpolation;
        // The chord limit is a tenth of the precision: 0.05 gives 0.005.
        interpolation.InitCirculatCut(0.0f, trace.GetStartFrame(), trace.GetEndFrame(),
                                      trace.GetCentre(), trace.GetNormal(),
                                      m_precision * kHelixChordShare, kHelixAngleStep);
        // Without an axis the steps are appended as they come, in the system of the trace's own
        // frames.
        AppendSteps(interpolation, nullptr);
    }

    void Visit(const qvvThreadToolTrace& trace) override
    {
        // Tested before the no-helix flag because both thread conversions divide by the pitch or a
        // quarter of it. Such a thread becomes one straight move.
        if (std::fabs(trace.GetPitch()) <= kTraceLengthTolerance)
            m_out.emplace_back(trace.GetStoredStartFrame(), trace.GetStoredEndFrame());
        else if (trace.IsNoHelix())
            ConvertTurningThread(trace);
        else
            ConvertHelicalThread(trace);
    }

    void Visit(const qvvRevolvedLinearToolTrace& trace) override
    {
        m_out.emplace_back(trace.GetStartFrame(), trace.GetEndFrame());
    }

    void Visit(const qvvGeneralLinearToolTrace& trace) override { m_out.push_back(trace); }

    void VisitUnknown(const qvvToolTrace&) override
    {
        // Leaves through Accept into ConvertTrace, which empties the output and throws it on.
        throw misc::qvException(0, "Unknown toolTrace in ConvertToGeneralLinearToolTrace!",
                                nullptr);
    }

private:
    // One trace per step; with an axis the steps are in the system whose
    // turning axis is x and are taken back to the machine frame.
    void AppendSteps(qvvCutInterpolation& interpolation,
                     const qvVeskanVerifier::TurningRotaryAxis* axis)
    {
        Frame from;
        Frame to;
        while (interpolation.GetNextStep(from, to))
        {
            qvvGeneralLinearToolTrace step(from, to);
            // Only the finished step is taken back; the interpolation goes on in the turned
            // system.
            if (axis)
                qvvTurningTransformations::Transform_From_TurningAxisIsX_System(step, *axis);
            m_out.push_back(step);
        }
    }

    // The tool plunges once per pitch, at the offset's place in the first
    // pitch and every pitch after it; each plunge is a trace that stays at
    // its frame.
    void ConvertTurningThread(const qvvThreadToolTrace& trace)
    {
        const Frame& start = trace.GetStoredStartFrame();
        const Frame& end = trace.GetStoredEndFrame();
        const double length = (end.m_position - start.m_position).Length();
        const double pitch = std::fabs(double(trace.GetPitch()));
        const double offset = trace.GetOffset();
        // Without length there is no line to divide into parts. One plunge remains if the offset
        // is zero too, otherwise none.
        if (length <= kTraceLengthTolerance)
        {
            if (std::fabs(offset) <= kTraceLengthTolerance)
                m_out.emplace_back(start, start);
            return;
        }
        // fmod first so that a large offset costs no long walk.
        double distance = std::fmod(offset, pitch);
        // fmod keeps the sign of the offset, so a negative one needs a pitch added. With pitch 2
        // and offset -5, fmod gives -1 and the first plunge lies at 1.
        while (distance < -kTraceLengthTolerance)
            distance += pitch;
        // A remainder just short of a full pitch is a rounded whole pitch and goes back to about
        // 0, or the plunge at the start would be lost.
        while (distance >= pitch - kTraceLengthTolerance)
            distance -= pitch;
        // With length 5, pitch 2 and a first distance of 1, the plunges lie at 1, 3 and 5. The
        // tolerance keeps the one at the very end when the sum is rounded slightly past it.
        for (; distance <= length + kTraceLengthTolerance; distance += pitch)
        {
            const float t = static_cast<float>(distance / length);
            const Frame point((1.0f - t) * start.m_position + t * end.m_position,
                              Quaternion::Slerp(start.m_orientation, end.m_orientation, t,
                                                MATH::kSlerpThreshold));
            m_out.emplace_back(point, point);
        }
    }

    // Quarter turns about the turning axis, each cut as an arc, then the arc
    // to the end.
    void ConvertHelicalThread(const qvvThreadToolTrace& trace)
    {
        // The frames were turned about the trace's own axis: the helix must
        // be built about the same one.
        const qvVeskanVerifier::TurningRotaryAxis axis = trace.GetTurningAxis();
        // The stored positions give the axial travel and the thread's length; the turned frames
        // below give the place around the axis and the orientation at both ends.
        const Point ps = qvvTurningTransformations::Transform_To_TurningAxisIsX_System(
            trace.GetStoredStartFrame().m_position, axis);
        const Point pe = qvvTurningTransformations::Transform_To_TurningAxisIsX_System(
            trace.GetStoredEndFrame().m_position, axis);
        const Frame startTurned = qvvTurningTransformations::Transform_To_TurningAxisIsX_System(
            trace.GetStartFrame(), axis);
        const Frame endTurned = qvvTurningTransformations::Transform_To_TurningAxisIsX_System(
            trace.GetEndFrame(), axis);

        // Turning about x does not change the distance from x, so the start radius can come from
        // the turned frame and the end radius from the stored one.
        const float r0 = std::hypot(startTurned.m_position.y, startTurned.m_position.z);
        const float r1 = std::hypot(pe.y, pe.z);
        // On the axis the arcs below refuse the path; the direction is then
        // never used.
        const float c = r0 > 0.0f ? startTurned.m_position.y / r0 : 1.0f;
        const float s = r0 > 0.0f ? startTurned.m_position.z / r0 : 0.0f;

        const bool forward = trace.GetPitch() >= 0.0f;
        // Unit directions in the y-z plane after 0, 1, 2 and 3 quarter turns from the start
        // direction (c, s). A start on +y gives (1, 0), (0, 1), (-1, 0), (0, -1) forward, and the
        // second and fourth swapped backward. Index i % 4 picks the end of quarter i.
        const float directions[4][2] = {{c, s},
                                        {forward ? -s : s, forward ? c : -c},
                                        {-c, -s},
                                        {forward ? s : -s, forward ? -c : c}};
        // The tool turns with its place on the helix. This rotation, the table above and the
        // normal below must agree in direction, or the arcs would run against their end frames.
        const Quaternion quarterTurn =
            Quaternion::FromAngleAxis(forward ? 90.0f : -90.0f, Point(1, 0, 0));
        const Point normal(forward ? 1.0f : -1.0f, 0.0f, 0.0f);
        const Point centre(0, 0, 0);

        // Path length per quarter turn. With pitch 2 and length 5.2 a quarter is 0.5, so 10 whole
        // quarters fit and 0.4 of one is left.
        const double quarter = std::fabs(double(trace.GetPitch())) / 4.0;
        // Measured between the points and not along x, so on a tapered thread the pitch counts
        // along the slant.
        const double length = (pe - ps).Length();
        const int64_t quarters = static_cast<int64_t>(std::floor(length / quarter));
        // Without a whole quarter the loop does not run and the length may be 0, so the division
        // is left out.
        const double axialAdvance = quarters > 0 ? (pe.x - ps.x) * quarter / length : 0.0;
        const double radialChange = quarters > 0 ? (r1 - r0) * quarter / length : 0.0;

        qvvCutInterpolation interpolation;
        Frame previous = startTurned;
        for (int64_t i = 1; i <= quarters; ++i)
        {
            const float* direction = directions[i % 4];
            // Radius and axial place are computed from the start for each i, so rounding does not
            // add up over a long thread.
            const float radius = static_cast<float>(r0 + i * radialChange);
            const Frame next(Point(static_cast<float>(ps.x + i * axialAdvance),
                                   radius * direction[0], radius * direction[1]),
                             quarterTurn * previous.m_orientation);
            // A full turn would end at the angle where it began and could not be told from no turn
            // by its frames; a quarter is unambiguous.
            interpolation.InitCirculatCut(0.0f, previous, next, centre, normal, 0.0f,
                                          kThreadAngleStep);
            AppendSteps(interpolation, &axis);
            previous = next;
        }
        // In the example above, 0.4 of a quarter gives about 0.63 rad.
        const double restAngle = (length / quarter - double(quarters)) * kHalfPi;
        // A rest this small, such as the 0 left by a whole number of quarters, is no usable arc
        // and becomes a straight move.
        if (restAngle < kThreadEndArcAngle)
        {
            qvvGeneralLinearToolTrace last(previous, endTurned);
            qvvTurningTransformations::Transform_From_TurningAxisIsX_System(last, axis);
            m_out.push_back(last);
            return;
        }
        // Ends at the trace's own end frame, not a computed one, so the path closes exactly.
        interpolation.InitCirculatCut(0.0f, previous, endTurned, centre, normal, 0.0f,
                                      kThreadAngleStep);
        AppendSteps(interpolation, &axis);
    }

    std::vector<qvvGeneralLinearToolTrace>& m_out;
    float m_precision;
};

} // namespace

void ConvertTrace(const qvvToolTrace& trace, std::vector<qvvGeneralLinearToolTrace>& out,
                  float precision, qvVeskanVerifier::TurningRotaryAxis)
{
    // The visitor only appends, so old contents must go first. The trace must not be an element of
    // `out`, as it is read after this.
    out.clear();
    Converter converter(out, precision);
    try
    {
        trace.Accept(converter);
    }
    catch (...)
    {
        // No half-converted path for a caller that goes on.
        out.clear();
        throw;
    }
}

bool IsHelixThreadCut(const qvvToolTrace& trace)
{
    ThreadChecker checker;
    trace.Accept(checker);
    return checker.m_result;
}

// The cross product grows with the lengths of a and b, so the tolerance is an angle measure only
// for unit vectors. Opposite vectors pass, and so does a zero vector.
bool AreParallel(const Point& a, const Point& b, float tolerance)
{
    const Point cross = a.Cross(b);
    return std::fabs(cross.x) <= tolerance && std::fabs(cross.y) <= tolerance &&
           std::fabs(cross.z) <= tolerance;
}

bool AreParallelSameDirection(const Point& a, const Point& b, float tolerance)
{
    // The strict comparison rejects opposite vectors and zero vectors, which AreParallel lets
    // through.
    return AreParallel(a, b, tolerance) && a.Dot(b) > 0.0f;
}

OrientationClass GetOrientationClass(const qvvRevolvedLinearToolTrace& trace)
{
    const auto vertical = [](const Point& axis)
    {
        return std::fabs(axis.x) <= kTraceAxisTolerance &&
               std::fabs(axis.y) <= kTraceAxisTolerance && axis.z > 0.0f;
    };
    OrientationClass result;
    // Tested apart from the constant orientation: with tolerance t, the axes (t, 0, 1) and (-t, 0,
    // 1) are both vertical, yet their cross product reaches 2t.
    result.m_vertical = vertical(trace.GetStartAxis()) && vertical(trace.GetEndAxis());
    result.m_constantOrientation =
        AreParallelSameDirection(trace.GetStartAxis(), trace.GetEndAxis(), kTraceAxisTolerance);
    result.m_changingOrientation = !result.m_constantOrientation;
    return result;
}

bool IsAxialMove(const qvvRevolvedLinearToolTrace& trace)
{
    if (!GetOrientationClass(trace).m_constantOrientation)
        return false;
    const Point cross = trace.GetStartAxis().Cross(trace.GetTranslation());
    // This is a squared length, so the tolerance bounds the square of the sideways travel: 0.1 off
    // a unit axis counts as 0.01. A trace without translation passes.
    return cross.Dot(cross) <= kTraceAxisTolerance;
}

bool IsAxialMoveTowardsTip(const qvvRevolvedLinearToolTrace& trace)
{
    // The tip lies against the tool axis, so the product is negative. A resting tool is excluded.
    return IsAxialMove(trace) && trace.GetTranslation().Dot(trace.GetStartAxis()) < 0.0f;
}

bool IsNotMovingTowardsTip(const qvvRevolvedLinearToolTrace& trace)
{
    // Not the negation of the function above: the orientation is not checked, and sideways or
    // resting moves count.
    return trace.GetTranslation().Dot(trace.GetStartAxis()) >= 0.0f;
}

bool StaysInAxisPlane(const qvvRevolvedLinearToolTrace& trace, float tolerance)
{
    // A turning axis has no single plane to stay in.
    if (GetOrientationClass(trace).m_changingOrientation)
        return false;
    const Point& axis = trace.GetStartAxis();
    // The scalar product with a unit axis is the height along it. For axis (0, 0, 1) and z values
    // 5 and 5.02 the difference is 0.02.
    return std::fabs(trace.GetStartPoint().Dot(axis) - trace.GetEndPoint().Dot(axis)) <= tolerance;
}

qvvRevolvedLinearToolTrace ToRevolvedTrace(const qvvGeneralLinearToolTrace& trace)
{
    const Frame start = trace.GetStartFrame();
    const Frame end = trace.GetEndFrame();
    // Only the direction of the frame's z survives; the turn about it is lost, so the frames
    // cannot be recovered from the result.
    const Point toolAxis(0, 0, 1);
    return qvvRevolvedLinearToolTrace(start.m_position, start.m_orientation.Rotate(toolAxis),
                                      end.m_position, end.m_orientation.Rotate(toolAxis));
}

qvvRevolvedLinearToolTrace ShiftZ(const qvvRevolvedLinearToolTrace& trace, float shift)
{
    // Added to the points only, since axes are directions and do not move.
    const Point lift(0, 0, shift);
    return qvvRevolvedLinearToolTrace(trace.GetStartPoint() + lift, trace.GetStartAxis(),
                                      trace.GetEndPoint() + lift, trace.GetEndAxis());
}

qvvGeneralLinearToolTrace ShiftZ(const qvvGeneralLinearToolTrace& trace, float shift)
{
    Frame start = trace.GetStartFrame();
    Frame end = trace.GetEndFrame();
    start.m_position.z += shift;
    end.m_position.z += shift;
    return qvvGeneralLinearToolTrace(start, end);
}

qvvRevolvedLinearToolTrace SwapToYZX(const qvvRevolvedLinearToolTrace& trace)
{
    // A cyclic exchange keeps the system right-handed, unlike swapping two axes. (1, 2, 3) becomes
    // (2, 3, 1).
    const auto swap = [](const Point& p) { return Point(p.y, p.z, p.x); };
    return qvvRevolvedLinearToolTrace(swap(trace.GetStartPoint()), swap(trace.GetStartAxis()),
                                      swap(trace.GetEndPoint()), swap(trace.GetEndAxis()));
}

qvvRevolvedLinearToolTrace SwapToZXY(const qvvRevolvedLinearToolTrace& trace)
{
    // Undoes SwapToYZX: (2, 3, 1) becomes (1, 2, 3) again.
    const auto swap = [](const Point& p) { return Point(p.z, p.x, p.y); };
    return qvvRevolvedLinearToolTrace(swap(trace.GetStartPoint()), swap(trace.GetStartAxis()),
                                      swap(trace.GetEndPoint()), swap(trace.GetEndAxis()));
}

} // namespace ToolTraceUtil
} // namespace Verifier
