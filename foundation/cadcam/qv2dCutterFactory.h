#pragma once

#include "foundation/cadcam/qv2dCutter.h"
#include "foundation/cadcam/qv2dGeometryVisitorParam.h"
#include "foundation/misc/qvAutoPointer.h"

namespace intersect
{

// Makes the cutter that removes everything within a distance of one contour
// element: a circle about a point, a rectangle along a line, a strip along an
// arc. Other kinds of element are not implemented.
template <class T> class qv2dCutterFactory : public cadcam::qv2dGeometryVisitorParam<T>
{
public:
    qv2dCutterFactory();
    ~qv2dCutterFactory();

    // The caller shares the returned cutter with the factory until the next
    // call; a failed call leaves the earlier cutter in place.
    misc::qvAutoPointer<qv2dCutter<T>> Create(misc::qvAutoPointer<cadcam::qv2dGeometry<T>> element,
                                              const T& distance);

    using cadcam::qv2dGeometryVisitorParam<T>::Visit;
    void Visit(cadcam::qv2dArc<T>& arc) override;
    void Visit(cadcam::qv2dLine<T>& line) override;
    void Visit(cadcam::qv2dPoint<T>& point) override;

private:
    T m_distance;
    misc::qvAutoPointer<qv2dCutter<T>> m_cutter;
};

extern template class qv2dCutterFactory<double>;

} // namespace intersect
