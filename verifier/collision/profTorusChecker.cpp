/*
 * Holds a filled torus together with a pose at rest or a motion, for collision checks. The piece
 * is built once in its own frame; SetPlacement and SetMove then carry the base height into the
 * pose or motion and record which of the two is current. The state getters throw until one of them
 * has run, while ContainsPoint needs only its arguments and the two radii.
 */
#include "verifier/collision/profTorusChecker.h"

#include "verifier/collision/profExceptions.h"
#include "verifier/collision/profVector.h"

namespace prof
{

namespace
{

const double kOrigin[3] = {0.0, 0.0, 0.0};
const double kUp[3] = {0.0, 0.0, 1.0};
const char* const kTorusNotPlaced =
    "Torus used before its position or motion was set: call SetPosition or SetMotion first";

// The point moved along the unit axis.
void Along(const double point[3], double length, const double axis[3], double out[3])
{
    Combine(1.0, point, length, axis, out);
}

} // namespace

TorusChecker::TorusChecker(const double* baseHeight, const double* outerRadius,
                           const double* tubeRadius, const cc::qvTolerance* tolerance)
    : m_ringRadius(*outerRadius - *tubeRadius), m_tubeRadius(*tubeRadius),
      m_baseHeight(*baseHeight), m_tolerance(*tolerance), m_moving(true), m_stepSize(*tolerance),
      m_set(false)
{
    // Height 0 puts the underside of the tube at the piece's origin, so the ring centre lies one
    // tube radius above it; the base height enters only through pose and motion.
    m_piece.reset(new Torus(m_ringRadius, m_tubeRadius, 0.0));
    // Kept until the first move; refused by GetMotion until then.
    const double placeholderEnd[3] = {5.0, 0.0, 0.0};
    m_motion.reset(new Bewegung(kOrigin, kUp, placeholderEnd, kUp));
    m_pose.SetPose(kOrigin, kUp);
}

// The piece is rebuilt from the radii and the motion cloned, so the copy shares neither with the
// source.
TorusChecker::TorusChecker(const TorusChecker& other)
    : m_piece(new Torus(other.m_ringRadius, other.m_tubeRadius, 0.0)),
      m_motion(new Bewegung(*other.m_motion)), m_pose(other.m_pose),
      m_ringRadius(other.m_ringRadius), m_tubeRadius(other.m_tubeRadius),
      m_baseHeight(other.m_baseHeight), m_tolerance(other.m_tolerance),
      m_placement(other.m_placement), m_move(other.m_move), m_moving(other.m_moving),
      m_stepSize(other.m_stepSize), m_set(other.m_set)
{
}

TorusChecker::~TorusChecker() = default;

void TorusChecker::SetPlacement(const cc::qvCollPose* p)
{
    double tip[3];
    Along(p->m_point, m_baseHeight, p->m_direction, tip);
    Tippunkt pose;
    pose.SetPose(tip, p->m_direction);
    m_pose = pose;
    m_placement = *p;
    m_moving = false;
    m_set = true;
}

void TorusChecker::SetMove(const cc::qvCollMotion* move)
{
    double start[3];
    double end[3];
    Along(move->m_startPoint, m_baseHeight, move->m_startDirection, start);
    Along(move->m_endPoint, m_baseHeight, move->m_endDirection, end);
    // Each end is shifted along its own direction, since the axis may turn during the move.
    m_motion.reset(new Bewegung(start, move->m_startDirection, end, move->m_endDirection));
    m_move = *move;
    m_moving = true;
    m_set = true;
}

void TorusChecker::CheckSet() const
{
    if (!m_set)
        throw Tippunktfehler(kTorusNotPlaced);
}

bool TorusChecker::IsMoving() const
{
    CheckSet();
    return m_moving;
}

const Bewegung& TorusChecker::GetMotion() const
{
    CheckSet();
    return *m_motion;
}

const Tippunkt& TorusChecker::GetPose() const
{
    CheckSet();
    return m_pose;
}

bool TorusChecker::ContainsPoint(const double centre[3], const double unitAxis[3],
                                 const double X[3]) const
{
    const double R = m_ringRadius;
    const double r = m_tubeRadius;
    double v[3];
    Combine(1.0, X, -1.0, centre, v);
    double across[3];
    Cross(unitAxis, v, across);
    // With a unit axis the cross product's length is the distance from the axis.
    const double rho = Length(across);
    if (rho > R + r)
        return false;
    const double d = Dot(unitAxis, v);
    if (d > r || d < -r)
        return false;
    // Inside the ring radius the height test above suffices; beyond it the tube's circle decides.
    // With R = 3, r = 1, d = 0.8, rho = 3.5 passes (0.25 <= 0.36) and 3.7 fails (0.49).
    return rho <= R || (rho - R) * (rho - R) <= r * r - d * d;
}

} // namespace prof
