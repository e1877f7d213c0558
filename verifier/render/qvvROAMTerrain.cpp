/*
 * Turns one height-field workpiece into a top and a bottom landscape and hands their triangles out
 * as a mesh, a triangulation result or STL facets. The constructor derives the grid and cell
 * sizes, then builds the geometry and the variance tree that both landscapes share. Updates work
 * on the top before the bottom, because the bottom shares the top's holes flags, and the output
 * calls keep the same order. The nail accessors read the workpiece grid directly and answer with
 * defaults beyond the real nail counts, since the grid of whole patches need not match those
 * counts.
 */
#include "verifier/render/qvvROAMTerrain.h"

#include "foundation/misc/qvException.h"
#include "verifier/render/qvvParallelFor.h"
#include "verifier/render/qvvROAMGeometry.h"
#include "verifier/render/qvvROAMLandscape.h"
#include "verifier/render/qvvROAMMeshBuild.h"
#include "verifier/render/qvvROAMVarianceTree.h"
#include "verifier/workpiece/qvvEngineColorSchemes.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"

#include <algorithm>

namespace Verifier
{
namespace Roam
{
namespace
{

constexpr int32_t kArenaSize = 2097152;
constexpr int32_t kNodeLimit = 10485760;
// Counted in grid points: 33 points on a side enclose 32 cells.
constexpr int32_t kPatchSize = 33;
constexpr int32_t kMinimumExtent = 1;
constexpr int32_t kDepthReduction = 4;
// The height of a grid point beyond the field, which no output draws.
constexpr float kOutsideHeight = 50.0f;
// This is -2^31, which a float holds exactly, so the equality test in GetMarker is reliable.
constexpr float kNoMarker = -2147483648.0f;
constexpr uint64_t kBytesPerVarianceNode = 1056;
// Inch workpieces have 25.4 mm per unit.
constexpr float kInchUnitFactor = 25.4f;

struct RoundedSizes
{
    int32_t m_x;
    int32_t m_y;
    // The larger of the two rounded sides.
    int32_t m_square;
};

// The larger count rounded to whole patches, the smaller scaled by the same
// factor and rounded again; equal counts take the x branch.
RoundedSizes RoundSizes(int32_t nailsX, int32_t nailsY)
{
    RoundedSizes sizes;
    if (nailsX >= nailsY)
    {
        sizes.m_x = RoundToPatchSize(nailsX);
        // The smaller side keeps its proportion to the rounded larger one: for 200 by 100 nails, t
        // is half of m_x, cut to an integer and rounded again. The guard avoids 0 / 0 when both
        // counts are zero; the other branch needs none, as its divisor is the larger of two
        // counts.
        const double t = nailsX > 0 ? static_cast<double>(nailsY) / nailsX * sizes.m_x : 0.0;
        sizes.m_y = RoundToPatchSize(static_cast<int32_t>(t));
        sizes.m_square = sizes.m_x;
    }
    else
    {
        sizes.m_y = RoundToPatchSize(nailsY);
        const double t = static_cast<double>(nailsX) / nailsY * sizes.m_y;
        sizes.m_x = RoundToPatchSize(static_cast<int32_t>(t));
        sizes.m_square = sizes.m_y;
    }
    return sizes;
}

// Precision 0.1 with a factor of 2 gives a threshold of 0.05, so a larger factor asks for a finer
// surface.
float GetErrorThreshold(const qvvFieldWorkpiece& workpiece)
{
    return workpiece.GetRequestedPrecision() / workpiece.GetTriangulatorFactor();
}

} // namespace

qvvROAMTerrain::qvvROAMTerrain(qvvFieldWorkpiece& workpiece, int32_t threads)
    : m_stockColor(static_cast<uint8_t>(0), static_cast<uint8_t>(0), static_cast<uint8_t>(0),
                   static_cast<uint8_t>(127)),
      m_workpiece(&workpiece), m_threadCount(threads)
{
    // These values stand in for nails outside the field: a normal pointing straight up and the
    // marker value that means no marker.
    m_defaultData.m_normalX = 0.0f;
    m_defaultData.m_normalY = 0.0f;
    m_defaultData.m_normalZ = 1.0f;
    m_defaultData.m_value = -1.0f;
    m_defaultData.m_marker = kNoMarker;
    m_defaultData.m_flag = 0;
    m_defaultData.m_pending = 0;

    m_parameters.Clear();
    const int32_t nailsX = workpiece.GetXScaling().m_count;
    const int32_t nailsY = workpiece.GetYScaling().m_count;
    const RoundedSizes sizes = RoundSizes(nailsX, nailsY);
    m_parameters.m_arenaSize = kArenaSize;
    m_parameters.m_nodeLimit = kNodeLimit;
    m_parameters.m_patchSize = kPatchSize;
    m_parameters.m_squareSize = sizes.m_square;
    m_parameters.m_gridWidth = sizes.m_x;
    m_parameters.m_gridHeight = sizes.m_y;
    m_parameters.m_nailsX = nailsX;
    m_parameters.m_nailsY = nailsY;
    m_parameters.m_minimumExtent = kMinimumExtent;
    m_parameters.m_depthReduction = kDepthReduction;
    m_parameters.m_mergeSwitch = 0;
    m_parameters.m_refreshColorCache = 1;
    m_parameters.m_diagonalChoice = 1;
    m_parameters.m_walls = 1;
    m_parameters.m_bottomFans = 0;
    m_parameters.m_markersInError = 0;
    const float* size = workpiece.GetSize();
    const float* origin = workpiece.GetOrigin();
    // N nails in a row have N - 1 gaps between them, so 101 nails over a size of 50 lie 0.5 apart.
    // The real nail counts are used here, not the rounded grid sizes.
    const float cell[3] = {size[0] / static_cast<float>(nailsX - 1),
                           size[1] / static_cast<float>(nailsY - 1), 1.0f};
    // The parameters hold the cell size and the origin twice; both copies must receive the same
    // values.
    for (int k = 0; k < 3; ++k)
    {
        m_parameters.m_cellSize[k] = cell[k];
        m_parameters.m_cellSizeCopy[k] = cell[k];
        m_parameters.m_origin[k] = origin[k];
        m_parameters.m_originCopy[k] = origin[k];
    }

    // The order matters: the geometry is computed from the finished parameters, the variance tree
    // from the geometry, and the landscapes keep to both. The top must exist before the bottom,
    // which is given the top's holes flags.
    m_geometry.reset(new qvvROAMGeometry(m_parameters));
    m_varianceTree.reset(new qvvROAMVarianceTree(*m_geometry));
    m_top.reset(new qvvROAMLandscape(this, m_geometry.get(), m_varianceTree.get(), 1, nullptr));
    m_top->SetThreshold(GetErrorThreshold(workpiece));
    m_bottom.reset(new qvvROAMLandscape(this, m_geometry.get(), m_varianceTree.get(), 0,
                                        m_top->GetHolesFlags()));
    // The bottom's threshold is fixed here; the later calls refresh just the top's, which depends
    // on the workpiece.
    m_bottom->SetThreshold(1.0f);
}

qvvROAMTerrain::~qvvROAMTerrain()
{
    // The bottom shares the top's holes flags.
    m_bottom.reset();
    m_top.reset();
}

int32_t qvvROAMTerrain::GetThreadCount() const
{
    return ResolveThreadCount(m_threadCount);
}

float qvvROAMTerrain::GetTopThreshold() const
{
    return GetErrorThreshold(*m_workpiece);
}

void qvvROAMTerrain::RefreshColorCache()
{
    m_colorSchemes = m_workpiece->GetColorSchemes();
}

// Reads the threshold again first, so that a precision changed on the workpiece since the last
// pass takes effect. The corner indices are inclusive, hence the sizes minus one, and they span
// the rounded grid rather than the real nails.
void qvvROAMTerrain::FullUpdate()
{
    m_top->SetThreshold(GetTopThreshold());
    const int32_t lastColumn = m_parameters.m_gridWidth - 1;
    const int32_t lastRow = m_parameters.m_gridHeight - 1;
    m_top->Update(0, 0, lastColumn, lastRow);
    m_bottom->Update(0, 0, lastColumn, lastRow);
}

void qvvROAMTerrain::FullUpdateAndWriteSTL(qvvBinarySTLWriter& writer)
{
    m_top->SetThreshold(GetTopThreshold());
    const int32_t lastColumn = m_parameters.m_gridWidth - 1;
    const int32_t lastRow = m_parameters.m_gridHeight - 1;
    // On a full update the bottom takes every patch, holes or not: it reads
    // nothing the top's build leaves, so that build can wait for the writing
    // and run beside it. Otherwise the bottom goes by the top's holes.
    if (!m_bottom->IsFullUpdatePending())
    {
        FullUpdate();
        WriteSTL(writer);
        return;
    }
    // Brings the top's trees up to date and returns the patches whose triangles are still to be
    // built. The list must reach BuildAndWriteSTL below, which builds them while writing. The
    // top's facets still come before the bottom's, as in WriteSTL.
    const std::vector<int32_t> unbuilt = m_top->UpdateTrees(0, 0, lastColumn, lastRow);
    m_bottom->Update(0, 0, lastColumn, lastRow);
    m_top->BuildAndWriteSTL(writer, unbuilt);
    m_bottom->WriteSTL(writer);
}

// The two unnamed arguments are not read. Nothing is refined here: the threshold is refreshed, but
// the trees stay as the last update left them.
void qvvROAMTerrain::Triangulate(qvvTriangulationResult& result, int32_t x, int32_t y, int32_t,
                                 int32_t)
{
    m_top->SetThreshold(GetTopThreshold());
    m_top->Triangulate(result, x, y);
    m_bottom->Triangulate(result, x, y);
}

void qvvROAMTerrain::WriteSTL(qvvBinarySTLWriter& writer)
{
    m_top->SetThreshold(GetTopThreshold());
    m_top->WriteSTL(writer);
    m_bottom->WriteSTL(writer);
}

// Flags on the blocks are set and never cleared here, so a block touched by an early rectangle
// stays marked after later ones. The top works with the threshold it already has, as this call
// does not read it from the workpiece. With null blocks the landscapes are still updated.
void qvvROAMTerrain::UpdateRegions(const std::vector<qvvChangedCellRectangle>& rectangles,
                                   RenderBlocks* blocks)
{
    const int32_t c = m_geometry->m_cellsPerPatch;
    for (const qvvChangedCellRectangle& rectangle : rectangles)
    {
        const int32_t x0 = rectangle.m_firstColumn;
        const int32_t y0 = rectangle.m_firstRow;
        const int32_t x1 = rectangle.m_lastColumn;
        const int32_t y1 = rectangle.m_lastRow;
        m_top->Update(x0, y0, x1, y1);
        m_bottom->Update(x0, y0, x1, y1);
        if (blocks == nullptr)
            continue;
        // The flags describe this update only: read them before the next.
        const uint8_t* topChanged = m_top->GetChangedFlags();
        const uint8_t* bottomChanged = m_bottom->GetChangedFlags();
        for (qvvOpenGLRenderSubVolume& block : *blocks)
        {
            // Tested before dividing, because integer division cuts toward zero: with 32 cells per
            // patch, column -5 would otherwise land in patch column 0.
            if (block.m_firstColumn < 0 || block.m_firstRow < 0)
                continue;
            // With 32 cells per patch, a block starting at column 70 belongs to patch column 2.
            // Only the block's first cell decides its patch.
            const int32_t column = block.m_firstColumn / c;
            const int32_t row = block.m_firstRow / c;
            if (column >= m_geometry->m_patchColumns || row >= m_geometry->m_patchRows)
                continue;
            // Both landscapes are built on the same geometry, so one patch index serves both flag
            // arrays.
            const int32_t index = m_top->GetPatchIndex(column, row);
            if (topChanged[index] != 0 || bottomChanged[index] != 0)
            {
                block.m_changed = 1;
                block.m_untouched = 0;
            }
        }
    }
}

misc::qvAutoPointer<qvvVertexDataMesh>&
qvvROAMTerrain::BuildContainerMesh(misc::qvAutoPointer<qvvVertexDataMesh>& mesh, int32_t x,
                                   int32_t y)
{
    // The comparison is exact: a unit factor of precisely 25.4f selects inches, and every other
    // value selects metric.
    const measures::qvUnitsFactory::Units units = m_workpiece->GetUnitFactor() == kInchUnitFactor
                                                      ? measures::qvUnitsFactory::INCH
                                                      : measures::qvUnitsFactory::METRIC;
    qvvVertexDataMesh working(units);
    m_top->SetThreshold(GetTopThreshold());
    m_top->WriteContainerMesh(working, x, y);
    m_bottom->WriteContainerMesh(working, x, y);

    // The caller's pointer is assigned only after both landscapes are written and merged, so an
    // exception on the way leaves the caller's old mesh in place.
    misc::qvAutoPointer<qvvVertexDataMesh> result = MergeWorkingMesh(working, units);
    mesh = result;
    return mesh;
}

float qvvROAMTerrain::GetHeight(int32_t column, int32_t row) const
{
    if (!IsInside(column, row))
        return kOutsideHeight;
    return m_workpiece->GetGrid().GetElement(column, row).m_height;
}

// The caller must look at set before using the result: for an unmarked nail inside the field the
// returned number is kNoMarker itself, while outside the field it is 0.
float qvvROAMTerrain::GetMarker(int32_t column, int32_t row, bool& set) const
{
    if (!IsInside(column, row))
    {
        set = false;
        return 0.0f;
    }
    const float marker = m_workpiece->GetGrid().GetElement(column, row).m_data.m_marker;
    // A NaN marker counts as set.
    set = !(marker == kNoMarker);
    return marker;
}

const qvvVertexData& qvvROAMTerrain::GetNailData(int32_t column, int32_t row) const
{
    if (!IsInside(column, row))
        return m_defaultData;
    return m_workpiece->GetGrid().GetElement(column, row).m_data;
}

void qvvROAMTerrain::SetVertexData(int32_t column, int32_t row, const qvvVertexData& data)
{
    if (!IsInside(column, row))
        return;
    m_workpiece->GetGrid().GetElement(column, row).m_data = data;
}

// Computes the geometry alone, without building any landscape, from the same rounding and
// constants as the constructor; the two must stay in step for the estimate to hold.
uint64_t EstimateLandscapeMemory(const qvvFieldWorkpiece& workpiece)
{
    const RoundedSizes sizes =
        RoundSizes(workpiece.GetXScaling().m_count, workpiece.GetYScaling().m_count);
    qvvROAMParameters parameters;
    parameters.m_patchSize = kPatchSize;
    parameters.m_gridWidth = sizes.m_x;
    parameters.m_gridHeight = sizes.m_y;
    parameters.m_nailsX = workpiece.GetXScaling().m_count;
    parameters.m_nailsY = workpiece.GetYScaling().m_count;
    parameters.m_minimumExtent = kMinimumExtent;
    parameters.m_depthReduction = kDepthReduction;
    const qvvROAMGeometry geometry(parameters);
    // Widened before multiplying: 2048 nodes in each of 1000 patches give 2162688000 bytes,
    // already more than a signed 32-bit integer holds.
    return static_cast<uint64_t>(geometry.m_varianceNodes) *
           static_cast<uint64_t>(geometry.m_patchCount) * kBytesPerVarianceNode;
}

qvvTriangleCornerVertex::qvvTriangleCornerVertex(const Base& vertex, int32_t triangle,
                                                 int32_t corner)
    : m_triangle(triangle), m_corner(corner)
{
    // The base part is default-constructed first and filled here. The test skips copying when
    // vertex is the base part of this very object.
    if (static_cast<const Base*>(this) != &vertex)
    {
        m_data = vertex.m_data;
        x = vertex.x;
        y = vertex.y;
        z = vertex.z;
    }
}

qvvTriangleCornerVertex::Base qvvTriangleCornerVertex::GetVertex() const
{
    Base vertex;
    vertex.m_data = m_data;
    vertex.x = x;
    vertex.y = y;
    vertex.z = z;
    return vertex;
}

// Triangle and corner numbers take no part, so corners of different triangles at one point count
// as equal and end up side by side after sorting, which is what welding relies on.
bool CompareVertexPosition(const qvvTriangleCornerVertex& a, const qvvTriangleCornerVertex& b)
{
    return cadcam::LexicographicLess(a, b);
}

} // namespace Roam
} // namespace Verifier
