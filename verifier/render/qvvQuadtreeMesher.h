#pragma once

#include "verifier/util/qvvColor.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Verifier
{

// One point of a block's vertex grid, in grid units: x the column, y the
// row, z the height over the x step, so that x and z share a unit.
struct qvvGridVertex
{
    float m_position[3] = {0.0f, 0.0f, 0.0f};
    float m_normal[3] = {0.0f, 0.0f, 0.0f};
    qvvColor m_color;
    // Not read by the mesher.
    uint32_t m_reserved[2] = {0, 0};
};
static_assert(sizeof(qvvGridVertex) == 36, "a grid vertex is 36 bytes");

// The vertices of columns x0..x1 and rows y0..y1 (both ends included),
// column-major: vertex (i, j) is element (i - x0) * ny + (j - y0).
class qvvVertexGrid
{
public:
    // Zeroed vertices of the default colour. A grid whose byte size does not
    // fit in 32 bits is refused with std::bad_alloc.
    qvvVertexGrid(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

    qvvGridVertex& At(int32_t i, int32_t j) { return m_vertices[Index(i, j)]; }
    const qvvGridVertex& At(int32_t i, int32_t j) const { return m_vertices[Index(i, j)]; }

    int32_t m_x0;
    int32_t m_x1;
    int32_t m_y0;
    int32_t m_y1;
    int32_t m_nx;
    int32_t m_ny;
    std::vector<qvvGridVertex> m_vertices;

private:
    size_t Index(int32_t i, int32_t j) const
    {
        return static_cast<size_t>(i - m_x0) * static_cast<size_t>(m_ny) +
               static_cast<size_t>(j - m_y0);
    }
};

// Draws a vertex grid in immediate mode: regions that are one colour and
// bend less than 2.5 degrees collapse into triangle fans found by a
// quadtree, every other cell becomes two triangles. Optional edge lines
// mark the rims of steep walls.
class qvvQuadtreeMesher
{
public:
    struct Rect
    {
        int32_t x0;
        int32_t x1;
        int32_t y0;
        int32_t y1;
        bool operator==(const Rect& other) const
        {
            return x0 == other.x0 && x1 == other.x1 && y0 == other.y0 && y1 == other.y1;
        }
    };
    struct Segment
    {
        float a[3];
        float b[3];
    };

    qvvQuadtreeMesher(const qvvVertexGrid& grid, bool drawEdges, bool drawNormals,
                      const qvvColor& edgeColour);

    // The side of the quadtree's root square: the grid's larger cell extent
    // rounded up to a power of two (at least 1).
    static int32_t RootSquareSide(const qvvVertexGrid& grid);

    void Draw();

    // Over the square [a, c] x [b, d]: true when it is flat as a whole;
    // otherwise its flat parts went to the patches and its uneven unit cells
    // to the cells.
    bool Subdivide(int32_t a, int32_t b, int32_t c, int32_t d);
    // Corners in the order (a, b), (c, b), (c, d), (a, d).
    static bool IsFlatCell(const qvvGridVertex* const corners[4]);

    // Each inside a Begin/End the caller opened (a fan, triangles).
    void DrawFlatPatch(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    void DrawCell(const Rect& cell);

    const std::vector<Rect>& GetCells() const { return m_cells; }
    const std::vector<Segment>& GetSegments() const { return m_segments; }

private:
    void DrawQuad(const qvvGridVertex& sw, const qvvGridVertex& se, const qvvGridVertex& ne,
                  const qvvGridVertex& nw);
    void DrawTriangle(const qvvGridVertex& a, const qvvGridVertex& b, const qvvGridVertex& c);
    void DrawVertexNormal(int32_t i, int32_t j) const;
    // The rectangle clamped to the grid; false when an extent is empty.
    bool Clamp(Rect& rect) const;

    const qvvVertexGrid* m_grid;
    std::vector<Rect> m_flatPatches;
    std::vector<Rect> m_cells;
    std::vector<Segment> m_segments;
    bool m_drawEdges;
    bool m_drawNormals;
    qvvColor m_edgeColour;
};

} // namespace Verifier
