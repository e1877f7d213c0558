/*
 * Finds a built-in layout by scanning the table in order; the first match wins.
 */
#include "gui/core/qvVeskGuiBuiltinLayouts.h"

namespace qvVeskGuiLayout
{

const BuiltinLayout* FindBuiltinLayout(unsigned int id)
{
    for (size_t i = 0; i < kBuiltinLayoutCount; ++i)
    {
        if (kBuiltinLayouts[i].id == id)
            return &kBuiltinLayouts[i];
    }
    return nullptr;
}

} // namespace qvVeskGuiLayout
