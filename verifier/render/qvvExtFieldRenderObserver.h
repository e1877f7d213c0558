#pragma once

#include <cstdint>

namespace Verifier
{

// One triangle of a render block as the host receives it; colours are
// byte / 255.
struct ObserverTriangle
{
    float m_corners[3][3];
    float m_normals[3][3];
    float m_colours[3][4];
    uint32_t m_reserved;
};

// One sharp edge of a render block, the edge colour at both ends.
struct ObserverLine
{
    float m_points[2][3];
    float m_colours[2][4];
    uint32_t m_reserved;
};

static_assert(sizeof(ObserverTriangle) == 124, "a render triangle is 31 words");
static_assert(sizeof(ObserverLine) == 60, "a render line is 15 words");

// The host's receiver of re-triangulated render blocks. The record arrays are
// reused for the next block: they are valid only during the call. The host
// owns the receiver.
class qvvExtFieldRenderObserver
{
public:
    // The new surface of a changed block.
    virtual void OnCellTriangles(int32_t cell, const ObserverTriangle* triangles,
                                 int32_t count) = 0;
    // Its sharp edges; edge blocks are numbered after the triangle blocks.
    virtual void OnCellLines(int32_t cell, const ObserverLine* lines, int32_t count) = 0;
    virtual void OnCellCleared(int32_t buffer) = 0;

protected:
    ~qvvExtFieldRenderObserver() = default;
};

} // namespace Verifier
