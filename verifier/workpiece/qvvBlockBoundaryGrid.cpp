#include "verifier/workpiece/qvvBlockBoundaryGrid.h"

#include "verifier/workpiece/qvvDexelField.h"
#include "verifier/workpiece/qvvEngineColorSchemes.h"

#include <algorithm>

namespace Verifier
{
namespace
{

typedef qvVeskanVerifier::FieldCoordinateScaling Scaling;

// World axis (0 x, 1 y, 2 z) of each view axis (first, second, nail).
constexpr int kViewWorldAxis[qvvExtFieldWorkpiece::VIEW_COUNT][3] = {
    {0, 1, 2}, // XYZ
    {1, 2, 0}, // YZX
    {2, 0, 1}, // ZXY
};

// The view whose first grid axis is the world axis.
qvvExtFieldWorkpiece::ViewIndex ViewOfWorldAxis(int axis)
{
    static const qvvExtFieldWorkpiece::ViewIndex views[3] = {qvvExtFieldWorkpiece::VIEW_XYZ,
                                                             qvvExtFieldWorkpiece::VIEW_YZX,
                                                             qvvExtFieldWorkpiece::VIEW_ZXY};
    return views[axis];
}

const Scaling& WorldScaling(const qvvExtFieldWorkpiece& workpiece, int axis)
{
    return workpiece.GetView(ViewOfWorldAxis(axis)).GetXScaling();
}

// The last nail offset of a block along one grid axis: d, or fewer at the
// end of the grid (negative when the block starts beyond it).
int64_t LastOffset(int32_t first, int32_t d, int32_t count)
{
    const int64_t lastNail = static_cast<int64_t>(count) - 1;
    const int64_t wanted = static_cast<int64_t>(first) + d;
    return wanted > lastNail ? lastNail - first : static_cast<int64_t>(d);
}

// The schemes are taken by the caller: a block holds many points, and the
// render workers collect blocks at once, so a shared count per point would
// be a cache line every worker writes.
qvvBlockBoundaryPoint MakePoint(const qvvEngineColorSchemes& schemes,
                                qvvExtFieldWorkpiece::ViewIndex view, const float position[3],
                                float height, int32_t cellIndex, const qvvSurfaceElementData& data,
                                bool entering)
{
    const int* axes = kViewWorldAxis[view];
    const float normal[3] = {data.m_normalX, data.m_normalY, data.m_normalZ};
    float worldPosition[3];
    float worldNormal[3];
    for (int k = 0; k < 3; ++k)
    {
        worldPosition[axes[k]] = position[k];
        worldNormal[axes[k]] = normal[k];
    }
    qvvBlockBoundaryPoint point;
    point.m_normalX = worldNormal[0];
    point.m_normalY = worldNormal[1];
    point.m_normalZ = worldNormal[2];
    point.m_x = worldPosition[0];
    point.m_y = worldPosition[1];
    point.m_z = worldPosition[2];
    const qvvVertexDataVisualizer::Vector none(0.0f, 0.0f, 0.0f);
    schemes.ComputeColor(data, none, none, point.m_color);
    point.m_cellIndex = cellIndex;
    point.m_height = height;
    point.m_chunkId = GetChunkId(data);
    point.m_entering = entering;
    return point;
}

} // namespace

qvvBlockBoundaryPoint MakeBlockBoundaryPoint(const qvvExtFieldWorkpiece& workpiece,
                                             qvvExtFieldWorkpiece::ViewIndex view,
                                             const float position[3], float height,
                                             int32_t cellIndex, const qvvSurfaceElementData& data,
                                             bool entering)
{
    return MakePoint(*workpiece.GetColorSchemes(), view, position, height, cellIndex, data,
                     entering);
}

void CollectBlockBoundaryPoints(const qvvExtFieldWorkpiece& workpiece,
                                qvvExtFieldWorkpiece::ViewIndex view, int32_t a, int32_t b,
                                int32_t c, int32_t d, qvvBlockBoundaryGrid& grid)
{
    const qvvListSurface& surface = workpiece.GetView(view);
    const int* axes = kViewWorldAxis[view];
    const Scaling& first = WorldScaling(workpiece, axes[0]);
    const Scaling& second = WorldScaling(workpiece, axes[1]);
    grid.m_nailScaling = WorldScaling(workpiece, axes[2]);
    const float heightOrigin = surface.GetOrigin()[2];

    const int64_t lastI = LastOffset(a, d, surface.GetXScaling().m_count);
    const int64_t lastJ = LastOffset(b, d, surface.GetYScaling().m_count);
    const int64_t top = static_cast<int64_t>(c) + d;
    // Taken at the first point: a block without points needs no schemes.
    misc::qvAutoPointer<qvvEngineColorSchemes> schemes;
    for (int64_t i = 0; i <= lastI; ++i)
    {
        for (int64_t j = 0; j <= lastJ; ++j)
        {
            const qvvSurfaceElementList* nail =
                surface.GetNail(static_cast<int>(a + i), static_cast<int>(b + j));
            if (nail == nullptr || nail->empty())
                continue;
            std::vector<qvvBlockBoundaryPoint>& out = grid.m_nails.at(
                static_cast<size_t>(i + j * static_cast<int64_t>(grid.m_rowLength)));
            float position[3];
            position[0] = first.m_step * static_cast<float>(a + i) + first.m_origin;
            position[1] = second.m_step * static_cast<float>(b + j) + second.m_origin;
            for (size_t k = 0; k < nail->size(); ++k)
            {
                const qvvSurfaceElement& element = (*nail)[k];
                const int32_t cell = CellIndexOfTruncated(element.m_height, grid.m_nailScaling);
                // Sorted by height: nothing further lies in the block.
                if (cell >= top)
                    break;
                if (cell < c)
                    continue;
                position[2] = element.m_height + heightOrigin;
                if (schemes.IsNull())
                    schemes = workpiece.GetColorSchemes();
                out.push_back(MakePoint(*schemes, view, position, element.m_height, cell,
                                        element.m_data, k % 2 == 0));
            }
        }
    }
}

} // namespace Verifier
