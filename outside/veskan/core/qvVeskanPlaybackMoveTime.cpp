/*
 * Tries the sources for a move's duration from best to poorest and returns the first that is
 * finite and positive, so the result is never negative, infinite or NaN.
 */
#include "outside/veskan/core/qvVeskanPlaybackMoveTime.h"

#include <cmath>
#include <cstddef>

#include "foundation/tools/qvEnrichedPostedTP.h"

namespace
{

constexpr size_t kTranslationAxes = 3;
constexpr double kSecondsPerMinute = 60.0;

} // namespace

double qvVeskanPlaybackMoveTime(double measuredTime, const cadcam::qvEnrichedPostedMove* from,
                                const cadcam::qvEnrichedPostedMove& to)
{
    if (std::isfinite(measuredTime) && measuredTime > 0.0)
        return measuredTime;
    const double own = to.GetTime();
    if (std::isfinite(own) && own > 0.0)
        return own;
    if (from == nullptr)
        return 0.0;
    double squared = 0.0;
    for (size_t i = 0; i < kTranslationAxes && i < to.GetAxisCount() && i < from->GetAxisCount();
         ++i)
    {
        const double d = double(to.GetAxisValue(i)) - double(from->GetAxisValue(i));
        squared += d * d;
    }
    // A feed of zero gives infinity, or NaN when the length is zero too; both fail the test below.
    // A length of 30 at feed 600 gives 3 seconds.
    const double feed = std::fabs(double(to.GetFeedRate()));
    const double byFeed = std::sqrt(squared) / feed * kSecondsPerMinute;
    if (std::isfinite(byFeed) && byFeed > 0.0)
        return byFeed;
    return kPlaybackFallbackMoveTime;
}
