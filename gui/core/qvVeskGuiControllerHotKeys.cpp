// The sheet that changes the key and mouse bindings.
#include "gui/core/qvVeskGuiController.h"

#include "foundation/misc/qvException.h"
#include "gui/analysis/qvBcgHotKeysSheet.h"
#include "gui/analysis/qvVeskPropPageKeyActions.h"
#include "gui/analysis/qvVeskPropPageMouseActions.h"
#include "gui/core/qvVeskExceptionHandler.h"
#include "gui/core/qvVeskGuiResources.h"
#include "outside/veskan/core/qvIVeskinViewService.h"
#include "outside/veskan/core/qvVeskanFacade.h"

namespace
{

const int kSheetTitleText = 1;

} // namespace

void qvVeskGuiController::ChangeGraphPluginKeyboardAndMouseBindingsDialog()
{
    try
    {
        if (m_coreFacade == nullptr)
            return;
        qvIVeskinViewService* view = m_coreFacade->GetViewService();
        if (view == nullptr)
            throw misc::qvException(0, "Accessing QV_NULL pointer", nullptr);
        qvVeskanKeyboardBindings keyboard = view->GetKeyboardBindings();
        qvVeskanKeyboardBindings keyboardDefaults = view->GetDefaultKeyboardBindings();
        qvVeskanMouseBindings mouse = view->GetMouseBindings();
        qvVeskanMouseBindings mouseDefaults = view->GetDefaultMouseBindings();

        qvBcgHotKeysSheet sheet(GetResourceTextOrLabel(kSheetTitleText, "hotkeysdlg"), nullptr, 0);
        sheet.EnableVisualManagerStyle(true, true);
        // The GUI's bindings are edited on a copy too: Cancel leaves every
        // binding as it was.
        qvVeskGuiKeyboardBindings gui = m_keyboardBindings;
        qvVeskGuiKeyboardBindings guiDefaults;
        qvVeskPropPageKeyActions keys(&keyboard, &keyboardDefaults, &gui, &guiDefaults);
        qvVeskPropPageMouseActions buttons(&mouse, &mouseDefaults);
        sheet.AddPage(&keys);
        sheet.AddPage(&buttons);
        if (sheet.DoModal() != qvBcgHotKeysSheet::kIdOk)
            return;
        view->SetKeyboardBindings(keyboard);
        view->SetMouseBindings(mouse);
        m_keyboardBindings = gui;
    }
    catch (const misc::qvException& e)
    {
        qvVeskExceptionHandler::HandleErr(e);
    }
    catch (...)
    {
        qvVeskExceptionHandler::HandleErr();
    }
}
