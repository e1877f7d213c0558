/*
 * Checks the rules that say which values an axis may take, and how they are written as attributes
 * of an XML element. Stepped and listed validators are used through their common base, and a
 * visitor tells the kinds apart. The writer is such a visitor: it receives the element on
 * construction and fills it when a validator accepts it. A kind that the format has no words for
 * ends in an error.
 */
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvException.h"
#include "post/machine/qvDiscreteValueValidatorWriter.h"
#include "post/machine/qvValueValidator.h"

#include <gtest/gtest.h>

#include <tinyxml.h>

#include <initializer_list>
#include <list>
#include <memory>
#include <string>

namespace test_value_validators
{

namespace
{

using Stepped = misc::qvSteppingBasedDiscreteValueValidator<double>;
using Listed = misc::qvListBasedDiscreteValueValidator<double>;
using Validator = misc::qvValueValidator<double>;
using Writer = veskan::qvV2XMLWriter::qvDiscreteValueValidatorWriter;

std::shared_ptr<Validator> MakeList(std::initializer_list<double> values)
{
    // Filled as the concrete type, because AddValue is called on it, and then returned through the
    // base that the tables hold.
    auto validator = std::make_shared<Listed>();
    for (double value : values)
        validator->AddValue(value);
    return validator;
}

struct ValidityCase
{
    const char* name;
    std::shared_ptr<Validator> validator;
    double value;
    bool valid;
};

TEST(AxisValueValidators, AnswerWhetherAValueIsAllowed)
{
    // The arguments are minimum, maximum and step: turret allows 0, 15, 30 up to 90, and offset
    // allows 10, 40, 70 and 100.
    const auto turret = std::make_shared<Stepped>(0.0, 90.0, 15.0);
    const auto offset = std::make_shared<Stepped>(10.0, 100.0, 30.0);
    const auto backwards = std::make_shared<Stepped>(0.0, 90.0, -15.0);
    const auto stops = MakeList({0.0, 90.0, 180.0});
    // Steps and limits have different tolerances. A value 0.000005 beside the step at 45 passes,
    // while 90.0000001 fails, though it is nearer to its step, because it passes the maximum. For
    // offset, 30 fails since (30 - 10) / 30 is no whole number. A list without values allows every
    // number.
    const ValidityCase cases[] = {
        {"on a step", turret, 45.0, true},
        {"on the maximum", turret, 90.0, true},
        {"on the minimum", turret, 0.0, true},
        {"just below a step", turret, 44.999995, true},
        {"just above a step", turret, 45.000005, true},
        {"between steps", turret, 44.9, false},
        {"beyond the maximum on no step", turret, 90.0000001, false},
        {"a step beyond the maximum", turret, 105.0, false},
        {"below the minimum within its tolerance", turret, -0.0000000000001, true},
        {"a step below the minimum", turret, -15.0, false},
        {"steps counted from the minimum", offset, 40.0, true},
        {"second step from the minimum", offset, 70.0, true},
        {"maximum on a step", offset, 100.0, true},
        {"a multiple of the step only", offset, 30.0, false},
        {"negative step", backwards, 45.0, true},
        {"negative step between steps", backwards, 50.0, false},
        {"listed", stops, 90.0, true},
        {"listed within its tolerance", stops, 90.0 + 5e-13, true},
        {"near a listed value only", stops, 90.000001, false},
        {"empty list", MakeList({}), 12345.0, true},
    };
    for (const ValidityCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.validator->IsValid(c.value), c.valid);
    }
}

// Remembers which overload a validator's Accept reached.
class KindRecorder : public misc::qvValueValidatorVisitor<double>
{
public:
    void Visit(const Stepped&) override { m_kind = "stepped"; }
    void Visit(const Listed&) override { m_kind = "list"; }
    void Visit(const Validator&) override { m_kind = "other"; }
    // Stays empty until a visit, so an Accept that reaches no overload fails the comparison.
    std::string m_kind;
};

// A kind that the file format cannot express.
class Unknown : public Validator
{
public:
    bool IsValid(const double&) const override { return true; }
    void Accept(misc::qvValueValidatorVisitor<double>& visitor) const override
    {
        // This class is neither stepped nor listed, so its visit can only land in the overload for
        // the base, which is where the writer refuses.
        visitor.Visit(static_cast<const Validator&>(*this));
    }
};

TEST(AxisValueValidators, AcceptReachesTheOverloadOfItsKind)
{
    KindRecorder recorder;
    Stepped(0.0, 1.0, 1.0).Accept(recorder);
    EXPECT_EQ(recorder.m_kind, "stepped");
    Listed().Accept(recorder);
    EXPECT_EQ(recorder.m_kind, "list");
}

TEST(AxisValueValidators, SharedThroughTheBaseAndCopiedWithTheirValues)
{
    Listed original;
    original.AddValue(1.5);
    original.AddValue(-2.0);
    // Copied before 7.0 is added. The copy must keep just 1.5 and -2.0, which shows that it has
    // its own list.
    const Listed copy(original);
    original.AddValue(7.0);
    EXPECT_EQ(copy.GetValues(), (std::list<double>{1.5, -2.0}));

    // The axis holds its validator through the base.
    const misc::qvAutoPointer<Validator> shared(new Listed(copy));
    EXPECT_TRUE(shared->IsValid(-2.0));
    // 7.0 is only in the original, so a true answer here would mean that the copies share values.
    EXPECT_FALSE(shared->IsValid(7.0));
}

std::string AttributeOf(const TiXmlElement& element, const char* name)
{
    // TinyXML returns null for an absent attribute. The marker keeps that apart from an empty
    // text, which is what an empty list writes into its values.
    const char* value = element.Attribute(name);
    return value == nullptr ? std::string("<missing>") : std::string(value);
}

struct WriterCase
{
    const char* name;
    std::shared_ptr<Validator> validator;
    const char* valueType;
    const char* step;
    const char* values;
};

TEST(DiscreteValueValidatorWriter, WritesTheValueTypeAndItsNumbers)
{
    // The step is written with six decimals and list values with eight, joined by commas without a
    // space. Each kind writes only its own number attribute and leaves the other one absent.
    const WriterCase cases[] = {
        {"stepped", std::make_shared<Stepped>(0.0, 90.0, 15.0), "discrete_stepped", "15.000000",
         "<missing>"},
        {"list", MakeList({0.0, 0.5}), "discrete_list", "<missing>", "0.00000000,0.50000000"},
        {"list of one negative value", MakeList({-12.125}), "discrete_list", "<missing>",
         "-12.12500000"},
        {"empty list", MakeList({}), "discrete_list", "<missing>", ""},
    };
    for (const WriterCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        TiXmlElement axis("axis");
        // The element must outlive the writer, which gets only its address. A new element for each
        // row keeps attributes of the previous row out.
        Writer writer(&axis);
        c.validator->Accept(writer);
        EXPECT_EQ(AttributeOf(axis, "valuetype"), c.valueType);
        EXPECT_EQ(AttributeOf(axis, "step"), c.step);
        EXPECT_EQ(AttributeOf(axis, "values"), c.values);
        // Limits are the axis writer's.
        EXPECT_EQ(AttributeOf(axis, "minvalue"), "<missing>");
        EXPECT_EQ(AttributeOf(axis, "maxvalue"), "<missing>");
    }
}

TEST(DiscreteValueValidatorWriter, RefusesAKindTheFormatCannotExpress)
{
    TiXmlElement axis("axis");
    Writer writer(&axis);
    try
    {
        Unknown().Accept(writer);
        FAIL() << "no error";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), 0u);
        EXPECT_EQ(e.GetErrorMessage(), "Unknown discrete value validator visited");
    }
    // The refusal must come before any attribute is set, or the element would be left half
    // described.
    EXPECT_EQ(axis.FirstAttribute(), nullptr);
}

} // namespace

} // namespace test_value_validators
