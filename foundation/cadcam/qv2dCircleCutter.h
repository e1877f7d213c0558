#pragma once

#include "foundation/cadcam/qv2dCutter.h"

namespace intersect
{

// The open disc of a radius about a point: pieces whose midpoints lie strictly
// inside are cut away; an arc on the cutter's own circle survives whole.
template <class T> class qv2dCircleCutter : public qv2dCutter<T>
{
public:
    // A negative radius throws the arc's range exception.
    qv2dCircleCutter(const cadcam::qv2dPoint<T>& centre, T radius);
    ~qv2dCircleCutter() override;

    bool IsOnBoundary(const cadcam::qv2dArc<T>& arc) const override;
    bool IsOnBoundary(const cadcam::qv2dLine<T>& line) const override;
    std::vector<T> GetIntersectionParameters(const cadcam::qv2dArc<T>& arc) const override;
    std::vector<T> GetIntersectionParameters(const cadcam::qv2dLine<T>& line) const override;
    bool IsInside(const cadcam::qv2dPoint<T>& point) const override;
    void BuildContour() override;
    void CalculateBoundingBox() override;

private:
    T m_radius;
    cadcam::qv2dPoint<T> m_centre;
    cadcam::qv2dArc<T> m_circle;
};

extern template class qv2dCircleCutter<double>;

} // namespace intersect
