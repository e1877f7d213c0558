/*
 * Builds geometry that starts with an empty mesh pointer, and a stock variant that receives its
 * mesh at construction and passes its colour on to an attached verifier. SetAppearance of the
 * geometry base stores the new appearance before it calls AppearanceChanged, so the colour read
 * here is already the current one.
 */
#include "post/machine/mkdDynamicGeometry.h"

#include "post/machine/mkdKOVisitors.h"
#include "verifier/api/qvVeskanVerifier.h"

namespace veskan
{

mkdDynamicGeometry::mkdDynamicGeometry(const std::string& name, const std::string& fileName,
                                       measures::qvUnitsFactory::Units units)
    : mkdPolygonalGeometry(name, mkdMeshPointer(), fileName, units)
{
}

mkdDynamicGeometry::mkdDynamicGeometry(const mkdDynamicGeometry& other) = default;

mkdDynamicGeometry::~mkdDynamicGeometry() = default;

mkdStockGeometry::mkdStockGeometry(const std::string& name, const mkdMeshPointer& mesh,
                                   const std::string& fileName,
                                   measures::qvUnitsFactory::Units units)
    : mkdDynamicGeometry(name, fileName, units), m_verifier(nullptr)
{
    // The base constructor installs an empty mesh pointer, so the real mesh can only be set once
    // the base is complete.
    SetMesh(mesh);
}

// The verifier pointer is copied too, so a copy reports its colour to the same verifier.
mkdStockGeometry::mkdStockGeometry(const mkdStockGeometry& other) = default;

mkdStockGeometry::~mkdStockGeometry() = default;

void mkdStockGeometry::Accept(mkdKOConstVisitor& visitor) const
{
    visitor.Visit(*this);
}

void mkdStockGeometry::Accept(mkdKOVisitor& visitor)
{
    visitor.Visit(*this);
}

void mkdStockGeometry::AppearanceChanged()
{
    if (m_verifier == nullptr)
        return;
    // An alpha of 0.25 reaches the verifier as an opacity of 0.75.
    const mmedia::qvAppearance& appearance = GetAppearance();
    const mmedia::qvColor& color = appearance.GetColor();
    // The appearance's alpha is a transparency; the verifier takes an opacity.
    m_verifier->SetMeshColor(color.GetRed(), color.GetGreen(), color.GetBlue(),
                             1.0f - appearance.GetAlpha());
}

} // namespace veskan
