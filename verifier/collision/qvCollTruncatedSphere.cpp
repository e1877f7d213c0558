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

qvCollTruncatedSphere::qvCollTruncatedSphere(const double& offset, const double& radius,
                                             const qvTolerance& tolerance, const double& lowerCut,
                                             const double& upperCut)
    : m_params(offset, radius, tolerance, lowerCut, upperCut)
{
    BuildDisc(m_params.GetProfile(), lowerCut, upperCut);
}

qvCollTruncatedSphere::qvCollTruncatedSphere(const qvCollTruncatedSphere& other)
    : qvCollPrimitiveTruncatedGeo(other), m_params(other.m_params)
{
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

void qvCollTruncatedSphere::SetMotion(const qvCollMotion& motion)
{
    m_params.SetMotion(motion);
}

void qvCollTruncatedSphere::SetPosition(const qvCollPose& pose)
{
    m_params.SetPosition(pose);
}

qvCollTruncatedSphere* qvCollTruncatedSphere::Clone() const
{
    return new qvCollTruncatedSphere(*this);
}

double qvCollTruncatedSphere::GetBoundingRadius() const
{
    const double top = GetOffset() + GetUpperCut() - GetLowerCut();
    const double r = WidestRadius();
    return std::sqrt(top * top + r * r);
}

double qvCollTruncatedSphere::WidestRadius() const
{
    const double R = GetRadius();
    if (GetLowerCut() < R && R < GetUpperCut())
        return R;
    // The equator lies above the band: its upper rim is the widest.
    if (R >= GetUpperCut())
        return GetUpperCutRadius();
    return GetLowerCutRadius();
}

double qvCollTruncatedSphere::GetBottom() const
{
    return GetOffset();
}

double qvCollTruncatedSphere::GetTop() const
{
    return GetOffset() + GetUpperCut() - GetLowerCut();
}

const qvCollMotion& qvCollTruncatedSphere::GetMotion() const
{
    return m_params.GetMotion();
}

const qvCollPose& qvCollTruncatedSphere::GetPosition() const
{
    return m_params.GetPosition();
}

bool qvCollTruncatedSphere::IsMoving() const
{
    return m_params.IsMoving();
}

const qvCheckTolerance& qvCollTruncatedSphere::GetCheckTolerance() const
{
    return m_params.GetCheckTolerance();
}

const qvTolerance& qvCollTruncatedSphere::GetTolerance() const
{
    return m_params.GetTolerance();
}

double qvCollTruncatedSphere::GetLowerCut() const
{
    return m_params.GetLowerCut();
}

double qvCollTruncatedSphere::GetUpperCut() const
{
    return m_params.GetUpperCut();
}

double qvCollTruncatedSphere::GetLowerCutRadius() const
{
    return m_params.GetLowerCutRadius();
}

double qvCollTruncatedSphere::GetUpperCutRadius() const
{
    return m_params.GetUpperCutRadius();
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
    {
        if (DistanceWithCuts(m_params.GetProfileMotion(), 0.0, GetDisc(), *simplex) <= kCutContact)
            return qvCheckRes(true, 0.0, 1.0);
        return qvCheckRes::NoContact();
    }
    double x[3];
    ToArray(point, x);
    if (m_params.IsSplit())
        return qvCollSplitChecker(m_params.GetSubMotions()).CheckPoint(*this, point);
    if (m_params.GetPreCalc().IsBehindBasePlane(x))
        return qvCheckRes::NoContact();
    double interval[2] = {1.0, 0.0};
    const int code =
        CollideWithCuts(m_params.GetProfileMotion(), GetDisc(), *simplex, interval, 0.0, 1.0);
    return MakeCheckResFromProfileCode(code, interval);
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
        if (DistanceWithCuts(m_params.GetProfileMotion(), 0.0, GetDisc(), *simplex) <= kCutContact)
            return qvCheckRes(true, 0.0, 1.0);
        return qvCheckRes::NoContact();
    }
    if (m_params.IsSplit())
        return qvCollSplitChecker(m_params.GetSubMotions()).CheckTriangle(*this, triangle);
    const qvPreCalcSphere& values = m_params.GetPreCalc();
    double v[3][3];
    ToArray(triangle.X1, v[0]);
    ToArray(triangle.X2, v[1]);
    ToArray(triangle.X3, v[2]);
    if (values.IsBehindBasePlane(v[0]) && values.IsBehindBasePlane(v[1]) &&
        values.IsBehindBasePlane(v[2]))
        return qvCheckRes(false, 0.0, 1.0);
    const std::unique_ptr<prof::Simplex> simplex = MakeTriangleSimplex(triangle);
    double interval[2] = {1.0, 0.0};
    const int code =
        CollideWithCuts(m_params.GetProfileMotion(), GetDisc(), *simplex, interval, 0.0, 1.0);
    return MakeCheckResFromProfileCode(code, interval);
}

} // namespace cc
