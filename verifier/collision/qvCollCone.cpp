/*
 * Checks points and triangles against a truncated cone along three routes. A resting cone is
 * tested directly as a frustum between its two centres. A moving cone whose motion is split hands
 * itself to qvCollSplitChecker together with the sub-motions. A cone moving in one piece is first
 * rejected against its base plane and then compared, as a profile, with a simplex of the point or
 * triangle. The split query comes before the precalculated values are read, and that order has to
 * stay. Line checks throw.
 */
#include "verifier/collision/qvCollKindChecks.h"
#include "verifier/collision/qvCollKinds.h"
#include "verifier/collision/qvCollSplitChecker.h"

#include <algorithm>
#include <cmath>

namespace cc
{

qvCollCone::qvCollCone(const double& offset, const double& bottomRadius, const double& topRadius,
                       const double& height, int tag, const qvTolerance& tolerance)
    : qvCollParamsPrimitive(offset, bottomRadius, topRadius, height, tag, tolerance)
{
}

qvCollCone::qvCollCone(const qvCollCone& other) : qvCollParamsPrimitive(other) {}

qvCollCone::~qvCollCone() = default;

void qvCollCone::Accept(qvCollPrimitiveGeoConstVisitor& visitor) const
{
    visitor.Visit(*this);
}

void qvCollCone::Accept(qvCollPrimitiveGeoVisitor& visitor)
{
    visitor.Visit(*this);
}

qvCollCone* qvCollCone::Clone() const
{
    return new qvCollCone(*this);
}

// The wider rim decides: a cone narrowing upwards reaches farther at its bottom.
double qvCollCone::GetBoundingRadius() const
{
    // The larger radius is combined with the height of the top even if the wider rim is at the
    // bottom. For offset 0, height 4 and radii 3 and 1 the rims lie 3 and about 4.12 from the
    // origin, and the result 5 covers both.
    const double top = GetTop();
    const double radius = std::max(GetBottomRadius(), GetTopRadius());
    return std::sqrt(radius * radius + top * top);
}

double qvCollCone::GetBottom() const
{
    return GetOffset();
}

double qvCollCone::GetTop() const
{
    return GetOffset() + GetHeight();
}

double qvCollCone::GetOffset() const
{
    return m_params.GetOffset();
}

double qvCollCone::GetBottomRadius() const
{
    return m_params.GetBottomRadius();
}

double qvCollCone::GetTopRadius() const
{
    return m_params.GetTopRadius();
}

double qvCollCone::GetHeight() const
{
    return m_params.GetHeight();
}

int qvCollCone::GetTag() const
{
    return m_params.GetTag();
}

qvCheckRes qvCollCone::CheckPoint(const cadcam::qvTPoint3d<double>& point) const
{
    if (!m_params.IsMoving())
    {
        const qvStaticCone& cone = m_params.GetStatic();
        double x[3];
        ToArray(point, x);
        // Nothing moves, so a point inside is in contact for the whole parameter range [0, 1].
        if (IsPointInFrustum(cone.m_baseCentre, cone.m_topCentre, GetBottomRadius(), GetTopRadius(),
                             x))
            return qvCheckRes(true, 0.0, 1.0);
        return qvCheckRes::NoContact();
    }
    if (m_params.IsSplit())
        return qvCollSplitChecker(m_params.GetSubMotions()).CheckPoint(*this, point);
    if (IsBehindBasePlane(m_params.GetPreCalc(), point))
        return qvCheckRes::NoContact();
    const std::unique_ptr<prof::Simplex> simplex = MakePointSimplex(point);
    return ProfileCollision(m_params.GetPreCalc().GetMotion(), m_params.GetProfile(), *simplex);
}

qvCheckRes qvCollCone::CheckLine(const qvCollLine& /*line*/) const
{
    ThrowLineCheckMissing("qvCollCone");
}

qvCheckRes qvCollCone::CheckTriangle(const qvCollTriangle& triangle) const
{
    if (!m_params.IsMoving())
    {
        if (IsTriangleOutsideBand(triangle, GetHeight() / 2.0, GetOffset(), GetPosition()))
            return qvCheckRes::NoContact();
        // A miss from this test keeps the interval [0, 1], whereas the band rejection above
        // returns (1, 0). Callers have to read the hit flag before the interval.
        const qvStaticCone& cone = m_params.GetStatic();
        return qvCheckRes(IsTriangleInFrustum(cone.m_baseCentre, cone.m_topCentre,
                                              GetBottomRadius(), GetTopRadius(), triangle),
                          0.0, 1.0);
    }
    if (m_params.IsSplit())
        return qvCollSplitChecker(m_params.GetSubMotions()).CheckTriangle(*this, triangle);
    const qvPreCalcCone& values = m_params.GetPreCalc();
    if (IsTriangleBehindBasePlane(values, triangle))
        return qvCheckRes::NoContact();
    const std::unique_ptr<prof::Simplex> simplex = MakeTriangleSimplex(triangle);
    return ProfileCollision(values.GetMotion(), m_params.GetProfile(), *simplex);
}

} // namespace cc
