#include "outside/veskan/core/qvVeskanFacade.h"
#include "platform/kit/qvKitLoop.h"

#include <gtest/gtest.h>

#include <wx/debug.h>

#include <cstdio>
#include <cstdlib>

namespace test_main
{

// One wx for the whole program: starting GTK per test costs too much.
class WxEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // A failed set-up would mark every test skipped, which the test
        // driver counts as passed: without a display the run must fail.
        if (!platform::kit::AcquireWx())
        {
            std::fputs("no X display\n", stderr);
            std::exit(1);
        }
        // The tests give the core's ticks with Advance; a test of the clock
        // lets it run for itself.
        qvVeskanFacade::ReplaceClockForTests(true);
    }
    void TearDown() override
    {
        platform::kit::ReleaseWx();
        EXPECT_FALSE(platform::kit::IsWxRunning());
    }
};

// A failed wx check fails the test instead of asking on the screen.
void FailOnAssert(const wxString& file, int line, const wxString& function,
                  const wxString& condition, const wxString& message)
{
    ADD_FAILURE() << "wx check failed at " << file.utf8_string() << ":" << line << " in "
                  << function.utf8_string() << ": " << condition.utf8_string() << " "
                  << message.utf8_string();
}

} // namespace test_main

int main(int argc, char** argv)
{
    // As ctest sets them, for runs by hand.
    ::setenv("GDK_BACKEND", "x11", 0);
    ::setenv("NO_AT_BRIDGE", "1", 0);
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    ::testing::InitGoogleTest(&argc, argv);
    wxSetAssertHandler(test_main::FailOnAssert);
    ::testing::AddGlobalTestEnvironment(new test_main::WxEnvironment);
    return RUN_ALL_TESTS();
}
