#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "gui/core/qvVeskGuiControl.h"
#include "outside/veskan/core/qvToolpathBaseManager.h"
#include "platform/qvWindowHandle.h"

#include <wx/panel.h>

class wxChoice;

namespace platform
{
namespace kit
{
class qvKitMessageEvent;
} // namespace kit
} // namespace platform

// The tool-path analysis bar: how the core draws the tool path, and the
// colours by tool and by operation.
class qvVeskBarToolpathAnalysis : public wxPanel, public qvVeskGuiControl
{
public:
    // The command of the draw-mode box.
    static const int kDrawModeCommand = 36127;
    // Draw modes by which the colour schemes are drawn.
    static const int kDrawModeByTool = 1;
    static const int kDrawModeByOperation = 2;

    explicit qvVeskBarToolpathAnalysis(wxWindow* parent);
    ~qvVeskBarToolpathAnalysis() override;

    void SetToolpathManager(misc::qvAutoPointer<tpgraphic::qvToolpathBaseManager> manager);
    misc::qvAutoPointer<tpgraphic::qvToolpathBaseManager> GetToolpathManager() const
    {
        return m_manager;
    }
    void RefreshToolColorScheme();
    void RefreshOperationColorScheme();
    // Refills the draw-mode box and selects the manager's mode.
    void UpdateDrawModeCombo();
    // The window the draw-mode message is posted to.
    HWND GetHandle();

    // The draw mode the bar selected last; -1 before.
    int GetDrawMode() const { return m_drawMode; }
    // The scheme indices the colour lists took; 0 before.
    int GetToolColorScheme() const { return m_toolScheme; }
    int GetOperationColorScheme() const { return m_operationScheme; }
    wxChoice* GetDrawModeCombo() const { return m_drawModes; }

private:
    void OnKitMessage(platform::kit::qvKitMessageEvent& event);
    void OnDrawModeChosen(wxCommandEvent& event);
    void SelectDrawMode(int mode);
    void RefreshColorScheme(int scheme, int drawMode, int& listScheme);

    misc::qvAutoPointer<tpgraphic::qvToolpathBaseManager> m_manager;
    wxChoice* m_drawModes = nullptr;
    int m_drawMode = -1;
    int m_toolScheme = 0;
    int m_operationScheme = 0;
};
