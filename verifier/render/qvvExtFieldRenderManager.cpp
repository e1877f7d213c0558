/*
 * Keeps the drawable surface of a three-view dexel workpiece current, cell by cell. Marking calls
 * flag cells and nail groups and widen the changed box; UpdateRenderData turns the flagged cells
 * inside that box into a queue, lets the workers triangulate it batch by batch and hands the
 * batches to an observer, an export, vertex buffers or display lists. Draw replays what the update
 * stored, so changes show only after an update. The render instance holds the grid, flags, changed
 * box and OpenGL names that these steps share; it is made on first need and again when the block
 * size changes.
 */
#include "verifier/render/qvvExtFieldRenderManager.h"

#include "foundation/geometry/qvMeshBuild.h"
#include "foundation/geometry/qvTMesh.h"
#include "foundation/misc/qvException.h"
#include "platform/qvGL.h"
#include "verifier/render/qvvBlockBuffers.h"
#include "verifier/render/qvvBoxIteratorRadiusLike.h"
#include "verifier/render/qvvFieldDebugDrawing.h"
#include "verifier/render/qvvRenderInstance.h"
#include "verifier/render/qvvSubVolumeAxis.h"
#include "verifier/render/qvvTriangulationWorkers.h"
#include "verifier/util/qvvDebugDisplayHelpers.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/util/qvvGLGuards.h"
#include "verifier/workpiece/qvvEngineColorSchemes.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <string>

namespace Verifier
{
namespace
{

// Three corners of three coordinates and the group id make 9 + 1 = 10 words of 4 bytes; a new
// member or padding breaks the build here.
static_assert(sizeof(qvvExtFieldRenderManager::ExportedTriangle) == 40,
              "an exported triangle is 10 words");
// Position i of a batch is read back from worker i by the report, export, list and buffer steps
// alike, so the two sizes must agree.
static_assert(qvvExtFieldRenderManager::kBatchSize == qvvTriangulationWorkers::kBatchSize,
              "one worker per batch position");

// Brings each cell of the box up to date (x, then y, then z), hands it to
// visit(x, y, z, index, cell) and clears its changed flag.
template <class Instance, class Visit>
void VisitCellsOfBox(Instance& instance, const CellBox& box, Visit visit)
{
    // The box must already lie inside the grid, since nothing is clipped here; UpdateRenderData
    // cuts it with the grid box first.
    qvvRenderCellGrid& grid = instance.GetGrid();
    for (int32_t x = box.m_x0; x < box.m_x1; ++x)
        for (int32_t y = box.m_y0; y < box.m_y1; ++y)
            for (int32_t z = box.m_z0; z < box.m_z1; ++z)
            {
                // Must come before the visit, because the visitors sort the cell by its m_uniform
                // and m_changed flags.
                instance.UpdateCellState(x, y, z);
                const size_t index = grid.Index(x, y, z);
                qvvRenderCell& cell = grid.GetCells()[index];
                visit(x, y, z, index, cell);
                // Dropped although a queued cell is not built yet. From here on the queue or the
                // deferred list is what remembers the cell, which is why a failed update has to
                // put it back through MarkCellPending.
                cell.m_changed = 0;
            }
}

const char* const kNotInitializedText =
    "Can't create render-instance for non initialized workpiece!";
const char kBufferExtension[] = "GL_ARB_vertex_buffer_object";

// Vertex layouts of the cell buffers: position, normal, colour bytes for
// triangles; position and colour bytes for lines.
const GLsizei kTriangleVertexStride = 28;
// Three floats take 12 bytes and four colour bytes 4, so a line's colour starts at byte 12. A
// triangle vertex has a 12-byte normal in between, which moves its colour to byte 24.
const GLsizei kLineVertexStride = 16;
// A cell passes the frame-plane test when the frame's axis is this far from
// lying in the plane.
const float kFrontTolerance = 1e-6f;
// Deferred cells rejoin the queue every this many updates.
const int32_t kDeferredFlushPeriod = 10;
// Grey of a cell's sharp edges inside its display list.
const float kEdgeGrey = 0.1f;

// While a buffer is bound, OpenGL reads the pointer argument of the array calls as a byte offset
// into that buffer, not as an address.
const GLvoid* BufferOffset(size_t bytes)
{
    return reinterpret_cast<const GLvoid*>(bytes);
}

// A reported extension does not give callable pointers by itself, so the four functions needed are
// tested as well. DrawRangeElements is not asked for, because DrawBuffers can do without it.
bool HasBufferEntryPoints(const platform::gl::GLApi& gl)
{
    return gl.GenBuffersARB != nullptr && gl.BindBufferARB != nullptr &&
           gl.BufferDataARB != nullptr && gl.DeleteBuffersARB != nullptr;
}

// (0, 0, 1) turned by the unit quaternion (w, x, y, z).
void RotateZAxis(const float q[4], float v[3])
{
    const float w = q[0];
    const float x = q[1];
    const float y = q[2];
    const float z = q[3];
    // Third column of the quaternion's rotation matrix; nothing is normalised, so another length
    // gives a wrong axis. (1, 0, 0, 0) gives (0, 0, 1), and a quarter turn about x, with w = x =
    // 0.7071, gives (0, -1, 0).
    v[0] = 2.0f * (x * z + w * y);
    v[1] = 2.0f * (y * z - w * x);
    v[2] = 1.0f - 2.0f * (x * x + y * y);
}

// Puts a cell back into the pending work: it stays changed and inside the
// changed box, so the next update takes it up again.
void MarkCellPending(RenderInstance& instance, int32_t cell)
{
    qvvRenderCellGrid& grid = instance.GetGrid();
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    grid.Coordinates(size_t(cell), x, y, z);
    // The flag and the box are both needed: an update visits only the cells inside the changed box
    // and queues only those whose flag is set. The box is half-open, so x to x + 1 is one cell.
    grid.GetCells().at(size_t(cell)).m_changed = 1;
    instance.GetChangedBox().Unite(CellBox(x, x + 1, y, y + 1, z, z + 1));
}

std::unique_ptr<qvvWorkpieceRenderCells> MakeRenderManager(qvvExtFieldWorkpiece& workpiece)
{
    return std::unique_ptr<qvvWorkpieceRenderCells>(new qvvExtFieldRenderManager(&workpiece));
}

// Every ext-field workpiece made once the library is loaded gets its render
// manager: the workpiece cannot name the class, which stands above it.
const bool g_renderManagerFactoryInstalled = (SetRenderCellsFactory(&MakeRenderManager), true);

} // namespace

qvvExtFieldRenderManager& qvvExtFieldWorkpiece::GetRenderManager()
{
    if (m_renderManager == nullptr)
        misc::ThrowNullPointerAccess();
    // The cast is unchecked and relies on the manager having been made by MakeRenderManager above;
    // an object of another class would make it undefined behaviour.
    return static_cast<qvvExtFieldRenderManager&>(*m_renderManager);
}

const qvvExtFieldRenderManager& qvvExtFieldWorkpiece::GetRenderManager() const
{
    if (m_renderManager == nullptr)
        misc::ThrowNullPointerAccess();
    return static_cast<const qvvExtFieldRenderManager&>(*m_renderManager);
}

// The returned reference is to the object that holder keeps, so holder must live as long as the
// reference is used. Callers therefore declare it in their own scope instead of letting a
// temporary pointer go at the end of the call.
const qvvEngineColorSchemes& SchemesOf(const qvvExtFieldWorkpiece& workpiece,
                                       misc::qvAutoPointer<qvvEngineColorSchemes>& holder)
{
    holder = workpiece.GetColorSchemes();
    if (holder.IsNull())
        misc::ThrowNullPointerAccess();
    return *holder;
}

// No render instance is made here; GetRenderInstance does that later. Both frames start at the
// origin, which makes their offset zero, and IsCellInFront then accepts any cell until the frames
// differ.
qvvExtFieldRenderManager::qvvExtFieldRenderManager(qvvExtFieldWorkpiece* workpiece)
    : m_flag(false), m_framePoint{0.0f, 0.0f, 0.0f}, m_frameOrientation{1.0f, 0.0f, 0.0f, 0.0f},
      m_secondFramePoint{0.0f, 0.0f, 0.0f}, m_secondFrameOrientation{1.0f, 0.0f, 0.0f, 0.0f},
      m_workers(new qvvTriangulationWorkers()), m_subVolumeSize(GetRenderSubVolumeSize()),
      m_buffersInUse(false), m_updateCounter(0), m_cellCount(0), m_noRefinement(0), m_sequential(0),
      m_minimumCubeSize(1), m_workpiece(workpiece)
{
}

qvvExtFieldRenderManager::~qvvExtFieldRenderManager()
{
    try
    {
        QVV_DEBUG_LOG("qvvExtFieldRenderManager::~qvvExtFieldRenderManager()");
        for (int i = 0; i < kBatchSize; ++i)
            m_workers->GetWorker(i).GetCollector().Clear();
        m_spareMap.clear();
        m_spareVector.clear();
        // The instance deletes the cells' lists and buffers.
        m_renderInstance = misc::qvAutoPointer<RenderInstance>();
    }
    catch (...)
    {
        // Nothing may leave a destructor.
    }
}

// Builds a new instance for the current block size and chooses between buffers and display lists.
// A missing view or an uninitialised workpiece throws before any member is changed, so an earlier
// instance survives these failures.
void qvvExtFieldRenderManager::CreateRenderInstance()
{
    if (m_workpiece == nullptr)
        misc::ThrowNullPointerAccess();
    const std::shared_ptr<const qvvEngineDebug> settings = qvvEngineDebug::GetInstance();
    const platform::gl::GLApi& gl = platform::gl::Api();
    // Buffers need a context that reports them and hands out all entry
    // points; otherwise the cells use display lists.
    bool buffers = false;
    if (settings->UseVBOs5Axis && !platform::gl::Current().IsNull())
        buffers =
            qvvBlockBuffers::IsGLExtensionSupported(kBufferExtension) && HasBufferEntryPoints(gl);

    if (!m_workpiece->HasThreeViews())
        throw misc::qvException(0, kOneViewRenderInstanceText, nullptr);
    if (!m_workpiece->IsInitialized())
        throw misc::qvException(0, kNotInitializedText, nullptr);

    const int32_t size = GetRenderSubVolumeSize();
    // Kept in a local pointer until it is complete; the size, cell count, buffer choice and
    // instance are then changed together, as they have to fit one another.
    misc::qvAutoPointer<RenderInstance> instance(new RenderInstance(m_workpiece, size));
    const size_t cells = instance->GetGrid().GetCellCount();
    QVV_DEBUG_LOG("Created renderer-manager with " + std::to_string(cells) + " 3d-subvolumes");

    m_buffersInUse = buffers;
    m_subVolumeSize = size;
    m_cellCount = static_cast<int32_t>(cells);
    m_renderInstance = instance;
    // Works on m_renderInstance and so must follow the assignment. It marks the new cells as
    // changed, which makes the next update build the whole surface.
    InvalidateAll();

    if (!m_buffersInUse)
        return;
    RenderInstance& held = *m_renderInstance;
    std::vector<int32_t>& names = held.GetBufferNames();
    if (!names.empty())
    {
        const std::vector<GLuint> old(names.begin(), names.end());
        gl.DeleteBuffersARB(static_cast<GLsizei>(old.size()), old.data());
        names.clear();
    }
    // A count of 0 makes DrawBuffers skip the cell, so buffers that have a name but no content yet
    // are not drawn.
    held.GetTriangleIndexCounts().assign(cells, 0);
    held.GetLineIndexCounts().assign(cells, 0);
    if (names.empty() && cells > 0)
    {
        // Four names per cell, stored by kind: triangle vertices, triangle indices, line vertices,
        // line indices. With 100 cells, cell 7 owns the names at 7, 107, 207 and 307, and
        // DrawBuffers counts on this layout.
        std::vector<GLuint> generated(4 * cells, 0);
        held.RememberContext();
        gl.GenBuffersARB(static_cast<GLsizei>(generated.size()), generated.data());
        names.assign(generated.begin(), generated.end());
    }
}

// Creates the instance when there is none and passes on what that throws. InvalidateAll and the
// two marking calls test the member instead, since a new instance starts wholly changed and has
// nothing to mark.
RenderInstance& qvvExtFieldRenderManager::GetRenderInstance()
{
    if (m_renderInstance.IsNull())
        CreateRenderInstance();
    if (m_renderInstance.IsNull())
        misc::ThrowNullPointerAccess();
    return *m_renderInstance;
}

// After this Draw does nothing until an update has made a new instance, which then starts with its
// cells marked as changed.
void qvvExtFieldRenderManager::DeleteRenderInstance()
{
    QVV_DEBUG_LOG("qvvExtFieldRenderManager::DeleteRenderInstance()");
    m_renderInstance = misc::qvAutoPointer<RenderInstance>();
}

// Without an instance the answer is false, although the next update would then build the whole
// surface.
bool qvvExtFieldRenderManager::HasPendingChanges() const
{
    return !m_renderInstance.IsNull() && !m_renderInstance->GetChangedBox().IsZero();
}

// Records that the surface inside the box has changed: the nail groups of the three views that
// pass through it become dirty, its cells are flagged, and the changed box grows to hold them.
// Nothing is built here, so several calls can come before one update.
void qvvExtFieldRenderManager::MarkChangedSubVolumes2d(const cadcam::qv3dBoundingBox<float>& box)
{
    if (m_renderInstance.IsNull())
        return;
    RenderInstance& instance = *m_renderInstance;
    qvvRenderCellGrid& grid = instance.GetGrid();
    const CellBox cells = grid.ToCellBox(box.m_min.x, box.m_min.y, box.m_min.z, box.m_max.x,
                                         box.m_max.y, box.m_max.z);
    // Group indices are block indices: XYZ over (x, y), ZXY over (z, x),
    // YZX over (y, z).
    const auto markGroups =
        [&instance](RenderInstance::GroupView view, int32_t u0, int32_t u1, int32_t v0, int32_t v1)
    {
        qvvNailGroupField& field = instance.GetNailGroups(view);
        const qvvNailGroupLayout& layout = field.GetLayout();
        const int32_t countU = layout.m_x.m_groupCount;
        const int32_t countV = layout.m_y.m_groupCount;
        std::vector<qvvIntervalNailGroup>& groups = field.GetIntervalGroups();
        // Ranges are half-open and cut to the groups that exist: from -2 to 3 with two groups
        // visits 0 and 1.
        for (int32_t v = std::max(0, v0); v < std::min(v1, countV); ++v)
            for (int32_t u = std::max(0, u0); u < std::min(u1, countU); ++u)
            {
                // Groups are stored row by row along u: with four groups in u, u = 1 and v = 2 is
                // group 1 + 2 * 4 = 9.
                const size_t index = size_t(u) + size_t(v) * size_t(countU);
                if (index < groups.size())
                    groups[index].m_dirty = 1;
            }
    };
    markGroups(RenderInstance::GROUPS_XYZ, cells.m_x0, cells.m_x1, cells.m_y0, cells.m_y1);
    markGroups(RenderInstance::GROUPS_ZXY, cells.m_z0, cells.m_z1, cells.m_x0, cells.m_x1);
    markGroups(RenderInstance::GROUPS_YZX, cells.m_y0, cells.m_y1, cells.m_z0, cells.m_z1);
    ForEachCellInBox(cells, grid, &qvvRenderCellGrid::MarkCellChanged);
    // Flagging the cells is not enough, because CollectChangedCells looks only inside this box.
    instance.GetChangedBox().Unite(cells);
}

// Takes the untouched state from the cells in the box, so that list building and STL export use
// the workers' triangles for them instead of the stock ones. It does not flag them as changed;
// that is the work of MarkChangedSubVolumes2d.
void qvvExtFieldRenderManager::MarkChangedSubVolumes3d(const cadcam::qv3dBoundingBox<float>& box)
{
    if (m_renderInstance.IsNull() || m_workpiece == nullptr || !m_workpiece->HasThreeViews())
        return;
    qvvRenderCellGrid& grid = m_renderInstance->GetGrid();
    const CellBox cells = grid.ToCellBox(box.m_min.x, box.m_min.y, box.m_min.z, box.m_max.x,
                                         box.m_max.y, box.m_max.z);
    for (int32_t x = cells.m_x0; x < cells.m_x1; ++x)
        for (int32_t y = cells.m_y0; y < cells.m_y1; ++y)
            for (int32_t z = cells.m_z0; z < cells.m_z1; ++z)
                grid.At(x, y, z).m_untouched = 0;
}

// Gives the cells one common untouched state and creates the instance if there is none. Cells
// already built keep their picture until something marks them as changed.
void qvvExtFieldRenderManager::SetSubVolumes3dState(uint8_t value)
{
    if (m_workpiece == nullptr || !m_workpiece->HasThreeViews())
        return;
    for (qvvRenderCell& cell : GetRenderInstance().GetGrid().GetCells())
        cell.m_untouched = value;
}

// Derives the untouched state from the nails themselves, for when it cannot be followed from
// single changes: a cell is untouched when the workpiece reports its nail ranges in all three
// directions as default.
void qvvExtFieldRenderManager::RecomputeSubVolumes3dState()
{
    if (m_workpiece == nullptr || !m_workpiece->HasThreeViews())
        return;
    m_subVolumeSize = GetRenderSubVolumeSize();
    RenderInstance& instance = GetRenderInstance();
    // The grid's blocks are the instance's; its size decides the nail boxes.
    const int32_t s = instance.GetSubVolumeSize();
    qvvRenderCellGrid& grid = instance.GetGrid();
    for (int32_t z = 0; z < grid.GetCountZ(); ++z)
        for (int32_t y = 0; y < grid.GetCountY(); ++y)
            for (int32_t x = 0; x < grid.GetCountX(); ++x)
                grid.At(x, y, z).m_untouched =
                    m_workpiece->AreCellsDefault(x * s, (x + 1) * s, y * s, (y + 1) * s, z * s,
                                                 (z + 1) * s)
                        ? 1
                        : 0;
}

// Makes the next update rebuild the whole surface. Cells, nail groups and box are marked together,
// since an update reads all three.
void qvvExtFieldRenderManager::InvalidateAll()
{
    if (m_renderInstance.IsNull())
        return;
    RenderInstance& instance = *m_renderInstance;
    for (qvvRenderCell& cell : instance.GetGrid().GetCells())
        cell.m_changed = 1;
    for (int32_t view = 0; view < RenderInstance::GROUP_VIEW_COUNT; ++view)
        instance.GetNailGroups(RenderInstance::GroupView(view)).MarkAllDirty();
    // The widest possible box needs no knowledge of the grid; UpdateRenderData cuts it down to the
    // grid before looping over it.
    instance.GetChangedBox() = CellBox(INT_MIN, INT_MAX, INT_MIN, INT_MAX, INT_MIN, INT_MAX);
    // An ordinary update raises this to 1 first, so deferred cells rejoin at the tenth one. An
    // export calls InvalidateAll after raising it, so the cells are collected at 0; as 0 % 10 is
    // 0, deferred cells rejoin at once and the export misses none of them.
    m_updateCounter = 0;
}

// Tells whether a cell is to be built now rather than deferred. The plane tested goes through the
// second frame point, with the step from the first to the second point as its normal. A cell is
// held back only when its eight corners lie strictly beyond that plane. With no step, the products
// are 0 and the cell passes.
bool qvvExtFieldRenderManager::IsCellInFront(float x0, float y0, float z0, float sx, float sy,
                                             float sz) const
{
    const float d[3] = {m_secondFramePoint[0] - m_framePoint[0],
                        m_secondFramePoint[1] - m_framePoint[1],
                        m_secondFramePoint[2] - m_framePoint[2]};
    float v[3];
    RotateZAxis(m_secondFrameOrientation, v);
    // When the second frame's axis has a part along the step, the plane test is not used and no
    // cell is deferred.
    if (std::fabs(v[0] * d[0] + v[1] * d[1] + v[2] * d[2]) > kFrontTolerance)
        return true;
    // The sizes passed in are those of one nail step, so a cell is the block size times as wide:
    // 16 steps of 0.5 make 8.
    const float s = static_cast<float>(m_subVolumeSize);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k)
            {
                const float c[3] = {x0 + static_cast<float>(i) * s * sx,
                                    y0 + static_cast<float>(j) * s * sy,
                                    z0 + static_cast<float>(k) * s * sz};
                const float dot = (c[0] - m_secondFramePoint[0]) * d[0] +
                                  (c[1] - m_secondFramePoint[1]) * d[1] +
                                  (c[2] - m_secondFramePoint[2]) * d[2];
                // One corner on or behind the plane is enough. For a step of (2, 0, 0) to x = 5, a
                // cell from 4 to 6 gives (4 - 5) * 2 = -2 and passes; one from 6 to 8 gives 2 and
                // 6 and is deferred.
                if (dot <= 0.0f)
                    return true;
            }
    return false;
}

// Leaves the cell with nothing to draw. With display lists its name is given back and -1 stored,
// so DrawLists passes over it and a later update generates a new name. With buffers the names stay
// and the index counts become 0.
void qvvExtFieldRenderManager::EmptyCell(RenderInstance& instance, qvvRenderCell& cell,
                                         size_t index)
{
    if (!m_buffersInUse)
    {
        if (cell.m_list != -1)
        {
            const platform::gl::GLApi& gl = platform::gl::Api();
            const GLuint list = static_cast<GLuint>(cell.m_list);
            gl.NewList(list, GL_COMPILE);
            gl.EndList();
            gl.CallList(list);
            gl.DeleteLists(list, 1);
            cell.m_list = -1;
        }
        return;
    }
    std::vector<int32_t>& triangles = instance.GetTriangleIndexCounts();
    std::vector<int32_t>& lines = instance.GetLineIndexCounts();
    if (index < triangles.size())
        triangles[index] = 0;
    if (index < lines.size())
        lines[index] = 0;
}

void qvvExtFieldRenderManager::ShowUpdatedCell(const RenderInstance& instance, int32_t x, int32_t y,
                                               int32_t z) const
{
    if (!qvvEngineDebug::GetInstance()->ShowUpdatedSubVolumes)
        return;
    const platform::gl::GLApi& gl = platform::gl::Api();
    qvvAttribGuard attributes(GL_ALL_ATTRIB_BITS);
    gl.Color3f(1.0f, 1.0f, 0.0f);
    const qvvRenderCellGrid& grid = instance.GetGrid();
    DrawCellBox(x, y, z, grid.GetAxisX(), grid.GetAxisY(), grid.GetAxisZ());
}

// Sorts the cells of the box: uniform ones have no surface and are emptied, changed ones are
// queued for the workers, and the rest are left as they are. The queue follows the visiting order,
// x outermost.
void qvvExtFieldRenderManager::CollectChangedCells(RenderInstance& instance, const CellBox& box)
{
    VisitCellsOfBox(instance, box,
                    [&](int32_t x, int32_t y, int32_t z, size_t index, qvvRenderCell& cell)
                    {
                        if (cell.m_uniform != 0)
                        {
                            // Lets a cell be listed as cleared once, not at every update in which
                            // it is still uniform. Queuing the cell resets the mark, so it can be
                            // listed again after it has had a surface.
                            if (cell.m_cleared == 0)
                            {
                                m_clearedCells.push_back(static_cast<int32_t>(index));
                                cell.m_cleared = 1;
                            }
                            EmptyCell(instance, cell, index);
                        }
                        else if (cell.m_changed != 0)
                        {
                            m_queue.push_back(static_cast<int32_t>(index));
                            cell.m_cleared = 0;
                            ShowUpdatedCell(instance, x, y, z);
                        }
                    });
}

// Like CollectChangedCells, but changed cells wholly beyond the frame plane are put off. Their
// changed flag is dropped by the visit all the same, so m_deferredCells is then what remembers
// them.
void qvvExtFieldRenderManager::CollectChangedCellsInFront(RenderInstance& instance,
                                                          const CellBox& box)
{
    qvvRenderCellGrid& grid = instance.GetGrid();
    const SubVolumeAxis& ax = grid.GetAxisX();
    const SubVolumeAxis& ay = grid.GetAxisY();
    const SubVolumeAxis& az = grid.GetAxisZ();
    VisitCellsOfBox(
        instance, box,
        [&](int32_t x, int32_t y, int32_t z, size_t index, qvvRenderCell& cell)
        {
            if (cell.m_uniform != 0)
                EmptyCell(instance, cell, index);
            else if (cell.m_changed != 0)
            {
                float lo[3];
                float hi[3];
                GetCellWorldBox(x, y, z, ax, ay, az, lo, hi);
                if (IsCellInFront(lo[0], lo[1], lo[2], ax.m_cellSize, ay.m_cellSize, az.m_cellSize))
                {
                    m_queue.push_back(static_cast<int32_t>(index));
                    ShowUpdatedCell(instance, x, y, z);
                }
                else
                    m_deferredCells.push_back(static_cast<int32_t>(index));
            }
        });
    if (m_updateCounter % kDeferredFlushPeriod != 0)
        return;
    // A cell may have been deferred in several updates or be queued already in this one. The
    // search also sees cells appended by this loop, so a cell is not queued twice and two workers
    // do not get the same one.
    for (const int32_t cell : m_deferredCells)
        if (std::find(m_queue.begin(), m_queue.end(), cell) == m_queue.end())
            m_queue.push_back(cell);
    m_deferredCells.clear();
}

// Gives the lowest nail of the cell in each direction; callers add the block size for the far end.
// Cell (2, 0, 1) with blocks of 16 starts at (32, 0, 16). The instance must exist and
// m_subVolumeSize must be its size, as UpdateRenderData arranges.
void qvvExtFieldRenderManager::NailBoxOfCell(int32_t cell, int32_t& x, int32_t& y, int32_t& z) const
{
    m_renderInstance->GetGrid().Coordinates(size_t(cell), x, y, z);
    x *= m_subVolumeSize;
    y *= m_subVolumeSize;
    z *= m_subVolumeSize;
}

// Asked both when cells are built and when buffers are drawn. A cell built with the edges switched
// off stores no lines, so it shows none until it is built again.
bool qvvExtFieldRenderManager::AreEdgesDrawn() const
{
    if (m_workpiece == nullptr)
        misc::ThrowNullPointerAccess();
    misc::qvAutoPointer<qvvEngineColorSchemes> holder;
    return SchemesOf(*m_workpiece, holder).GetSharpEdgesVisible();
}

qvvColor qvvExtFieldRenderManager::EdgeColour() const
{
    if (qvvEngineDebug::GetInstance()->UseEdgesDbgColor)
        return qvvColor(1.0f, 1.0f, 1.0f);
    if (m_workpiece == nullptr)
        misc::ThrowNullPointerAccess();
    misc::qvAutoPointer<qvvEngineColorSchemes> holder;
    return SchemesOf(*m_workpiece, holder).GetSecondColor();
}

// Turns the workers' results into plain float records for the observer, with triangles and lines
// in separate calls. A cell without triangles is still reported, with a count of 0.
void qvvExtFieldRenderManager::ReportBatch(qvvExtFieldRenderObserver& observer,
                                           const int32_t batch[kBatchSize])
{
    const qvvColor edge = EdgeColour();
    const float edgeRgba[4] = {edge.GetRed(), edge.GetGreen(), edge.GetBlue(), edge.GetAlpha()};
    for (int position = 0; position < kBatchSize; ++position)
    {
        const int32_t cell = batch[position];
        // Negative entries fill up the last batch and have no result to read.
        if (cell < 0)
            continue;
        qvvTriangleCollector& collector = m_workers->GetWorker(position).GetCollector();
        collector.Flush();
        m_observerTriangles.clear();
        for (const qvvTriangleCollector::Triangle& t : collector.GetTriangles())
        {
            ObserverTriangle record = {};
            for (int c = 0; c < 3; ++c)
            {
                const Korbel::EdgeVertex& v = t.m_corners[c];
                for (int k = 0; k < 3; ++k)
                {
                    record.m_corners[c][k] = v.m_position[size_t(k)];
                    record.m_normals[c][k] = v.m_normal[size_t(k)];
                }
                // Colour bytes become fractions of 1: 255 gives 1.0 and 51 gives 0.2.
                for (int k = 0; k < 4; ++k)
                    record.m_colours[c][k] = static_cast<float>(v.m_color[size_t(k)]) / 255.0f;
            }
            m_observerTriangles.push_back(record);
        }
        // The records lie in a member vector that is refilled for the next cell, so the pointer is
        // good only during the call and an observer has to copy what it keeps.
        observer.OnCellTriangles(cell, m_observerTriangles.data(),
                                 static_cast<int32_t>(m_observerTriangles.size()));
        m_observerLines.clear();
        for (const qvvTriangleCollector::Line& line : collector.GetLines())
        {
            ObserverLine record = {};
            for (int p = 0; p < 2; ++p)
            {
                for (int k = 0; k < 3; ++k)
                    record.m_points[p][k] = line.m_points[p][k];
                for (int k = 0; k < 4; ++k)
                    record.m_colours[p][k] = edgeRgba[k];
            }
            m_observerLines.push_back(record);
        }
        // Lines go under their own id, the cell number plus the cell count: of 100 cells, cell 7
        // reports triangles as 7 and lines as 107.
        observer.OnCellLines(cell + m_cellCount, m_observerLines.data(),
                             static_cast<int32_t>(m_observerLines.size()));
    }
}

// Passes a finished batch either to the workpiece's triangle sink or, for a mesh, to the exported
// list, from which BuildOutputMeshes works after the last batch. The sink is needed only in the
// first case.
void qvvExtFieldRenderManager::ExportBatch(const int32_t batch[kBatchSize], bool toMesh,
                                           std::vector<ExportedTriangle>& exported)
{
    qvvBinarySTLWriter* sink = nullptr;
    if (!toMesh)
    {
        sink = m_workpiece->GetTriangleSink().GetPointer();
        if (sink == nullptr)
            misc::ThrowNullPointerAccess();
    }
    std::vector<CornerTriangle> stock;
    for (int position = 0; position < kBatchSize; ++position)
    {
        const int32_t cell = batch[position];
        if (cell < 0)
            continue;
        qvvTriangleCollector& collector = m_workers->GetWorker(position).GetCollector();
        const qvvRenderCell& record = m_renderInstance->GetGrid().GetCells().at(size_t(cell));
        // For the sink an untouched cell is written from its stock triangles and the worker's
        // result is left aside. A mesh takes the worker's triangles even here, because the group
        // id is read from their corner attributes.
        if (!toMesh && record.m_untouched != 0)
        {
            int32_t x = 0;
            int32_t y = 0;
            int32_t z = 0;
            NailBoxOfCell(cell, x, y, z);
            const int32_t s = m_subVolumeSize;
            stock.clear();
            CollectUntouchedCellTriangles(*m_workpiece, x, x + s, y, y + s, z, z + s, stock);
            for (const CornerTriangle& t : stock)
                sink->AddTriangle(t.m_corners[0], t.m_corners[1], t.m_corners[2]);
            continue;
        }
        collector.Flush();
        for (const qvvTriangleCollector::Triangle& t : collector.GetTriangles())
        {
            Point corners[3];
            for (int c = 0; c < 3; ++c)
            {
                const Korbel::EdgeVertex& v = t.m_corners[c];
                corners[c] = Point(v.m_position[0], v.m_position[1], v.m_position[2]);
            }
            if (toMesh)
            {
                // The first corner speaks for the whole triangle; the ids of the other two are not
                // looked at.
                const int32_t group =
                    t.m_corners[0].m_attributes[size_t(qvvTriangleCollector::kGroupIdSlot)];
                exported.push_back(ExportedTriangle{{corners[0], corners[1], corners[2]}, group});
            }
            else
                sink->AddTriangle(corners[0], corners[1], corners[2]);
        }
    }
}

// Records the cell's picture in its display list. The list name must exist already;
// UpdateRenderData generates it before the batch is triangulated. What is drawn up to Commit
// belongs to the list, debug drawing included.
void qvvExtFieldRenderManager::CompileCellList(int32_t cell, int32_t position)
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    RenderInstance& instance = *m_renderInstance;
    qvvRenderCell& record = instance.GetGrid().GetCells().at(size_t(cell));
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    NailBoxOfCell(cell, x, y, z);
    const int32_t s = m_subVolumeSize;
    qvvDisplayListGuard list(static_cast<GLuint>(record.m_list));
    if (record.m_untouched != 0)
        DrawUntouchedCell(*m_workpiece, x, x + s, y, y + s, z, z + s);
    else
    {
        const bool edges = AreEdgesDrawn();
        if (edges)
        {
            const std::shared_ptr<const qvvEngineDebug> settings = qvvEngineDebug::GetInstance();
            // Shifts the depth of the filled triangles so that the edge lines, which lie in the
            // same surface, do not flicker against them. The offset is switched off again before
            // the lines are drawn.
            gl.Enable(GL_POLYGON_OFFSET_FILL);
            gl.PolygonOffset(static_cast<GLfloat>(settings->PolygonOffsetFactor),
                             static_cast<GLfloat>(settings->PolygonOffsetUnits));
        }
        qvvCubeTopologyMesher& worker = m_workers->GetWorker(position);
        worker.GetCollector().DrawImmediate();
        if (edges)
        {
            // OpenGL answers this query at once instead of recording it. The list therefore holds
            // the lighting state found while compiling, not the one in force when the list is
            // called.
            const bool lighting = gl.IsEnabled(GL_LIGHTING) != GL_FALSE;
            gl.Disable(GL_LIGHTING);
            gl.Color3f(kEdgeGrey, kEdgeGrey, kEdgeGrey);
            gl.Disable(GL_POLYGON_OFFSET_FILL);
            worker.DrawEdgeLines();
            if (lighting)
                gl.Enable(GL_LIGHTING);
        }
    }
    // The nail box starts at a multiple of the block size, so the division gives the cell back
    // exactly: 32 / 16 = 2.
    DrawCellDebug(x / s, y / s, z / s);
    list.Commit();
}

// Stores the worker's triangles and edge lines in the cell's four buffers and notes the index
// counts by which DrawBuffers draws. Both counts start at 0, so a step that uploads nothing leaves
// nothing to draw.
void qvvExtFieldRenderManager::UploadCellBuffers(int32_t cell, int32_t position)
{
    RenderInstance& instance = *m_renderInstance;
    qvvCubeTopologyMesher& worker = m_workers->GetWorker(position);
    uint32_t count = 0;
    worker.UploadTriangles(instance.GetBufferNames(), cell, m_cellCount, count);
    instance.GetTriangleIndexCounts().at(size_t(cell)) = static_cast<int32_t>(count);
    // Without edges a cell keeps no lines of an earlier surface.
    uint32_t lines = 0;
    if (AreEdgesDrawn())
        worker.UploadEdgeLines(instance.GetBufferNames(), cell, m_cellCount, lines);
    instance.GetLineIndexCounts().at(size_t(cell)) = static_cast<int32_t>(lines);
}

// Brings the surface up to date and returns the sum of the failures reported by the workers; 0
// also comes back when there was nothing to do. A batch has one target: an observer goes before an
// export, and an export before the display. The work runs in a fixed order: check, collect,
// triangulate, deliver, and only then build the output meshes.
int32_t
qvvExtFieldRenderManager::UpdateRenderData(cadcam::qvTMesh<float>* mesh, bool exportAll,
                                           qvvExtFieldRenderObserver* observer,
                                           const misc::qvAutoPointer<GroupMeshes>& groupMeshes,
                                           const misc::qvAutoPointer<GroupIds>& groupIds)
{
    if (m_workpiece == nullptr)
        misc::ThrowNullPointerAccess();
    if (!m_workpiece->HasThreeViews())
        return 0;
    // Everything an export needs is checked before any cell is touched.
    const bool toMesh = mesh != nullptr;
    if (toMesh && !groupMeshes.IsNull() && groupIds.IsNull())
        misc::ThrowNullPointerAccess();
    if (exportAll && !toMesh && m_workpiece->GetTriangleSink().IsNull())
        misc::ThrowNullPointerAccess();

    const std::shared_ptr<const qvvEngineDebug> settings = qvvEngineDebug::GetInstance();
    ++m_updateCounter;
    const bool report = observer != nullptr || exportAll;
    if (settings->SubvolumesUpdated == 0 || exportAll)
        m_workpiece->FlushAllIntersectionStructures();
    // A changed block size makes every nail box of the old grid wrong.
    if (!m_renderInstance.IsNull() &&
        m_renderInstance->GetSubVolumeSize() != GetRenderSubVolumeSize())
        CreateRenderInstance();
    RenderInstance& instance = GetRenderInstance();
    if (exportAll)
        InvalidateAll();

    qvvRenderCellGrid& grid = instance.GetGrid();
    // A copy, taken after an export has invalidated everything; cutting it with the grid leaves
    // the stored box as it is. The two early returns below come before the cells are visited, so
    // with triangle generation switched off the changes stay pending.
    CellBox box = instance.GetChangedBox();
    box.Intersect(grid.GetGridBox());
    if (box.IsEmpty())
        return 0;
    if (!settings->GenerateTriangles)
        return 0;
    if (settings->Heal && settings->HealAll)
        m_workpiece->HealAll();

    m_subVolumeSize = instance.GetSubVolumeSize();
    m_cellCount = static_cast<int32_t>(grid.GetCellCount());
    m_queue.clear();
    // Room for more than the cells of the box: 3 by 2 by 1 cells reserve 4 * 3 * 2 = 24 places.
    // Deferred cells that rejoin may still make the queue grow.
    m_queue.reserve(size_t(box.m_z1 - box.m_z0 + 1) * size_t(box.m_y1 - box.m_y0 + 1) *
                    size_t(box.m_x1 - box.m_x0 + 1));
    m_clearedCells.clear();
    if (settings->SubvolumesUpdated == 0)
        CollectChangedCells(instance, box);
    else
        CollectChangedCellsInFront(instance, box);

    if (observer != nullptr)
        for (const int32_t cell : m_clearedCells)
        {
            // Both ids of the cell are cleared, since ReportBatch sends its triangles and its
            // lines under separate ones.
            observer->OnCellCleared(cell);
            observer->OnCellCleared(cell + m_cellCount);
        }

    const platform::gl::GLApi& gl = platform::gl::Api();
    const bool glCalls = settings->OpenGLCalls;
    // Only cells compiled into lists need list names.
    const bool compiles = observer == nullptr && !exportAll && glCalls && !m_buffersInUse;
    qvvTriangulationWorkers::Settings work;
    work.m_subVolumeSize = m_subVolumeSize;
    work.m_noRefinement = m_noRefinement;
    work.m_sequential = m_sequential;
    work.m_minimumCubeSize = m_minimumCubeSize;
    work.m_buffersInUse = m_buffersInUse;

    int32_t running = 0;
    m_lastTriangleCount = 0;
    int32_t failures = 0;
    bool processed = false;
    std::vector<ExportedTriangle> exported;
    // Declared outside the try block because the handler needs to know which batch was being
    // worked on.
    size_t start = 0;
    try
    {
        for (; start < m_queue.size(); start += kBatchSize)
        {
            int32_t batch[kBatchSize];
            for (int i = 0; i < kBatchSize; ++i)
            {
                const size_t k = start + size_t(i);
                // Places past the end of the queue get -1. If a batch held four cells, a queue of
                // six would give cells 0 to 3, then 4 and 5 followed by two empty places.
                batch[i] = k < m_queue.size() ? m_queue[k] : -1;
            }
            if (compiles)
                for (const int32_t cell : batch)
                {
                    if (cell < 0)
                        continue;
                    qvvRenderCell& record = grid.GetCells()[size_t(cell)];
                    // A cell that has a name keeps it and is compiled into the same list again;
                    // only a new or formerly emptied cell needs one.
                    if (record.m_list == -1)
                    {
                        instance.RememberContext();
                        record.m_list = static_cast<int32_t>(gl.GenLists(1));
                    }
                }

            failures += m_workers->TriangulateBatch(instance, work, batch, running, report);
            m_lastTriangleCount = running;

            if (observer != nullptr)
            {
                ReportBatch(*observer, batch);
                continue;
            }
            if (exportAll)
                ExportBatch(batch, toMesh, exported);
            else if (glCalls)
            {
                for (int i = 0; i < kBatchSize; ++i)
                {
                    if (batch[i] < 0)
                        continue;
                    if (m_buffersInUse)
                        UploadCellBuffers(batch[i], i);
                    else
                        CompileCellList(batch[i], i);
                }
            }
            else
                continue;

            // Emptied after the first delivered batch, although later ones are still waiting.
            // Those cells are held by the queue, and the handler below unites them with the box
            // again if a later batch throws.
            instance.GetChangedBox() = CellBox();
            processed = true;
            if (running != 0 && settings->ShowTriangleNumber)
                QVV_DEBUG_LOG("Number of Triangles: " + std::to_string(running));
            if (!exportAll && AreEdgesDrawn())
            {
                gl.Enable(GL_POLYGON_OFFSET_FILL);
                gl.PolygonOffset(static_cast<GLfloat>(settings->PolygonOffsetFactor),
                                 static_cast<GLfloat>(settings->PolygonOffsetUnits));
            }
        }
    }
    catch (...)
    {
        // Cells of this batch and later ones were taken off the pending work
        // by the classification; they must be built by the next update.
        for (size_t k = start; k < m_queue.size(); ++k)
            MarkCellPending(instance, m_queue[k]);
        // Earlier batches went to the export and not to the display, yet their changed flags are
        // gone. Marking the pending cells alone would leave the display without those changes.
        if (exportAll)
            InvalidateAll();
        throw;
    }
    // Nothing queued (every changed cell became uniform): the box has been
    // dealt with all the same.
    if (m_queue.empty() && observer == nullptr && (glCalls || exportAll))
        instance.GetChangedBox() = CellBox();

    // When no batch was exported, the caller's mesh and group lists are left as they were passed
    // in.
    if (toMesh && exportAll && processed)
        BuildOutputMeshes(*mesh, exported, groupMeshes, groupIds);
    // The export took the pending changes of the display with it; the next
    // draw builds every cell again.
    if (exportAll)
        InvalidateAll();
    return failures;
}

// Fills one mesh with all exported triangles and, if group meshes are wanted, another for each
// group id. UpdateRenderData has already made sure that groupIds is there whenever groupMeshes is.
void qvvExtFieldRenderManager::BuildOutputMeshes(
    cadcam::qvTMesh<float>& mesh, const std::vector<ExportedTriangle>& exported,
    const misc::qvAutoPointer<GroupMeshes>& groupMeshes,
    const misc::qvAutoPointer<GroupIds>& groupIds) const
{
    const cadcam::MeshBuildLists<float> all = cadcam::CreateMeshBuildLists<float>();
    cadcam::ReserveMeshBuildPoints(all, 3 * exported.size());
    for (const ExportedTriangle& t : exported)
        cadcam::AddTriangleWithFaceNormal(all, t.m_corners[0], t.m_corners[1], t.m_corners[2]);
    cadcam::FillMeshFromBuildLists(mesh, all);
    if (groupMeshes.IsNull())
        return;
    GroupIds& ids = *groupIds;
    GroupMeshes& meshes = *groupMeshes;
    ids.clear();
    meshes.clear();
    // Runs parallel to ids and meshes: the same index means the same group in all three. Groups
    // come in order of first appearance, so triangles with ids 7, 3, 7 give the ids 7 and 3, with
    // two triangles in the first mesh and one in the second.
    std::vector<cadcam::MeshBuildLists<float>> lists;
    for (const ExportedTriangle& t : exported)
    {
        const auto found = std::find(ids.begin(), ids.end(), t.m_groupId);
        size_t group = size_t(found - ids.begin());
        if (found == ids.end())
        {
            ids.push_back(t.m_groupId);
            meshes.push_back(misc::qvAutoPointer<cadcam::qvTMesh<float>>(
                new cadcam::qvTMesh<float>(mesh.GetUnits())));
            lists.push_back(cadcam::CreateMeshBuildLists<float>());
            // Taken from the new size, because push_back may have made found invalid and the index
            // worked out before pointed past the end.
            group = ids.size() - 1;
        }
        cadcam::AddTriangleWithFaceNormal(lists[group], t.m_corners[0], t.m_corners[1],
                                          t.m_corners[2]);
    }
    for (size_t g = 0; g < lists.size(); ++g)
        cadcam::FillMeshFromBuildLists(*meshes[g], lists[g]);
}

void qvvExtFieldRenderManager::Draw()
{
    if (m_renderInstance.IsNull())
        return;
    // The choice made when the instance was created decides here too, as the cells were stored in
    // that form.
    if (m_buffersInUse)
        DrawBuffers();
    else
        DrawLists();
    DrawDebugNails();
}

void qvvExtFieldRenderManager::DrawBuffers()
{
    RenderInstance& instance = *m_renderInstance;
    const std::vector<int32_t>& triangles = instance.GetTriangleIndexCounts();
    const std::vector<int32_t>& lines = instance.GetLineIndexCounts();
    const std::vector<int32_t>& names = instance.GetBufferNames();
    const size_t n = triangles.size();
    // The names are laid out in four runs of n, so a shorter list could not be indexed safely
    // below.
    if (n == 0 || names.size() < 4 * n)
        return;
    const platform::gl::GLApi& gl = platform::gl::Api();
    if (gl.BindBufferARB == nullptr)
        return;
    const auto drawRange = [&gl](GLenum mode, int32_t count)
    {
        if (gl.DrawRangeElements != nullptr)
            gl.DrawRangeElements(mode, 0, static_cast<GLuint>(count - 1), count, GL_UNSIGNED_INT,
                                 nullptr);
        else
            gl.DrawElements(mode, count, GL_UNSIGNED_INT, nullptr);
    };
    const std::shared_ptr<const qvvEngineDebug> settings = qvvEngineDebug::GetInstance();
    const bool edges = AreEdgesDrawn();
    if (edges)
    {
        gl.Enable(GL_POLYGON_OFFSET_FILL);
        gl.PolygonOffset(static_cast<GLfloat>(settings->PolygonOffsetFactor),
                         static_cast<GLfloat>(settings->PolygonOffsetUnits));
    }
    gl.EnableClientState(GL_VERTEX_ARRAY);
    gl.EnableClientState(GL_NORMAL_ARRAY);
    gl.EnableClientState(GL_COLOR_ARRAY);
    for (size_t i = 0; i < n; ++i)
    {
        if (triangles[i] <= 0)
            continue;
        // Binding has to come before the pointer calls, since each of them takes the array buffer
        // bound at that moment.
        gl.BindBufferARB(GL_ARRAY_BUFFER_ARB, static_cast<GLuint>(names[i]));
        gl.BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, static_cast<GLuint>(names[n + i]));
        gl.VertexPointer(3, GL_FLOAT, kTriangleVertexStride, BufferOffset(0));
        gl.NormalPointer(GL_FLOAT, kTriangleVertexStride, BufferOffset(12));
        gl.ColorPointer(4, GL_UNSIGNED_BYTE, kTriangleVertexStride, BufferOffset(24));
        drawRange(GL_TRIANGLES, triangles[i]);
    }
    gl.DisableClientState(GL_VERTEX_ARRAY);
    // The edge pass below sets no normal pointer; left enabled, this array would still read the
    // last cell's triangle buffer.
    gl.DisableClientState(GL_NORMAL_ARRAY);
    gl.DisableClientState(GL_COLOR_ARRAY);
    if (edges)
    {
        // Edge lines leave the stencil values as the triangles made them, and they are drawn
        // without the depth offset given to the triangles.
        qvvAttribGuard stencil(GL_STENCIL_BUFFER_BIT);
        gl.StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        gl.Disable(GL_POLYGON_OFFSET_FILL);
        gl.EnableClientState(GL_VERTEX_ARRAY);
        gl.EnableClientState(GL_COLOR_ARRAY);
        for (size_t i = 0; i < n && i < lines.size(); ++i)
        {
            if (lines[i] <= 0)
                continue;
            gl.BindBufferARB(GL_ARRAY_BUFFER_ARB, static_cast<GLuint>(names[2 * n + i]));
            gl.BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, static_cast<GLuint>(names[3 * n + i]));
            gl.VertexPointer(3, GL_FLOAT, kLineVertexStride, BufferOffset(0));
            gl.ColorPointer(4, GL_UNSIGNED_BYTE, kLineVertexStride, BufferOffset(12));
            drawRange(GL_LINES, lines[i]);
        }
        gl.DisableClientState(GL_VERTEX_ARRAY);
        gl.DisableClientState(GL_COLOR_ARRAY);
    }
    // Later client-array draws must read from memory, not from our buffers.
    gl.BindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    gl.BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
}

void qvvExtFieldRenderManager::DrawLists()
{
    const std::shared_ptr<const qvvEngineDebug> settings = qvvEngineDebug::GetInstance();
    const platform::gl::GLApi& gl = platform::gl::Api();
    qvvRenderCellGrid& grid = m_renderInstance->GetGrid();
    if (settings->ShowFilledTriangles)
    {
        qvvBoxIteratorRadiusLike order(grid.GetCountX(), grid.GetCountY(), grid.GetCountZ());
        int32_t x = 0;
        int32_t y = 0;
        int32_t z = 0;
        while (order.Next(x, y, z))
        {
            const int32_t list = grid.At(x, y, z).m_list;
            // A cell without a surface holds -1. IsList also keeps out a name that the current
            // context does not know as a list.
            if (list != -1 && gl.IsList(static_cast<GLuint>(list)))
                gl.CallList(static_cast<GLuint>(list));
        }
    }
    if (settings->WireFrameWholeMesh)
    {
        // Replays the same lists with their polygons as outlines, so the wire frame needs no
        // geometry of its own and can be laid over the filled picture.
        gl.PolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        gl.Disable(GL_LIGHTING);
        for (const qvvRenderCell& cell : grid.GetCells())
            if (cell.m_list != -1 && gl.IsList(static_cast<GLuint>(cell.m_list)))
                gl.CallList(static_cast<GLuint>(cell.m_list));
        gl.Enable(GL_LIGHTING);
        gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
}

// Runs while a cell's list is being compiled, so a debug setting switched later shows on a cell
// only after that cell is built again. Cells kept in buffers do not come through here.
void qvvExtFieldRenderManager::DrawCellDebug(int32_t x, int32_t y, int32_t z)
{
    const std::shared_ptr<const qvvEngineDebug> settings = qvvEngineDebug::GetInstance();
    if (!(settings->ShowSegments || settings->ShowPoints || settings->ShowCrossSections ||
          settings->ShowNormals || settings->DrawCubes || settings->ShowSubVolumes ||
          settings->ShowDefects))
        return;
    const platform::gl::GLApi& gl = platform::gl::Api();
    const qvvRenderCellGrid& grid = m_renderInstance->GetGrid();
    const int32_t s = m_subVolumeSize;
    // The helpers want ranges inside the grid.
    const int32_t x0 = x * s;
    const int32_t y0 = y * s;
    const int32_t z0 = z * s;
    // The last block may be cut short: with 100 nails and blocks of 16, cell 6 runs from 96 to 100
    // instead of 112.
    const int32_t x1 = std::min((x + 1) * s, grid.GetAxisX().m_nailCount);
    const int32_t y1 = std::min((y + 1) * s, grid.GetAxisY().m_nailCount);
    const int32_t z1 = std::min((z + 1) * s, grid.GetAxisZ().m_nailCount);
    qvvExtFieldWorkpiece& w = *m_workpiece;
    if (settings->ShowSegments)
        DrawNailSegments(w, x0, x1, y0, y1, z0, z1);
    if (settings->ShowPoints)
    {
        gl.PointSize(4.0f);
        DrawNailPoints(w, x0, x1, y0, y1, z0, z1);
        gl.PointSize(1.0f);
    }
    if (settings->ShowCrossSections)
        DrawCrossSections(w, x0, x1, y0, y1, z0, z1);
    if (settings->ShowNormals)
        DrawNailNormals(w, x0, x1, y0, y1, z0, z1);
    if (settings->DrawCubes && IsDebugClipActive())
        DrawCellCubes(w, x0, x1, y0, y1, z0, z1);
    if (settings->ShowSubVolumes)
    {
        qvvAttribGuard attributes(GL_ALL_ATTRIB_BITS);
        gl.Color3f(1.0f, 1.0f, 0.0f);
        DrawCellBox(x, y, z, grid.GetAxisX(), grid.GetAxisY(), grid.GetAxisZ());
    }
    if (settings->ShowDefects)
        DrawDefects(w, x0, x1, y0, y1, z0, z1);
}

// Drawn directly at every Draw and not stored in a list, so these switches take effect at once.
// Draw has already made sure that the instance exists.
void qvvExtFieldRenderManager::DrawDebugNails()
{
    const std::shared_ptr<const qvvEngineDebug> settings = qvvEngineDebug::GetInstance();
    if (!settings->ShowNailGroups)
        return;
    RenderInstance& instance = *m_renderInstance;
    if (settings->ShowXNails)
    {
        // Each rotated view has a block of its own, so one guard's scope ends before the next view
        // is turned. The XYZ groups are drawn without rotation.
        qvvMatrixGuard matrix;
        RotateViewToX();
        DrawNailGroupBoxes(instance.GetNailGroups(RenderInstance::GROUPS_YZX));
    }
    if (settings->ShowYNails)
    {
        qvvMatrixGuard matrix;
        RotateViewToY();
        DrawNailGroupBoxes(instance.GetNailGroups(RenderInstance::GROUPS_ZXY));
    }
    if (settings->ShowZNails)
        DrawNailGroupBoxes(instance.GetNailGroups(RenderInstance::GROUPS_XYZ));
}

} // namespace Verifier
