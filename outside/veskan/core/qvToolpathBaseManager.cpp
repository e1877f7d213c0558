/*
 * Holds two copies of the tool-path graphic settings, one that is edited in place and one that
 * drawing reads, and moves the first into the second only when settings are applied or the graphic
 * is rebuilt. The virtual methods here are defaults for a derived class to override: they record
 * calls, return fixed answers or do nothing, and draw nothing themselves. The tool path's extent
 * is not computed here but handed in through SetMinMax, and both range getters refuse to answer
 * until that has happened.
 */
#include "outside/veskan/core/qvToolpathBaseManager.h"

namespace tpgraphic
{

namespace
{

// The display names of the draw modes, by mode.
const char* const kDrawModeNames[] = {"Standard",
                                      "Tools",
                                      "Operations",
                                      "Toolpath sequence",
                                      "Angle scale, axis 1",
                                      "Angle scale, axis 2",
                                      "Rotary axis reversal, axis 1",
                                      "Rotary axis reversal, axis 2",
                                      "Angle change, axis 1",
                                      "Angle change, axis 2",
                                      "Linear axis reversal",
                                      "Orientation change",
                                      "Segment length",
                                      "Move kind",
                                      "Leads and links",
                                      "Cutting moves",
                                      "Axis pole",
                                      "Tool axis change"};
// Taken from the array, so it follows the list. A name's position is its mode number, so inserting
// one in the middle renumbers all modes after it.
const int kDrawModeCount = sizeof(kDrawModeNames) / sizeof(kDrawModeNames[0]);

// Without a tool path to measure, the rotary axes span a half turn.
const double kLowestAngle = -90.0;
const double kHighestAngle = 90.0;

} // namespace

void qvToolpathBaseManager::PrepareColorSchemes(int kind)
{
    // Repeated kinds are kept: preparing kind 3 twice leaves two entries.
    m_preparedSchemes.push_back(kind);
}

void qvToolpathBaseManager::ApplyGraphicSettings()
{
    m_applied = m_params;
    ++m_applyCount;
}

void qvToolpathBaseManager::WriteGraphicSettings(const std::string& section,
                                                 const std::string& fileName) const
{
    // Writes the edited settings, including changes that have not been applied yet.
    m_params.WriteIni(section, fileName);
}

bool qvToolpathBaseManager::GetMinMax(cadcam::qvTPoint3d<double>& minimum,
                                      cadcam::qvTPoint3d<double>& maximum) const
{
    if (!m_hasMinMax)
        return false;
    minimum = m_minimum;
    maximum = m_maximum;
    return true;
}

bool qvToolpathBaseManager::GetFeedRateMinMax(double& minimum, double& maximum) const
{
    if (!m_hasMinMax)
        return false;
    minimum = m_minimumFeed;
    maximum = m_maximumFeed;
    return true;
}

void qvToolpathBaseManager::SetMinMax(const cadcam::qvTPoint3d<double>& minimum,
                                      const cadcam::qvTPoint3d<double>& maximum, double minimumFeed,
                                      double maximumFeed)
{
    // One flag covers both the box and the feed range, so they become available together and
    // ClearMinMax withdraws both.
    m_hasMinMax = true;
    m_minimum = minimum;
    m_maximum = maximum;
    m_minimumFeed = minimumFeed;
    m_maximumFeed = maximumFeed;
}

std::string qvToolpathBaseManager::GetDrawModeName(int mode) const
{
    // With 18 names, mode 17 gives "Tool axis change", while 18 and -1 give an empty string.
    if (mode < 0 || mode >= kDrawModeCount)
        return std::string();
    return kDrawModeNames[mode];
}

qvToolpathColorScheme qvToolpathBaseManager::GetModeScheme(int mode) const
{
    qvToolpathColorScheme scheme = m_params.GetDefaultColorScheme(mode);
    // Stamps the requested mode on the copy, whatever mode the default scheme carried; the stored
    // settings stay as they are.
    scheme.SetDrawMode(mode);
    return scheme;
}

bool qvToolpathBaseManager::Rebuild()
{
    ++m_rebuildCount;
    // A virtual call, so a derived class's own apply step runs here too.
    ApplyGraphicSettings();
    return true;
}

void qvToolpathBaseManager::Redraw() {}

bool qvToolpathBaseManager::CanDrawPlain() const
{
    return true;
}

bool qvToolpathBaseManager::OffersPlainAlways() const
{
    return true;
}

bool qvToolpathBaseManager::OffersPlainWhenPlain() const
{
    return true;
}

void qvToolpathBaseManager::LeavePlain() {}

void qvToolpathBaseManager::SetModeOption(bool) {}

void qvToolpathBaseManager::SetAutoAdjust(bool on)
{
    m_autoAdjust = on;
}

std::string qvToolpathBaseManager::GetAxisCaption(int axis) const
{
    // Any axis other than 2 gets the first caption, 0 included.
    return axis == 2 ? "Axis 2" : "Axis 1";
}

void qvToolpathBaseManager::GetAngleRange(int /*axis*/, double& lowest, double& highest) const
{
    lowest = kLowestAngle;
    highest = kHighestAngle;
}

} // namespace tpgraphic
