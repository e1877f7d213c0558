// Window layouts: the arrangement of the frame kept in the settings store
// per profile, and layout files.
#include "gui/core/qvVeskGuiController.h"

#include "foundation/misc/qvFileName.h"
#include "foundation/misc/qvFileSystem.h"
#include "gui/core/qvIVeskFrame.h"
#include "gui/core/qvIVeskGuiWindows.h"
#include "gui/core/qvVeskExceptionHandler.h"
#include "gui/core/qvVeskGuiBuiltinLayouts.h"
#include "gui/core/qvVeskGuiLayoutFile.h"
#include "outside/veskan/core/qvIVeskinViewService.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/qvVeskanIniParams.h"
#include "platform/qvFiles.h"
#include "platform/qvSettingsStore.h"
#include "platform/qvSharedLibrary.h"

namespace
{

const char* const kLayoutSection = "Veskan BCGCB v64";
const char* const kPresentationLayoutName = "default.layout";
// The key of every action's binding, directly below the GUI's root.
const char* const kActionBindingsKey = "ActionBindings";
// The view's default key map beside the settings file.
const char* const kDefaultKeyMapName = "default.keymap";

// The folder of the GUI library itself.
std::string LibraryFolder()
{
    // The address of a function in this library identifies the module, so the folder found is the
    // library's even when another program has loaded it.
    const std::string library =
        platform::GetModulePath(reinterpret_cast<const void*>(&LibraryFolder));
    if (library.empty())
        return std::string();
    // Callers append a file name directly to the result, so the directory must end with its
    // separator.
    misc::qvFileName path(library, false);
    return path.GetFileDirectory();
}

// Asked at each call: the profile follows the verifier as it is now.
bool IsVerifierAvailableNow(const qvVeskanFacade* core)
{
    // A missing core counts as no verifier, which selects the simulation profile and layouts.
    return core != nullptr && core->IsVerifierAvailable();
}

} // namespace

// Gives "verification" or "simulation", and in a presentation for example
// "presentation\verification". Each has its own arrangement, so saving and loading follow the
// verifier's state at the moment of the call.
std::string qvVeskGuiController::GetLayoutProfile() const
{
    const bool verifier = IsVerifierAvailableNow(m_coreFacade);
    const std::string profile = verifier ? "verification" : "simulation";
    return m_presentation ? "presentation\\" + profile : profile;
}

std::string qvVeskGuiController::GetLayoutRegistryBase() const
{
    return std::string(kLayoutSection) + "\\" + GetLayoutProfile();
}

std::string qvVeskGuiController::GetLayoutRegistry() const
{
    // GetRegistry must end with a separator, because the section name is appended without one.
    return GetRegistry() + GetLayoutRegistryBase();
}

std::string qvVeskGuiController::GetPresentationLayout() const
{
    const std::string folder = LibraryFolder();
    return folder.empty() ? std::string() : folder + kPresentationLayoutName;
}

// Stores the arrangement under the current profile. The look and the action bindings lie outside
// the profile's key and are shared by all profiles.
void qvVeskGuiController::SaveLayout()
{
    if (m_frame == nullptr)
        return;
    RunReported(
        [this]
        {
            // Pending layout changes are worked out before the arrangement is written.
            m_frame->RecalcLayout();
            WriteRegistry("ApplicationLook", m_frame->GetApplicationLook());
            m_frame->SaveWorkspace(GetLayoutRegistry());
            SaveActionBindingsToRegistry();
        });
}

// With false the arrangement was just imported from a file or a built-in layout, and floating
// toolbars are docked again first. Pass a std::string to reach the path overload: a string literal
// would convert to bool and end up here.
void qvVeskGuiController::LoadLayout(bool fromRegistry)
{
    if (m_frame == nullptr)
        return;
    RunReported(
        [this, fromRegistry]
        {
            if (!fromRegistry)
                m_frame->RedockFloatingToolbars();
            // The texts, captions and grid state are applied after the workspace, so that they act
            // on the windows as it has arranged them.
            m_frame->LoadWorkspace(GetLayoutRegistry());
            m_frame->ApplyResourceTexts();
            m_frame->SetBarCaptions();
            m_frame->UpdateAfterLayout();
            m_frame->GetReportView()->LoadGridState();
            // The menu bar is not the layout's: the settings decide after
            // every load, whatever the saved arrangement showed.
            m_frame->ShowMenuBar(!m_hideMenu);
            m_frame->RecalcLayout();
            if (!m_presentation)
                LoadActionBindings();
        });
}

// The file is made from the settings store and not from the windows, so the current arrangement is
// stored first. This also overwrites what the profile held before.
void qvVeskGuiController::SaveLayout(const std::string& path)
{
    SaveLayout();
    RunReported([this, &path] { qvVeskGuiLayout::SaveLayoutFile(GetLayoutRegistry(), path); });
}

// The reverse way: the file is imported into the profile's key, then applied from there. The
// import therefore replaces the stored arrangement.
void qvVeskGuiController::LoadLayout(const std::string& path)
{
    // A file that cannot be read leaves the saved arrangement as it was.
    if (RunReported([this, &path] { qvVeskGuiLayout::LoadLayoutFile(path, GetLayoutRegistry()); }))
        LoadLayout(false);
}

// Tries the name as given, then beside the library, then in the current folder, and takes the
// first that exists. True means a file was found; a failure while reading it is reported by
// LoadLayout and does not change the result.
bool qvVeskGuiController::LoadDefaultLayout(const std::string& file)
{
    if (file.empty())
        return false;
    const std::string candidates[] = {file, LibraryFolder() + file,
                                      platform::GetCurrentFolder() + "/" + file};
    for (const std::string& candidate : candidates)
    {
        if (misc::qvFileSystem::FileExists(candidate))
        {
            LoadLayout(candidate);
            return true;
        }
    }
    return false;
}

// An unknown id changes nothing. A known one takes the same way as a file: into the profile's key,
// then onto the frame.
void qvVeskGuiController::LoadDefaultLayout(unsigned int resourceId)
{
    const qvVeskGuiLayout::BuiltinLayout* layout = qvVeskGuiLayout::FindBuiltinLayout(resourceId);
    if (layout == nullptr)
        return;
    const std::vector<uint8_t> bytes(layout->data, layout->data + layout->size);
    if (RunReported([this, &bytes] { qvVeskGuiLayout::ReadLayoutKey(bytes, GetLayoutRegistry()); }))
        LoadLayout(false);
}

void qvVeskGuiController::LoadLayoutAllWindows()
{
    LoadDefaultLayout(IsVerifierAvailableNow(m_coreFacade)
                          ? qvVeskGuiLayout::kLayoutAllWindowsVerifier
                          : qvVeskGuiLayout::kLayoutAllWindows);
}

void qvVeskGuiController::LoadLayoutNoWindows()
{
    LoadDefaultLayout(IsVerifierAvailableNow(m_coreFacade)
                          ? qvVeskGuiLayout::kLayoutNoWindowsVerifier
                          : qvVeskGuiLayout::kLayoutNoWindows);
}

// With a verifier its own layout file is tried first, and the general one serves when that is not
// named or not found. False leaves the arrangement untouched.
bool qvVeskGuiController::LoadLayoutFromIni()
{
    if (IsVerifierAvailableNow(m_coreFacade) && LoadDefaultLayout(m_verifierModeLayoutFile))
        return true;
    return LoadDefaultLayout(m_layoutFile);
}

// Ignores the stored arrangement. A presentation first looks for the layout beside the library,
// then come the files named in the settings, and last the built-in layout for the verifier's
// state.
void qvVeskGuiController::ResetLayout()
{
    if (m_presentation && misc::qvFileSystem::FileExists(GetPresentationLayout()))
    {
        LoadLayout(GetPresentationLayout());
        return;
    }
    if (LoadLayoutFromIni())
        return;
    LoadDefaultLayout(IsVerifierAvailableNow(m_coreFacade) ? qvVeskGuiLayout::kLayoutDefaultVerifier
                                                           : qvVeskGuiLayout::kLayoutDefault);
}

// Brings back what was saved for the current profile; a profile that was never saved starts from
// ResetLayout.
void qvVeskGuiController::SwitchLayout()
{
    if (platform::SettingsKey::Exists(GetLayoutRegistry()))
        LoadLayout(true);
    else
        ResetLayout();
}

// The GUI's bindings are saved even without a core. The view's keys and mouse actions go below the
// same key, but only when there is a view to ask.
void qvVeskGuiController::SaveActionBindingsToRegistry()
{
    const std::string key = GetRegistry() + kActionBindingsKey;
    m_keyboardBindings.SaveToRegistry(key.c_str());
    qvIVeskinViewService* view = m_coreFacade != nullptr ? m_coreFacade->GetViewService() : nullptr;
    if (view == nullptr)
        return;
    qvVeskGuiKeyboardBindings::SaveToRegistry(key.c_str(), view->GetKeyboardBindings());
    qvVeskGuiKeyboardBindings::SaveToRegistry(key.c_str(), view->GetMouseBindings());
}

void qvVeskGuiController::LoadActionBindings()
{
    const std::string key = GetRegistry() + kActionBindingsKey;
    m_keyboardBindings.LoadFromRegistry(key.c_str());
    qvIVeskinViewService* view = m_coreFacade != nullptr ? m_coreFacade->GetViewService() : nullptr;
    if (view == nullptr)
        return;
    // The stored values are read over the bindings now in force and then handed back, as the view
    // has no access to the store here. LoadDefaultActionBindings does the same from the defaults.
    qvVeskanKeyboardBindings keyboard = view->GetKeyboardBindings();
    qvVeskGuiKeyboardBindings::LoadFromRegistry(key.c_str(), keyboard);
    view->SetKeyboardBindings(keyboard);
    qvVeskanMouseBindings mouse = view->GetMouseBindings();
    qvVeskGuiKeyboardBindings::LoadFromRegistry(key.c_str(), mouse);
    view->SetMouseBindings(mouse);
}

void qvVeskGuiController::LoadDefaultActionBindings()
{
    qvIVeskinViewService* view = m_coreFacade != nullptr ? m_coreFacade->GetViewService() : nullptr;
    const qvVeskanIniParams ini(m_iniFileName, 1);
    // The key map is looked for in the settings file's folder: the file name is replaced and the
    // folder kept. A name given in the settings takes its place below.
    misc::qvFileName keyMap(m_iniFileName, false);
    keyMap.SetFileName(kDefaultKeyMapName);
    std::string keyMapPath = keyMap.GetFilePath();
    if (!ini.GetDefKeyFileName().empty())
        keyMapPath = ini.GetDefKeyFileName();
    if (view != nullptr && misc::qvFileSystem::FileExists(keyMapPath))
    {
        // A bad key map is reported and leaves the view's defaults; the
        // start-up goes on with them.
        RunReported([view, &keyMapPath]
                    { view->SetGraphPluginDefaultKeyBindingsFromStdFile(keyMapPath); });
        // Written back before the loading below, which would otherwise not see the bindings the
        // key map brought.
        SaveActionBindingsToRegistry();
    }

    const std::string key = GetRegistry() + kActionBindingsKey;
    m_keyboardBindings.LoadFromRegistry(key.c_str());
    if (view == nullptr)
        return;
    // Starting from the defaults instead of the current bindings drops whatever LoadActionBindings
    // had set during the layout's loading.
    qvVeskanKeyboardBindings keyboard = view->GetDefaultKeyboardBindings();
    qvVeskGuiKeyboardBindings::LoadFromRegistry(key.c_str(), keyboard);
    view->SetKeyboardBindings(keyboard);
    qvVeskanMouseBindings mouse = view->GetDefaultMouseBindings();
    qvVeskGuiKeyboardBindings::LoadFromRegistry(key.c_str(), mouse);
    view->SetMouseBindings(mouse);
}
