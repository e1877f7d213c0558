#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "platform/qvWindowHandle.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tpgraphic
{
class qvToolpathBaseManager;
} // namespace tpgraphic

class wxMenu;
class wxWindow;
class qvIVeskReportView;
class qvIVeskStatisticsView;
class qvIVeskToolpathAnalysisBar;
class qvVeskBarToolpathAnalysis;
class qvVeskFrame;
class qvVeskGuiControl;
class qvVeskGuiController;
class qvVeskPPageCollCheck;
class qvVeskViewReport;
class qvVeskViewStats;

// A window of the analysis side as the shell holds it: the object itself,
// its window (docking, showing, command targets), its controller link and
// what the controller drives of it. All null while there is none.
template <class Window, class Driven = void> struct qvVeskAnalysisWindow
{
    Window* object = nullptr;
    wxWindow* window = nullptr;
    qvVeskGuiControl* control = nullptr;
    Driven* driven = nullptr;
};

// The analysis windows and dialogs the shell's windows make and open. The
// analysis side implements it and installs it when the library loads, so
// the shell needs none of their headers.
class qvIVeskAnalysisWindows
{
public:
    typedef qvVeskAnalysisWindow<qvVeskViewReport, qvIVeskReportView> ReportView;
    typedef qvVeskAnalysisWindow<qvVeskViewStats, qvIVeskStatisticsView> StatisticsView;
    typedef qvVeskAnalysisWindow<qvVeskBarToolpathAnalysis, qvIVeskToolpathAnalysisBar>
        ToolpathAnalysisBar;
    typedef qvVeskAnalysisWindow<qvVeskPPageCollCheck> CollisionPage;

    // The collision-check page's add menu: its placeholder item, and the
    // commands its candidates take, at most kMaxCollisionCandidates of them.
    static constexpr int kCollisionPlaceholder = 36275;
    static constexpr int kFirstCollisionCandidate = 36277;
    static constexpr int kMaxCollisionCandidates = 1001;

    virtual ~qvIVeskAnalysisWindows() = default;

    // The frame's report and statistics views, children of parent.
    virtual ReportView CreateReportView(wxWindow* parent) = 0;
    virtual StatisticsView CreateStatisticsView(wxWindow* parent) = 0;
    // The frame's tool-path analysis bar; false when its window could not
    // be made (bar then holds what was made).
    virtual bool CreateToolpathAnalysisBar(qvVeskFrame& frame, ToolpathAnalysisBar& bar) = 0;
    virtual misc::qvAutoPointer<tpgraphic::qvToolpathBaseManager>
    GetToolpathManager(const qvVeskBarToolpathAnalysis& bar) = 0;
    virtual void
    SetToolpathManager(qvVeskBarToolpathAnalysis& bar,
                       misc::qvAutoPointer<tpgraphic::qvToolpathBaseManager> manager) = 0;

    // Whether the report keeps gouge rows of moves still to come.
    virtual void SetPendingGougeRows(qvVeskViewReport& view, bool pending) = 0;
    // Each range of blocks (first, last) of the report's events of the type.
    virtual void ForEachEventRange(const qvVeskViewReport& view, int type,
                                   const std::function<void(uint32_t, uint32_t)>& visit) = 0;

    // The machine properties' collision-check page, hidden, sized to parent,
    // with its two group panes.
    virtual CollisionPage CreateCollisionPage(wxWindow* parent) = 0;
    // The pane of a group (0 or 1).
    virtual wxWindow* GetCollisionPane(qvVeskPPageCollCheck& page, int group) = 0;
    // The list a group's pane shows and edits; null shows none.
    virtual void SetCollisionNames(qvVeskPPageCollCheck& page, int group,
                                   std::vector<std::string>* names) = 0;
    virtual void FillCollisionCandidateMenu(qvVeskPPageCollCheck& page, wxMenu* popup) = 0;
    virtual void AddCollisionCandidate(qvVeskPPageCollCheck& page, int command, int group) = 0;

    // The dialogs. The save-presentation dialog: false when cancelled.
    virtual bool AskSavePresentation(HWND parent, std::string& path, std::string& caption) = 0;
    virtual void RunAbout(wxWindow* parent) = 0;
    virtual void RunSpeed(wxWindow* parent, qvVeskGuiController* controller) = 0;
    // A position between minimum and maximum; false when cancelled.
    virtual bool AskPosition(int minimum, int maximum, int value, const std::string& caption,
                             const std::string& label, wxWindow* parent, int& chosen) = 0;
    // The move list's precision; false when cancelled.
    virtual bool AskMoveListPrecision(wxWindow* parent, unsigned& precision) = 0;
    // The axis values, written to the controller's state on OK (true).
    virtual bool RunAxisValues(wxWindow* parent, qvVeskGuiController* controller) = 0;
};

// The installed analysis windows; null before the analysis side installed its own.
qvIVeskAnalysisWindows* GetVeskAnalysisWindows();
// Installs windows (null removes them) and answers those installed before.
qvIVeskAnalysisWindows* SetVeskAnalysisWindows(qvIVeskAnalysisWindows* windows);
// The installed analysis windows; throws misc::qvException 0 "Accessing
// QV_NULL pointer" while there are none.
qvIVeskAnalysisWindows& RequireVeskAnalysisWindows();
