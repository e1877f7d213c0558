/*
 * Writes a turning profile as a triangulated surface of revolution to a binary STL file. Each grid
 * cell yields boundary edges; an edge becomes one segment, or two when the lines at its ends meet
 * in a corner. Every segment is ordered by its normal, clipped at the axis and swept through a
 * table of angle samples, and the strip writer joins neighbouring samples into triangles. The
 * table is built with the converter, so the step count and the debug flag take effect at
 * construction. The turning axis must be set before the first point is mapped.
 */
#include "verifier/workpiece/qvvRotationalFieldSTLConverter.h"

#include "foundation/misc/qvException.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/workpiece/qvvDexelField.h"
#include "verifier/workpiece/qvvHealDexelField2d.h"
#include "verifier/workpiece/qvvIntersectLines2d.h"

#include <cmath>

namespace Verifier
{
namespace
{

constexpr double kFullTurn = 6.283185307179586;
constexpr double kHalfTurn = 3.141592653589793;
// Shorter segments write nothing.
constexpr float kMinimumSquaredSegmentLength = 1e-12f;

const char* const kInvalidAxisText =
    "Invalid rotary axis in qvvRotationalFieldSTLConverter::SaveSTL";

bool IsKnownAxis(int32_t axis)
{
    return axis >= 0 && axis <= 2;
}

// Which side of the segment start -> end the start's normal points to.
float NormalSide(const qvvCellBoundaryPoint& start, const qvvCellBoundaryPoint& end)
{
    return start.m_nX * (end.m_y - start.m_y) - start.m_nY * (end.m_x - start.m_x);
}

} // namespace

qvvSTLQuadStripWriter::qvvSTLQuadStripWriter(const std::string& path)
    : qvvBinarySTLWriter(path), m_index(0), m_hasPrevious(false)
{
}

// Points arrive in pairs, one pair per angle sample, and the second of a pair completes it. The
// first pair only primes the strip; each later one adds two triangles, so n pairs give 2 * (n -
// 1). Both triangles run through their shared edge in opposite directions, which gives them the
// same winding.
void qvvSTLQuadStripWriter::AddPoint(const cadcam::qvTPoint3d<float>& point)
{
    m_current[m_index] = point;
    if (m_index == 1)
    {
        if (m_hasPrevious)
        {
            AddTriangle(m_previous[0], m_previous[1], m_current[0]);
            AddTriangle(m_previous[1], m_current[1], m_current[0]);
        }
        m_previous[0] = m_current[0];
        m_previous[1] = m_current[1];
        m_hasPrevious = true;
    }
    m_index = 1 - m_index;
}

// Needed before each new segment: otherwise its first pair would be joined to the last pair of the
// segment before it.
void qvvSTLQuadStripWriter::ResetStrip()
{
    m_index = 0;
    m_hasPrevious = false;
}

void qvvRotationalFieldSTLConverter::SaveSTL(qvvDexelField2d& field, int32_t turningAxis,
                                             const std::string& fileName, float cornerThreshold,
                                             int32_t steps)
{
    // Checked before the file exists, so a refused call leaves no file.
    if (!IsKnownAxis(turningAxis))
        throw misc::qvException(0, kInvalidAxisText, nullptr);
    // Works on the caller's field, not on a copy, and has to come before the extraction reads the
    // dexels.
    HealDexelField2d(field);
    // The destructor closes the file when the conversion throws.
    qvvSTLQuadStripWriter writer(fileName);
    qvvRotationalFieldSTLConverter converter(field, writer, cornerThreshold, steps);
    converter.ConvertCells(turningAxis);
    writer.Close();
}

qvvRotationalFieldSTLConverter::qvvRotationalFieldSTLConverter(qvvDexelField2d& field,
                                                               qvvSTLQuadStripWriter& writer,
                                                               float cornerThreshold, int32_t steps)
    : m_field(&field), m_writer(&writer), m_turningAxis(0), m_cornerThreshold(cornerThreshold),
      m_extractor(&field.GetFieldX(), &field.GetFieldY(), nullptr, cornerThreshold)
{
    BuildAngleSamples(steps);
}

// Each sample holds the cosine and the negated sine of one angle. A positive step count gives
// steps + 1 samples: 4 steps over a full turn give 0, 90, 180 and 270 degrees and then the first
// again. With a count of zero or less a single sample remains, which makes no triangle.
void qvvRotationalFieldSTLConverter::BuildAngleSamples(int32_t steps)
{
    m_samples.clear();
    const bool half = qvvEngineDebug::GetInstance()->RotationalDebugView;
    const double range = half ? kHalfTurn : kFullTurn;
    const float step = static_cast<float>(range / steps);
    float theta = 0.0f;
    for (int32_t k = 0; k < steps; ++k)
    {
        const double angle = theta;
        m_samples.emplace_back(static_cast<float>(std::cos(angle)),
                               static_cast<float>(-std::sin(angle)));
        theta = theta + step;
    }
    if (!half && !m_samples.empty())
    {
        // The last sample of a full turn would miss the first by rounding
        // (sin 2pi is not 0 in floating point) and leave a seam open in the
        // file; it is the first one.
        m_samples.push_back(m_samples.front());
        return;
    }
    // A half turn stays open, so its last sample is taken from the exact range and not from theta,
    // which has gathered rounding from the repeated additions.
    m_samples.emplace_back(static_cast<float>(std::cos(range)),
                           static_cast<float>(-std::sin(range)));
}

void qvvRotationalFieldSTLConverter::ConvertCells(int32_t turningAxis)
{
    // Map treats every value other than 0 and 1 as axis 2, so an unknown axis has to be refused
    // here.
    if (!IsKnownAxis(turningAxis))
        throw misc::qvException(0, kInvalidAxisText, nullptr);
    m_turningAxis = turningAxis;
    const qvvDexelField1d& fieldX = m_field->GetFieldX();
    const qvvDexelField1d& fieldY = m_field->GetFieldY();
    Extractor::PointDeque& points = m_extractor.GetPoints();
    qvvCellBoundaryPoint p;
    qvvCellBoundaryPoint q;
    // Both indices start at -1 to include the cells before the first dexel: 3 by 2 dexels give 4 *
    // 3 = 12 cells. The edges of a cell are drained before the next cell fills the same deque.
    for (int32_t i = -1; i < fieldX.GetCount(); ++i)
        for (int32_t j = -1; j < fieldY.GetCount(); ++j)
        {
            m_extractor.ExtractCellEdges(fieldX, fieldY, i, j, points);
            while (Extractor::PopEdge(points, p, q))
                EmitEdge(p, q);
        }
}

void qvvRotationalFieldSTLConverter::EmitEdge(const qvvCellBoundaryPoint& p,
                                              const qvvCellBoundaryPoint& q)
{
    cadcam::qvTPoint2d<float> corner;
    bool meet = false;
    bool inside = false;
    IntersectLines2d(p, q, corner, meet, inside, m_cornerThreshold, m_extractor.GetCellDiagonal());
    if (!meet)
    {
        EmitSegment(p, q);
        return;
    }
    qvvCellBoundaryPoint pCorner;
    qvvCellBoundaryPoint qCorner;
    MakeCornerPoints(p, q, corner, inside, pCorner, qCorner);
    EmitCornerSegments(p, pCorner, q, qCorner);
}

void qvvRotationalFieldSTLConverter::EmitCornerSegments(const qvvCellBoundaryPoint& p,
                                                        const qvvCellBoundaryPoint& pCorner,
                                                        const qvvCellBoundaryPoint& q,
                                                        const qvvCellBoundaryPoint& qCorner)
{
    // The order passed on selects whose normal EmitSegment judges by: the corner point's when the
    // side is negative, otherwise that of p. The final direction is settled there, not here.
    if (NormalSide(p, pCorner) < 0.0f)
        EmitSegment(pCorner, p);
    else
        EmitSegment(p, pCorner);
    if (NormalSide(q, qCorner) < 0.0f)
        EmitSegment(qCorner, q);
    else
        EmitSegment(q, qCorner);
}

void qvvRotationalFieldSTLConverter::EmitSegment(qvvCellBoundaryPoint start,
                                                 qvvCellBoundaryPoint end)
{
    // Puts the start's normal to the left of the direction of travel: for (0, 1) to (2, 1) with
    // normal (0, 1) the side is -2 and the order stays. SweepSegment relies on this order for
    // facets that face the way the normal points.
    if (NormalSide(start, end) > 0.0f)
        std::swap(start, end);
    SweepSegment(start, end);
}

void qvvRotationalFieldSTLConverter::SweepSegment(qvvCellBoundaryPoint start,
                                                  qvvCellBoundaryPoint end)
{
    if (!ClipSegmentEndAtAxis(start, end) || !ClipSegmentEndAtAxis(end, start))
        return;
    // m_x runs along the turning axis and m_y is the radius. The limit applies to the squared
    // length, so segments up to 1e-6 long are dropped.
    const float da = end.m_x - start.m_x;
    const float dr = end.m_y - start.m_y;
    if (da * da + dr * dr <= kMinimumSquaredSegmentLength)
        return;
    m_writer->ResetStrip();
    for (const std::pair<float, float>& sample : m_samples)
    {
        // Start before end at every sample; swapping the two calls would turn all facets inside
        // out. A radius of 2 at a quarter turn lands at about u = 0, v = -2.
        m_writer->AddPoint(Map(start.m_x, start.m_y * sample.first, start.m_y * sample.second));
        m_writer->AddPoint(Map(end.m_x, end.m_y * sample.first, end.m_y * sample.second));
    }
}

// The three cases are cyclic rotations of (axial, u, v), never mirror images, so the winding
// chosen for a segment holds for every axis.
cadcam::qvTPoint3d<float> qvvRotationalFieldSTLConverter::Map(float axial, float u, float v) const
{
    switch (m_turningAxis)
    {
    case 0:
        return cadcam::qvTPoint3d<float>(axial, u, v);
    case 1:
        return cadcam::qvTPoint3d<float>(v, axial, u);
    default:
        return cadcam::qvTPoint3d<float>(u, v, axial);
    }
}

} // namespace Verifier
