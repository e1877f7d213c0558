/*
 * Reports a cell whose odd crossing count leaves one point without a partner, giving its indices
 * and lower corner.
 */
#include "verifier/workpiece/qvvDexelFieldEdgeExtractor2d.h"

#include "verifier/util/qvvDebugLog.h"

#include <sstream>

namespace Verifier
{

void LogOddCellCrossings(size_t count, int32_t a, int32_t b, float x, float y)
{
    // Tested before the stream is built, so a disabled log costs no formatting.
    if (!qvvIsDebugLogOn())
        return;
    std::ostringstream text;
    text << "Warning: odd number of intersections (" << count << ") for cell " << a << ", " << b
         << " at " << x << ", " << y;
    QVV_DEBUG_LOG_ALWAYS(text.str());
}

} // namespace Verifier
