/*
 * Tests a whole torus, lying around the axis of its pose, for contact with points and triangles.
 * Dimensions, pose and motion all live in m_record, which SetMotion and SetPosition feed and the
 * accessors read back. The point and triangle checks first ask the record whether the torus moves,
 * because a resting one is tested against its placement, while a moving one goes through a base
 * plane rejection and then ProfileCollision.
 */
#include "verifier/collision/qvCollKindChecks.h"
#include "verifier/collision/qvCollKinds.h"

#include <cmath>

namespace cc
{

qvCollTorus::qvCollTorus(const double& offset, const double& outerRadius, const double& tubeRadius,
                         const qvTolerance& tolerance)
    : m_record(&offset, &outerRadius, &tubeRadius, &tolerance)
{
}

qvCollTorus::qvCollTorus(const qvCollTorus& other)
    : qvCollPrimitiveGeo(other), m_record(other.m_record)
{
}

qvCollTorus::~qvCollTorus() = default;

void qvCollTorus::Accept(qvCollPrimitiveGeoConstVisitor& visitor) const
{
    visitor.Visit(*this);
}

void qvCollTorus::Accept(qvCollPrimitiveGeoVisitor& visitor)
{
    visitor.Visit(*this);
}

// The torus is never split: its envelope check follows the turning axis.
void qvCollTorus::SetMotion(const qvCollMotion& motion)
{
    m_record.SetMove(&motion);
}

void qvCollTorus::SetPosition(const qvCollPose& pose)
{
    m_record.SetPlacement(&pose);
}

qvCollTorus* qvCollTorus::Clone() const
{
    return new qvCollTorus(*this);
}

// The distance from the origin of the axis heights to a corner at the top height and the outer
// radius. Offset 4, tube radius 2 and outer radius 6 give a top of 8 and a bound of sqrt(64 + 36)
// = 10.
double qvCollTorus::GetBoundingRadius() const
{
    const double top = GetTop();
    const double outer = GetOuterRadius();
    return std::sqrt(top * top + outer * outer);
}

double qvCollTorus::GetBottom() const
{
    return GetOffset();
}

double qvCollTorus::GetTop() const
{
    return GetOffset() + 2.0 * GetTubeRadius();
}

const qvCollMotion& qvCollTorus::GetMotion() const
{
    return m_record.GetMove();
}

const qvCollPose& qvCollTorus::GetPosition() const
{
    return m_record.GetPlacement();
}

bool qvCollTorus::IsMoving() const
{
    return m_record.IsMoving();
}

const qvCheckTolerance& qvCollTorus::GetCheckTolerance() const
{
    return m_record.GetStepSize();
}

const qvTolerance& qvCollTorus::GetTolerance() const
{
    return m_record.GetTolerance();
}

double qvCollTorus::GetOffset() const
{
    return m_record.GetBaseHeight();
}

double qvCollTorus::GetOuterRadius() const
{
    // The record keeps the radius of the circle of tube centres, so the tube radius is added back:
    // 4 + 2 = 6.
    return m_record.GetRingRadius() + m_record.GetTubeRadius();
}

double qvCollTorus::GetTubeRadius() const
{
    return m_record.GetTubeRadius();
}

qvCheckRes qvCollTorus::CheckPoint(const cadcam::qvTPoint3d<double>& point) const
{
    if (!m_record.IsMoving())
    {
        const qvCollPose& pose = m_record.GetPlacement();
        double centre[3];
        // The tube centres lie one tube radius above the bottom, halfway to the top.
        for (int i = 0; i < 3; ++i)
            centre[i] = pose.m_point[i] + (GetOffset() + GetTubeRadius()) * pose.m_direction[i];
        double x[3];
        ToArray(point, x);
        // At rest the answer cannot change during the move, so it is given for the whole span 0 to
        // 1.
        return qvCheckRes(m_record.ContainsPoint(centre, pose.m_direction, x), 0.0, 1.0);
    }
    // The plane test comes first, so a rejected point costs no simplex allocation.
    if (IsBehindBasePlane(point, GetOffset(), m_record.GetMove()))
        return qvCheckRes::NoContact();
    const std::unique_ptr<prof::Simplex> simplex = MakePointSimplex(point);
    return ProfileCollision(m_record.GetMotion(), m_record.GetPiece(), *simplex);
}

qvCheckRes qvCollTorus::CheckLine(const qvCollLine& /*line*/) const
{
    ThrowLineCheckMissing("qvCollTorus");
}

qvCheckRes qvCollTorus::CheckTriangle(const qvCollTriangle& triangle) const
{
    if (!m_record.IsMoving())
    {
        if (IsTriangleOutsideBand(triangle, GetTubeRadius(), GetOffset(), m_record.GetPlacement()))
            return qvCheckRes::NoContact();
        const std::unique_ptr<prof::Simplex> simplex = MakeTriangleSimplex(triangle);
        return StaticDistanceCheck(m_record.GetPose(), m_record.GetPiece(), *simplex);
    }
    if (IsTriangleBehindBasePlane(triangle, GetOffset(), m_record.GetMove()))
        return qvCheckRes::NoContact();
    const std::unique_ptr<prof::Simplex> simplex = MakeTriangleSimplex(triangle);
    return ProfileCollision(m_record.GetMotion(), m_record.GetPiece(), *simplex);
}

} // namespace cc
