#pragma once

#include <GL/gl.h>

namespace platform
{
namespace gl
{

// Opaque token of a context together with the surfaces it draws to and
// reads from; null when no context is current.
class GLContextRef
{
public:
    GLContextRef() = default;
    GLContextRef(void* display, void* draw, void* read, void* context)
        : m_display(display), m_draw(draw), m_read(read), m_context(context)
    {
    }

    bool IsNull() const { return m_context == nullptr; }
    void* Display() const { return m_display; }
    void* DrawSurface() const { return m_draw; }
    void* ReadSurface() const { return m_read; }
    void* Context() const { return m_context; }

    bool operator==(const GLContextRef& other) const
    {
        return m_display == other.m_display && m_draw == other.m_draw && m_read == other.m_read &&
               m_context == other.m_context;
    }
    bool operator!=(const GLContextRef& other) const { return !(*this == other); }

private:
    void* m_display = nullptr;
    void* m_draw = nullptr;
    void* m_read = nullptr;
    void* m_context = nullptr;
};

// The context current on the calling thread.
GLContextRef Current();
// Makes the context current (a null token releases the current one); false
// when the driver refuses.
bool MakeCurrent(const GLContextRef& context);

// Makes wanted current when another context (or none) is; puts the old one
// back on destruction, only if it changed anything.
class ContextGuard
{
public:
    explicit ContextGuard(const GLContextRef& wanted);
    ~ContextGuard();
    ContextGuard(const ContextGuard&) = delete;
    ContextGuard& operator=(const ContextGuard&) = delete;

    // Whether wanted is current now.
    bool IsCurrent() const { return m_current; }

private:
    GLContextRef m_previous;
    bool m_changed = false;
    bool m_current = false;
};

// GL objects may be deleted only with their context current. These delete
// at once when context is current on the calling thread, otherwise they
// queue the names for that context.
void DeleteListsLater(const GLContextRef& context, GLuint first, GLsizei range);
void DeleteBuffersLater(const GLContextRef& context, GLsizei n, const GLuint* names);
// Deletes what was queued for the current context (called at the start of a
// frame).
void FlushDeferredDeletes();
// Drops what was queued for a context that is being destroyed (its objects
// go with it).
void DiscardDeferredDeletes(const GLContextRef& context);

} // namespace gl
} // namespace platform
