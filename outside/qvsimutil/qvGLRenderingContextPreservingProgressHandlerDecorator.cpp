/*
 * Passes each progress call to an inner handler and runs a hook afterwards. The public methods
 * wrap their call in a lambda and hand it to Forward, which alone decides when the hook runs and
 * which error reaches the caller. The inner handler is held from construction to destruction.
 */
#include "outside/qvsimutil/qvGLRenderingContextPreservingProgressHandlerDecorator.h"

#include "foundation/misc/qvException.h"

#include <type_traits>
#include <utility>

namespace mmedia
{

qvGLRenderingContextPreservingProgressHandlerDecorator::
    qvGLRenderingContextPreservingProgressHandlerDecorator(qvIProgressHandler* inner,
                                                           std::function<void()> makeCurrent)
    : m_inner(inner), m_makeCurrent(std::move(makeCurrent))
{
    // A throw here means the destructor does not run, which leaks nothing because the pointer is
    // null.
    if (m_inner == nullptr)
        throw misc::qvException(0, "Accessing QV_NULL pointer", nullptr);
}

qvGLRenderingContextPreservingProgressHandlerDecorator::
    ~qvGLRenderingContextPreservingProgressHandlerDecorator()
{
    delete m_inner;
}

// The return type is deduced from the body, so this definition has to stand above the methods that
// call it.
template <class Call>
auto qvGLRenderingContextPreservingProgressHandlerDecorator::Forward(Call call)
{
    try
    {
        // A void result cannot be stored in a variable, so void calls such as Begin need a branch
        // of their own, chosen at compile time.
        if constexpr (std::is_void_v<decltype(call(*m_inner))>)
        {
            call(*m_inner);
            if (m_makeCurrent)
                m_makeCurrent();
        }
        else
        {
            // Held back until the hook has run, then returned.
            auto result = call(*m_inner);
            if (m_makeCurrent)
                m_makeCurrent();
            return result;
        }
    }
    catch (...)
    {
        // The inner call failed: the view gets its context back all the
        // same, and the inner error is the one that is reported.
        if (m_makeCurrent)
        {
            // Without this inner try a throwing hook would leave the handler with its own error,
            // and the rethrow below would not be reached.
            try
            {
                m_makeCurrent();
            }
            catch (...)
            {
            }
        }
        // Rethrows the caught object itself, so its type and data are kept.
        throw;
    }
}

bool qvGLRenderingContextPreservingProgressHandlerDecorator::IsCanceled()
{
    return Forward([](qvIProgressHandler& inner) { return inner.IsCanceled(); });
}

void qvGLRenderingContextPreservingProgressHandlerDecorator::SetRange(unsigned int range)
{
    Forward([range](qvIProgressHandler& inner) { inner.SetRange(range); });
}

uint32_t qvGLRenderingContextPreservingProgressHandlerDecorator::SetPosition(unsigned int position)
{
    return Forward([position](qvIProgressHandler& inner) { return inner.SetPosition(position); });
}

uint32_t qvGLRenderingContextPreservingProgressHandlerDecorator::Step(int steps)
{
    return Forward([steps](qvIProgressHandler& inner) { return inner.Step(steps); });
}

void qvGLRenderingContextPreservingProgressHandlerDecorator::SetStepText(const char* text)
{
    Forward([text](qvIProgressHandler& inner) { inner.SetStepText(text); });
}

void qvGLRenderingContextPreservingProgressHandlerDecorator::SetCaption(const char* caption)
{
    Forward([caption](qvIProgressHandler& inner) { inner.SetCaption(caption); });
}

void qvGLRenderingContextPreservingProgressHandlerDecorator::Begin()
{
    Forward([](qvIProgressHandler& inner) { inner.Begin(); });
}

void qvGLRenderingContextPreservingProgressHandlerDecorator::End()
{
    Forward([](qvIProgressHandler& inner) { inner.End(); });
}

void qvGLRenderingContextPreservingProgressHandlerDecorator::SetOptions(int options)
{
    Forward([options](qvIProgressHandler& inner) { inner.SetOptions(options); });
}

} // namespace mmedia
