#include "gui/core/qvIVeskGuiWindowFactory.h"

#include "foundation/misc/qvException.h"

namespace
{
qvIVeskGuiWindowFactory* g_windowFactory = nullptr;
} // namespace

qvIVeskGuiWindowFactory* GetVeskGuiWindowFactory()
{
    return g_windowFactory;
}

qvIVeskGuiWindowFactory* SetVeskGuiWindowFactory(qvIVeskGuiWindowFactory* factory)
{
    qvIVeskGuiWindowFactory* previous = g_windowFactory;
    g_windowFactory = factory;
    return previous;
}

qvIVeskGuiWindowFactory& RequireVeskGuiWindowFactory()
{
    if (g_windowFactory == nullptr)
        throw misc::qvException(0, "Accessing QV_NULL pointer", nullptr);
    return *g_windowFactory;
}
