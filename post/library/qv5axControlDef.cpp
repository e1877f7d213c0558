/*
 * Brings a rotary angle in degrees into the range its mode asks for; an unlisted mode returns it
 * unchanged.
 */
#include "post/library/qv5axControlDef.h"

#include "foundation/post/qvAngleHelpers.h"

namespace post
{

double ApplyAngleLimitToRotAxis(double angle, qv5axControlDef::angleLimit mode)
{
    if (mode == qv5axControlDef::LIMIT_0_360)
        NormalizeAngle360(angle);
    else if (mode == qv5axControlDef::LIMIT_180_180)
        NormalizeAngle180(angle);
    return angle;
}

} // namespace post
