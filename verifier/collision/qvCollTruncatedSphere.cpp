/*
 * Tests the slice of a sphere between two cuts for contact with points and triangles. A check
 * takes one of three ways: a resting slice is tested once, a move split into sub-motions goes to
 * qvCollSplitChecker, and a single motion passes a base plane rejection before the moving cut
 * check. The split checker calls the same check again on a copy for each sub-motion, so the copy
 * takes the single-motion way.
 */
#include "verifier/collision/profSimplex.h"
#include "verifier/collision/qvCollKindChecks.h"
#include "verifier/collision/qvCollKinds.h"
#include "verifier/collision/qvCollSplitChecker.h"

#include <cmath>

namespace cc
{

qvCollTruncatedSphere::qvCollTruncatedSphere(const double& offset, const double& radius,
                                             const qvTolerance& tolerance, const double& lowerCut,
                                             const double& upperCut)
    : qvCollParamsTruncatedPrimitive(offset, radius, tolerance, lowerCut, upperCut)
{
    BuildDisc(m_params.GetProfile(), lowerCut, upperCut);
}

qvCollTruncatedSphere::qvCollTruncatedSphere(const qvCollTruncatedSphere& other)
    : qvCollParamsTruncatedPrimitive(other)
{
    // The copy gets a disc made from its own profile, not the one of the other object.
    BuildDisc(m_params.GetProfile(), GetLowerCut(), GetUpperCut());
}

qvCollTruncatedSphere::~qvCollTruncatedSphere() = default;

void qvCollTruncatedSphere::Accept(qvCollPrimitiveGeoConstVisitor& visitor) const
{
    visitor.Visit(*this);
}

void qvCollTruncatedSphere::Accept(qvCollPrimitiveGeoVisitor& visitor)
{
    visitor.Visit(*this);
}

qvCollTruncatedSphere* qvCollTruncatedSphere::Clone() const
{
    return new qvCollTruncatedSphere(*this);
}

double qvCollTruncatedSphere::GetBoundingRadius() const
{
    // With radius 5, cuts at 2 and 9 and offset 5, the top is 5 + 9 - 2 = 12. The equator at
    // height 5 lies between the cuts, so the widest radius is 5 and the bound is sqrt(144 + 25) =
    // 13.
    const double top = GetOffset() + GetUpperCut() - GetLowerCut();
    const double r = WidestRadius();
    return std::sqrt(top * top + r * r);
}

double qvCollTruncatedSphere::WidestRadius() const
{
    // The equator lies at the height of the radius.
    return WidestCutRadius(GetRadius(), GetRadius());
}

double qvCollTruncatedSphere::GetBottom() const
{
    return GetOffset();
}

double qvCollTruncatedSphere::GetTop() const
{
    return GetOffset() + GetUpperCut() - GetLowerCut();
}

double qvCollTruncatedSphere::GetOffset() const
{
    return m_params.GetOffset();
}

double qvCollTruncatedSphere::GetRadius() const
{
    return m_params.GetRadius();
}

qvCheckRes qvCollTruncatedSphere::CheckPoint(const cadcam::qvTPoint3d<double>& point) const
{
    const std::unique_ptr<prof::Simplex> simplex = MakePointSimplex(point);
    if (!m_params.IsMoving())
        return CheckCutAtRest(m_params.GetProfileMotion(), *simplex);
    // The split test must stay ahead of the plane test and the moving check, which work on one
    // motion only. A copy whose sub-motion were split again would come back through this branch.
    if (m_params.IsSplit())
        return qvCollSplitChecker(m_params.GetSubMotions()).CheckPoint(*this, point);
    if (IsBehindBasePlane(m_params.GetPreCalc(), point))
        return qvCheckRes::NoContact();
    return CheckCutMoving(m_params.GetProfileMotion(), *simplex);
}

qvCheckRes qvCollTruncatedSphere::CheckLine(const qvCollLine& /*line*/) const
{
    ThrowLineCheckMissing("qvCollTruncatedSphere");
}

qvCheckRes qvCollTruncatedSphere::CheckTriangle(const qvCollTriangle& triangle) const
{
    if (!m_params.IsMoving())
    {
        const std::unique_ptr<prof::Simplex> simplex = MakeTriangleSimplex(triangle);
        return CheckCutAtRest(m_params.GetProfileMotion(), *simplex);
    }
    if (m_params.IsSplit())
        return qvCollSplitChecker(m_params.GetSubMotions()).CheckTriangle(*this, triangle);
    // A miss carries the span 0 to 1 here, so callers must go by the hit flag; the split checker
    // skips such a piece without reading its times.
    if (IsTriangleBehindBasePlane(m_params.GetPreCalc(), triangle))
        return qvCheckRes(false, 0.0, 1.0);
    const std::unique_ptr<prof::Simplex> simplex = MakeTriangleSimplex(triangle);
    return CheckCutMoving(m_params.GetProfileMotion(), *simplex);
}

} // namespace cc
