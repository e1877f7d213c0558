#pragma once

#include "verifier/intersection/qvvSolidIntersectorBase.h"
#include "verifier/intersection/qvvSolidPosition.h"
#include "verifier/workpiece/qvvNailGroupField.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Verifier
{

// Narrows a move's scan to the nail groups its tool can reach: per group row
// the first and the last reachable group, found by walking in from both
// sides; dirty group summaries are refreshed on the way. One per intersector.
class qvvNailGroupFieldView
{
public:
    // The field is the thread's own and is not owned.
    explicit qvvNailGroupFieldView(qvvNailGroupField* field);

    // Height fields: groups whose highest top lies above z + 1e-6. Group
    // indices; the "to" bounds are excluded.
    void FindRowsAboveHeight(int32_t columnFrom, int32_t columnTo, int32_t rowFrom, int32_t rowTo,
                             float z);
    // The same for cell indices (columns, local rows), both ends included.
    void FindRowsForCellRange(int32_t x0, int32_t x1, int32_t y0, int32_t y1, float z);
    // The same for a box in field coordinates; z is its lowest point.
    void FindRowsForBox(const qvvSolidBox& box);
    // Extended fields: groups whose free intervals do not hold [zmin, zmax].
    void FindRowsWithMaterial(int32_t columnFrom, int32_t columnTo, int32_t rowFrom, int32_t rowTo,
                              float zmin, float zmax);
    void FindRowsWithMaterialForBox(const qvvSolidBox& box);

    // The cells (columns, local rows) of the groups found; the rows are empty
    // when no group was found.
    qvvCellRange GetCellRange() const;

    // Per group row from the first row on: (first, last) group column, empty
    // when last < first.
    const std::vector<std::pair<int32_t, int32_t>>& GetRowResults() const { return m_rows; }
    int32_t GetFirstRow() const { return m_firstRow; }

private:
    template <class Reachable>
    void Walk(int32_t columnFrom, int32_t columnTo, int32_t rowFrom, int32_t rowTo,
              Reachable reachable);
    void WalkHeights(int32_t columnFrom, int32_t columnTo, int32_t rowFrom, int32_t rowTo, float z);
    int32_t GroupColumnOf(float x) const;
    int32_t GroupRowOf(float y) const;

    qvvNailGroupField* m_field;
    qvvNailGroupLayout m_layout;
    std::vector<std::pair<int32_t, int32_t>> m_rows;
    int32_t m_firstRow = 0;
};

} // namespace Verifier
