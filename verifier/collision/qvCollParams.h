#pragma once

#include "verifier/collision/profBewegung.h"
#include "verifier/collision/profTippunkt.h"
#include "verifier/collision/profWerkzeug.h"
#include "verifier/collision/qvCollPrimitiveGeoParams.h"

#include <cstdint>
#include <memory>

// The parameter objects of the primitive kinds: dimensions, pose and motion,
// and what the checks need of them (the precalculated values and static
// records of the closed-form checks, or the profile, its motion and its
// placement for the envelope checks). The torus kinds keep prof::TorusChecker
// as their record.

namespace cc
{

// What the closed-form kinds share: precalculated values for the moving
// checks and a static record for the checks at rest, both kept at the offset
// along the axis as the pose and the motion change.
template <class PreCalc, class Static>
class qvCollClosedFormParams : public qvCollPrimitiveGeoParams
{
public:
    void SetPosition(const qvCollPose& pose) override
    {
        qvCollPrimitiveGeoParams::SetPosition(pose);
        m_static.Place(m_pose, GetOffset());
    }
    void SetMotion(const qvCollMotion& motion) override
    {
        qvCollPrimitiveGeoParams::SetMotion(motion);
        if (m_moving && !m_split)
            m_preCalc.SetFromMotion(m_motion, GetOffset());
    }

    double GetOffset() const { return m_lever1; }
    const PreCalc& GetPreCalc() const { return m_preCalc; }
    const Static& GetStatic() const { return m_static; }

protected:
    // makePreCalc builds the values from the check tolerance the base derives
    // from tolerance. At rest at the default pose, the record must already
    // hold the offset.
    template <class MakePreCalc>
    qvCollClosedFormParams(double offset, double lever2, const qvTolerance& tolerance,
                           MakePreCalc makePreCalc, const Static& record)
        : qvCollPrimitiveGeoParams(offset, lever2, tolerance),
          m_preCalc(makePreCalc(m_checkTolerance)), m_static(record)
    {
        m_static.Place(m_pose, offset);
    }
    qvCollClosedFormParams(const qvCollClosedFormParams& other) = default;

    // A fresh record placed at the pose.
    void ReplaceStatic(const Static& record)
    {
        m_static = record;
        m_static.Place(m_pose, GetOffset());
    }

    PreCalc m_preCalc;
    Static m_static;
};

class qvCollCylinderParams : public qvCollClosedFormParams<qvPreCalcCylinder, qvStaticCylinder>
{
public:
    qvCollCylinderParams(double offset, double radius, double height, uint32_t tag,
                         const qvTolerance& tolerance);
    qvCollCylinderParams(const qvCollCylinderParams& other);
    ~qvCollCylinderParams() override;

    void UpdatePreCalc() override;
    void UpdateStatic() override;

    double GetRadius() const { return m_radius; }
    double GetHeight() const { return m_height; }
    uint32_t GetTag() const { return m_tag; }

private:
    double m_radius;
    double m_height;
    uint32_t m_tag;
};

class qvCollSphereParams : public qvCollClosedFormParams<qvPreCalcSphere, qvStaticSphere>
{
public:
    qvCollSphereParams(double offset, double radius, const qvTolerance& tolerance);
    qvCollSphereParams(const qvCollSphereParams& other);
    ~qvCollSphereParams() override;

    void UpdatePreCalc() override;
    void UpdateStatic() override;

    double GetRadius() const { return m_radius; }

private:
    double m_radius;
};

class qvCollConeParams : public qvCollClosedFormParams<qvPreCalcCone, qvStaticCone>
{
public:
    // A height in [0, 1e-9) becomes 1e-9; a negative one makes the profile
    // builder throw prof::Werkzeugfehler.
    qvCollConeParams(double offset, double bottomRadius, double topRadius, double height, int tag,
                     const qvTolerance& tolerance);
    qvCollConeParams(const qvCollConeParams& other);
    ~qvCollConeParams() override;

    void UpdatePreCalc() override;
    void UpdateStatic() override;

    double GetBottomRadius() const { return m_bottomRadius; }
    double GetTopRadius() const { return m_topRadius; }
    double GetHeight() const { return m_height; }
    int GetTag() const { return m_tag; }
    prof::Werkzeug* GetProfile() const { return m_profile.get(); }

private:
    double m_bottomRadius;
    double m_topRadius;
    double m_height;
    int m_tag;
    std::unique_ptr<prof::Werkzeug> m_profile;
};

// What barrel and lens share: a profile placed at the pose or moved along
// the motion, with neither standstill test nor subdivision.
class qvCollProfileParams : public qvCollPrimitiveGeoParams
{
public:
    qvCollProfileParams(double offset, const qvTolerance& tolerance);
    qvCollProfileParams(const qvCollProfileParams& other);
    ~qvCollProfileParams() override;

    void SetPosition(const qvCollPose& pose) override;
    void SetMotion(const qvCollMotion& motion) override;

    double GetOffset() const { return m_lever1; }
    prof::Werkzeug* GetProfile() const { return m_profile.get(); }
    const prof::Bewegung& GetProfileMotion() const { return *m_profileMotion; }
    const prof::Tippunkt& GetPlacement() const { return m_placement; }

protected:
    std::unique_ptr<prof::Bewegung> m_profileMotion;
    prof::Tippunkt m_placement;
    std::unique_ptr<prof::Werkzeug> m_profile;
};

class qvCollBarrelParams : public qvCollProfileParams
{
public:
    // The arc of radius bulge + centre distance has its centre at radius
    // -centre distance; it passes through the top rim. Throws
    // prof::Werkzeugfehler when the values describe no barrel.
    qvCollBarrelParams(double height, double topRadius, double bulgeRadius, double centreDistance,
                       double offset, const qvTolerance& tolerance);
    qvCollBarrelParams(const qvCollBarrelParams& other);
    ~qvCollBarrelParams() override;

    double GetHeight() const { return m_height; }
    double GetTopRadius() const { return m_topRadius; }
    double GetBulgeRadius() const { return m_bulgeRadius; }
    double GetCentreDistance() const { return m_centreDistance; }
    double GetBottomRadius() const { return m_bottomRadius; }

private:
    double m_height;
    double m_topRadius;
    double m_bulgeRadius;
    double m_centreDistance;
    double m_bottomRadius;
};

class qvCollLensParams : public qvCollProfileParams
{
public:
    // Throws prof::Werkzeugfehler when the arc cannot span the rim.
    qvCollLensParams(double arcRadius, double width, double offset, int tag,
                     const qvTolerance& tolerance, double flatRadius);
    qvCollLensParams(const qvCollLensParams& other);
    ~qvCollLensParams() override;

    double GetLensHeight() const { return m_lensHeight; }
    double GetHalfWidth() const { return m_width / 2.0; }
    double GetWidth() const { return m_width; }
    double GetArcRadius() const { return m_arcRadius; }
    double GetFlatRadius() const { return m_flatRadius; }
    int GetTag() const { return m_tag; }

private:
    double m_lensHeight;
    double m_width;
    double m_flatRadius;
    double m_arcRadius;
    int m_tag;
};

// What the truncated kinds share: the cuts, measured from the bottom of the
// uncut profile, the radii there, and the motion of the uncut profile, whose
// origin lies lower cut below the offset along the axis.
class qvCollCutBand
{
public:
    // radiusAt gives the uncut profile's radius at a height above its bottom.
    template <class RadiusAt>
    qvCollCutBand(double lowerCut, double upperCut, RadiusAt radiusAt)
        : qvCollCutBand(lowerCut, upperCut, radiusAt(lowerCut), radiusAt(upperCut))
    {
    }
    qvCollCutBand(const qvCollCutBand& other);
    qvCollCutBand& operator=(const qvCollCutBand&) = delete;
    ~qvCollCutBand();

    const prof::Bewegung& GetProfileMotion() const { return *m_profileMotion; }
    double GetLowerCut() const { return m_lowerCut; }
    double GetUpperCut() const { return m_upperCut; }
    double GetLowerCutRadius() const { return m_lowerCutRadius; }
    double GetUpperCutRadius() const { return m_upperCutRadius; }

protected:
    // The profile of the piece with its bottom at offset, at rest at pose or
    // moving along motion.
    void PlaceProfile(const qvCollPose& pose, double offset);
    void MoveProfile(const qvCollMotion& motion, double offset);

private:
    qvCollCutBand(double lowerCut, double upperCut, double lowerCutRadius, double upperCutRadius);

    std::unique_ptr<prof::Bewegung> m_profileMotion;
    double m_lowerCut;
    double m_upperCut;
    double m_lowerCutRadius;
    double m_upperCutRadius;
};

class qvCollTruncatedSphereParams : public qvCollSphereParams, public qvCollCutBand
{
public:
    // Cuts measured from the bottom of the whole sphere.
    qvCollTruncatedSphereParams(double offset, double radius, const qvTolerance& tolerance,
                                double lowerCut, double upperCut);
    qvCollTruncatedSphereParams(const qvCollTruncatedSphereParams& other);
    ~qvCollTruncatedSphereParams() override;

    void SetPosition(const qvCollPose& pose) override;
    void SetMotion(const qvCollMotion& motion) override;

    prof::Werkzeug* GetProfile() const { return m_sphere.get(); }

private:
    std::unique_ptr<prof::Werkzeug> m_sphere;
};

class qvCollTruncatedBarrelParams : public qvCollCutBand
{
public:
    qvCollTruncatedBarrelParams(double offset, double height, double topRadius, double bulgeRadius,
                                double centreDistance, const qvTolerance& tolerance,
                                double lowerCut, double upperCut);
    qvCollTruncatedBarrelParams(const qvCollTruncatedBarrelParams& other);
    qvCollTruncatedBarrelParams& operator=(const qvCollTruncatedBarrelParams&) = delete;
    virtual ~qvCollTruncatedBarrelParams();

    // The profile's origin lies at offset - lower cut along the axis.
    void SetPosition(const qvCollPose& pose);
    void SetMotion(const qvCollMotion& motion);

    prof::Werkzeug* GetProfile() const { return m_profile.get(); }
    double GetHeight() const { return m_height; }
    double GetTopRadius() const { return m_topRadius; }
    double GetBulgeRadius() const { return m_bulgeRadius; }
    double GetCentreDistance() const { return m_centreDistance; }
    double GetOffset() const { return m_offset; }
    const qvTolerance& GetTolerance() const { return m_tolerance; }
    const qvCheckTolerance& GetCheckTolerance() const { return m_checkTolerance; }
    bool IsMoving() const { return m_moving; }
    const qvCollPose& GetPosition() const { return m_pose; }
    const qvCollMotion& GetMotion() const { return m_motion; }

private:
    std::unique_ptr<prof::Werkzeug> m_profile;
    double m_height;
    double m_topRadius;
    double m_bulgeRadius;
    double m_centreDistance;
    double m_offset;
    qvTolerance m_tolerance;
    qvCheckTolerance m_checkTolerance;
    bool m_moving;
    qvCollPose m_pose;
    qvCollMotion m_motion;
};

// The barrel's arc: radius A = bulge + centre distance, centre at axial
// height zc and radius -centre distance; the bottom radius where it meets the
// base. Throws prof::Werkzeugfehler when the arc cannot reach the top rim.
struct qvBarrelArc
{
    qvBarrelArc(double height, double topRadius, double bulgeRadius, double centreDistance);
    // The radius of the barrel at axial height h.
    double RadiusAt(double h) const;

    double m_arcRadius;
    double m_centreHeight;
    double m_centreDistance;
    double m_bottomRadius;
};

} // namespace cc
