#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "verifier/workpiece/qvvWorkpiece.h"

namespace Verifier
{

// Builds the workpiece of a representation (qvVeskanVerifier::
// WorkpieceRepresentation): QVV_FM_FIELD a height field, QVV_FM_EXTFIELD an
// extended field with one view, QVV_FM_DEXELBLOCK one with three views, and
// answers `workpiece`, which then holds it alone. Any other value throws
// misc::qvException 0 "NOT_IMPLEMENTED" and leaves `workpiece` as it was.
misc::qvAutoPointer<qvvWorkpiece>& CreateWorkpiece(misc::qvAutoPointer<qvvWorkpiece>& workpiece,
                                                   int representation);

} // namespace Verifier
