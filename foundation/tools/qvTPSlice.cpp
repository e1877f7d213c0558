/*
 * Gives a slice its first section, a contour, so that an insertion has somewhere to go.
 */
#include "foundation/tools/qvTPSlice.h"

namespace cadcam
{

qvTPSlice::~qvTPSlice() = default;

void qvTPSlice::EnsureSection()
{
    qvTPSectionList& sections = GetContainers();
    if (sections.empty())
        sections.push_back(qvTPSectionPointer(new qvTPContour(qvTPAttributes())));
}

} // namespace cadcam
