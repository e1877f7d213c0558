#pragma once

#include <cstdint>

namespace Verifier
{

class qvvWorkpiece;

// The drawing side of a dexel workpiece, owned by it. Renderers work in field
// space (column, row, height); world = field * scale + offset, the caller
// passing origin and scale at every call.
class qvvWorkpieceRenderer
{
public:
    qvvWorkpieceRenderer() = default;
    virtual ~qvvWorkpieceRenderer() = default;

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
    float m_scale[3] = {0.0f, 0.0f, 0.0f};
    float m_offset[3] = {0.0f, 0.0f, 0.0f};
};

} // namespace Verifier
