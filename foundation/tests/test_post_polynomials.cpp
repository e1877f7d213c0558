/*
 * Tests the polynomial class and the exception class of its module. Make and CoefficientsOf turn
 * coefficient lists, lowest power first, into polynomials and back, so a test can compare a whole
 * polynomial at once. The declared degree is kept even when leading coefficients are zero, and
 * several tests depend on that. Errors go through ExpectMathDefError, which checks class, code and
 * text together.
 */
#include "foundation/post/qvPolynomial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace test_post_polynomials
{

namespace
{

using Polynomial = mathdef::qvPolynomial<double>;

// The list must not be empty: n coefficients make degree n - 1, and an empty list would ask for
// degree -1, which the constructor refuses.
Polynomial Make(const std::vector<double>& coefficients)
{
    Polynomial p(static_cast<int>(coefficients.size()) - 1);
    for (unsigned i = 0; i < coefficients.size(); ++i)
        p.GetCoefficient(i) = coefficients[i];
    return p;
}

// Returns degree + 1 values, including zeros at the top, so a comparison checks the declared
// degree as well.
std::vector<double> CoefficientsOf(const Polynomial& p)
{
    std::vector<double> result;
    for (unsigned i = 0; i <= static_cast<unsigned>(p.GetDegree()); ++i)
        result.push_back(p.GetCoefficient(i));
    return result;
}

// The exception must be of the module's class with the given code and text.
void ExpectMathDefError(const std::function<void()>& f, uint32_t code, const std::string& text)
{
    // Only the module's own class is caught. An exception of another class leaves this function
    // and makes GoogleTest fail the test.
    try
    {
        f();
        ADD_FAILURE() << "no exception, expected \"" << text << "\"";
    }
    catch (const mathdef::qvMathDefException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), code);
        EXPECT_EQ(e.GetErrorMessage(), text);
        EXPECT_TRUE(e.GetExceptionStack().empty());
    }
}

TEST(Polynomials, EvaluationAndDerivative)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        const char* name;
        std::vector<double> coefficients;
        double x;
        double value;
        std::vector<double> derivative;
    } cases[] = {
        {"1 + 2x + 3x^2", {1.0, 2.0, 3.0}, 2.0, 17.0, {2.0, 6.0}},
        {"negative x", {1.0, 2.0, 3.0}, -1.0, 2.0, {2.0, 6.0}},
        // A constant does not read x at all.
        {"constant", {5.0}, nan, 5.0, {0.0}},
        {"declared degree with a zero leading coefficient",
         {0.0, 1.0, 0.0, 0.0},
         4.0,
         4.0,
         {1.0, 0.0, 0.0}},
        {"cubic", {-1.0, 0.0, 0.5, 2.0}, 3.0, -1.0 + 4.5 + 54.0, {0.0, 1.0, 6.0}},
    };
    // For 1 + 2x + 3x^2 at x = 2 the value is 1 + 4 + 12 = 17 and the derivative is 2 + 6x. The
    // derivative of a constant is the zero polynomial of degree 0, not one of degree -1. A
    // declared degree of 3 gives a derivative of degree 2 even if the top coefficients are zero.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Polynomial p = Make(c.coefficients);
        EXPECT_EQ(p.Evaluate(c.x), c.value);
        const Polynomial d = mathdef::Derivative(p);
        EXPECT_EQ(d.GetDegree(), static_cast<int>(c.derivative.size()) - 1);
        EXPECT_EQ(CoefficientsOf(d), c.derivative);
    }
}

TEST(Polynomials, FreshPolynomialIsZero)
{
    const Polynomial p(3);
    EXPECT_EQ(p.GetDegree(), 3);
    EXPECT_EQ(CoefficientsOf(p), std::vector<double>(4, 0.0));
    EXPECT_EQ(p.Evaluate(7.5), 0.0);
}

TEST(Polynomials, CoefficientIndexIsChecked)
{
    Polynomial p = Make({1.0, 2.0, 3.0});
    EXPECT_EQ(p.GetCoefficient(2), 3.0);
    // The largest valid index equals the degree, here 2, so 3 is the first bad one. The last entry
    // wraps to the largest unsigned value, as a negative index would.
    const unsigned bad[] = {3u, 100u, static_cast<unsigned>(-1)};
    for (const unsigned index : bad)
    {
        SCOPED_TRACE(index);
        ExpectMathDefError([&] { p.GetCoefficient(index) = 9.0; }, 2504, "Index Out of Range");
        // The const reference selects the const overload, which has to make the same check.
        const Polynomial& constant = p;
        ExpectMathDefError([&] { (void)constant.GetCoefficient(index); }, 2504,
                           "Index Out of Range");
    }
    // The refused writes of 9.0 must not have reached the coefficients.
    EXPECT_EQ(CoefficientsOf(p), (std::vector<double>{1.0, 2.0, 3.0}));
}

// Without reset, the coefficients that still fit are kept, a higher degree adds zeros and a lower
// one drops the top. With reset all become zero, even when the degree stays at 2.
TEST(Polynomials, SetDegree)
{
    const struct
    {
        int degree;
        bool reset;
        std::vector<double> expected;
    } cases[] = {
        {4, false, {1.0, 2.0, 3.0, 0.0, 0.0}},
        {1, false, {1.0, 2.0}},
        {2, true, {0.0, 0.0, 0.0}},
        {0, false, {1.0}},
        {5, true, std::vector<double>(6, 0.0)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.degree);
        Polynomial p = Make({1.0, 2.0, 3.0});
        p.SetDegree(c.degree, c.reset);
        EXPECT_EQ(p.GetDegree(), c.degree);
        EXPECT_EQ(CoefficientsOf(p), c.expected);
    }
}

TEST(Polynomials, NegativeDegreeIsRefused)
{
    ExpectMathDefError([] { Polynomial p(-1); }, 2505, "Negative Polynom degree");
    Polynomial p = Make({1.0, 2.0});
    ExpectMathDefError([&] { p.SetDegree(-2, true); }, 2505, "Negative Polynom degree");
    // The check has to come before any change: after the refused call both degree and coefficients
    // are as before, although a reset was requested.
    EXPECT_EQ(p.GetDegree(), 1);
    EXPECT_EQ(CoefficientsOf(p), (std::vector<double>{1.0, 2.0}));
}

TEST(Polynomials, CopiesAreIndependent)
{
    Polynomial p = Make({1.0, 2.0, 3.0});
    Polynomial copy(p);
    // Starts with degree 0, so the assignment has to take over the size as well as the values.
    Polynomial assigned(0);
    assigned = p;
    // Changing a value and then the size of p shows that neither copy shares storage with it.
    p.GetCoefficient(0) = 10.0;
    p.SetDegree(4, false);
    EXPECT_EQ(CoefficientsOf(copy), (std::vector<double>{1.0, 2.0, 3.0}));
    EXPECT_EQ(CoefficientsOf(assigned), (std::vector<double>{1.0, 2.0, 3.0}));
    Polynomial& self = assigned;
    // Assigning an object to itself must keep the values, which fails if the old storage is
    // released before it is copied.
    assigned = self;
    EXPECT_EQ(CoefficientsOf(assigned), (std::vector<double>{1.0, 2.0, 3.0}));
}

TEST(MathDefException, KeepsItsClassThroughCopies)
{
    const mathdef::qvMathDefException original("Index Out of Range", 2504);
    const misc::qvAutoPointer<misc::qvException> copy = original.GetCopy();
    // The copy is held through a pointer to the base class, so the cast tests whether its real
    // class survived. ASSERT stops the test before the pointer is used if it did not.
    ASSERT_NE(dynamic_cast<const mathdef::qvMathDefException*>(copy.GetPointer()), nullptr);
    EXPECT_EQ(copy->GetErrorCode(), 2504u);
    EXPECT_EQ(copy->GetErrorMessage(), "Index Out of Range");
    // Throwing through the base pointer must still raise the derived class, because the helper
    // catches nothing else.
    ExpectMathDefError([&] { copy->Throw(); }, 2504, "Index Out of Range");
}

// The table text of 2504 differs from the text that an index error carries when thrown, so the two
// must not be merged.
TEST(MathDefException, ModuleTexts)
{
    const struct
    {
        int32_t code;
        const char* text;
    } cases[] = {
        {0, "Unknown exception."},
        {2504, "Index out of range in WMAdapter"},
        {2505, "Negative Polynom degree"},
        {7050, "Division by zero in polynom"},
        {7051, "Different dimmensions of input data in Approx"},
        {7104, "Incompatible matrices"},
        {7213, "The new value must be greater than the previous one!"},
        {7214, "The second value must be greater than the first one!"},
        {7215, "At least one of the polynomials in the given multipolynomial has the degree to "
               "big!"},
    };
    for (const auto& c : cases)
    {
        ASSERT_NE(mathdef::qvMathDefException::GetTableText(c.code), nullptr) << c.code;
        EXPECT_STREQ(mathdef::qvMathDefException::GetTableText(c.code), c.text);
    }
    // Codes without an entry, in a gap or negative, give a null pointer and not the text for
    // unknown exceptions, which belongs to code 0.
    EXPECT_EQ(mathdef::qvMathDefException::GetTableText(2506), nullptr);
    EXPECT_EQ(mathdef::qvMathDefException::GetTableText(-1), nullptr);
}

} // namespace

} // namespace test_post_polynomials
