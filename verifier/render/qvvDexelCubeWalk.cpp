/*
 * Walks the cells between four neighbouring Z nails from the top down and turns the boundary
 * surface into immediate-mode triangles. TriangulateCells opens the primitive around WalkCells,
 * which for each cell takes nail elements with NextLayer, builds a cube index from them and either
 * collects the cube as part of a flat face or looks up its triangles in the case table. Vertices
 * carry nail indices in x and y and a height in z until MapToWorld; collected faces are drawn
 * after the last cell. The cube index, layer, plane and four nail cursors are members shared by
 * these steps, so a walker handles one walk at a time. The colour schemes must be set before a
 * walk draws anything.
 */
#include "verifier/render/qvvDexelCubeWalk.h"

#include "foundation/misc/qvcadcamException.h"
#include "platform/qvGL.h"
#include "verifier/util/qvvDebugDisplayHelpers.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/workpiece/qvvEngineColorSchemes.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvRenderTolerances.h"
#include "verifier/workpiece/qvvWorkpieceRenderer.h"

#include <algorithm>
#include <cmath>

namespace Verifier
{
namespace
{

// A vertex placed at an edge's middle because no nail element lies there.
constexpr float kMidpointValue = -42.0f;
// Below every element height: the start of the search for the top crossing.
constexpr float kNoCrossing = -3.0e38f;

typedef qvvListSurface::PickResult PickResult;

// The normal scaled to unit length; a zero normal cannot be drawn.
void NormalizeVertexNormal(qvvVertexData& data)
{
    const float x = data.m_normalX;
    const float y = data.m_normalY;
    const float z = data.m_normalZ;
    const float length = std::sqrt(x * x + y * y + z * z);
    // The test is for exactly zero, since dividing by the length would give NaN normals. The
    // exception leaves the whole walk, and TriangulateCells closes the open primitive on its way
    // out.
    if (length == 0.0f)
        throw qvcadcamException(qvcadcamException::NULL_VECTOR_NORMALIZE);
    data.m_normalX = x / length;
    data.m_normalY = y / length;
    data.m_normalZ = z / length;
}

// Whether a nail holds two consecutive elements of one layer.
bool HasThinPair(const qvvSurfaceElementList& nail, float layerThickness)
{
    // Starts at the second element, so an empty nail or one with a single element has no pair.
    // With a thickness of 0.5, heights 3.1 and 3.4 both truncate to layer 6 and count as thin; 3.4
    // and 3.6 give 6 and 7 and do not.
    for (size_t k = 1; k < nail.size(); ++k)
        if (std::trunc(nail[k - 1].m_height / layerThickness) ==
            std::trunc(nail[k].m_height / layerThickness))
            return true;
    return false;
}

void PositionOf(const qvvDexelCubeWalk::Vertex& v, float p[3])
{
    p[0] = v.x;
    p[1] = v.y;
    p[2] = v.z;
}

} // namespace

// The order pairs each case with the list of the same index in m_flatFaces. Neighbouring entries
// are complements (153 + 102, 51 + 204 and 15 + 240 are each 255): the same wall across x, y or z
// with material on opposite sides.
const uint32_t qvvDexelCubeWalk::kFlatFaceCases[kFlatFaceListCount] = {153, 102, 51, 204, 15, 240};

qvvDexelCubeWalk::qvvDexelCubeWalk() : m_splitColor(1.0f, 1.0f, 0.0f) {}

// Compares the other three with v0 and not with one another. It takes the vertex data alone, so
// positions have to be compared by the caller.
bool qvvDexelCubeWalk::EqualNormals4(const Vertex& v0, const Vertex& v1, const Vertex& v2,
                                     const Vertex& v3)
{
    return EqualVertexData(v0, v1) && EqualVertexData(v0, v2) && EqualVertexData(v0, v3);
}

bool qvvDexelCubeWalk::HasSharpEdge(const Vertex& a, const Vertex& b, const Vertex& c) const
{
    return HasSharpVertexNormals(a, b, c, m_colorSchemes->GetSharpEdgeThreshold());
}

// WalkCells asks this before it reads a nail of the column; a false result would skip all its
// cells.
bool qvvDexelCubeWalk::IsColumnWalked(float) const
{
    return true;
}

bool qvvDexelCubeWalk::IsRowWalked(float) const
{
    return true;
}

void qvvDexelCubeWalk::TriangulateCells(const qvvExtFieldWorkpiece& workpiece, float colStart,
                                        float colEnd, float rowStart, float rowEnd)
{
    if (!qvvEngineDebug::GetInstance()->GenerateTriangles)
        return;
    const platform::gl::GLApi& gl = platform::gl::Api();
    gl.Begin(GL_TRIANGLES);
    // Normalizing a zero normal throws in the middle of the walk. GL must not be left between
    // Begin and End, so the primitive is closed before the exception goes on.
    try
    {
        WalkCells(workpiece, colStart, colEnd, rowStart, rowEnd);
    }
    catch (...)
    {
        gl.End();
        throw;
    }
    gl.End();
}

void qvvDexelCubeWalk::WalkCells(const qvvExtFieldWorkpiece& workpiece, float colStart,
                                 float colEnd, float rowStart, float rowEnd)
{
    m_dexelBlock = &workpiece;
    m_sX = workpiece.GetView(qvvExtFieldWorkpiece::VIEW_XYZ).GetCellSize().x;
    m_sY = workpiece.GetView(qvvExtFieldWorkpiece::VIEW_YZX).GetCellSize().x;
    m_sZ = workpiece.GetView(qvvExtFieldWorkpiece::VIEW_ZXY).GetCellSize().x;
    // The scalings count nails per unit of length, so the reciprocals are nail distances, and m_rZ
    // is the thickness of a layer. With m_sZ = 2 a layer is 0.5 thick and layer 6 starts at height
    // 3.0.
    m_rX = 1.0f / m_sX;
    m_rY = 1.0f / m_sY;
    m_rZ = 1.0f / m_sZ;
    // Cleared before the walk as well as after it, because an exception skips the clearing at the
    // end. The thinned copies are keyed by nail address and would be wrong for a nail that has
    // changed since.
    ClearFlatFaces();
    m_thinned.clear();
    m_collect = qvvEngineDebug::GetInstance()->UseMCCollector;

    // The ends are exclusive for cells but not for nails: columns 0 to 3 give the cells 0, 1 and
    // 2, and cell 2 reads the nails of column 3.
    for (float x = colStart; x < colEnd; x += 1.0f)
    {
        if (!IsColumnWalked(x))
            continue;
        for (float y = rowStart; y < rowEnd; y += 1.0f)
        {
            if (!IsRowWalked(y))
                continue;
            StartCell(x, y);
            while (AnyRemaining())
            {
                // The old index goes in because its lower corners become the upper corners of the
                // next cube down.
                m_cubeIndex = NextLayer(m_cubeIndex);
                // A cell whose nails are used up has no current elements to
                // collect: its last cube was taken already.
                if (m_collect && AnyRemaining() && CollectFlatFace(x, y))
                    continue;
                // Has to come before EmitCube, which reads entries 15 and 240 as this call leaves
                // them.
                ChooseFlatDiagonal(m_cubeIndex);
                if (AnyRemaining())
                    EmitCube(m_cubeIndex, x, y);
            }
        }
    }
    // Runs after the last cell, when the lists hold the faces of the whole walked range.
    EmitCollectedFaces();
    ClearFlatFaces();
    m_thinned.clear();
}

// Returns the nail itself, or a copy without thin pairs. NextLayer takes at most one element per
// nail and call, so two elements in one layer would give two cubes at the same height. The copy is
// made once and kept until the walk ends, because neighbouring cells share the nail and the
// cursors point into its elements.
const qvvSurfaceElementList* qvvDexelCubeWalk::ReadNail(float x, float y)
{
    const qvvSurfaceElementList* nail =
        m_dexelBlock->GetView(qvvExtFieldWorkpiece::VIEW_XYZ).GetNail(x, y);
    if (nail == nullptr || !HasThinPair(*nail, m_rZ))
        return nail;
    auto found = m_thinned.find(nail);
    if (found == m_thinned.end())
    {
        found = m_thinned.emplace(nail, *nail).first;
        found->second.RemoveThinPairs(m_rZ);
    }
    return &found->second;
}

// Puts each cursor one past the nail's last element, as the walk takes elements from the back. A
// null or empty nail gets -1, so it never counts as remaining; if all four are like that, the cell
// produces no cube.
void qvvDexelCubeWalk::StartCell(float x, float y)
{
    m_cornerNails[0] = ReadNail(x, y);
    m_cornerNails[1] = ReadNail(x + 1.0f, y);
    m_cornerNails[2] = ReadNail(x + 1.0f, y + 1.0f);
    m_cornerNails[3] = ReadNail(x, y + 1.0f);
    for (int k = 0; k < 4; ++k)
    {
        const qvvSurfaceElementList* nail = m_cornerNails[k];
        if (nail != nullptr && !nail->empty())
        {
            m_remaining[k] = static_cast<int32_t>(nail->size());
            m_current[k] = nail->data() + nail->size();
        }
        else
        {
            m_remaining[k] = -1;
            m_current[k] = nullptr;
        }
    }
    // Index 0 means that all corners above the first crossing are outside material. It also keeps
    // NextLayer from comparing against the layer left over from the previous cell.
    m_cubeIndex = 0;
    for (Vertex& v : m_scratch)
        v = Vertex();
}

// A count of 0 still counts as remaining: the last element has been taken and is the current one,
// and its cube is yet to be emitted. Only the next step takes the count to -1.
bool qvvDexelCubeWalk::AnyRemaining() const
{
    return m_remaining[0] >= 0 || m_remaining[1] >= 0 || m_remaining[2] >= 0 || m_remaining[3] >= 0;
}

bool qvvDexelCubeWalk::HasCurrentElement(int corner) const
{
    // A corner put back before its top element was ever taken stands one
    // past the end of its nail: it has no element there to read.
    return m_remaining[corner] >= 0 &&
           m_remaining[corner] < static_cast<int32_t>(m_cornerNails[corner]->size());
}

float qvvDexelCubeWalk::CurrentHeight(int corner) const
{
    return HasCurrentElement(corner) ? m_current[corner]->m_height
                                     : qvvDexelCaseTable::kMissingHeight;
}

// Exact reverse of the step at the start of NextLayer. The pointer moves only if it moved there: a
// count going from -1 back to 0 belongs to a used-up nail whose pointer stayed where it was.
void qvvDexelCubeWalk::PutBack(int corner)
{
    ++m_remaining[corner];
    if (m_remaining[corner] > 0)
        ++m_current[corner];
}

// Moves to the next cube down and returns its index. Every nail first takes one element on trial,
// the highest of them decides the layer, and the nails that do not cross in that layer get their
// element back.
uint8_t qvvDexelCubeWalk::NextLayer(uint8_t cubeIndex)
{
    float top = kNoCrossing;
    for (int k = 0; k < 4; ++k)
    {
        --m_remaining[k];
        if (m_remaining[k] >= 0)
            --m_current[k];
        if (m_cornerNails[k] != nullptr)
            top = std::max(top, CurrentHeight(k));
    }
    // Used-up nails report kMissingHeight, so top is negative once none has an element left. The
    // counts stay lowered, which ends the loop in WalkCells.
    if (top < 0.0f)
        return cubeIndex;

    // The lower corners (bits 0 to 3) are copied to the upper ones (bits 4 to 7), since the old
    // lower plane is the new upper plane. Index 3 gives 51, a wall between nails 0, 1 and nails 3,
    // 2; index 15 gives 255, solid material.
    const uint8_t lower = cubeIndex & 0x0Fu;
    const uint8_t c = static_cast<uint8_t>(lower | (lower << 4));
    const float h = top - kWalkCrossingOffset;
    const int32_t layer = static_cast<int32_t>(h / m_rZ);
    // With 0 or 255 there is no wall between the nails, so the walk jumps straight to the next
    // crossing. Otherwise each layer in between needs its own cube: from layer 9 with the next
    // crossing in layer 6, layers 8 and 7 are returned as walls, and then the crossing is handled.
    if (c != 0x00u && c != 0xFFu && m_layer - layer > 1)
    {
        // One more layer of walls before the next crossing.
        --m_layer;
        m_plane = static_cast<float>(m_layer) * m_rZ;
        // No crossing was used in this wall layer, so all four nails get their elements back for
        // the next call.
        for (int k = 0; k < 4; ++k)
            PutBack(k);
        return c;
    }
    m_layer = layer;
    m_plane = static_cast<float>(layer) * m_rZ;
    return ToggleCrossingNails(c);
}

// Flips the lower corner of each nail whose current element lies on or above the lower plane,
// because passing a boundary switches between outside and inside. Four crossings turn 0 into 15, a
// top surface; from 255 they lead to 240, the underside of the material.
uint8_t qvvDexelCubeWalk::ToggleCrossingNails(uint8_t cubeIndex)
{
    bool crossed[4] = {false, false, false, false};
    bool any = false;
    for (int k = 0; k < 4; ++k)
    {
        if (CurrentHeight(k) >= m_plane)
        {
            cubeIndex = static_cast<uint8_t>(cubeIndex ^ (1u << k));
            crossed[k] = true;
            any = true;
        }
    }
    // The elements stay taken here, so the counts still fall and the walk comes to an end.
    if (!any)
        return cubeIndex;
    // Their elements are read again at a later layer.
    for (int k = 0; k < 4; ++k)
        if (!crossed[k])
            PutBack(k);
    return cubeIndex;
}

void qvvDexelCubeWalk::ChooseFlatDiagonal(uint8_t)
{
    m_table.SetFlatQuadDiagonal(CurrentHeight(0), CurrentHeight(1), CurrentHeight(2),
                                CurrentHeight(3));
}

// Builds the table's triangles one by one in m_scratch. Edges 0 to 3 lie on the plane of m_layer
// and 4 to 7 on the plane above, so edge 6 is the X edge at y + 1 and m_layer + 1. Edges 8 to 11
// are the nails of corners 0 to 3.
void qvvDexelCubeWalk::EmitCube(uint8_t cubeIndex, float x, float y)
{
    const int32_t* entry = m_table.GetEntry(cubeIndex);
    const float x1 = x + 1.0f;
    const float y1 = y + 1.0f;
    for (int slot = 0; slot < qvvDexelCaseTable::kMaxTriangles; ++slot)
    {
        if (entry[3 * slot] == qvvDexelCaseTable::kNoEdge)
            break;
        bool valid = true;
        m_splitting = false;
        for (int k = 0; k < 3; ++k)
        {
            Vertex& v = m_scratch[k];
            const int32_t edge = entry[3 * slot + k];
            switch (edge)
            {
            case 0:
                VertexOnXEdge(x, y, m_layer, v);
                break;
            case 1:
                VertexOnYEdge(x1, y, m_layer, v);
                break;
            case 2:
                VertexOnXEdge(x, y1, m_layer, v);
                break;
            case 3:
                VertexOnYEdge(x, y, m_layer, v);
                break;
            case 4:
                VertexOnXEdge(x, y, m_layer + 1, v);
                break;
            case 5:
                VertexOnYEdge(x1, y, m_layer + 1, v);
                break;
            case 6:
                VertexOnXEdge(x, y1, m_layer + 1, v);
                break;
            case 7:
                VertexOnYEdge(x, y, m_layer + 1, v);
                break;
            case 8:
            case 9:
            case 10:
            case 11:
            {
                static const float kCornerX[4] = {0.0f, 1.0f, 1.0f, 0.0f};
                static const float kCornerY[4] = {0.0f, 0.0f, 1.0f, 1.0f};
                const int corner = edge - 8;
                // A nail edge needs an element to take its height and normal from. Without one
                // only this triangle is dropped; the later ones of the entry are still built.
                if (!HasCurrentElement(corner))
                    valid = false;
                else
                    VertexOnZEdge(v, x + kCornerX[corner], y + kCornerY[corner],
                                  *m_current[corner]);
                break;
            }
            default:
                valid = false;
                break;
            }
        }
        if (!valid)
            continue;
        // EmitCubeTriangle changes its vertices in place, so it gets copies and m_scratch stays in
        // cell coordinates.
        Vertex triangle[3] = {m_scratch[0], m_scratch[1], m_scratch[2]};
        EmitCubeTriangle(triangle);
    }
}

namespace
{

// The boundary of a side view between heights low and low + reach at (u, v),
// brought from the view's (u, v, h) order into field order: field axis k
// takes the view's component axisOf[k], for the position and the normal.
void PickOnSideView(const qvvListSurface& view, float u, float v, float low, float reach,
                    const int axisOf[3], qvvVertexDataPoint& vertex)
{
    PickResult found = vertex;
    // Searches along the view's nail direction over one nail distance, which is the length of the
    // cube edge.
    view.PickBoundary(cadcam::qvTPoint3d<float>(u, v, low),
                      cadcam::qvTPoint3d<float>(u, v, low + reach), found);
    const float position[3] = {found.x, found.y, found.z};
    const float normal[3] = {found.m_data.m_normalX, found.m_data.m_normalY,
                             found.m_data.m_normalZ};
    qvvVertexData data = found.m_data;
    data.m_normalX = normal[axisOf[0]];
    data.m_normalY = normal[axisOf[1]];
    data.m_normalZ = normal[axisOf[2]];
    NormalizeVertexNormal(data);
    vertex.m_data = data;
    vertex.x = position[axisOf[0]];
    vertex.y = position[axisOf[1]];
    vertex.z = position[axisOf[2]];
}

} // namespace

// The search runs in world heights of the X nails, while the walk keeps x as an index. With m_sX =
// 4 and x = 6 it covers 1.5 to 1.75, and a boundary at 1.6 becomes x = 6.4. The layer index that
// arrives in z is turned into a height, to match the vertices on Z nails.
void qvvDexelCubeWalk::VertexOnXEdge(float x, float y, int32_t layer, Vertex& vertex) const
{
    // Surface order (u = y, v = layer, h = X-nail height).
    static const int axisOf[3] = {2, 0, 1};
    PickOnSideView(m_dexelBlock->GetView(qvvExtFieldWorkpiece::VIEW_YZX), y,
                   static_cast<float>(layer), x / m_sX, m_rX, axisOf, vertex);
    vertex.x *= m_sX;
    vertex.z /= m_sZ;
}

void qvvDexelCubeWalk::VertexOnYEdge(float x, float y, int32_t layer, Vertex& vertex) const
{
    // Surface order (u = layer, v = x, h = Y-nail height).
    static const int axisOf[3] = {1, 2, 0};
    PickOnSideView(m_dexelBlock->GetView(qvvExtFieldWorkpiece::VIEW_ZXY), static_cast<float>(layer),
                   x, y / m_sY, m_rY, axisOf, vertex);
    vertex.y *= m_sY;
    vertex.z /= m_sZ;
}

// The element's height is used as it is: z is already a height in cell coordinates, unlike on the
// X and Y edges, where it starts as a layer index.
void qvvDexelCubeWalk::VertexOnZEdge(Vertex& vertex, float x, float y,
                                     const qvvSurfaceElement& element)
{
    qvvVertexData data = element.m_data;
    NormalizeVertexNormal(data);
    vertex.m_data = data;
    vertex.x = x;
    vertex.y = y;
    vertex.z = element.m_height;
}

// Takes the current cube out of normal emission when it is one axis-aligned flat face with equal
// vertex data at all four corners. True means that the face is stored and the caller must not emit
// the cube; false leaves the cube to the case table.
bool qvvDexelCubeWalk::CollectFlatFace(float x, float y)
{
    const uint32_t c = m_cubeIndex;
    const int32_t layer = m_layer;
    Vertex v[4];
    float corner[3] = {0.0f, 0.0f, static_cast<float>(layer)};
    bool flat = false;
    if (c == 15 || c == 240)
    {
        for (int k = 0; k < 4; ++k)
        {
            if (!HasCurrentElement(k))
                return false;
            // All four get the same x and y, which does no harm because only their heights and
            // data are compared.
            VertexOnZEdge(v[k], x, y, *m_current[k]);
        }
        // Compared exactly, without tolerance: a slightly tilted face must keep its own triangles,
        // since a collected face is drawn with a single height.
        flat = v[0].z == v[1].z && v[0].z == v[2].z && v[0].z == v[3].z;
        // The stored corner is the one with the largest coordinates in the face's plane, except
        // that z is the lower layer. EmitCollectedFaces extends the face from there towards
        // smaller x and y and upwards in z.
        corner[0] = x + 1.0f;
        corner[1] = y + 1.0f;
    }
    else if (c == 51 || c == 204)
    {
        VertexOnYEdge(x + 1.0f, y, layer, v[0]);
        VertexOnYEdge(x, y, layer, v[1]);
        VertexOnYEdge(x + 1.0f, y, layer + 1, v[2]);
        VertexOnYEdge(x, y, layer + 1, v[3]);
        flat = v[0].y == v[1].y && v[0].y == v[2].y && v[0].y == v[3].y;
        corner[0] = x + 1.0f;
        corner[1] = y;
    }
    else if (c == 102 || c == 153)
    {
        VertexOnXEdge(x, y, layer, v[0]);
        VertexOnXEdge(x, y + 1.0f, layer, v[1]);
        VertexOnXEdge(x, y, layer + 1, v[2]);
        VertexOnXEdge(x, y + 1.0f, layer + 1, v[3]);
        flat = v[0].x == v[1].x && v[0].x == v[2].x && v[0].x == v[3].x;
        corner[0] = x;
        corner[1] = y + 1.0f;
    }
    else
    {
        return false;
    }
    if (!flat || !EqualNormals4(v[0], v[1], v[2], v[3]))
        return false;
    // The first vertex can stand for the whole face, as the other three agree with it in data and
    // in the coordinate across the face.
    for (int list = 0; list < kFlatFaceListCount; ++list)
        if (kFlatFaceCases[list] == c)
            m_flatFaces[list].Add(qvvFlatFace(corner, v[0], c));
    return true;
}

void qvvDexelCubeWalk::EmitCollectedFaces()
{
    for (int list = 0; list < kFlatFaceListCount; ++list)
    {
        const uint32_t c = kFlatFaceCases[list];
        for (const qvvFlatFace& face : m_flatFaces[list].GetFaces())
        {
            const float a = face.m_corner[0];
            const float b = face.m_corner[1];
            const float s = static_cast<float>(face.m_size);
            // The corner's z and the size are counted in layers and become heights here. A face
            // across y with corner x = 5, layer 8 and size 4 covers x from 5 down to 1 and, with
            // m_sZ = 2, heights 4 to 6.
            const float low = face.m_corner[2] / m_sZ;
            const float high = (face.m_corner[2] + s) / m_sZ;
            const Vertex& p = face.m_vertex;
            float q[4][3];
            if (c == 153 || c == 102)
            {
                const float corners[4][3] = {
                    {p.x, b, low}, {p.x, b - s, low}, {p.x, b, high}, {p.x, b - s, high}};
                std::copy(&corners[0][0], &corners[0][0] + 12, &q[0][0]);
            }
            else if (c == 51 || c == 204)
            {
                const float corners[4][3] = {
                    {a, p.y, low}, {a - s, p.y, low}, {a, p.y, high}, {a - s, p.y, high}};
                std::copy(&corners[0][0], &corners[0][0] + 12, &q[0][0]);
            }
            else
            {
                const float corners[4][3] = {
                    {a, b, p.z}, {a - s, b, p.z}, {a, b - s, p.z}, {a - s, b - s, p.z}};
                std::copy(&corners[0][0], &corners[0][0] + 12, &q[0][0]);
            }
            Vertex quad[4];
            for (int k = 0; k < 4; ++k)
            {
                quad[k] = p;
                quad[k].x = q[k][0];
                quad[k].y = q[k][1];
                quad[k].z = q[k][2];
                MapToWorld(quad[k]);
            }
            // Complementary cases have material on opposite sides of the same plane, so they need
            // opposite winding. For case 15 the order 0, 1, 2 gives a normal pointing up, away
            // from the material below; case 240 turns it round.
            if (c == 102 || c == 51 || c == 15)
            {
                EmitFaceTriangle(quad[0], quad[1], quad[2]);
                EmitFaceTriangle(quad[1], quad[3], quad[2]);
            }
            else
            {
                EmitFaceTriangle(quad[0], quad[2], quad[1]);
                EmitFaceTriangle(quad[1], quad[2], quad[3]);
            }
        }
    }
}

void qvvDexelCubeWalk::ClearFlatFaces()
{
    for (qvvFlatFaceList& list : m_flatFaces)
        list.Clear();
}

// Gives each midpoint vertex the data of a real vertex of the same triangle and keeps its
// position. The last real one wins: if only vertex 0 is a midpoint, it takes the data of vertex 2.
// If all three are midpoints, nothing changes.
void qvvDexelCubeWalk::RepairMidpointVertices(Vertex vertices[3])
{
    for (int k = 0; k < 3; ++k)
    {
        if (vertices[k].m_data.m_value != kMidpointValue)
            continue;
        for (int source = 0; source < 3; ++source)
            if (vertices[source].m_data.m_value != kMidpointValue)
                vertices[k].m_data = vertices[source].m_data;
    }
}

void qvvDexelCubeWalk::EmitCubeTriangle(Vertex vertices[3])
{
    RepairMidpointVertices(vertices);
    for (int k = 0; k < 3; ++k)
        MapToWorld(vertices[k]);
    EmitTriangle(vertices[0], vertices[1], vertices[2]);
}

// The corners of collected faces are already mapped to world values, so they must not go through
// EmitCubeTriangle, which would map them a second time.
void qvvDexelCubeWalk::EmitFaceTriangle(const Vertex& a, const Vertex& b, const Vertex& c)
{
    EmitTriangle(a, b, c);
}

// Draws one triangle in world coordinates, or its pieces if it is split at a sharp edge. False
// means that a vertex outside the clip range suppressed the triangle; a split triangle returns
// true whatever becomes of its pieces.
bool qvvDexelCubeWalk::EmitTriangle(const Vertex& a, const Vertex& b, const Vertex& c)
{
    const std::shared_ptr<const qvvEngineDebug> settings = qvvEngineDebug::GetInstance();
    if (m_colorSchemes->GetSharpEdgesVisible() && HasSharpEdge(a, b, c))
    {
        SharpEdges::qvvVertexTriangles pieces;
        if (SplitAtSharpEdges(SharpEdges::qvvVertexTriangle(a, b, c), settings->_3xEdgesTreshold,
                              pieces, m_edgePoints))
        {
            m_splitColor = qvvColor(1.0f, 1.0f, 0.0f);
            m_splitting = true;
            // The pieces pass through the whole method again, so each is tested for sharp edges,
            // clipped and coloured on its own.
            for (const SharpEdges::qvvVertexTriangle& piece : pieces)
                EmitTriangle(piece.m_vertices[0], piece.m_vertices[1], piece.m_vertices[2]);
            m_splitting = false;
            return true;
        }
    }

    // Works on copies, because unifying the colour class changes vertices and the caller's are
    // const.
    Vertex v[3] = {a, b, c};
    UnifyColorClass(*m_colorSchemes, v[0], v[1], v[2]);
    for (const Vertex& vertex : v)
        if (!InDebugClipRangeZ(vertex.z))
            return false;

    float normals[3][3];
    float positions[3][3];
    for (int k = 0; k < 3; ++k)
        PositionOf(v[k], positions[k]);
    // Flat shading gives all three corners the face normal, whose direction follows from the
    // vertex order. The colours below are still computed from the vertices' own data.
    if (settings->UseFlatShading)
    {
        cadcam::qvTPoint3d<float> n;
        UnitFaceNormal(n, cadcam::qvTPoint3d<float>(v[0].x, v[0].y, v[0].z),
                       cadcam::qvTPoint3d<float>(v[1].x, v[1].y, v[1].z),
                       cadcam::qvTPoint3d<float>(v[2].x, v[2].y, v[2].z));
        for (float* normal : normals)
        {
            normal[0] = n.x;
            normal[1] = n.y;
            normal[2] = n.z;
        }
    }
    else
    {
        for (int k = 0; k < 3; ++k)
        {
            normals[k][0] = v[k].m_data.m_normalX;
            normals[k][1] = v[k].m_data.m_normalY;
            normals[k][2] = v[k].m_data.m_normalZ;
        }
    }

    qvvColor colours[3];
    const cadcam::qvTPoint3d<float> unused;
    for (int k = 0; k < 3; ++k)
        m_colorSchemes->ComputeColor(v[k], unused, unused, colours[k]);
    // The debug colours replace the computed ones, and the split colour comes last, so it wins
    // over the red mark when both apply.
    const int32_t cube = m_cubeIndex;
    if (settings->MarkCubeIndexStart <= cube && cube <= settings->MarkCubeIndexEnd)
        for (qvvColor& colour : colours)
            colour = qvvColor(1.0f, 0.0f, 0.0f);
    if (settings->UseEdgesDbgColor && m_splitting)
        for (qvvColor& colour : colours)
            colour = m_splitColor;

    for (int k = 0; k < 3; ++k)
        EmitColoredVertex(normals[k], colours[k], positions[k]);
    return true;
}

} // namespace Verifier
