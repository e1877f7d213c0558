#pragma once

#include "post/machine/qvAppearanceApplierIntf.h"

namespace mmedia
{

class qvAppearanceTexture;

// Applies an appearance with GL 1.x fixed-function state: material, point
// and line style, a surface texture on unit 0 and a cube-map reflection on
// unit 1 (both taken from the process-wide texture cache).
class qvAppearanceDefaultApplier : public qvAppearanceApplierIntf
{
public:
    qvAppearanceDefaultApplier();

    // Loads (or drops, when its file is gone) the cached textures.
    void Prepare(const qvAppearance& appearance) override;
    void Apply(const qvAppearance& appearance) override;
    void Restore(const qvAppearance& appearance) override;
    unsigned int GetTextureUnit() const override;
    unsigned int GetReflectionUnit() const override;
    bool HasTexture(const qvAppearance& appearance) const override;
    // Without multitexturing a surface texture takes the one texture unit.
    bool HasReflection(const qvAppearance& appearance) const override;

    // Switches off texture generation and 2d and cube-map texturing on the
    // active unit.
    static void DisableTexturing();

protected:
    void ApplyMaterial(const qvAppearance& appearance);
    void BindTexture(unsigned int unit, const qvAppearanceTexture& texture, bool reflection);
    void UnbindTexture(unsigned int unit, const qvAppearanceTexture& texture);
    void PrepareTexture(const qvAppearanceTexture& texture);
};

} // namespace mmedia
