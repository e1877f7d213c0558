#pragma once

#include <functional>

#include "foundation/misc/qvAutoPointer.h"
#include "gui/analysis/qvColorListControlBase.h"
#include "gui/core/qvIVeskGuiWindows.h"
#include "gui/shell/qvVeskBar.h"
#include "gui/shell/qvVeskToolbar.h"
#include "outside/veskan/core/qvToolpathBaseManager.h"
#include "outside/veskan/core/qvToolpathColorSchemeList.h"
#include "platform/qvWindowHandle.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class qvColorListControl;
class qvColorListControl2;
class qvColorSchemaAdjustRunner;
class qvVeskFrame;
class wxChoice;
class wxCommandEvent;
class wxStaticText;
class wxUpdateUIEvent;

namespace platform
{
namespace kit
{
class qvKitMessageEvent;
} // namespace kit
} // namespace platform

// The docking bar in which the user picks how the tool path is coloured (its
// draw mode) and edits the colour scheme of that mode. It writes the mode and
// the schemes into the tool-path manager's graphic settings and lets the
// manager rebuild the graphic.
class qvVeskBarToolpathAnalysis : public qvVeskBar,
                                  public qvColorListOwner,
                                  public qvIVeskToolpathAnalysisBar
{
public:
    // How the frame creates it.
    static constexpr int kCommandId = 2067;
    static constexpr int kTemplateId = 185;
    // The toolbar's commands.
    static constexpr int kCommandSelectScheme = 36127;
    static constexpr int kCommandRefresh = 36105;
    static constexpr int kCommandAdd = 36102;
    static constexpr int kCommandDelete = 36103;
    static constexpr int kCommandAdjust = 36118;
    static constexpr int kCommandAutoadjust = 36120;
    // The toolbar resources with 16 and 24 pixel images.
    static constexpr int kToolbarSmall = 148;
    static constexpr int kToolbarLarge = 194;
    // The lists' control and the prompt shown for the uncoloured mode.
    static constexpr int kControlList = 1158;
    static constexpr int kControlPrompt = 1164;
    // The draw modes the bar knows, 0 to kLastDrawMode.
    static constexpr int kLastDrawMode = 17;
    static constexpr int kListMargin = 3;

    // One entry of the draw-mode box: the mode's name and the mode.
    typedef std::pair<std::string, int> ComboEntry;

    qvVeskBarToolpathAnalysis();
    ~qvVeskBarToolpathAnalysis() override;

    // Makes the toolbar, the two lists and the prompt.
    bool InitializeBar() override;

    // Not owned; the frame that created the bar.
    void SetFrame(qvVeskFrame* frame) { m_frame = frame; }
    qvVeskFrame* GetFrame() const { return m_frame; }

    // Takes the manager of the loaded tool path and, when there is one,
    // refills the draw-mode box.
    void SetToolpathManager(misc::qvAutoPointer<tpgraphic::qvToolpathBaseManager> manager);
    misc::qvAutoPointer<tpgraphic::qvToolpathBaseManager> GetToolpathManager() const
    {
        return m_manager;
    }
    // Fills the box with the modes the manager offers and shows the
    // settings' mode; false without a manager.
    bool UpdateDrawModeCombo() override;
    // The window the draw-mode message is posted to.
    HWND GetHandle() override;

    // The core changed its scheme by tool or by operation.
    void OnToolColorSchemeChanged() override;
    void OnOperationColorSchemeChanged() override;

    // The lists tell each edit of the shown scheme.
    void SetModified(bool value) override;
    void UpdateToolbarButtons() override;
    qvVeskanFacade* GetColorListCore() const override;
    bool IsModified() const { return m_modified; }

    // The draw-mode box's choice, and the draw-mode message with a mode.
    void OnDrawModeSelected();
    void SelectDrawMode(int mode);
    // The toolbar's commands.
    void OnRefresh();
    void OnAdd();
    void OnDelete();
    // Add and Delete: the edit, then the modified state and the angle records.
    void EditActiveList(const std::function<void(qvColorListControlBase&)>& edit, int modifyRow);
    void OnAdjust();
    void OnAutoadjust();
    // Whether the toolbar's command is enabled now.
    bool IsCommandEnabled(int command) const;

    // Replaces the adjust dialogs, for callers that answer them.
    void SetAdjustDialogs(std::unique_ptr<qvColorSchemaAdjustRunner> dialogs);

    qvVeskToolbarBar& GetToolbar() { return m_toolbar; }
    wxChoice* GetDrawModeCombo() const { return m_combo; }
    const std::vector<ComboEntry>& GetComboEntries() const { return m_entries; }
    const std::vector<int>& GetUnavailableModes() const { return m_unavailable; }
    qvColorListControl* GetFirstList() const { return m_list1; }
    qvColorListControl2* GetSecondList() const { return m_list2; }
    wxStaticText* GetPrompt() const { return m_prompt; }
    // The bar's copy of the schemes.
    const tpgraphic::qvToolpathColorSchemeList& GetSchemeList() const { return m_schemes; }

private:
    void CreateToolbar();
    void CreateLists();
    void OnKitMessage(platform::kit::qvKitMessageEvent& event);
    void OnChoice(wxCommandEvent& event);
    void OnCommand(wxCommandEvent& event);
    void OnUpdateCommand(wxUpdateUIEvent& event);

    tpgraphic::qvToolpathGraphicIniParams& Settings() const;
    // The list of the settings' draw mode; null before the lists exist.
    qvColorListControlBase* ActiveList() const;
    qvColorListControlBase* ListOfMode(int mode) const;
    // Loads the settings' mode into both lists.
    void LoadMode();
    void ActivatePage(int mode);
    void ShowMode(int mode);
    // Applies the shown scheme; shown errors end in the plain fall-back.
    void ApplyScheme(qvColorListControlBase& list);
    void SendSchemeToCore(int mode);
    void FallBackToPlain();
    // Selects the box's entry of the mode, without notification.
    void SelectEntryOfMode(int mode);
    int FindEntry(const std::string& name, int mode) const;
    void AdjustRange(qvColorListControlBase& list, int mode);
    void AdjustReversal(qvColorListControlBase& list, int mode);
    void AdjustSequence(qvColorListControlBase& list);

    // Destroyed before the bar's base takes its other children.
    // The draw-mode box stands in place of its first button.
    qvVeskToolbarBar m_toolbar;
    qvVeskFrame* m_frame = nullptr;
    // Children of the bar: wx destroys them with it.
    qvColorListControl* m_list1 = nullptr;
    qvColorListControl2* m_list2 = nullptr;
    misc::qvAutoPointer<tpgraphic::qvToolpathBaseManager> m_manager;
    tpgraphic::qvToolpathColorSchemeList m_schemes;
    bool m_autoAdjust = false;
    int m_listMargin = kListMargin;
    std::vector<ComboEntry> m_entries;
    std::vector<int> m_unavailable;
    bool m_modified = false;
    // Set while the bar itself sends a scheme to the core.
    bool m_applying = false;
    bool m_firstActivation4 = true;
    bool m_firstActivation5 = true;

    wxChoice* m_combo = nullptr;
    wxStaticText* m_prompt = nullptr;
    std::unique_ptr<qvColorSchemaAdjustRunner> m_adjustDialogs;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(qvVeskBarToolpathAnalysis);
};
