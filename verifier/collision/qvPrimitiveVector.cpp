/*
 * Builds collision primitives from plain dimensions and keeps them in the order they were added.
 * The add methods create a primitive with the vector's tolerance and hand it to Append, where
 * ownership passes to the vector; AddCone, AddTorus and AddArc may first pass the request on to a
 * simpler kind. Joining works by double dispatch: a source primitive accepts the target vector as
 * its visitor, and the matching Visit calls an add method there, so copies go through the same
 * choice of kind as new shapes. The type query uses the same visitor interface but records flags
 * instead of building anything.
 */
#include "verifier/collision/qvPrimitiveVector.h"

#include "verifier/collision/qvCollKinds.h"
#include "verifier/collision/qvDecompositionTolerances.h"

#include <cmath>

namespace cc
{

namespace
{

[[noreturn]] void ThrowImpossibleTorus()
{
    throw CollCoreException(kImpossibleTorusCode, "torus majorRad == 0", nullptr);
}

} // namespace

qvPrimitiveVector::qvPrimitiveVector(const qvTolerance& tolerance, bool enabled)
    : m_tolerance(tolerance), m_enabled(enabled)
{
}

qvPrimitiveVector::~qvPrimitiveVector()
{
    Clear();
}

void qvPrimitiveVector::Clear()
{
    // The list holds raw pointers that it owns, so the primitives are deleted before the list is
    // emptied. Afterwards the vector can be filled again; pointers handed out by At are dead.
    for (qvCollPrimitiveGeo* primitive : m_primitives)
        delete primitive;
    m_primitives.clear();
}

void qvPrimitiveVector::Append(std::unique_ptr<qvCollPrimitiveGeo> primitive)
{
    // A failed append leaves the primitive to the unique_ptr, which frees it.
    m_primitives.push_back(primitive.get());
    // From here the vector is the owner; without the release the unique_ptr would delete a
    // primitive the list still points at.
    primitive.release();
}

void qvPrimitiveVector::PushBack(qvCollPrimitiveGeo* primitive)
{
    // The pointer must come from new, since Clear deletes it, and must not be null, since
    // AppendCopiesTo calls through the stored pointers without a check.
    Append(std::unique_ptr<qvCollPrimitiveGeo>(primitive));
}

void qvPrimitiveVector::AddCylinder(double radius, double height, double offset, int tag)
{
    Append(std::make_unique<qvCollCylinder>(offset, radius, height, static_cast<uint32_t>(tag),
                                            m_tolerance));
}

void qvPrimitiveVector::AddSphere(double radius, double offset)
{
    Append(std::make_unique<qvCollSphere>(offset, radius, m_tolerance));
}

void qvPrimitiveVector::AddTorus(double outerRadius, double tubeRadius, double offset)
{
    // The radius of the circle on which the tube's centre runs. Outer radius 5 with tube 1 gives
    // 4, a torus; 3 with 3 gives 0, a sphere of radius 3; 2 with 3 gives -1 and throws.
    const double ring = outerRadius - tubeRadius;
    if (ring < kDegenerateRadiusTolerance)
    {
        if (std::fabs(ring) < kDegenerateRadiusTolerance)
        {
            AddSphere(tubeRadius, offset);
            return;
        }
        ThrowImpossibleTorus();
    }
    Append(std::make_unique<qvCollTorus>(offset, outerRadius, tubeRadius, m_tolerance));
}

void qvPrimitiveVector::AddCone(double lowerRadius, double upperRadius, double height,
                                double offset, int tag)
{
    // Radii 5 and 5.0000005 differ by 5e-7 and give a cylinder of the lower radius, 5. The test
    // comes before the lifting of small radii below, so two radii near zero also become a
    // cylinder.
    if (std::fabs(upperRadius - lowerRadius) < kDegenerateRadiusTolerance)
    {
        AddCylinder(lowerRadius, height, offset, tag);
        return;
    }
    // A cone that starts or ends on the axis (a fitted profile line from the
    // tool's centre) has no profile of its own: it gets the point radius the
    // drill's cone has.
    const auto lift = [](double radius)
    { return radius >= 0.0 && radius < kConeSmallestRadius ? kDrillPointRadius : radius; };
    // The lift touches radii from zero up to, but not including, 1e-9; a negative radius is passed
    // on unchanged.
    Append(std::make_unique<qvCollCone>(offset, lift(lowerRadius), lift(upperRadius), height, tag,
                                        m_tolerance));
}

void qvPrimitiveVector::AddBarrel(double topRadius, double bulgeRadius, double height,
                                  double centreDistance, double offset)
{
    Append(std::make_unique<qvCollBarrel>(height, topRadius, bulgeRadius, centreDistance, offset,
                                          m_tolerance));
}

void qvPrimitiveVector::AddLens(double width, double arcRadius, double offset, int tag,
                                double flatRadius)
{
    Append(std::make_unique<qvCollLens>(arcRadius, width, offset, tag, m_tolerance, flatRadius));
}

void qvPrimitiveVector::AddTruncatedSphere(double sphereRadius, double offset, double lowerCut,
                                           double upperCut)
{
    Append(std::make_unique<qvCollTruncatedSphere>(offset, sphereRadius, m_tolerance, lowerCut,
                                                   upperCut));
}

void qvPrimitiveVector::AddTruncatedBarrel(double offset, double height, double topRadius,
                                           double bulgeRadius, double centreDistance,
                                           double lowerCut, double upperCut)
{
    Append(std::make_unique<qvCollTruncatedBarrel>(
        offset, height, topRadius, bulgeRadius, centreDistance, m_tolerance, lowerCut, upperCut));
}

// Chooses the kind from two facts: whether the arc passes the height of its own centre, and on
// which side of the axis that centre lies. With maximumRadius 10 and arcRadius 4 the centre lies
// at radius 6. Heights 2 to 6 pass the centre height 4 and give a barrel with top radius 6 +
// sqrt(16 - 4), about 9.46; heights 0 to 4 end at it and give a truncated torus.
void qvPrimitiveVector::AddArc(double maximumRadius, double arcRadius, double offset,
                               double lowerHeight, double upperHeight)
{
    const double R = arcRadius;
    const double s0 = lowerHeight;
    const double s1 = upperHeight;
    const double centre = maximumRadius - R;
    // Both comparisons are strict, so an arc that just touches the centre height is left to the
    // truncated kinds. This test comes first, so an arc centred on the axis also becomes a barrel
    // when it passes that height.
    if (s0 < R && R < s1)
    {
        // The arc passes the height of its centre: its widest point is inside.
        AddBarrel(maximumRadius - R + std::sqrt(R * R - (s1 - R) * (s1 - R)), maximumRadius,
                  s1 - s0, R - maximumRadius, offset);
        return;
    }
    if (centre < kDegenerateRadiusTolerance && std::fabs(centre) < kDegenerateRadiusTolerance)
    {
        AddTruncatedSphere(R, offset, s0, s1);
        return;
    }
    // The band around zero has returned above, so the centre is at least 1e-6 beyond the axis
    // here.
    if (centre < kDegenerateRadiusTolerance)
    {
        // The centre lies beyond the axis: the revolved arc is a spindle, a
        // barrel that narrows to a point at both ends.
        const double e = R - maximumRadius;
        // The distance from the arc's centre to the tip radius. The chord of the circle at that
        // distance is the spindle's length: R 5 and maximumRadius 3 give e = 2 and a length of 2 *
        // sqrt(21), about 9.165.
        const double m = e + kSpindleTipRadius;
        const double halfChordSquared = R * R - m * m;
        // Fails when the maximum radius is no larger than the tip radius; written as a negation so
        // that NaN is refused too.
        if (!(halfChordSquared > 0.0))
            ThrowImpossibleTorus();
        const double length = 2.0 * std::sqrt(halfChordSquared) - kSpindleLengthTrim;
        // How far the arc's lower end lies sideways from the centre. It is zero when that end is
        // at the very bottom or top of the circle, or outside it, and such an arc is refused. R 5
        // with s0 = 2 gives 4.
        const double t = std::sqrt(std::fmax(0.0, R * R - (s0 - R) * (s0 - R)));
        if (t <= kConversionExactTolerance)
            ThrowImpossibleTorus();
        // The lower end's vertical distance from the centre, used to turn heights above the full
        // circle into cuts above the spindle's lower tip. With the numbers above u is 3 and the
        // lower cut 9.165 / 2 - 3, about 1.58; the upper cut keeps the arc's height s1 - s0.
        const double u = std::sqrt(std::fmax(0.0, R * R - t * t));
        const double lowerCut = s0 < R ? length / 2.0 - u : length / 2.0 + u;
        AddTruncatedBarrel(offset, length, kSpindleTipRadius, maximumRadius, e, lowerCut,
                           lowerCut + (s1 - s0));
        return;
    }
    Append(std::make_unique<qvCollTruncatedTorus>(offset, maximumRadius, R, m_tolerance, s0, s1));
}

// Re-creation.

void qvPrimitiveVector::Visit(qvCollTruncatedBarrel& p)
{
    AddTruncatedBarrel(p.GetOffset(), p.GetHeight(), p.GetTopRadius(), p.GetBulgeRadius(),
                       p.GetCentreDistance(), p.GetLowerCut(), p.GetUpperCut());
}

void qvPrimitiveVector::Visit(qvCollTruncatedTorus& p)
{
    // Goes through AddArc, so the kind is chosen again from the cuts and radii instead of being
    // taken over.
    AddArc(p.GetOuterRadius(), p.GetTubeRadius(), p.GetOffset(), p.GetLowerCut(), p.GetUpperCut());
}

void qvPrimitiveVector::Visit(qvCollTruncatedSphere& p)
{
    AddTruncatedSphere(p.GetRadius(), p.GetOffset(), p.GetLowerCut(), p.GetUpperCut());
}

void qvPrimitiveVector::Visit(qvCollLens& p)
{
    AddLens(p.GetWidth(), p.GetArcRadius(), p.GetOffset(), p.GetTag(), p.GetFlatRadius());
}

void qvPrimitiveVector::Visit(qvCollBarrel& p)
{
    AddBarrel(p.GetTopRadius(), p.GetBulgeRadius(), p.GetHeight(), p.GetCentreDistance(),
              p.GetOffset());
}

void qvPrimitiveVector::Visit(qvCollTorus& p)
{
    AddTorus(p.GetOuterRadius(), p.GetTubeRadius(), p.GetOffset());
}

void qvPrimitiveVector::Visit(qvCollSphere& p)
{
    AddSphere(p.GetRadius(), p.GetOffset());
}

void qvPrimitiveVector::Visit(qvCollCylinder& p)
{
    AddCylinder(p.GetRadius(), p.GetHeight(), p.GetOffset(), static_cast<int>(p.GetTag()));
}

void qvPrimitiveVector::Visit(qvCollCone& p)
{
    AddCone(p.GetBottomRadius(), p.GetTopRadius(), p.GetHeight(), p.GetOffset(), p.GetTag());
}

// A primitive that dispatches to the base kind adds nothing, so a join leaves it out, whereas
// qvPrimitiveTypeInfo throws for it.
void qvPrimitiveVector::Visit(qvCollPrimitiveGeo&) {}

void qvPrimitiveVector::AppendCopiesTo(qvPrimitiveVector& target) const
{
    // The add methods do not look at the flag, so a disabled vector may well hold primitives; it
    // just gives none of them to a join.
    if (!m_enabled)
        return;
    // The target must be another vector: appending to the list being walked would invalidate the
    // loop's iterators.
    for (qvCollPrimitiveGeo* primitive : m_primitives)
        primitive->Accept(target);
}

std::unique_ptr<qvPrimitiveVector> JoinPrimitiveVectors(const qvPrimitiveVector& first,
                                                        const qvPrimitiveVector& second)
{
    if (std::fabs(first.GetTolerance() - second.GetTolerance()) > kJoinToleranceMatch)
        throw misc::qvException(
            0, "The two primitive vectors to be added have different tolerances", nullptr);
    // When the first vector is disabled the result is too, even if it receives copies from the
    // second; a further join would then skip them.
    std::unique_ptr<qvPrimitiveVector> result(
        new qvPrimitiveVector(first.m_tolerance, first.m_enabled));
    first.AppendCopiesTo(*result);
    second.AppendCopiesTo(*result);
    return result;
}

// Type info.

qvPrimitiveTypeInfo::qvPrimitiveTypeInfo(qvCollPrimitiveGeo& primitive)
    : m_isCone(false), m_isCylinder(false), m_isSphere(false), m_isTorus(false)
{
    // The flags are cleared before this call because the kinds with empty visits below rely on
    // them being false already.
    primitive.Accept(*this);
}

qvPrimitiveTypeInfo::~qvPrimitiveTypeInfo() = default;

void qvPrimitiveTypeInfo::Set(bool cone, bool cylinder, bool sphere, bool torus)
{
    m_isCone = cone;
    m_isCylinder = cylinder;
    m_isSphere = sphere;
    m_isTorus = torus;
}

void qvPrimitiveTypeInfo::Visit(qvCollTruncatedBarrel&) {}

void qvPrimitiveTypeInfo::Visit(qvCollTruncatedTorus&) {}

void qvPrimitiveTypeInfo::Visit(qvCollTruncatedSphere&) {}

void qvPrimitiveTypeInfo::Visit(qvCollLens&) {}

void qvPrimitiveTypeInfo::Visit(qvCollBarrel&) {}

void qvPrimitiveTypeInfo::Visit(qvCollTorus&)
{
    Set(false, false, false, true);
}

void qvPrimitiveTypeInfo::Visit(qvCollSphere&)
{
    Set(false, false, true, false);
}

void qvPrimitiveTypeInfo::Visit(qvCollCylinder&)
{
    Set(false, true, false, false);
}

void qvPrimitiveTypeInfo::Visit(qvCollCone&)
{
    Set(true, false, false, false);
}

void qvPrimitiveTypeInfo::Visit(qvCollPrimitiveGeo&)
{
    throw misc::qvException(0, "Unknown Primitive", nullptr);
}

} // namespace cc
