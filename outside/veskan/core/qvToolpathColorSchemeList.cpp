/*
 * Stores schemes in a map by draw mode and hands out copies, so an edited scheme takes effect only
 * once set back.
 */
#include "outside/veskan/core/qvToolpathColorSchemeList.h"

namespace tpgraphic
{

qvToolpathColorScheme qvToolpathColorSchemeList::GetToolpathColorScheme(int drawMode) const
{
    const auto it = m_schemes.find(drawMode);
    return it != m_schemes.end() ? it->second : qvToolpathColorScheme(drawMode);
}

void qvToolpathColorSchemeList::SetToolpathColorScheme(const qvToolpathColorScheme& scheme)
{
    m_schemes[scheme.GetDrawMode()] = scheme;
}

} // namespace tpgraphic
