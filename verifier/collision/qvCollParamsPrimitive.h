#pragma once

#include "verifier/collision/qvCollPrimitiveGeo.h"

#include <type_traits>

namespace cc
{

// A kind whose pose, motion and tolerances live in its parameter object: the
// operations that only hand over to it.
template <class Base, class Params> class qvCollParamsPrimitive : public Base
{
public:
    void SetMotion(const qvCollMotion& motion) override { m_params.SetMotion(motion); }
    void SetPosition(const qvCollPose& pose) override { m_params.SetPosition(pose); }
    const qvCollMotion& GetMotion() const override { return m_params.GetMotion(); }
    const qvCollPose& GetPosition() const override { return m_params.GetPosition(); }
    bool IsMoving() const override { return m_params.IsMoving(); }
    const qvCheckTolerance& GetCheckTolerance() const override
    {
        return m_params.GetCheckTolerance();
    }
    const qvTolerance& GetTolerance() const override { return m_params.GetTolerance(); }

protected:
    // The kind's constructor arguments build its parameters; a copy of a kind
    // goes to the copy constructor below, never here.
    template <class First, class... Rest,
              class = std::enable_if_t<!std::is_base_of_v<qvCollParamsPrimitive, First>>>
    explicit qvCollParamsPrimitive(const First& first, const Rest&... rest)
        : m_params(first, rest...)
    {
    }
    qvCollParamsPrimitive(const qvCollParamsPrimitive& other)
        : Base(other), m_params(other.m_params)
    {
    }

    Params m_params;
};

// A truncated kind whose cut values live in its parameter object as well.
template <class Params>
class qvCollParamsTruncatedPrimitive
    : public qvCollParamsPrimitive<qvCollPrimitiveTruncatedGeo, Params>
{
    using Forwarding = qvCollParamsPrimitive<qvCollPrimitiveTruncatedGeo, Params>;

public:
    double GetLowerCut() const override { return this->m_params.GetLowerCut(); }
    double GetUpperCut() const override { return this->m_params.GetUpperCut(); }
    double GetLowerCutRadius() const override { return this->m_params.GetLowerCutRadius(); }
    double GetUpperCutRadius() const override { return this->m_params.GetUpperCutRadius(); }

protected:
    using Forwarding::Forwarding;
};

} // namespace cc
