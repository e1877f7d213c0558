#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "platform/qvWindowHandle.h"

#include <functional>
#include <string>

class qvVeskFrame;
class qvVeskGuiController;
class qvIVeskAxisSlidersBar;
class qvIVeskGraphicsView;
class qvIVeskMachineBar;
class qvIVeskMoveListBar;
class qvIVeskMoveSliderBar;
class qvIVeskReportView;
class qvIVeskSimulationBar;
class qvIVeskStatisticsView;
class qvIVeskToolpathAnalysisBar;
namespace tpgraphic
{
class qvToolpathBaseManager;
} // namespace tpgraphic

// What the controller drives of its main frame. The frame implements it; its
// windows come as the interfaces of qvIVeskGuiWindows.h, null when absent.
class qvIVeskFrame
{
public:
    // The frame's own class, for the windows that reach its members.
    virtual qvVeskFrame* GetVeskFrame() = 0;
    virtual void SetGuiController(qvVeskGuiController* controller) = 0;

    virtual HWND GetFrameHandle() = 0;
    virtual HWND GetGraphicsViewHandle() = 0;
    virtual HWND GetMachineBarHandle() = 0;
    virtual void* GetModuleState() = 0;

    virtual qvIVeskGraphicsView* GetGraphicsViewWindow() const = 0;
    virtual qvIVeskMachineBar* GetMachineBar() const = 0;
    virtual qvIVeskMoveSliderBar* GetMoveSliderBar() const = 0;
    virtual qvIVeskMoveListBar* GetMoveListBar() const = 0;
    virtual qvIVeskSimulationBar* GetSimulationBar() const = 0;
    virtual qvIVeskAxisSlidersBar* GetAxisSlidersBar() const = 0;
    virtual qvIVeskReportView* GetReportView() const = 0;
    virtual qvIVeskStatisticsView* GetStatisticsView() const = 0;
    virtual qvIVeskToolpathAnalysisBar* GetToolpathAnalysisBar() const = 0;

    virtual void SetHostlessExitHandler(std::function<void()> handler) = 0;
    virtual void SetFrameUpdateHandler(std::function<void()> handler) = 0;
    virtual void SetCloseHandler(std::function<void()> handler) = 0;
    // The window goes once the loop is idle.
    virtual bool Destroy() = 0;
    // Closes the frame as its user would, once the loop has run out of events.
    virtual void CloseWhenIdle() = 0;
    virtual void ShowFrame() = 0;
    // Every window of the frame painted again, now.
    virtual void Repaint() = 0;
    virtual void SetFrameTitle(const std::string& title) = 0;
    virtual void OnUpdateFrameTitle() = 0;
    // The status bar shows message, and is shown.
    virtual void ShowStatusMessage(const std::string& message) = 0;

    virtual void CreateVerifierToolbar() = 0;
    virtual void FitToWorkArea() = 0;
    virtual void FocusGraphicsView() = 0;
    virtual void SetDocumentPath(const std::string& path) = 0;
    virtual void
    SetToolpathManager(misc::qvAutoPointer<tpgraphic::qvToolpathBaseManager> manager) = 0;
    virtual void SetSpeedButton(int level) = 0;
    virtual void SetCommandImage(int command, int imageCommand) = 0;
    virtual void UpdateVisibilityButtons() = 0;
    virtual void UpdateObjectAvailability() = 0;
    virtual void ApplyCustomizationSettings() = 0;

    // Layouts.
    virtual int GetApplicationLook() const = 0;
    virtual void RecalcLayout() = 0;
    virtual bool SaveWorkspace(const std::string& settingsKeyPath) = 0;
    virtual bool LoadWorkspace(const std::string& settingsKeyPath) = 0;
    virtual void UpdateAfterLayout() = 0;
    virtual void RedockFloatingToolbars() = 0;
    virtual void ApplyResourceTexts() = 0;
    virtual void SetBarCaptions() = 0;
    virtual void ShowMenuBar(bool show) = 0;

protected:
    ~qvIVeskFrame() = default;
};
