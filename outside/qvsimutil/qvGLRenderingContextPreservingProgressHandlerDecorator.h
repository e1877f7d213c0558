#pragma once

#include "outside/veskan/model/qvIProgressHandler.h"

#include <functional>

namespace mmedia
{

// A progress handler in front of another one. A progress display that draws
// (a dialog with its own GL canvas, say) makes its own rendering context
// current; after every call passed on, the hook makes the view's context
// current again, so that the work being reported keeps drawing into the view.
class qvGLRenderingContextPreservingProgressHandlerDecorator : public qvIProgressHandler
{
public:
    // Takes ownership of inner, which must not be null (misc::qvException
    // "Accessing QV_NULL pointer"). An empty hook does nothing.
    explicit qvGLRenderingContextPreservingProgressHandlerDecorator(
        qvIProgressHandler* inner, std::function<void()> makeCurrent = {});
    ~qvGLRenderingContextPreservingProgressHandlerDecorator() override;
    qvGLRenderingContextPreservingProgressHandlerDecorator(
        const qvGLRenderingContextPreservingProgressHandlerDecorator&) = delete;
    qvGLRenderingContextPreservingProgressHandlerDecorator&
    operator=(const qvGLRenderingContextPreservingProgressHandlerDecorator&) = delete;

    bool IsCanceled() override;
    void SetRange(unsigned int range) override;
    uint32_t SetPosition(unsigned int position) override;
    uint32_t Step(int steps) override;
    void SetStepText(const char* text) override;
    void SetCaption(const char* caption) override;
    void Begin() override;
    void End() override;
    void SetOptions(int options) override;

private:
    // Calls the inner handler, then the hook, also when the call throws.
    template <class Call> auto Forward(Call call);

    qvIProgressHandler* m_inner;
    std::function<void()> m_makeCurrent;
};

} // namespace mmedia
