/*
 * Hosts the dialog of axis sliders in a scroll container and passes the controller, axis updates
 * and enabling on to it. The constructor makes the window first and the dialog after it. If the
 * window can't be made, the dialog stays null and the forwarding calls do nothing. A size change
 * reaches the dialog through FitToBar.
 */
#include "gui/shell/qvVeskBarAxisSliders.h"

#include "gui/shell/qvVeskDialogAxisSliders.h"

namespace
{

const int kBarTemplateId = 624;

} // namespace

qvVeskBarAxisSliders::qvVeskBarAxisSliders(wxWindow* parent)
{
    // The frame makes the bar as a plain child and docks it itself.
    if (!wxPanel::Create(parent, wxID_ANY, wxDefaultPosition, wxSize(250, 200),
                         wxTAB_TRAVERSAL | wxCLIP_CHILDREN))
        return;
    Bind(wxEVT_SIZE, &qvVeskBarAxisSliders::OnSize, this);
    // Inside a constructor this runs this class's own version, even if a derived class overrides
    // it.
    InitializeBar();
}

qvVeskBarAxisSliders::~qvVeskBarAxisSliders() = default;

bool qvVeskBarAxisSliders::InitializeBar()
{
    qvBcgBar::InitializeBar();
    m_dialog = new qvVeskDialogAxisSliders(this, this);
    m_dialog->SetId(kBarTemplateId);
    m_scroll.Attach(this, this, m_dialog, true);
    // Its scroll bars move the dialog by themselves.
    return true;
}

void qvVeskBarAxisSliders::SetGuiController(qvVeskGuiController* controller)
{
    qvVeskGuiControl::SetGuiController(controller);
    if (m_dialog != nullptr)
        m_dialog->SetGuiController(controller);
}

void qvVeskBarAxisSliders::UpdateAxes(const qvVeskGuiState& state, bool rebuild, bool force)
{
    if (m_dialog != nullptr)
        m_dialog->UpdateAxes(state, rebuild, force);
}

void qvVeskBarAxisSliders::EnableSliders(bool enable)
{
    if (m_dialog != nullptr)
        m_dialog->EnableSliders(enable);
}

void qvVeskBarAxisSliders::OnSize(wxSizeEvent& event)
{
    event.Skip();
    const wxSize client = GetClientSize();
    // Sizes the bar's own controls before the dialog is fitted to the same client area.
    Resize(client.x, client.y);
    if (m_dialog != nullptr)
        m_dialog->FitToBar(client.x, client.y);
    else
        m_scroll.OnSize(client.x, client.y);
}
