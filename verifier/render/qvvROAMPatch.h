#pragma once

#include "verifier/workpiece/qvvWorkpieceHelpers.h"

#include <cstdint>

namespace Verifier
{

class qvvSTLFacetList;
struct qvvTriangulationResult;

namespace Roam
{

class qvvROAMTreeNodePool;
struct qvvROAMTreeNode;

// A grid point in patch coordinates (column, row).
struct qvvROAMPoint
{
    int32_t x = 0;
    int32_t y = 0;

    bool operator==(const qvvROAMPoint& other) const { return x == other.x && y == other.y; }
    bool operator!=(const qvvROAMPoint& other) const { return !(*this == other); }
};

// A square of 32 x 32 cells with two binary triangle trees whose roots split
// it along its diagonal.
class qvvROAMPatch
{
public:
    virtual ~qvvROAMPatch() = default;

    virtual void Init(qvvROAMTreeNodePool* pool, int32_t column, int32_t row, int32_t index) = 0;
    virtual void Clear() = 0;
    virtual void SetThreshold(float threshold) = 0;
    virtual void ResetRoots() = 0;
    virtual void RefreshColorSchemes() = 0;
    virtual void ComputeVariance() = 0;
    virtual void Tessellate() = 0;
    virtual void BuildPrimitive() = 0;
    virtual void WriteContainerMesh(qvvVertexDataMesh& mesh) = 0;
    virtual void WriteTriangulation(qvvTriangulationResult& result) = 0;
    virtual void WriteSTL(qvvSTLFacetList& facets) = 0;
    virtual qvvROAMTreeNode* GetRoot0() = 0;
    virtual qvvROAMTreeNode* GetRoot1() = 0;
};

} // namespace Roam
} // namespace Verifier
