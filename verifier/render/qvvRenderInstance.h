#pragma once

#include "platform/qvGLContext.h"
#include "verifier/render/qvvCellBox.h"
#include "verifier/render/qvvFieldSubVolumes3d.h"
#include "verifier/workpiece/qvvNailGroupField.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Verifier
{

class qvvExtFieldWorkpiece;

// The refusal of a workpiece with one view only.
extern const char* const kOneViewRenderInstanceText;

// What the render manager keeps of a dexel block between updates: the grid
// of render cells, the nail groups of the three views whose summaries decide
// which cells are uniform, the box of cells changed since the last update,
// the buffer tables and the heal counters.
class RenderInstance
{
public:
    // The nail-group fields, in the order the instance keeps them.
    enum GroupView : int32_t
    {
        GROUPS_XYZ = 0,
        GROUPS_ZXY = 1,
        GROUPS_YZX = 2,
        GROUP_VIEW_COUNT = 3
    };

    // Blocks of subVolumeSize cells on every axis. A one-view workpiece is
    // refused with misc::qvException (0) "Can't create render-instance for
    // simple dexel-field. Please use 3-ortho-field!".
    RenderInstance(qvvExtFieldWorkpiece* workpiece, int32_t subVolumeSize);
    // Deletes the cells' lists and the buffers (queued when their context is
    // not current), then logs the heal counters.
    ~RenderInstance();
    RenderInstance(const RenderInstance&) = delete;
    RenderInstance& operator=(const RenderInstance&) = delete;

    // Refreshes the dirty nail groups of block (x, y, z) and decides whether
    // the cube is uniform; a cube that stops being uniform gets changed.
    void UpdateCellState(int32_t x, int32_t y, int32_t z);

    // The group record of view for block (x, y, z): XYZ (x, y), ZXY (z, x),
    // YZX (y, z).
    qvvIntervalNailGroup& GetGroupOfBlock(GroupView view, int32_t x, int32_t y, int32_t z);

    qvvExtFieldWorkpiece* GetWorkpiece() const { return m_workpiece; }
    int32_t GetSubVolumeSize() const { return m_subVolumeSize; }
    qvvRenderCellGrid& GetGrid() { return m_grid; }
    const qvvRenderCellGrid& GetGrid() const { return m_grid; }
    qvvNailGroupField& GetNailGroups(GroupView view) { return *m_groups[view]; }
    const qvvNailGroupField& GetNailGroups(GroupView view) const { return *m_groups[view]; }
    CellBox& GetChangedBox() { return m_changedBox; }
    const CellBox& GetChangedBox() const { return m_changedBox; }

    // For cell i: entry i the triangle vertex buffer, N + i its index buffer,
    // 2N + i the line vertex buffer, 3N + i its index buffer.
    std::vector<int32_t>& GetBufferNames() { return m_bufferNames; }
    std::vector<int32_t>& GetTriangleIndexCounts() { return m_triangleIndexCounts; }
    std::vector<int32_t>& GetLineIndexCounts() { return m_lineIndexCounts; }

    // The context the cells' lists and buffers were made in; taken at the
    // first one.
    const platform::gl::GLContextRef& GetContext() const { return m_context; }
    void RememberContext();

    int32_t m_cellsTriangulated = 0;
    int32_t m_localHeals = 0;
    int32_t m_longHeals = 0;
    int32_t m_failedHeals = 0;

private:
    const qvvListSurface& SurfaceOf(GroupView view) const;

    qvvExtFieldWorkpiece* m_workpiece;
    int32_t m_subVolumeSize;
    qvvRenderCellGrid m_grid;
    std::unique_ptr<qvvNailGroupField> m_groups[GROUP_VIEW_COUNT];
    CellBox m_changedBox;
    std::vector<int32_t> m_bufferNames;
    std::vector<int32_t> m_triangleIndexCounts;
    std::vector<int32_t> m_lineIndexCounts;
    platform::gl::GLContextRef m_context;
    bool m_hasContext = false;
};

} // namespace Verifier
