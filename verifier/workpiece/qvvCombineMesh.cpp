// Uniting a closed mesh with the material of a workpiece: the mesh is turned
// into nail intervals on the workpiece's own grid (the rasterisation of the
// stock), which are then added to the material.
#include "foundation/misc/qvException.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/workpiece/qvvDepthRasterization.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"
#include "verifier/workpiece/qvvIntersectionStructure.h"
#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvNailGroupField.h"
#include "verifier/workpiece/qvvTriangleRasterizer.h"
#include "verifier/workpiece/qvvWorkpieceTolerances.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace Verifier
{
namespace
{

// Two-sided: the columns of a closed mesh pair up by position alone, and no
// ceiling cuts them.
constexpr int32_t kColumnNormalizeMode = 2;

void CheckMesh(const misc::qvAutoPointer<qvvVertexDataMesh>& mesh)
{
    if (mesh.IsNull() || mesh->GetPointList().IsNull() || mesh->GetTriangleList().IsNull())
        misc::ThrowNullPointerAccess();
}

// The mesh moved into the workpiece's local frame; the caller's mesh stays.
misc::qvAutoPointer<qvvVertexDataMesh> LocalCopy(const qvvWorkpiece& workpiece,
                                                 const qvvVertexDataMesh& mesh)
{
    misc::qvAutoPointer<qvvVertexDataMesh> local(new qvvVertexDataMesh(mesh));
    workpiece.TransformMeshToLocal(local);
    return local;
}

qvvFloatBox MeshBounds(const qvvVertexDataMesh& mesh)
{
    qvvFloatBox box;
    for (const qvvVertexDataPoint& point : *mesh.GetPointList())
        box.AddPoint(point.x, point.y, point.z);
    return box;
}

// Restores the rasterizer after the mesh's columns went to a depth target:
// the nodes and their change records are the workpiece's.
class DepthTargetGuard
{
public:
    DepthTargetGuard(qvvTriangleRasterizer& rasterizer, detail::qvvRasterizerDepth* target)
        : m_rasterizer(rasterizer), m_borderBoxes(*rasterizer.GetBorderBoxes()),
          m_changedCount(rasterizer.GetChangedCount())
    {
        m_rasterizer.SetDepthCallback(target);
    }
    ~DepthTargetGuard()
    {
        m_rasterizer.SetDepthCallback(nullptr);
        m_rasterizer.GetBorderBoxes()->swap(m_borderBoxes);
        m_rasterizer.SetChangedCount(m_changedCount);
    }
    DepthTargetGuard(const DepthTargetGuard&) = delete;
    DepthTargetGuard& operator=(const DepthTargetGuard&) = delete;

private:
    qvvTriangleRasterizer& m_rasterizer;
    std::vector<qvvChangedBox> m_borderBoxes;
    int32_t m_changedCount;
};

// The nail groups summarise the material: after it grew they must be built
// again, or a cutter would skip the new material.
template <class TStructures> void MarkNailGroupsDirty(TStructures& structures)
{
    if (structures.GetSingleCore() != nullptr)
        structures.GetSingleCore()->GetNailGroupField().MarkAllDirty();
    for (qvvIntersectionStructure* structure : structures.GetInterleaved())
        if (structure != nullptr)
            structure->GetNailGroupField().MarkAllDirty();
}

bool SameHeights(const qvvSurfaceElementList& a, const qvvSurfaceElementList& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].m_height != b[i].m_height)
            return false;
    return true;
}

// The boundary data as AddInterval takes it: bottoms face down, tops up.
qvvVertexData Facing(const qvvSurfaceElement& element, bool bottom)
{
    qvvSurfaceElement copy = element;
    if (bottom ? copy.m_data.m_normalZ > 0.0f : copy.m_data.m_normalZ < 0.0f)
        qvvSurfaceElementList::FlipNormal(copy);
    return copy.m_data;
}

} // namespace

bool qvvFieldWorkpiece::CombineMesh(misc::qvAutoPointer<qvvVertexDataMesh> mesh)
{
    CheckMesh(mesh);
    if (!IsInitialized() || m_heightRasterizer.IsNull())
        return false;
    // Buffered cuts go into the nodes before they are read.
    FlushAllIntersectionStructures();
    const misc::qvAutoPointer<qvvVertexDataMesh> local = LocalCopy(*this, *mesh);
    const qvvVertexDataMesh::PointList& points = *local->GetPointList();
    const qvvVertexDataMesh::TriangleList& triangles = *local->GetTriangleList();
    cadcam::CheckVertexIndices(triangles, points.size());

    // The mesh's columns through the nodes: the rasterizer of the nodes
    // samples every face there, a list surface of the same grid pairs the
    // samples into solid intervals.
    qvvListSurface columns(2);
    columns.Initialize(m_size, m_origin, m_precision, m_precision);
    const int32_t countX = std::min(m_xScaling.m_count, columns.GetXScaling().m_count);
    const int32_t countY = std::min(m_yScaling.m_count, columns.GetYScaling().m_count);
    {
        DepthTargetGuard guard(*m_heightRasterizer, &columns);
        for (const qvvMeshTriangle& triangle : triangles)
        {
            const qvvPoint3f& normal = triangle.m_normal;
            // Edge-on from above a face covers no node.
            if (std::fabs(normal.z) < kVerticalFaceNormalZ)
                continue;
            const qvvVertexDataPoint& a = points[triangle.m_vertexIndex[0]];
            qvvVertexData data = a.m_data;
            data.m_normalX = normal.x;
            data.m_normalY = normal.y;
            data.m_normalZ = normal.z;
            const qvvVertexDataPoint& b = points[triangle.m_vertexIndex[1]];
            const qvvVertexDataPoint& c = points[triangle.m_vertexIndex[2]];
            m_heightRasterizer->RasterizeTriangle(qvvPoint3f(a.x, a.y, a.z),
                                                  qvvPoint3f(b.x, b.y, b.z),
                                                  qvvPoint3f(c.x, c.y, c.z), data);
        }
    }
    columns.NormalizeAll(kColumnNormalizeMode);

    // Only the solid connected to the material (or to the base plane) can
    // join it: a node holds one top.
    const float reach = GetTolerance();
    qvvNailVector& nodes = m_grid.GetElements();
    int32_t firstX = std::numeric_limits<int32_t>::max();
    int32_t firstY = std::numeric_limits<int32_t>::max();
    int32_t lastX = -1;
    int32_t lastY = -1;
    float highest = 0.0f;
    for (int32_t y = 0; y < countY; ++y)
    {
        for (int32_t x = 0; x < countX; ++x)
        {
            const qvvSurfaceElementList* column = columns.GetNail(x, y);
            if (column == nullptr || column->size() < 2)
                continue;
            qvvSurfaceElement& node =
                nodes[static_cast<size_t>(x) + static_cast<size_t>(y) * countX];
            // 0 is no material, the unset height as well.
            float top = std::max(node.m_height, 0.0f);
            const qvvSurfaceElement* exit = nullptr;
            for (size_t i = 0; i + 1 < column->size(); i += 2)
            {
                if ((*column)[i].m_height > top + reach)
                    break;
                if ((*column)[i + 1].m_height > top)
                {
                    top = (*column)[i + 1].m_height;
                    exit = &(*column)[i + 1];
                }
            }
            if (exit == nullptr)
                continue;
            node.m_height = top;
            node.m_data = Facing(*exit, false);
            node.m_data.m_pending = 0;
            firstX = std::min(firstX, x);
            firstY = std::min(firstY, y);
            lastX = std::max(lastX, x);
            lastY = std::max(lastY, y);
            highest = std::max(highest, top);
        }
    }
    if (lastX < 0)
        return false;

    qvvFloatBox changed;
    changed.m_min.Set(m_xScaling.m_origin + static_cast<float>(firstX) * m_xScaling.m_step,
                      m_yScaling.m_origin + static_cast<float>(firstY) * m_yScaling.m_step,
                      m_origin[2]);
    changed.m_max.Set(m_xScaling.m_origin + static_cast<float>(lastX) * m_xScaling.m_step,
                      m_yScaling.m_origin + static_cast<float>(lastY) * m_yScaling.m_step,
                      m_origin[2] + highest);
    MarkChangedBox(changed, false);
    MarkNailGroupsDirty(m_structures);
    ComputeVolume();
    return true;
}

bool qvvExtFieldWorkpiece::CombineMesh(misc::qvAutoPointer<qvvVertexDataMesh> mesh)
{
    CheckMesh(mesh);
    if (!m_initialized)
        return false;
    // Buffered cuts go into the nails before they are read.
    FlushAllIntersectionStructures();
    const misc::qvAutoPointer<qvvVertexDataMesh> local = LocalCopy(*this, *mesh);
    // In the frame of the field's box: local plus the origin.
    qvvFloatBox meshBox = MeshBounds(*local);
    const qvvPoint3f origin(m_origin[0], m_origin[1], m_origin[2]);
    meshBox.m_min = meshBox.m_min + origin;
    meshBox.m_max = meshBox.m_max + origin;

    // Nothing exists outside the field, nor outside the constraint box.
    qvvPoint3f lo(m_origin[0], m_origin[1], m_origin[2]);
    qvvPoint3f hi(m_origin[0] + m_size[0], m_origin[1] + m_size[1], m_origin[2] + m_size[2]);
    if (m_constraintBoxSet)
    {
        lo.Set(std::max(lo.x, m_constraintMin.x), std::max(lo.y, m_constraintMin.y),
               std::max(lo.z, m_constraintMin.z));
        hi.Set(std::min(hi.x, m_constraintMax.x), std::min(hi.y, m_constraintMax.y),
               std::min(hi.z, m_constraintMax.z));
    }

    // The mesh rasterised as the stock is, into fresh views of the same
    // grids. Cell sizes per view as the views were set up.
    const float cellSizes[VIEW_COUNT][2] = {{m_cellSize[0], m_cellSize[1]},
                                            {m_cellSize[1], m_cellSize[2]},
                                            {m_cellSize[2], m_cellSize[0]}};
    const int32_t viewCount = GetViewCount();
    std::unique_ptr<qvvListSurface> added[VIEW_COUNT];
    for (int32_t view = 0; view < viewCount; ++view)
    {
        const qvvListSurface& own = m_views[view];
        added[view].reset(new qvvListSurface(own.GetNailAxis()));
        added[view]->Initialize(own.GetExtent(), own.GetOrigin(), cellSizes[view][0],
                                cellSizes[view][1]);
    }
    RasterizeVertexMeshIntoViews(added[VIEW_XYZ].get(), added[VIEW_ZXY].get(),
                                 added[VIEW_YZX].get(), local, false);
    const int32_t mode = qvvEngineDebug::GetInstance()->ElementListRepairMode;
    // Per view: the box along its nails, then across (its grid's two axes).
    const float bounds[VIEW_COUNT][6] = {{lo.z, hi.z, lo.x, lo.y, hi.x, hi.y},
                                         {lo.x, hi.x, lo.y, lo.z, hi.y, hi.z},
                                         {lo.y, hi.y, lo.z, lo.x, hi.z, hi.x}};
    for (int32_t view = 0; view < viewCount; ++view)
    {
        qvvListSurface& surface = *added[view];
        const float* b = bounds[view];
        surface.NormalizeAll(mode);
        surface.ClipHeights(b[0], b[1]);
        surface.CropToBox(b[2], b[3], b[4], b[5]);
    }

    bool changed = false;
    for (int32_t view = 0; view < viewCount; ++view)
    {
        qvvListSurface& surface = m_views[view];
        const qvvListSurface& source = *added[view];
        const int32_t countX =
            std::min(surface.GetXScaling().m_count, source.GetXScaling().m_count);
        const int32_t countY =
            std::min(surface.GetYScaling().m_count, source.GetYScaling().m_count);
        bool viewChanged = false;
        for (int32_t y = 0; y < countY; ++y)
        {
            for (int32_t x = 0; x < countX; ++x)
            {
                const qvvSurfaceElementList* intervals = source.GetNail(x, y);
                if (intervals == nullptr || intervals->size() < 2)
                    continue;
                const qvvSurfaceElementList* old = surface.GetNail(x, y);
                qvvSurfaceElementList merged = old != nullptr ? *old : qvvSurfaceElementList();
                bool grew = false;
                for (size_t i = 0; i + 1 < intervals->size(); i += 2)
                    grew = merged.AddInterval(
                               (*intervals)[i].m_height, (*intervals)[i + 1].m_height,
                               Facing((*intervals)[i], true), Facing((*intervals)[i + 1], false)) ||
                           grew;
                // Rewritten data at the old heights is no change of material.
                if (!grew || (old != nullptr && SameHeights(merged, *old)))
                    continue;
                merged.UpdateTopHeight();
                qvvSurfaceElementList* nail = surface.GetNailForWrite(x, y);
                if (nail == nullptr)
                    continue;
                *nail = std::move(merged);
                surface.MarkCellChanged(x, y);
                viewChanged = true;
            }
        }
        if (!viewChanged)
            continue;
        changed = true;
        MarkNailGroupsDirty(surface.GetIntersectionStructures());
    }
    if (!changed)
        return false;

    // What changed lies within the mesh's box, a cell around for rounding.
    const float margin = std::max({m_cellSize[0], m_cellSize[1], m_cellSize[2]});
    qvvFloatBox box;
    box.m_min.Set(std::max(meshBox.m_min.x - margin, lo.x),
                  std::max(meshBox.m_min.y - margin, lo.y),
                  std::max(meshBox.m_min.z - margin, lo.z));
    box.m_max.Set(std::min(meshBox.m_max.x + margin, hi.x),
                  std::min(meshBox.m_max.y + margin, hi.y),
                  std::min(meshBox.m_max.z + margin, hi.z));
    MarkChangedBox(box, false);
    // The turning view is rebuilt from the views when next asked for.
    m_rotationalField.SetDirty(true);
    m_volume = ComputeVolume();
    return true;
}

} // namespace Verifier
