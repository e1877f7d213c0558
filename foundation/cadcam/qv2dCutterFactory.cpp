/*
 * Turns one contour element into a cutter by double dispatch: Create stores the distance, the
 * element calls back the Visit for its kind, and that Visit leaves the new cutter in m_cutter for
 * Create to return. The two members carry the distance and the result because a Visit takes only
 * the element and returns nothing.
 */
#include "foundation/cadcam/qv2dCutterFactory.h"

#include "foundation/cadcam/qv2dArcStripCutter.h"
#include "foundation/cadcam/qv2dCircleCutter.h"
#include "foundation/cadcam/qv2dRectangleCutter.h"
#include "foundation/misc/qvException.h"

namespace intersect
{
namespace
{

// Runs for each visit the factory does not override, those of const elements included.
void ThrowFactoryNotImplemented()
{
    throw misc::qvException(0, "Not implemented", nullptr);
}

} // namespace

template <class T>
qv2dCutterFactory<T>::qv2dCutterFactory()
    : cadcam::qv2dGeometryVisitorParam<T>(&ThrowFactoryNotImplemented), m_distance(0)
{
}

template <class T> qv2dCutterFactory<T>::~qv2dCutterFactory() = default;

template <class T>
misc::qvAutoPointer<qv2dCutter<T>>
qv2dCutterFactory<T>::Create(misc::qvAutoPointer<cadcam::qv2dGeometry<T>> element,
                             const T& distance)
{
    // Must precede the dispatch, since the visits read it; it stays changed even when the call
    // then throws.
    m_distance = distance;
    if (element.IsNull())
        throw misc::qvException(0, "Accessing QV_NULL pointer", nullptr);
    element->AcceptVisitor(static_cast<cadcam::qv2dGeometryVisitor<T>&>(*this));
    return m_cutter;
}

// Each visit builds the new cutter completely before replacing the old one.
template <class T> void qv2dCutterFactory<T>::Visit(cadcam::qv2dArc<T>& arc)
{
    m_cutter = misc::qvAutoPointer<qv2dCutter<T>>(new qv2dArcStripCutter<T>(arc, m_distance));
}

template <class T> void qv2dCutterFactory<T>::Visit(cadcam::qv2dLine<T>& line)
{
    m_cutter = misc::qvAutoPointer<qv2dCutter<T>>(new qv2dRectangleCutter<T>(line, m_distance));
}

template <class T> void qv2dCutterFactory<T>::Visit(cadcam::qv2dPoint<T>& point)
{
    m_cutter = misc::qvAutoPointer<qv2dCutter<T>>(new qv2dCircleCutter<T>(point, m_distance));
}

template class qv2dCutterFactory<double>;

} // namespace intersect
