#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/post/qvToolPath.h"
#include "foundation/tools/qvTPHelixFit.h"

// Appends a copy of the fit to the last section of the last slice of the
// last pass, whatever the kind of that section, so that consecutive arcs of
// an operation share one section. Only missing containers are created: a
// pass, a slice, a contour. A null tool path or container throws, and then
// nothing is appended.
void AppendSectionFit(const misc::qvAutoPointer<cadcam::qvToolPath>& toolPath,
                      const cadcam::qvTPHelixFit& fit);
