#pragma once

// The GUI's process-wide flags: the core reads them from the settings file
// before the frame exists and writes them back; the shell's windows read them.
namespace qvVeskGuiFlags
{

// The frame keeps its exit toolbar.
bool GetAllowExitToolbar();
void SetAllowExitToolbar(bool allow);
// Tabbed docking bars show their tabs on top.
bool GetTabsAlwaysOnTop();
void SetTabsAlwaysOnTop(bool onTop);
// Toolbars use their large images.
bool GetLargeIcons();
void SetLargeIcons(bool large);
// Layouts of the statistics view and of the move list.
int GetStatisticsType();
void SetStatisticsType(int type);
int GetMoveListType();
void SetMoveListType(int type);

} // namespace qvVeskGuiFlags
