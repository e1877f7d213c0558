#pragma once

#include "platform/qvGLContext.h"

#include <cstdint>

namespace Verifier
{

// One contiguous range of display lists, replayed in order. The owner
// compiles list GetBase() + i itself. Created with a context current; the
// range goes with the object (queued for that context when another one is
// current then).
class qvvGlListContainer
{
public:
    explicit qvvGlListContainer(int32_t count);
    virtual ~qvvGlListContainer();
    qvvGlListContainer(const qvvGlListContainer&) = delete;
    qvvGlListContainer& operator=(const qvvGlListContainer&) = delete;

    // Calls every list of the range that has been compiled, ascending.
    void CallAll() const;

    int32_t GetCount() const { return m_count; }
    uint32_t GetBase() const { return m_base; }

private:
    int32_t m_count;
    uint32_t m_base = 0;
    platform::gl::GLContextRef m_context;
};

} // namespace Verifier
