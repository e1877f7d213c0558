#pragma once

#include "foundation/misc/qvAutoPointer.h"

#include <cstdint>

class qvVeskanVerifierProgressHandler;

namespace Verifier
{

class qvvWorkpiece;
class qvvUpdatedRenderable_RotationalFieldInstance;

// What one workpiece pass draws: the workpiece through its renderer or render
// manager, or, for a rotational request, through its turning field.
struct WorkpieceDrawRequest
{
    WorkpieceDrawRequest() = default;

    misc::qvAutoPointer<qvvWorkpiece> m_workpiece;
    // May be null.
    qvVeskanVerifierProgressHandler* m_progress = nullptr;
    bool m_rotational = false;
    qvvUpdatedRenderable_RotationalFieldInstance* m_rotationalField = nullptr;
    // Handed unchanged to the turning field: the turning axis it is drawn for.
    int32_t m_turningAxis = 0;
    // The turning field is drawn with 1 - this value as its corner threshold.
    float m_rotationalValue = 0.0f;
};

} // namespace Verifier
