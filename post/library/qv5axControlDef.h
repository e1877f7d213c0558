#pragma once

#include <cstdint>

namespace post
{

// How the control wants each rotary angle of a 5-axis run written.
class qv5axControlDef
{
public:
    // Stored as 32 bits; other values leave the angle as posted.
    enum angleLimit : int32_t
    {
        NO_LIMIT = 0,
        LIMIT_0_360 = 1,
        LIMIT_180_180 = 2
    };

    qv5axControlDef() = default;
    qv5axControlDef(const qv5axControlDef& other) = default;
    qv5axControlDef& operator=(const qv5axControlDef& other) = default;

    angleLimit GetFirstAngleLimit() const { return m_firstAngleLimit; }
    void SetFirstAngleLimit(angleLimit mode) { m_firstAngleLimit = mode; }
    angleLimit GetSecondAngleLimit() const { return m_secondAngleLimit; }
    void SetSecondAngleLimit(angleLimit mode) { m_secondAngleLimit = mode; }

private:
    angleLimit m_firstAngleLimit = NO_LIMIT;
    angleLimit m_secondAngleLimit = NO_LIMIT;
};

// One angle in degrees written in one mode: [0, 360), (-180, 180] or as it is.
double ApplyAngleLimitToRotAxis(double angle, qv5axControlDef::angleLimit mode);

} // namespace post
