#include "verifier/collision/profSimplex.h"
#include "verifier/collision/qvCollKindChecks.h"
#include "verifier/collision/qvCollKinds.h"
#include "verifier/collision/qvCollSplitChecker.h"

#include <cmath>

namespace cc
{

namespace
{

// Contact in a static check of a cut piece.
constexpr double kCutContact = 1e-12;

} // namespace

qvCollTruncatedBarrel::qvCollTruncatedBarrel(const double& offset, const double& height,
                                             const double& topRadius, const double& bulgeRadius,
                                             const double& centreDistance,
                                             const qvTolerance& tolerance, const double& lowerCut,
                                             const double& upperCut)
    : m_params(offset, height, topRadius, bulgeRadius, centreDistance, tolerance, lowerCut,
               upperCut)
{
    BuildDisc(m_params.GetProfile(), lowerCut, upperCut);
}

qvCollTruncatedBarrel::qvCollTruncatedBarrel(const qvCollTruncatedBarrel& other)
    : qvCollPrimitiveTruncatedGeo(other), m_params(other.m_params)
{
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

void qvCollTruncatedBarrel::SetMotion(const qvCollMotion& motion)
{
    m_params.SetMotion(motion);
}

void qvCollTruncatedBarrel::SetPosition(const qvCollPose& pose)
{
    m_params.SetPosition(pose);
}

qvCollTruncatedBarrel* qvCollTruncatedBarrel::Clone() const
{
    return new qvCollTruncatedBarrel(*this);
}

double qvCollTruncatedBarrel::GetBoundingRadius() const
{
    const double top = GetOffset() + GetUpperCut() - GetLowerCut();
    const double r = WidestRadius();
    return std::sqrt(top * top + r * r);
}

double qvCollTruncatedBarrel::WidestRadius() const
{
    // The widest point of the arc lies at the height of its centre.
    const qvBarrelArc arc(GetHeight(), GetTopRadius(), GetBulgeRadius(), GetCentreDistance());
    const double widest = arc.m_centreHeight;
    if (GetLowerCut() < widest && widest < GetUpperCut())
        return GetBulgeRadius();
    if (widest >= GetUpperCut())
        return GetUpperCutRadius();
    return GetLowerCutRadius();
}

double qvCollTruncatedBarrel::GetBottom() const
{
    return GetOffset();
}

double qvCollTruncatedBarrel::GetTop() const
{
    return GetOffset() + GetUpperCut() - GetLowerCut();
}

const qvCollMotion& qvCollTruncatedBarrel::GetMotion() const
{
    return m_params.GetMotion();
}

const qvCollPose& qvCollTruncatedBarrel::GetPosition() const
{
    return m_params.GetPosition();
}

bool qvCollTruncatedBarrel::IsMoving() const
{
    return m_params.IsMoving();
}

const qvCheckTolerance& qvCollTruncatedBarrel::GetCheckTolerance() const
{
    return m_params.GetCheckTolerance();
}

const qvTolerance& qvCollTruncatedBarrel::GetTolerance() const
{
    return m_params.GetTolerance();
}

double qvCollTruncatedBarrel::GetLowerCut() const
{
    return m_params.GetLowerCut();
}

double qvCollTruncatedBarrel::GetUpperCut() const
{
    return m_params.GetUpperCut();
}

double qvCollTruncatedBarrel::GetLowerCutRadius() const
{
    return m_params.GetLowerCutRadius();
}

double qvCollTruncatedBarrel::GetUpperCutRadius() const
{
    return m_params.GetUpperCutRadius();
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
    const std::unique_ptr<prof::Simplex> simplex = MakePointSimplex(point);
    if (!m_params.IsMoving())
    {
        if (DistanceWithCuts(m_params.GetProfileMotion(), 0.0, GetDisc(), *simplex) <= kCutContact)
            return qvCheckRes(true, 0.0, 1.0);
        return qvCheckRes::NoContact();
    }
    double x[3];
    ToArray(point, x);

    double interval[2] = {1.0, 0.0};
    const int code =
        CollideWithCuts(m_params.GetProfileMotion(), GetDisc(), *simplex, interval, 0.0, 1.0);
    return MakeCheckResFromProfileCode(code, interval);
}

qvCheckRes qvCollTruncatedBarrel::CheckLine(const qvCollLine& /*line*/) const
{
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
        if (DistanceWithCuts(m_params.GetProfileMotion(), 0.0, GetDisc(), *simplex) <= kCutContact)
            return qvCheckRes(true, 0.0, 1.0);
        return qvCheckRes::NoContact();
    }
    if (IsTriangleBehindBasePlane(triangle, GetOffset(), GetMotion()))
        return qvCheckRes::NoContact();
    const std::unique_ptr<prof::Simplex> simplex = MakeTriangleSimplex(triangle);
    double interval[2] = {1.0, 0.0};
    const int code =
        CollideWithCuts(m_params.GetProfileMotion(), GetDisc(), *simplex, interval, 0.0, 1.0);
    return MakeCheckResFromProfileCode(code, interval);
}

} // namespace cc
