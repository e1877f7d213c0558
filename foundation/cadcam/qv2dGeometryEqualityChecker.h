#pragma once

#include "foundation/cadcam/qv2dGeometryVisitorParam.h"
#include "foundation/geometry/qv2dArc.h"
#include "foundation/geometry/qv2dLine.h"

namespace intersect
{

// Exact comparisons, without tolerance: lines in either direction, arcs by
// centre and radius whatever their angles.
bool EqualLines(const cadcam::qv2dLine<double>& a, const cadcam::qv2dLine<double>& b);
bool EqualArcs(const cadcam::qv2dArc<double>& a, const cadcam::qv2dArc<double>& b);

// Compares the modifiable line or arc it visits with a reference element; the
// visits of other kinds leave the result as the caller set it.
template <class Reference> class qv2dGeometryEqualityChecker;

template <>
class qv2dGeometryEqualityChecker<const cadcam::qv2dLine<double>>
    : public cadcam::qv2dGeometryVisitorParam<double>
{
public:
    explicit qv2dGeometryEqualityChecker(const cadcam::qv2dLine<double>& reference);

    using cadcam::qv2dGeometryVisitorParam<double>::Visit;
    void Visit(cadcam::qv2dArc<double>& arc) override;
    void Visit(cadcam::qv2dLine<double>& line) override;

    cadcam::qv2dLine<double> m_reference;
    bool m_result;
};

template <>
class qv2dGeometryEqualityChecker<const cadcam::qv2dArc<double>>
    : public cadcam::qv2dGeometryVisitorParam<double>
{
public:
    explicit qv2dGeometryEqualityChecker(const cadcam::qv2dArc<double>& reference);

    using cadcam::qv2dGeometryVisitorParam<double>::Visit;
    void Visit(cadcam::qv2dArc<double>& arc) override;
    void Visit(cadcam::qv2dLine<double>& line) override;

    cadcam::qv2dArc<double> m_reference;
    bool m_result;
};

} // namespace intersect
