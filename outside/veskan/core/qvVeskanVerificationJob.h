#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/geometry/qvTMesh.h"
#include "foundation/misc/qvColor.h"
#include "verifier/api/qvVeskanVerifier.h"

// What the core's verifier cuts the loaded moves with.
struct qvVeskanVerificationJob
{
    // None when the moves have no feed move to size a stock by.
    bool m_hasStock = false;
    std::array<float, 6> m_stock{};
    // The machine's stock and workpiece in workpiece coordinates, with their
    // colours and transparency (0 to 1); without a stock the box above is
    // cut.
    misc::qvAutoPointer<cadcam::qvTMesh<float>> m_stockMesh;
    // Without a stock of the machine's, the verifier's own stock colour.
    mmedia::qvColor m_stockColor = mmedia::qvColor(0.89f, 0.784f, 0.5f);
    // What the tools cut shows in this colour.
    mmedia::qvColor m_cutColor = mmedia::qvColor(0.35f, 0.55f, 0.9f);
    // With a target, the stock shows how far it lies from it instead:
    // below it by more than the tolerance, within it, above it by more.
    mmedia::qvColor m_gougeColor = mmedia::qvColor(1.0f, 0.1f, 0.1f);
    mmedia::qvColor m_inToleranceColor = mmedia::qvColor(0.1f, 0.85f, 0.1f);
    mmedia::qvColor m_excessColor = mmedia::qvColor(0.15f, 0.3f, 1.0f);
    float m_stockTransparency = 0.0f;
    misc::qvAutoPointer<cadcam::qvTMesh<float>> m_targetMesh;
    mmedia::qvColor m_targetColor;
    float m_targetTransparency = 0.0f;
    // The uncut stock's volume as the verifier measures it; negative until
    // the stock was first made.
    double m_stockVolume = -1.0;
    qvVeskanVerifier::SetToolsParameters m_tools;
    // For each operation, its tool's place among the tools (-1 without one)
    // and the tool's name in the failures told.
    std::vector<int32_t> m_toolIndex;
    std::vector<std::string> m_toolName;
};
