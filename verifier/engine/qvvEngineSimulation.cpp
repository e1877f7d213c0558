// The move simulation behind the cut operations.
#include "foundation/misc/qvException.h"
#include "verifier/engine/qvvEngine.h"

namespace Verifier
{

// The move dispatcher is not part of the engine yet: a cut that would
// remove material is refused instead of being reported as not cutting.
bool qvvEngine::SimulateLastMove()
{
    throw misc::qvException(0, "Move simulation is not available.", nullptr);
}

void qvvEngine::SimulateMovesUpTo(uint32_t stop, bool allowParallel)
{
    (void)stop;
    (void)allowParallel;
    m_cuttingResults.clear();
    throw misc::qvException(0, "Move simulation is not available.", nullptr);
}

} // namespace Verifier
