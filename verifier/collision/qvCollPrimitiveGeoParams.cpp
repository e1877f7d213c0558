#include "verifier/collision/qvCollPrimitiveGeoParams.h"

#include "foundation/misc/qvException.h"
#include "verifier/collision/profVector.h"
#include "verifier/collision/qvCollCoreBasics.h"

#include <cmath>

namespace cc
{

namespace
{

constexpr int kMaxSplitCount = 150;
constexpr double kSplitTolerance = 1e-12;
constexpr double kStandstillAngle = 1e-6;

qvCollMotion DefaultMotion()
{
    const double start[3] = {0.0, 0.0, 0.0};
    const double end[3] = {10.0, 0.0, 0.0};
    const double direction[3] = {1.0, 0.0, 0.0};
    return qvCollMotion(start, end, direction);
}

// The sagitta of the lever over the turn from u to v.
double Sagitta(double lever, const double u[3], const double v[3])
{
    double d[3];
    prof::Combine(1.0, v, -1.0, u, d);
    // The cosine of half the angle between u and v.
    const double c = std::sqrt(prof::Dot(d, d) / 4.0 + 1.0 + prof::Dot(d, u));
    return std::abs((1.0 - c) * lever);
}

} // namespace

qvCollPrimitiveGeoParams::qvCollPrimitiveGeoParams(double lever1, double lever2,
                                                   const qvTolerance& tolerance)
    : m_lever1(lever1), m_lever2(lever2), m_split(false), m_moving(false), m_tolerance(tolerance),
      m_checkTolerance(tolerance), m_motion(DefaultMotion())
{
    ApplyMotion(DefaultMotion());
    m_moving = false;
}

qvCollPrimitiveGeoParams::qvCollPrimitiveGeoParams(const qvCollPrimitiveGeoParams& other)
    : m_lever1(other.m_lever1), m_lever2(other.m_lever2), m_subMotions(other.m_subMotions),
      m_split(other.m_split), m_moving(false), m_tolerance(other.m_tolerance),
      m_checkTolerance(other.m_checkTolerance), m_motion(other.m_motion), m_pose(other.m_pose)
{
    ApplyMotion(other.m_motion);
    m_moving = other.m_moving;
    // The source's pose stays, even where its motion was a standstill.
    m_pose = other.m_pose;
}

qvCollPrimitiveGeoParams::~qvCollPrimitiveGeoParams() = default;

void qvCollPrimitiveGeoParams::SetPosition(const qvCollPose& pose)
{
    m_moving = false;
    m_pose = pose;
}

void qvCollPrimitiveGeoParams::SetMotion(const qvCollMotion& motion)
{
    ApplyMotion(motion);
}

void qvCollPrimitiveGeoParams::ApplyMotion(const qvCollMotion& motion)
{
    const qvCollPose start = motion.PoseAt(0.0);
    const qvCollPose end = motion.PoseAt(1.0);
    if (IsStaticMotion(m_checkTolerance.GetDistanceTolerance(2), kStandstillAngle, start, end))
    {
        SetPosition(start);
        return;
    }
    // Counted before anything changes, so that a refused motion leaves the
    // object as it was.
    const int n = SplitCount(GetLever(), motion, m_tolerance.GetValue() / 4.0);
    qvDynamicPosVector pieces;
    if (n > 1)
        pieces.Subdivide(motion, n);
    m_motion = motion;
    m_moving = true;
    m_split = n > 1;
    if (m_split)
        m_subMotions = pieces;
}

void qvCollPrimitiveGeoParams::UpdatePreCalc() {}

void qvCollPrimitiveGeoParams::UpdateStatic() {}

int qvCollPrimitiveGeoParams::SplitCount(double lever, const qvCollMotion& motion, double e)
{
    for (int i = 1; i <= kMaxSplitCount; ++i)
    {
        // The pieces turn fastest in the middle of the move: test the piece
        // around t = 1/2, not the first one.
        const double from = 0.5 - 0.5 / i;
        const double to = 0.5 + 0.5 / i;
        double u[3];
        double v[3];
        InterpolateDirection(motion, from, u);
        InterpolateDirection(motion, to, v);
        if (e + kSplitTolerance >= Sagitta(lever, u, v))
            return i;
    }
    throw misc::qvException(COLLCORE_SPLIT_OVERFLOW, "split no overflow", nullptr);
}

} // namespace cc
