/*
 * Keeps the render cells of a three-view dexel field and decides which cubes are uniform, wholly
 * air or wholly material. The constructor sets up the cell grid and, for each view, a field of
 * nail groups as wide as a cube, so a cube meets exactly one group per view. UpdateCellState
 * refreshes those three groups when they are dirty and tests the cube's range against their
 * intervals. The destructor gives back buffers and display lists, and needs the context noted by
 * RememberContext to do so.
 */
#include "verifier/render/qvvRenderInstance.h"

#include "foundation/misc/qvException.h"
#include "platform/qvGL.h"
#include "verifier/render/qvvBoxIteratorRadiusLike.h"
#include "verifier/render/qvvIntervalList.h"
#include "verifier/render/qvvNailGroupIntervals.h"
#include "verifier/render/qvvTriangulationWorkers.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvFieldInterleaving.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"

#include <algorithm>
#include <climits>

namespace Verifier
{
const char* const kOneViewRenderInstanceText =
    "Can't create render-instance for simple dexel-field. Please use 3-ortho-field!";

namespace
{

// Widening of a cube's height range, relative to the largest field extent.
const float kExtentWidening = 1e-6f;

// Returns the checked reference so that the test can run inside the constructor's initialiser for
// m_grid, before any view is read.
const qvvExtFieldWorkpiece& CheckedThreeViews(const qvvExtFieldWorkpiece* workpiece)
{
    if (workpiece == nullptr)
        misc::ThrowNullPointerAccess();
    if (!workpiece->HasThreeViews())
        throw misc::qvException(0, kOneViewRenderInstanceText, nullptr);
    return *workpiece;
}

// The first axis of each view supplies one grid axis: x from XYZ, y from YZX, z from ZXY.
qvvRenderCellGrid MakeGrid(const qvvExtFieldWorkpiece& w, int32_t size)
{
    return qvvRenderCellGrid(w.GetView(qvvExtFieldWorkpiece::VIEW_XYZ).GetXScaling(),
                             w.GetView(qvvExtFieldWorkpiece::VIEW_YZX).GetXScaling(),
                             w.GetView(qvvExtFieldWorkpiece::VIEW_ZXY).GetXScaling(), size, size,
                             size);
}

float HeightOffset(const qvvListSurface& surface)
{
    return surface.GetOrigin()[2];
}

} // namespace

RenderInstance::RenderInstance(qvvExtFieldWorkpiece* workpiece, int32_t subVolumeSize)
    : m_workpiece(workpiece), m_subVolumeSize(subVolumeSize),
      m_grid(MakeGrid(CheckedThreeViews(workpiece), subVolumeSize)),
      m_changedBox(INT_MIN, INT_MAX, INT_MIN, INT_MAX, INT_MIN, INT_MAX)
{
    const FieldInterleaving whole;
    for (int32_t view = 0; view < GROUP_VIEW_COUNT; ++view)
    {
        // Groups measure subVolumeSize nails both ways, like the cubes, which lets cube indices
        // serve directly as group indices.
        const qvvListSurface& surface = SurfaceOf(GroupView(view));
        m_groups[view].reset(
            new qvvNailGroupField(ComputeGroupLayout(surface, subVolumeSize, subVolumeSize, whole),
                                  surface, HeightOffset(surface)));
    }
}

RenderInstance::~RenderInstance()
{
    try
    {
        QVV_DEBUG_LOG("RenderInstance::~RenderInstance()");
        if (!m_bufferNames.empty())
        {
            // Buffers are queued for m_context in every case, even when that context is current;
            // only display lists are deleted directly.
            std::vector<GLuint> names(m_bufferNames.begin(), m_bufferNames.end());
            platform::gl::DeleteBuffersLater(m_context, static_cast<GLsizei>(names.size()),
                                             names.data());
        }
        m_bufferNames.clear();
        m_triangleIndexCounts.clear();
        m_lineIndexCounts.clear();
        // Released with the instance, or they would outlive every reference.
        const bool current = m_hasContext && platform::gl::Current() == m_context;
        qvvBoxIteratorRadiusLike order(m_grid.GetCountX(), m_grid.GetCountY(), m_grid.GetCountZ());
        int32_t x = 0;
        int32_t y = 0;
        int32_t z = 0;
        while (order.Next(x, y, z))
        {
            qvvRenderCell& cell = m_grid.At(x, y, z);
            if (cell.m_list == -1)
                continue;
            // List names are valid per context: under another current context the same number
            // could be a different list. Direct deletion is therefore limited to m_context being
            // current, and otherwise the name is queued for it.
            const GLuint list = static_cast<GLuint>(cell.m_list);
            if (!current)
                platform::gl::DeleteListsLater(m_context, list, 1);
            else if (platform::gl::Api().IsList(list))
                platform::gl::Api().DeleteLists(list, 1);
            cell.m_list = -1;
        }
        // Needs the instance's members, which still exist at this point of the destructor.
        LogHealStats(*this);
    }
    catch (...)
    {
        // A destructor is no place to fail; GL names left are the context's.
    }
}

// The first context stays; later calls under another one change nothing. The flag tells whether a
// context was stored, so its value needs no special meaning.
void RenderInstance::RememberContext()
{
    if (m_hasContext)
        return;
    m_context = platform::gl::Current();
    m_hasContext = true;
}

const qvvListSurface& RenderInstance::SurfaceOf(GroupView view) const
{
    switch (view)
    {
    case GROUPS_XYZ:
        return m_workpiece->GetView(qvvExtFieldWorkpiece::VIEW_XYZ);
    case GROUPS_ZXY:
        return m_workpiece->GetView(qvvExtFieldWorkpiece::VIEW_ZXY);
    // GROUPS_YZX shares the default branch, so each path returns a surface.
    default:
        return m_workpiece->GetView(qvvExtFieldWorkpiece::VIEW_YZX);
    }
}

qvvIntervalNailGroup& RenderInstance::GetGroupOfBlock(GroupView view, int32_t x, int32_t y,
                                                      int32_t z)
{
    // Picks the two cube indices across the view's nails: (x, y) for XYZ, (z, x) for ZXY, (y, z)
    // for YZX. UpdateCellState repeats this mapping for Recompute, and the two must agree.
    const int32_t u = view == GROUPS_XYZ ? x : view == GROUPS_ZXY ? z : y;
    const int32_t v = view == GROUPS_XYZ ? y : view == GROUPS_ZXY ? x : z;
    qvvNailGroupField& field = *m_groups[view];
    const size_t countU = size_t(std::max(0, field.GetLayout().m_x.m_groupCount));
    // Groups lie row by row along u. With 10 groups in u, cube (2, 5, 3) in ZXY has u = 3 and v =
    // 2, hence index 23.
    return field.GetIntervalGroups().at(size_t(u) + size_t(v) * countU);
}

void RenderInstance::UpdateCellState(int32_t x, int32_t y, int32_t z)
{
    qvvRenderCell& cell = m_grid.At(x, y, z);
    qvvIntervalNailGroup* groups[GROUP_VIEW_COUNT];
    for (int32_t view = 0; view < GROUP_VIEW_COUNT; ++view)
    {
        const GroupView v = GroupView(view);
        qvvIntervalNailGroup& group = GetGroupOfBlock(v, x, y, z);
        // A group serves every cube along its nail axis, so the first cube to need it recomputes
        // it and the others reuse the result. The flag falls only after Recompute, which leaves
        // the group dirty if that throws.
        if (group.m_dirty != 0)
        {
            const int32_t gu = v == GROUPS_XYZ ? x : v == GROUPS_ZXY ? z : y;
            const int32_t gv = v == GROUPS_XYZ ? y : v == GROUPS_ZXY ? x : z;
            NailGroupIntervals::Recompute(group, SurfaceOf(v), gu, gv, m_subVolumeSize);
            group.m_dirty = 0;
        }
        groups[view] = &group;
    }

    // The cube's range along each view's nail axis, in that view's heights:
    // z from the ZXY grid and the XYZ offset, y from the YZX grid and the ZXY
    // offset, x from the XYZ grid and the YZX offset.
    const auto& axisZ = m_groups[GROUPS_ZXY]->GetLayout().m_x;
    const auto& axisY = m_groups[GROUPS_YZX]->GetLayout().m_x;
    const auto& axisX = m_groups[GROUPS_XYZ]->GetLayout().m_x;
    // A largest length of 200 gives a widening of about 0.0002.
    const float e = kExtentWidening * std::max(axisZ.m_groupLength,
                                               std::max(axisY.m_groupLength, axisX.m_groupLength));
    const auto extent =
        [this, e](const auto& axis, int32_t block, GroupView offsetView, float& lo, float& hi)
    {
        // Block 3 with group size 8, step 0.5, origin 10 and height offset 2 starts at 12 + 10 - 2
        // = 20. The offset belongs to the view whose nails run along this axis, not to the view
        // supplying the axis, because the result is compared with that view's intervals.
        lo = static_cast<float>(block) * static_cast<float>(axis.m_groupSize) * axis.m_step +
             axis.m_origin - HeightOffset(SurfaceOf(offsetView));
        hi = lo + axis.m_groupStep;
        // Widened on both sides, so an interval that ends exactly at a cube face does not contain
        // the cube, which then counts as mixed.
        lo -= e;
        hi += e;
    };
    float z0, z1, y0, y1, x0, x1;
    extent(axisZ, z, GROUPS_XYZ, z0, z1);
    extent(axisY, y, GROUPS_ZXY, y0, y1);
    extent(axisX, x, GROUPS_YZX, x0, x1);

    // Saved before the reset, since the old state decides at the end whether the cube needs new
    // triangles.
    const uint8_t wasUniform = cell.m_uniform;
    cell.m_uniform = 0;
    // All three views must agree; a range missing from one list is enough to leave the cube mixed.
    const bool air = qvvIntervalList::ContainsRange(groups[GROUPS_XYZ]->m_freeIntervals, z0, z1) &&
                     qvvIntervalList::ContainsRange(groups[GROUPS_ZXY]->m_freeIntervals, y0, y1) &&
                     qvvIntervalList::ContainsRange(groups[GROUPS_YZX]->m_freeIntervals, x0, x1);
    const bool material =
        qvvIntervalList::ContainsRange(groups[GROUPS_XYZ]->m_secondIntervals, z0, z1) &&
        qvvIntervalList::ContainsRange(groups[GROUPS_ZXY]->m_secondIntervals, y0, y1) &&
        qvvIntervalList::ContainsRange(groups[GROUPS_YZX]->m_secondIntervals, x0, x1);
    if (air || material)
        cell.m_uniform = 1;
    // Only the step from uniform to mixed requests triangulation here. Other transitions, such as
    // mixed to uniform, leave m_changed as it was. A new cell starts mixed with m_changed at 1, so
    // it is requested without passing through this step.
    if (wasUniform == 1 && cell.m_uniform == 0)
        cell.m_changed = 1;
}

} // namespace Verifier
