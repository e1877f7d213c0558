#pragma once

#include "platform/qvWindowHandle.h"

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
