#pragma once

#include "foundation/geometry/qvTMesh.h"
#include "foundation/misc/qvAutoPointer.h"

#include <string>

// Reads a binary or text STL file into a mesh whose equal corners share one
// point. Throws misc::qvException with a one-line text on a file that is
// missing, short or not STL.
misc::qvAutoPointer<cadcam::qvTMesh<float>> ReadStlMesh(const std::string& path);
