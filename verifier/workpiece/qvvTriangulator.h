#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvException.h"
#include "verifier/workpiece/qvvOpenGLRenderSubVolume.h"
#include "verifier/workpiece/qvvTriangulationResult.h"
#include "verifier/workpiece/qvvWorkpieceHelpers.h"

#include <cstdint>
#include <vector>

namespace Verifier
{

class qvvBinarySTLWriter;
class qvvWorkpiece;

// A rectangle of changed cells, first and last column, first and last row.
struct qvvChangedCellRectangle
{
    int32_t m_firstColumn = 0;
    int32_t m_lastColumn = 0;
    int32_t m_firstRow = 0;
    int32_t m_lastRow = 0;
};

// Turns the dexel data of one workpiece into triangles. Cell ranges are
// x0, x1, y0, y1 in cells of the workpiece's nail grid. The result buffers
// belong to the triangulator and stay valid until its next triangulation.
class qvvTriangulator
{
public:
    typedef std::vector<qvvOpenGLRenderSubVolume> RenderBlocks;

    // The first cell of a range over the whole grid: the open cells before
    // the first nails close the surface at the border.
    static constexpr int32_t kFirstCell = -1;

    virtual ~qvvTriangulator() = default;

    // Clamps a cell range to [-1, nail count] on each axis: x0 and y0 below
    // -1 become -1, x1 and y1 beyond the counts become the counts. The range
    // covers x0 <= x < x1, y0 <= y < y1.
    static void ClampCellRange(int32_t& x0, int32_t& x1, int32_t& y0, int32_t& y1,
                               int32_t nailCountX, int32_t nailCountY)
    {
        if (x0 < kFirstCell)
            x0 = kFirstCell;
        if (y0 < kFirstCell)
            y0 = kFirstCell;
        if (x1 > nailCountX)
            x1 = nailCountX;
        if (y1 > nailCountY)
            y1 = nailCountY;
    }

    // A new mesh of the whole workpiece in the out pointer, which is answered.
    virtual misc::qvAutoPointer<qvvVertexDataMesh>&
    BuildMesh(misc::qvAutoPointer<qvvVertexDataMesh>& mesh, qvvWorkpiece& workpiece) = 0;
    virtual misc::qvAutoPointer<qvvVertexDataMesh>&
    BuildMeshOfPatch(misc::qvAutoPointer<qvvVertexDataMesh>& mesh, qvvWorkpiece& workpiece,
                     int32_t x0, int32_t x1, int32_t y0, int32_t y1) = 0;
    // With a writer every triangle of the result also goes to it.
    virtual const qvvTriangulationResult* WriteSurface(qvvBinarySTLWriter* writer,
                                                       qvvWorkpiece& workpiece,
                                                       const float origin[3], const float scale[3])
    {
        (void)writer;
        (void)workpiece;
        (void)origin;
        (void)scale;
        throw misc::qvException(0, "Not implemented", nullptr);
    }
    virtual const qvvTriangulationResult*
    TriangulatePatch(qvvBinarySTLWriter* writer, qvvWorkpiece& workpiece, const float origin[3],
                     const float scale[3], int32_t x0, int32_t x1, int32_t y0, int32_t y1)
    {
        (void)writer;
        (void)workpiece;
        (void)origin;
        (void)scale;
        (void)x0;
        (void)x1;
        (void)y0;
        (void)y1;
        throw misc::qvException(0, "Not implemented", nullptr);
    }
    virtual void Refresh() {}
    virtual void UpdateAfterCut(qvvWorkpiece& workpiece,
                                const std::vector<qvvChangedCellRectangle>& changed,
                                misc::qvAutoPointer<RenderBlocks> blocks)
    {
        (void)workpiece;
        (void)changed;
        (void)blocks;
    }
};

} // namespace Verifier
