#pragma once

#include <cstdint>

namespace Verifier
{

// The marching-cubes case table of the dexel triangulations. A cube lies
// between the four Z nails of a cell (x, y): corners 0 = nail (x, y),
// 1 = (x+1, y), 2 = (x+1, y+1), 3 = (x, y+1) on the lower plane, 4 to 7 the
// same nails on the upper plane. Bit i of a cube index is set when corner i
// lies inside material. An entry holds up to six triangles of three edge
// numbers, padded with -1; a triangle starting with -1 ends the entry.
//
// Entries 15 and 240 (a horizontal quad over edges 8 to 11) are rewritten
// per cube by SetFlatQuadDiagonal, so every algorithm keeps its own copy,
// and a caller that triangulates cells on several threads keeps one copy
// per thread.
class qvvDexelCaseTable
{
public:
    static constexpr int kEntryCount = 256;
    static constexpr int kValuesPerEntry = 18;
    static constexpr int kMaxTriangles = kValuesPerEntry / 3;
    static constexpr int kEdgeCount = 12;
    static constexpr int kCornerCount = 8;
    static constexpr int32_t kNoEdge = -1;
    // All four nails leave material between the planes (lower inside).
    static constexpr uint32_t kFlatBottomCase = 15;
    // All four nails enter material between the planes (upper inside).
    static constexpr uint32_t kFlatTopCase = 240;
    // The height of a nail without a current element.
    static constexpr float kMissingHeight = -10000000.0f;

    typedef int32_t Entry[kValuesPerEntry];

    // A copy of the table with the flat quads split along 9-11.
    qvvDexelCaseTable();

    // The entry of a cube index; only the low eight bits are read.
    const int32_t* GetEntry(uint32_t cubeIndex) const { return m_table[cubeIndex & 0xFFu]; }
    // Triangles before the first -1.
    int GetTriangleCount(uint32_t cubeIndex) const;

    // Chooses the diagonal of entries 15 and 240 for the cube whose nails 0
    // to 3 have their current elements at these heights (kMissingHeight for
    // a nail without one): along 8-10 when |h1 - h3| > |h0 - h2|, else
    // (ties included) along 9-11.
    void SetFlatQuadDiagonal(float h0, float h1, float h2, float h3);
    // True when the last choice split along 8-10.
    bool IsSplitAlong8To10() const { return m_splitAlong8To10; }

    // The choice alone, for callers that keep no table state.
    static bool SplitsAlong8To10(float h0, float h1, float h2, float h3);

    // The two corners of an edge in the edge's direction (corner a to b).
    static void GetEdgeCorners(int edge, int& cornerA, int& cornerB);
    // The corner's offsets (0 or 1) in x, y and z from corner 0.
    static void GetCornerOffset(int corner, int& dx, int& dy, int& dz);
    // The table as it is before any cube; never rewritten.
    static const Entry* GetInitialTable();

private:
    Entry m_table[kEntryCount];
    bool m_splitAlong8To10;
};

} // namespace Verifier
