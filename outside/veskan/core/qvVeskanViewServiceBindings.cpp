// The view's key and mouse bindings, apart from its drawing state.
#include "foundation/misc/qvFileSystem.h"
#include "outside/veskan/core/qvVeskanKeyMap.h"
#include "outside/veskan/core/qvVeskanViewService.h"

// Supplies the hardcoded bindings as fresh objects, leaving the service's own untouched, and keeps
// a default and a current set. The setters replace one half of the current set; the file loaders
// pass both halves of either set to the key map reader.
qvVeskanKeyboardBindings qvVeskanViewService::HardcodedKeyboard()
{
    qvVeskanKeyboardBindings bindings;
    bindings.LoadHardcodedMap();
    return bindings;
}

qvVeskanMouseBindings qvVeskanViewService::HardcodedMouse()
{
    qvVeskanMouseBindings bindings;
    bindings.LoadHardcodedMap();
    return bindings;
}

void qvVeskanViewService::SetKeyboardBindings(const qvVeskanKeyboardBindings& bindings)
{
    m_keyboard = bindings;
}

void qvVeskanViewService::SetMouseBindings(const qvVeskanMouseBindings& bindings)
{
    m_mouse = bindings;
}

bool qvVeskanViewService::SetGraphPluginDefaultKeyBindingsFromStdFile(const std::string& path)
{
    // A missing file returns false before either default member is touched.
    if (!misc::qvFileSystem::FileExists(path))
        return false;
    qvVeskanKeyMap::Read(path, m_defaultKeyboard, m_defaultMouse);
    return true;
}

bool qvVeskanViewService::SetGraphPluginCurrentKeyBindingsFromStdFile(const std::string& path)
{
    if (!misc::qvFileSystem::FileExists(path))
        return false;
    // Fills the members the setters assign, so a later setter call replaces that half.
    qvVeskanKeyMap::Read(path, m_keyboard, m_mouse);
    return true;
}
