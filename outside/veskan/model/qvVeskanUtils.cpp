/*
 * Implements the small services shared by the libraries around the core: message lookup, message
 * boxes, the icon library name and the automation flag. The flag is only stored here: MessageBoxA
 * does not look at it, so a caller that must stay silent has to ask IsAutomationEnabled first.
 */
#include "outside/veskan/model/qvVeskanUtils.h"

#include "foundation/misc/qvException.h"
#include "foundation/post/qvResourceDll.h"
#include "platform/qvMessageBox.h"

#include <atomic>
#include <cstdint>

namespace
{
const char* const kErrorMessages = "ErrorMessages";
const char* const kMessageBoxCaption = "Veskan";
const char* const kCustomIconsName = "qvVeskanCustomIcons";

// Atomic so that one thread may switch it while others read it.
std::atomic<bool> g_automationEnabled(false);
} // namespace

std::pair<int, std::string>
qvVeskanUtils::GetTranslatedErrorMessageBit(int id, const std::string& defaultText)
{
    const misc::qvResourceDll& texts = misc::qvResourceDll::Instance();
    // The test for a negative id comes first because the cast below would turn -1 into a huge
    // unsigned number.
    if (id >= 0 && texts.IsLoaded())
    {
        // A message the texts lack must not hide the error being reported.
        try
        {
            return std::make_pair(id, texts.GetMsg(static_cast<uint32_t>(id), kErrorMessages));
        }
        catch (const misc::qvException&)
        {
        }
    }
    return std::make_pair(id, defaultText);
}

int qvVeskanUtils::MessageBoxA(const std::string& text)
{
    return platform::ShowMessageBox(kMessageBoxCaption, text, platform::MessageBoxOk);
}

int qvVeskanUtils::MessageBoxA(const std::string& text, uint32_t style)
{
    return platform::ShowMessageBox(kMessageBoxCaption, text, style);
}

bool qvVeskanUtils::CanAddDependences()
{
    // The core packs them (SaveAsExe) on every platform it runs on.
    return true;
}

std::string qvVeskanUtils::GetCustomIconsResourceDLLFileName()
{
    return kCustomIconsName;
}

bool qvVeskanUtilsForAutomation::IsAutomationEnabled()
{
    return g_automationEnabled.load();
}

void qvVeskanUtilsForAutomation::SetAutomationEnabled(bool enabled)
{
    g_automationEnabled.store(enabled);
}
