#pragma once

#include "foundation/cadcam/qv2dGeometryVisitorParam.h"
#include "foundation/geometry/qv2dArc.h"
#include "foundation/geometry/qv2dContour.h"
#include "foundation/geometry/qv2dLine.h"
#include "foundation/geometry/qvIntervalVector.h"
#include "foundation/misc/qvAutoPointer.h"

namespace intersect
{

// Makes the piece of a visited line or arc between two parameters.
template <class T> class qv2dSubGeometryCalculator : public cadcam::qv2dGeometryVisitorParam<T>
{
public:
    qv2dSubGeometryCalculator(T t0, T t1);
    ~qv2dSubGeometryCalculator();

    using cadcam::qv2dGeometryVisitorParam<T>::Visit;
    void Visit(const cadcam::qv2dArc<T>& arc) override;
    void Visit(const cadcam::qv2dLine<T>& line) override;

    const misc::qvAutoPointer<cadcam::qv2dGeometry<T>>& GetResult() const { return m_result; }

private:
    T m_t0;
    T m_t1;
    misc::qvAutoPointer<cadcam::qv2dGeometry<T>> m_result;
};

misc::qvAutoPointer<cadcam::qv2dGeometry<double>>
GetSubGeometry(const cadcam::qv2dGeometry<double>& element, double t0, double t1);

// One piece per interval, in order.
cadcam::qv2dContour<double> SplitByIntervals(const cadcam::qv2dGeometry<double>& element,
                                             const qvIntervalVector& intervals);

// a becomes the intersection of a and b; with a tolerance of 0 touching
// intervals leave a single-point interval.
void IntersectDoubleIntervals(qvIntervalVector& a, const qvIntervalVector& b, double tolerance);

extern template class qv2dSubGeometryCalculator<double>;

} // namespace intersect
