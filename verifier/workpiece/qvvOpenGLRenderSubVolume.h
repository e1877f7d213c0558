#pragma once

#include <cstdint>

namespace Verifier
{

// One 2d render block of a dexel view: the cells it spans (neighbouring
// blocks share their border row and column) and its redraw state.
struct qvvOpenGLRenderSubVolume
{
    int32_t m_firstColumn = 0;
    int32_t m_firstRow = 0;
    int32_t m_lastColumn = 0;
    int32_t m_lastRow = 0;
    // -1 when the block has no display list.
    int32_t m_displayList = -1;
    // 1 when the block must be triangulated and drawn again.
    uint8_t m_changed = 1;
    // Cleared whenever the block is marked changed.
    uint8_t m_untouched = 0;
};

static_assert(sizeof(qvvOpenGLRenderSubVolume) == 24, "a render block record is 24 bytes");

// Whether a name is a display list of the graphics library. The verifier core
// links no graphics library: the renderer installs the test once it has a
// context; until then no name counts as a list.
typedef bool (*qvvDisplayListTest)(int32_t list);

void SetDisplayListTest(qvvDisplayListTest test);
bool IsValidDisplayList(int32_t list);

} // namespace Verifier
