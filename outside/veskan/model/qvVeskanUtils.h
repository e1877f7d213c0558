#pragma once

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
    // The core name of the library of the customer's icons; callers add the
    // folder and the extension.
    static std::string GetCustomIconsResourceDLLFileName();
    // Whether a presentation can carry the runtime it needs on other
    // systems; a Linux build carries none.
    static bool CanAddDependences();
};

// Runs without a user: while enabled, the libraries show no notice boxes.
class qvVeskanUtilsForAutomation
{
public:
    static bool IsAutomationEnabled();
    static void SetAutomationEnabled(bool enabled);
};
