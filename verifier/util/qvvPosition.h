#pragma once

#include "foundation/geometry/qvTPoint3d.h"

namespace Verifier
{

// A tool position as tip point and tool axis. The axis keeps its length; only
// x and y components that are rounding noise are dropped, and an axis left
// with nothing points along +z.
class qvvPosition
{
public:
    qvvPosition() : m_axis(0, 0, 1) {}
    qvvPosition(const cadcam::qvTPoint3d<float>& point, const cadcam::qvTPoint3d<float>& axis);
    virtual ~qvvPosition() = default;

    cadcam::qvTPoint3d<float> m_point;
    cadcam::qvTPoint3d<float> m_axis;
};

} // namespace Verifier
