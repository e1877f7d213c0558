#include "gui/core/qvVeskGuiControllerParams.h"

namespace
{

const unsigned kDefaultAnimationLength = 600;
// The settings file keeps six decimals, which can put a byte's component up to
// 1.3e-4 of a byte below it (234/255 is stored as 0.917647, 233.99998 bytes);
// truncating would lose a step on every save. This much under a whole byte
// still counts as that byte.
const float kByteSlack = 1e-3f;

uint32_t ToByte(float component)
{
    const float scaled = component * 255.0f + kByteSlack;
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 255.0f)
        return 255;
    return static_cast<uint32_t>(scaled);
}

} // namespace

qvVeskGuiControllerParams::qvVeskGuiControllerParams()
{
    SetDefaults();
}

// A missing key reads as these, and the settings are always read before use,
// so the defaults are those of the readers: black background, gradient from
// black to white, collision control on.
void qvVeskGuiControllerParams::SetDefaults()
{
    m_stopMode = 0;
    m_stopOnToolChange = false;
    m_enableMoveStopCount = false;
    m_moveStopCount = 0;
    m_enableXStopValue = false;
    m_xStopValue = "0";
    m_enableYStopValue = false;
    m_yStopValue = "0";
    m_enableZStopValue = false;
    m_zStopValue = "0";
    m_enableXStopChange = false;
    m_enableYStopChange = false;
    m_enableZStopChange = false;
    m_stopAtBlockId = false;
    m_operation = 0;
    m_stopOperationNumber = 0;
    m_blockId = 0;
    m_enableCCWhenVerifierEnabled = false;
    m_collisionControlEnabled = true;
    m_notifyCollision = false;
    m_notifyMismatch = false;
    m_notifyOutOfLimits = false;
    m_notifyVerification = false;
    m_collisionTolerance = 0.0;
    m_betweenMovesCollisionControl = true;
    m_blockIdFirst = 0;
    m_blockIdLast = 0;
    m_metricUnits = true;
    m_rulerDisplayed = true;
    m_showCenterPoint = false;
    m_showMachineCenterPoint = true;
    m_compassDisplayed = true;
    SetGradientBackground(true);
    m_backgroundGradient = mmedia::qvColorGradient(
        mmedia::qvColorGradient::Horizontal, mmedia::qvColor(0, 0, 0), mmedia::qvColor(1, 1, 1));
    m_backgroundColor = mmedia::qvColor(0, 0, 0);
    m_coordinateCrossPosition = BottomLeft;
    m_rulerPosition = BottomRight;
    m_animationLength = kDefaultAnimationLength;
    m_layoutParams = qvVeskGuiLayoutParams();
    m_toolpathGraphic = tpgraphic::qvToolpathGraphicIniParams();
}

void qvVeskGuiControllerParams::SetSolidBackground(bool solid)
{
    m_solidBackground = solid;
    m_gradientBackground = !solid;
}

void qvVeskGuiControllerParams::SetGradientBackground(bool gradient)
{
    m_gradientBackground = gradient;
    m_solidBackground = !gradient;
}

uint32_t qvVeskGuiControllerParams::ToColorRef(const mmedia::qvColor& color)
{
    return ToByte(color.GetRed()) | (ToByte(color.GetGreen()) << 8) |
           (ToByte(color.GetBlue()) << 16);
}

mmedia::qvColor qvVeskGuiControllerParams::FromColorRef(uint32_t color)
{
    return mmedia::qvColor(static_cast<float>(color & 0xFF) / 255.0f,
                           static_cast<float>((color >> 8) & 0xFF) / 255.0f,
                           static_cast<float>((color >> 16) & 0xFF) / 255.0f);
}

uint32_t qvVeskGuiControllerParams::GetBackgroundColorRef() const
{
    return ToColorRef(m_backgroundColor);
}

void qvVeskGuiControllerParams::SetBackgroundColorRef(uint32_t color)
{
    m_backgroundColor = FromColorRef(color);
}

uint32_t qvVeskGuiControllerParams::GetGradientStartColorRef() const
{
    return ToColorRef(m_backgroundGradient.GetStartColor());
}

void qvVeskGuiControllerParams::SetGradientStartColorRef(uint32_t color)
{
    m_backgroundGradient.SetStartColor(FromColorRef(color));
}

uint32_t qvVeskGuiControllerParams::GetGradientEndColorRef() const
{
    return ToColorRef(m_backgroundGradient.GetEndColor());
}

void qvVeskGuiControllerParams::SetGradientEndColorRef(uint32_t color)
{
    m_backgroundGradient.SetEndColor(FromColorRef(color));
}
