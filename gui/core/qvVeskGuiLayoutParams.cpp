/*
 * Sets all switches to one value through a single routine; the constructor passes true, so a new
 * object starts with everything offered.
 */
#include "gui/core/qvVeskGuiLayoutParams.h"

qvVeskGuiLayoutParams::qvVeskGuiLayoutParams()
{
    InternalEnable(true);
}

void qvVeskGuiLayoutParams::InternalEnable(bool enable)
{
    m_enableMenuToolbars = enable;
    m_enableControlBarMenu = enable;
    m_enableToolbarCustomize = enable;
    m_enableGraphicsAndBackground = enable;
    m_enableMenuWindows = enable;
    m_enableMenuLayouts = enable;
    m_enableMenuLoadNC = enable;
    m_enableMenuMachine = enable;
    m_enableMenuAppLook = enable;
}
