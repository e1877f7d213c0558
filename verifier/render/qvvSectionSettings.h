#pragma once

#include "verifier/util/qvvColor.h"

namespace Verifier
{

// One section plane as the engine sets it.
struct qvvSectionPlane
{
    // Not necessarily of unit length.
    float m_normal[3];
    // The normal times the plane's offset.
    float m_shift[3];
    bool m_enabled;

    // The plane's offset: the shift over the normal on the first axis whose
    // normal component is not near zero; 1 (and a debug line) when none is.
    float GetShift() const;
};

// The section planes of the output, their colour and how the cut is shown.
// The engine writes into the output's record; it never replaces it.
struct SectionSettings
{
    qvvSectionPlane m_primary = {{0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, false};
    qvvSectionPlane m_secondary = {{0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, 0.0f}, false};
    // Bytes 229, 51, 51, 127.
    qvvColor m_sectionColor = qvvColor(0.9f, 0.2f, 0.2f, 0.5f);
    // Close the cut faces and keep back faces culled.
    bool capSections = true;
    // With both planes on, remove only what lies beyond both.
    bool wedgeCut = true;
};

} // namespace Verifier
