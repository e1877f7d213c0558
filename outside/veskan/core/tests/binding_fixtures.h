/*
 * Flattens a keyboard or mouse binding set into a vector, so that tests can loop over its actions.
 */
#pragma once

#include <vector>

#include "outside/veskan/core/qvVeskanKeyboardBindings.h"
#include "outside/veskan/core/qvVeskanMouseBindings.h"

namespace core_fixtures
{

// Every binding of a set, in the order the set lists its actions.
inline std::vector<misc::qvActionKeyBinding> All(const qvVeskanKeyboardBindings& keyboard)
{
    std::vector<misc::qvActionKeyBinding> all;
// The action list macro expands this once per action, so an action added to the list is collected
// without a change here.
#define QV_TEST_COLLECT(Member, name) all.push_back(keyboard.Get##Member());
    QV_VESKAN_KEYBOARD_ACTIONS(QV_TEST_COLLECT)
#undef QV_TEST_COLLECT
    return all;
}

inline std::vector<misc::qvActionKeyBinding> All(const qvVeskanMouseBindings& mouse)
{
    std::vector<misc::qvActionKeyBinding> all;
#define QV_TEST_COLLECT(Member, name) all.push_back(mouse.Get##Member());
    QV_VESKAN_MOUSE_ACTIONS(QV_TEST_COLLECT)
#undef QV_TEST_COLLECT
    return all;
}

} // namespace core_fixtures
