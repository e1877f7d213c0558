#pragma once

#include <string>
#include <vector>

namespace qvtest
{

// A top-level window of the X display as the server sees it.
struct XWindowState
{
    unsigned long id = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::string title;
};

// A connection to the display in $DISPLAY while alive, for tests that watch
// the windows of another program.
class XDisplay
{
public:
    XDisplay();
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    bool IsOpen() const { return m_display != nullptr; }
    // Whether a window manager runs: it then owns the top-level windows'
    // placement and frames them.
    bool HasWindowManager();
    // The mapped top-level windows with this title; with a process id, only
    // that process's (by the _NET_WM_PID it sets), so that tests sharing one
    // display see their own windows only.
    std::vector<XWindowState> FindWindows(const std::string& title, long process = 0);
    // The mapped top-level windows of the process, whatever their titles.
    // Both lists run in stacking order, the lowest window first.
    std::vector<XWindowState> FindWindowsOf(long process);
    // Waits up to the time for one; false when none came.
    bool WaitForWindow(const std::string& title, double seconds, XWindowState& state,
                       long process = 0);
    // The work area the window manager announces, else the whole screen.
    void GetWorkArea(int& x, int& y, int& width, int& height);
    // Asks the window to close, as a window manager does for its user.
    bool RequestClose(unsigned long window);
    // The screen's pixels (a screenshot of the root window) within the
    // tolerance of the colour, per channel; -1 when the screen cannot be read.
    long CountScreenPixels(int red, int green, int blue, int tolerance);
    // Puts the window above the others, so that what it draws next can be
    // read back from the screen.
    void Raise(unsigned long window);
    // Whether no mapped top-level window above it overlaps the window, so
    // the screen shows all of it. Tests sharing the display may cover it.
    bool IsUncovered(unsigned long window);
    // The same within one window, as the screen shows it.
    long CountWindowPixels(unsigned long window, int red, int green, int blue, int tolerance);
    // What the screen shows in the rectangle, as rows of red, green and blue
    // bytes; empty when it cannot be read.
    std::vector<unsigned char> ReadScreen(int x, int y, int width, int height);

    // Input as the user gives it, through the server's test extension; each
    // call is flushed at once. False when the extension is missing.
    bool HasTestInput();
    bool MovePointer(int x, int y);
    // Buttons 1 left, 2 middle, 3 right, 4 and 5 the wheel's notches away
    // from the user and towards.
    bool PressButton(unsigned button, bool down);
    // A key by its keysym (X11/keysymdef.h).
    bool PressKey(unsigned long keysym, bool down);

private:
    // The same within one window.
    std::vector<unsigned char> ReadPixels(unsigned long window, int x, int y, int width,
                                          int height);
    std::vector<XWindowState> Windows(long process);

    void* m_display = nullptr;
    void* m_previousHandler = nullptr;
};

} // namespace qvtest
