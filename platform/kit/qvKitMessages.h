#pragma once

#include "platform/qvWindowHandle.h"

#include <cstdint>

namespace platform
{
namespace kit
{

// Private window messages, with the numbers the GUI's windows expect.
constexpr unsigned kMsgUser = 0x400;
// Asks a settings page to take its defaults.
constexpr unsigned kMsgPageDefaults = kMsgUser + 1;
// Asks a frame inside a host window to fit itself to the host's client area.
constexpr unsigned kMsgFitToHost = 0x465;
// Posted by a frame inside a host window to ask the host to close the GUI.
constexpr unsigned kMsgChildExit = 1126;
// Asks the main frame to bring itself up to date.
constexpr unsigned kMsgUpdateFrame = 1144;
// Tells the main frame that a long task ended: it updates its commands and
// renders the scene again.
constexpr unsigned kMsgTaskEnded = 1132;
// Asks the main frame for the help file (the F1 key of a hosted frame).
constexpr unsigned kMsgHelp = 0x46B;
// Repaints the main frame and all its windows at once.
constexpr unsigned kMsgRepaintAll = 0x467;
// Selects a draw mode of the tool-path analysis bar (lParam).
constexpr unsigned kMsgDrawMode = 0x470;
// Asks the main frame for its creation interface (the result).
constexpr unsigned kMsgGuiFactory = 0x62B;
// Makes a window and its children re-read their commands' states.
constexpr unsigned kMsgIdleUpdateCmdUI = 0x0363;
// A command: the window runs the command in wParam's low 16 bits as its menu
// would; the result is 1 when it ran, 0 when the window has no handler for
// it or the command's state disables it.
constexpr unsigned kMsgCommand = 0x0111;

// Queues a message for the window; messages are delivered one after the
// other in the order they were posted (quit requests included) by the
// running loop. False when the window is not alive or no GUI runs.
bool PostWindowMessage(HWND window, unsigned message, uintptr_t wParam, intptr_t lParam);

// Delivers a message to the window at once and returns the window's result;
// 0 when the window is not alive or did not answer.
intptr_t SendWindowMessage(HWND window, unsigned message, uintptr_t wParam, intptr_t lParam);

// Runs the command in the window as kMsgCommand does, at once.
bool RunWindowCommand(HWND window, int command);

// Whether the handle names a window that exists and is not being destroyed.
bool IsWindowAlive(HWND window);

// Grows the window by one pixel and back, then repaints it at once, so that
// its children lay themselves out again. Nothing for a window not alive.
void RefreshWindowLayout(HWND window);

} // namespace kit
} // namespace platform
