/*
 * Shows a message box through an installed handler, or without one prints caption and text to
 * stderr and picks an answer from the button set and an environment variable. The handler is
 * shared by all threads, and a mutex guards its copying and replacing.
 */
#include "platform/qvMessageBox.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace platform
{

namespace
{

constexpr uint32_t kButtonSetMask = 0xFu;
constexpr const char* kAnswerVariable = "QV_MESSAGEBOX_ANSWER";

std::mutex g_handlerMutex;
MessageBoxHandler g_handler;

int AnswerWithoutUi(const std::string& caption, const std::string& text, uint32_t style)
{
    std::fprintf(stderr, "%s\n%s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
    const char* answer = std::getenv(kAnswerVariable);
    const uint32_t buttons = style & kButtonSetMask;
    // Cancel is answered only for sets that have that button; a yes/no box gives yes even when the
    // variable says cancel.
    const bool hasCancel = buttons == MessageBoxOkCancel || buttons == MessageBoxYesNoCancel;
    if (hasCancel && answer != nullptr && std::strcmp(answer, "cancel") == 0)
        return MessageBoxAnswerCancel;
    if (buttons == MessageBoxYesNoCancel || buttons == MessageBoxYesNo)
        return MessageBoxAnswerYes;
    return MessageBoxAnswerOk;
}

} // namespace

int ShowMessageBox(const std::string& caption, const std::string& text, uint32_t style)
{
    MessageBoxHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_handlerMutex);
        // The copy keeps the handler alive through the call even if it is replaced meanwhile.
        handler = g_handler;
    }
    // Called outside the lock: a dialog may show another box.
    if (handler)
        return handler(caption, text, style);
    return AnswerWithoutUi(caption, text, style);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    std::lock_guard<std::mutex> lock(g_handlerMutex);
    // After the swap the parameter holds the old handler, ready to return.
    std::swap(g_handler, handler);
    return handler;
}

} // namespace platform
