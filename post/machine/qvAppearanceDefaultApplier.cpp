/*
 * Translates an appearance into fixed-function OpenGL state around the drawing of one object.
 * Prepare fills a texture cache keyed by file path, and Apply and Restore only look textures up
 * there, so Prepare has to come first. Apply pushes the texture matrix and Restore pops it, each
 * deciding by HasTexture; the appearance must therefore not switch its texture on or off between
 * the two calls. The multitexture state is common to all appliers.
 */
#include "post/machine/qvAppearanceDefaultApplier.h"

#include "platform/qvGL.h"
#include "post/machine/qvAppearance.h"
#include "post/machine/qvGLReflectionTexture.h"

#include <cstdio>

namespace mmedia
{
namespace
{

constexpr unsigned int kTextureUnit = 0;
constexpr unsigned int kReflectionUnit = 1;
constexpr int kLinearFilter = 1;
// Keeps the low 16 bits, the width of a GL stipple pattern; 65535 passes unchanged.
constexpr unsigned int kStipplePatternMask = 0xFFFF;
// The highest shininess fixed-function GL accepts, which gives the smallest highlight.
constexpr GLfloat kShininess = 128.0f;

using ActiveTextureProc = void (*)(GLenum);

// Shared by all appliers. Nothing turns multitexturing on, so one texture
// unit is all an appearance gets.
bool s_multitexture = false;
bool s_multitextureLookedUp = false;
bool s_multitextureAvailable = false;
ActiveTextureProc s_activeTexture = nullptr;

// Both conditions are needed: a texture with a file but amount 0 counts as off, and so does one
// with an amount but no file.
bool IsTextureOn(const qvAppearanceTexture& texture)
{
    return texture.GetAmount() > 0.0f && !texture.GetFileName().GetFilePath().empty();
}

// Without multitexturing this does nothing, and both unit numbers end up on the one active unit.
void ActivateUnit(unsigned int unit)
{
    if (s_multitextureAvailable)
        s_activeTexture(GL_TEXTURE0 + unit);
}

// The cached texture of a record; null without an entry, and an entry that
// holds no texture throws the null-pointer error.
qvGLReflectionTexture* CachedTexture(const qvAppearanceTexture& texture)
{
    qvTextureCache& cache = GetTextureCache();
    const auto entry = cache.find(texture.GetFileName().GetFilePath());
    if (entry == cache.end())
        return nullptr;
    return entry->second.operator->();
}

// Version 1.2 or later; a missing or unreadable version string is not.
bool IsVersion12(const GLubyte* versionText)
{
    if (versionText == nullptr)
        return false;
    int major = 0;
    int minor = 0;
    // Both numbers must be read. "1.4.0" gives 1 and 4 and passes, "1.1.0" fails, and text that
    // does not start with a number counts as 0.0.
    if (std::sscanf(reinterpret_cast<const char*>(versionText), "%d.%d", &major, &minor) != 2)
        major = minor = 0;
    return major > 1 || (major == 1 && minor >= 2);
}

} // namespace

qvAppearanceDefaultApplier::qvAppearanceDefaultApplier()
{
    if (s_multitexture && !s_multitextureLookedUp)
    {
        // Marked before the attempt, so a function that was not found is not looked up again by
        // the next applier.
        s_multitextureLookedUp = true;
        s_activeTexture =
            reinterpret_cast<ActiveTextureProc>(platform::gl::GetGLProc("glActiveTexture"));
        s_multitextureAvailable = s_activeTexture != nullptr;
    }
}

void qvAppearanceDefaultApplier::Prepare(const qvAppearance& appearance)
{
    PrepareTexture(appearance.GetReflection());
    PrepareTexture(appearance.GetTexture());
}

void qvAppearanceDefaultApplier::Apply(const qvAppearance& appearance)
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    // The material comes first because a texture replaces its diffuse part further down.
    ApplyMaterial(appearance);

    gl.PointSize(static_cast<GLfloat>(appearance.GetPointSize()));
    gl.LineWidth(static_cast<GLfloat>(appearance.GetLineWidth()));
    // Stippling itself is switched on by whoever draws stippled lines.
    gl.LineStipple(static_cast<GLint>(appearance.GetLineStippleFactor()),
                   static_cast<GLushort>(static_cast<unsigned int>(
                                             static_cast<int>(appearance.GetLineStipplePattern())) &
                                         kStipplePatternMask));

    if (HasTexture(appearance))
    {
        const qvAppearanceTexture& texture = appearance.GetTexture();
        BindTexture(GetTextureUnit(), texture, false);
        GLint matrixMode = GL_MODELVIEW;
        // The caller's matrix mode is remembered and put back, since the texture matrix can only
        // be changed in its own mode.
        gl.GetIntegerv(GL_MATRIX_MODE, &matrixMode);
        gl.MatrixMode(GL_TEXTURE);
        // Stays pushed while the object is drawn; Restore takes it off.
        gl.PushMatrix();
        gl.LoadIdentity();
        // GL applies the last call first: coordinates are scaled, then shifted, then rotated. With
        // scale 2, offset U 0.5 and 90 degrees, (0.25, 0) becomes (0.5, 0), then (1, 0), then (0,
        // 1). Steps with neutral values are skipped.
        if (texture.GetRotation() != 0.0f)
            gl.Rotatef(texture.GetRotation(), 0.0f, 0.0f, 1.0f);
        if (texture.GetOffsetU() != 0.0f || texture.GetOffsetV() != 0.0f)
            gl.Translatef(texture.GetOffsetU(), texture.GetOffsetV(), 0.0f);
        if (texture.GetScaleU() != 1.0f || texture.GetScaleV() != 1.0f)
            gl.Scalef(texture.GetScaleU(), texture.GetScaleV(), 0.0f);
        gl.MatrixMode(static_cast<GLenum>(matrixMode));
        // The texture modulates a white diffuse material.
        const GLfloat diffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f - appearance.GetAlpha()};
        // Takes effect because ApplyMaterial has switched colour tracking off again. The fourth
        // value keeps the object's opacity: an alpha of 0.25 gives 0.75.
        gl.Materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    }

    if (HasReflection(appearance))
        BindTexture(GetReflectionUnit(), appearance.GetReflection(), true);
    else
        UnbindTexture(GetReflectionUnit(), appearance.GetReflection());
}

void qvAppearanceDefaultApplier::Restore(const qvAppearance& appearance)
{
    // The same test as in Apply, so the pop matches its push. Material, blending, point size and
    // line settings are not put back.
    if (HasTexture(appearance))
    {
        const platform::gl::GLApi& gl = platform::gl::Api();
        UnbindTexture(GetTextureUnit(), appearance.GetTexture());
        GLint matrixMode = GL_MODELVIEW;
        gl.GetIntegerv(GL_MATRIX_MODE, &matrixMode);
        gl.MatrixMode(GL_TEXTURE);
        gl.PopMatrix();
        gl.MatrixMode(static_cast<GLenum>(matrixMode));
    }
    UnbindTexture(GetReflectionUnit(), appearance.GetReflection());
}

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
    // With a single unit the texture takes precedence: if both are on, the reflection is reported
    // as off. It counts only when it is alone or when multitexturing is available.
    if (s_multitextureAvailable || !HasTexture(appearance))
        return reflection;
    return false;
}

// Acts on the active unit only, as these GL switches are kept per texture unit. Both the flat and
// the cube map target are covered, along with the generated coordinates.
void qvAppearanceDefaultApplier::DisableTexturing()
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    gl.Disable(GL_TEXTURE_GEN_S);
    gl.Disable(GL_TEXTURE_GEN_T);
    gl.Disable(GL_TEXTURE_GEN_R);
    gl.Disable(GL_TEXTURE_2D);
    gl.Disable(GL_TEXTURE_CUBE_MAP);
}

void qvAppearanceDefaultApplier::ApplyMaterial(const qvAppearance& appearance)
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    const float alpha = 1.0f - appearance.GetAlpha();
    // Blending is left on for whatever is drawn next.
    if (alpha < 1.0f)
    {
        // Weights the new colour by its opacity: at 0.75, three quarters come from the object and
        // one quarter from what is already drawn.
        gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gl.Enable(GL_BLEND);
    }
    if (IsVersion12(gl.GetString(GL_VERSION)))
    {
        gl.LightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
        // Separate specular colour exists from GL 1.2 on, hence the version test. It adds
        // highlights after texturing, so a dark texture does not swallow them.
        gl.LightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    }
    const GLfloat specular[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    gl.Materialfv(GL_FRONT_AND_BACK, GL_SHININESS, &kShininess);
    gl.Materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    // The colour becomes the ambient and diffuse material.
    const qvColor& color = appearance.GetColor();
    // The tracked parameters are chosen before tracking is enabled; otherwise the current colour
    // could be written into the wrong ones.
    gl.ColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    gl.Enable(GL_COLOR_MATERIAL);
    gl.Color4f(color.GetRed(), color.GetGreen(), color.GetBlue(), alpha);
    // The material keeps the colour just set, and later colour calls no longer alter it.
    gl.Disable(GL_COLOR_MATERIAL);
}

void qvAppearanceDefaultApplier::BindTexture(unsigned int unit, const qvAppearanceTexture& texture,
                                             bool reflection)
{
    ActivateUnit(unit);
    // A texture missing from the cache is passed over; loading is left to Prepare.
    if (qvGLReflectionTexture* cached = CachedTexture(texture))
        cached->Apply(texture.GetAmount(), reflection);
}

void qvAppearanceDefaultApplier::UnbindTexture(unsigned int unit,
                                               const qvAppearanceTexture& texture)
{
    DisableTexturing();
    ActivateUnit(unit);
    if (CachedTexture(texture) != nullptr)
        DisableTexturing();
}

void qvAppearanceDefaultApplier::PrepareTexture(const qvAppearanceTexture& texture)
{
    // Textures that are off are neither loaded nor checked on disk.
    if (!IsTextureOn(texture))
        return;
    const std::string path = texture.GetFileName().GetFilePath();
    qvTextureCache& cache = GetTextureCache();
    auto entry = cache.find(path);
    // A file gone from disk drops its texture; a new one is read below from
    // whatever images are left.
    if (entry != cache.end() && !TextureFileExists(path))
    {
        cache.erase(entry);
        // The erase invalidates the iterator; setting it to the end sends the path into the
        // creation below.
        entry = cache.end();
    }
    // An existing entry is reused, so a texture and a reflection with the same path share one
    // cached object.
    if (entry == cache.end())
        cache.emplace(path, misc::qvAutoPointer<qvGLReflectionTexture>(
                                new qvGLReflectionTexture(path.c_str(), kLinearFilter)));
}

} // namespace mmedia
