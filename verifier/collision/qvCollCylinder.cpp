/*
 * Checks points, lines and triangles against a cylinder and picks the closed-form routine for its
 * state. A resting cylinder uses the static tests, a split motion goes to qvCollSplitChecker with
 * the cylinder itself, and a motion in one piece uses the precalculated values. The split test has
 * to come before those values are read. Points and triangles are also rejected against the base
 * plane before the costlier moving checks run.
 */
#include "verifier/collision/qvCollCylinderChecks.h"
#include "verifier/collision/qvCollKindChecks.h"
#include "verifier/collision/qvCollKinds.h"
#include "verifier/collision/qvCollSplitChecker.h"

#include <cmath>

namespace cc
{

qvCollCylinder::qvCollCylinder(const double& offset, const double& radius, const double& height,
                               uint32_t tag, const qvTolerance& tolerance)
    : qvCollParamsPrimitive(offset, radius, height, tag, tolerance)
{
}

qvCollCylinder::qvCollCylinder(const qvCollCylinder& other) : qvCollParamsPrimitive(other) {}

qvCollCylinder::~qvCollCylinder() = default;

void qvCollCylinder::Accept(qvCollPrimitiveGeoConstVisitor& visitor) const
{
    visitor.Visit(*this);
}

void qvCollCylinder::Accept(qvCollPrimitiveGeoVisitor& visitor)
{
    visitor.Visit(*this);
}

qvCollCylinder* qvCollCylinder::Clone() const
{
    return new qvCollCylinder(*this);
}

double qvCollCylinder::GetBoundingRadius() const
{
    // Distance from the local origin to the top rim: offset 1, height 3 and radius 3 give 5.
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
    if (IsBehindBasePlane(m_params.GetPreCalc(), point))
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
    // No base plane test is made here, because CheckMovingSegment rejects by itself when both end
    // points stay beyond the same cap plane.
    return CheckMovingSegment(m_params.GetPreCalc(), line.start, line.direction);
}

qvCheckRes qvCollCylinder::CheckTriangle(const qvCollTriangle& triangle) const
{
    if (!m_params.IsMoving())
        return CheckStaticTriangle(m_params.GetStatic(), triangle);
    if (m_params.IsSplit())
        return qvCollSplitChecker(m_params.GetSubMotions()).CheckTriangle(*this, triangle);
    // A rejected triangle is reported as a miss with the interval [0, 1], whereas a rejected point
    // gives (1, 0), so the hit flag has to be read first.
    const qvPreCalcCylinder& values = m_params.GetPreCalc();
    if (IsTriangleBehindBasePlane(values, triangle))
        return qvCheckRes(false, 0.0, 1.0);
    return CheckMovingTriangle(values, triangle);
}

} // namespace cc
