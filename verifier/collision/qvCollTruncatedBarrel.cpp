/*
 * Tests the slice of a barrel between a lower and an upper cut for contact with points and
 * triangles. The dimensions sit in m_params and the cuts in the base class. Both constructors end
 * by calling BuildDisc, since the cut checks are later given only a motion and a simplex and must
 * find the shape already prepared in the object. The point and triangle checks then choose between
 * the resting and the moving cut check.
 */
#include "verifier/collision/profSimplex.h"
#include "verifier/collision/qvCollKindChecks.h"
#include "verifier/collision/qvCollKinds.h"
#include "verifier/collision/qvCollSplitChecker.h"

#include <cmath>

namespace cc
{

qvCollTruncatedBarrel::qvCollTruncatedBarrel(const double& offset, const double& height,
                                             const double& topRadius, const double& bulgeRadius,
                                             const double& centreDistance,
                                             const qvTolerance& tolerance, const double& lowerCut,
                                             const double& upperCut)
    : qvCollParamsTruncatedPrimitive(offset, height, topRadius, bulgeRadius, centreDistance,
                                     tolerance, lowerCut, upperCut)
{
    BuildDisc(m_params.GetProfile(), lowerCut, upperCut);
}

qvCollTruncatedBarrel::qvCollTruncatedBarrel(const qvCollTruncatedBarrel& other)
    : qvCollParamsTruncatedPrimitive(other)
{
    // The disc is built again from this object's own profile. The cuts are read through the base
    // class, which has already been copied by the time this body runs.
    BuildDisc(m_params.GetProfile(), GetLowerCut(), GetUpperCut());
}

qvCollTruncatedBarrel::~qvCollTruncatedBarrel() = default;

void qvCollTruncatedBarrel::Accept(qvCollPrimitiveGeoConstVisitor& visitor) const
{
    visitor.Visit(*this);
}

void qvCollTruncatedBarrel::Accept(qvCollPrimitiveGeoVisitor& visitor)
{
    visitor.Visit(*this);
}

qvCollTruncatedBarrel* qvCollTruncatedBarrel::Clone() const
{
    return new qvCollTruncatedBarrel(*this);
}

double qvCollTruncatedBarrel::GetBoundingRadius() const
{
    // The offset is the height of the lower cut, so the kept height, upper minus lower cut, is
    // added to it. Offset 2 with cuts at 1 and 5 gives a top of 6, and a widest radius of 8 then
    // gives sqrt(36 + 64) = 10.
    const double top = GetOffset() + GetUpperCut() - GetLowerCut();
    const double r = WidestRadius();
    return std::sqrt(top * top + r * r);
}

double qvCollTruncatedBarrel::WidestRadius() const
{
    // The widest point of the arc lies at the height of its centre.
    const qvBarrelArc arc(GetHeight(), GetTopRadius(), GetBulgeRadius(), GetCentreDistance());
    return WidestCutRadius(arc.m_centreHeight, GetBulgeRadius());
}

double qvCollTruncatedBarrel::GetBottom() const
{
    return GetOffset();
}

double qvCollTruncatedBarrel::GetTop() const
{
    return GetOffset() + GetUpperCut() - GetLowerCut();
}

double qvCollTruncatedBarrel::GetOffset() const
{
    return m_params.GetOffset();
}

double qvCollTruncatedBarrel::GetHeight() const
{
    return m_params.GetHeight();
}

double qvCollTruncatedBarrel::GetTopRadius() const
{
    return m_params.GetTopRadius();
}

double qvCollTruncatedBarrel::GetBulgeRadius() const
{
    return m_params.GetBulgeRadius();
}

double qvCollTruncatedBarrel::GetCentreDistance() const
{
    return m_params.GetCentreDistance();
}

qvCheckRes qvCollTruncatedBarrel::CheckPoint(const cadcam::qvTPoint3d<double>& point) const
{
    // Both branches need the simplex, so it is made before the choice. The resting check takes the
    // profile motion as well.
    const std::unique_ptr<prof::Simplex> simplex = MakePointSimplex(point);
    if (!m_params.IsMoving())
        return CheckCutAtRest(m_params.GetProfileMotion(), *simplex);
    return CheckCutMoving(m_params.GetProfileMotion(), *simplex);
}

qvCheckRes qvCollTruncatedBarrel::CheckLine(const qvCollLine& /*line*/) const
{
    // The helper leaves by an exception, which is why no value is returned.
    ThrowLineCheckMissing("qvCollTruncatedBarrel");
}

qvCheckRes qvCollTruncatedBarrel::CheckTriangle(const qvCollTriangle& triangle) const
{
    if (!m_params.IsMoving())
    {
        if (IsTriangleOutsideBand(triangle, (GetLowerCut() + GetUpperCut()) / 2.0, GetOffset(),
                                  GetPosition()))
            return qvCheckRes::NoContact();
        const std::unique_ptr<prof::Simplex> simplex = MakeTriangleSimplex(triangle);
        return CheckCutAtRest(m_params.GetProfileMotion(), *simplex);
    }
    // This rejection applies to the moving case and uses the offset, the height of the lower cut,
    // as the base plane. It runs before the simplex is made, so a rejected triangle costs no
    // allocation.
    if (IsTriangleBehindBasePlane(triangle, GetOffset(), GetMotion()))
        return qvCheckRes::NoContact();
    const std::unique_ptr<prof::Simplex> simplex = MakeTriangleSimplex(triangle);
    return CheckCutMoving(m_params.GetProfileMotion(), *simplex);
}

} // namespace cc
