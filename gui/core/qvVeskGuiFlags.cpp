/*
 * Holds five GUI settings in process-wide variables behind get and set pairs. Setters store the
 * value as given, without telling any window, and there is no locking, so access from several
 * threads needs ordering by the callers.
 */
#include "gui/core/qvVeskGuiFlags.h"

namespace qvVeskGuiFlags
{
namespace
{

// The values a settings file without these keys gives.
bool g_allowExitToolbar = false;
bool g_tabsAlwaysOnTop = false;
bool g_largeIcons = true;
// The two layout types are plain integers with no range check.
int g_statisticsType = 1;
int g_moveListType = 1;

} // namespace

bool GetAllowExitToolbar()
{
    return g_allowExitToolbar;
}

void SetAllowExitToolbar(bool allow)
{
    g_allowExitToolbar = allow;
}

bool GetTabsAlwaysOnTop()
{
    return g_tabsAlwaysOnTop;
}

void SetTabsAlwaysOnTop(bool onTop)
{
    g_tabsAlwaysOnTop = onTop;
}

bool GetLargeIcons()
{
    return g_largeIcons;
}

void SetLargeIcons(bool large)
{
    g_largeIcons = large;
}

int GetStatisticsType()
{
    return g_statisticsType;
}

void SetStatisticsType(int type)
{
    g_statisticsType = type;
}

int GetMoveListType()
{
    return g_moveListType;
}

void SetMoveListType(int type)
{
    g_moveListType = type;
}

} // namespace qvVeskGuiFlags
