#pragma once

#include <map>

#include "outside/veskan/core/qvToolpathColorScheme.h"

namespace tpgraphic
{

// One colour scheme per draw mode.
class qvToolpathColorSchemeList
{
public:
    // A mode without a scheme gives an empty scheme of that mode.
    qvToolpathColorScheme GetToolpathColorScheme(int drawMode) const;
    // Lands under the scheme's own draw mode.
    void SetToolpathColorScheme(const qvToolpathColorScheme& scheme);

    bool operator==(const qvToolpathColorSchemeList& other) const
    {
        return m_schemes == other.m_schemes;
    }
    bool operator!=(const qvToolpathColorSchemeList& other) const { return !(*this == other); }

private:
    std::map<int, qvToolpathColorScheme> m_schemes;
};

} // namespace tpgraphic
