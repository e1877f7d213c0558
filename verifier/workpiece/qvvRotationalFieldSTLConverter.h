#pragma once

#include "foundation/geometry/qvTPoint3d.h"
#include "verifier/util/qvvBinarySTLWriter.h"
#include "verifier/workpiece/qvvDexelFieldEdgeExtractor2d.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Verifier
{

class qvvDexelField2d;
class qvvDexelField1d;

// A binary STL writer fed with points in pairs: every pair after the first
// closes a quad with the previous one, written as two triangles.
class qvvSTLQuadStripWriter : public qvvBinarySTLWriter
{
public:
    explicit qvvSTLQuadStripWriter(const std::string& path);

    void AddPoint(const cadcam::qvTPoint3d<float>& point);
    // The next point starts a new strip.
    void ResetStrip();

private:
    cadcam::qvTPoint3d<float> m_current[2];
    int m_index;
    cadcam::qvTPoint3d<float> m_previous[2];
    bool m_hasPrevious;
};

// Writes the surface of revolution of a rotational field (axial position
// against distance from the axis) about a turning axis as binary STL.
class qvvRotationalFieldSTLConverter
{
public:
    typedef std::vector<std::pair<float, float>> AngleSamples;

    // The turning axis is 0 X, 1 Y, 2 Z; any other is refused with
    // "Invalid rotary axis in qvvRotationalFieldSTLConverter::SaveSTL" before
    // the file is created. Neighbouring boundary points whose normals meet at
    // a cosine above the corner threshold are joined straight.
    static void SaveSTL(qvvDexelField2d& field, int32_t turningAxis, const std::string& fileName,
                        float cornerThreshold, int32_t steps);

    qvvRotationalFieldSTLConverter(qvvDexelField2d& field, qvvSTLQuadStripWriter& writer,
                                   float cornerThreshold, int32_t steps);

    const AngleSamples& GetAngleSamples() const { return m_samples; }

private:
    typedef qvvDexelFieldEdgeExtractor2d<const qvvDexelField1d, const qvvDexelField1d> Extractor;

    void BuildAngleSamples(int32_t steps);
    void ConvertCells(int32_t turningAxis);
    void EmitEdge(const qvvCellBoundaryPoint& p, const qvvCellBoundaryPoint& q);
    void EmitCornerSegments(const qvvCellBoundaryPoint& p, const qvvCellBoundaryPoint& pCorner,
                            const qvvCellBoundaryPoint& q, const qvvCellBoundaryPoint& qCorner);
    void EmitSegment(qvvCellBoundaryPoint start, qvvCellBoundaryPoint end);
    void SweepSegment(qvvCellBoundaryPoint start, qvvCellBoundaryPoint end);
    cadcam::qvTPoint3d<float> Map(float axial, float u, float v) const;

    qvvDexelField2d* m_field;
    qvvSTLQuadStripWriter* m_writer;
    AngleSamples m_samples;
    int32_t m_turningAxis;
    float m_cornerThreshold;
    Extractor m_extractor;
};

} // namespace Verifier
