#pragma once

#include <cstdint>

namespace Verifier
{

// State of one cubic render cell of the dexel block.
struct qvvRenderCell
{
    // 1: in all three views the cube is entirely air or entirely material.
    uint8_t m_uniform = 0;
    // 1: the cube must be triangulated again.
    uint8_t m_changed = 1;
    // 1: the cube was emptied and that has been reported.
    uint8_t m_cleared = 0;
    // 1: every nail of the cube still is a shared default nail.
    uint8_t m_untouched = 0;
    // Display list of the cube, -1 when none.
    int32_t m_list = -1;
};

static_assert(sizeof(qvvRenderCell) == 8, "a render cell record is 8 bytes");

} // namespace Verifier
