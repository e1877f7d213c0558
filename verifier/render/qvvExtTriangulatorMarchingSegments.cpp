/*
 * Runs the marching-segments sweep over the triangulator's range and passes each triangle it
 * reports on to the mesh builder.
 */
#include "verifier/render/qvvExtTriangulatorMarchingSegments.h"

#include "verifier/workpiece/qvvExtFieldWorkpiece.h"

namespace Verifier
{

qvvExtTriangulatorMarchingSegments::qvvExtTriangulatorMarchingSegments() = default;

qvvExtTriangulatorMarchingSegments::~qvvExtTriangulatorMarchingSegments() = default;

void qvvExtTriangulatorMarchingSegments::Walk()
{
    // The last two arguments come from the whole field, not from the range: 10 nails along x give
    // 9.
    m_sweep.Run(*m_workpiece, m_range[0], m_range[1], m_range[2], m_range[3],
                m_workpiece->GetNailCountX() - 1.0f, m_workpiece->GetNailCountY() - 1.0f, *this);
}

void qvvExtTriangulatorMarchingSegments::AddSweepTriangle(const Vertex& a, const Vertex& b,
                                                          const Vertex& c)
{
    m_builder->AddTriangle(a, b, c);
}

} // namespace Verifier
