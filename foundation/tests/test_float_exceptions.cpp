/*
 * Checks which floating point faults are unmasked on a thread and how an unmasked fault becomes a
 * C++ exception. The setting belongs to the thread, so the mask tests change it on short-lived
 * threads and read the results from captured variables after the join. Operations meant to trap
 * run in child processes: the child prints what it saw to stderr and exits, and the parent matches
 * that output through EXPECT_EXIT. The printed wording and the expected patterns must therefore
 * change together. The exception classes and the translator are tested first, without a real
 * fault.
 */
#include "foundation/misc/qvFloatException.h"
#include "foundation/misc/qvThreadUnsafe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>
#include <typeinfo>

namespace test_float_exceptions
{

namespace
{

// The operands go through volatiles so that the compiler neither folds the
// operation nor moves it out of the guarded region.
double Divide(double a, double b)
{
    volatile double x = a;
    volatile double y = b;
    // The result is stored in a volatile too, so the division is carried out even when the caller
    // drops the value, as TrapTwiceInChild does.
    volatile double r = x / y;
    return r;
}

double Multiply(double a, double b)
{
    volatile double x = a;
    volatile double y = b;
    volatile double r = x * y;
    return r;
}

// Runs f on a fresh thread, so that the test thread's control word is never
// changed.
template <class F> void OnFreshThread(F f)
{
    std::thread t(f);
    // Joining before the return lets callers capture locals by reference and read them afterwards
    // without a lock.
    t.join();
}

TEST(FloatExceptionClasses, CarryTheirFixedTextsThroughCopies)
{
    struct Case
    {
        // Held by value as the base class, so the derived part is cut off here. The text has to
        // live in the base to survive this.
        misc::float_exception e;
        const char* text;
    };
    const Case cases[] = {
        {misc::fe_denormal_operand(), "Denormal operand"},
        {misc::fe_divide_by_zero(), "Division by zero"},
        {misc::fe_inexact_result(), "Inexact result"},
        {misc::fe_invalid_operation(), "Invalid operation"},
        {misc::fe_overflow(), "Numeric overflow"},
        {misc::fe_stack_check(), "Floating point stack exception"},
        {misc::fe_underflow(), "Numeric underflow"},
    };
    for (const Case& c : cases)
    {
        const misc::float_exception copy(c.e);
        EXPECT_STREQ(copy.what(), c.text);
        const std::exception& base = copy;
        EXPECT_STREQ(base.what(), c.text);
    }
}

TEST(FloatExceptionTranslator, ThrowsTheClassOfEachKnownCodeAndIgnoresOthers)
{
    struct Case
    {
        uint32_t code;
        const char* type;
        const char* text;
    };
    const Case cases[] = {
        {misc::QV_FAULT_DENORMAL_OPERAND, typeid(misc::fe_denormal_operand).name(),
         "Denormal operand"},
        {misc::QV_FAULT_DIVIDE_BY_ZERO, typeid(misc::fe_divide_by_zero).name(), "Division by zero"},
        {misc::QV_FAULT_INEXACT_RESULT, typeid(misc::fe_inexact_result).name(), "Inexact result"},
        {misc::QV_FAULT_INVALID_OPERATION, typeid(misc::fe_invalid_operation).name(),
         "Invalid operation"},
        {misc::QV_FAULT_OVERFLOW, typeid(misc::fe_overflow).name(), "Numeric overflow"},
        {misc::QV_FAULT_STACK_CHECK, typeid(misc::fe_stack_check).name(),
         "Floating point stack exception"},
        {misc::QV_FAULT_UNDERFLOW, typeid(misc::fe_underflow).name(), "Numeric underflow"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        try
        {
            misc::FloatExceptionTranslator(c.code, nullptr);
            ADD_FAILURE() << "returned";
        }
        catch (const misc::float_exception& e)
        {
            // The exception is caught by reference, so typeid gives the class that was thrown.
            // Caught by value, it would give float_exception in each case.
            EXPECT_STREQ(typeid(e).name(), c.type);
            EXPECT_STREQ(e.what(), c.text);
        }
    }
    // Neighbours of the range and an access violation pass through.
    for (const uint32_t other : {0xC000008Cu, 0xC0000094u, 0xC0000005u, 0u})
        EXPECT_NO_THROW(misc::FloatExceptionTranslator(other, nullptr)) << std::hex << other;
}

TEST(FloatExceptionMask, DefaultThreadHasEverythingMasked)
{
    // 99 is a value the test does not expect, so a thread that failed to store its answer would
    // not pass for 0.
    uint32_t seen = 99;
    OnFreshThread([&] { seen = misc::QueryFloatExceptions(); });
    EXPECT_EQ(seen, 0u);
    // Masked, a division by zero spreads an infinity.
    EXPECT_EQ(Divide(1.0, 0.0), std::numeric_limits<double>::infinity());
}

TEST(FloatExceptionMask, EnableAddsToTheUnmaskedSetAndResetMasksExactlyTheGivenSet)
{
    for (const uint32_t bit : {misc::QV_FE_INEXACT, misc::QV_FE_UNDERFLOW, misc::QV_FE_OVERFLOW,
                               misc::QV_FE_ZERODIVIDE, misc::QV_FE_INVALID, misc::QV_FE_DENORMAL})
    {
        SCOPED_TRACE(testing::Message() << std::hex << bit);
        uint32_t afterEnable = 0, afterSecond = 0, afterReset = 99;
        OnFreshThread(
            [&]
            {
                misc::EnableFloatExceptions(bit);
                afterEnable = misc::QueryFloatExceptions();
                // Must add to the set and not replace it. In the round where bit is QV_FE_INVALID
                // itself, the union is just that bit.
                misc::EnableFloatExceptions(misc::QV_FE_INVALID);
                afterSecond = misc::QueryFloatExceptions();
                misc::ResetFloatExceptions(misc::QV_FE_ALL);
                afterReset = misc::QueryFloatExceptions();
            });
        EXPECT_EQ(afterEnable, bit);
        EXPECT_EQ(afterSecond, bit | misc::QV_FE_INVALID);
        EXPECT_EQ(afterReset, 0u);
    }

    uint32_t partial = 0, onlyInBounds = 0;
    OnFreshThread(
        [&]
        {
            // Everything but division by zero masked: that one is unmasked.
            misc::ResetFloatExceptions(misc::QV_FE_ALL & ~misc::QV_FE_ZERODIVIDE);
            partial = misc::QueryFloatExceptions();
            misc::ResetFloatExceptions(misc::QV_FE_ALL);
            // Bits outside the set are neither taken nor reported.
            misc::EnableFloatExceptions(0xFFFFFFFFu);
            onlyInBounds = misc::QueryFloatExceptions();
            // Masks everything again at once: while all faults are unmasked, even a rounded result
            // would trap.
            misc::ResetFloatExceptions(misc::QV_FE_ALL);
        });
    EXPECT_EQ(partial, misc::QV_FE_ZERODIVIDE);
    EXPECT_EQ(onlyInBounds, misc::QV_FE_ALL);
}

class QueryingThread : public misc::qvThreadUnsafe
{
public:
    // Waits here because Run uses a member of this class: the thread must be done before that
    // member is destroyed. In the test below this is a second Wait after an explicit one.
    ~QueryingThread() override { Wait(); }
    std::atomic<uint32_t> seen{99};

protected:
    int32_t Run() override
    {
        seen = misc::QueryFloatExceptions();
        return 0;
    }
};

TEST(FloatExceptionMask, ThreadObjectStartsMaskedWhateverItsCreatorUnmasked)
{
    uint32_t creator = 0, worker = 99;
    OnFreshThread(
        [&]
        {
            misc::EnableFloatExceptions(misc::QV_FE_OVERFLOW | misc::QV_FE_DENORMAL);
            // Created after the faults were unmasked, so the new thread has a changed setting it
            // could inherit. Run must still see 0, while the creator keeps its own set.
            QueryingThread thread;
            thread.Resume();
            thread.Wait();
            worker = thread.seen;
            creator = misc::QueryFloatExceptions();
            misc::ResetFloatExceptions(misc::QV_FE_ALL);
        });
    EXPECT_EQ(creator, misc::QV_FE_OVERFLOW | misc::QV_FE_DENORMAL);
    EXPECT_EQ(worker, 0u);
}

// ----------------------------------------------------------------- traps
// Traps run in child processes only.

class FloatTrap : public ::testing::Test
{
protected:
    // In this style the child starts the test program afresh and runs up to the tested statement,
    // instead of going on from a bare fork. That matters as other tests here start threads.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

struct TrapCase
{
    const char* name;
    uint32_t enabled;
    double (*operation)();
    // An empty type means that no exception is expected and the operation returns a result.
    const char* type;
    const char* text;
};

double DivideByZero()
{
    return Divide(1.0, 0.0);
}
double ZeroByZero()
{
    return Divide(0.0, 0.0);
}
double Overflow()
{
    return Multiply(DBL_MAX, 2.0);
}
double Underflow()
{
    // A third of the smallest normal double is too small for a normal number and also has to be
    // rounded. A division by 4, as in kDenormal, would be exact.
    return Divide(DBL_MIN, 3.0);
}
double Inexact()
{
    return Divide(1.0, 3.0);
}
// Folded by the compiler: no operation at run time makes it.
constexpr double kDenormal = DBL_MIN / 4.0;

double DenormalOperand()
{
    // Multiplying by 1 leaves the value as it is, so the denormal operand is what sets off the
    // fault.
    return Multiply(kDenormal, 1.0);
}

// Prints what the operation threw; the parent matches it.
void TrapInChild(const TrapCase& c)
{
    misc::EnableFloatExceptions(c.enabled);
    try
    {
        const double r = c.operation();
        std::fprintf(stderr, "no exception, result %g\n", r);
    }
    catch (const misc::float_exception& e)
    {
        std::fprintf(stderr, "caught %s: %s\n", typeid(e).name(), e.what());
    }
    // Both outcomes exit with 0, so the printed line alone tells the parent which one it was.
    std::exit(0);
}

TEST_F(FloatTrap, EachUnmaskedFaultThrowsItsClassWithItsText)
{
    const TrapCase cases[] = {
        {"division by zero", misc::QV_FE_ZERODIVIDE, &DivideByZero,
         typeid(misc::fe_divide_by_zero).name(), "Division by zero"},
        {"invalid", misc::QV_FE_INVALID, &ZeroByZero, typeid(misc::fe_invalid_operation).name(),
         "Invalid operation"},
        {"overflow", misc::QV_FE_OVERFLOW, &Overflow, typeid(misc::fe_overflow).name(),
         "Numeric overflow"},
        {"underflow", misc::QV_FE_UNDERFLOW, &Underflow, typeid(misc::fe_underflow).name(),
         "Numeric underflow"},
        {"inexact", misc::QV_FE_INEXACT, &Inexact, typeid(misc::fe_inexact_result).name(),
         "Inexact result"},
        {"denormal", misc::QV_FE_DENORMAL, &DenormalOperand,
         typeid(misc::fe_denormal_operand).name(), "Denormal operand"},
        // Everything unmasked: the most specific fault wins over inexact.
        {"overflow among all", misc::QV_FE_ALL, &Overflow, typeid(misc::fe_overflow).name(),
         "Numeric overflow"},
        // An exception that is not unmasked does not trap.
        {"other bit", misc::QV_FE_OVERFLOW, &DivideByZero, "", ""},
    };
    for (const TrapCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Used as a pattern that may match anywhere in the child's output. In the "other bit" case
        // the division by zero stays masked and prints "inf".
        const std::string expected = c.type[0] == '\0'
                                         ? std::string("no exception, result inf")
                                         : std::string("caught ") + c.type + ": " + c.text;
        EXPECT_EXIT(TrapInChild(c), ::testing::ExitedWithCode(0), expected);
    }
}

void TrapTwiceInChild()
{
    misc::EnableFloatExceptions(misc::QV_FE_ZERODIVIDE);
    int caught = 0;
    // The second round shows that the fault is still unmasked after the first was caught;
    // otherwise the division would return infinity and the count would stay at 1.
    for (int i = 0; i < 2; ++i)
    {
        try
        {
            DivideByZero();
        }
        catch (const misc::fe_divide_by_zero&)
        {
            ++caught;
        }
    }
    // The last value is rounded on the way, which must not trap as inexact results are still
    // masked.
    std::fprintf(stderr, "caught %d, mask %#x, inexact result %g\n", caught,
                 misc::QueryFloatExceptions(), Divide(1.0, 3.0) * 3.0);
    std::exit(0);
}

TEST_F(FloatTrap, ThreadKeepsItsSettingAfterACaughtFault)
{
    EXPECT_EXIT(TrapTwiceInChild(), ::testing::ExitedWithCode(0),
                "caught 2, mask 0x8, inexact result 1");
}

void TrapOnOtherThreadInChild()
{
    std::string seen = "none";
    std::thread worker(
        [&]
        {
            misc::EnableFloatExceptions(misc::QV_FE_INVALID);
            try
            {
                ZeroByZero();
            }
            catch (const misc::fe_invalid_operation& e)
            {
                seen = e.what();
            }
        });
    worker.join();
    // This thread was never changed: NaN as usual.
    const double nan = ZeroByZero();
    // Only a NaN differs from itself, so 1 means that this thread got the usual result.
    std::fprintf(stderr, "worker %s, owner nan %d\n", seen.c_str(), nan != nan ? 1 : 0);
    std::exit(0);
}

TEST_F(FloatTrap, FaultIsTranslatedOnTheThreadThatEnabledIt)
{
    EXPECT_EXIT(TrapOnOtherThreadInChild(), ::testing::ExitedWithCode(0),
                "worker Invalid operation, owner nan 1");
}

// A plain thread inherits its creator's unmasked set but not the
// translator: it goes on as a masked thread would.
void InheritedTrapInChild()
{
    misc::EnableFloatExceptions(misc::QV_FE_ZERODIVIDE);
    uint32_t inherited = 99, after = 99;
    double result = 0.0;
    std::thread plain(
        [&]
        {
            inherited = misc::QueryFloatExceptions();
            // The fault occurs here with no translator on this thread. The division must still
            // give infinity, and the query after it shows everything masked.
            result = DivideByZero();
            after = misc::QueryFloatExceptions();
        });
    plain.join();
    std::fprintf(stderr, "inherited %#x, result %g, after %#x\n", inherited, result, after);
    std::exit(0);
}

TEST_F(FloatTrap, PlainThreadWithAnInheritedTrapIsNotEnded)
{
    // %#x prints zero without a prefix, hence "after 0". The line end is part of the pattern
    // because "after 0" alone would also match "after 0x8".
    EXPECT_EXIT(InheritedTrapInChild(), ::testing::ExitedWithCode(0),
                "inherited 0x8, result inf, after 0\n");
}

int IntegerDivide(int a, int b)
{
    volatile int x = a;
    volatile int y = b;
    volatile int r = x / y;
    return r;
}

void IntegerDivisionInChild()
{
    // Unmasks everything, so that translation is active when the integer fault comes. On Linux
    // both kinds of fault arrive as SIGFPE and have to be told apart.
    misc::EnableFloatExceptions(misc::QV_FE_ALL);
    try
    {
        IntegerDivide(1, 0);
    }
    catch (...)
    {
        std::fprintf(stderr, "translated\n");
        std::exit(1);
    }
    // Reached only if the division neither raised a signal nor threw. Like the exit with 1 above,
    // it fails the test, which wants the process ended by the signal.
    std::exit(2);
}

TEST_F(FloatTrap, IntegerDivisionByZeroIsNotTranslated)
{
    EXPECT_EXIT(IntegerDivisionInChild(), ::testing::KilledBySignal(SIGFPE), "");
}

} // namespace

} // namespace test_float_exceptions
