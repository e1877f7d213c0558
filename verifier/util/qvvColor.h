/*
 * Stores a colour as four bytes and offers it both as bytes and as floats from 0 to 1.
 */
#pragma once

#include <cstdint>

namespace Verifier
{

// RGBA colour in four bytes; OpenGL and the interface see channels 0..1.
class qvvColor
{
public:
    qvvColor() = default;
    // The argument type decides the meaning: 1.0f is a full channel, the byte 1 is one step of
    // 255. Plain int or double arguments fit both overloads equally well and are rejected as
    // ambiguous.
    qvvColor(float red, float green, float blue);
    qvvColor(float red, float green, float blue, float alpha);
    qvvColor(uint8_t red, uint8_t green, uint8_t blue);
    qvvColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);

    bool operator!=(const qvvColor& other) const;
    bool operator==(const qvvColor& other) const { return !(*this != other); }

    // A float does not always come back exactly: 0.5 is stored as 127 and read as about 0.498.
    float GetRed() const { return m_red / 255.0f; }
    float GetGreen() const { return m_green / 255.0f; }
    float GetBlue() const { return m_blue / 255.0f; }
    float GetAlpha() const { return m_alpha / 255.0f; }

    uint8_t GetRedByte() const { return m_red; }
    uint8_t GetGreenByte() const { return m_green; }
    uint8_t GetBlueByte() const { return m_blue; }
    uint8_t GetAlphaByte() const { return m_alpha; }

    void SetRed(float red);
    void SetGreen(float green);
    void SetBlue(float blue);

    // Channel value 0..1 to byte; out-of-range values clamp to 0 or 255.
    static uint8_t ToByte(float channel);

private:
    uint8_t m_red = 0;
    uint8_t m_green = 0;
    uint8_t m_blue = 0;
    // Reads back as about 0.498; there is no alpha setter, so another value comes from a
    // four-channel constructor.
    uint8_t m_alpha = 127;
};

} // namespace Verifier
