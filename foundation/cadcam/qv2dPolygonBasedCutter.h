#pragma once

#include "foundation/cadcam/qv2dCutter.h"
#include "foundation/geometry/qv2dPolyLine.h"

namespace intersect
{

// A cutter bounded by a closed polygon of segments, which the subclass builds
// the first time an operation needs it.
template <class T> class qv2dPolygonBasedCutter : public qv2dCutter<T>
{
public:
    qv2dPolygonBasedCutter();
    ~qv2dPolygonBasedCutter() override;

    bool IsOnBoundary(const cadcam::qv2dArc<T>& arc) const override;
    bool IsOnBoundary(const cadcam::qv2dLine<T>& line) const override;
    std::vector<T> GetIntersectionParameters(const cadcam::qv2dArc<T>& arc) const override;
    std::vector<T> GetIntersectionParameters(const cadcam::qv2dLine<T>& line) const override;
    bool IsInside(const cadcam::qv2dPoint<T>& point) const override;

    // Stores the closed polygon of the region in m_polygon.
    virtual void BuildPolygon() = 0;

protected:
    // Builds the polygon when missing; throws when the subclass left it empty.
    const cadcam::qv2dPolyLine<T>& EnsurePolygon() const;

    misc::qvAutoPointer<cadcam::qv2dPolyLine<T>> m_polygon;
};

extern template class qv2dPolygonBasedCutter<double>;

} // namespace intersect
