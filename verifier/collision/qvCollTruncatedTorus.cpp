#include "verifier/collision/profSimplex.h"
#include "verifier/collision/qvCollKindChecks.h"
#include "verifier/collision/qvCollKinds.h"
#include "verifier/collision/qvCollSplitChecker.h"

#include <algorithm>
#include <cmath>

namespace cc
{

namespace
{

// Contact in a static check of a cut piece.
constexpr double kCutContact = 1e-12;

// The radius of the torus at height h above its lowest point.
double RadiusAt(double outer, double tube, double h)
{
    return std::sqrt(std::max(0.0, tube * tube - (h - tube) * (h - tube))) + (outer - tube);
}

// The record copies the values it is given by pointer; a temporary lives
// through the initialiser that passes it.
const double* AddressOf(const double& value)
{
    return &value;
}

} // namespace

qvCollTruncatedTorus::qvCollTruncatedTorus(const double& offset, const double& outerRadius,
                                           const double& tubeRadius, const qvTolerance& tolerance,
                                           const double& lowerCut, const double& upperCut)
    : m_record(AddressOf(offset - lowerCut), &outerRadius, &tubeRadius, &tolerance),
      m_lowerCut(lowerCut), m_upperCut(upperCut),
      m_lowerCutRadius(RadiusAt(outerRadius, tubeRadius, lowerCut)),
      m_upperCutRadius(RadiusAt(outerRadius, tubeRadius, upperCut))
{
    BuildDisc(m_record.GetPiece(), lowerCut, upperCut);
}

qvCollTruncatedTorus::qvCollTruncatedTorus(const qvCollTruncatedTorus& other)
    : qvCollPrimitiveTruncatedGeo(other), m_record(other.m_record), m_lowerCut(other.m_lowerCut),
      m_upperCut(other.m_upperCut), m_lowerCutRadius(other.m_lowerCutRadius),
      m_upperCutRadius(other.m_upperCutRadius)
{
    BuildDisc(m_record.GetPiece(), m_lowerCut, m_upperCut);
}

qvCollTruncatedTorus::~qvCollTruncatedTorus() = default;

void qvCollTruncatedTorus::Accept(qvCollPrimitiveGeoConstVisitor& visitor) const
{
    visitor.Visit(*this);
}

void qvCollTruncatedTorus::Accept(qvCollPrimitiveGeoVisitor& visitor)
{
    visitor.Visit(*this);
}

void qvCollTruncatedTorus::SetMotion(const qvCollMotion& motion)
{
    m_record.SetMove(&motion);
}

void qvCollTruncatedTorus::SetPosition(const qvCollPose& pose)
{
    m_record.SetPlacement(&pose);
}

qvCollTruncatedTorus* qvCollTruncatedTorus::Clone() const
{
    return new qvCollTruncatedTorus(*this);
}

double qvCollTruncatedTorus::GetBoundingRadius() const
{
    const double top = GetOffset() + GetUpperCut() - GetLowerCut();
    const double r = WidestRadius();
    return std::sqrt(top * top + r * r);
}

double qvCollTruncatedTorus::WidestRadius() const
{
    const double tube = GetTubeRadius();
    if (GetLowerCut() < tube && tube < GetUpperCut())
        return GetOuterRadius();
    // The widest ring lies above the band: its upper rim is the widest.
    if (tube >= GetUpperCut())
        return GetUpperCutRadius();
    return GetLowerCutRadius();
}

double qvCollTruncatedTorus::GetBottom() const
{
    return GetOffset();
}

double qvCollTruncatedTorus::GetTop() const
{
    return GetOffset() + GetUpperCut() - GetLowerCut();
}

const qvCollMotion& qvCollTruncatedTorus::GetMotion() const
{
    return m_record.GetMove();
}

const qvCollPose& qvCollTruncatedTorus::GetPosition() const
{
    return m_record.GetPlacement();
}

bool qvCollTruncatedTorus::IsMoving() const
{
    return m_record.IsMoving();
}

const qvCheckTolerance& qvCollTruncatedTorus::GetCheckTolerance() const
{
    return m_record.GetStepSize();
}

const qvTolerance& qvCollTruncatedTorus::GetTolerance() const
{
    return m_record.GetTolerance();
}

double qvCollTruncatedTorus::GetLowerCut() const
{
    return m_lowerCut;
}

double qvCollTruncatedTorus::GetUpperCut() const
{
    return m_upperCut;
}

double qvCollTruncatedTorus::GetLowerCutRadius() const
{
    return m_lowerCutRadius;
}

double qvCollTruncatedTorus::GetUpperCutRadius() const
{
    return m_upperCutRadius;
}

double qvCollTruncatedTorus::GetOffset() const
{
    return m_record.GetBaseHeight() + m_lowerCut;
}

double qvCollTruncatedTorus::GetOuterRadius() const
{
    return m_record.GetRingRadius() + m_record.GetTubeRadius();
}

double qvCollTruncatedTorus::GetTubeRadius() const
{
    return m_record.GetTubeRadius();
}

qvCheckRes qvCollTruncatedTorus::CheckPoint(const cadcam::qvTPoint3d<double>& point) const
{
    const std::unique_ptr<prof::Simplex> simplex = MakePointSimplex(point);
    if (!m_record.IsMoving())
    {
        if (DistanceWithCuts(m_record.GetPose(), GetDisc(), *simplex) <= kCutContact)
            return qvCheckRes(true, 0.0, 1.0);
        return qvCheckRes::NoContact();
    }
    double x[3];
    ToArray(point, x);
    if (IsBehindBasePlane(point, GetOffset(), GetMotion()))
        return qvCheckRes::NoContact();
    double interval[2] = {1.0, 0.0};
    const int code = CollideWithCuts(m_record.GetMotion(), GetDisc(), *simplex, interval, 0.0, 1.0);
    return MakeCheckResFromProfileCode(code, interval);
}

qvCheckRes qvCollTruncatedTorus::CheckLine(const qvCollLine& /*line*/) const
{
    ThrowLineCheckMissing("qvCollTruncatedTorus");
}

qvCheckRes qvCollTruncatedTorus::CheckTriangle(const qvCollTriangle& triangle) const
{
    if (!m_record.IsMoving())
    {
        if (IsTriangleOutsideBand(triangle, (GetLowerCut() + GetUpperCut()) / 2.0, GetOffset(),
                                  GetPosition()))
            return qvCheckRes::NoContact();
        const std::unique_ptr<prof::Simplex> simplex = MakeTriangleSimplex(triangle);
        if (DistanceWithCuts(m_record.GetPose(), GetDisc(), *simplex) <= kCutContact)
            return qvCheckRes(true, 0.0, 1.0);
        return qvCheckRes::NoContact();
    }
    if (IsTriangleBehindBasePlane(triangle, GetOffset(), GetMotion()))
        return qvCheckRes::NoContact();
    const std::unique_ptr<prof::Simplex> simplex = MakeTriangleSimplex(triangle);
    double interval[2] = {1.0, 0.0};
    const int code = CollideWithCuts(m_record.GetMotion(), GetDisc(), *simplex, interval, 0.0, 1.0);
    return MakeCheckResFromProfileCode(code, interval);
}

} // namespace cc
