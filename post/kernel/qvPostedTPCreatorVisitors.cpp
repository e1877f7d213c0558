/*
 * Sorts sections, coordinate systems and fits by their real kind through double dispatch and keeps
 * what was read for the getters. The helix visitor builds the helix, sends a second visitor into
 * its coordinate system for origin and axis, and stores the results last. Kinds that cannot supply
 * the data end in a post error.
 */
#include "post/kernel/qvPostedTPCreatorVisitors.h"

#include "foundation/geometry/qvTijCoordSystem3d.h"
#include "foundation/geometry/qvTijkCoordSystem3d.h"
#include "foundation/tools/qvTPHelixFit.h"
#include "post/library/qvPostException.h"

#include <cmath>

void qvTPSLinkVisitor::Visit(const cadcam::qvTPLink& section)
{
    m_isLink = true;
    m_linkType = section.GetLinkType();
}

void qvTPSLinkVisitor::Visit(const cadcam::qvTPContour&)
{
    // The link type keeps its last value, so it means something only while IsLink is true.
    m_isLink = false;
}

void qvTPSLinkVisitor::Visit(const cadcam::qvTPSection&)
{
    m_isLink = false;
}

template <class T>
void qvTCSGetter3dIntfGetter<T>::Visit(const geoDef::qvTijkCoordSystem3d<T>& system)
{
    const mathdef::qvTVector3<T>& o = system.GetOrigin();
    const mathdef::qvTVector3<T>& k = system.GetK();
    m_origin.Set(o.x, o.y, o.z);
    m_k.Set(k.x, k.y, k.z);
}

template <class T>
void qvTCSGetter3dIntfGetter<T>::Visit(const geoDef::qvTijCoordSystem3d<T>& system)
{
    const mathdef::qvTVector3<T>& o = system.GetOrigin();
    // With i = (1, 0, 0) and j = (0, 1, 0) this gives (0, 0, 1). The product is not normalised,
    // and swapping the factors would reverse the axis.
    const mathdef::qvTVector3<T> k = system.GetI().Cross(system.GetJ());
    m_origin.Set(o.x, o.y, o.z);
    m_k.Set(k.x, k.y, k.z);
}

template <class T> void qvTCSGetter3dIntfGetter<T>::Visit(const geoDef::qvTiCoordSystem3d<T>&)
{
    throw post::qvPostException(5096);
}

template <class T> void qvTCSGetter3dIntfGetter<T>::Visit(const geoDef::qvTCoordSystem3d<T>&)
{
    throw post::qvPostException(5095);
}

template <class T>
void qvTCSGetter3dIntfGetter<T>::Visit(const geoDef::qvTAbstractCoordSystem3d<T>&)
{
    throw post::qvPostException(5094);
}

// The member bodies are visible only here, so another element type needs its own instantiation.
template class qvTCSGetter3dIntfGetter<double>;

void qvHelixFitInfoGetter::Visit(const cadcam::qvTPHelixFit& fit)
{
    const cadcam::qvTPHelixFit::Helix helix = fit.BuildHelix();
    const geoDef::qvTHelixBase<double>& base = helix.GetBaseGeometry3d();
    qvTCSGetter3dIntfGetter<double> system;
    const misc::qvAutoPointer<geoDef::qvTAbstractCoordSystem3d<double>>& frame =
        helix.GetCoordSystem();
    if (frame.IsNull())
        misc::ThrowNullPointerAccess();
    // Throws for an unsuitable system before any member is set, so the earlier values survive a
    // failure.
    frame->Accept(system);
    m_radius = base.GetRadius();
    // The absolute value treats both pitch signs alike: -5e-13 is planar, -0.5 is not.
    m_planar = std::fabs(base.GetPitch()) <= kPlanarPitch;
    m_centre = system.GetOrigin();
    m_axis = system.GetK();
}

void qvHelixFitInfoGetter::Visit(const cadcam::qvTPPolyLineFit&)
{
    throw post::qvPostException(5043);
}

void qvHelixFitInfoGetter::Visit(const cadcam::qvTPSectionFit&)
{
    throw post::qvPostException(5093);
}
