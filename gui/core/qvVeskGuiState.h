#pragma once

#include <list>
#include <string>

#include "gui/core/qvVeskGuiApi.h"

// An axis of the machine as the UI shows it.
struct QVGUI_API qvVeskGuiAxisRepresentation
{
    std::string name;
    // 1 when the core's axis type is not 0; the axis bar groups by it.
    int type = 0;
    double value = 0.0;
    double minimum = 0.0;
    double maximum = 0.0;
    // Only axes without visibility restrictions are shown.
    bool visible = true;
};

// What the UI offers in the current state, one flag per command group, and
// the machine's axes as the axis bar shows them. Only the controller writes it.
class QVGUI_API qvVeskGuiState
{
public:
    typedef std::list<qvVeskGuiAxisRepresentation> AxisList;

    qvVeskGuiState();
    virtual ~qvVeskGuiState();
    qvVeskGuiState(const qvVeskGuiState&) = default;
    qvVeskGuiState& operator=(const qvVeskGuiState&) = default;

    void SetRunningState();
    void SetPausedState();
    void SetStoppedState();
    void SetMachineLoadedState();
    void SetToolPathLoadedState();
    void SetNoToolPathState();
    void SetMachineEditState(bool editing);

    bool IsRunEnabled() const { return m_runEnabled; }
    bool IsRestartEnabled() const { return m_restartEnabled; }
    bool IsFastRunEnabled() const { return m_fastRunEnabled; }
    bool IsPauseEnabled() const { return m_pauseEnabled; }
    bool IsStopEnabled() const { return m_stopEnabled; }
    bool IsPrevOperationEnabled() const { return m_prevOperationEnabled; }
    bool IsStepBackEnabled() const { return m_stepBackEnabled; }
    bool IsStepForwardEnabled() const { return m_stepForwardEnabled; }
    bool IsNextOperationEnabled() const { return m_nextOperationEnabled; }
    bool IsOpenNcEnabled() const { return m_openNcEnabled; }
    bool AreViewCommandsEnabled() const { return m_viewCommandsEnabled; }
    bool IsSpeedEnabled() const { return m_speedEnabled; }
    bool IsMoveListEnabled() const { return m_moveListEnabled; }
    bool IsCreatePresentationEnabled() const { return m_createPresentationEnabled; }
    bool AreHotKeysEnabled() const { return m_hotKeysEnabled; }
    bool IsLoopEnabled() const { return m_loopEnabled; }

    void SetSpeedEnabled(bool enabled) { m_speedEnabled = enabled; }
    void SetLoopEnabled(bool enabled) { m_loopEnabled = enabled; }
    void SetOpenNcEnabled(bool enabled) { m_openNcEnabled = enabled; }
    void SetCreatePresentationEnabled(bool enabled) { m_createPresentationEnabled = enabled; }
    void SetNavigation(bool prevOperation, bool stepBack, bool stepForward, bool nextOperation);

    AxisList::const_iterator GetAxesBegin() const { return m_axes.begin(); }
    AxisList::const_iterator GetAxesEnd() const { return m_axes.end(); }
    AxisList::iterator GetAxesBegin() { return m_axes.begin(); }
    AxisList::iterator GetAxesEnd() { return m_axes.end(); }
    size_t GetVisibleAxisCount() const;
    void AddAxis(const qvVeskGuiAxisRepresentation& axis) { m_axes.push_back(axis); }
    void ClearAxes() { m_axes.clear(); }

private:
    bool m_runEnabled;
    bool m_restartEnabled;
    bool m_fastRunEnabled;
    bool m_pauseEnabled;
    bool m_stopEnabled;
    bool m_prevOperationEnabled;
    bool m_stepBackEnabled;
    bool m_stepForwardEnabled;
    bool m_nextOperationEnabled;
    bool m_openNcEnabled;
    bool m_viewCommandsEnabled;
    bool m_speedEnabled;
    // Off until a tool path is loaded: nothing to refresh before.
    bool m_moveListEnabled;
    bool m_createPresentationEnabled;
    bool m_hotKeysEnabled;
    bool m_loopEnabled;
    AxisList m_axes;
};
