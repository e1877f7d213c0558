/*
 * Reaches the installed window factory through qvVeskGuiInstalled, either as a pointer that may be
 * null or as a checked reference.
 */
#include "gui/core/qvIVeskGuiWindowFactory.h"

#include "foundation/misc/qvException.h"
#include "gui/core/qvVeskGuiInstalled.h"

qvIVeskGuiWindowFactory* GetVeskGuiWindowFactory()
{
    return qvVeskGuiInstalled<qvIVeskGuiWindowFactory>::Get();
}

qvIVeskGuiWindowFactory* SetVeskGuiWindowFactory(qvIVeskGuiWindowFactory* factory)
{
    return qvVeskGuiInstalled<qvIVeskGuiWindowFactory>::Set(factory);
}

qvIVeskGuiWindowFactory& RequireVeskGuiWindowFactory()
{
    qvIVeskGuiWindowFactory* factory = GetVeskGuiWindowFactory();
    // Tested before the dereference below, since a reference cannot stand for null.
    if (factory == nullptr)
        throw misc::qvException(0, "Accessing QV_NULL pointer", nullptr);
    return *factory;
}
