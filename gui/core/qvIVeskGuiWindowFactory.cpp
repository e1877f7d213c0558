#include "gui/core/qvIVeskGuiWindowFactory.h"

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
    return qvVeskGuiInstalled<qvIVeskGuiWindowFactory>::Require();
}
