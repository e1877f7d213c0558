/*
 * Turns tool dimensions into the data the checks read and keeps it in step with pose and motion.
 * Cylinder, sphere and cone refresh precalculated values and a static record. Barrel and lens hold
 * a profile with a motion and a placement, and the truncated kinds hold the uncut profile with a
 * cut band. These profiles are built without the offset, which enters as a lever along the axis
 * once a pose or motion is applied. Copies rebuild their profile from the stored dimensions, so no
 * two objects share one.
 */
#include "verifier/collision/qvCollParams.h"

#include "verifier/collision/profExceptions.h"
#include "verifier/collision/profKugel.h"
#include "verifier/collision/profVector.h"
#include "verifier/collision/qvCollProfiles.h"

#include <cmath>

namespace cc
{

namespace
{

// Heights below this are degenerate; a cone of zero height gets it.
constexpr double kDegenerateDimension = 1e-9;

// The envelope motion of the point lever along the axis, from the motion's
// start pose to its end pose (unit axes).
std::unique_ptr<prof::Bewegung> MakeProfileMotion(const qvCollMotion& motion, double lever)
{
    // Only the two end poses are read; the path between them is left to prof::Bewegung. Moving the
    // point along the axis does not turn the axis, so the directions go in unchanged.
    const qvCollPose start = motion.PoseAt(0.0);
    const qvCollPose end = motion.PoseAt(1.0);
    double p0[3];
    double p1[3];
    prof::Combine(1.0, start.m_point, lever, start.m_direction, p0);
    prof::Combine(1.0, end.m_point, lever, end.m_direction, p1);
    return std::make_unique<prof::Bewegung>(p0, start.m_direction, p1, end.m_direction);
}

// A motion that stays at the pose point moved by lever along the axis.
std::unique_ptr<prof::Bewegung> MakeStandstill(const qvCollPose& pose, double lever)
{
    // The same point and axis serve as start and end. Pose point (1, 2, 0), axis (0, 0, 1) and
    // lever 3 give (1, 2, 3) for both.
    double p[3];
    prof::Combine(1.0, pose.m_point, lever, pose.m_direction, p);
    return std::make_unique<prof::Bewegung>(p, pose.m_direction, p, pose.m_direction);
}

// The motion the truncated kinds hold before a pose or motion is set.
std::unique_ptr<prof::Bewegung> MakePlaceholderMotion()
{
    // Fixed values that know nothing of offset or cuts. A pose or motion has to be set before the
    // profile motion describes the tool.
    const double start[3] = {0.0, 0.0, 0.0};
    const double end[3] = {5.0, 0.0, 0.0};
    const double axis[3] = {0.0, 0.0, 1.0};
    return std::make_unique<prof::Bewegung>(start, axis, end, axis);
}

// The radius of a sphere of radius R at height h above its bottom.
double SphereRadiusAt(double R, double h)
{
    // Signed distance from the centre. For R = 5 and h = 2 it is -3, giving sqrt(25 - 9) = 4. A
    // height outside 0 to 2R makes the difference negative, and the clamp turns that into radius 0
    // instead of NaN.
    const double d = h - R;
    return std::sqrt(std::fmax(0.0, R * R - d * d));
}

double SafeRoot(double square)
{
    // Written as a negated comparison so that NaN is refused too; square < 0.0 would let it
    // through.
    if (!(square >= 0.0))
        throw prof::Werkzeugfehler();
    return std::sqrt(square);
}

} // namespace

// ---- cylinder ----

qvCollCylinderParams::qvCollCylinderParams(double offset, double radius, double height,
                                           uint32_t tag, const qvTolerance& tolerance)
    : qvCollClosedFormParams(
          offset, 0.0, tolerance,
          [&](const qvCheckTolerance& check) { return qvPreCalcCylinder(radius, height, check); },
          qvStaticCylinder(radius, height)),
      m_radius(radius), m_height(height), m_tag(tag)
{
}

// The fields declared for this kind are plain values, so memberwise copying is enough; kinds that
// own a profile need a constructor of their own.
qvCollCylinderParams::qvCollCylinderParams(const qvCollCylinderParams& other) = default;

qvCollCylinderParams::~qvCollCylinderParams() = default;

void qvCollCylinderParams::UpdatePreCalc()
{
    // Reads the stored motion and tolerance, so both must be current before this is called.
    m_preCalc.Reset(m_radius, m_height, m_checkTolerance, m_motion, GetOffset());
}

void qvCollCylinderParams::UpdateStatic()
{
    // Goes through ReplaceStatic because a newly built record does not yet lie at the pose and
    // offset.
    ReplaceStatic(qvStaticCylinder(m_radius, m_height));
}

// ---- sphere ----

qvCollSphereParams::qvCollSphereParams(double offset, double radius, const qvTolerance& tolerance)
    : qvCollClosedFormParams(
          offset, radius, tolerance,
          [&](const qvCheckTolerance& check) { return qvPreCalcSphere(radius, check); },
          qvStaticSphere(radius)),
      m_radius(radius)
{
}

qvCollSphereParams::qvCollSphereParams(const qvCollSphereParams& other) = default;

qvCollSphereParams::~qvCollSphereParams() = default;

void qvCollSphereParams::UpdatePreCalc()
{
    m_preCalc.Reset(m_radius, m_checkTolerance, m_motion, GetOffset());
}

void qvCollSphereParams::UpdateStatic()
{
    ReplaceStatic(qvStaticSphere(m_radius));
}

// ---- cone ----

namespace
{

// Maps 0 and 5e-10 to 1e-9 but passes -1 on unchanged, so that a negative height still reaches the
// profile builder and is refused there instead of being hidden.
double ConeHeight(double height)
{
    return height >= 0.0 && height < kDegenerateDimension ? kDegenerateDimension : height;
}

} // namespace

// The base is built before the members, so its arguments call ConeHeight on the parameter and
// cannot use m_height. The profile can use it, because m_height is declared ahead of m_profile;
// keep that order.
qvCollConeParams::qvCollConeParams(double offset, double bottomRadius, double topRadius,
                                   double height, int tag, const qvTolerance& tolerance)
    : qvCollClosedFormParams(
          offset, 0.0, tolerance,
          [&](const qvCheckTolerance& check)
          { return qvPreCalcCone(bottomRadius, topRadius, ConeHeight(height), check); },
          qvStaticCone(bottomRadius, topRadius, ConeHeight(height))),
      m_bottomRadius(bottomRadius), m_topRadius(topRadius), m_height(ConeHeight(height)),
      m_tag(tag), m_profile(MakeConeProfile(m_height, bottomRadius, topRadius, 0.0))
{
}

// The profile is held by a unique_ptr to its base type and cannot be copied memberwise, so it is
// built anew. The stored height has already been raised and needs no second ConeHeight.
qvCollConeParams::qvCollConeParams(const qvCollConeParams& other)
    : qvCollClosedFormParams(other), m_bottomRadius(other.m_bottomRadius),
      m_topRadius(other.m_topRadius), m_height(other.m_height), m_tag(other.m_tag),
      m_profile(MakeConeProfile(m_height, m_bottomRadius, m_topRadius, 0.0))
{
}

qvCollConeParams::~qvCollConeParams() = default;

void qvCollConeParams::UpdatePreCalc()
{
    m_preCalc.Reset(m_bottomRadius, m_topRadius, m_height, m_checkTolerance, m_motion, GetOffset());
}

void qvCollConeParams::UpdateStatic()
{
    ReplaceStatic(qvStaticCone(m_bottomRadius, m_topRadius, m_height));
}

// ---- barrel and lens ----

qvCollProfileParams::qvCollProfileParams(double offset, const qvTolerance& tolerance)
    : qvCollPrimitiveGeoParams(offset, 0.0, tolerance),
      m_profileMotion(MakeStandstill(m_pose, offset))
{
    // Start and end tip coincide in a standstill, so placement and profile motion agree on the
    // default pose from the beginning.
    m_placement.SetPose(m_profileMotion->m_startTip, m_pose.m_direction);
}

// Leaves m_profile null. A derived copy constructor has to fill it, or GetProfile returns null.
qvCollProfileParams::qvCollProfileParams(const qvCollProfileParams& other)
    : qvCollPrimitiveGeoParams(other),
      m_profileMotion(std::make_unique<prof::Bewegung>(*other.m_profileMotion)),
      m_placement(other.m_placement)
{
    // The derived copy rebuilds the profile.
}

qvCollProfileParams::~qvCollProfileParams() = default;

// Replaces the base version without calling it. The profile motion keeps its last value, so
// GetProfileMotion is meaningful only while IsMoving is true.
void qvCollProfileParams::SetPosition(const qvCollPose& pose)
{
    double p[3];
    prof::Combine(1.0, pose.m_point, GetOffset(), pose.m_direction, p);
    m_placement.SetPose(p, pose.m_direction);
    m_pose = pose;
    m_moving = false;
}

void qvCollProfileParams::SetMotion(const qvCollMotion& motion)
{
    m_profileMotion = MakeProfileMotion(motion, GetOffset());
    m_motion = motion;
    // Set without looking at the motion, so even one that starts and ends at the same pose is
    // checked as a movement. The placement is not updated here.
    m_moving = true;
}

// Solves the arc from the top rim downwards. Height 14, top radius 1, bulge radius 5 and centre
// distance 5 give arc radius 10, centre height 14 - sqrt(100 - 36) = 6 and bottom radius sqrt(100
// - 36) - 5 = 3.
qvBarrelArc::qvBarrelArc(double height, double topRadius, double bulgeRadius, double centreDistance)
    : m_arcRadius(bulgeRadius + centreDistance), m_centreDistance(centreDistance)
{
    // Radii count from the axis, but the arc's centre lies the centre distance beyond it, so that
    // distance is added to get the span from centre to rim.
    const double rim = topRadius + centreDistance;
    // The root is not negative, which puts the centre at or below the top rim. It throws if the
    // top radius exceeds the bulge radius, for the arc then misses the rim.
    m_centreHeight = height - SafeRoot(m_arcRadius * m_arcRadius - rim * rim);
    // Throws when the base plane lies farther from the centre than the arc radius.
    m_bottomRadius =
        SafeRoot(m_arcRadius * m_arcRadius - m_centreHeight * m_centreHeight) - centreDistance;
}

// Continuing the example in the constructor, height 6 gives the full bulge 5, height 12 gives
// sqrt(100 - 36) - 5 = 3 and height 14 gives the top radius 1. A height more than the arc radius
// from the centre throws.
double qvBarrelArc::RadiusAt(double h) const
{
    const double d = h - m_centreHeight;
    return SafeRoot(m_arcRadius * m_arcRadius - d * d) - m_centreDistance;
}

qvCollBarrelParams::qvCollBarrelParams(double height, double topRadius, double bulgeRadius,
                                       double centreDistance, double offset,
                                       const qvTolerance& tolerance)
    : qvCollProfileParams(offset, tolerance), m_height(height), m_topRadius(topRadius),
      m_bulgeRadius(bulgeRadius), m_centreDistance(centreDistance)
{
    // Solved before the profile is made, so dimensions the arc cannot meet throw here.
    const qvBarrelArc arc(height, topRadius, bulgeRadius, centreDistance);
    m_bottomRadius = arc.m_bottomRadius;
    m_profile = MakeBarrelProfile(m_bottomRadius, topRadius, height, arc.m_arcRadius, 0.0);
}

qvCollBarrelParams::qvCollBarrelParams(const qvCollBarrelParams& other)
    : qvCollProfileParams(other), m_height(other.m_height), m_topRadius(other.m_topRadius),
      m_bulgeRadius(other.m_bulgeRadius), m_centreDistance(other.m_centreDistance),
      m_bottomRadius(other.m_bottomRadius)
{
    // Bulge radius plus centre distance is the arc radius again, and the bottom radius was copied,
    // so the arc need not be solved a second time.
    m_profile = MakeBarrelProfile(m_bottomRadius, m_topRadius, m_height,
                                  m_bulgeRadius + m_centreDistance, 0.0);
}

qvCollBarrelParams::~qvCollBarrelParams() = default;

namespace
{

// Twice the height of one arc over the span between flat and rim. Arc radius 5, width 10 and flat
// radius 1 give a span of 4 and a height of 2 * (5 - sqrt(25 - 16)) = 4. With width 12 and no flat
// the span 6 exceeds the arc radius and SafeRoot throws.
double LensHeight(double arcRadius, double width, double flatRadius)
{
    const double half = width / 2.0 - flatRadius;
    return 2.0 * (arcRadius - SafeRoot(arcRadius * arcRadius - half * half));
}

} // namespace

// The height is worked out from the parameters, not the fields, because m_lensHeight is declared
// first and the other fields are still unset at that point.
qvCollLensParams::qvCollLensParams(double arcRadius, double width, double offset, int tag,
                                   const qvTolerance& tolerance, double flatRadius)
    : qvCollProfileParams(offset, tolerance),
      m_lensHeight(LensHeight(arcRadius, width, flatRadius)), m_width(width),
      m_flatRadius(flatRadius), m_arcRadius(arcRadius), m_tag(tag)
{
    m_profile = MakeLensProfile(m_lensHeight, width, flatRadius, 0.0);
}

qvCollLensParams::qvCollLensParams(const qvCollLensParams& other)
    : qvCollProfileParams(other), m_lensHeight(other.m_lensHeight), m_width(other.m_width),
      m_flatRadius(other.m_flatRadius), m_arcRadius(other.m_arcRadius), m_tag(other.m_tag)
{
    m_profile = MakeLensProfile(m_lensHeight, m_width, m_flatRadius, 0.0);
}

qvCollLensParams::~qvCollLensParams() = default;

// ---- the cut band ----

qvCollCutBand::qvCollCutBand(double lowerCut, double upperCut, double lowerCutRadius,
                             double upperCutRadius)
    : m_profileMotion(MakePlaceholderMotion()), m_lowerCut(lowerCut), m_upperCut(upperCut),
      m_lowerCutRadius(lowerCutRadius), m_upperCutRadius(upperCutRadius)
{
}

// Duplicates the motion object, so a later PlaceProfile or MoveProfile on one band does not touch
// the other.
qvCollCutBand::qvCollCutBand(const qvCollCutBand& other)
    : m_profileMotion(std::make_unique<prof::Bewegung>(*other.m_profileMotion)),
      m_lowerCut(other.m_lowerCut), m_upperCut(other.m_upperCut),
      m_lowerCutRadius(other.m_lowerCutRadius), m_upperCutRadius(other.m_upperCutRadius)
{
}

qvCollCutBand::~qvCollCutBand() = default;

void qvCollCutBand::PlaceProfile(const qvCollPose& pose, double offset)
{
    // Lowers the uncut profile by the lower cut so that the cut plane lands on the offset. With
    // offset 10 and lower cut 3 the origin goes to 7, and height 3 on the profile lies at 10.
    m_profileMotion = MakeStandstill(pose, offset - m_lowerCut);
}

void qvCollCutBand::MoveProfile(const qvCollMotion& motion, double offset)
{
    m_profileMotion = MakeProfileMotion(motion, offset - m_lowerCut);
}

// ---- truncated sphere ----

qvCollTruncatedSphereParams::qvCollTruncatedSphereParams(double offset, double radius,
                                                         const qvTolerance& tolerance,
                                                         double lowerCut, double upperCut)
    : qvCollSphereParams(offset, radius, tolerance),
      qvCollCutBand(lowerCut, upperCut, [radius](double h) { return SphereRadiusAt(radius, h); }),
      m_sphere(std::make_unique<prof::Kugel>(radius, 0.0))
{
}

// Reading GetRadius is possible here because the sphere base has been copied before m_sphere is
// built.
qvCollTruncatedSphereParams::qvCollTruncatedSphereParams(const qvCollTruncatedSphereParams& other)
    : qvCollSphereParams(other), qvCollCutBand(other),
      m_sphere(std::make_unique<prof::Kugel>(GetRadius(), 0.0))
{
}

qvCollTruncatedSphereParams::~qvCollTruncatedSphereParams() = default;

// Two records describe this shape, the cut band's profile motion and the sphere's own data, and
// both have to be given the same pose.
void qvCollTruncatedSphereParams::SetPosition(const qvCollPose& pose)
{
    PlaceProfile(pose, GetOffset());
    // The sphere's own record follows as well.
    qvCollSphereParams::SetPosition(pose);
}

void qvCollTruncatedSphereParams::SetMotion(const qvCollMotion& motion)
{
    // Has to come before the base call. For a standstill that call ends in SetPosition, which puts
    // a resting profile in place; moving the profile afterwards would overwrite it.
    MoveProfile(motion, GetOffset());
    // A standstill comes back through SetPosition.
    qvCollSphereParams::SetMotion(motion);
}

// ---- truncated barrel ----

namespace
{

// Starts and ends at the origin. It merely fills the motion field until SetMotion supplies a real
// one.
qvCollMotion OriginMotion()
{
    const double origin[3] = {0.0, 0.0, 0.0};
    const double axis[3] = {0.0, 0.0, 1.0};
    return qvCollMotion(origin, origin, axis);
}

} // namespace

// The arc is solved twice: the cut band is a base and needs its radii before any member exists, so
// its lambda carries an arc of its own. The profile is that of the whole barrel; the cuts are kept
// only in the band.
qvCollTruncatedBarrelParams::qvCollTruncatedBarrelParams(double offset, double height,
                                                         double topRadius, double bulgeRadius,
                                                         double centreDistance,
                                                         const qvTolerance& tolerance,
                                                         double lowerCut, double upperCut)
    : qvCollCutBand(lowerCut, upperCut,
                    [arc = qvBarrelArc(height, topRadius, bulgeRadius, centreDistance)](double h)
                    { return arc.RadiusAt(h); }),
      m_height(height), m_topRadius(topRadius), m_bulgeRadius(bulgeRadius),
      m_centreDistance(centreDistance), m_offset(offset), m_tolerance(tolerance),
      m_checkTolerance(tolerance), m_moving(true), m_motion(OriginMotion())
{
    const qvBarrelArc arc(height, topRadius, bulgeRadius, centreDistance);
    m_profile = MakeBarrelProfile(arc.m_bottomRadius, topRadius, height, arc.m_arcRadius, 0.0);
}

qvCollTruncatedBarrelParams::qvCollTruncatedBarrelParams(const qvCollTruncatedBarrelParams& other)
    : qvCollCutBand(other), m_height(other.m_height), m_topRadius(other.m_topRadius),
      m_bulgeRadius(other.m_bulgeRadius), m_centreDistance(other.m_centreDistance),
      m_offset(other.m_offset), m_tolerance(other.m_tolerance),
      m_checkTolerance(other.m_checkTolerance), m_moving(other.m_moving), m_pose(other.m_pose),
      m_motion(other.m_motion)
{
    // The bottom radius is not stored in this class, so the arc is solved again from the copied
    // dimensions.
    const qvBarrelArc arc(m_height, m_topRadius, m_bulgeRadius, m_centreDistance);
    m_profile = MakeBarrelProfile(arc.m_bottomRadius, m_topRadius, m_height, arc.m_arcRadius, 0.0);
}

qvCollTruncatedBarrelParams::~qvCollTruncatedBarrelParams() = default;

void qvCollTruncatedBarrelParams::SetPosition(const qvCollPose& pose)
{
    // Unlike the whole barrel, this kind has no separate placement: at rest too, the pose is held
    // as a profile motion that stands still.
    PlaceProfile(pose, m_offset);
    m_pose = pose;
    m_moving = false;
}

void qvCollTruncatedBarrelParams::SetMotion(const qvCollMotion& motion)
{
    // Overwrites the resting profile, while m_pose keeps the last position set. There is no
    // standstill test here either.
    MoveProfile(motion, m_offset);
    m_motion = motion;
    m_moving = true;
}

} // namespace cc
