#pragma once

// Value types only: the kinematic objects hold appearances, so nothing here
// may pull in GL.
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvColor.h"
#include "foundation/misc/qvFileName.h"
#include "post/machine/qvAppearanceApplierIntf.h"

namespace mmedia
{

// A texture of an appearance: its texture matrix, its strength and its image.
class qvAppearanceTexture
{
public:
    qvAppearanceTexture();

    float GetScaleU() const { return m_scaleU; }
    float GetScaleV() const { return m_scaleV; }
    float GetOffsetU() const { return m_offsetU; }
    float GetOffsetV() const { return m_offsetV; }
    // Degrees about the z axis.
    float GetRotation() const { return m_rotation; }
    // 0 switches the texture off.
    float GetAmount() const { return m_amount; }
    const misc::qvFileName& GetFileName() const { return m_fileName; }

    void SetScale(float u, float v);
    void SetOffset(float u, float v);
    void SetRotation(float degrees);
    // Outside [minimum, maximum]: misc::qvRangeException<float>, amount kept.
    void SetAmount(float amount);
    void SetFileName(const misc::qvFileName& fileName) { m_fileName = fileName; }

private:
    float m_scaleU = 1.0f;
    float m_scaleV = 1.0f;
    float m_offsetU = 0.0f;
    float m_offsetV = 0.0f;
    float m_rotation = 0.0f;
    float m_amountMinimum = 0.0f;
    float m_amountMaximum = 1.0f;
    float m_amount = 0.0f;
    misc::qvFileName m_fileName;
};

// How one geometry object is drawn. Copies share the applier.
class qvAppearance
{
public:
    // Grey 0.8, opaque, no textures, solid lines, a default applier.
    qvAppearance();

    const qvColor& GetColor() const { return m_color; }
    // 0 is opaque; GL draws with 1 - alpha.
    float GetAlpha() const { return m_alpha; }
    // Drawn on texture unit 0.
    const qvAppearanceTexture& GetTexture() const { return m_texture; }
    // The reflection map, on texture unit 1.
    const qvAppearanceTexture& GetReflection() const { return m_reflection; }
    float GetReflectivity() const { return m_reflection.GetAmount(); }
    const misc::qvFileName& GetReflectionFileName() const { return m_reflection.GetFileName(); }
    double GetPointSize() const { return m_pointSize; }
    double GetLineWidth() const { return m_lineWidth; }
    double GetLineStippleFactor() const { return m_lineStippleFactor; }
    double GetLineStipplePattern() const { return m_lineStipplePattern; }
    const misc::qvAutoPointer<qvAppearanceApplierIntf>& GetApplier() const { return m_applier; }

    void SetColor(const qvColor& color) { m_color = color; }
    // Outside [alpha minimum, alpha maximum]: misc::qvRangeException<float>,
    // alpha kept.
    void SetAlpha(float alpha);
    void SetTexture(const qvAppearanceTexture& texture) { m_texture = texture; }
    // The reflection's amount, range-checked like SetAlpha.
    void SetReflectivity(float reflectivity) { m_reflection.SetAmount(reflectivity); }
    void SetReflectionFileName(const misc::qvFileName& fileName)
    {
        m_reflection.SetFileName(fileName);
    }

private:
    qvColor m_color;
    float m_alphaMinimum = 0.0f;
    float m_alphaMaximum = 1.0f;
    float m_alpha = 0.0f;
    qvAppearanceTexture m_texture;
    qvAppearanceTexture m_reflection;
    double m_pointSize = 1.0;
    double m_lineWidth = 1.0;
    double m_lineStippleFactor = 1.0;
    // 65535: a solid line.
    double m_lineStipplePattern = 65535.0;
    misc::qvAutoPointer<qvAppearanceApplierIntf> m_applier;
};

} // namespace mmedia
