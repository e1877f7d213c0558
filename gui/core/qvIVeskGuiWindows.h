#pragma once

#include "outside/veskan/core/qvVeskanNotificationRecords.h"
#include "outside/veskan/core/qvVeskanOperationCollection.h"
#include "outside/veskan/core/qvVeskanPluginNotificationHandler.h"
#include "platform/qvWindowHandle.h"

#include <string>

class qvVeskanMDefNode;
class qvVeskGuiController;
class qvVeskGuiKeyboardBindings;
class qvVeskGuiState;

// What the controller drives of the frame's windows. The windows implement
// these; the controller reaches them through the frame without their headers.

// The statistics view.
class qvIVeskStatisticsView
{
public:
    // The rows for the loaded simulation, filled.
    virtual void BuildProperties() = 0;
    // Every group's values, then one redraw.
    virtual void Refresh() = 0;
    virtual void UpdateMoveGroup(bool redraw) = 0;
    // Keeps the expansion of the groups and removes every row.
    virtual void ClearProperties() = 0;

protected:
    ~qvIVeskStatisticsView() = default;
};

// The tool-path analysis bar.
class qvIVeskToolpathAnalysisBar
{
public:
    // The window that takes the draw-mode message.
    virtual HWND GetHandle() = 0;
    virtual bool UpdateDrawModeCombo() = 0;
    virtual void OnToolColorSchemeChanged() = 0;
    virtual void OnOperationColorSchemeChanged() = 0;

protected:
    ~qvIVeskToolpathAnalysisBar() = default;
};

// The report view.
class qvIVeskReportView
{
public:
    virtual std::string AddCollision(const qvVeskanCollisionInformation& collision,
                                     const opCollection::qvVeskanOperationIterator& operation,
                                     const opCollection::qvVeskanComplexMoveIterator& move) = 0;
    virtual std::string AddOutOfRange(const std::string& text,
                                      qvVeskanPluginNotificationHandler::oorType kind,
                                      const opCollection::qvVeskanOperationIterator& operation,
                                      const opCollection::qvVeskanComplexMoveIterator& move) = 0;
    virtual std::string
    AddVerificationFailure(const opCollection::qvVeskanOperationIterator& operation,
                           const opCollection::qvVeskanComplexMoveIterator& move,
                           const std::string& first, const std::string& second, unsigned kinds) = 0;
    virtual std::string
    AddVerificationUnavailable(const opCollection::qvVeskanOperationIterator& operation,
                               const opCollection::qvVeskanComplexMoveIterator& move,
                               const std::string& message) = 0;
    virtual void AddGougeReport(const qvVeskanGougeReport& report) = 0;
    virtual void ClearGouges() = 0;
    virtual void ClearReport() = 0;
    virtual void LoadGridState() = 0;
    virtual void UpdateCurrentOperation() = 0;
    virtual void UpdatePendingGougeRows(bool remove) = 0;
    // The rows shown and the statistics' figures written to path; false,
    // writing nothing, while the view has no grid.
    virtual bool WriteReport(const qvVeskGuiController& controller, const std::string& path) = 0;

protected:
    ~qvIVeskReportView() = default;
};

// The move slider bar: the progress through the operation and its marks.
class qvIVeskMoveSliderBar
{
public:
    virtual void AddOutOfRangeEvent(opCollection::qvVeskanComplexMoveIterator move,
                                    double factor) = 0;
    virtual void AddCollisionEvent(opCollection::qvVeskanComplexMoveIterator move,
                                   double factor) = 0;
    virtual void AddVerificationEvent(opCollection::qvVeskanComplexMoveIterator move,
                                      double factor) = 0;
    virtual void ClearEvents() = 0;
    virtual void EnableSlider(bool enable) = 0;
    virtual void SetSliderPosition(const opCollection::qvVeskanComplexMove& move) = 0;
    virtual void UpdatePositionFromCore() = 0;
    // The slider's range and its event lines made again from the core.
    virtual void RebuildSlider() = 0;
    virtual void RebuildEvents() = 0;

protected:
    ~qvIVeskMoveSliderBar() = default;
};

// The move list bar: the operation list beside the list of moves.
class qvIVeskMoveListBar
{
public:
    virtual void SetSliderPosition(int position) = 0;
    virtual void SetMaximum(int maximum) = 0;
    virtual void UpdateContent() = 0;
    virtual void RefreshRows() = 0;
    virtual void SetHeldOperation(const opCollection::qvVeskanOperationIterator& operation) = 0;
    virtual void ClearHeldOperation() = 0;
    // Every row of the move list goes.
    virtual void ClearMoves() = 0;
    virtual void FillOperations() = 0;
    virtual void ShowCurrentOperation() = 0;

protected:
    ~qvIVeskMoveListBar() = default;
};

// The axis sliders bar.
class qvIVeskAxisSlidersBar
{
public:
    virtual void UpdateAxes(const qvVeskGuiState& state, bool rebuild, bool force) = 0;
    virtual void EnableSliders(bool enable) = 0;

protected:
    ~qvIVeskAxisSlidersBar() = default;
};

// The simulation bar's dialog.
class qvIVeskSimulationBar
{
public:
    virtual void Initialize() = 0;

protected:
    ~qvIVeskSimulationBar() = default;
};

// The machine bar: the machine tree above the node's properties.
class qvIVeskMachineBar
{
public:
    virtual void OnMachineEditChanged(bool entering) = 0;
    virtual void OnMachineDefinitionInvalidated() = 0;
    // Nothing while the bar has no such view.
    virtual void ShowMachineNode(qvVeskanMDefNode* node) = 0;
    virtual void BuildMachineTree() = 0;
    virtual void RebuildAdapterChildren() = 0;

protected:
    ~qvIVeskMachineBar() = default;
};

// The graphics view.
class qvIVeskGraphicsView
{
public:
    virtual void RegisterCommands(const qvVeskGuiKeyboardBindings& bindings) = 0;

protected:
    ~qvIVeskGraphicsView() = default;
};
