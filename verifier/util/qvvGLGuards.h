#pragma once

#include "platform/qvGL.h"

namespace Verifier
{

// An exception inside a Begin/End block must not leave GL drawing
// primitives: End on unwind, or when Close is called.
class qvvBeginEndGuard
{
public:
    explicit qvvBeginEndGuard(GLenum mode) { platform::gl::Api().Begin(mode); }
    ~qvvBeginEndGuard() { Close(); }
    qvvBeginEndGuard(const qvvBeginEndGuard&) = delete;
    qvvBeginEndGuard& operator=(const qvvBeginEndGuard&) = delete;

    void Close()
    {
        if (m_open)
        {
            m_open = false;
            platform::gl::Api().End();
        }
    }

private:
    bool m_open = true;
};

// Compiles one display list. Commit ends it and keeps it; an unwind before
// that ends it and deletes the half list, so no list is left open.
class qvvDisplayListGuard
{
public:
    qvvDisplayListGuard(GLuint list, GLenum mode = GL_COMPILE) : m_list(list)
    {
        platform::gl::Api().NewList(list, mode);
    }
    ~qvvDisplayListGuard()
    {
        if (m_open)
        {
            const platform::gl::GLApi& gl = platform::gl::Api();
            gl.EndList();
            gl.DeleteLists(m_list, 1);
        }
    }
    qvvDisplayListGuard(const qvvDisplayListGuard&) = delete;
    qvvDisplayListGuard& operator=(const qvvDisplayListGuard&) = delete;

    void Commit()
    {
        if (m_open)
        {
            m_open = false;
            platform::gl::Api().EndList();
        }
    }
    GLuint List() const { return m_list; }

private:
    GLuint m_list;
    bool m_open = true;
};

// PushAttrib(mask) for the object's life.
class qvvAttribGuard
{
public:
    explicit qvvAttribGuard(GLbitfield mask) { platform::gl::Api().PushAttrib(mask); }
    ~qvvAttribGuard() { platform::gl::Api().PopAttrib(); }
    qvvAttribGuard(const qvvAttribGuard&) = delete;
    qvvAttribGuard& operator=(const qvvAttribGuard&) = delete;
};

// PushMatrix for the object's life.
class qvvMatrixGuard
{
public:
    qvvMatrixGuard() { platform::gl::Api().PushMatrix(); }
    ~qvvMatrixGuard() { platform::gl::Api().PopMatrix(); }
    qvvMatrixGuard(const qvvMatrixGuard&) = delete;
    qvvMatrixGuard& operator=(const qvvMatrixGuard&) = delete;
};

} // namespace Verifier
