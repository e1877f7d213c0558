#pragma once

namespace mmedia
{

// A colour of three components 0 to 1: of machine appearances, the view
// background and the tool-path graphic.
class qvColor
{
public:
    qvColor() = default;
    qvColor(float red, float green, float blue) : m_red(red), m_green(green), m_blue(blue) {}

    float GetRed() const { return m_red; }
    float GetGreen() const { return m_green; }
    float GetBlue() const { return m_blue; }
    void SetRed(float red) { m_red = red; }
    void SetGreen(float green) { m_green = green; }
    void SetBlue(float blue) { m_blue = blue; }

    bool operator==(const qvColor& other) const
    {
        return m_red == other.m_red && m_green == other.m_green && m_blue == other.m_blue;
    }
    bool operator!=(const qvColor& other) const { return !(*this == other); }

private:
    float m_red = 0.0f;
    float m_green = 0.0f;
    float m_blue = 0.0f;
};

} // namespace mmedia
