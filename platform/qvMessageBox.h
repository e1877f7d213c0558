#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform
{

// Styles of a box: one button set, optionally or-ed with an icon.
constexpr uint32_t MessageBoxOk = 0x0u;
constexpr uint32_t MessageBoxOkCancel = 0x1u;
constexpr uint32_t MessageBoxYesNoCancel = 0x3u;
constexpr uint32_t MessageBoxYesNo = 0x4u;
constexpr uint32_t MessageBoxIconError = 0x10u;
constexpr uint32_t MessageBoxIconExclamation = 0x30u;
constexpr uint32_t MessageBoxIconInformation = 0x40u;

// The button pressed.
constexpr int MessageBoxAnswerOk = 1;
constexpr int MessageBoxAnswerCancel = 2;
constexpr int MessageBoxAnswerYes = 6;
constexpr int MessageBoxAnswerNo = 7;

typedef std::function<int(const std::string& caption, const std::string& text, uint32_t style)>
    MessageBoxHandler;

// Shows a box without owner window and returns the button pressed. Without
// a UI the text goes to stderr and the box's default button (its first, OK
// or Yes) answers; QV_MESSAGEBOX_ANSWER=cancel makes a box with Cancel answer
// Cancel.
int ShowMessageBox(const std::string& caption, const std::string& text, uint32_t style);

// Replaces the box (the GUI installs its dialog); an empty handler restores
// the one without UI. Returns the previous handler.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

} // namespace platform
