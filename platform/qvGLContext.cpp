/*
 * Reads and switches the calling thread's EGL context, and deletes GL display lists and buffer
 * objects only while the context that owns them is current. A request for a context that is not
 * current here joins one mutex-guarded queue shared by all threads. FlushDeferredDeletes, run with
 * that context current, takes out its entries and deletes them, while DiscardDeferredDeletes takes
 * them out and drops them.
 */
#include "platform/qvGLContext.h"

#include "platform/qvGL.h"

#include <EGL/egl.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace platform
{
namespace gl
{

namespace
{

// Objects belong to the context, whatever surfaces it is bound to.
bool SameContext(const GLContextRef& a, const GLContextRef& b)
{
    return a.Context() == b.Context() && a.Display() == b.Display();
}

struct PendingDelete
{
    GLContextRef context;
    // Picks the fields in use: first and range for display lists, names for buffer objects.
    bool lists;
    GLuint first;
    GLsizei range;
    std::vector<GLuint> names;
};

std::mutex s_pendingMutex;
std::vector<PendingDelete> s_pending;

void DeleteNow(const PendingDelete& item)
{
    const GLApi& gl = Api();
    if (item.lists)
        gl.DeleteLists(item.first, item.range);
    else if (gl.DeleteBuffersARB != nullptr && !item.names.empty())
        gl.DeleteBuffersARB(static_cast<GLsizei>(item.names.size()), item.names.data());
}

void DeleteOrQueue(PendingDelete item)
{
    if (item.context.IsNull())
        return;
    if (SameContext(Current(), item.context))
    {
        DeleteNow(item);
        return;
    }
    std::lock_guard<std::mutex> lock(s_pendingMutex);
    s_pending.push_back(std::move(item));
}

// Takes out what is queued for context.
std::vector<PendingDelete> TakePending(const GLContextRef& context)
{
    std::lock_guard<std::mutex> lock(s_pendingMutex);
    std::vector<PendingDelete> taken;
    // Entries for other contexts move to the front in their old order, and kept points just past
    // them: with A, B, A queued and context A, B stays and both A entries are taken.
    auto kept = std::stable_partition(s_pending.begin(), s_pending.end(),
                                      [&](const PendingDelete& item)
                                      { return !SameContext(item.context, context); });
    std::move(kept, s_pending.end(), std::back_inserter(taken));
    s_pending.erase(kept, s_pending.end());
    return taken;
}

} // namespace

GLContextRef Current()
{
    EGLContext context = eglGetCurrentContext();
    if (context == EGL_NO_CONTEXT)
        return GLContextRef();
    return GLContextRef(eglGetCurrentDisplay(), eglGetCurrentSurface(EGL_DRAW),
                        eglGetCurrentSurface(EGL_READ), context);
}

bool MakeCurrent(const GLContextRef& context)
{
    if (context.IsNull())
    {
        EGLDisplay display = eglGetCurrentDisplay();
        if (display == EGL_NO_DISPLAY)
            return true;
        return eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT) == EGL_TRUE;
    }
    // The bound API is per-thread state that starts as OpenGL ES, and eglGetCurrentContext looks
    // under it, so without this Current() would miss a desktop GL context.
    eglBindAPI(EGL_OPENGL_API);
    return eglMakeCurrent(context.Display(), context.DrawSurface(), context.ReadSurface(),
                          context.Context()) == EGL_TRUE;
}

ContextGuard::ContextGuard(const GLContextRef& wanted) : m_previous(Current())
{
    // Surfaces count here, unlike in SameContext, so the same context on another surface is bound
    // anew.
    if (m_previous == wanted)
    {
        m_current = true;
        return;
    }
    // Set before the outcome is known, so the destructor binds the old token again even when the
    // switch fails.
    m_changed = true;
    m_current = MakeCurrent(wanted);
}

ContextGuard::~ContextGuard()
{
    if (m_changed)
        MakeCurrent(m_previous);
}

void DeleteListsLater(const GLContextRef& context, GLuint first, GLsizei range)
{
    if (first == 0 || range <= 0)
        return;
    DeleteOrQueue(PendingDelete{context, true, first, range, {}});
}

void DeleteBuffersLater(const GLContextRef& context, GLsizei n, const GLuint* names)
{
    if (n <= 0 || names == nullptr)
        return;
    DeleteOrQueue(PendingDelete{context, false, 0, 0, std::vector<GLuint>(names, names + n)});
}

void FlushDeferredDeletes()
{
    const GLContextRef current = Current();
    if (current.IsNull())
        return;
    for (const PendingDelete& item : TakePending(current))
        DeleteNow(item);
}

void DiscardDeferredDeletes(const GLContextRef& context)
{
    TakePending(context);
}

} // namespace gl
} // namespace platform
