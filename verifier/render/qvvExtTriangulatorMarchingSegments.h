#pragma once

#include "verifier/render/qvvExtFieldTriangulator.h"
#include "verifier/render/qvvMarchingSegmentsSweep.h"

namespace Verifier
{

// The triangulator of the one-view extended field: the marching-segments
// sweep over blocks of 2 x 2 nails into a container mesh (field space) or
// into the light builder's drawable result (mapped by origin and scale at
// the builder's Finish). Side walls at the field border get value -1.
class qvvExtTriangulatorMarchingSegments : public qvvExtFieldTriangulator,
                                           private qvvMarchingSegmentsSink
{
public:
    qvvExtTriangulatorMarchingSegments();
    ~qvvExtTriangulatorMarchingSegments() override;

private:
    void AddSweepTriangle(const Vertex& a, const Vertex& b, const Vertex& c) override;
    void Walk() override;

    qvvMarchingSegmentsSweep m_sweep;
};

} // namespace Verifier
