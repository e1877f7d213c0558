/*
 * Turns float channels into the bytes a colour stores and compares colours by all four bytes. The
 * float constructors and the setters go through ToByte, while the byte constructors take their
 * arguments unchanged.
 */
#include "verifier/util/qvvColor.h"

#include <cmath>

namespace Verifier
{

// Alpha keeps its member default of 127 here, as in the three-byte constructor.
qvvColor::qvvColor(float red, float green, float blue)
    : m_red(ToByte(red)), m_green(ToByte(green)), m_blue(ToByte(blue))
{
}

qvvColor::qvvColor(float red, float green, float blue, float alpha)
    : m_red(ToByte(red)), m_green(ToByte(green)), m_blue(ToByte(blue)), m_alpha(ToByte(alpha))
{
}

qvvColor::qvvColor(uint8_t red, uint8_t green, uint8_t blue)
    : m_red(red), m_green(green), m_blue(blue)
{
}

qvvColor::qvvColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
    : m_red(red), m_green(green), m_blue(blue), m_alpha(alpha)
{
}

bool qvvColor::operator!=(const qvvColor& other) const
{
    return m_red != other.m_red || m_green != other.m_green || m_blue != other.m_blue ||
           m_alpha != other.m_alpha;
}

void qvvColor::SetRed(float red)
{
    m_red = ToByte(red);
}

void qvvColor::SetGreen(float green)
{
    m_green = ToByte(green);
}

void qvvColor::SetBlue(float blue)
{
    m_blue = ToByte(blue);
}

uint8_t qvvColor::ToByte(float channel)
{
    // Truncation toward zero keeps 0.5 at 127; clamping instead of keeping the
    // low bits stops an over-bright scale value from turning dark.
    const double scaled = static_cast<double>(channel) * 255.0;
    // Written as a negated comparison so that NaN also ends here as 0; converting NaN to an
    // integer type would be undefined.
    if (!(scaled > 0.0))
        return 0;
    if (scaled >= 255.0)
        return 255;
    return static_cast<uint8_t>(std::trunc(scaled));
}

} // namespace Verifier
