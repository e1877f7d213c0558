#pragma once

#include "verifier/util/qvvColor.h"

#include <cstdint>

namespace Verifier
{

class qvvEngineColorSchemes;
class qvvWorkpiece;

// The drawing side of a dexel workpiece, owned by it. Renderers work in field
// space (column, row, height); world = field * scale + offset, the caller
// passing origin and scale at every call.
class qvvWorkpieceRenderer
{
public:
    qvvWorkpieceRenderer() = default;
    virtual ~qvvWorkpieceRenderer() = default;
    qvvWorkpieceRenderer(const qvvWorkpieceRenderer&) = delete;
    qvvWorkpieceRenderer& operator=(const qvvWorkpieceRenderer&) = delete;

    // Whether the drawn surface is open at the bottom and must be capped.
    virtual bool NeedsBottomCap() const { return false; }
    virtual void DrawAll(qvvWorkpiece& workpiece, const float* origin, const float* scale) = 0;
    virtual void DrawBottomCap(qvvWorkpiece& workpiece, const float* origin, const float* scale)
    {
        (void)workpiece;
        (void)origin;
        (void)scale;
    }
    // Both ends of the column and row ranges are included.
    virtual void DrawBlock(qvvWorkpiece& workpiece, const float* origin, const float* scale,
                           int colStart, int colEnd, int rowStart, int rowEnd) = 0;
    // A block no cut has reached.
    virtual void DrawUntouchedBlock(qvvWorkpiece& workpiece, const float* origin,
                                    const float* scale, int colStart, int colEnd, int rowStart,
                                    int rowEnd)
    {
        DrawBlock(workpiece, origin, scale, colStart, colEnd, rowStart, rowEnd);
    }

protected:
    // The start of a draw call: keeps the workpiece, its colour-scheme set
    // (the workpiece holds a reference, so a raw pointer is enough for the
    // call) and the transform. A workpiece without a set throws "Accessing
    // QV_NULL pointer".
    void BeginDraw(qvvWorkpiece& workpiece, const float* origin, const float* scale);

    // The point mapped in place with the kept scale and offset; returned.
    float* ToWorld(float point[3]) const;

    float m_scale[3] = {0.0f, 0.0f, 0.0f};
    float m_offset[3] = {0.0f, 0.0f, 0.0f};
    // Valid during one draw call only.
    qvvWorkpiece* m_workpiece = nullptr;
    const qvvEngineColorSchemes* m_colorSchemes = nullptr;
};

// point = point * s + o per component; returned.
float* ScaleAndOffset(float point[3], float sx, float sy, float sz, float ox, float oy, float oz);

// glNormal3fv, glColor4f with the colour's channels, glVertex3fv.
void EmitColoredVertex(const float normal[3], const qvvColor& colour, const float position[3]);

// One line of an open GL_LINES batch from a to b, both mapped to world and
// held inside the debug display box, the colour set before each end.
void EmitEdgeSegment(const float a[3], const float b[3], const qvvColor& colour,
                     const float scale[3], const float offset[3]);

} // namespace Verifier
