#include "post/machine/qvAppearanceDefaultApplier.h"

#include "post/machine/qvAppearance.h"

namespace mmedia
{
namespace
{

constexpr unsigned int kTextureUnit = 0;
constexpr unsigned int kReflectionUnit = 1;

// Shared by all appliers. Nothing turns multitexturing on.
bool s_multitexture = false;
bool s_multitextureLookedUp = false;
bool s_multitextureAvailable = false;

bool IsTextureOn(const qvAppearanceTexture& texture)
{
    return texture.GetAmount() > 0.0f && !texture.GetFileName().GetFilePath().empty();
}

} // namespace

qvAppearanceDefaultApplier::qvAppearanceDefaultApplier()
{
    if (s_multitexture && !s_multitextureLookedUp)
        s_multitextureLookedUp = true;
}

void qvAppearanceDefaultApplier::Prepare(const qvAppearance& appearance)
{
    PrepareTexture(appearance.GetReflection());
    PrepareTexture(appearance.GetTexture());
}

void qvAppearanceDefaultApplier::Apply(const qvAppearance& appearance)
{
    ApplyMaterial(appearance);
}

void qvAppearanceDefaultApplier::Restore(const qvAppearance&) {}

unsigned int qvAppearanceDefaultApplier::GetTextureUnit() const
{
    return kTextureUnit;
}

unsigned int qvAppearanceDefaultApplier::GetReflectionUnit() const
{
    return kReflectionUnit;
}

bool qvAppearanceDefaultApplier::HasTexture(const qvAppearance& appearance) const
{
    return IsTextureOn(appearance.GetTexture());
}

bool qvAppearanceDefaultApplier::HasReflection(const qvAppearance& appearance) const
{
    const bool reflection = IsTextureOn(appearance.GetReflection());
    if (s_multitextureAvailable || !HasTexture(appearance))
        return reflection;
    return false;
}

void qvAppearanceDefaultApplier::DisableTexturing() {}

void qvAppearanceDefaultApplier::ApplyMaterial(const qvAppearance&) {}

void qvAppearanceDefaultApplier::BindTexture(unsigned int, const qvAppearanceTexture&, bool) {}

void qvAppearanceDefaultApplier::UnbindTexture(unsigned int, const qvAppearanceTexture&) {}

void qvAppearanceDefaultApplier::PrepareTexture(const qvAppearanceTexture&) {}

} // namespace mmedia
