#pragma once

#include "verifier/render/qvvDexelCaseTable.h"
#include "verifier/render/qvvFlatFaceList.h"
#include "verifier/render/qvvSharpEdgeSplitter.h"
#include "verifier/util/qvvColor.h"
#include "verifier/workpiece/qvvSurfaceElementList.h"
#include "verifier/workpiece/qvvWorkpieceHelpers.h"

#include <cstdint>
#include <unordered_map>

namespace Verifier
{

class qvvEngineColorSchemes;
class qvvExtFieldWorkpiece;

// The marching-cubes walk of a three-view dexel block, shared by its
// renderer and its triangulator. Every cell (x, y) of the XY grid marches a
// cube down the four Z nails at its corners (numbered as in the case table),
// one layer of the Z cell size at a time from the top element down; each
// cube state gives triangles through the case table. Vertices on vertical
// cube edges are the Z-nail elements themselves, those on horizontal edges
// the X nails (YZX view) and Y nails (ZXY view) that cross the edge. Flat
// axis-aligned cubes may be collected and merged into squares.
//
// Field space: x and y in XY nail columns and rows, z a Z-nail height; the
// user maps to world space (MapToWorld). The walk reads the nails only: a
// pair of Z-nail elements within one layer is left out of a private copy,
// never removed from the model, so drawing and export leave it as it was
// and neighbouring ranges read the same nails.
//
// Single-threaded: the walk state, the table copy and the face lists are
// members; one walk at a time per object.
class qvvDexelCubeWalk
{
public:
    typedef qvvVertexDataPoint Vertex;

    // The flat cube indices, in the order of the face lists.
    static constexpr int kFlatFaceListCount = 6;
    static const uint32_t kFlatFaceCases[kFlatFaceListCount];

    virtual ~qvvDexelCubeWalk() = default;

    // Equal normal, value, marker and flag of the four vertices.
    static bool EqualNormals4(const Vertex& v0, const Vertex& v1, const Vertex& v2,
                              const Vertex& v3);
    // Some pair of unit vertex normals is farther apart than the colour
    // scheme set's sharp-edge threshold (1 - ni.nj > threshold).
    bool HasSharpEdge(const Vertex& a, const Vertex& b, const Vertex& c) const;

    // The crease segments of the last walk, world points in pairs.
    const qvvEdgePoints& GetEdgePoints() const { return m_edgePoints; }

protected:
    qvvDexelCubeWalk();
    qvvDexelCubeWalk(const qvvDexelCubeWalk&) = delete;
    qvvDexelCubeWalk& operator=(const qvvDexelCubeWalk&) = delete;

    // The renderer's walk: nothing without "GenerateTriangles", else
    // WalkCells between glBegin(GL_TRIANGLES) and glEnd (also when the walk
    // throws; what was emitted stays).
    void TriangulateCells(const qvvExtFieldWorkpiece& workpiece, float colStart, float colEnd,
                          float rowStart, float rowEnd);
    // Cells x = colStart, colStart + 1, ... while x < colEnd, and for each
    // the rows likewise; collected faces are emitted at the end. The
    // workpiece must have its three views.
    void WalkCells(const qvvExtFieldWorkpiece& workpiece, float colStart, float colEnd,
                   float rowStart, float rowEnd);

    // One step down the cell's nails; the new cube index. A cube whose two
    // planes are equal and whose next crossing lies more than a layer below
    // is one layer of vertical walls.
    uint8_t NextLayer(uint8_t cubeIndex);
    // Flips the lower-plane bits of the corners whose current element lies
    // at or above the plane; the others give their element back.
    uint8_t ToggleCrossingNails(uint8_t cubeIndex);
    // The flat-quad diagonal of entries 15 and 240 for the current cube.
    void ChooseFlatDiagonal(uint8_t cubeIndex);
    void EmitCube(uint8_t cubeIndex, float x, float y);

    // The crossing of the X nails of the edge along x from nail x to x + 1
    // at row y and the layer; value -42 at the edge's middle when none.
    void VertexOnXEdge(float x, float y, int32_t layer, Vertex& vertex) const;
    // The same for the Y nails of the edge along y at column x.
    void VertexOnYEdge(float x, float y, int32_t layer, Vertex& vertex) const;
    // The Z-nail element at (x, y). A zero normal throws 2189.
    static void VertexOnZEdge(Vertex& vertex, float x, float y, const qvvSurfaceElement& element);

    // True when the current cube is one of the flat cases, its four defining
    // vertices lie in one plane across the face and carry equal data: it is
    // then added to its face list instead of being emitted.
    bool CollectFlatFace(float x, float y);
    // Every collected face as one quad of two triangles, lists in the order
    // of kFlatFaceCases, each facing along its case's normal.
    void EmitCollectedFaces();
    void ClearFlatFaces();

    // A vertex of value -42 takes normal, value, marker and flags of vertex
    // 0, 1, then 2, each when that one is not -42 at that moment; positions
    // stay.
    static void RepairMidpointVertices(Vertex vertices[3]);

    // The renderer's emission of a world-space triangle: split at its sharp
    // edges (the pieces emitted in turn), else drawn with unified colour
    // class, debug clip, flat or vertex normals and vertex colours. False
    // when clipped.
    bool EmitTriangle(const Vertex& a, const Vertex& b, const Vertex& c);

    // Whether the walk visits this column and row (the renderer's debug
    // clip); every one by default.
    virtual bool IsColumnWalked(float x) const;
    virtual bool IsRowWalked(float y) const;
    // A cube triangle in field space, after the edge table; the renderer's
    // rule by default: midpoint repair, world space, EmitTriangle.
    virtual void EmitCubeTriangle(Vertex vertices[3]);
    // A triangle of a collected face, already in world space; EmitTriangle
    // by default.
    virtual void EmitFaceTriangle(const Vertex& a, const Vertex& b, const Vertex& c);
    // Position p becomes p * scale + origin of the user's call.
    virtual void MapToWorld(Vertex& vertex) const = 0;

    // Set by the user before a walk; not owned.
    const qvvEngineColorSchemes* m_colorSchemes = nullptr;

    // Walk state of the current cell.
    const qvvExtFieldWorkpiece* m_dexelBlock = nullptr;
    const qvvSurfaceElementList* m_cornerNails[4] = {nullptr, nullptr, nullptr, nullptr};
    int32_t m_remaining[4] = {-1, -1, -1, -1};
    const qvvSurfaceElement* m_current[4] = {nullptr, nullptr, nullptr, nullptr};
    uint8_t m_cubeIndex = 0;
    int32_t m_layer = 0;
    float m_plane = 0.0f;
    // Cells per unit length of the XYZ, YZX and ZXY views, and their
    // reciprocals; rZ is the layer thickness.
    float m_sX = 1.0f, m_sY = 1.0f, m_sZ = 1.0f;
    float m_rX = 1.0f, m_rY = 1.0f, m_rZ = 1.0f;

    qvvEdgePoints m_edgePoints;
    qvvColor m_splitColor;
    bool m_splitting = false;
    qvvFlatFaceList m_flatFaces[kFlatFaceListCount];

private:
    bool AnyRemaining() const;
    // Whether the corner's current position holds one of its elements.
    bool HasCurrentElement(int corner) const;
    // The element of the corner's current position, or kMissingHeight.
    float CurrentHeight(int corner) const;
    void PutBack(int corner);
    // The cell's XYZ nail as the walk reads it: with the pairs of elements
    // inside one layer left out.
    const qvvSurfaceElementList* ReadNail(float x, float y);
    void StartCell(float x, float y);

    qvvDexelCaseTable m_table;
    // The three vertex records of the current cell's triangles.
    Vertex m_scratch[3];
    // Private copies of the nails that hold thin pairs, during one walk.
    std::unordered_map<const qvvSurfaceElementList*, qvvSurfaceElementList> m_thinned;
    bool m_collect = false;
};

} // namespace Verifier
