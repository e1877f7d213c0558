#pragma once

#include <cstdint>
#include <string>
#include <utility>

// Services of the core that the libraries around it call.
class qvVeskanUtils
{
public:
    // (id, text) of message id of the section "ErrorMessages" once the
    // interface texts are loaded; (id, defaultText) before that and for a
    // message the texts lack.
    static std::pair<int, std::string> GetTranslatedErrorMessageBit(int id,
                                                                    const std::string& defaultText);
    // A modal box with the text and an OK button; returns the button pressed.
    static int MessageBoxA(const std::string& text);
    // The same with a style of platform::MessageBox... values: buttons and
    // icon; returns 1 OK, 2 Cancel, 6 Yes or 7 No.
    static int MessageBoxA(const std::string& text, uint32_t style);
    // The core name of the library of the customer's icons; callers add the
    // folder and the extension.
    static std::string GetCustomIconsResourceDLLFileName();
    // Whether a saved presentation may carry the libraries it needs besides
    // the system's, so that it runs where they are not installed.
    static bool CanAddDependences();
};

// Runs without a user: while enabled, the libraries show no notice boxes.
class qvVeskanUtilsForAutomation
{
public:
    static bool IsAutomationEnabled();
    static void SetAutomationEnabled(bool enabled);
};
