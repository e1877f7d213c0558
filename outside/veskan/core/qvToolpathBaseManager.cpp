#include "outside/veskan/core/qvToolpathBaseManager.h"

namespace tpgraphic
{

void qvToolpathBaseManager::PrepareColorSchemes(int kind)
{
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
    m_hasMinMax = true;
    m_minimum = minimum;
    m_maximum = maximum;
    m_minimumFeed = minimumFeed;
    m_maximumFeed = maximumFeed;
}

} // namespace tpgraphic
