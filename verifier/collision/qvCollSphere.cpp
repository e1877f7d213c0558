/*
 * Answers contact queries for a spherical tool piece by routing each to the check that fits its
 * current state. A piece at rest uses the static sphere, a split move goes through its
 * sub-motions, and any other move takes a quick base-plane test before the full calculation.
 * Placement and sizes come from m_params, so they must be set before a query.
 */
#include "verifier/collision/qvCollKindChecks.h"
#include "verifier/collision/qvCollKinds.h"
#include "verifier/collision/qvCollSphereChecks.h"
#include "verifier/collision/qvCollSplitChecker.h"

namespace cc
{

qvCollSphere::qvCollSphere(const double& offset, const double& radius, const qvTolerance& tolerance)
    : qvCollParamsPrimitive(offset, radius, tolerance)
{
}

qvCollSphere::qvCollSphere(const qvCollSphere& other) : qvCollParamsPrimitive(other) {}

qvCollSphere::~qvCollSphere() = default;

void qvCollSphere::Accept(qvCollPrimitiveGeoConstVisitor& visitor) const
{
    visitor.Visit(*this);
}

void qvCollSphere::Accept(qvCollPrimitiveGeoVisitor& visitor)
{
    visitor.Visit(*this);
}

qvCollSphere* qvCollSphere::Clone() const
{
    return new qvCollSphere(*this);
}

double qvCollSphere::GetBoundingRadius() const
{
    // The farthest point along the axis from the tip: offset 1 and radius 3 give 7.
    return GetTop();
}

double qvCollSphere::GetBottom() const
{
    return GetOffset();
}

double qvCollSphere::GetTop() const
{
    return GetOffset() + 2.0 * GetRadius();
}

double qvCollSphere::GetOffset() const
{
    return m_params.GetOffset();
}

double qvCollSphere::GetRadius() const
{
    return m_params.GetRadius();
}

qvCheckRes qvCollSphere::CheckPoint(const cadcam::qvTPoint3d<double>& point) const
{
    // A static answer has no contact times of its own, so it carries the whole interval 0 to 1.
    if (!m_params.IsMoving())
        return qvCheckRes(IsPointInSphere(m_params.GetStatic(), point), 0.0, 1.0);
    if (m_params.IsSplit())
        return qvCollSplitChecker(m_params.GetSubMotions()).CheckPoint(*this, point);
    if (IsBehindBasePlane(m_params.GetPreCalc(), point))
        return qvCheckRes::NoContact();
    return CheckMovingPoint(m_params.GetPreCalc(), point);
}

qvCheckRes qvCollSphere::CheckLine(const qvCollLine& /*line*/) const
{
    ThrowLineCheckMissing("qvCollSphere");
}

qvCheckRes qvCollSphere::CheckTriangle(const qvCollTriangle& triangle) const
{
    if (!m_params.IsMoving())
        return CheckStaticTriangle(m_params.GetStatic(), triangle);
    // Tested before GetPreCalc is used, since a split move is checked piece by piece with this
    // sphere passed along.
    if (m_params.IsSplit())
        return qvCollSplitChecker(m_params.GetSubMotions()).CheckTriangle(*this, triangle);
    const qvPreCalcSphere& values = m_params.GetPreCalc();
    if (IsTriangleBehindBasePlane(values, triangle))
        return qvCheckRes(false, 0.0, 1.0);
    return CheckMovingTriangle(values, triangle);
}

} // namespace cc
