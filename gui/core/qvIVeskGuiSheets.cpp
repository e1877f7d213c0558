#include "gui/core/qvIVeskGuiSheets.h"

namespace
{
qvIVeskGuiSheets* g_sheets = nullptr;
} // namespace

qvIVeskGuiSheets* GetVeskGuiSheets()
{
    return g_sheets;
}

qvIVeskGuiSheets* SetVeskGuiSheets(qvIVeskGuiSheets* sheets)
{
    qvIVeskGuiSheets* previous = g_sheets;
    g_sheets = sheets;
    return previous;
}
