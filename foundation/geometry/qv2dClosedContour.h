#pragma once

#include "foundation/geometry/qv2dContour.h"

namespace cadcam
{

// A contour that is known to be closed. It is a contour in every operation but
// its dispatch, which reaches the visitors' closed-contour visits.
template <class T> class qv2dClosedContour : public qv2dContour<T>
{
public:
    qv2dClosedContour() = default;
    // The contour copy: the elements are shared.
    explicit qv2dClosedContour(const qv2dContour<T>& contour);
    qv2dClosedContour(const qv2dClosedContour& other) = default;
    qv2dClosedContour& operator=(const qv2dClosedContour& other) = default;
    ~qv2dClosedContour() override = default;

    void AcceptVisitor(qv2dGeometryVisitor<T>& visitor) const override;
    void AcceptVisitor(qv2dGeometryVisitor<T>& visitor) override;
};

extern template class qv2dClosedContour<double>;

} // namespace cadcam
