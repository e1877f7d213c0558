#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/post/qvToolPath.h"
#include "foundation/tools/qvTPHelixFit.h"

// The sections of the last slice of the last pass; a pass and a slice are
// made when the path has none.
cadcam::qvTPSectionList& LastSliceSections(cadcam::qvToolPath& toolPath);

// Appends a copy of the fit to the last section of the last slice of the
// last pass, whatever the kind of that section, so that consecutive arcs of
// an operation share one section. Only missing containers are created: a
// pass, a slice, a contour. A null tool path or container throws, and then
// nothing is appended.
void AppendSectionFit(const misc::qvAutoPointer<cadcam::qvToolPath>& toolPath,
                      const cadcam::qvTPHelixFit& fit);
