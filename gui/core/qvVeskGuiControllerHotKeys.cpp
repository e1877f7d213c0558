// The sheet that changes the key and mouse bindings.
#include "gui/core/qvVeskGuiController.h"

#include "foundation/misc/qvException.h"
#include "gui/core/qvIVeskGuiSheets.h"
#include "gui/core/qvVeskExceptionHandler.h"
#include "gui/core/qvVeskGuiResources.h"
#include "outside/veskan/core/qvIVeskinViewService.h"
#include "outside/veskan/core/qvVeskanFacade.h"

namespace
{

// Text number of the sheet's title, looked up together with the label "hotkeysdlg".
const int kSheetTitleText = 1;

} // namespace

// Edits three sets of bindings in one sheet: the view's keys, the view's mouse actions and the
// GUI's own keys. The new values are not stored here; SaveLayout writes them to the settings
// store.
void qvVeskGuiController::ChangeGraphPluginKeyboardAndMouseBindingsDialog()
{
    try
    {
        // No core simply means there is nothing to edit, while a core without a view service is
        // treated as an error.
        if (m_coreFacade == nullptr)
            return;
        qvIVeskinViewService* view = m_coreFacade->GetViewService();
        if (view == nullptr)
            throw misc::qvException(0, "Accessing QV_NULL pointer", nullptr);
        qvVeskanKeyboardBindings keyboard = view->GetKeyboardBindings();
        qvVeskanKeyboardBindings keyboardDefaults = view->GetDefaultKeyboardBindings();
        qvVeskanMouseBindings mouse = view->GetMouseBindings();
        qvVeskanMouseBindings mouseDefaults = view->GetDefaultMouseBindings();

        qvIVeskGuiSheets* sheets = GetVeskGuiSheets();
        if (sheets == nullptr)
            throw misc::qvException(0, "Accessing QV_NULL pointer", nullptr);
        // The GUI's bindings are edited on a copy too: Cancel leaves every
        // binding as it was.
        qvVeskGuiKeyboardBindings gui = m_keyboardBindings;
        // A freshly constructed object serves as the GUI's defaults, since these do not come from
        // the view.
        qvVeskGuiKeyboardBindings guiDefaults;
        if (!sheets->RunHotKeys(GetResourceTextOrLabel(kSheetTitleText, "hotkeysdlg"), keyboard,
                                keyboardDefaults, mouse, mouseDefaults, gui, guiDefaults))
            return;
        // Reached only when the sheet was accepted. The GUI's own set is assigned last, so an
        // exception from the view leaves m_keyboardBindings unchanged.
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
