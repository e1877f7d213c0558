/*
 * Tests the slice of a torus between two cuts for contact with points and triangles. The record in
 * m_record describes the uncut torus, while the cuts and the radii at them are kept beside it, so
 * heights taken from the record have to be shifted by the lower cut. The constructors prepare the
 * cut shape with BuildDisc, and the point and triangle checks pass the record's pose at rest or
 * its motion when moving to the matching cut check.
 */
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

// The radius of the torus at height h above its lowest point.
double RadiusAt(double outer, double tube, double h)
{
    // The root is the half-width of the tube circle at height h, and outer - tube is the radius of
    // the circle of tube centres. With outer 10, tube 2 and h = 0.8 the root is sqrt(4 - 1.44) =
    // 1.6, so the result is 9.6. The clamp keeps rounding at h = 0 or h = 2 * tube from putting a
    // negative number under the root; heights beyond these give outer - tube.
    return std::sqrt(std::max(0.0, tube * tube - (h - tube) * (h - tube))) + (outer - tube);
}

// The record copies the values it is given by pointer; a temporary lives
// through the initialiser that passes it.
const double* AddressOf(const double& value)
{
    return &value;
}

} // namespace

// The offset passed in is the height of the lower cut, but the record wants the base of the uncut
// torus, so offset - lowerCut is stored: offset 10 and lower cut 0.5 give 9.5, and GetOffset adds
// the 0.5 back. The difference is a temporary, whose address cannot be taken directly, hence
// AddressOf. The cut radii are computed from the parameters, not from members, so they do not
// depend on the order in which members are initialised.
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
    // The disc is made from the record of this object, so it has to follow the copying of m_record
    // and the cuts.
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
    // The widest ring lies at the height of the tube radius.
    return WidestCutRadius(GetTubeRadius(), GetOuterRadius());
}

double qvCollTruncatedTorus::GetBottom() const
{
    return GetOffset();
}

double qvCollTruncatedTorus::GetTop() const
{
    // The offset already includes the lower cut, so only the kept height is added: offset 10 with
    // cuts at 0.5 and 3 gives 12.5.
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
    // The record holds the radius of the circle of tube centres, not the outer radius the
    // constructor was given.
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
        return CheckCutAtRest(m_record.GetPose(), *simplex);
    // GetOffset puts the base plane at the lower cut, not at the base of the uncut torus that the
    // record holds.
    if (IsBehindBasePlane(point, GetOffset(), GetMotion()))
        return qvCheckRes::NoContact();
    return CheckCutMoving(m_record.GetMotion(), *simplex);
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
        return CheckCutAtRest(m_record.GetPose(), *simplex);
    }
    // The moving triangle is tested against the plane before its simplex is made, so a rejected
    // one costs no allocation.
    if (IsTriangleBehindBasePlane(triangle, GetOffset(), GetMotion()))
        return qvCheckRes::NoContact();
    const std::unique_ptr<prof::Simplex> simplex = MakeTriangleSimplex(triangle);
    return CheckCutMoving(m_record.GetMotion(), *simplex);
}

} // namespace cc
