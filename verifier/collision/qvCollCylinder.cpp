#include "verifier/collision/qvCollCylinderChecks.h"
#include "verifier/collision/qvCollKinds.h"
#include "verifier/collision/qvCollSplitChecker.h"

#include <cmath>

namespace cc
{

qvCollCylinder::qvCollCylinder(const double& offset, const double& radius, const double& height,
                               uint32_t tag, const qvTolerance& tolerance)
    : m_params(offset, radius, height, tag, tolerance)
{
}

qvCollCylinder::qvCollCylinder(const qvCollCylinder& other)
    : qvCollPrimitiveGeo(other), m_params(other.m_params)
{
}

qvCollCylinder::~qvCollCylinder() = default;

void qvCollCylinder::Accept(qvCollPrimitiveGeoConstVisitor& visitor) const
{
    visitor.Visit(*this);
}

void qvCollCylinder::Accept(qvCollPrimitiveGeoVisitor& visitor)
{
    visitor.Visit(*this);
}

void qvCollCylinder::SetMotion(const qvCollMotion& motion)
{
    m_params.SetMotion(motion);
}

void qvCollCylinder::SetPosition(const qvCollPose& pose)
{
    m_params.SetPosition(pose);
}

qvCollCylinder* qvCollCylinder::Clone() const
{
    return new qvCollCylinder(*this);
}

double qvCollCylinder::GetBoundingRadius() const
{
    const double top = GetTop();
    return std::sqrt(GetRadius() * GetRadius() + top * top);
}

double qvCollCylinder::GetBottom() const
{
    return GetOffset();
}

double qvCollCylinder::GetTop() const
{
    return GetOffset() + GetHeight();
}

const qvCollMotion& qvCollCylinder::GetMotion() const
{
    return m_params.GetMotion();
}

const qvCollPose& qvCollCylinder::GetPosition() const
{
    return m_params.GetPosition();
}

bool qvCollCylinder::IsMoving() const
{
    return m_params.IsMoving();
}

const qvCheckTolerance& qvCollCylinder::GetCheckTolerance() const
{
    return m_params.GetCheckTolerance();
}

const qvTolerance& qvCollCylinder::GetTolerance() const
{
    return m_params.GetTolerance();
}

double qvCollCylinder::GetOffset() const
{
    return m_params.GetOffset();
}

double qvCollCylinder::GetRadius() const
{
    return m_params.GetRadius();
}

double qvCollCylinder::GetHeight() const
{
    return m_params.GetHeight();
}

uint32_t qvCollCylinder::GetTag() const
{
    return m_params.GetTag();
}

qvCheckRes qvCollCylinder::CheckPoint(const cadcam::qvTPoint3d<double>& point) const
{
    if (!m_params.IsMoving())
        return qvCheckRes(IsPointInFiniteCylinder(m_params.GetStatic(), point), 0.0, 1.0);
    if (m_params.IsSplit())
        return qvCollSplitChecker(m_params.GetSubMotions()).CheckPoint(*this, point);
    const double x[3] = {point.x, point.y, point.z};
    if (m_params.GetPreCalc().IsBehindBasePlane(x))
        return qvCheckRes::NoContact();
    return CheckMovingPoint(m_params.GetPreCalc(), point);
}

qvCheckRes qvCollCylinder::CheckLine(const qvCollLine& line) const
{
    if (!m_params.IsMoving())
        return qvCheckRes(CheckStaticSegment(m_params.GetStatic(), line.start, line.direction), 0.0,
                          1.0);
    // The precalculated values follow only motions checked in one piece.
    if (m_params.IsSplit())
        return qvCollSplitChecker(m_params.GetSubMotions()).CheckLine(*this, line);
    return CheckMovingSegment(m_params.GetPreCalc(), line.start, line.direction);
}

qvCheckRes qvCollCylinder::CheckTriangle(const qvCollTriangle& triangle) const
{
    if (!m_params.IsMoving())
        return CheckStaticTriangle(m_params.GetStatic(), triangle);
    if (m_params.IsSplit())
        return qvCollSplitChecker(m_params.GetSubMotions()).CheckTriangle(*this, triangle);
    const qvPreCalcCylinder& values = m_params.GetPreCalc();
    const double x1[3] = {triangle.X1.x, triangle.X1.y, triangle.X1.z};
    const double x2[3] = {triangle.X2.x, triangle.X2.y, triangle.X2.z};
    const double x3[3] = {triangle.X3.x, triangle.X3.y, triangle.X3.z};
    if (values.IsBehindBasePlane(x1) && values.IsBehindBasePlane(x2) &&
        values.IsBehindBasePlane(x3))
        return qvCheckRes(false, 0.0, 1.0);
    return CheckMovingTriangle(values, triangle);
}

} // namespace cc
