#pragma once

#include "foundation/post/qvMathDefException.h"

#include <vector>

namespace mathdef
{

// A real polynomial of one variable: coefficient i multiplies x to the power
// i. The degree is the declared one; a leading 0.0 does not lower it.
template <class T> class qvPolynomial
{
public:
    // Degree n with n + 1 zero coefficients; a negative degree throws 2505.
    explicit qvPolynomial(int degree) : m_degree(RequireDegree(degree)), m_coefficients(degree + 1)
    {
    }
    qvPolynomial(const qvPolynomial& other) = default;
    qvPolynomial& operator=(const qvPolynomial& other) = default;

    int GetDegree() const { return m_degree; }

    // An index above the degree throws 2504 "Index Out of Range".
    T& GetCoefficient(unsigned index)
    {
        RequireIndex(index);
        return m_coefficients[index];
    }
    const T& GetCoefficient(unsigned index) const
    {
        RequireIndex(index);
        return m_coefficients[index];
    }

    // Kept coefficients keep their values, added ones are zero; reset zeroes
    // them all first. A negative degree throws 2505 and changes nothing.
    void SetDegree(int degree, const bool& reset)
    {
        RequireDegree(degree);
        m_degree = degree;
        if (reset)
            m_coefficients.clear();
        m_coefficients.resize(static_cast<size_t>(degree) + 1, T(0));
    }

    // Horner's scheme from the leading coefficient.
    virtual T Evaluate(T x) const
    {
        T result = m_coefficients[m_degree];
        for (int i = m_degree - 1; i >= 0; --i)
            result = result * x + m_coefficients[i];
        return result;
    }

private:
    // Negative sizes would wrap to huge arrays.
    static int RequireDegree(int degree)
    {
        if (degree < 0)
            throw qvMathDefException(
                qvMathDefException::GetTableText(qvMathDefException::NEGATIVE_POLYNOM_DEGREE),
                qvMathDefException::NEGATIVE_POLYNOM_DEGREE);
        return degree;
    }

    void RequireIndex(unsigned index) const
    {
        if (index > static_cast<unsigned>(m_degree))
            throw qvMathDefException("Index Out of Range", qvMathDefException::INDEX_OUT_OF_RANGE);
    }

    int m_degree;
    std::vector<T> m_coefficients;
};

// The derivative; that of a constant is the zero constant.
template <class T> qvPolynomial<T> Derivative(const qvPolynomial<T>& p)
{
    const int degree = p.GetDegree();
    if (degree == 0)
        return qvPolynomial<T>(0);
    qvPolynomial<T> result(degree - 1);
    for (unsigned i = 0; i < static_cast<unsigned>(degree); ++i)
        result.GetCoefficient(i) = static_cast<T>(i + 1) * p.GetCoefficient(i + 1);
    return result;
}

} // namespace mathdef
