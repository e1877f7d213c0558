#pragma once

#include "foundation/geometry/qvvVertexData.h"

namespace Verifier
{
namespace detail
{

// The target through which a triangle rasterizer writes depth samples into a
// dexel field. The slot order is binding: rasterizers call through the table.
class qvvRasterizerDepth
{
public:
    virtual ~qvvRasterizerDepth() = default;

    // Whether the cell (x, y) lies inside the field; a and b are not read.
    virtual bool IsInsideGrid(int a, int x, int y, int b) const = 0;
    // One material boundary at cell (x, y); 1, or 0 when there is no cell.
    virtual int AddDepth(float x, float y, float height, const qvvVertexData& data) = 0;
    // Material starts at the bottom of the field at cell (x, y); returns 1.
    virtual int SetMinDepth(int x, int y) = 0;
    // Material reaches the top of the field at cell (x, y); returns 1.
    virtual int SetMaxDepth(int x, int y) = 0;
};

} // namespace detail
} // namespace Verifier
