#pragma once

#include "foundation/geometry/qv2dGeometryVisitor.h"
#include "foundation/geometry/qvTPoint2d.h"

#include <memory>
#include <vector>

namespace Verifier
{

namespace SI
{
namespace Solid
{
class qvvSweeper;
} // namespace Solid
} // namespace SI

// Fills a sweeping intersector (one- or two-sided) with the sweepers of a
// tool part's revolved contour (x = radius, y = height above the tip).
template <class Intersector> class qvvToolPartContourToSISweepers
{
public:
    // Visits the contour's elements in order and makes a chain of sweepers:
    // cylinders and cones from lines, spheres from arcs centred on the axis;
    // other curves are polygonised within the tolerance. Flat, too short and
    // zero-radius pieces make nothing. The intersector then owns the
    // sweepers, in order; a refused element throws and hands over none.
    static void CreateSweepers(const cadcam::qv2dGeometry<double>& contour,
                               Intersector& intersector, double tolerance);

    class SweeperCreator : public cadcam::qv2dGeometryVisitor<double>
    {
    public:
        SweeperCreator(Intersector& intersector, double tolerance);
        ~SweeperCreator();
        SweeperCreator(const SweeperCreator&) = delete;
        SweeperCreator& operator=(const SweeperCreator&) = delete;

        // The visits below are of the double kinds.
        using T = double;
        QV_2D_GEOMETRY_VISIT_OVERRIDES

        // Hands the sweepers made so far to the intersector, in order.
        void HandOver();

    private:
        void VisitElements(const cadcam::qv2dContour<double>& contour);
        void Polygonise(const cadcam::qv2dGeometry<double>& geometry);
        void AddLine(const cadcam::qvTPoint2d<double>& s, const cadcam::qvTPoint2d<double>& e);
        void AddChained(SI::Solid::qvvSweeper* sweeper, const cadcam::qvTPoint2d<double>& p,
                        const cadcam::qvTPoint2d<double>& q);

        double m_tolerance;
        Intersector* m_intersector;
        std::vector<std::unique_ptr<SI::Solid::qvvSweeper>> m_sweepers;
        cadcam::qvTPoint2d<double> m_lastEnd;
        SI::Solid::qvvSweeper* m_last = nullptr;
    };
};

class qvvSolidIntersectorOneSide;
class qvvSolidIntersectorTwoSides;
extern template class qvvToolPartContourToSISweepers<qvvSolidIntersectorOneSide>;
extern template class qvvToolPartContourToSISweepers<qvvSolidIntersectorTwoSides>;

} // namespace Verifier
