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

} // namespace tpgraphic
