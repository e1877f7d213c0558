/*
 * Sets up the default appearance and guards its bounded values: alpha and texture amount pass
 * through one range check, while scale, offset and rotation are stored as given.
 */
#include "post/machine/qvAppearance.h"

#include "foundation/misc/qvRangeException.h"
#include "post/machine/qvAppearanceDefaultApplier.h"

namespace mmedia
{
namespace
{

constexpr unsigned short kRangePrecision = 0;

// The test precedes the store, so a refused value leaves the target unchanged. With limits 0 and
// 1, 1.0 is accepted and 1.5 throws.
void SetInRange(float& target, float minimum, float maximum, float value)
{
    // Written so that NaN is refused too.
    if (!(value >= minimum && value <= maximum))
        throw misc::qvRangeException<float>(minimum, maximum, value, kRangePrecision);
    target = value;
}

} // namespace

qvAppearanceTexture::qvAppearanceTexture() : m_fileName(std::string(), false) {}

void qvAppearanceTexture::SetScale(float u, float v)
{
    m_scaleU = u;
    m_scaleV = v;
}

void qvAppearanceTexture::SetOffset(float u, float v)
{
    m_offsetU = u;
    m_offsetV = v;
}

void qvAppearanceTexture::SetRotation(float degrees)
{
    m_rotation = degrees;
}

void qvAppearanceTexture::SetAmount(float amount)
{
    SetInRange(m_amount, m_amountMinimum, m_amountMaximum, amount);
}

qvAppearance::qvAppearance() : m_color(0.8f, 0.8f, 0.8f), m_applier(new qvAppearanceDefaultApplier)
{
}

void qvAppearance::SetAlpha(float alpha)
{
    SetInRange(m_alpha, m_alphaMinimum, m_alphaMaximum, alpha);
}

} // namespace mmedia
