#pragma once

#include "foundation/geometry/qvTPoint2d.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"
#include "verifier/api/qvVeskanVerifier.h"
#include "verifier/render/qvvColorEmitter.h"
#include "verifier/render/qvvFieldSubVolumes2d.h"
#include "verifier/workpiece/qvvDexelField.h"
#include "verifier/workpiece/qvvDexelFieldEdgeExtractor2d.h"
#include "verifier/workpiece/qvvEngineColorSchemes.h"
#include "verifier/workpiece/qvvRotationalRenderChanges.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Verifier
{

class qvvGlListContainer;

// cos and -sin of the angle steps of a solid of revolution.
typedef std::vector<std::pair<float, float>> qvvRotationalAngleTable;

// Revolves the profile segments of the cells of a rotational field about one
// rotary axis (0 X, 1 Y, 2 Z) into quad strips, and keeps the corners it
// finds for the sharp-edge circles.
class qvvRotationalAxisContext
{
public:
    typedef qvvDexelFieldEdgeExtractor2d<qvvDexelField1d, qvvDexelField1d> CellTriangulator;
    typedef qvvCellBoundaryPoint Point;

    // The threshold is the corner threshold of the segments.
    qvvRotationalAxisContext(qvvDexelField2d& field, const qvvColorEmitter& emitter,
                             float threshold, int32_t angleSteps, int32_t rotaryAxis);

    // steps + 1 entries over 2 pi (pi with "RotationalDebugView"); the angle
    // accumulates in float, as the strips of neighbouring cells must agree.
    static void BuildAngleTable(int32_t steps, qvvRotationalAngleTable& table);
    // (u, v) turned by the entry (c, s) onto the axis.
    static cadcam::qvTPoint3d<float> Place(int32_t rotaryAxis, float u, float v, float c, float s);

    // The boundary segments of cell (cu, cv), revolved.
    void TriangulateCell(int32_t cu, int32_t cv);
    // Splits at a corner or between different moves, then revolves.
    void RevolveCellSegment(const Point& p1, const Point& p2);
    void RevolveSplitSegment(const Point& p1, const Point& c1, const Point& p2, const Point& c2,
                             bool corner, const cadcam::qvTPoint2d<float>& x);
    // Orders the ends so that a's normal lies left of a -> b.
    void RevolveOrientedSegment(Point a, Point b);
    // Clipped at the axis; one strip of 2 * (steps + 1) vertices.
    void RevolveSegmentStrip(Point a, Point b);
    // One line circle per corner collected (none for corners on the axis).
    void DrawSharpEdgeCircles() const;

    const std::vector<std::pair<float, float>>& GetSharpEdgePoints() const
    {
        return m_sharpEdgePoints;
    }
    void ClearSharpEdgePoints() { m_sharpEdgePoints.clear(); }
    float GetThreshold() const { return m_cells.GetValue(); }
    float GetCellDiagonal() const { return m_cells.GetCellDiagonal(); }

private:
    qvvDexelField2d* m_field;
    const qvvColorEmitter* m_emitter;
    qvvRotationalAngleTable m_angles;
    std::vector<std::pair<float, float>> m_sharpEdgePoints;
    int32_t m_rotaryAxis;
    CellTriangulator m_cells;
};

// Draws the solid of revolution of a rotational field about its rotary axis
// (0 X, 1 Y, 2 Z), block by block: the profile plane is cut into square
// blocks of S x S cells over the axial and the radial scaling, and a block
// is compiled again only when it is marked changed.
class qvvRotationalFieldRenderer : public qvvRotationalRenderChanges
{
public:
    typedef qvvFieldRenderSubVolumes2d<qvVeskanVerifier::FieldCoordinateScaling,
                                       qvVeskanVerifier::FieldCoordinateScaling>
        RenderBlocks;

    // The field is not owned and must outlive the renderer. The threshold is
    // the corner threshold of the profile segments; the renderer is made
    // anew for another one.
    qvvRotationalFieldRenderer(qvvDexelField2d& field, int32_t blockSize, int32_t rotaryAxis,
                               float threshold, int32_t angleSteps);
    // The display lists go with the context they were made in.
    ~qvvRotationalFieldRenderer() override;
    qvvRotationalFieldRenderer(const qvvRotationalFieldRenderer&) = delete;
    qvvRotationalFieldRenderer& operator=(const qvvRotationalFieldRenderer&) = delete;

    // Compiles the changed blocks and replays every list, coloured by the
    // set (used during the call only). GL context current. The display lists
    // are made at the first call, so a renderer can be built without one.
    void Render(const qvvEngineColorSchemes& schemes);
    // Render with the set of SetColorSchemes (or the own default set).
    void Render();

    void CompileBlock(int32_t i, int32_t j);
    void TriangulateBlock(int32_t i, int32_t j);
    void TriangulateCell(int32_t cu, int32_t cv);
    void DrawSharpEdges();

    void MarkAllDirty() override;
    bool IsAnyDirty() const override;
    // The blocks a box of the profile plane overlaps, with a margin of one
    // cell before and two after (the cell holding the far end).
    void MarkDirtyInBox(float u0, float v0, float u1, float v1);
    void MarkChangedRegion(float u0, float v0, float u1, float v1) override;
    void MarkBlockDirty(int32_t i, int32_t j);

    // The colour-scheme set the blocks are coloured with; an empty pointer
    // goes back to the renderer's own default set. The renderer keeps the
    // set alive while it uses it.
    void SetColorSchemes(const misc::qvAutoPointer<qvvEngineColorSchemes>& schemes);
    const qvvEngineColorSchemes& GetActiveColorSchemes() const { return m_emitter.GetActive(); }

    qvvDexelField2d& GetField() const { return *m_field; }
    const RenderBlocks& GetBlocks() const { return m_blocks; }
    RenderBlocks& GetBlocks() { return m_blocks; }
    int32_t GetBlockSize() const { return m_blockSize; }
    int32_t GetRotaryAxis() const { return m_rotaryAxis; }
    float GetRenderParameter() const { return m_renderParameter; }
    int32_t GetAngleSteps() const { return m_angleSteps; }
    // Null before the first Render.
    const qvvGlListContainer* GetSurfaceLists() const { return m_surfaceLists.get(); }

private:
    qvvRotationalAxisContext& ContextOfAxis();
    bool EnsureLists();

    qvvDexelField2d* m_field;
    RenderBlocks m_blocks;
    int32_t m_rotaryAxis;
    std::unique_ptr<qvvGlListContainer> m_surfaceLists;
    std::unique_ptr<qvvGlListContainer> m_sharpEdgeLists;
    qvvColorEmitter m_emitter;
    misc::qvAutoPointer<qvvEngineColorSchemes> m_givenSchemes;
    std::vector<std::unique_ptr<qvvRotationalAxisContext>> m_contexts;
    int32_t m_blockSize;
    float m_renderParameter;
    int32_t m_angleSteps;
};

} // namespace Verifier
