#include "verifier/collision/qvCollKinds.h"
#include "verifier/collision/qvCollSphereChecks.h"
#include "verifier/collision/qvCollSplitChecker.h"

#include "verifier/collision/qvCollKindChecks.h"

namespace cc
{

qvCollSphere::qvCollSphere(const double& offset, const double& radius, const qvTolerance& tolerance)
    : m_params(offset, radius, tolerance)
{
}

qvCollSphere::qvCollSphere(const qvCollSphere& other)
    : qvCollPrimitiveGeo(other), m_params(other.m_params)
{
}

qvCollSphere::~qvCollSphere() = default;

void qvCollSphere::Accept(qvCollPrimitiveGeoConstVisitor& visitor) const
{
    visitor.Visit(*this);
}

void qvCollSphere::Accept(qvCollPrimitiveGeoVisitor& visitor)
{
    visitor.Visit(*this);
}

void qvCollSphere::SetMotion(const qvCollMotion& motion)
{
    m_params.SetMotion(motion);
}

void qvCollSphere::SetPosition(const qvCollPose& pose)
{
    m_params.SetPosition(pose);
}

qvCollSphere* qvCollSphere::Clone() const
{
    return new qvCollSphere(*this);
}

double qvCollSphere::GetBoundingRadius() const
{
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

const qvCollMotion& qvCollSphere::GetMotion() const
{
    return m_params.GetMotion();
}

const qvCollPose& qvCollSphere::GetPosition() const
{
    return m_params.GetPosition();
}

bool qvCollSphere::IsMoving() const
{
    return m_params.IsMoving();
}

const qvCheckTolerance& qvCollSphere::GetCheckTolerance() const
{
    return m_params.GetCheckTolerance();
}

const qvTolerance& qvCollSphere::GetTolerance() const
{
    return m_params.GetTolerance();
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
    if (!m_params.IsMoving())
        return qvCheckRes(IsPointInSphere(m_params.GetStatic(), point), 0.0, 1.0);
    if (m_params.IsSplit())
        return qvCollSplitChecker(m_params.GetSubMotions()).CheckPoint(*this, point);
    const double x[3] = {point.x, point.y, point.z};
    if (m_params.GetPreCalc().IsBehindBasePlane(x))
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
    if (m_params.IsSplit())
        return qvCollSplitChecker(m_params.GetSubMotions()).CheckTriangle(*this, triangle);
    const qvPreCalcSphere& values = m_params.GetPreCalc();
    const double x1[3] = {triangle.X1.x, triangle.X1.y, triangle.X1.z};
    const double x2[3] = {triangle.X2.x, triangle.X2.y, triangle.X2.z};
    const double x3[3] = {triangle.X3.x, triangle.X3.y, triangle.X3.z};
    if (values.IsBehindBasePlane(x1) && values.IsBehindBasePlane(x2) &&
        values.IsBehindBasePlane(x3))
        return qvCheckRes(false, 0.0, 1.0);
    return CheckMovingTriangle(values, triangle);
}

} // namespace cc
