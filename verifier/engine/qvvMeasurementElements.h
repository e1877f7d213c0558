#pragma once

#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/geometry/qvvVertexData.h"

namespace Verifier
{

// An element drawn in the scene with a label: the label sits `m_size`
// pixels away along the direction as the screen shows it.
class qvv3DElement
{
public:
    virtual ~qvv3DElement() = default;

    cadcam::qvTPoint3d<float> m_direction{0.0f, 0.0f, 1.0f};
    float m_size = 0.0f;
};

// A picked stock point with the deviation the pick gave.
class qvvMeasurementPoint : public qvv3DElement
{
public:
    cadcam::qvTPoint3d<float> m_position{0.0f, 0.0f, 0.0f};
    float m_deviation = 0.0f;
    qvvVertexData m_vertexData;
};

// The distance between two picked stock points.
class qvvMeasurementDistance : public qvv3DElement
{
public:
    cadcam::qvTPoint3d<float> m_first{0.0f, 0.0f, 0.0f};
    cadcam::qvTPoint3d<float> m_second{0.0f, 0.0f, 0.0f};
    float m_firstDeviation = 0.0f;
    float m_secondDeviation = 0.0f;
    qvvVertexData m_firstVertexData;
    qvvVertexData m_secondVertexData;
};

} // namespace Verifier
