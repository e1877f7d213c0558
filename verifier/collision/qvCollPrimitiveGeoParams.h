#pragma once

#include "verifier/collision/qvCollRecords.h"

namespace cc
{

// What the parameter classes of the primitives share: pose, motion,
// tolerance and the subdivision of motions that turn the axis too much to be
// checked in one piece.
class qvCollPrimitiveGeoParams
{
public:
    // The lever of the subdivision is lever1 + lever2.
    qvCollPrimitiveGeoParams(double lever1, double lever2, const qvTolerance& tolerance);
    qvCollPrimitiveGeoParams(const qvCollPrimitiveGeoParams& other);
    qvCollPrimitiveGeoParams& operator=(const qvCollPrimitiveGeoParams&) = delete;
    virtual ~qvCollPrimitiveGeoParams();

    // At rest at pose.
    virtual void SetPosition(const qvCollPose& pose);
    // A standstill motion acts as SetPosition at its start pose. A motion
    // needing more than 150 pieces throws misc::qvException 7002 "split no
    // overflow" and leaves the object as it was.
    virtual void SetMotion(const qvCollMotion& motion);
    virtual void UpdatePreCalc();
    virtual void UpdateStatic();

    bool IsMoving() const { return m_moving; }
    bool IsSplit() const { return m_split; }
    const qvDynamicPosVector& GetSubMotions() const { return m_subMotions; }
    const qvCollMotion& GetMotion() const { return m_motion; }
    const qvCollPose& GetPosition() const { return m_pose; }
    const qvTolerance& GetTolerance() const { return m_tolerance; }
    const qvCheckTolerance& GetCheckTolerance() const { return m_checkTolerance; }
    double GetLever() const { return m_lever1 + m_lever2; }

    // The number of pieces (1 to 150) that keeps the sagitta of the lever
    // within e on every piece; more than 150 throws 7002 "split no overflow".
    static int SplitCount(double lever, const qvCollMotion& motion, double e);

protected:
    double m_lever1;
    double m_lever2;
    qvDynamicPosVector m_subMotions;
    bool m_split;
    bool m_moving;
    qvTolerance m_tolerance;
    qvCheckTolerance m_checkTolerance;
    qvCollMotion m_motion;
    qvCollPose m_pose;

private:
    // The base's own motion rule, also used while constructing.
    void ApplyMotion(const qvCollMotion& motion);
};

} // namespace cc
