/*
 * Keeps independent on/off switches that other code can query and change one at a time or all at
 * once. Construction and the two bulk setters run through one private routine, whereas a single
 * setter touches just its own flag. The object only stores the answers: a change notifies nobody,
 * so a reader sees it at its next query.
 */
#pragma once

// Which menus and tool-bar features the GUI offers; each flag true = offered.
class qvVeskGuiLayoutParams
{
public:
    qvVeskGuiLayoutParams();

    bool GetEnableMenuToolbars() const { return m_enableMenuToolbars; }
    void SetEnableMenuToolbars(bool enable) { m_enableMenuToolbars = enable; }
    bool GetEnableControlBarMenu() const { return m_enableControlBarMenu; }
    void SetEnableControlBarMenu(bool enable) { m_enableControlBarMenu = enable; }
    bool GetEnableToolbarCustomize() const { return m_enableToolbarCustomize; }
    void SetEnableToolbarCustomize(bool enable) { m_enableToolbarCustomize = enable; }
    bool GetEnableGraphicsAndBackground() const { return m_enableGraphicsAndBackground; }
    void SetEnableGraphicsAndBackground(bool enable) { m_enableGraphicsAndBackground = enable; }
    bool GetEnableMenuWindows() const { return m_enableMenuWindows; }
    void SetEnableMenuWindows(bool enable) { m_enableMenuWindows = enable; }
    bool GetEnableMenuLayouts() const { return m_enableMenuLayouts; }
    void SetEnableMenuLayouts(bool enable) { m_enableMenuLayouts = enable; }
    bool GetEnableMenuLoadNC() const { return m_enableMenuLoadNC; }
    void SetEnableMenuLoadNC(bool enable) { m_enableMenuLoadNC = enable; }
    bool GetEnableMenuMachine() const { return m_enableMenuMachine; }
    void SetEnableMenuMachine(bool enable) { m_enableMenuMachine = enable; }
    bool GetEnableMenuAppLook() const { return m_enableMenuAppLook; }
    void SetEnableMenuAppLook(bool enable) { m_enableMenuAppLook = enable; }

    // Replaces earlier single choices, so exceptions come afterwards: SetAllDisabled(), then
    // SetEnableMenuLayouts(true), leaves just m_enableMenuLayouts true.
    void SetAllEnabled() { InternalEnable(true); }
    void SetAllDisabled() { InternalEnable(false); }

private:
    void InternalEnable(bool enable);

    // The flags have no initialisers here; a new one also needs its line in InternalEnable, or it
    // is indeterminate after construction.
    bool m_enableMenuToolbars;
    bool m_enableControlBarMenu;
    bool m_enableToolbarCustomize;
    bool m_enableGraphicsAndBackground;
    bool m_enableMenuWindows;
    bool m_enableMenuLayouts;
    bool m_enableMenuLoadNC;
    bool m_enableMenuMachine;
    bool m_enableMenuAppLook;
};
