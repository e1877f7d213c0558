#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "verifier/api/qvVeskanVerifier.h"
#include "verifier/workpiece/qvvTriangulator.h"
#include "verifier/workpiece/qvvWorkpiece.h"
#include "verifier/workpiece/qvvWorkpieceRenderer.h"

class qvvEngineDebug;

namespace misc
{
class qvBIBasicTypes;
class qvBOBasicTypes;
} // namespace misc

namespace Verifier
{

// Builds the workpiece of a representation (qvVeskanVerifier::
// WorkpieceRepresentation) with its triangulator and its renderer installed:
// QVV_FM_FIELD a height field, QVV_FM_EXTFIELD an extended field with one
// view, QVV_FM_DEXELBLOCK one with three views. Answers `workpiece`, which
// then holds it alone. Any other value throws misc::qvException 0
// "NOT_IMPLEMENTED" before anything is built; on any error `workpiece` is
// left as it was.
misc::qvAutoPointer<qvvWorkpiece>& CreateWorkpiece(misc::qvAutoPointer<qvvWorkpiece>& workpiece,
                                                   int representation);

// The triangulator and the renderer of a representation, by the same rules.
misc::qvAutoPointer<qvvTriangulator>&
CreateTriangulatorForFieldModel(misc::qvAutoPointer<qvvTriangulator>& triangulator,
                                int representation);
misc::qvAutoPointer<qvvWorkpieceRenderer>&
CreateRendererForFieldModel(misc::qvAutoPointer<qvvWorkpieceRenderer>& renderer,
                            int representation);

// Each creator puts one new object into the caller's pointer (count 1) and
// answers that pointer. A failed construction leaves it as it was.
misc::qvAutoPointer<qvvWorkpiece>& CreateFieldWorkpiece(misc::qvAutoPointer<qvvWorkpiece>& result);
misc::qvAutoPointer<qvvWorkpiece>&
CreateExtFieldWorkpiece(misc::qvAutoPointer<qvvWorkpiece>& result);
misc::qvAutoPointer<qvvWorkpiece>&
CreateDexelBlockWorkpiece(misc::qvAutoPointer<qvvWorkpiece>& result);
misc::qvAutoPointer<qvvTriangulator>&
CreateFieldTriangulator(misc::qvAutoPointer<qvvTriangulator>& result);
misc::qvAutoPointer<qvvTriangulator>&
CreateExtFieldTriangulator(misc::qvAutoPointer<qvvTriangulator>& result);
misc::qvAutoPointer<qvvTriangulator>&
CreateDexelBlockTriangulator(misc::qvAutoPointer<qvvTriangulator>& result);
misc::qvAutoPointer<qvvWorkpieceRenderer>&
CreateFieldRenderer(misc::qvAutoPointer<qvvWorkpieceRenderer>& result);
misc::qvAutoPointer<qvvWorkpieceRenderer>&
CreateExtFieldRenderer(misc::qvAutoPointer<qvvWorkpieceRenderer>& result);
// By "OrthoUseTriangulatorToRender" of the current debug settings: 0 the
// renderer that walks the marching cubes itself, 1 the one on the cube
// topology, anything else the debug renderer.
misc::qvAutoPointer<qvvWorkpieceRenderer>&
CreateDexelBlockRenderer(misc::qvAutoPointer<qvvWorkpieceRenderer>& result);

// Puts the settings of the section "Turning" back to their defaults.
void InitDebugDrawingDefaults(qvvEngineDebug& settings);

// The call log's form of the results of buffered cuts: the count, then per
// result its collision mask as an unsigned value and its cut flag (1 byte).
// Counts and masks take 2 bytes in a compact stream, where a count above
// 65535 or a mask outside 0..65535 is refused with misc::qvRangeException
// before anything is written: a cut value would replay other results.
void WriteVerificationResultVector(misc::qvBOBasicTypes& writer,
                                   const qvVeskanVerifier::VerificationResultVector& results);
// Appends what the writer wrote; the move id and the tool id are not in the
// log and get -1.0 and 0x80000000. A short input throws the reader's error
// and appends nothing.
void ReadVerificationResultVector(misc::qvBIBasicTypes& reader,
                                  qvVeskanVerifier::VerificationResultVector& results);

} // namespace Verifier
