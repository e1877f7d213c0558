#pragma once

#include "foundation/cadcam/qv2dGeometryVisitorParam.h"
#include "foundation/geometry/qv2dArc.h"
#include "foundation/geometry/qv2dBoundingBox.h"
#include "foundation/geometry/qv2dContour.h"
#include "foundation/geometry/qv2dLine.h"
#include "foundation/misc/qvAutoPointer.h"

namespace intersect
{

// Removes from a visited line or arc what lies inside the open disc and keeps
// the surviving pieces as new geometry. State: 0 untouched (one copy), 1 cut,
// 2 removed, 3 the visit threw.
template <class T> class qv2dCutCircleVisitor : public cadcam::qv2dGeometryVisitorParam<T>
{
public:
    // The centre is shared with the caller.
    qv2dCutCircleVisitor(misc::qvAutoPointer<cadcam::qv2dPoint<T>> centre, T radius);
    ~qv2dCutCircleVisitor();

    using cadcam::qv2dGeometryVisitorParam<T>::Visit;
    void Visit(const cadcam::qv2dLine<T>& line) override;
    void Visit(cadcam::qv2dLine<T>& line) override;
    void Visit(const cadcam::qv2dArc<T>& arc) override;
    void Visit(cadcam::qv2dArc<T>& arc) override;

    cadcam::qv2dBoundingBox<T> GetBoundingBox() const;
    const cadcam::qv2dContour<T>& GetPieces() const { return m_pieces; }
    int GetState() const { return m_state; }

private:
    void CutLine(const cadcam::qv2dLine<T>& line);
    void CutArc(const cadcam::qv2dArc<T>& arc);

    misc::qvAutoPointer<cadcam::qv2dPoint<T>> m_centre;
    cadcam::qv2dContour<T> m_pieces;
    int m_state;
    T m_radius;
};

// Cuts the arc by the circle; sets the state and fills up to two pieces, in
// the arc's direction.
void CutArcByCircle(const cadcam::qv2dArc<double>& arc, const cadcam::qv2dPoint<double>& centre,
                    double radius, int& state, misc::qvAutoPointer<cadcam::qv2dArc<double>>& first,
                    misc::qvAutoPointer<cadcam::qv2dArc<double>>& second);

extern template class qv2dCutCircleVisitor<double>;

} // namespace intersect
