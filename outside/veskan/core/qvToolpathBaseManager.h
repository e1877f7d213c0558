#pragma once

#include <string>
#include <vector>

#include "foundation/geometry/qvTPoint3d.h"
#include "outside/veskan/core/qvToolpathColorScheme.h"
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

    // The draw modes the manager offers, by their display names; empty for
    // a mode it does not offer.
    virtual std::string GetDrawModeName(int mode) const;
    // A scheme of the mode for the loaded tool path.
    virtual qvToolpathColorScheme GetModeScheme(int mode) const;
    // Builds the tool-path graphic anew from the settings; false when it
    // could not.
    virtual bool Rebuild();
    // Draws the tool path again without colouring.
    virtual void Redraw();
    // Whether the tool path can be drawn without colouring, and when the
    // uncoloured mode is offered: always, or while it is the current one.
    virtual bool CanDrawPlain() const;
    virtual bool OffersPlainAlways() const;
    virtual bool OffersPlainWhenPlain() const;
    // A coloured mode takes over from the uncoloured one.
    virtual void LeavePlain();
    // The option of the current draw mode.
    virtual void SetModeOption(bool on);
    // Whether the next Rebuild fits the scheme's values to the tool path.
    virtual void SetAutoAdjust(bool on);
    // Of the rotary axis 1 or 2: its caption and the lowest and highest
    // value the tool path takes.
    virtual std::string GetAxisCaption(int axis) const;
    virtual void GetAngleRange(int axis, double& lowest, double& highest) const;

    bool GetAutoAdjust() const { return m_autoAdjust; }
    int GetRebuildCount() const { return m_rebuildCount; }

    virtual void WriteGraphicSettings(const std::string& section,
                                      const std::string& fileName) const;

    // The rendering commands keep their state in the graphic settings, so a
    // reset of the settings resets them too.
    // Which points of the tool the path joins: 1 the tool tip, 2 the tool
    // centre.
    static constexpr int kToolTipPoints = 1;
    static constexpr int kToolCenterPoints = 2;
    void ShowToolCenterPoints() { m_params.SetToolpathPosition(kToolCenterPoints); }
    void ShowToolTipPoints() { m_params.SetToolpathPosition(kToolTipPoints); }
    int GetToolPointKind() const { return m_params.GetToolpathPosition(); }
    // Which operations are drawn: 1 all, 2 the current one.
    static constexpr int kAllOperations = 1;
    static constexpr int kCurrentOperation = 2;
    void RenderAllOperations() { m_params.SetRenderingMode(kAllOperations); }
    void RenderCurrentOperation() { m_params.SetRenderingMode(kCurrentOperation); }
    int GetRenderingMode() const { return m_params.GetRenderingMode(); }
    // How much of the path around the tool is drawn: 2 what the tool
    // followed, 3 a trace behind the tool, 4 a segment around it.
    static constexpr int kFollow = 2;
    static constexpr int kTrace = 3;
    static constexpr int kSegment = 4;
    void RenderFollow() { m_params.SetComplRenderingMode(kFollow); }
    void RenderTrace() { m_params.SetComplRenderingMode(kTrace); }
    void RenderSegment() { m_params.SetComplRenderingMode(kSegment); }
    int GetComplRenderingMode() const { return m_params.GetComplRenderingMode(); }
    // What is drawn beside the path.
    void EnableToolAxis(bool enable) { m_params.SetToolAxisDisplay(enable); }
    bool IsToolAxisEnabled() const { return m_params.GetToolAxisDisplay(); }
    void SetToolTipPointsEnabled(bool enable) { m_params.SetToolTipPoints(enable); }
    bool GetToolTipPointsEnabled() const { return m_params.GetToolTipPoints(); }
    void EnableLead(bool enable) { m_params.SetLeads(enable); }
    bool IsLeadEnabled() const { return m_params.GetLeads(); }
    void EnableLink(bool enable) { m_params.SetLinks(enable); }
    bool IsLinkEnabled() const { return m_params.GetLinks(); }
    // Whether the loaded operations tell their leads and links apart.
    bool HasLeadLinkInformation() const { return m_leadLinkInformation; }
    void SetLeadLinkInformation(bool available) { m_leadLinkInformation = available; }

    // The extent of the loaded tool path: the box of its moves' first three
    // values, and the range of its feed moves' feed rates. False, with the
    // arguments unchanged, while there is no tool path with moves.
    bool GetMinMax(cadcam::qvTPoint3d<double>& minimum, cadcam::qvTPoint3d<double>& maximum) const;
    bool GetFeedRateMinMax(double& minimum, double& maximum) const;
    void SetMinMax(const cadcam::qvTPoint3d<double>& minimum,
                   const cadcam::qvTPoint3d<double>& maximum, double minimumFeed,
                   double maximumFeed);
    void ClearMinMax() { m_hasMinMax = false; }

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
    bool m_leadLinkInformation = false;
    bool m_hasMinMax = false;
    cadcam::qvTPoint3d<double> m_minimum;
    cadcam::qvTPoint3d<double> m_maximum;
    double m_minimumFeed = 0.0;
    double m_maximumFeed = 0.0;
    int m_rebuildCount = 0;
    bool m_autoAdjust = false;
};

} // namespace tpgraphic
