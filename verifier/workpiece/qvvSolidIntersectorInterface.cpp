/*
 * Compares the options an intersector was built with against those of a call, and makes the copy a
 * call must carry to use that intersector. The comparison is one-sided: the built options come
 * first, and swapping the arguments can change the answer. Conforming at most switches on the
 * always-apply setting, and does so on a copy.
 */
#include "verifier/workpiece/qvvSolidIntersectorInterface.h"

#include "foundation/misc/qvException.h"
#include "verifier/workpiece/qvvWorkpieceTolerances.h"

#include <cmath>

namespace Verifier
{

bool qvvSolidIntersectorSubtractionOptions::HasSameStaticOptions(
    const qvvSolidIntersectorStaticOptions& s, const qvvSolidIntersectorStaticOptions& o)
{
    const float tolerance = kToolOffsetTolerance;
    // Zero is tested apart from the difference: 9e-7 and 1.1e-6 lie close together, yet one counts
    // as no offset and the other does not, so they do not match.
    const bool sZero = std::fabs(s.m_toolOffset) <= tolerance;
    const bool oZero = std::fabs(o.m_toolOffset) <= tolerance;
    return sZero == oZero && std::fabs(s.m_toolOffset - o.m_toolOffset) <= tolerance &&
           s.m_interleaving == o.m_interleaving && s.m_stampStepLength == o.m_stampStepLength &&
           !(s.m_alwaysApplyImmediately == 0 && o.m_alwaysApplyImmediately != 0) &&
           !(s.m_threeAxisMove != 0 && o.m_threeAxisMove == 0);
}

qvvSolidIntersectorSubtractionOptions
qvvSolidIntersectorSubtractionOptions::CreateConformToStaticOptions(
    const qvvSolidIntersectorStaticOptions& s) const
{
    if (!HasSameStaticOptions(s, *this))
    {
        throw misc::qvException(
            0,
            "Cannot proceed in "
            "qvvSolidIntersectorSubtractionOptions::CreateConformToStaticOptions "
            "because options cannot be handled!",
            nullptr);
    }
    if (s.m_alwaysApplyImmediately != 0)
    {
        return ForceApplyImmediately();
    }
    return *this;
}

qvvSolidIntersectorSubtractionOptions
qvvSolidIntersectorSubtractionOptions::ForceApplyImmediately() const
{
    qvvSolidIntersectorSubtractionOptions copy = *this;
    copy.m_alwaysApplyImmediately = 1;
    return copy;
}

} // namespace Verifier
