#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "verifier/api/qvvQuaternion.h"
#include "verifier/util/qvvColor.h"
#include "verifier/util/qvvToolElement.h"

#include <array>

namespace Verifier
{

class qvv3DOutput;
class qvvTool;

// The whole tool at one frame: parts in element-type order.
struct qvvToolDrawRequest
{
    misc::qvAutoPointer<qvv3DOutput> m_output;
    MATH::Frame<float> m_frame;
    const qvvTool* m_tool = nullptr;
    std::array<qvvColor, kToolElementCount> m_colors;
    std::array<bool, kToolElementCount> m_visible{};
};

// Draws the element at the frame through the output's display lists; the
// first draw builds the element's list with the colour given then.
void DrawToolElement(const misc::qvAutoPointer<qvv3DOutput>& output,
                     const MATH::Frame<float>& frame, qvvToolElement& element,
                     const qvvColor& colour);

// Draws each visible part of the tool at the request's frame.
void DrawTool(const qvvToolDrawRequest& request);

} // namespace Verifier
