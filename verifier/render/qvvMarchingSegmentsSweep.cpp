/*
 * Turns a field of nails into triangles by walking the four nails of each block downwards
 * together. Run goes through the blocks column by column; in SweepBlock each step lets
 * AdvanceCorners move the corners and derive the cube case, whose triangles then go to the sink.
 * Flat caps of the first layers are held back instead: HandleFlatCap grows them into strips along
 * y, and SettleAreas joins the strips of neighbouring columns into areas along x. A held slot
 * reaches the sink only through Flush, so Run has to flush what is left at its end.
 */
#include "verifier/render/qvvMarchingSegmentsSweep.h"

#include "verifier/render/qvvSharpEdgeSplitter.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvSurfaceElementList.h"

#include <cmath>

namespace Verifier
{

namespace
{

// Corner k of a block at the next column where kCornerDx[k] is 1, the next
// row where kCornerDy[k] is 1.
const int kCornerDx[4] = {0, 1, 1, 0};
const int kCornerDy[4] = {0, 0, 1, 1};
// The corner pairs of the lower-plane edges 0 to 3; the first corner wins
// a tie of heights.
const int kLowerEdgeCorners[4][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
// Edges 0 to 3 lie in the lower plane, 4 to 7 in the upper one, and 8 to 11 are the vertical edges
// at corners 0 to 3.
const int kFirstVerticalEdge = 8;
const int kFirstUpperEdge = 4;
const float kWallValue = -1.0f;
// Parity steps that make no progress are possible, but every second step
// moves the corner with the highest current element; this bound is only a
// guard against data that breaks the height order.
const int32_t kStepsPerElement = 2;
const int32_t kExtraSteps = 4;

bool IsFullCap(uint8_t cubeIndex)
{
    return cubeIndex == qvvDexelCaseTable::kFlatBottomCase ||
           cubeIndex == qvvDexelCaseTable::kFlatTopCase;
}

bool SamePlace(const qvvVertexDataPoint& a, const qvvVertexDataPoint& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

} // namespace

void qvvMarchingSegmentsSweep::StockFaces::SetUp(float margin, float size, float nailCount)
{
    m_active = false;
    // The negated comparisons also turn away NaN, and at least two nails keep the divisor below
    // from being 0.
    if (!(margin > 0.0f) || !(size > 2.0f * margin) || !(nailCount >= 2.0f))
        return;
    // With margin 0.5, size 10 and 11 nails the step is 1, so the faces lie at 0.5 and 9.5 and the
    // outermost nails between them are 1 and 9.
    const float step = size / (nailCount - 1.0f);
    m_lowFace = margin / step;
    m_highFace = (size - margin) / step;
    // The nails the grid's clipping leaves: strictly between the faces.
    m_lowNode = std::floor(m_lowFace) + 1.0f;
    m_highNode = std::ceil(m_highFace) - 1.0f;
    // One column of nails cannot stand for both faces.
    m_active = m_lowNode < m_highNode;
}

float qvvMarchingSegmentsSweep::StockFaces::Place(float node) const
{
    if (m_active)
    {
        // Exact comparison works because nodes are whole nail numbers, as are the two limits from
        // floor and ceil.
        if (node == m_lowNode)
            return m_lowFace;
        if (node == m_highNode)
            return m_highFace;
    }
    return node;
}

qvvMarchingSegmentsSweep::qvvMarchingSegmentsSweep()
    : m_workpiece(nullptr), m_sink(nullptr), m_wallX(0.0f), m_wallY(0.0f), m_x(0.0f), m_y(0.0f),
      m_xNext(0.0f),
      m_yNext(0.0f), m_nails{nullptr, nullptr, nullptr, nullptr}, m_count{-1, -1, -1, -1},
      m_stepParity(true), m_case(0), m_stripFlags{}, m_areaFlags{}
{
}

void qvvMarchingSegmentsSweep::Run(const qvvExtFieldWorkpiece& workpiece, float xMin, float xMax,
                                   float yMin, float yMax, float wallX, float wallY,
                                   qvvMarchingSegmentsSink& sink)
{
    std::vector<float> columns;
    for (float x = xMin; x < xMax; x += 1.0f)
        columns.push_back(x);
    std::vector<float> rows;
    for (float y = yMin; y < yMax; y += 1.0f)
        rows.push_back(y);
    // The list holds block origins, so one more node closes the last block: origins 0, 1, 2 give
    // nodes 0 to 3. An empty range stays empty and sweeps nothing.
    if (!columns.empty())
        columns.push_back(columns.back() + 1.0f);
    if (!rows.empty())
        rows.push_back(rows.back() + 1.0f);
    Run(workpiece, columns, rows, wallX, wallY, sink);
}

void qvvMarchingSegmentsSweep::Run(const qvvExtFieldWorkpiece& workpiece,
                                   const std::vector<float>& columns,
                                   const std::vector<float>& rows, float wallX, float wallY,
                                   qvvMarchingSegmentsSink& sink)
{
    m_workpiece = &workpiece;
    m_sink = &sink;
    m_wallX = wallX;
    m_wallY = wallY;
    const float margin = workpiece.GetGridMargin();
    m_facesX.SetUp(margin, workpiece.GetSize()[0], workpiece.GetNailCountX());
    m_facesY.SetUp(margin, workpiece.GetSize()[1], workpiece.GetNailCountY());
    for (int i = 0; i < kMergedLayers; ++i)
    {
        m_stripFlags[i] = 0;
        m_areaFlags[i] = 0;
    }
    for (size_t i = 0; i + 1 < columns.size(); ++i)
    {
        for (size_t j = 0; j + 1 < rows.size(); ++j)
            SweepBlock(columns[i], columns[i + 1], rows[j], rows[j + 1]);
        // This leaves no strip pending, so the next column starts with free strip slots and no
        // strip spans two columns.
        SettleAreas();
    }
    for (int i = 0; i < kMergedLayers; ++i)
    {
        if (m_stripFlags[i] == 1)
            Flush(m_stripFlags[i], m_strips[i]);
        if (m_areaFlags[i] == 1)
            Flush(m_areaFlags[i], m_areas[i]);
    }
    // Both pointers are borrowed for the duration of one run, so they are not kept beyond it.
    m_sink = nullptr;
    m_workpiece = nullptr;
}

std::vector<float> qvvMarchingSegmentsSweep::StrideNodes(const qvvExtFieldWorkpiece& workpiece,
                                                         int axis, float first, float end,
                                                         int stride)
{
    std::vector<float> nodes;
    for (float x = first; x < end; x += 1.0f)
        nodes.push_back(x);
    if (nodes.empty())
        return nodes;
    const float last = nodes.back() + 1.0f;
    nodes.push_back(last);
    if (stride <= 1)
        return nodes;
    const float count = axis == 0 ? workpiece.GetNailCountX() : workpiece.GetNailCountY();
    StockFaces faces;
    faces.SetUp(workpiece.GetGridMargin(), workpiece.GetSize()[axis], count);
    std::vector<float> kept;
    kept.reserve(nodes.size() / static_cast<size_t>(stride) + 8);
    for (const float node : nodes)
    {
        // For first 0, end 11, stride 4 and 11 nails without active faces, the nodes 0, 4, 8, 10
        // and 11 are kept. Active faces with outermost nails 1 and 9 add those two; their outer
        // neighbours 0 and 10 are in already.
        const bool keep =
            node == first || node == last || node == last - 1.0f || node == 0.0f ||
            node == count - 1.0f || std::fmod(node, static_cast<float>(stride)) == 0.0f ||
            (faces.m_active && (node == faces.m_lowNode || node == faces.m_lowNode - 1.0f ||
                                node == faces.m_highNode || node == faces.m_highNode + 1.0f));
        if (keep)
            kept.push_back(node);
    }
    return kept;
}

void qvvMarchingSegmentsSweep::SweepBlock(float x0, float x1, float y0, float y1)
{
    m_x = x0;
    m_y = y0;
    m_xNext = x1;
    m_yNext = y1;
    int32_t elements = 0;
    for (int k = 0; k < 4; ++k)
    {
        m_nails[k] = m_workpiece->GetNail(kCornerDx[k] != 0 ? x1 : x0, kCornerDy[k] != 0 ? y1 : y0);
        m_count[k] = -1;
        if (m_nails[k] != nullptr && !m_nails[k]->empty())
        {
            // The count starts one past the top element, so the first decrement in AdvanceCorners
            // lands on it. An empty or missing nail stays at -1 and takes no part.
            m_count[k] = static_cast<int32_t>(m_nails[k]->size());
            elements += m_count[k];
        }
    }
    m_case = 0;
    m_stepParity = true;
    int layer = 0;
    // Four nails of two elements each give 8 elements and so at most 2 * 8 + 4 = 20 steps.
    const int32_t maxSteps = kStepsPerElement * elements + kExtraSteps;
    while ((m_count[0] >= 0 || m_count[1] >= 0 || m_count[2] >= 0 || m_count[3] >= 0) &&
           layer < maxSteps)
    {
        AdvanceCorners();
        // The diagonal of a full cap depends on the corner heights, so it has to be set before
        // EmitTableTriangles reads the table entry for this step.
        if (IsFullCap(m_case))
        {
            float h[4];
            for (int k = 0; k < 4; ++k)
                h[k] = HasCurrent(k) ? Current(k).m_height : qvvDexelCaseTable::kMissingHeight;
            m_table.SetFlatQuadDiagonal(h[0], h[1], h[2], h[3]);
        }
        m_stepParity = !m_stepParity;
        if (layer < kMergedLayers)
            HandleFlatCap(layer);
        else
            EmitTableTriangles();
        ++layer;
    }
    // A strip this block does not reach is not continued by it: flushing it
    // keeps a later block of the column from stretching it over a hole.
    for (int i = layer; i < kMergedLayers; ++i)
        if (m_stripFlags[i] == 1)
            Flush(m_stripFlags[i], m_strips[i]);
}

void qvvMarchingSegmentsSweep::AdvanceCorners()
{
    // The state before the step becomes the upper plane and the start of
    // the lower one.
    m_case = static_cast<uint8_t>((m_case & 0x0F) * 0x11);
    // All corners step down on trial; those found blocked are put back below.
    for (int k = 0; k < 4; ++k)
        --m_count[k];

    bool blocked[4] = {false, false, false, false};
    for (int k = 0; k < 4; ++k)
    {
        if (m_count[k] < 0)
            continue;
        const bool odd = (m_count[k] & 1) != 0;
        const float height = Current(k).m_height;
        for (int o = 0; o < 4 && !blocked[k]; ++o)
        {
            if (o == k || m_count[o] < 1)
                continue;
            // A corner waits while another nail with elements left has its next one above this
            // height, or while its own index parity does not suit the step. Beside a nail with
            // heights 10, 8, 5 and 0, a nail with heights 3 and 0 waits two steps, for 8 and then
            // 5, and enters together with 5.
            if (odd != m_stepParity || Below(o).m_height > height)
                blocked[k] = true;
        }
    }
    // When all four are blocked, the lowered counts stay as they are and no case bit flips, so the
    // sweep still moves down instead of standing still.
    if (blocked[0] && blocked[1] && blocked[2] && blocked[3])
        return;
    for (int k = 0; k < 4; ++k)
    {
        if (blocked[k])
            ++m_count[k];
        else if (m_count[k] >= 0)
            m_case = static_cast<uint8_t>(m_case ^ (1u << k));
    }
}

bool qvvMarchingSegmentsSweep::HasCurrent(int k) const
{
    // The upper bound matters for a corner still waiting above its nail: its count equals the
    // size, which is no valid index. Current does not check this itself.
    return m_nails[k] != nullptr && m_count[k] >= 0 &&
           static_cast<size_t>(m_count[k]) < m_nails[k]->size();
}

const qvvSurfaceElement& qvvMarchingSegmentsSweep::Current(int k) const
{
    return (*m_nails[k])[static_cast<size_t>(m_count[k])];
}

bool qvvMarchingSegmentsSweep::HasBelow(int k) const
{
    // A count equal to the size is allowed here, unlike in HasCurrent, because the element below
    // is then the top one of the nail.
    return m_nails[k] != nullptr && m_count[k] >= 1 &&
           static_cast<size_t>(m_count[k]) <= m_nails[k]->size();
}

const qvvSurfaceElement& qvvMarchingSegmentsSweep::Below(int k) const
{
    return (*m_nails[k])[static_cast<size_t>(m_count[k] - 1)];
}

void qvvMarchingSegmentsSweep::MakeCornerVertex(int k, const qvvSurfaceElement& element,
                                                Vertex& vertex) const
{
    vertex.m_data = element.m_data;
    // Place moves a corner on an outermost nail out to the stock's face; the height comes from the
    // element unchanged.
    vertex.x = m_facesX.Place(kCornerDx[k] != 0 ? m_xNext : m_x);
    vertex.y = m_facesY.Place(kCornerDy[k] != 0 ? m_yNext : m_y);
    vertex.z = element.m_height;
}

bool qvvMarchingSegmentsSweep::IsFlatBlock() const
{
    // Each corner needs a current element before the comparison, since Current indexes the nail
    // unchecked.
    for (int k = 0; k < 4; ++k)
        if (!HasCurrent(k))
            return false;
    Vertex first;
    MakeCornerVertex(0, Current(0), first);
    for (int k = 1; k < 4; ++k)
    {
        Vertex other;
        MakeCornerVertex(k, Current(k), other);
        if (!EqualVertexData(first, other) || other.z != first.z)
            return false;
    }
    return true;
}

bool qvvMarchingSegmentsSweep::EdgeVertex(int edge, Vertex& vertex) const
{
    // A vertical edge takes the current element of its own corner, so edge 9 gives the vertex at
    // corner 1.
    if (edge >= kFirstVerticalEdge)
    {
        const int k = edge - kFirstVerticalEdge;
        if (!HasCurrent(k))
            return false;
        MakeCornerVertex(k, Current(k), vertex);
        return true;
    }
    // Upper-plane edges and the end mark give no vertex, which makes EmitTableTriangles drop the
    // triangle.
    if (edge >= kFirstUpperEdge || edge < 0)
        return false;
    const int a = kLowerEdgeCorners[edge][0];
    const int b = kLowerEdgeCorners[edge][1];
    const bool hasA = HasBelow(a);
    const bool hasB = HasBelow(b);
    if (!hasA && !hasB)
        return false;
    // The higher of the two elements below wins, and a lone one wins by default. On edge 1,
    // heights 4 at corner 1 and 6 at corner 2 give the vertex at corner 2 with height 6.
    const int k = (hasA && (!hasB || Below(a).m_height >= Below(b).m_height)) ? a : b;
    MakeCornerVertex(k, Below(k), vertex);
    return true;
}

void qvvMarchingSegmentsSweep::EmitTableTriangles()
{
    const int32_t* entry = m_table.GetEntry(m_case);
    for (int t = 0; t < qvvDexelCaseTable::kMaxTriangles; ++t)
    {
        const int32_t* edges = entry + 3 * t;
        // Triangles are packed from the front of the entry, so the first end mark finishes it.
        if (edges[0] == qvvDexelCaseTable::kNoEdge)
            break;
        Vertex v[3];
        if (!EdgeVertex(edges[0], v[0]) || !EdgeVertex(edges[1], v[1]) ||
            !EdgeVertex(edges[2], v[2]))
            continue;
        const bool wall = (v[0].x == 0.0f && v[1].x == 0.0f && v[2].x == 0.0f) ||
                          (v[0].y == 0.0f && v[1].y == 0.0f && v[2].y == 0.0f) ||
                          (v[0].y == m_wallY && v[1].y == m_wallY && v[2].y == m_wallY) ||
                          (v[0].x == m_wallX && v[1].x == m_wallX && v[2].x == m_wallX);
        // Only the local vertex copies get the wall value; the elements of the nails keep theirs.
        if (wall)
            for (Vertex& corner : v)
                corner.m_data.m_value = kWallValue;
        m_sink->AddSweepTriangle(v[0], v[1], v[2]);
    }
}

void qvvMarchingSegmentsSweep::HandleFlatCap(int layer)
{
    int32_t& flag = m_stripFlags[layer];
    Slot& strip = m_strips[layer];
    if (IsFullCap(m_case) && IsFlatBlock())
    {
        Vertex quad[4];
        for (int k = 0; k < 4; ++k)
            MakeCornerVertex(k, Current(k), quad[k]);
        // The first cap of a strip is only stored. Its triangles come out when the strip or the
        // area it joins is flushed.
        if (flag == 0)
        {
            for (int k = 0; k < 4; ++k)
                strip.m_corners[k] = quad[k];
            strip.m_case = m_case;
            flag = 1;
            return;
        }
        // The block adjoins the strip (every block either continues or
        // flushes each strip), so the same cap data continues it.
        if (strip.m_case == m_case && EqualVertexData(strip.m_corners[0], quad[0]) &&
            strip.m_corners[0].z == quad[0].z)
        {
            // Only the two corners on the far row move. A strip over rows 0 to 3 thus remains one
            // quad with two triangles in place of six.
            strip.m_corners[2] = quad[2];
            strip.m_corners[3] = quad[3];
            return;
        }
    }
    // The block breaks the strip, so the strip goes out first and the block's own triangles follow
    // from the table. Even a full cap that differs is emitted at once here; a new strip can start
    // with the next block.
    if (flag == 1)
        Flush(flag, strip);
    EmitTableTriangles();
}

void qvvMarchingSegmentsSweep::Flush(int32_t& flag, const Slot& slot)
{
    const Vertex* q = slot.m_corners;
    // Both branches split the quad along corners 1 and 3, but with opposite winding, so that the
    // two cap cases face opposite ways.
    if (slot.m_case == qvvDexelCaseTable::kFlatBottomCase)
    {
        m_sink->AddSweepTriangle(q[0], q[1], q[3]);
        m_sink->AddSweepTriangle(q[1], q[2], q[3]);
    }
    else
    {
        m_sink->AddSweepTriangle(q[0], q[3], q[1]);
        m_sink->AddSweepTriangle(q[1], q[3], q[2]);
    }
    // Clearing the caller's flag frees the slot; without it the same quad would be sent again.
    flag = 0;
}

void qvvMarchingSegmentsSweep::SettleAreas()
{
    for (int i = 0; i < kMergedLayers; ++i)
    {
        Slot& area = m_areas[i];
        Slot& strip = m_strips[i];
        if (m_areaFlags[i] == 1)
        {
            const Vertex* a = area.m_corners;
            const Vertex* s = strip.m_corners;
            // The area's edge at the next column must match the strip's near edge at both ends. An
            // area over rows 2 to 5 takes a strip over rows 2 to 5, but not one over rows 2 to 6.
            // One corner's data is enough, as a strip carries equal data throughout.
            if (m_stripFlags[i] == 1 && area.m_case == strip.m_case && SamePlace(a[1], s[0]) &&
                SamePlace(a[2], s[3]) && EqualVertexData(a[1], s[0]))
            {
                // Moving the two far corners widens the area by one column, and the strip is used
                // up by it.
                area.m_corners[1] = s[1];
                area.m_corners[2] = s[2];
                m_stripFlags[i] = 0;
            }
            else
                Flush(m_areaFlags[i], area);
        }
        // This also holds right after the flush above, so a strip that could not join the old area
        // starts the next one in the same slot.
        if (m_areaFlags[i] == 0 && m_stripFlags[i] == 1)
        {
            area = strip;
            m_areaFlags[i] = 1;
            m_stripFlags[i] = 0;
        }
    }
}

} // namespace Verifier
