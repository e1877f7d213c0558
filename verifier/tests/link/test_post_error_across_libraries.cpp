/*
 * Checks that an exception thrown inside the post library keeps its class and contents when it is
 * caught outside it. The tests throw through a foundation-class reference and catch by the post
 * class, by the base class, and after a detour through a verifier worker thread. Each one sets a
 * flag in its handler, because a throw that never happened would otherwise pass unnoticed.
 */
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvExceptionCatcher.h"
#include "platform/qvThreads.h"
#include "post/library/qvPostException.h"
#include "verifier/engine/qvvThread.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace test_post_error_across_libraries
{

namespace
{

// The post library's own throw: the object's Throw is compiled into it, and
// the test reaches it only through the foundation class.
void ThrowInsidePostLibrary(const misc::qvException& error)
{
    error.Throw();
}

post::qvPostLimitType ViolatedXMinimum()
{
    // Only the X minimum is set as reached. The value -12.5 is exact in binary floating point, so
    // the tests can compare it with plain equality.
    post::qvPostLimitType limits;
    limits[post::qvPostLimitType::X_MIN] = {-12.5, true};
    return limits;
}

TEST(PostErrorAcrossLibraries, IsCaughtByItsOwnClass)
{
    const post::qvPostException error(5008, nullptr, ViolatedXMinimum());
    bool caught = false;
    try
    {
        ThrowInsidePostLibrary(error);
    }
    catch (const post::qvPostException& e)
    {
        caught = true;
        EXPECT_EQ(e.GetErrorCode(), 5008u);
        EXPECT_EQ(e.GetErrorMessage(), "The posted tool path exceeds one of the limits.");
        EXPECT_TRUE(e.GetLimits()[post::qvPostLimitType::X_MIN].m_reached);
        EXPECT_EQ(e.GetLimits()[post::qvPostLimitType::X_MIN].m_value, -12.5);
    }
    EXPECT_TRUE(caught);
}

TEST(PostErrorAcrossLibraries, IsCaughtAsAFoundationException)
{
    // The cause has a text of its own, which the complete message below must show in parentheses
    // after the main text.
    const misc::qvException cause(7, "earlier", nullptr);
    const post::qvPostException error(5087, &cause);
    // The copy is held by a base-class pointer, so this also checks that copying does not slice
    // the exception down to the foundation class.
    const misc::qvAutoPointer<misc::qvException> copy = error.GetCopy();
    bool caught = false;
    try
    {
        ThrowInsidePostLibrary(*copy);
    }
    catch (const misc::qvException& e)
    {
        caught = true;
        EXPECT_EQ(e.GetErrorCode(), 5087u);
        EXPECT_EQ(e.GetCompleteErrorMessage(),
                  "Lintrex can not interpolate between two moves with opposite "
                  "orientations.( earlier )");
        // The dynamic class survives the catch through the base.
        EXPECT_NE(dynamic_cast<const post::qvPostException*>(&e), nullptr);
    }
    EXPECT_TRUE(caught);
}

TEST(PostErrorAcrossLibraries, KeepsItsClassThroughAVerifierWorkerThread)
{
    // The verifier's worker keeps what its job throws as a copy of the
    // exception's own class; the owner throws it again after the wait.
    const post::qvPostException error(5000, nullptr, ViolatedXMinimum());
    // The job captures the error by reference, so the error must outlive the run; the wait below
    // makes sure the job is done before the test reads its outcome.
    const misc::qvAutoPointer<Verifier::qvvThread> worker =
        Verifier::qvvThread::Create(misc::qvAutoPointer<misc::qvExceptionCatcher>(
            new misc::qvExceptionCatcher([&error] { ThrowInsidePostLibrary(error); })));
    worker->Start();
    ASSERT_TRUE(worker->GetHandle()->Wait(platform::WaitForever));
    const misc::qvAutoPointer<misc::qvException> kept = worker->GetException();
    // Stops the test here if the worker kept nothing, since the pointer is dereferenced next.
    ASSERT_FALSE(kept.IsNull());

    bool caught = false;
    try
    {
        // This throw happens on the test's own thread, from the kept copy, and must still match
        // the post class and carry the limits.
        kept->Throw();
    }
    catch (const post::qvPostException& e)
    {
        caught = true;
        EXPECT_EQ(e.GetErrorCode(), 5000u);
        EXPECT_EQ(e.GetErrorMessage(), error.GetErrorMessage());
        EXPECT_TRUE(e.GetLimits()[post::qvPostLimitType::X_MIN].m_reached);
        EXPECT_EQ(e.GetLimits()[post::qvPostLimitType::X_MIN].m_value, -12.5);
    }
    EXPECT_TRUE(caught);
}

} // namespace

} // namespace test_post_error_across_libraries
