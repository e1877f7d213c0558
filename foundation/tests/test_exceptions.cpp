/*
 * Checks that an error keeps its code, text and history from construction through chaining,
 * copying and rethrowing. Tables of codes, math types and range limits are fed to the
 * constructors, and the accessors are compared with exact expected strings. The copy tests hold
 * each object through its base class, so they depend on GetCopy and Throw finding the real class
 * at run time. The message texts are part of the contract here: rewording one in the classes
 * breaks these tests.
 */
#include "foundation/misc/qvMathException.h"
#include "foundation/misc/qvRangeException.h"
#include "foundation/misc/qvmiscException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace test_exceptions
{

namespace
{

struct MiscCase
{
    uint32_t code;
    const char* text;
};

TEST(MiscExceptionTable, CodesKeepTheirTextAndUnknownCodesKeepTheCode)
{
    // The last two rows use codes that have no text of their own. They expect the fallback text
    // while GetErrorCode still returns the number passed in, so 1234 stays 1234.
    const MiscCase cases[] = {
        {2018, "Unexpected end of binary log stream!"},
        {2148, "Unexpected end of input stream!"},
        {2157, "Conversion from 64 bytes data to 32 bytes data failed."},
        {2578, "String too big. It can not be storred."},
        {3606, "Invalid entry found while parsing custom resource QVMSGMAP!"},
        {5503, "No container available, insertion failed."},
        {6250, "Parser not implemented !"},
        {7100, "Undefined MATH EXCEPTION TYPE!!! Please review qvMathException."},
        {8006, "Value is out of range."},
        {1234, "Unknown error."},
        {0, "Unknown error."},
    };
    for (const MiscCase& c : cases)
    {
        SCOPED_TRACE(c.code);
        const qvmiscException e(c.code);
        EXPECT_EQ(e.GetErrorCode(), c.code);
        EXPECT_EQ(e.GetErrorMessage(), c.text);
        EXPECT_TRUE(e.GetExceptionStack().empty());
    }
}

TEST(ExceptionChaining, HistoryListsTheDirectPredecessorFirst)
{
    // The chain is built from the innermost cause outwards: a has no predecessor, b points to a,
    // and c points to b. The history of c is therefore b followed by a, two entries.
    const misc::qvException a(11, "first", nullptr);
    const qvmiscException b(2148, &a);
    const misc::qvException c(0, std::string("outer"), &b);

    // The size must be asserted first, because the next lines index entries 0 and 1.
    ASSERT_EQ(c.GetExceptionStack().size(), 2u);
    EXPECT_EQ(c.GetExceptionStack()[0], std::make_pair(2148u, std::string("Unexpected end of input stream!")));
    EXPECT_EQ(c.GetExceptionStack()[1], std::make_pair(11u, std::string("first")));
    // The object's own text comes first, then one bracketed group for each history entry in stack
    // order.
    EXPECT_EQ(c.GetCompleteErrorMessage(),
              "outer( Unexpected end of input stream! )( first )");

    // The predecessor's own history is not changed by chaining onto it.
    EXPECT_EQ(b.GetExceptionStack().size(), 1u);
}

TEST(ExceptionChaining, SetErrorMessageKeepsCodeAndHistory)
{
    const misc::qvException a(5, "cause", nullptr);
    misc::qvException b(7, "text", &a);
    b.SetErrorMessage("new text");
    EXPECT_EQ(b.GetErrorMessage(), "new text");
    EXPECT_EQ(b.GetErrorCode(), 7u);
    EXPECT_EQ(b.GetCompleteErrorMessage(), "new text( cause )");
}

// A derived class that overrides neither operation is copied as the base.
class PlainDerived : public misc::qvException
{
public:
    PlainDerived() : misc::qvException(42, "plain", nullptr) {}
};

// Copies e through its base class, throws the copy and returns true if the handler for Expected
// catches it with the same code, message and history. A different class ends in the catch-all and
// gives false, as does a Throw that returns. A handler also catches derived classes, so a match
// proves at least Expected, not exactly Expected.
template <class Expected> bool RethrowsAs(const misc::qvException& e)
{
    const misc::qvAutoPointer<misc::qvException> copy = e.GetCopy();
    try
    {
        copy->Throw();
    }
    catch (const Expected& caught)
    {
        return caught.GetErrorCode() == e.GetErrorCode() &&
               caught.GetErrorMessage() == e.GetErrorMessage() &&
               caught.GetExceptionStack() == e.GetExceptionStack();
    }
    catch (...)
    {
    }
    return false;
}

TEST(ExceptionCopies, GetCopyAndThrowKeepTheClass)
{
    const misc::qvException cause(3, "cause", nullptr);
    const qvmiscException misc(2149, &cause);
    const misc::qvMathException math("det", 7);
    const misc::qvRangeException<double> range(0.0, 360.0, 400.0, 0);
    const misc::qvIdxRangeException<unsigned int> index(4u, 7u);
    const misc::qvBaseRangeException base(9, "base", &cause);

    const misc::qvException& miscRef = misc;
    EXPECT_TRUE(RethrowsAs<qvmiscException>(miscRef));
    EXPECT_TRUE(RethrowsAs<misc::qvMathException>(math));
    EXPECT_TRUE(RethrowsAs<misc::qvRangeException<double>>(range));
    EXPECT_TRUE(RethrowsAs<misc::qvIdxRangeException<unsigned int>>(index));
    EXPECT_TRUE(RethrowsAs<misc::qvBaseRangeException>(base));

    // Own fields travel with the copy.
    const misc::qvAutoPointer<misc::qvException> rangeCopy = range.GetCopy();
    // The cast gives null if the copy lost its class, so the pointer is asserted before the fields
    // are read through it.
    const auto* r = dynamic_cast<const misc::qvRangeException<double>*>(rangeCopy.GetPointer());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetValue(), 400.0);
    EXPECT_EQ(r->GetBoundIndicator(), misc::qvBaseRangeException::ABOVE_MAXIMUM);
    const misc::qvAutoPointer<misc::qvException> mathCopy = math.GetCopy();
    // A cast to a reference throws std::bad_cast on the wrong class, which GoogleTest reports as a
    // failure, so no null test is needed.
    EXPECT_EQ(dynamic_cast<const misc::qvMathException&>(*mathCopy).GetType(), 7);

    const PlainDerived plain;
    const misc::qvAutoPointer<misc::qvException> plainCopy = plain.GetCopy();
    // This cast is what proves the copy is no longer a PlainDerived. The RethrowsAs check below
    // would also accept a derived object.
    EXPECT_EQ(dynamic_cast<const PlainDerived*>(plainCopy.GetPointer()), nullptr);
    EXPECT_TRUE(RethrowsAs<misc::qvException>(plain));
}

struct MathCase
{
    int type;
    uint32_t code;
    const char* message;
};

TEST(MathException, TypeGivesCodeAndPrefix)
{
    // In these rows a known type t gives code 7101 + t, so 7 gives 7108. Types just outside the
    // range, 9 and -1, share 7100, yet GetType still returns the number passed in.
    const MathCase cases[] = {
        {0, 7101, "Division by zero: d"},
        {1, 7102, "Matrix not square: d"},
        {4, 7105, "Matrix and vector are incompatible: d"},
        {7, 7108, "Determinant is zero, cannot find matrix inverse: d"},
        {8, 7109, "Incompatible pair of matrices for this operation: d"},
        {9, 7100, "Undefined MATH EXCEPTION TYPE!!! Please review qvMathException: d"},
        {-1, 7100, "Undefined MATH EXCEPTION TYPE!!! Please review qvMathException: d"},
    };
    for (const MathCase& c : cases)
    {
        SCOPED_TRACE(c.type);
        const misc::qvMathException e("d", c.type);
        EXPECT_EQ(e.GetErrorCode(), c.code);
        EXPECT_EQ(e.GetErrorMessage(), c.message);
        EXPECT_EQ(e.GetType(), c.type);
    }
}

struct RangeCase
{
    // The bound is 0 when the value is above the maximum, 1 when it is below the minimum and 2
    // when it is neither. A precision of 0 prints six decimals, while 2 prints 2.5 as 2.50.
    double minimum, maximum, value;
    unsigned short precision;
    int bound;
    const char* message;
};

TEST(RangeException, MessageNamesTheBoundThatWasCrossed)
{
    // NaN compares false with both limits, so neither bound can be named and the message gives the
    // whole range instead.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const RangeCase cases[] = {
        {0, 360, 400, 0, 0, "Given value (400.000000) is greater than allowed max value (360.000000)"},
        {0, 1, -1, 0, 1, "Given value (-1.000000) is less than allowed min value (0.000000)"},
        {0, 1, 2.5, 2, 0, "Given value (2.50) is greater than allowed max value (1.00)"},
        {0, 1, nan, 0, 2, "Given value (nan) is out of range (0.000000 , 1.000000)"},
    };
    for (const RangeCase& c : cases)
    {
        SCOPED_TRACE(c.message);
        const misc::qvRangeException<double> e(c.minimum, c.maximum, c.value, c.precision);
        EXPECT_EQ(e.GetBoundIndicator(), c.bound);
        EXPECT_EQ(e.GetErrorMessage(), c.message);
        EXPECT_EQ(e.GetErrorCode(), 0u);
    }
}

TEST(IndexRangeException, MessageCarriesBothIndices)
{
    // The largest accepted index comes first and the offending one second; swapping the arguments
    // would swap the numbers in the message.
    const misc::qvIdxRangeException<unsigned int> e(4u, 7u);
    EXPECT_EQ(e.GetErrorMessage(), "Index out of bounds. Max index accepted: 4, index given: 7.");
    EXPECT_EQ(e.GetErrorCode(), 0u);
    EXPECT_EQ(e.GetMaxIndex(), 4u);
    EXPECT_EQ(e.GetIndex(), 7u);

    // An empty container passes the largest unsigned value.
    const misc::qvIdxRangeException<unsigned int> empty(4294967295u, 0u);
    EXPECT_EQ(empty.GetErrorMessage(),
              "Index out of bounds. Max index accepted: 4294967295, index given: 0.");
}

TEST(ExceptionCatching, DerivedClassesAreCaughtAsTheBase)
{
    try
    {
        throw qvmiscException(2579);
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), 2579u);
        EXPECT_EQ(e.GetErrorMessage(), "Conversion from string to value failed.");
    }
}

} // namespace

} // namespace test_exceptions
