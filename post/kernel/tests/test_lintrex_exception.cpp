/*
 * Checks how an error class built from a number finds its text, keeps the error that led to it and
 * survives being rethrown and copied. The tests build the errors directly and read them back
 * through the getters. Rethrow and copy go through the base class, which is where a lost derived
 * type would show.
 */
#include "post/kernel/qvLintrexException.h"

#include <gtest/gtest.h>

#include <string>

namespace test_lintrex_exception
{

TEST(LintrexException, TextFollowsTheCode)
{
    // The last three rows share one text: 1, 0 and 5008 are not rejected but fall back to "Unknown
    // error.", while the code itself is kept, so 5008 still reads back as 5008.
    const struct
    {
        int code;
        const char* text;
    } cases[] = {
        {2019, "QVGL binary marker not found. Cannot process this file"},
        {2027, "QVGL binary log file version doesn't match logger version. Cannot process this "
               "file"},
        {2503, "Use of a member function of an abstract class"},
        {2637, "Unknown move type."},
        {5300, "Wrong xml file passed to function qvMachDefReader::Read()."},
        {1, "Unknown error."},
        {0, "Unknown error."},
        {5008, "Unknown error."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        const qvLintrexException error(c.code, nullptr);
        EXPECT_EQ(error.GetErrorCode(), static_cast<uint32_t>(c.code));
        EXPECT_EQ(error.GetErrorMessage(), c.text);
        EXPECT_TRUE(error.GetExceptionStack().empty());
    }
}

TEST(LintrexException, PreviousErrorOpensTheHistory)
{
    const misc::qvException cause(2018, "Unexpected end of file", nullptr);
    const qvLintrexException error(2019, &cause);
    // The cause becomes entry 0 of the history as a pair of code and text, 2018 first.
    ASSERT_EQ(error.GetExceptionStack().size(), 1u);
    EXPECT_EQ(error.GetExceptionStack()[0].first, 2018u);
    EXPECT_EQ(error.GetExceptionStack()[0].second, "Unexpected end of file");
}

TEST(LintrexException, ThrowAndCopyKeepTheClass)
{
    const qvLintrexException original(2027, nullptr);
    try
    {
        try
        {
            original.Throw();
        }
        catch (const misc::qvException& caught)
        {
            // A plain throw of this base reference would copy just the base part. Throw goes
            // through the object itself, so the outer handler for the derived class is the one
            // that has to match.
            caught.Throw();
        }
    }
    catch (const qvLintrexException& caught)
    {
        EXPECT_EQ(caught.GetErrorCode(), 2027u);
        EXPECT_EQ(caught.GetErrorMessage(), original.GetErrorMessage());
    }
    catch (...)
    {
        ADD_FAILURE() << "the rethrown error lost its class";
    }

    misc::qvAutoPointer<misc::qvException> copy = original.GetCopy();
    ASSERT_NE(dynamic_cast<const qvLintrexException*>(copy.GetPointer()), nullptr);
    // Changing the copy shows that it shares no text with the original.
    copy->SetErrorMessage("changed");
    EXPECT_EQ(original.GetErrorMessage(), "QVGL binary log file version doesn't match logger "
                                          "version. Cannot process this file");
}

} // namespace test_lintrex_exception
