/*
 * Checks points and triangles against a barrel-shaped primitive by way of its profile. A resting
 * barrel passes its placement and profile to StaticDistanceCheck, a moving one passes its profile
 * motion to ProfileCollision, both with the point or triangle converted to a simplex. Triangles go
 * through a rejection test first, chosen by the same moving or resting state, so a rejected one
 * costs no simplex. Line checks throw.
 */
#include "verifier/collision/qvCollKindChecks.h"
#include "verifier/collision/qvCollKinds.h"

#include <cmath>

namespace cc
{

// The five dimensions are all doubles, so a swapped pair still compiles. The offset comes last
// here, while the cone and the cylinder take it first.
qvCollBarrel::qvCollBarrel(const double& height, const double& topRadius, const double& bulgeRadius,
                           const double& centreDistance, const double& offset,
                           const qvTolerance& tolerance)
    : qvCollParamsPrimitive(height, topRadius, bulgeRadius, centreDistance, offset, tolerance)
{
}

qvCollBarrel::qvCollBarrel(const qvCollBarrel& other) : qvCollParamsPrimitive(other) {}

qvCollBarrel::~qvCollBarrel() = default;

void qvCollBarrel::Accept(qvCollPrimitiveGeoConstVisitor& visitor) const
{
    visitor.Visit(*this);
}

void qvCollBarrel::Accept(qvCollPrimitiveGeoVisitor& visitor)
{
    visitor.Visit(*this);
}

// The copy is allocated with new and the caller owns it.
qvCollBarrel* qvCollBarrel::Clone() const
{
    return new qvCollBarrel(*this);
}

// Distance from the local origin to a circle of the bulge radius at the height of the top: offset
// 1, height 3 and bulge radius 3 give 5. The top radius does not enter.
double qvCollBarrel::GetBoundingRadius() const
{
    const double top = GetTop();
    return std::sqrt(top * top + GetBulgeRadius() * GetBulgeRadius());
}

double qvCollBarrel::GetBottom() const
{
    return GetOffset();
}

double qvCollBarrel::GetTop() const
{
    return GetOffset() + GetHeight();
}

double qvCollBarrel::GetHeight() const
{
    return m_params.GetHeight();
}

double qvCollBarrel::GetTopRadius() const
{
    return m_params.GetTopRadius();
}

double qvCollBarrel::GetBulgeRadius() const
{
    return m_params.GetBulgeRadius();
}

double qvCollBarrel::GetCentreDistance() const
{
    return m_params.GetCentreDistance();
}

double qvCollBarrel::GetOffset() const
{
    return m_params.GetOffset();
}

qvCheckRes qvCollBarrel::CheckPoint(const cadcam::qvTPoint3d<double>& point) const
{
    const std::unique_ptr<prof::Simplex> simplex = MakePointSimplex(point);
    if (!m_params.IsMoving())
        return StaticDistanceCheck(m_params.GetPlacement(), m_params.GetProfile(), *simplex);
    return ProfileCollision(m_params.GetProfileMotion(), m_params.GetProfile(), *simplex);
}

qvCheckRes qvCollBarrel::CheckLine(const qvCollLine& /*line*/) const
{
    ThrowLineCheckMissing("qvCollBarrel");
}

qvCheckRes qvCollBarrel::CheckTriangle(const qvCollTriangle& triangle) const
{
    if (!m_params.IsMoving())
    {
        if (IsTriangleOutsideBand(triangle, GetHeight() / 2.0, GetOffset(), GetPosition()))
            return qvCheckRes::NoContact();
        const std::unique_ptr<prof::Simplex> simplex = MakeTriangleSimplex(triangle);
        return StaticDistanceCheck(m_params.GetPlacement(), m_params.GetProfile(), *simplex);
    }
    if (IsTriangleBehindBasePlane(triangle, GetOffset(), GetMotion()))
        return qvCheckRes::NoContact();
    const std::unique_ptr<prof::Simplex> simplex = MakeTriangleSimplex(triangle);
    return ProfileCollision(m_params.GetProfileMotion(), m_params.GetProfile(), *simplex);
}

} // namespace cc
