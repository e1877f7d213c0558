/*
 * Answers collision queries for a lens-shaped tool, at rest or moving. The lens keeps its whole
 * state in one params object, to which setters and getters pass straight through. A check turns
 * the point or triangle into a simplex and measures it against the lens profile, by distance at
 * the placement when at rest and through the profile motion otherwise. IsMoving decides between
 * the two and reflects whichever of SetPosition and SetMotion ran last.
 */
#include "verifier/collision/qvCollKindChecks.h"
#include "verifier/collision/qvCollKinds.h"

#include <cmath>

namespace cc
{

qvCollLens::qvCollLens(const double& arcRadius, const double& width, const double& offset, int tag,
                       const qvTolerance& tolerance, const double& flatRadius)
    : m_params(
          std::make_unique<qvCollLensParams>(arcRadius, width, offset, tag, tolerance, flatRadius))
{
}

// Copies the params object itself, not the pointer, so both lenses can be moved independently.
qvCollLens::qvCollLens(const qvCollLens& other)
    : qvCollPrimitiveGeo(other), m_params(std::make_unique<qvCollLensParams>(*other.m_params))
{
}

qvCollLens::~qvCollLens() = default;

void qvCollLens::Accept(qvCollPrimitiveGeoConstVisitor& visitor) const
{
    visitor.Visit(*this);
}

void qvCollLens::Accept(qvCollPrimitiveGeoVisitor& visitor)
{
    visitor.Visit(*this);
}

// Never split: the envelope check follows the turning axis itself.
void qvCollLens::SetMotion(const qvCollMotion& motion)
{
    m_params->SetMotion(motion);
}

void qvCollLens::SetPosition(const qvCollPose& pose)
{
    m_params->SetPosition(pose);
}

qvCollLens* qvCollLens::Clone() const
{
    // The caller owns the new object and has to delete it.
    return new qvCollLens(*this);
}

// Distance from the pose point to the corner at top height and half width. With offset 3, lens
// height 1 and width 6 this is sqrt(4 * 4 + 3 * 3) = 5.
double qvCollLens::GetBoundingRadius() const
{
    const double top = GetTop();
    const double half = GetWidth() / 2.0;
    return std::sqrt(top * top + half * half);
}

double qvCollLens::GetBottom() const
{
    return GetOffset();
}

double qvCollLens::GetTop() const
{
    return GetOffset() + GetLensHeight();
}

const qvCollMotion& qvCollLens::GetMotion() const
{
    return m_params->GetMotion();
}

const qvCollPose& qvCollLens::GetPosition() const
{
    return m_params->GetPosition();
}

bool qvCollLens::IsMoving() const
{
    return m_params->IsMoving();
}

const qvCheckTolerance& qvCollLens::GetCheckTolerance() const
{
    return m_params->GetCheckTolerance();
}

const qvTolerance& qvCollLens::GetTolerance() const
{
    return m_params->GetTolerance();
}

double qvCollLens::GetArcRadius() const
{
    return m_params->GetArcRadius();
}

double qvCollLens::GetWidth() const
{
    return m_params->GetWidth();
}

double qvCollLens::GetOffset() const
{
    return m_params->GetOffset();
}

int qvCollLens::GetTag() const
{
    return m_params->GetTag();
}

double qvCollLens::GetFlatRadius() const
{
    return m_params->GetFlatRadius();
}

double qvCollLens::GetLensHeight() const
{
    return m_params->GetLensHeight();
}

qvCheckRes qvCollLens::CheckPoint(const cadcam::qvTPoint3d<double>& point) const
{
    const std::unique_ptr<prof::Simplex> simplex = MakePointSimplex(point);
    // The branch matters because SetMotion leaves the placement at the last pose, and SetPosition
    // leaves the profile motion as it was.
    if (!m_params->IsMoving())
        return StaticDistanceCheck(m_params->GetPlacement(), m_params->GetProfile(), *simplex);
    return ProfileCollision(m_params->GetProfileMotion(), m_params->GetProfile(), *simplex);
}

qvCheckRes qvCollLens::CheckLine(const qvCollLine& /*line*/) const
{
    // Must not return, as no result follows it. A line check on a lens thus ends in an exception,
    // at rest and moving alike.
    ThrowLineCheckMissing("qvCollLens");
}

// Each branch tries a cheap rejection first and builds the simplex only for triangles that pass
// it. The rejection at rest uses the pose, the one in motion uses the motion, matching the state
// that is current in that branch.
qvCheckRes qvCollLens::CheckTriangle(const qvCollTriangle& triangle) const
{
    if (!m_params->IsMoving())
    {
        if (IsTriangleOutsideBand(triangle, GetLensHeight() / 2.0, GetOffset(), GetPosition()))
            return qvCheckRes::NoContact();
        const std::unique_ptr<prof::Simplex> simplex = MakeTriangleSimplex(triangle);
        return StaticDistanceCheck(m_params->GetPlacement(), m_params->GetProfile(), *simplex);
    }
    if (IsTriangleBehindBasePlane(triangle, GetOffset(), GetMotion()))
        return qvCheckRes::NoContact();
    const std::unique_ptr<prof::Simplex> simplex = MakeTriangleSimplex(triangle);
    return ProfileCollision(m_params->GetProfileMotion(), m_params->GetProfile(), *simplex);
}

} // namespace cc
