/*
 * Gives tests a primitive without a shape. The setters drop what they are given, so the getters
 * keep returning the default-built motion and pose, and the three checks return a
 * value-initialised result for every input. Only the constructor's tolerance sets one instance
 * apart from another.
 */
#pragma once

#include "verifier/collision/qvCollPrimitiveGeo.h"

// A primitive of no concrete kind: it is at rest, has no extent and touches
// nothing; visitors meet it only through their catch-all visit.
class qvvPlainPrimitive : public cc::qvCollPrimitiveGeo
{
public:
    explicit qvvPlainPrimitive(const cc::qvTolerance& tolerance)
        : m_tolerance(tolerance), m_check(m_tolerance)
    {
    }

    void SetMotion(const cc::qvCollMotion&) override {}
    void SetPosition(const cc::qvCollPose&) override {}
    // Allocates a copy that carries the same tolerance; the raw pointer leaves its deletion to the
    // caller.
    qvCollPrimitiveGeo* Clone() const override { return new qvvPlainPrimitive(*this); }
    double GetBoundingRadius() const override { return 0; }
    double GetBottom() const override { return 0; }
    double GetTop() const override { return 0; }
    const cc::qvCollMotion& GetMotion() const override { return m_motion; }
    const cc::qvCollPose& GetPosition() const override { return m_pose; }
    bool IsMoving() const override { return false; }
    const cc::qvCheckTolerance& GetCheckTolerance() const override { return m_check; }
    const cc::qvTolerance& GetTolerance() const override { return m_tolerance; }
    cc::qvCheckRes CheckPoint(const cadcam::qvTPoint3d<double>&) const override { return {}; }
    cc::qvCheckRes CheckLine(const cc::qvCollLine&) const override { return {}; }
    cc::qvCheckRes CheckTriangle(const cc::qvCollTriangle&) const override { return {}; }

private:
    cc::qvCollMotion m_motion;
    cc::qvCollPose m_pose;
    // Must stay declared above m_check, which is initialised from this member: members are built
    // in declaration order.
    cc::qvTolerance m_tolerance;
    cc::qvCheckTolerance m_check;
};
