#pragma once

#include <string>
#include <vector>

#include "outside/veskan/core/qvToolpathGraphicIniParams.h"

namespace tpgraphic
{

// Draws the tool path of the loaded operations. The GUI edits the graphic
// settings in place; they take effect with ApplyGraphicSettings.
class qvToolpathBaseManager
{
public:
    qvToolpathBaseManager() = default;
    virtual ~qvToolpathBaseManager() = default;
    qvToolpathBaseManager(const qvToolpathBaseManager&) = delete;
    qvToolpathBaseManager& operator=(const qvToolpathBaseManager&) = delete;

    qvToolpathGraphicIniParams& GetGraphicIniParams() { return m_params; }
    const qvToolpathGraphicIniParams& GetGraphicIniParams() const { return m_params; }

    // Builds the colour scheme of one kind for the loaded operations.
    virtual void PrepareColorSchemes(int kind);
    // Takes the edited graphic settings into use.
    virtual void ApplyGraphicSettings();
    virtual void WriteGraphicSettings(const std::string& section,
                                      const std::string& fileName) const;

    // The settings drawing uses: those of the last ApplyGraphicSettings.
    const qvToolpathGraphicIniParams& GetAppliedGraphicIniParams() const { return m_applied; }
    // The kinds PrepareColorSchemes was called with, in order.
    const std::vector<int>& GetPreparedColorSchemes() const { return m_preparedSchemes; }
    int GetApplyGraphicSettingsCount() const { return m_applyCount; }

private:
    qvToolpathGraphicIniParams m_params;
    qvToolpathGraphicIniParams m_applied;
    std::vector<int> m_preparedSchemes;
    int m_applyCount = 0;
};

} // namespace tpgraphic
