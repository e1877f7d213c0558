/*
 * Puts each entry of a fresh record in its unreached state, relying on the enum alternating
 * minimum and maximum to pick the start value.
 */
#include "post/library/qvPostLimitType.h"

namespace post
{

namespace
{
const double kUnreachedMinimum = 1e308;
const double kUnreachedMaximum = -1e308;
} // namespace

qvPostLimitType::qvPostLimitType()
{
    for (int i = 0; i < LIMIT_COUNT; ++i)
    {
        const Limit limit = static_cast<Limit>(i);
        m_entries[i].m_value = IsMinimum(limit) ? kUnreachedMinimum : kUnreachedMaximum;
        m_entries[i].m_reached = false;
    }
}

} // namespace post
