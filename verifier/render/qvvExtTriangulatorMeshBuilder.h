#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvMeasurable.h"
#include "verifier/workpiece/qvvEngineColorSchemes.h"
#include "verifier/workpiece/qvvWorkpieceHelpers.h"

#include <cstdint>

namespace Verifier
{

// Receives the triangles and quads of a triangulator. A run is
// SetColorSchemes, Begin, any number of AddTriangle / AddQuad /
// MergeLastQuads, then Finish with the workpiece's units.
class qvvExtTriangulatorMeshBuilder
{
public:
    typedef qvvVertexDataPoint Vertex;
    typedef measures::qvUnitsFactory::Units Units;

    qvvExtTriangulatorMeshBuilder() : m_colorSchemes(), m_newStrip(1) {}
    virtual ~qvvExtTriangulatorMeshBuilder() = default;

    virtual void Begin() = 0;
    virtual void Finish(Units units) { (void)units; }
    virtual void AddTriangle(const Vertex& a, const Vertex& b, const Vertex& c) = 0;
    // Quads of a strip continue each other: p0 and p1 lie on the previous
    // quad's p3 and p2. split13 splits along p1-p3.
    virtual void AddQuad(const Vertex& p0, const Vertex& p1, const Vertex& p2, const Vertex& p3,
                         bool split13) = 0;
    virtual void MergeLastQuads() = 0;

    // The next quad starts a new strip.
    void StartStrip() { m_newStrip = 1; }
    void SetColorSchemes(const misc::qvAutoPointer<qvvEngineColorSchemes>& colorSchemes)
    {
        m_colorSchemes = colorSchemes;
    }
    misc::qvAutoPointer<qvvEngineColorSchemes> GetColorSchemes() const { return m_colorSchemes; }

    bool IsNewStrip() const { return m_newStrip != 0; }

protected:
    misc::qvAutoPointer<qvvEngineColorSchemes> m_colorSchemes;
    uint8_t m_newStrip;
};

} // namespace Verifier
