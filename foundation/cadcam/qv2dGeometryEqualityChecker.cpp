/*
 * Decides whether a visited line or arc matches a reference element. The checker is specialised
 * for each reference kind: the matching visit calls EqualLines or EqualArcs, the visit of the
 * other kind gives false, and the caller reads the answer from m_result afterwards.
 */
#include "foundation/cadcam/qv2dGeometryEqualityChecker.h"

namespace intersect
{

namespace
{

// As the fallback action it leaves m_result alone, so after visiting a point a reused checker
// still shows its previous answer.
void DoNothing() {}

bool SameCoordinates(const cadcam::qv2dPoint<double>& a, const cadcam::qv2dPoint<double>& b)
{
    return a.GetX() == b.GetX() && a.GetY() == b.GetY();
}

} // namespace

bool EqualLines(const cadcam::qv2dLine<double>& a, const cadcam::qv2dLine<double>& b)
{
    if (a == b)
        return true;
    // The same segment drawn backwards: (0,0) to (4,0) matches (4,0) to (0,0).
    return SameCoordinates(*b.GetEndPoint(), *a.GetStartPoint()) &&
           SameCoordinates(*b.GetStartPoint(), *a.GetEndPoint());
}

bool EqualArcs(const cadcam::qv2dArc<double>& a, const cadcam::qv2dArc<double>& b)
{
    // A quarter and a half circle of radius 5 about one centre count as equal.
    return SameCoordinates(*a.GetCenter(), *b.GetCenter()) && a.GetRadius() == b.GetRadius();
}

qv2dGeometryEqualityChecker<const cadcam::qv2dLine<double>>::qv2dGeometryEqualityChecker(
    const cadcam::qv2dLine<double>& reference)
    : cadcam::qv2dGeometryVisitorParam<double>(&DoNothing), m_reference(reference), m_result(false)
{
}

void qv2dGeometryEqualityChecker<const cadcam::qv2dLine<double>>::Visit(cadcam::qv2dArc<double>&)
{
    m_result = false;
}

void qv2dGeometryEqualityChecker<const cadcam::qv2dLine<double>>::Visit(
    cadcam::qv2dLine<double>& line)
{
    m_result = EqualLines(m_reference, line);
}

qv2dGeometryEqualityChecker<const cadcam::qv2dArc<double>>::qv2dGeometryEqualityChecker(
    const cadcam::qv2dArc<double>& reference)
    : cadcam::qv2dGeometryVisitorParam<double>(&DoNothing), m_reference(reference), m_result(false)
{
}

void qv2dGeometryEqualityChecker<const cadcam::qv2dArc<double>>::Visit(cadcam::qv2dArc<double>& arc)
{
    m_result = EqualArcs(m_reference, arc);
}

void qv2dGeometryEqualityChecker<const cadcam::qv2dArc<double>>::Visit(cadcam::qv2dLine<double>&)
{
    m_result = false;
}

} // namespace intersect
