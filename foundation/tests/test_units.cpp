/*
 * Pins down how a measurable object changes units: when its Scale hook runs, with which factor,
 * and what remains unchanged when something fails. Length derives from qvMeasurable, logs each
 * Scale call and can be told to throw from it, so the order of scaling and storing the units
 * becomes visible. Further tests cover the scale factors themselves, copying and comparing through
 * the base class, and the exception class with its text table, history, copies and rethrow.
 */
#include "foundation/misc/qvMeasurable.h"

#include <gtest/gtest.h>

#include <vector>

namespace test_units
{

namespace
{

using measures::qvMeasurable;
using measures::qvUnitsFactory;

// A length that records every Scale call and the units it saw then.
class Length : public qvMeasurable
{
public:
    struct Call
    {
        // newUnits is the argument Scale received, while unitsDuringCall is what GetUnits answered
        // at that moment. Comparing the two shows whether the units were stored before or after
        // scaling.
        qvUnitsFactory::Units newUnits;
        double factor;
        qvUnitsFactory::Units unitsDuringCall;
    };

    Length(qvUnitsFactory::Units units, double value) : qvMeasurable(units), m_value(value) {}

    double m_value;
    // Set to make the next Scale throw after it has logged the call.
    bool m_failScale = false;
    std::vector<Call> m_calls;

protected:
    void Scale(qvUnitsFactory::Units units, const double& factor) override
    {
        // Logging comes before the possible throw, so a failed attempt is counted as well, and
        // m_value is still unscaled at that point.
        m_calls.push_back({units, factor, GetUnits()});
        if (m_failScale)
            throw misc::qvException(0, "scale failed", nullptr);
        m_value *= factor;
    }
};

// Lets the tables use plain numbers, including ones that name no unit.
qvUnitsFactory::Units AsUnits(int value)
{
    return static_cast<qvUnitsFactory::Units>(value);
}

void ExpectMeasuresError(uint32_t code, const char* text, const qvmeasuresException& e)
{
    EXPECT_EQ(code, e.GetErrorCode());
    EXPECT_EQ(text, e.GetErrorMessage());
}

TEST(Units, EnumerationIsThirtyTwoBitsWithFixedValues)
{
    // The tables below rely on these numbers, since they pass 1 and 2 through AsUnits for metric
    // and inch.
    EXPECT_EQ(4u, sizeof(qvUnitsFactory::Units));
    EXPECT_EQ(1, qvUnitsFactory::METRIC);
    EXPECT_EQ(2, qvUnitsFactory::INCH);
}

TEST(Units, ConstructionAcceptsOnlyMetricAndInch)
{
    EXPECT_EQ(qvUnitsFactory::METRIC, Length(qvUnitsFactory::METRIC, 1).GetUnits());
    EXPECT_EQ(qvUnitsFactory::INCH, Length(qvUnitsFactory::INCH, 1).GetUnits());
    // These lie just below and just above the valid 1 and 2, then come a negative number and the
    // largest signed 32-bit one.
    for (const int bad : {0, 3, -1, 0x7FFFFFFF})
    {
        SCOPED_TRACE(bad);
        try
        {
            Length length(AsUnits(bad), 1);
            ADD_FAILURE() << "no exception";
        }
        catch (const qvmeasuresException& e)
        {
            ExpectMeasuresError(2141, "Unknown Units", e);
        }
    }
}

TEST(Units, ScaleFactors)
{
    // The factor multiplies a value in the old units: 25.4 from inch to metric and 1/25.4 the
    // other way. The comparison is exact, so equal units must give precisely 1.0 and not a rounded
    // product.
    const struct
    {
        int from;
        int to;
        double factor;
    } cases[] = {
        {1, 1, 1.0},
        {2, 2, 1.0},
        {1, 2, 0.03937007874015748},
        {2, 1, 25.4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.from) + "->" + std::to_string(c.to));
        EXPECT_EQ(c.factor, qvUnitsFactory::GetScaleFactor(AsUnits(c.from), AsUnits(c.to)));
    }
    // An unknown target comes first, then two unknown sources. GetScaleFactor answers with 2146,
    // whereas constructing or setting with bad units gives 2141.
    for (const auto& pair : {std::make_pair(1, 3), std::make_pair(0, 2), std::make_pair(3, 1)})
    {
        SCOPED_TRACE(std::to_string(pair.first) + "->" + std::to_string(pair.second));
        try
        {
            qvUnitsFactory::GetScaleFactor(AsUnits(pair.first), AsUnits(pair.second));
            ADD_FAILURE() << "no exception";
        }
        catch (const qvmeasuresException& e)
        {
            ExpectMeasuresError(2146, "Undefined ScaleFactor", e);
        }
    }
}

TEST(Units, ChangingUnitsScalesOnceBeforeStoring)
{
    Length length(qvUnitsFactory::METRIC, 254.0);
    length.SetUnits(qvUnitsFactory::INCH);
    // This has to end the test when the count is wrong, because the lines below read m_calls[0].
    ASSERT_EQ(1u, length.m_calls.size());
    EXPECT_EQ(qvUnitsFactory::INCH, length.m_calls[0].newUnits);
    EXPECT_EQ(0.03937007874015748, length.m_calls[0].factor);
    // Scale runs while the object still carries its old units.
    EXPECT_EQ(qvUnitsFactory::METRIC, length.m_calls[0].unitsDuringCall);
    EXPECT_EQ(qvUnitsFactory::INCH, length.GetUnits());
    // 254 times 1/25.4.
    EXPECT_DOUBLE_EQ(10.0, length.m_value);

    // Passing false explicitly behaves like leaving the argument out: the value is scaled back by
    // 25.4.
    length.SetUnits(qvUnitsFactory::METRIC, false);
    ASSERT_EQ(2u, length.m_calls.size());
    EXPECT_EQ(25.4, length.m_calls[1].factor);
    EXPECT_DOUBLE_EQ(254.0, length.m_value);
}

TEST(Units, SameUnitsAndRelabellingDoNotScale)
{
    Length length(qvUnitsFactory::INCH, 3.0);
    // Setting the units an object already has must not reach Scale even with a factor of 1, since
    // a derived class may do more there than multiply.
    length.SetUnits(qvUnitsFactory::INCH);
    EXPECT_TRUE(length.m_calls.empty());

    // Relabelling: the 3 inches become 3 millimetres, so the number stays while its meaning
    // changes.
    length.SetUnits(qvUnitsFactory::METRIC, true);
    EXPECT_TRUE(length.m_calls.empty());
    EXPECT_EQ(qvUnitsFactory::METRIC, length.GetUnits());
    EXPECT_EQ(3.0, length.m_value);
}

TEST(Units, InvalidUnitsChangeNothing)
{
    // Bad units are refused on the scaling path and on the relabelling path alike. Both report
    // 2141, not the 2146 of GetScaleFactor, and neither calls Scale.
    for (const bool relabel : {false, true})
    {
        SCOPED_TRACE(relabel);
        Length length(qvUnitsFactory::METRIC, 5.0);
        try
        {
            length.SetUnits(AsUnits(3), relabel);
            ADD_FAILURE() << "no exception";
        }
        catch (const qvmeasuresException& e)
        {
            ExpectMeasuresError(2141, "Unknown Units", e);
        }
        EXPECT_TRUE(length.m_calls.empty());
        EXPECT_EQ(qvUnitsFactory::METRIC, length.GetUnits());
    }
}

TEST(Units, FailingScaleKeepsTheOldUnits)
{
    Length length(qvUnitsFactory::METRIC, 5.0);
    length.m_failScale = true;
    EXPECT_THROW(length.SetUnits(qvUnitsFactory::INCH), misc::qvException);
    // The one logged call proves that the exception came out of Scale. Because the units are
    // stored after Scale returns, the object still says metric.
    EXPECT_EQ(1u, length.m_calls.size());
    EXPECT_EQ(qvUnitsFactory::METRIC, length.GetUnits());
}

TEST(Units, CopyAndAssignmentCopyTheUnits)
{
    Length inch(qvUnitsFactory::INCH, 1.0);
    Length copy(inch);
    EXPECT_EQ(qvUnitsFactory::INCH, copy.GetUnits());

    Length metric(qvUnitsFactory::METRIC, 2.0);
    // The cast selects the base class assignment. Assigning one Length to another would copy
    // m_value and the log too.
    static_cast<qvMeasurable&>(metric) = inch;
    EXPECT_EQ(qvUnitsFactory::INCH, metric.GetUnits());
    EXPECT_EQ(2.0, metric.m_value); // only the units belong to the base

    // Assigning an object to itself through a second name must leave its units intact.
    qvMeasurable& self = metric;
    self = metric;
    EXPECT_EQ(qvUnitsFactory::INCH, metric.GetUnits());
}

TEST(Units, EqualityComparesOnlyTheUnits)
{
    const struct
    {
        int first;
        double firstValue;
        int second;
        double secondValue;
        bool equal;
    } cases[] = {
        {1, 1.0, 1, 1.0, true},
        {2, 1.0, 2, 7.0, true}, // the values belong to the derived class
        {1, 1.0, 2, 1.0, false},
        {2, 3.0, 1, 3.0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.first) + " vs " + std::to_string(c.second));
        const Length a(AsUnits(c.first), c.firstValue);
        const Length b(AsUnits(c.second), c.secondValue);
        // The left operand is cast to the base so that its comparison is the one used. The next
        // line swaps the operands to check that the order does not matter.
        EXPECT_EQ(c.equal, static_cast<const qvMeasurable&>(a) == b);
        EXPECT_EQ(c.equal, static_cast<const qvMeasurable&>(b) == a);
    }
    const Length self(qvUnitsFactory::INCH, 1.0);
    EXPECT_TRUE(static_cast<const qvMeasurable&>(self) == self);
}

TEST(UnitsException, TableAndHistory)
{
    const struct
    {
        uint32_t code;
        const char* text;
    } cases[] = {{2141, "Unknown Units"},
                 {2146, "Undefined ScaleFactor"},
                 {2018, "Unknown error."},
                 {0, "Unknown error."}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        ExpectMeasuresError(c.code, c.text, qvmeasuresException(c.code));
    }
    // The stack holds code and text of the cause that was passed in. The new exception is not
    // listed in its own stack, so the size is 1.
    const misc::qvException cause(7, "cause", nullptr);
    const qvmeasuresException e(2141, &cause);
    ASSERT_EQ(1u, e.GetExceptionStack().size());
    EXPECT_EQ(7u, e.GetExceptionStack()[0].first);
    EXPECT_EQ("cause", e.GetExceptionStack()[0].second);
}

TEST(UnitsException, CopiesAndRethrowsKeepTheClass)
{
    const qvmeasuresException original(2146);
    // Working through the base reference is the point here: copying or throwing by the static type
    // would cut the object down to misc::qvException.
    const misc::qvException& base = original;

    const misc::qvAutoPointer<misc::qvException> copy = base.GetCopy();
    const auto* typed = dynamic_cast<const qvmeasuresException*>(&*copy);
    // Stops before the pointer is used if the copy had lost its class.
    ASSERT_NE(nullptr, typed);
    EXPECT_EQ(2146u, typed->GetErrorCode());
    EXPECT_EQ("Undefined ScaleFactor", typed->GetErrorMessage());

    try
    {
        // Three outcomes are possible. The right class returns from its handler, while a different
        // class is swallowed by the catch-all and a normal return simply runs on; both of these
        // reach the failure at the end.
        base.Throw();
    }
    catch (const qvmeasuresException& e)
    {
        EXPECT_EQ(2146u, e.GetErrorCode());
        return;
    }
    catch (...)
    {
    }
    ADD_FAILURE() << "Throw lost the class";
}

} // namespace

} // namespace test_units
