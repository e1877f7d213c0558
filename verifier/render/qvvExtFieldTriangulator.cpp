/*
 * Turns a workpiece into a mesh or a stream of triangles, one complete run per public call. Each
 * call binds the workpiece, sets m_range, selects a builder and then lets Run drive the derived
 * class's Walk. The order matters: the range is read from the bound workpiece, and Run uses both
 * pointers unchecked. Workpiece, builder and range are members that stay set after the call, so
 * one object can serve only one run at a time.
 */
#include "verifier/render/qvvExtFieldTriangulator.h"

#include "foundation/misc/qvAutoPointer.h"
#include "verifier/util/qvvBinarySTLWriter.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"

namespace Verifier
{

qvvExtFieldTriangulator::qvvExtFieldTriangulator()
    : m_workpiece(nullptr), m_builder(nullptr), m_range{0.0f, 0.0f, 0.0f, 0.0f}
{
}

qvvExtFieldTriangulator::~qvvExtFieldTriangulator() = default;

// The base class accepts any field workpiece; a derived class overrides this to refuse one by
// throwing.
void qvvExtFieldTriangulator::CheckWorkpiece(qvvExtFieldWorkpiece& workpiece)
{
    (void)workpiece;
}

// A workpiece of another type makes the cast null and throws before m_workpiece changes. The
// pointer kept is not owned.
void qvvExtFieldTriangulator::UseWorkpiece(qvvWorkpiece& workpiece)
{
    qvvExtFieldWorkpiece* field = dynamic_cast<qvvExtFieldWorkpiece*>(&workpiece);
    if (field == nullptr)
        misc::ThrowNullPointerAccess();
    CheckWorkpiece(*field);
    m_workpiece = field;
}

// For 100 by 80 nails the range becomes -1, 100, -1, 80. It starts one cell before the first nail.
void qvvExtFieldTriangulator::SetWholeRange()
{
    m_range[0] = static_cast<float>(kFirstCell);
    m_range[1] = m_workpiece->GetNailCountX();
    m_range[2] = static_cast<float>(kFirstCell);
    m_range[3] = m_workpiece->GetNailCountY();
}

void qvvExtFieldTriangulator::SetRange(int32_t x0, int32_t x1, int32_t y0, int32_t y1)
{
    ClampCellRange(x0, x1, y0, y1, static_cast<int32_t>(m_workpiece->GetNailCountX()),
                   static_cast<int32_t>(m_workpiece->GetNailCountY()));
    m_range[0] = static_cast<float>(x0);
    m_range[1] = static_cast<float>(x1);
    m_range[2] = static_cast<float>(y0);
    m_range[3] = static_cast<float>(y1);
}

// A null writer is allowed and leaves only the builder's triangles. Origin comes before scale here
// but after it in SetScaleAndOffset; both are float pointers, so the compiler would not notice a
// swap.
void qvvExtFieldTriangulator::UseLightBuilder(qvvBinarySTLWriter* writer, const float origin[3],
                                              const float scale[3])
{
    m_builder = &m_lightBuilder;
    m_lightBuilder.SetWriter(writer);
    m_lightBuilder.SetScale(scale);
    m_lightBuilder.SetOffset(origin);
    if (writer != nullptr)
        writer->SetScaleAndOffset(scale, origin);
}

void qvvExtFieldTriangulator::UseContainerBuilder()
{
    m_builder = &m_containerBuilder;
}

// The colour schemes are set before Begin, so they are in place when Walk adds geometry. Finish
// must follow Walk, as it produces the result the callers fetch.
void qvvExtFieldTriangulator::Run()
{
    m_builder->SetColorSchemes(m_workpiece->GetColorSchemes());
    m_builder->Begin();
    Walk();
    m_builder->Finish(GetWorkpieceUnits(*m_workpiece));
}

misc::qvAutoPointer<qvvVertexDataMesh>&
qvvExtFieldTriangulator::BuildMesh(misc::qvAutoPointer<qvvVertexDataMesh>& mesh,
                                   qvvWorkpiece& workpiece)
{
    UseWorkpiece(workpiece);
    SetWholeRange();
    UseContainerBuilder();
    Run();
    // The mesh is available only after Run, because the builder creates it in Finish.
    mesh = m_containerBuilder.GetMesh();
    return mesh;
}

misc::qvAutoPointer<qvvVertexDataMesh>&
qvvExtFieldTriangulator::BuildMeshOfPatch(misc::qvAutoPointer<qvvVertexDataMesh>& mesh,
                                          qvvWorkpiece& workpiece, int32_t x0, int32_t x1,
                                          int32_t y0, int32_t y1)
{
    UseWorkpiece(workpiece);
    SetRange(x0, x1, y0, y1);
    UseContainerBuilder();
    Run();
    mesh = m_containerBuilder.GetMesh();
    return mesh;
}

const qvvTriangulationResult* qvvExtFieldTriangulator::WriteSurface(qvvBinarySTLWriter* writer,
                                                                    qvvWorkpiece& workpiece,
                                                                    const float origin[3],
                                                                    const float scale[3])
{
    UseWorkpiece(workpiece);
    SetWholeRange();
    UseLightBuilder(writer, origin, scale);
    Run();
    // Points into m_lightBuilder, so the caller must not free it or use it after this object is
    // gone.
    return &m_lightBuilder.GetResult();
}

const qvvTriangulationResult*
qvvExtFieldTriangulator::TriangulatePatch(qvvBinarySTLWriter* writer, qvvWorkpiece& workpiece,
                                          const float origin[3], const float scale[3], int32_t x0,
                                          int32_t x1, int32_t y0, int32_t y1)
{
    UseWorkpiece(workpiece);
    SetRange(x0, x1, y0, y1);
    UseLightBuilder(writer, origin, scale);
    Run();
    return &m_lightBuilder.GetResult();
}

} // namespace Verifier
