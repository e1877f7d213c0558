/*
 * Checks the post library's exceptions: the text each code gets, the limit record an exception
 * carries, the history of earlier errors and the copies made for throwing again. A code goes into
 * the constructor, optionally with a pointer to an earlier error and a limit record, and the
 * getters must then give all of it back. The texts are compared as whole strings, so a changed
 * spelling in the table fails here. The tests on limit records share one helper that fills a
 * record and one that compares two of them entry by entry.
 */
#include "foundation/misc/qvmiscException.h"
#include "post/library/qvPostException.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace test_post_exception
{

namespace
{

const std::string kUnknown = "Unknown exception.";

using Limit = post::qvPostLimitType::Limit;

// Compares values with exact equality, since a record is only copied and never recomputed. The
// checks do not stop at the first difference, and the trace names the entry that differs.
void ExpectSameLimits(const post::qvPostLimitType& actual, const post::qvPostLimitType& expected)
{
    for (int i = 0; i < post::qvPostLimitType::LIMIT_COUNT; ++i)
    {
        SCOPED_TRACE(i);
        const Limit limit = static_cast<Limit>(i);
        EXPECT_EQ(actual[limit].m_value, expected[limit].m_value);
        EXPECT_EQ(actual[limit].m_reached, expected[limit].m_reached);
    }
}

// A record as a limit check leaves it: x below its minimum, the second
// rotary axis above its maximum.
post::qvPostLimitType FilledLimits()
{
    // Only two of the ten entries are written. The other eight keep their starting state, so a
    // comparison also shows whether untouched entries survive a copy.
    post::qvPostLimitType limits;
    limits[post::qvPostLimitType::X_MIN] = {-12.3456, true};
    limits[post::qvPostLimitType::SECOND_ROTARY_MAX] = {372.5, true};
    return limits;
}

struct TextCase
{
    uint32_t code;
    const char* text;
};

// The texts of the table's ends, of a composed limit text and of texts
// whose spelling stored logs and callers compare, byte for byte.
TEST(PostExceptionTable, CodesGiveTheirTextsByteForByte)
{
    const TextCase cases[] = {
        {2503, "Use of a member function of an abstract class."},
        {5000, "Due to its physical limits, the current machine does not support one or more of "
               "the tool movements."},
        {5010, "The posted tool path exceeds one of the limits (The x axis exceeds the limit (The "
               "minimum limit is reached))."},
        {5019, "The posted tool path exceeds one of the limits (The second rotary axis exceeds the "
               "limit (The maximum limit is reached))."},
        {5022, "HeapCompact function failed while trying to allcoate memory for a vector."},
        {5042, "Synchronization betweem machine definition and xml passed to "
               "qvXMLOutputInterpreter failed!."},
        {5045, "If machine definiton contains an axis of rotation parallel with the spindle, then "
               "it must be defined as first rotation axis.(If the axis is well defined, please "
               "then correct the spindle direction)"},
        {5082, "Excetion for rotation axis it is not correlated with type of machine definition."},
        {5098, "Arc or Helix with insufficient points. The arc/helix has too few points and the "
               "direction can't be determined."},
    };
    for (const TextCase& c : cases)
    {
        SCOPED_TRACE(c.code);
        const post::qvPostException e(c.code);
        EXPECT_EQ(e.GetErrorCode(), c.code);
        EXPECT_EQ(e.GetErrorMessage(), c.text);
        // The static lookup needs no exception object and must agree with the text that the
        // constructor stored.
        EXPECT_EQ(post::qvPostException::GetTableText(c.code), std::string(c.text));
        EXPECT_TRUE(e.GetExceptionStack().empty());
    }
}

// Every code of the 5000 block but its two gaps has a text of its own.
TEST(PostExceptionTable, EveryCodeOfTheBlockHasItsOwnText)
{
    std::set<std::string> texts;
    // The range 5000 to 5098 holds 99 codes. Without the two skipped ones 97 remain, which is the
    // size the set must reach at the end.
    for (uint32_t code = 5000; code <= 5098; ++code)
    {
        if (code == 5006 || code == 5007)
            continue;
        SCOPED_TRACE(code);
        const std::string text = post::qvPostException(code).GetErrorMessage();
        EXPECT_NE(kUnknown, text);
        // The second member of the insert result is false when the set already holds the text, so
        // the failure names the first code that repeats an earlier one.
        EXPECT_TRUE(texts.insert(text).second) << "shared text: " << text;
    }
    EXPECT_EQ(97u, texts.size());
}

TEST(PostExceptionTable, CodesOutsideTheTableReadUnknownAndKeepTheCode)
{
    // The two gaps of the 5000 block, and the neighbours of the table's ranges.
    const uint32_t codes[] = {5006, 5007, 4999, 5099, 2502, 2504, 0, 5008000};
    for (const uint32_t code : codes)
    {
        SCOPED_TRACE(code);
        const post::qvPostException e(code);
        EXPECT_EQ(e.GetErrorCode(), code);
        EXPECT_EQ(e.GetErrorMessage(), kUnknown);
    }
}

TEST(PostLimitRecord, AFreshRecordHasNoReachedLimit)
{
    const post::qvPostLimitType limits;
    for (int i = 0; i < post::qvPostLimitType::LIMIT_COUNT; ++i)
    {
        SCOPED_TRACE(i);
        const Limit limit = static_cast<Limit>(i);
        // Even entries are minimums and odd ones maximums. Each starts at the far end of its
        // direction, so the first value recorded is already more extreme: -12 is below 1e308, and
        // 12 is above -1e308.
        EXPECT_EQ(limits[limit].m_value, i % 2 == 0 ? 1e308 : -1e308);
        EXPECT_FALSE(limits[limit].m_reached);
    }
    // These numbers are fixed because loops cast plain integers to limits and rely on minimum and
    // maximum alternating.
    EXPECT_EQ(post::qvPostLimitType::LIMIT_COUNT, 10);
    EXPECT_EQ(post::qvPostLimitType::FIRST_ROTARY_MIN, 6);
    EXPECT_EQ(post::qvPostLimitType::SECOND_ROTARY_MAX, 9);
}

TEST(PostExceptionLimits, TheRecordIsCopiedAtConstruction)
{
    post::qvPostLimitType limits = FilledLimits();
    const post::qvPostException e(5008, nullptr, limits);
    // Changing the caller's record after construction shows whether the exception holds a copy or
    // still refers to it.
    limits[post::qvPostLimitType::X_MIN] = {-1.0, false};
    ExpectSameLimits(e.GetLimits(), FilledLimits());

    // Errors that do not concern limits carry a fresh record.
    ExpectSameLimits(post::qvPostException(5001).GetLimits(), post::qvPostLimitType());
}

TEST(PostExceptionHistory, AnEarlierErrorHeadsTheHistoryFollowedByItsOwn)
{
    const qvmiscException root(2148);
    const post::qvPostException cause(5008, &root);
    const post::qvPostException e(5000, &cause);

    EXPECT_EQ(e.GetErrorCode(), 5000u);
    EXPECT_EQ(e.GetErrorMessage(), "Due to its physical limits, the current machine does not "
                                   "support one or more of the tool movements.");
    // The nearest cause comes first and the root last. The exception's own code 5000 is not part
    // of its history.
    const misc::qvException::ExceptionStack expected = {
        {5008, "The posted tool path exceeds one of the limits."},
        {2148, "Unexpected end of input stream!"},
    };
    EXPECT_EQ(e.GetExceptionStack(), expected);
}

TEST(PostExceptionHistory, TheHistoryKeepsAReplacedTextOfTheEarlierError)
{
    // The post kernel replaces the text of 5008 with its limit report.
    post::qvPostException cause(5008);
    cause.SetErrorMessage("X = -12.35 (min.-10.00)");
    const post::qvPostException e(5021, &cause);
    // A fatal check, because the lines below index the first entry, which an empty history would
    // not have.
    ASSERT_EQ(e.GetExceptionStack().size(), 1u);
    EXPECT_EQ(e.GetExceptionStack()[0].first, 5008u);
    EXPECT_EQ(e.GetExceptionStack()[0].second, "X = -12.35 (min.-10.00)");
    EXPECT_EQ(e.GetErrorMessage(), "Exception in rewinding algorithm.");
}

TEST(PostExceptionCopies, ACopyThrownAgainIsCaughtAsAPostError)
{
    const qvmiscException root(2579);
    post::qvPostException original(5008, &root, FilledLimits());
    original.SetErrorMessage("limit report");
    // The copy is held through a pointer to the base class. Throw must therefore raise the real
    // type, or the handler for post errors below would not match.
    const misc::qvAutoPointer<misc::qvException> copy = original.GetCopy();

    // Without this flag a Throw that simply returned would skip every check in the handler and the
    // test would still pass.
    bool caught = false;
    try
    {
        copy->Throw();
    }
    catch (const post::qvPostException& e)
    {
        caught = true;
        EXPECT_EQ(e.GetErrorCode(), 5008u);
        EXPECT_EQ(e.GetErrorMessage(), "limit report");
        EXPECT_EQ(e.GetExceptionStack(), original.GetExceptionStack());
        ExpectSameLimits(e.GetLimits(), FilledLimits());
    }
    EXPECT_TRUE(caught);
}

} // namespace

} // namespace test_post_exception
