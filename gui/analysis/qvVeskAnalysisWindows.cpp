// The analysis windows the shell makes and opens, installed when the library loads.
#include "gui/shell/qvIVeskAnalysisWindows.h"

#include "gui/analysis/qvVeskBarToolpathAnalysis.h"
#include "gui/analysis/qvVeskDialogAbout.h"
#include "gui/analysis/qvVeskDialogAxisValues.h"
#include "gui/analysis/qvVeskDialogChangePosition.h"
#include "gui/analysis/qvVeskDialogCollCheckGroup.h"
#include "gui/analysis/qvVeskDialogMoveListSettings.h"
#include "gui/analysis/qvVeskDialogSavePresentation.h"
#include "gui/analysis/qvVeskDialogSpeed.h"
#include "gui/analysis/qvVeskPPageCollCheck.h"
#include "gui/analysis/qvVeskReport.h"
#include "gui/analysis/qvVeskViewReport.h"
#include "gui/analysis/qvVeskViewStats.h"
#include "gui/shell/qvVeskFrame.h"

namespace
{

// Fills the bundle the shell works with. Object, window and control point at the same instance
// under different types; driven is passed separately because the caller chooses the interface it
// is converted to, or null when there is none.
template <class Window, class Driven>
qvVeskAnalysisWindow<Window, Driven> PartsOf(Window* object, Driven* driven)
{
    qvVeskAnalysisWindow<Window, Driven> parts;
    parts.object = object;
    parts.window = object;
    parts.control = object;
    parts.driven = driven;
    return parts;
}

class qvVeskAnalysisWindows : public qvIVeskAnalysisWindows
{
public:
    ReportView CreateReportView(wxWindow* parent) override
    {
        qvVeskViewReport* view = new qvVeskViewReport(parent);
        return PartsOf(view, static_cast<qvIVeskReportView*>(view));
    }

    StatisticsView CreateStatisticsView(wxWindow* parent) override
    {
        qvVeskViewStats* view = new qvVeskViewStats(parent);
        return PartsOf(view, static_cast<qvIVeskStatisticsView*>(view));
    }

    bool CreateToolpathAnalysisBar(qvVeskFrame& frame, ToolpathAnalysisBar& bar) override
    {
        qvVeskBarToolpathAnalysis* made = new qvVeskBarToolpathAnalysis;
        // The bar is handed out before it is created, so the caller holds the pointers even when
        // CreateBar returns false. The frame is set before creation too, so that it is already
        // known while the bar builds itself.
        bar = PartsOf(made, static_cast<qvIVeskToolpathAnalysisBar*>(made));
        made->SetFrame(&frame);
        return made->CreateBar(&frame, qvVeskBarToolpathAnalysis::kCommandId,
                               qvVeskBarToolpathAnalysis::kTemplateId);
    }

    misc::qvAutoPointer<tpgraphic::qvToolpathBaseManager>
    GetToolpathManager(const qvVeskBarToolpathAnalysis& bar) override
    {
        return bar.GetToolpathManager();
    }

    void SetToolpathManager(qvVeskBarToolpathAnalysis& bar,
                            misc::qvAutoPointer<tpgraphic::qvToolpathBaseManager> manager) override
    {
        bar.SetToolpathManager(manager);
    }

    void SetPendingGougeRows(qvVeskViewReport& view, bool pending) override
    {
        // A view without a report ignores the request.
        if (view.GetReport() != nullptr)
            view.GetReport()->SetPendingGougeRows(pending);
    }

    void ForEachEventRange(const qvVeskViewReport& view, int type,
                           const std::function<void(uint32_t, uint32_t)>& visit) override
    {
        // A type without events returns before GetEvents is asked, and the visitor is then not
        // called. Otherwise the ranges are visited group by group, in stored order.
        if (!view.HasEvents(type))
            return;
        for (const qvVeskReportEventGroup& group : view.GetEvents(type))
            for (const qvVeskReportEventRangePtr& range : group.ranges)
                visit(range->first, range->last);
    }

    CollisionPage CreateCollisionPage(wxWindow* parent) override
    {
        qvVeskPPageCollCheck* page = new qvVeskPPageCollCheck(parent);
        // The page takes the parent's client size before its panes are created, and it is handed
        // over hidden. It goes out without a driven interface, hence the null pointer in the
        // bundle.
        page->SetSize(parent->GetClientSize());
        page->CreatePanes();
        page->Hide();
        return PartsOf(page, static_cast<void*>(nullptr));
    }

    wxWindow* GetCollisionPane(qvVeskPPageCollCheck& page, int group) override
    {
        return page.GetPane(group);
    }

    void SetCollisionNames(qvVeskPPageCollCheck& page, int group,
                           std::vector<std::string>* names) override
    {
        page.GetPane(group)->SetNames(names);
    }

    void FillCollisionCandidateMenu(qvVeskPPageCollCheck& page, wxMenu* popup) override
    {
        page.FillCandidateMenu(popup);
    }

    void AddCollisionCandidate(qvVeskPPageCollCheck& page, int command, int group) override
    {
        page.AddCandidate(command, group);
    }

    bool AskSavePresentation(HWND parent, std::string& path, std::string& caption) override
    {
        qvVeskPresentationTarget target;
        // No choice of Windows platforms: the libraries go with the launcher
        // whenever they can.
        if (!qvVeskDialogSavePresentation::Ask(parent, false, target))
            return false;
        // Reached after the user accepts; on a cancel, path and caption keep what the caller had
        // in them.
        path = target.path;
        caption = target.caption;
        return true;
    }

    void RunAbout(wxWindow* parent) override { qvVeskDialogAbout::Run(parent); }

    void RunSpeed(wxWindow* parent, qvVeskGuiController* controller) override
    {
        qvVeskDialogSpeed dialog(parent);
        // The controller has to be in place before DoModal, which returns when the dialog has
        // already ended.
        dialog.SetGuiController(controller);
        dialog.DoModal();
    }

    bool AskPosition(int minimum, int maximum, int value, const std::string& caption,
                     const std::string& label, wxWindow* parent, int& chosen) override
    {
        qvVeskDialogChangePosition dialog(minimum, maximum, value, caption, label, parent);
        if (dialog.DoModal() != wxID_OK)
            return false;
        // Written after OK alone, so a cancel leaves the caller's number as it was.
        chosen = dialog.GetValue();
        return true;
    }

    bool AskMoveListPrecision(wxWindow* parent, unsigned& precision) override
    {
        qvVeskDialogMoveListSettings dialog(parent);
        // The precision goes both ways: it presets the dialog and is overwritten after OK, while a
        // cancel leaves it alone.
        dialog.SetPrecision(precision);
        if (dialog.DoModal() != wxID_OK)
            return false;
        precision = dialog.GetPrecision();
        return true;
    }

    bool RunAxisValues(wxWindow* parent, qvVeskGuiController* controller) override
    {
        qvVeskDialogAxisValues dialog(parent);
        dialog.SetGuiController(controller);
        // True means the user ended with OK; unlike the questions above, no value is copied out
        // here.
        return dialog.DoModal() == wxID_OK;
    }
};

// Must stay above the installer. Objects of one source file are constructed in order of definition
// and destroyed in reverse, so the pointer the installer hands to the shell refers to a live
// object and is cleared before that object goes.
qvVeskAnalysisWindows g_analysisWindows;

// Installed as the library loads, before any frame is made.
struct AnalysisWindowsInstaller
{
    AnalysisWindowsInstaller() { SetVeskAnalysisWindows(&g_analysisWindows); }
    ~AnalysisWindowsInstaller() { SetVeskAnalysisWindows(nullptr); }
} g_analysisWindowsInstaller;

} // namespace
