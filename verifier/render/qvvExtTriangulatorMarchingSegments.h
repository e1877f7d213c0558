#pragma once

#include "verifier/render/qvvExtTriangulatorContainerMeshBuilder.h"
#include "verifier/render/qvvExtTriangulatorLightMeshBuilder.h"
#include "verifier/render/qvvMarchingSegmentsSweep.h"
#include "verifier/render/qvvTriangulator.h"

#include <cstdint>

namespace Verifier
{

class qvvExtFieldWorkpiece;

// The triangulator of the one-view extended field: the marching-segments
// sweep over blocks of 2 x 2 nails into a container mesh (field space) or
// into the light builder's drawable result (mapped by origin and scale at
// the builder's Finish). Side walls at the field border get value -1.
class qvvExtTriangulatorMarchingSegments : public qvvTriangulator, private qvvMarchingSegmentsSink
{
public:
    qvvExtTriangulatorMarchingSegments();
    ~qvvExtTriangulatorMarchingSegments() override;

    misc::qvAutoPointer<qvvVertexDataMesh>& BuildMesh(misc::qvAutoPointer<qvvVertexDataMesh>& mesh,
                                                      qvvWorkpiece& workpiece) override;
    misc::qvAutoPointer<qvvVertexDataMesh>&
    BuildMeshOfPatch(misc::qvAutoPointer<qvvVertexDataMesh>& mesh, qvvWorkpiece& workpiece,
                     int32_t x0, int32_t x1, int32_t y0, int32_t y1) override;
    const qvvTriangulationResult* WriteSurface(qvvBinarySTLWriter* writer, qvvWorkpiece& workpiece,
                                               const float origin[3],
                                               const float scale[3]) override;
    const qvvTriangulationResult* TriangulatePatch(qvvBinarySTLWriter* writer,
                                                   qvvWorkpiece& workpiece, const float origin[3],
                                                   const float scale[3], int32_t x0, int32_t x1,
                                                   int32_t y0, int32_t y1) override;

    const qvvExtTriangulatorLightMeshBuilder& GetLightBuilder() const { return m_lightBuilder; }
    const qvvExtTriangulatorContainerMeshBuilder& GetContainerBuilder() const
    {
        return m_containerBuilder;
    }

private:
    void AddSweepTriangle(const Vertex& a, const Vertex& b, const Vertex& c) override;

    // The whole grid (-1 to the cell counts) unless a range is given.
    void SetWholeRange();
    void SetRange(int32_t x0, int32_t x1, int32_t y0, int32_t y1);
    void UseWorkpiece(qvvWorkpiece& workpiece);
    void UseLightBuilder(qvvBinarySTLWriter* writer, const float origin[3], const float scale[3]);
    // Colour schemes, Begin, the sweep, Finish.
    void Triangulate();

    qvvMarchingSegmentsSweep m_sweep;
    qvvExtTriangulatorMeshBuilder* m_activeBuilder;
    qvvExtTriangulatorLightMeshBuilder m_lightBuilder;
    qvvExtTriangulatorContainerMeshBuilder m_containerBuilder;
    qvvExtFieldWorkpiece* m_workpiece;
    float m_xMin;
    float m_xMax;
    float m_yMin;
    float m_yMax;
};

} // namespace Verifier
