#include "verifier/render/qvvExtTriangulatorMarchingSegments.h"

#include "foundation/misc/qvAutoPointer.h"
#include "verifier/util/qvvBinarySTLWriter.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"

namespace Verifier
{

namespace
{

qvvExtFieldWorkpiece& AsExtField(qvvWorkpiece& workpiece)
{
    qvvExtFieldWorkpiece* field = dynamic_cast<qvvExtFieldWorkpiece*>(&workpiece);
    if (field == nullptr)
        misc::ThrowNullPointerAccess();
    return *field;
}

} // namespace

qvvExtTriangulatorMarchingSegments::qvvExtTriangulatorMarchingSegments()
    : m_activeBuilder(nullptr), m_workpiece(nullptr), m_xMin(0.0f), m_xMax(0.0f), m_yMin(0.0f),
      m_yMax(0.0f)
{
}

qvvExtTriangulatorMarchingSegments::~qvvExtTriangulatorMarchingSegments() = default;

void qvvExtTriangulatorMarchingSegments::UseWorkpiece(qvvWorkpiece& workpiece)
{
    m_workpiece = &AsExtField(workpiece);
}

void qvvExtTriangulatorMarchingSegments::SetWholeRange()
{
    m_xMin = static_cast<float>(kFirstCell);
    m_xMax = m_workpiece->GetNailCountX();
    m_yMin = static_cast<float>(kFirstCell);
    m_yMax = m_workpiece->GetNailCountY();
}

void qvvExtTriangulatorMarchingSegments::SetRange(int32_t x0, int32_t x1, int32_t y0, int32_t y1)
{
    ClampCellRange(x0, x1, y0, y1, static_cast<int32_t>(m_workpiece->GetNailCountX()),
                   static_cast<int32_t>(m_workpiece->GetNailCountY()));
    m_xMin = static_cast<float>(x0);
    m_xMax = static_cast<float>(x1);
    m_yMin = static_cast<float>(y0);
    m_yMax = static_cast<float>(y1);
}

void qvvExtTriangulatorMarchingSegments::UseLightBuilder(qvvBinarySTLWriter* writer,
                                                         const float origin[3],
                                                         const float scale[3])
{
    m_activeBuilder = &m_lightBuilder;
    m_lightBuilder.SetWriter(writer);
    m_lightBuilder.SetScale(scale);
    m_lightBuilder.SetOffset(origin);
    if (writer != nullptr)
        writer->SetScaleAndOffset(scale, origin);
}

void qvvExtTriangulatorMarchingSegments::Triangulate()
{
    m_activeBuilder->SetColorSchemes(m_workpiece->GetColorSchemes());
    m_activeBuilder->Begin();
    m_sweep.Run(*m_workpiece, m_xMin, m_xMax, m_yMin, m_yMax, m_workpiece->GetNailCountX() - 1.0f,
                m_workpiece->GetNailCountY() - 1.0f, *this);
    m_activeBuilder->Finish(GetWorkpieceUnits(*m_workpiece));
}

void qvvExtTriangulatorMarchingSegments::AddSweepTriangle(const Vertex& a, const Vertex& b,
                                                          const Vertex& c)
{
    m_activeBuilder->AddTriangle(a, b, c);
}

misc::qvAutoPointer<qvvVertexDataMesh>&
qvvExtTriangulatorMarchingSegments::BuildMesh(misc::qvAutoPointer<qvvVertexDataMesh>& mesh,
                                              qvvWorkpiece& workpiece)
{
    UseWorkpiece(workpiece);
    SetWholeRange();
    m_activeBuilder = &m_containerBuilder;
    Triangulate();
    mesh = m_containerBuilder.GetMesh();
    return mesh;
}

misc::qvAutoPointer<qvvVertexDataMesh>&
qvvExtTriangulatorMarchingSegments::BuildMeshOfPatch(misc::qvAutoPointer<qvvVertexDataMesh>& mesh,
                                                     qvvWorkpiece& workpiece, int32_t x0,
                                                     int32_t x1, int32_t y0, int32_t y1)
{
    UseWorkpiece(workpiece);
    SetRange(x0, x1, y0, y1);
    m_activeBuilder = &m_containerBuilder;
    Triangulate();
    mesh = m_containerBuilder.GetMesh();
    return mesh;
}

const qvvTriangulationResult*
qvvExtTriangulatorMarchingSegments::WriteSurface(qvvBinarySTLWriter* writer,
                                                 qvvWorkpiece& workpiece, const float origin[3],
                                                 const float scale[3])
{
    UseWorkpiece(workpiece);
    SetWholeRange();
    UseLightBuilder(writer, origin, scale);
    Triangulate();
    return &m_lightBuilder.GetResult();
}

const qvvTriangulationResult* qvvExtTriangulatorMarchingSegments::TriangulatePatch(
    qvvBinarySTLWriter* writer, qvvWorkpiece& workpiece, const float origin[3],
    const float scale[3], int32_t x0, int32_t x1, int32_t y0, int32_t y1)
{
    UseWorkpiece(workpiece);
    SetRange(x0, x1, y0, y1);
    UseLightBuilder(writer, origin, scale);
    Triangulate();
    return &m_lightBuilder.GetResult();
}

} // namespace Verifier
