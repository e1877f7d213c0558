/*
 * Copies a primitive known only by its base class, using double dispatch. Make passes the maker to
 * the primitive's Accept, which calls back a Visit overload; the overload for a concrete kind
 * copy-constructs that kind into m_made, and Make returns it from there.
 */
#include "verifier/collision/qvCollPrimitiveGeoMaker.h"

#include "verifier/collision/qvCollKinds.h"

namespace cc
{

// The parameter's static type picks the copy constructor, so each kind needs an overload of its
// own to be copied whole.
void qvCollPrimitiveGeoMaker::Visit(const qvCollTruncatedBarrel& primitive)
{
    m_made = misc::qvAutoPointer<qvCollPrimitiveGeo>(new qvCollTruncatedBarrel(primitive));
}

void qvCollPrimitiveGeoMaker::Visit(const qvCollTruncatedTorus& primitive)
{
    m_made = misc::qvAutoPointer<qvCollPrimitiveGeo>(new qvCollTruncatedTorus(primitive));
}

void qvCollPrimitiveGeoMaker::Visit(const qvCollTruncatedSphere& primitive)
{
    m_made = misc::qvAutoPointer<qvCollPrimitiveGeo>(new qvCollTruncatedSphere(primitive));
}

void qvCollPrimitiveGeoMaker::Visit(const qvCollLens& primitive)
{
    m_made = misc::qvAutoPointer<qvCollPrimitiveGeo>(new qvCollLens(primitive));
}

void qvCollPrimitiveGeoMaker::Visit(const qvCollBarrel& primitive)
{
    m_made = misc::qvAutoPointer<qvCollPrimitiveGeo>(new qvCollBarrel(primitive));
}

void qvCollPrimitiveGeoMaker::Visit(const qvCollTorus& primitive)
{
    m_made = misc::qvAutoPointer<qvCollPrimitiveGeo>(new qvCollTorus(primitive));
}

void qvCollPrimitiveGeoMaker::Visit(const qvCollSphere& primitive)
{
    m_made = misc::qvAutoPointer<qvCollPrimitiveGeo>(new qvCollSphere(primitive));
}

void qvCollPrimitiveGeoMaker::Visit(const qvCollCylinder& primitive)
{
    m_made = misc::qvAutoPointer<qvCollPrimitiveGeo>(new qvCollCylinder(primitive));
}

void qvCollPrimitiveGeoMaker::Visit(const qvCollCone& primitive)
{
    m_made = misc::qvAutoPointer<qvCollPrimitiveGeo>(new qvCollCone(primitive));
}

// Reached through the base class's Accept, so a kind that does not override Accept ends here
// instead of being copied as something else.
void qvCollPrimitiveGeoMaker::Visit(const qvCollPrimitiveGeo& /*primitive*/)
{
    throw misc::qvException(COLLCORE_ENVELOPE, "qvCollPrimitiveGeoMaker::Visit exception", nullptr);
}

misc::qvAutoPointer<qvCollPrimitiveGeo>
qvCollPrimitiveGeoMaker::Make(const qvCollPrimitiveGeo& primitive)
{
    // If Visit throws, the return below is not reached, so an earlier copy in m_made is not handed
    // out as the new one.
    primitive.Accept(*this);
    return m_made;
}

} // namespace cc
