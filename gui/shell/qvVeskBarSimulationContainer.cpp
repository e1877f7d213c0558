/*
 * Hosts the stop-condition dialog in a scroll container that follows the bar's client size. The
 * controller may be set before or after InitializeBar: SetGuiController forwards it to an existing
 * dialog, and InitializeBar hands the current one to a new dialog.
 */
#include "gui/shell/qvVeskBarSimulationContainer.h"

#include "gui/shell/qvVeskBarSimulation.h"

wxIMPLEMENT_DYNAMIC_CLASS(qvVeskBarSimulationContainer, qvVeskBar);

qvVeskBarSimulationContainer::qvVeskBarSimulationContainer() = default;

// The scroll container goes first and takes the dialog with it.
qvVeskBarSimulationContainer::~qvVeskBarSimulationContainer() = default;

void qvVeskBarSimulationContainer::SetGuiController(qvVeskGuiController* controller)
{
    qvVeskBar::SetGuiController(controller);
    if (m_simulation != nullptr)
        m_simulation->SetGuiController(controller);
}

bool qvVeskBarSimulationContainer::InitializeBar()
{
    if (!qvVeskBar::InitializeBar())
        return false;
    m_simulation = new qvVeskBarSimulation(this);
    m_simulation->SetGuiController(GetGuiController());
    m_scroll.Attach(this, this, m_simulation, true);
    Bind(wxEVT_SIZE, &qvVeskBarSimulationContainer::OnSize, this);
    return true;
}

void qvVeskBarSimulationContainer::OnSize(wxSizeEvent& event)
{
    // The base bar lays out its own controls too.
    event.Skip();
    if (m_simulation == nullptr)
        return;
    const wxSize client = GetClientSize();
    // The scroll container takes the new size first, so that Relayout fits the dialog's combo to
    // the width that results.
    m_scroll.OnSize(client.x, client.y);
    m_simulation->Relayout();
}
