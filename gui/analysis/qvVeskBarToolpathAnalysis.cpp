#include "gui/analysis/qvVeskBarToolpathAnalysis.h"

#include "platform/kit/qvKitMessageEvent.h"
#include "platform/kit/qvKitMessages.h"
#include "platform/kit/qvKitWindow.h"

#include <wx/choice.h>
#include <wx/sizer.h>

namespace
{

// The manager's draw modes, in the order of their values.
const char* const kDrawModeNames[] = {"Standard", "Tools", "Operations"};
const int kDrawModeCount = 3;

} // namespace

qvVeskBarToolpathAnalysis::qvVeskBarToolpathAnalysis(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(200, 120))
{
    // wx window ids stop below the command number.
    m_drawModes = new wxChoice(this, wxID_ANY);
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_drawModes, 0, wxEXPAND | wxALL, 2);
    SetSizer(sizer);
    Bind(platform::kit::QV_EVT_KIT_MESSAGE, &qvVeskBarToolpathAnalysis::OnKitMessage, this);
    m_drawModes->Bind(wxEVT_CHOICE, &qvVeskBarToolpathAnalysis::OnDrawModeChosen, this);
}

qvVeskBarToolpathAnalysis::~qvVeskBarToolpathAnalysis() = default;

HWND qvVeskBarToolpathAnalysis::GetHandle()
{
    return platform::kit::ToHandle(this);
}

void qvVeskBarToolpathAnalysis::SetToolpathManager(
    misc::qvAutoPointer<tpgraphic::qvToolpathBaseManager> manager)
{
    m_manager = manager;
    UpdateDrawModeCombo();
}

void qvVeskBarToolpathAnalysis::OnKitMessage(platform::kit::qvKitMessageEvent& event)
{
    if (event.GetNumber() != platform::kit::kMsgDrawMode)
    {
        event.Skip();
        return;
    }
    SelectDrawMode(static_cast<int>(event.GetLParam()));
}

void qvVeskBarToolpathAnalysis::OnDrawModeChosen(wxCommandEvent& event)
{
    SelectDrawMode(event.GetSelection());
}

void qvVeskBarToolpathAnalysis::SelectDrawMode(int mode)
{
    m_drawMode = mode;
    if (mode >= 0 && mode < static_cast<int>(m_drawModes->GetCount()))
        m_drawModes->SetSelection(mode);
    if (m_manager.IsNull())
        return;
    m_manager->GetGraphicIniParams().SetDrawMode(mode);
    m_manager->ApplyGraphicSettings();
}

void qvVeskBarToolpathAnalysis::RefreshColorScheme(int scheme, int drawMode, int& listScheme)
{
    if (IsBeingDeleted() || m_manager.IsNull())
        return;
    listScheme = scheme;
    // The analysis colours follow the scheme only while it is drawn.
    if (m_manager->GetGraphicIniParams().GetDrawMode() == drawMode)
        m_manager->PrepareColorSchemes(scheme);
}

void qvVeskBarToolpathAnalysis::RefreshToolColorScheme()
{
    RefreshColorScheme(1, kDrawModeByTool, m_toolScheme);
}

void qvVeskBarToolpathAnalysis::RefreshOperationColorScheme()
{
    RefreshColorScheme(2, kDrawModeByOperation, m_operationScheme);
}

void qvVeskBarToolpathAnalysis::UpdateDrawModeCombo()
{
    if (m_manager.IsNull())
        return;
    m_drawModes->Clear();
    for (int mode = 0; mode < kDrawModeCount; ++mode)
        m_drawModes->Append(kDrawModeNames[mode]);
    const int current = m_manager->GetGraphicIniParams().GetDrawMode();
    if (current >= 0 && current < kDrawModeCount)
        m_drawModes->SetSelection(current);
}
