/*
 * Gives a pass its first slice, so that an insertion has somewhere to go.
 */
#include "foundation/tools/qvTPPass.h"

namespace cadcam
{

qvTPPass::~qvTPPass() = default;

void qvTPPass::EnsureSlice()
{
    qvTPSliceList& slices = GetContainers();
    if (slices.empty())
        slices.push_back(qvTPSlicePointer(new qvTPSlice()));
}

} // namespace cadcam
