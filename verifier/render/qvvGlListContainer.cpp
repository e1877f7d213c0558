/*
 * Reserves a range of display lists, calls them in ascending order and gives them back on
 * destruction, for the context that was current on construction.
 */
#include "verifier/render/qvvGlListContainer.h"

#include "platform/qvGL.h"

namespace Verifier
{

qvvGlListContainer::qvvGlListContainer(int32_t count)
    : m_count(count < 0 ? 0 : count), m_context(platform::gl::Current())
{
    // A negative range would only raise a GL error; it holds no lists.
    if (count >= 0)
        m_base = platform::gl::Api().GenLists(m_count);
}

qvvGlListContainer::~qvvGlListContainer()
{
    // A base of 0 means that GenLists reserved nothing, so there is no range to delete.
    if (m_base != 0 && m_count > 0)
        platform::gl::DeleteListsLater(m_context, m_base, m_count);
}

void qvvGlListContainer::CallAll() const
{
    if (m_base == 0)
        return;
    const platform::gl::GLApi& gl = platform::gl::Api();
    for (int32_t i = 0; i < m_count; ++i)
    {
        const GLuint list = m_base + static_cast<GLuint>(i);
        if (gl.IsList(list))
            gl.CallList(list);
    }
}

} // namespace Verifier
