/*
 * Declares a visitor that duplicates a primitive through a base reference, with one Visit overload
 * per concrete kind and a base overload that refuses the rest. Callers use Make; the overloads
 * pass their copy to it through m_made.
 */
#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "verifier/collision/qvCollPrimitiveGeo.h"

namespace cc
{

// Copies a primitive with its exact kind.
class qvCollPrimitiveGeoMaker : public qvCollPrimitiveGeoConstVisitor
{
public:
    qvCollPrimitiveGeoMaker() = default;
    virtual ~qvCollPrimitiveGeoMaker() = default;

    void Visit(const qvCollTruncatedBarrel& primitive) override;
    void Visit(const qvCollTruncatedTorus& primitive) override;
    void Visit(const qvCollTruncatedSphere& primitive) override;
    void Visit(const qvCollLens& primitive) override;
    void Visit(const qvCollBarrel& primitive) override;
    void Visit(const qvCollTorus& primitive) override;
    void Visit(const qvCollSphere& primitive) override;
    void Visit(const qvCollCylinder& primitive) override;
    void Visit(const qvCollCone& primitive) override;
    // A primitive of no concrete kind: misc::qvException 7001
    // "qvCollPrimitiveGeoMaker::Visit exception".
    void Visit(const qvCollPrimitiveGeo& primitive) override;

    // Not const, because the copy passes through m_made; one maker can serve several calls, one
    // after the other.
    misc::qvAutoPointer<qvCollPrimitiveGeo> Make(const qvCollPrimitiveGeo& primitive);

private:
    misc::qvAutoPointer<qvCollPrimitiveGeo> m_made;
};

} // namespace cc
