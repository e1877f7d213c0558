/*
 * Watches and drives the windows of an X11 display over one Xlib connection. The window queries
 * all start from Windows(), which lists the root's viewable children from the lowest to the
 * highest; the pixel counts and ReadScreen all go through ReadPixels(). Property wraps the reading
 * of window properties for titles, process ids and the window manager's announcements. The methods
 * share the connection, which is null when opening failed and is tested before use, and an error
 * handler that is set for the whole process while an object lives.
 */
#include "testing/qvXWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace qvtest
{

namespace
{

Display* Of(void* display)
{
    return static_cast<Display*>(display);
}

// A property of a window as the server gives it; freed with the object.
// Items of format 32 come as longs.
class Property
{
public:
    // The length counts 32-bit units, so 4096 reads at most 16384 bytes. When the property has
    // another type than the one asked for, the server answers with the actual type and no items;
    // callers therefore check type, format or count besides IsRead().
    Property(Display* display, Window window, const char* name, long length, Atom type)
    {
        Atom atom = XInternAtom(display, name, False);
        unsigned long after = 0;
        if (XGetWindowProperty(display, window, atom, 0, length, False, type, &m_type, &m_format,
                               &m_count, &after, &m_data) != Success)
            m_data = nullptr;
    }
    ~Property()
    {
        if (m_data != nullptr)
            XFree(m_data);
    }
    // A copy would free the same Xlib buffer twice.
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;

    bool IsRead() const { return m_data != nullptr; }
    Atom GetType() const { return m_type; }
    int GetFormat() const { return m_format; }
    unsigned long GetCount() const { return m_count; }
    const unsigned char* GetData() const { return m_data; }
    const long* GetLongs() const { return reinterpret_cast<const long*>(m_data); }

private:
    Atom m_type = None;
    int m_format = 0;
    unsigned long m_count = 0;
    unsigned char* m_data = nullptr;
};

// The window's title: its UTF-8 name, else its plain one.
std::string Title(Display* display, Window window)
{
    std::string title;
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Property name(display, window, "_NET_WM_NAME", 4096, utf8);
    if (name.IsRead() && name.GetType() == utf8)
        title.assign(reinterpret_cast<const char*>(name.GetData()), name.GetCount());
    // An empty _NET_WM_NAME also falls through to the plain name.
    if (!title.empty())
        return title;
    char* plain = nullptr;
    if (XFetchName(display, window, &plain) && plain != nullptr)
    {
        title = plain;
        XFree(plain);
    }
    return title;
}

// Xlib ignores the returned value. The failed request shows only through its own result, so
// requests without a reply fail silently.
int IgnoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

// The process that made the window, 0 when it does not say.
long ProcessOf(Display* display, Window window)
{
    const Property pid(display, window, "_NET_WM_PID", 1, XA_CARDINAL);
    if (pid.IsRead() && pid.GetFormat() == 32 && pid.GetCount() == 1)
        return pid.GetLongs()[0];
    return 0;
}

} // namespace

XDisplay::XDisplay() : m_display(XOpenDisplay(nullptr))
{
    // Windows of other programs come and go between two requests; an X
    // error about one that went must not end the test program.
    m_previousHandler = reinterpret_cast<void*>(XSetErrorHandler(IgnoreErrors));
}

XDisplay::~XDisplay()
{
    // Closing first matters: XCloseDisplay syncs with the server, and errors still on their way
    // then reach IgnoreErrors. The handler belongs to the whole process, so several XDisplay
    // objects must go in the reverse order of their making.
    if (m_display != nullptr)
        XCloseDisplay(Of(m_display));
    XSetErrorHandler(reinterpret_cast<XErrorHandler>(m_previousHandler));
}

bool XDisplay::HasWindowManager()
{
    if (m_display == nullptr)
        return false;
    Display* display = Of(m_display);
    const Property check(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK", 1,
                         XA_WINDOW);
    return check.IsRead() && check.GetCount() == 1;
}

std::vector<XWindowState> XDisplay::FindWindows(const std::string& title, long process)
{
    std::vector<XWindowState> found;
    for (const XWindowState& state : Windows(process))
        if (state.title == title)
            found.push_back(state);
    return found;
}

std::vector<XWindowState> XDisplay::FindWindowsOf(long process)
{
    return Windows(process);
}

std::vector<XWindowState> XDisplay::Windows(long process)
{
    std::vector<XWindowState> found;
    if (m_display == nullptr)
        return found;
    Display* display = Of(m_display);
    Window root = DefaultRootWindow(display);
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // The children come in stacking order, bottom first, which IsUncovered() relies on. Windows
    // nested deeper, such as a client inside a window manager's frame, are not listed.
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return found;
    for (unsigned i = 0; i < count; ++i)
    {
        XWindowAttributes attributes;
        // A window that went since the query makes the call return 0 and is skipped.
        if (!XGetWindowAttributes(display, children[i], &attributes) ||
            attributes.map_state != IsViewable)
            continue;
        if (process != 0 && ProcessOf(display, children[i]) != process)
            continue;
        XWindowState state;
        state.id = children[i];
        // Positions are relative to the parent, here the root, so they are screen coordinates.
        state.x = attributes.x;
        state.y = attributes.y;
        state.width = attributes.width;
        state.height = attributes.height;
        state.title = Title(display, children[i]);
        found.push_back(state);
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

bool XDisplay::IsUncovered(unsigned long window)
{
    // Process 0 lists every program's windows, since any of them may cover this one.
    const std::vector<XWindowState> windows = Windows(0);
    size_t at = 0;
    while (at < windows.size() && windows[at].id != window)
        ++at;
    if (at == windows.size())
        return false;
    const XWindowState& ours = windows[at];
    for (size_t i = at + 1; i < windows.size(); ++i)
    {
        const XWindowState& above = windows[i];
        // The comparisons are strict, so windows that only touch do not overlap: with ours at x 0
        // and width 100, one at x 100 gives 100 < 100, which is false.
        if (above.x < ours.x + ours.width && ours.x < above.x + above.width &&
            above.y < ours.y + ours.height && ours.y < above.y + above.height)
            return false;
    }
    return true;
}

bool XDisplay::WaitForWindow(const std::string& title, double seconds, XWindowState& state,
                             long process)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The body runs before the time is checked, so there is one look even with 0 seconds. On
    // failure the state stays untouched.
    do
    {
        const std::vector<XWindowState> windows = FindWindows(title, process);
        if (!windows.empty())
        {
            state = windows.front();
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

void XDisplay::GetWorkArea(int& x, int& y, int& width, int& height)
{
    x = y = width = height = 0;
    if (m_display == nullptr)
        return;
    Display* display = Of(m_display);
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    // The root's size is the fallback, replaced only when the property holds four whole values. It
    // carries four per desktop; asking for four reads the first desktop's.
    XGetWindowAttributes(display, root, &attributes);
    x = 0;
    y = 0;
    width = attributes.width;
    height = attributes.height;
    const Property area(display, root, "_NET_WORKAREA", 4, XA_CARDINAL);
    if (area.IsRead() && area.GetFormat() == 32 && area.GetCount() >= 4)
    {
        const long* values = area.GetLongs();
        x = static_cast<int>(values[0]);
        y = static_cast<int>(values[1]);
        width = static_cast<int>(values[2]);
        height = static_cast<int>(values[3]);
    }
}

bool XDisplay::RequestClose(unsigned long window)
{
    if (m_display == nullptr)
        return false;
    Display* display = Of(m_display);
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the message to the client that created the
    // window. True means the event was queued, not that the window exists or will close.
    const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
    XFlush(display);
    return sent;
}

long XDisplay::CountScreenPixels(int red, int green, int blue, int tolerance)
{
    if (m_display == nullptr)
        return -1;
    return CountWindowPixels(DefaultRootWindow(Of(m_display)), red, green, blue, tolerance);
}

void XDisplay::Raise(unsigned long window)
{
    if (m_display == nullptr)
        return;
    XRaiseWindow(Of(m_display), window);
    // Waits until the server has handled the request, so a later read does not overtake it.
    XSync(Of(m_display), False);
}

long XDisplay::CountWindowPixels(unsigned long window, int red, int green, int blue, int tolerance)
{
    if (m_display == nullptr)
        return -1;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(Of(m_display), window, &attributes))
        return -1;
    const std::vector<unsigned char> pixels =
        ReadPixels(window, 0, 0, attributes.width, attributes.height);
    if (pixels.empty())
        return -1;
    long count = 0;
    // Steps through whole red, green, blue triples. A result of 0 means the pixels were read and
    // none matched, unlike -1.
    for (size_t i = 0; i + 2 < pixels.size(); i += 3)
    {
        // The bytes are promoted to int, so differences may be negative. The tolerance is
        // inclusive: 250 with tolerance 5 accepts 245 to 255.
        if (std::abs(pixels[i] - red) <= tolerance &&
            std::abs(pixels[i + 1] - green) <= tolerance &&
            std::abs(pixels[i + 2] - blue) <= tolerance)
            ++count;
    }
    return count;
}

bool XDisplay::HasTestInput()
{
    int event = 0, error = 0, major = 0, minor = 0;
    return m_display != nullptr &&
           XTestQueryExtension(Of(m_display), &event, &error, &major, &minor) == True;
}

bool XDisplay::MovePointer(int x, int y)
{
    if (!HasTestInput())
        return false;
    // Screen -1 is the one the pointer is on. The last argument is a delay in milliseconds, and
    // CurrentTime is 0, so there is none.
    XTestFakeMotionEvent(Of(m_display), -1, x, y, CurrentTime);
    XFlush(Of(m_display));
    return true;
}

bool XDisplay::PressButton(unsigned button, bool down)
{
    if (!HasTestInput())
        return false;
    // Press and release are separate events; a click takes one call with true and one with false.
    XTestFakeButtonEvent(Of(m_display), button, down ? True : False, CurrentTime);
    XFlush(Of(m_display));
    return true;
}

bool XDisplay::PressKey(unsigned long keysym, bool down)
{
    if (!HasTestInput())
        return false;
    // 0 means that no key carries the keysym. Modifiers are not added: a capital letter needs
    // Shift pressed by its own call.
    const KeyCode code = XKeysymToKeycode(Of(m_display), keysym);
    if (code == 0)
        return false;
    XTestFakeKeyEvent(Of(m_display), code, down ? True : False, CurrentTime);
    XFlush(Of(m_display));
    return true;
}

std::vector<unsigned char> XDisplay::ReadScreen(int x, int y, int width, int height)
{
    if (m_display == nullptr)
        return {};
    return ReadPixels(DefaultRootWindow(Of(m_display)), x, y, width, height);
}

std::vector<unsigned char> XDisplay::ReadPixels(unsigned long window, int x, int y, int width,
                                                int height)
{
    // Sizes are cast to unsigned below, where a negative one would become huge.
    if (m_display == nullptr || width <= 0 || height <= 0)
        return {};
    Display* display = Of(m_display);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return {};
    // What the screen shows of the window: raise it first when others may
    // lie above it. Errors (a window that went) are ignored by the handler
    // set while this object lives.
    XSync(display, False);
    // The rectangle must lie wholly inside the window and on the screen; otherwise the server
    // reports an error, the image is null and the result empty.
    XImage* image = XGetImage(display, window, x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};
    // The masks tell where each channel sits, whatever the visual.
    auto channel = [](unsigned long pixel, unsigned long mask)
    {
        // Without this test an empty mask would keep the loop below from finding a set bit.
        if (mask == 0)
            return static_cast<unsigned char>(0);
        int shift = 0;
        while (((mask >> shift) & 1) == 0)
            ++shift;
        // Scales a channel of any width to 0..255. With mask 0xF800 the shift is 11 and top is 31,
        // so a value of 16 gives 16 * 255 / 31 = 131; an 8-bit channel stays as it is.
        const unsigned long value = (pixel & mask) >> shift;
        const unsigned long top = mask >> shift;
        return static_cast<unsigned char>(value * 255 / top);
    };
    std::vector<unsigned char> pixels;
    pixels.reserve(static_cast<size_t>(image->width) * image->height * 3);
    for (int row = 0; row < image->height; ++row)
        for (int col = 0; col < image->width; ++col)
        {
            // Rows run from the top, so a pixel's red byte lies at (row * width + col) * 3: column
            // 2 of row 1 in an image 10 wide starts at 36.
            const unsigned long pixel = XGetPixel(image, col, row);
            pixels.push_back(channel(pixel, image->red_mask));
            pixels.push_back(channel(pixel, image->green_mask));
            pixels.push_back(channel(pixel, image->blue_mask));
        }
    // Frees the pixel data together with the image structure.
    XDestroyImage(image);
    return pixels;
}

} // namespace qvtest
