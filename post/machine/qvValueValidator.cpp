/*
 * Tests a value against a stepped range or a list of allowed values, within fixed tolerances, and
 * lets a visitor tell the two kinds apart through Accept.
 */
#include "post/machine/qvValueValidator.h"

#include "post/machine/qvMachineConstants.h"

#include <cmath>

namespace misc
{

template <class T>
qvSteppingBasedDiscreteValueValidator<T>::qvSteppingBasedDiscreteValueValidator(const T& minimum,
                                                                                const T& maximum,
                                                                                const T& step)
    : m_minimum(minimum), m_maximum(maximum), m_step(step)
{
}

template <class T> bool qvSteppingBasedDiscreteValueValidator<T>::IsValid(const T& value) const
{
    if (value < m_minimum - veskan::kValidatorValueTolerance ||
        value > m_maximum + veskan::kValidatorValueTolerance)
        return false;
    // The remainder lies near 0 when the value is just above a step and near
    // the step when it is just below one.
    const T remainder = std::fabs(std::fmod(value - m_minimum, m_step));
    // With minimum 0 and step 15, the value 45 leaves 0 and 44.9999 leaves 14.9999, which is
    // 0.0001 short of the step. The step's absolute value is compared because fmod ignores the
    // sign of its divisor, so a step of -15 gives the same results.
    return remainder <= veskan::kValidatorStepTolerance ||
           std::fabs(remainder - std::fabs(m_step)) <= veskan::kValidatorStepTolerance;
}

template <class T>
void qvSteppingBasedDiscreteValueValidator<T>::Accept(qvValueValidatorVisitor<T>& visitor) const
{
    visitor.Visit(*this);
}

template <class T> bool qvListBasedDiscreteValueValidator<T>::IsValid(const T& value) const
{
    if (m_values.empty())
        return true;
    for (const T& allowed : m_values)
        if (std::fabs(allowed - value) <= veskan::kValidatorValueTolerance)
            return true;
    return false;
}

template <class T>
void qvListBasedDiscreteValueValidator<T>::Accept(qvValueValidatorVisitor<T>& visitor) const
{
    visitor.Visit(*this);
}

// The member bodies live only in this source, so another value type needs its own instantiation
// here.
template class qvSteppingBasedDiscreteValueValidator<double>;
template class qvListBasedDiscreteValueValidator<double>;

} // namespace misc
