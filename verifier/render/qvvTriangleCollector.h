#pragma once

#include "verifier/collision/kblCubeTopology.h"
#include "verifier/collision/kblCycle.h"
#include "verifier/collision/kblCycleCollection.h"
#include "verifier/collision/kblEdgeVertex.h"
#include "verifier/collision/kblRefCounted.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Verifier
{

// Turns the surface cycles of the render cells into triangles. Facets that
// meet at sharp features (feature vertices, kind 99) get their own normals,
// and the sharp edges are recorded as lines. One collector per worker.
class qvvTriangleCollector
{
public:
    typedef Korbel::EdgeVertex Vertex;
    typedef Korbel::Vector<float, 3> Vector;

    struct Triangle
    {
        Vertex m_corners[3];
    };
    struct Line
    {
        float m_points[2][3];
    };

    // The record slot that carries a vertex's group id into exports.
    static constexpr int kGroupIdSlot = 2;
    static constexpr size_t kInitialCapacity = 4096;
    static constexpr uint8_t kDefaultCornerAlpha = 150;

    // sharpFeatures: the cycles get feature vertices before they are
    // triangulated (the workers pass true); verboseTopology goes to the
    // collector's cube topology.
    qvvTriangleCollector(bool sharpFeatures, bool verboseTopology);
    qvvTriangleCollector(const qvvTriangleCollector& other) = default;
    qvvTriangleCollector& operator=(const qvvTriangleCollector& other) = default;
    ~qvvTriangleCollector() = default;

    // Empties triangles, lines and pending cycles and forgets the state of
    // the last immediate-mode draw.
    void Clear();
    // Merges the pending cycles (unless merging is skipped), triangulates
    // each of them and empties the collection. Every reader of the
    // triangles flushes first.
    void Flush();
    // Reverses the cycle when its vertex normals say it runs clockwise.
    void Orient(Korbel::Cycle& cycle) const;
    // Triangles of one oriented cycle, chosen by its number of features.
    void Triangulate(const Korbel::Cycle& cycle);
    // Stores the triangle unless two corners coincide; every corner gets the
    // corner alpha, and with flat all three the face normal.
    void AddTriangle(const Vertex& a, const Vertex& b, const Vertex& c, bool flat);
    // The triangles into the display list being compiled, normals and
    // colours only where they change.
    void DrawImmediate();

    size_t GetTriangleCount() const { return m_triangles.size(); }
    const std::vector<Triangle>& GetTriangles() const { return m_triangles; }
    const std::vector<Line>& GetLines() const { return m_lines; }
    Korbel::CycleCollection& GetCycles() { return m_cycles; }
    const ReferencePtr<Korbel::CubeTopology>& GetTopology() const { return m_topology; }

    bool GetSharpFeatures() const { return m_sharpFeatures; }
    void SetSharpFeatures(bool on) { m_sharpFeatures = on; }
    void SetSkipMerge(uint8_t skip) { m_skipMerge = skip; }
    uint8_t GetCornerAlpha() const { return m_cornerAlpha; }
    void SetCornerAlpha(uint8_t alpha) { m_cornerAlpha = alpha; }

private:
    typedef std::vector<const Vertex*> Ring;

    void AddLine(const Vector& a, const Vector& b);
    void CutEars(const Ring& ring);
    void SplitQuad(const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d);
    void FanFromFeature(const Ring& ring, size_t feature);
    void FanChain(const Ring& ring, size_t from, size_t to);
    void FanAroundCorner(const Ring& ring, const Vector& corner);
    void CornerPolygon(const Ring& ring, const std::vector<size_t>& features, const Vector& corner,
                       const Vector& cornerNormal);
    // The cycle's corner point and normal; the mean of its vertices when the
    // plane fit finds no point inside the cell.
    void CornerPoint(const Korbel::Cycle& cycle, const Ring& ring, Vector& point,
                     Vector& normal) const;

    float m_lastNormal[3];
    std::array<uint8_t, 4> m_lastColor;
    Korbel::CycleCollection m_cycles;
    std::vector<Triangle> m_triangles;
    std::vector<Line> m_lines;
    std::array<uint8_t, 4> m_secondColor;
    ReferencePtr<Korbel::CubeTopology> m_topology;
    bool m_sharpFeatures;
    uint8_t m_skipMerge = 0;
    uint8_t m_cornerAlpha = kDefaultCornerAlpha;
};

} // namespace Verifier
