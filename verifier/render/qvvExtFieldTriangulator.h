#pragma once

#include "verifier/render/qvvExtTriangulatorContainerMeshBuilder.h"
#include "verifier/render/qvvExtTriangulatorLightMeshBuilder.h"
#include "verifier/workpiece/qvvTriangulator.h"

#include <cstdint>

namespace Verifier
{

class qvvExtFieldWorkpiece;

// What the triangulators of the extended dexel field share: each call binds
// the workpiece, takes the whole grid or the clamped cell range, picks the
// container builder (a mesh in field space) or the light builder (drawable
// triangles, and an STL writer when one is given), then walks the range
// once between the builder's Begin and Finish.
class qvvExtFieldTriangulator : public qvvTriangulator
{
public:
    ~qvvExtFieldTriangulator() override;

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
    // x0, x1, y0, y1 of the last run.
    const float* GetRange() const { return m_range; }

protected:
    qvvExtFieldTriangulator();

    // Checks what else the run needs of the workpiece before it is bound;
    // throwing here leaves the binding as it was.
    virtual void CheckWorkpiece(qvvExtFieldWorkpiece& workpiece);
    // The light builder maps each vertex by scale and origin at its Finish,
    // and so does the writer.
    virtual void UseLightBuilder(qvvBinarySTLWriter* writer, const float origin[3],
                                 const float scale[3]);
    virtual void UseContainerBuilder();
    // The cells of m_range into m_builder, between its Begin and Finish.
    virtual void Walk() = 0;

    qvvExtFieldWorkpiece* m_workpiece;
    qvvExtTriangulatorMeshBuilder* m_builder;
    float m_range[4];

private:
    void UseWorkpiece(qvvWorkpiece& workpiece);
    // The whole grid (-1 to the nail counts) unless a range is given.
    void SetWholeRange();
    void SetRange(int32_t x0, int32_t x1, int32_t y0, int32_t y1);
    void Run();

    qvvExtTriangulatorLightMeshBuilder m_lightBuilder;
    qvvExtTriangulatorContainerMeshBuilder m_containerBuilder;
};

} // namespace Verifier
