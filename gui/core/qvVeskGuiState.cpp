/*
 * Keeps the flags that tell which commands are offered, and counts the axes shown. Each state
 * method assigns only the flags its state decides and leaves the others as the previous state set
 * them, so the result depends on the order of calls. Stepping is switched off by several states
 * but on only through SetNavigation, which has to follow the state change.
 */
#include "gui/core/qvVeskGuiState.h"

// Speed, hot keys and loop start on; the rest stay off until a state method or setter turns them
// on.
qvVeskGuiState::qvVeskGuiState()
    : m_runEnabled(false), m_restartEnabled(false), m_fastRunEnabled(false), m_pauseEnabled(false),
      m_stopEnabled(false), m_prevOperationEnabled(false), m_stepBackEnabled(false),
      m_stepForwardEnabled(false), m_nextOperationEnabled(false), m_openNcEnabled(false),
      m_viewCommandsEnabled(false), m_speedEnabled(true), m_moveListEnabled(false),
      m_createPresentationEnabled(false), m_hotKeysEnabled(true), m_loopEnabled(true)
{
}

qvVeskGuiState::~qvVeskGuiState() = default;

void qvVeskGuiState::SetNavigation(bool prevOperation, bool stepBack, bool stepForward,
                                   bool nextOperation)
{
    m_prevOperationEnabled = prevOperation;
    m_stepBackEnabled = stepBack;
    m_stepForwardEnabled = stepForward;
    m_nextOperationEnabled = nextOperation;
}

void qvVeskGuiState::SetRunningState()
{
    m_stopEnabled = m_pauseEnabled = m_restartEnabled = m_speedEnabled = true;
    m_runEnabled = m_fastRunEnabled = false;
    SetNavigation(false, false, false, false);
    m_openNcEnabled = m_createPresentationEnabled = false;
}

// Stop, navigation and opening NC files are not touched. Coming from SetRunningState, stop
// therefore stays on, while the other two stay off until set separately.
void qvVeskGuiState::SetPausedState()
{
    m_runEnabled = m_restartEnabled = m_fastRunEnabled = m_speedEnabled = true;
    m_createPresentationEnabled = m_loopEnabled = true;
    m_pauseEnabled = false;
}

void qvVeskGuiState::SetStoppedState()
{
    m_openNcEnabled = m_viewCommandsEnabled = m_createPresentationEnabled = true;
    m_runEnabled = m_restartEnabled = m_fastRunEnabled = m_speedEnabled = m_loopEnabled = true;
    m_pauseEnabled = m_stopEnabled = false;
}

void qvVeskGuiState::SetMachineLoadedState()
{
    m_openNcEnabled = m_viewCommandsEnabled = true;
    m_runEnabled = m_restartEnabled = m_fastRunEnabled = m_pauseEnabled = m_stopEnabled = false;
    SetNavigation(false, false, false, false);
    m_createPresentationEnabled = false;
}

void qvVeskGuiState::SetToolPathLoadedState()
{
    m_runEnabled = m_restartEnabled = m_fastRunEnabled = m_createPresentationEnabled = true;
    m_openNcEnabled = m_viewCommandsEnabled = m_speedEnabled = m_moveListEnabled = true;
    m_pauseEnabled = m_stopEnabled = false;
    SetNavigation(false, false, false, false);
}

// The view commands keep their value, so they remain usable if a loaded machine had enabled them.
void qvVeskGuiState::SetNoToolPathState()
{
    m_speedEnabled = m_openNcEnabled = true;
    m_runEnabled = m_restartEnabled = m_fastRunEnabled = m_pauseEnabled = m_stopEnabled = false;
    SetNavigation(false, false, false, false);
    m_createPresentationEnabled = m_moveListEnabled = false;
}

void qvVeskGuiState::SetMachineEditState(bool editing)
{
    m_speedEnabled = m_openNcEnabled = true;
    m_pauseEnabled = m_stopEnabled = false;
    SetNavigation(false, false, false, false);
    const bool offered = !editing;
    m_runEnabled = m_restartEnabled = m_fastRunEnabled = offered;
    m_createPresentationEnabled = m_moveListEnabled = offered;
    // View commands are only ever turned on here; entering the edit leaves them as they were.
    if (!editing)
        m_viewCommandsEnabled = true;
}

size_t qvVeskGuiState::GetVisibleAxisCount() const
{
    // Walks the whole list on each call; three axes with one hidden give 2, an empty list 0.
    size_t count = 0;
    for (const qvVeskGuiAxisRepresentation& axis : m_axes)
        count += axis.visible ? 1 : 0;
    return count;
}
