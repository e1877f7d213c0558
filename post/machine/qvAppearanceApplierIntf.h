#pragma once

namespace mmedia
{

class qvAppearance;

// Turns an appearance into GL state around the drawing of one object: the
// drawing code calls Prepare, then Apply before and Restore after drawing,
// with a GL context current.
class qvAppearanceApplierIntf
{
public:
    virtual void Prepare(const qvAppearance& appearance) = 0;
    virtual void Apply(const qvAppearance& appearance) = 0;
    virtual void Restore(const qvAppearance& appearance) = 0;
    virtual unsigned int GetTextureUnit() const = 0;
    virtual unsigned int GetReflectionUnit() const = 0;
    virtual bool HasTexture(const qvAppearance& appearance) const = 0;
    virtual bool HasReflection(const qvAppearance& appearance) const = 0;
    virtual ~qvAppearanceApplierIntf() = default;
};

} // namespace mmedia
