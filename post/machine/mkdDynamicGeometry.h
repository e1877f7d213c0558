#pragma once

#include "post/machine/mkdPolygonalGeometry.h"
#include "post/machine/qvVersionedObject.h"

class qvVeskanVerifier;

namespace veskan
{

// Geometry that changes during a simulation; it starts without a mesh and
// visits as a polygonal geometry.
class mkdDynamicGeometry : public mkdPolygonalGeometry, public misc::qvVersionedObject
{
public:
    mkdDynamicGeometry(const std::string& name, const std::string& fileName,
                       measures::qvUnitsFactory::Units units);
    mkdDynamicGeometry(const mkdDynamicGeometry& other);
    ~mkdDynamicGeometry() override;
};

// The stock being cut. An attached verifier draws the stock mesh in the
// stock's colour.
class mkdStockGeometry : public mkdDynamicGeometry
{
public:
    mkdStockGeometry(const std::string& name, const mkdMeshPointer& mesh,
                     const std::string& fileName, measures::qvUnitsFactory::Units units);
    mkdStockGeometry(const mkdStockGeometry& other);
    ~mkdStockGeometry() override;

    void Accept(mkdKOConstVisitor& visitor) const override;
    void Accept(mkdKOVisitor& visitor) override;
    // Hands the colour and opacity to the verifier, if one is attached.
    void AppearanceChanged() override;

    // Not owned; null detaches.
    void SetVerifier(qvVeskanVerifier* verifier) { m_verifier = verifier; }

private:
    qvVeskanVerifier* m_verifier;
};

} // namespace veskan
