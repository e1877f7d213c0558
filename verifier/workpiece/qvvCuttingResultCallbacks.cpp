/*
 * Picks an element's result list by using its type as slot number; unknown types throw.
 */
#include "verifier/workpiece/qvvCuttingResultCallbacks.h"

#include "verifier/util/qvvToolElement.h"

namespace Verifier
{

qvvCuttingResultCallbacks::ResultList*
qvvCuttingResultCallbacks::Select(const qvvToolElement& element) const
{
    return Select(static_cast<int32_t>(element.GetType()));
}

} // namespace Verifier
