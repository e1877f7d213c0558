/*
 * Checks what the decorator passes on, when it runs the hook, which error it reports and that it
 * deletes the inner handler. A recording handler and the hook write into the same log, so
 * comparing that log with an expected list proves the order of calls as well as their arguments.
 * The log is declared before the decorator in each test, because the handler still writes to it
 * while being deleted.
 */
#include "outside/qvsimutil/qvGLRenderingContextPreservingProgressHandlerDecorator.h"

#include "foundation/misc/qvException.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace test_progress_decorator
{

namespace
{

using mmedia::qvGLRenderingContextPreservingProgressHandlerDecorator;
typedef qvGLRenderingContextPreservingProgressHandlerDecorator Decorator;

// Writes every call, and its own deletion, into a log it does not own.
class RecordingHandler : public qvIProgressHandler
{
public:
    // Keeps a reference, so the log must outlive the handler.
    explicit RecordingHandler(std::vector<std::string>& log) : m_log(log) {}
    // Makes the moment of deletion visible, which is how the tests see that the decorator owns the
    // handler.
    ~RecordingHandler() override { m_log.push_back("deleted"); }

    bool IsCanceled() override
    {
        m_log.push_back("IsCanceled");
        return m_canceled;
    }
    void SetRange(unsigned int range) override
    {
        m_log.push_back("SetRange " + std::to_string(range));
        // Throws after the log entry, so the log shows that the call did arrive.
        if (m_throwOnRange)
            throw misc::qvException(7, "range refused", nullptr);
    }
    uint32_t SetPosition(unsigned int position) override
    {
        m_log.push_back("SetPosition " + std::to_string(position));
        // Differs from the argument, so a decorator that returned the position itself would be
        // noticed: 42 must give 43.
        return position + 1;
    }
    uint32_t Step(int steps) override
    {
        m_log.push_back("Step " + std::to_string(steps));
        return 7;
    }
    void SetStepText(const char* text) override { m_log.push_back(std::string("Text ") + text); }
    void SetCaption(const char* caption) override
    {
        m_log.push_back(std::string("Caption ") + caption);
    }
    void Begin() override { m_log.push_back("Begin"); }
    void End() override { m_log.push_back("End"); }
    void SetOptions(int options) override { m_log.push_back("Options " + std::to_string(options)); }

    bool m_canceled = false;
    bool m_throwOnRange = false;

private:
    std::vector<std::string>& m_log;
};

TEST(ProgressDecorator, ForwardsEverySlotThenMakesTheViewCurrent)
{
    std::vector<std::string> log;
    // Kept to change m_canceled later. The decorator owns the object, so the pointer must not be
    // used after the inner block.
    auto* inner = new RecordingHandler(log);
    {
        // The block ends the decorator's life before the log is compared; otherwise "deleted"
        // would be missing.
        Decorator decorator(inner, [&log] { log.push_back("current"); });
        // Calls go through the base class, as a caller that knows only the interface would make
        // them.
        qvIProgressHandler& handler = decorator;
        EXPECT_FALSE(handler.IsCanceled());
        inner->m_canceled = true;
        EXPECT_TRUE(handler.IsCanceled());
        handler.SetRange(100);
        // The inner handler's milliseconds come back unchanged.
        EXPECT_EQ(43u, handler.SetPosition(42));
        EXPECT_EQ(7u, handler.Step(-3));
        handler.SetStepText("step");
        handler.SetCaption("caption");
        handler.Begin();
        handler.End();
        handler.SetOptions(2);
    }
    // Ten calls, each followed by "current", then the deletion, after which the hook is not run.
    const std::vector<std::string> expected = {
        "IsCanceled",      "current", "IsCanceled", "current", "SetRange 100", "current",
        "SetPosition 42",  "current", "Step -3",    "current", "Text step",    "current",
        "Caption caption", "current", "Begin",      "current", "End",          "current",
        "Options 2",       "current", "deleted",
    };
    EXPECT_EQ(expected, log);
}

TEST(ProgressDecorator, WithoutAHookItOnlyForwards)
{
    std::vector<std::string> log;
    {
        Decorator decorator(new RecordingHandler(log));
        decorator.Begin();
        decorator.Step(1);
    }
    EXPECT_EQ((std::vector<std::string>{"Begin", "Step 1", "deleted"}), log);
}

TEST(ProgressDecorator, AFailingCallStillGivesTheViewItsContextBack)
{
    std::vector<std::string> log;
    auto* inner = new RecordingHandler(log);
    inner->m_throwOnRange = true;
    Decorator decorator(inner,
                        [&log]
                        {
                            log.push_back("current");
                            // The hook fails as well, so two errors compete and the test can tell
                            // which one comes out.
                            throw std::runtime_error("hook failed");
                        });
    // The inner error passes through, not the hook's.
    try
    {
        decorator.SetRange(5);
        ADD_FAILURE() << "nothing thrown";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(7u, e.GetErrorCode());
        EXPECT_EQ("range refused", e.GetErrorMessage());
    }
    // One "current" shows the hook ran once after the failed call. There is no "deleted" yet,
    // since the decorator is still alive.
    EXPECT_EQ((std::vector<std::string>{"SetRange 5", "current"}), log);
    // After a call that succeeds the hook's own error is the caller's.
    EXPECT_THROW(decorator.Begin(), std::runtime_error);
}

TEST(ProgressDecorator, ANullHandlerIsRefused)
{
    try
    {
        // The hook is valid here, which leaves the null handler as the only reason to refuse.
        Decorator decorator(nullptr, [] {});
        ADD_FAILURE() << "nothing thrown";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(0u, e.GetErrorCode());
        EXPECT_EQ("Accessing QV_NULL pointer", e.GetErrorMessage());
    }
}

} // namespace

} // namespace test_progress_decorator
