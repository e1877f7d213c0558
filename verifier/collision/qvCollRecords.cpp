/*
 * Prepares the poses, moves and tolerances of tool pieces for collision checks. A qvCollMotion
 * goes through SetFromMotion into the qvPreCalcValues family, which shifts both ends by the offset
 * along their axes and stores the differences, so that base and top points become linear functions
 * of t in [0, 1]. The qvStatic records do the same placement for a single qvCollPose, while
 * qvDynamicPosVector cuts a move into shorter ones that it owns. Derived fields are not recomputed
 * on access: after a size or an end pose changes, Set, SetFromMotion, Reset or Place has to run
 * again.
 */
#include "verifier/collision/qvCollRecords.h"

#include "foundation/geometry/SquareEquation.h"
#include "foundation/misc/qvcadcamException.h"
#include "verifier/collision/profVector.h"

#include <algorithm>
#include <cmath>

namespace cc
{

namespace
{

// Inch tools count 25 to the millimetre here, not 25.4.
constexpr double kInchUnitsFactor = 25.0;
constexpr double kLargestCheckDistance = 0.01 / 4.0;
constexpr double kQuickTestTolerance = 1e-12;

void Copy3(const double from[3], double to[3])
{
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

// Rejects only a length of exactly zero; a tiny vector is still scaled up to length 1.
void UnitOrThrow(const double v[3], double out[3])
{
    const double length = prof::Length(v);
    if (length == 0.0)
        throw qvcadcamException(qvcadcamException::NULL_VECTOR_NORMALIZE);
    for (int i = 0; i < 3; ++i)
        out[i] = v[i] / length;
}

} // namespace

qvCollPose::qvCollPose(const double point[3], const double direction[3])
{
    SetPointAndUnitDirection(point, direction);
}

void qvCollPose::SetPointAndUnitDirection(const double point[3], const double direction[3])
{
    Copy3(point, m_point);
    UnitOrThrow(direction, m_direction);
}

// Directions are stored as given, not normalised as in qvCollPose, so the caller has to supply
// unit vectors where later steps count on them.
qvCollMotion::qvCollMotion(const double startPoint[3], const double endPoint[3],
                           const double startDirection[3], const double endDirection[3])
{
    Copy3(startPoint, m_startPoint);
    Copy3(endPoint, m_endPoint);
    Copy3(startDirection, m_startDirection);
    Copy3(endDirection, m_endDirection);
}

qvCollMotion::qvCollMotion(const double startPoint[3], const double endPoint[3],
                           const double direction[3])
    : qvCollMotion(startPoint, endPoint, direction, direction)
{
}

qvCollPose qvCollMotion::PoseAt(double t) const
{
    qvCollPose pose;
    for (int i = 0; i < 3; ++i)
        pose.m_point[i] = m_startPoint[i] + t * (m_endPoint[i] - m_startPoint[i]);
    InterpolateDirection(*this, t, pose.m_direction);
    return pose;
}

// Blends linearly and then normalises, so the axis does not turn at a constant rate. Opposite
// directions cancel half way: (0, 0, 1) and (0, 0, -1) give a zero vector at t = 0.5, and the call
// throws.
void InterpolateDirection(const qvCollMotion& motion, double t, double direction[3])
{
    double v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = motion.m_startDirection[i] +
               t * (motion.m_endDirection[i] - motion.m_startDirection[i]);
    UnitOrThrow(v, direction);
}

// Works on squares to avoid a root and an arc cosine. For unit directions 1 - cosine^2 is the
// squared sine of the angle between the axes, so angleLimit acts as a limit on the sine.
bool IsStaticMotion(double distanceLimit, double angleLimit, const qvCollPose& X,
                    const qvCollPose& Y)
{
    double d[3];
    prof::Combine(1.0, X.m_point, -1.0, Y.m_point, d);
    const double cosine = prof::Dot(X.m_direction, Y.m_direction);
    return prof::Dot(d, d) < distanceLimit * distanceLimit &&
           1.0 - cosine * cosine < angleLimit * angleLimit;
}

qvCheckTolerance::qvCheckTolerance(const qvTolerance& tolerance)
    : m_tolerance(tolerance.GetValue()), m_length(1.0)
{
    m_unitsFactor =
        tolerance.GetUnits() == measures::qvUnitsFactory::METRIC ? 1.0 : kInchUnitsFactor;
    m_maxCheckDistance = kLargestCheckDistance / m_unitsFactor;
    // A metric tolerance of 0.004 gives 0.001; one of 0.1 would give 0.025 and is capped at
    // 0.0025. In inch units the cap is 0.0001.
    m_checkDistance = std::min(m_tolerance / 4.0, m_maxCheckDistance);
    m_relativeCheckDistance = m_checkDistance;
}

// Divides the unchanged m_checkDistance, so repeated calls do not compound: a length of 10 and
// then 20 gives m_checkDistance / 20.
void qvCheckTolerance::SetLength(double x)
{
    m_length = x;
    if (x > 1.0)
        m_relativeCheckDistance = m_checkDistance / x;
}

double qvCheckTolerance::GetDistanceTolerance(int k) const
{
    // 4^|k| by repeated squaring.
    double power = 1.0;
    double base = 4.0;
    for (unsigned int e = static_cast<unsigned int>(k < 0 ? -k : k); e != 0; e >>= 1)
    {
        // Each set bit of the exponent multiplies in the matching square. For k = 5 (binary 101)
        // that is 4 * 256 = 1024, so the result is m_checkDistance / 1024.
        if (e & 1u)
            power *= base;
        base *= base;
    }
    return k >= 0 ? m_checkDistance / power : m_checkDistance * power;
}

// Starts as a unit move along x with a fixed z axis, with the differences already consistent. The
// relative distance is read from the parameter because m_checkTolerance is declared later and so
// is not yet initialised at that point.
qvPreCalcValues::qvPreCalcValues(const qvCheckTolerance& checkTolerance)
    : m_B0{0.0, 0.0, 0.0}, m_B1{1.0, 0.0, 0.0}, m_D0{0.0, 0.0, 1.0}, m_D1{0.0, 0.0, 1.0},
      m_deltaB{1.0, 0.0, 0.0}, m_deltaD{0.0, 0.0, 0.0}, m_deltaDSquared(0.0), m_twiceD0DeltaD(0.0),
      m_relativeCheckDistance(checkTolerance.GetRelativeCheckDistance()),
      m_checkTolerance(checkTolerance)
{
}

qvPreCalcValues::~qvPreCalcValues() = default;

void qvPreCalcValues::Set(double offset, const double P0[3], const double P1[3], const double D0[3],
                          const double D1[3])
{
    prof::Combine(1.0, P0, offset, D0, m_B0);
    prof::Combine(1.0, P1, offset, D1, m_B1);
    Copy3(D0, m_D0);
    Copy3(D1, m_D1);
    prof::Combine(1.0, m_B1, -1.0, m_B0, m_deltaB);
    prof::Combine(1.0, m_D1, -1.0, m_D0, m_deltaD);
    m_deltaDSquared = prof::Dot(m_deltaD, m_deltaD);
    // Together with m_deltaDSquared this gives the squared length of D0 + t deltaD as |D0|^2 + t *
    // m_twiceD0DeltaD + t^2 * m_deltaDSquared. Turning from z to x yields 1 - 2 t + 2 t^2, which
    // is 0.5 half way: the blended axis is shorter than 1 between the ends.
    m_twiceD0DeltaD = 2.0 * prof::Dot(m_D0, m_deltaD);
    // The length is the travel of the shifted base point, which differs from that of P0 to P1 when
    // the axis turns. It must be set before the relative distance is read back.
    m_checkTolerance.SetLength(prof::Length(m_deltaB));
    m_relativeCheckDistance = m_checkTolerance.GetRelativeCheckDistance();
}

void qvPreCalcValues::SetFromMotion(const qvCollMotion& motion, double offset)
{
    // The qualified name bypasses virtual dispatch, so only the base fields are filled here.
    // Derived classes refresh their own fields after this call returns.
    qvPreCalcValues::Set(offset, motion.m_startPoint, motion.m_endPoint, motion.m_startDirection,
                         motion.m_endDirection);
}

// Examines the sign of f(t) = (X - B(t)).(D0 + t deltaD) = g t^2 + l t + m on [0, 1]; the blended
// axis needs no normalising because only the sign matters. With deltaB = (-1, 0, 0), an axis
// turning from z to x and w = (-0.25, 0, -0.25), f is t^2 - 0.25. The point starts behind the
// plane but meets it at t = 0.5, so the result is false.
bool qvPreCalcValues::IsBehindBasePlane(const double X[3]) const
{
    double w[3];
    prof::Combine(1.0, X, -1.0, m_B0, w);
    const double g = -prof::Dot(m_deltaB, m_deltaD);
    const double l = prof::Dot(w, m_deltaD) - prof::Dot(m_D0, m_deltaB);
    const double m = prof::Dot(w, m_D0);
    if (m > kQuickTestTolerance)
        return false;
    double smaller = 0.0;
    double larger = 0.0;
    // The start value is already known not to be positive, so without roots the point is taken to
    // stay behind.
    if (!SolveSquareEquationSorted(g, l, m, smaller, larger))
        return true;
    const double upper = 1.0 - kQuickTestTolerance;
    // A root strictly inside the move, even a mere touch, ends the test with false. Roots within
    // the tolerance of 0 or 1 are ignored here, and the value at t = 1 decides instead.
    if ((smaller > kQuickTestTolerance && smaller < upper) ||
        (larger > kQuickTestTolerance && larger < upper))
        return false;
    return g + l + m <= kQuickTestTolerance;
}

qvPreCalcCylinder::qvPreCalcCylinder(double radius, double height,
                                     const qvCheckTolerance& checkTolerance)
    : qvPreCalcValues(checkTolerance), m_radius(radius), m_height(height),
      m_radiusSquared(radius * radius)
{
    // The base constructor has set up its default move; the top points have no initialisers and
    // get their first values here.
    UpdateTop();
}

void qvPreCalcCylinder::UpdateTop()
{
    prof::Combine(1.0, m_B0, m_height, m_D0, m_T0);
    prof::Combine(1.0, m_B1, m_height, m_D1, m_T1);
    prof::Combine(1.0, m_T1, -1.0, m_T0, m_deltaT);
}

void qvPreCalcCylinder::Set(double offset, const double P0[3], const double P1[3],
                            const double D0[3], const double D1[3])
{
    qvPreCalcValues::Set(offset, P0, P1, D0, D1);
    UpdateTop();
}

void qvPreCalcCylinder::SetFromMotion(const qvCollMotion& motion, double offset)
{
    qvPreCalcValues::SetFromMotion(motion, offset);
    // The base version does not reach the override of Set, so without this call the top points
    // would still belong to the previous move.
    UpdateTop();
}

void qvPreCalcCylinder::Reset(double radius, double height, const qvCheckTolerance& checkTolerance,
                              const qvCollMotion& motion, double offset)
{
    // Has to come before SetFromMotion, which stores the length of the new move in this record;
    // copying it afterwards would lose that length. The sizes come first too, since UpdateTop
    // reads m_height.
    m_checkTolerance = checkTolerance;
    m_radius = radius;
    m_height = height;
    m_radiusSquared = radius * radius;
    SetFromMotion(motion, offset);
}

qvPreCalcSphere::qvPreCalcSphere(double radius, const qvCheckTolerance& checkTolerance)
    : qvPreCalcValues(checkTolerance), m_radius(radius), m_radiusSquared(radius * radius)
{
}

void qvPreCalcSphere::Reset(double radius, const qvCheckTolerance& checkTolerance,
                            const qvCollMotion& motion, double offset)
{
    // As for the cylinder, the tolerance is replaced first so that SetFromMotion can rescale it
    // for the new move.
    m_checkTolerance = checkTolerance;
    m_radius = radius;
    m_radiusSquared = radius * radius;
    SetFromMotion(motion, offset);
}

// The slope is the radius gained per unit of height, so height must not be zero. Radii 5 and 2
// over height 6 give -0.5, the opposite sign of m_radiusDecrease in qvStaticCone.
qvPreCalcCone::qvPreCalcCone(double bottomRadius, double topRadius, double height,
                             const qvCheckTolerance& checkTolerance)
    : qvPreCalcValues(checkTolerance), m_bottomRadius(bottomRadius), m_topRadius(topRadius),
      m_slope((topRadius - bottomRadius) / height), m_height(height)
{
    UpdateTopAndMotion();
}

// Copies the prof::Bewegung itself, so that each cone owns its own. m_motion can be dereferenced
// because the constructors and updates always fill it, and the declared copy operations suppress
// implicit moves that could leave it empty.
qvPreCalcCone::qvPreCalcCone(const qvPreCalcCone& other)
    : qvPreCalcValues(other), m_bottomRadius(other.m_bottomRadius), m_topRadius(other.m_topRadius),
      m_slope(other.m_slope),
      m_height(other.m_height), m_T0{other.m_T0[0], other.m_T0[1], other.m_T0[2]},
      m_T1{other.m_T1[0], other.m_T1[1], other.m_T1[2]}, m_deltaT{other.m_deltaT[0],
                                                                  other.m_deltaT[1],
                                                                  other.m_deltaT[2]},
      m_motion(std::make_unique<prof::Bewegung>(*other.m_motion))
{
}

qvPreCalcCone& qvPreCalcCone::operator=(const qvPreCalcCone& other)
{
    if (this != &other)
    {
        qvPreCalcValues::operator=(other);
        m_bottomRadius = other.m_bottomRadius;
        m_topRadius = other.m_topRadius;
        m_slope = other.m_slope;
        m_height = other.m_height;
        Copy3(other.m_T0, m_T0);
        Copy3(other.m_T1, m_T1);
        Copy3(other.m_deltaT, m_deltaT);
        m_motion = std::make_unique<prof::Bewegung>(*other.m_motion);
    }
    return *this;
}

qvPreCalcCone::~qvPreCalcCone() = default;

void qvPreCalcCone::UpdateTopAndMotion()
{
    prof::Combine(1.0, m_B0, m_height, m_D0, m_T0);
    prof::Combine(1.0, m_B1, m_height, m_D1, m_T1);
    prof::Combine(1.0, m_T1, -1.0, m_T0, m_deltaT);
    // Replaces the object, so a reference obtained earlier from GetMotion is no longer valid after
    // Set, SetFromMotion or Reset.
    m_motion = std::make_unique<prof::Bewegung>(m_B0, m_D0, m_B1, m_D1);
}

void qvPreCalcCone::Set(double offset, const double P0[3], const double P1[3], const double D0[3],
                        const double D1[3])
{
    qvPreCalcValues::Set(offset, P0, P1, D0, D1);
    UpdateTopAndMotion();
}

void qvPreCalcCone::SetFromMotion(const qvCollMotion& motion, double offset)
{
    qvPreCalcValues::SetFromMotion(motion, offset);
    UpdateTopAndMotion();
}

void qvPreCalcCone::Reset(double bottomRadius, double topRadius, double height,
                          const qvCheckTolerance& checkTolerance, const qvCollMotion& motion,
                          double offset)
{
    m_checkTolerance = checkTolerance;
    m_bottomRadius = bottomRadius;
    m_topRadius = topRadius;
    m_height = height;
    m_slope = (topRadius - bottomRadius) / height;
    SetFromMotion(motion, offset);
}

qvStaticCylinder::qvStaticCylinder(double radius, double height)
    : m_baseCentre{0.0, 0.0, 0.0}, m_topCentre{0.0, 0.0, height}, m_radius(radius),
      m_height(height), m_axis{0.0, 0.0, 1.0}
{
}

void qvStaticCylinder::Place(const qvCollPose& pose, double offset)
{
    prof::Combine(1.0, pose.m_point, offset, pose.m_direction, m_baseCentre);
    // The top lies exactly m_height from the base only for a unit direction, which qvCollPose
    // produces when it is given one through its constructor or setter.
    prof::Combine(1.0, pose.m_point, m_height + offset, pose.m_direction, m_topCentre);
    Copy3(pose.m_direction, m_axis);
}

qvStaticSphere::qvStaticSphere(double radius) : m_radius(radius), m_centre{0.0, 0.0, radius} {}

void qvStaticSphere::Place(const qvCollPose& pose, double offset)
{
    // Puts the lowest point of the ball, not its centre, at the offset: offset 1 and radius 3
    // place the centre at 4, and the ball spans 1 to 7 along the axis.
    prof::Combine(1.0, pose.m_point, offset + m_radius, pose.m_direction, m_centre);
}

qvStaticCone::qvStaticCone(double bottomRadius, double topRadius, double height)
    : m_bottomDiameter(2.0 * bottomRadius), m_topDiameter(2.0 * topRadius),
      m_height(height), m_baseCentre{0.0, 0.0, 0.0}, m_topCentre{0.0, 0.0, height}, m_axis{0.0, 0.0,
                                                                                           1.0},
      m_radiusDecrease((2.0 * bottomRadius - 2.0 * topRadius) / (2.0 * height))
{
    // Done in the body because m_placement is declared first and is constructed before the centre
    // and axis have values.
    m_placement.SetPose(m_baseCentre, m_axis);
}

void qvStaticCone::Place(const qvCollPose& pose, double offset)
{
    prof::Combine(1.0, pose.m_point, offset, pose.m_direction, m_baseCentre);
    prof::Combine(1.0, pose.m_point, m_height + offset, pose.m_direction, m_topCentre);
    Copy3(pose.m_direction, m_axis);
    m_placement.SetPose(m_baseCentre, m_axis);
}

qvDynamicPosVector::qvDynamicPosVector(const qvDynamicPosVector& other)
{
    *this = other;
}

qvDynamicPosVector& qvDynamicPosVector::operator=(const qvDynamicPosVector& other)
{
    if (this != &other)
    {
        // Builds the copies aside and swaps them in at the end, so an exception while copying
        // leaves the old segments in place.
        std::vector<std::unique_ptr<qvCollMotion>> copy;
        copy.reserve(other.m_segments.size());
        for (const auto& segment : other.m_segments)
            copy.push_back(std::make_unique<qvCollMotion>(*segment));
        m_segments.swap(copy);
    }
    return *this;
}

qvDynamicPosVector::~qvDynamicPosVector() = default;

const qvCollMotion* qvDynamicPosVector::At(int i) const
{
    if (i < 0 || i >= Count())
        return nullptr;
    // The vector keeps ownership. Adding segments does not move the heap objects, so the pointer
    // stays valid until Clear, an assignment or destruction.
    return m_segments[static_cast<size_t>(i)].get();
}

void qvDynamicPosVector::Clear()
{
    m_segments.clear();
}

void qvDynamicPosVector::AddSegment(const double P0[3], const double P1[3], const double D0[3],
                                    const double D1[3])
{
    m_segments.push_back(std::make_unique<qvCollMotion>(P0, P1, D0, D1));
}

// Existing segments are kept, so call Clear first for a fresh split. If InterpolateDirection
// throws part way, the pieces appended so far remain; opposite axes with n = 2 do this at t = 0.5.
void qvDynamicPosVector::Subdivide(const qvCollMotion& motion, int n)
{
    if (n < 1)
        return;
    double previousPoint[3];
    double previousDirection[3];
    Copy3(motion.m_startPoint, previousPoint);
    Copy3(motion.m_startDirection, previousDirection);
    for (int k = 1; k <= n; ++k)
    {
        // k/n rather than a running sum, so that the last piece ends at 1.
        const double t = k == n ? 1.0 : static_cast<double>(k) / n;
        double point[3];
        double direction[3];
        // The last point is copied because start + 1 * (end - start) can differ from the end by
        // rounding.
        for (int i = 0; i < 3; ++i)
            point[i] = k == n ? motion.m_endPoint[i]
                              : motion.m_startPoint[i] +
                                    t * (motion.m_endPoint[i] - motion.m_startPoint[i]);
        InterpolateDirection(motion, t, direction);
        AddSegment(previousPoint, point, previousDirection, direction);
        // The next piece starts from the very values this one ended with, so neighbouring pieces
        // join without a gap.
        Copy3(point, previousPoint);
        Copy3(direction, previousDirection);
    }
}

} // namespace cc
