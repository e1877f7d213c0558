/*
 * Exceptions for values and indexes outside their limits. The template constructors hand their
 * base a placeholder text, then build the real message from the numbers and set it with
 * SetErrorMessage. The range template also records which bound was broken in its non-template
 * base, so a handler can catch that base and ask for the side without knowing the value type.
 */
#pragma once

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"

#include <cstdint>
#include <string>

namespace misc
{

class qvBaseRangeException : public qvException
{
public:
    enum BoundIndicator
    {
        ABOVE_MAXIMUM = 0,
        BELOW_MINIMUM = 1,
        IN_RANGE = 2
    };

    qvBaseRangeException(uint32_t code, const std::string& message, const qvException* previous);
    qvBaseRangeException(const qvBaseRangeException& other) = default;

    QV_EXCEPTION_CLONE_DECL(qvBaseRangeException)

    int32_t GetBoundIndicator() const { return m_bound; }

protected:
    // Protected, so that the derived class that compares the values decides the side.
    void SetBoundIndicator(int32_t bound) { m_bound = bound; }

private:
    int32_t m_bound;
};

// A value outside [minimum, maximum]; used for double only.
template <class T> class qvRangeException : public qvBaseRangeException
{
public:
    qvRangeException(const T& minimum, const T& maximum, const T& value,
                     unsigned short precision)
        : qvBaseRangeException(0, "Unknown error.", nullptr), m_minimum(minimum),
          m_maximum(maximum), m_value(value)
    {
        const std::string v = from_value(value, precision);
        const std::string lo = from_value(minimum, precision);
        const std::string hi = from_value(maximum, precision);
        // With limits 0 and 10, a value of -1 gives BELOW_MINIMUM and 12 gives ABOVE_MAXIMUM.
        if (minimum > value)
        {
            SetBoundIndicator(BELOW_MINIMUM);
            SetErrorMessage("Given value (" + v + ") is less than allowed min value (" + lo + ")");
        }
        else if (value > maximum)
        {
            SetBoundIndicator(ABOVE_MAXIMUM);
            SetErrorMessage("Given value (" + v + ") is greater than allowed max value (" + hi +
                            ")");
        }
        else
        {
            // Reached by a value within the limits and also by NaN, for which both comparisons are
            // false.
            SetBoundIndicator(IN_RANGE);
            SetErrorMessage("Given value (" + v + ") is out of range (" + lo + " , " + hi + ")");
        }
    }
    qvRangeException(const qvRangeException& other) = default;

    // A throw expression uses the static type, so each class needs its own override; an inherited
    // one would throw a copy cut down to the base.
    [[noreturn]] void Throw() const override { throw qvRangeException(*this); }
    // The copy is made as the full template type, so the limits and the value survive although the
    // caller holds it through the base.
    const qvAutoPointer<qvException> GetCopy() const override
    {
        return qvAutoPointer<qvException>(new qvRangeException(*this));
    }

    const T& GetMinimum() const { return m_minimum; }
    const T& GetMaximum() const { return m_maximum; }
    const T& GetValue() const { return m_value; }

private:
    T m_minimum;
    T m_maximum;
    T m_value;
};

// An index beyond the largest accepted one (4294967295 for an empty container).
template <class T> class qvIdxRangeException : public qvException
{
public:
    // Compares nothing itself: the caller has already found the index to be too large.
    qvIdxRangeException(const T& maxIndex, const T& index)
        : qvException(0, "Unknown exception", nullptr), m_maxIndex(maxIndex), m_index(index)
    {
        SetErrorMessage("Index out of bounds. Max index accepted: " + from_value(maxIndex) +
                        ", index given: " + from_value(index) + ".");
    }
    qvIdxRangeException(const qvIdxRangeException& other) = default;

    [[noreturn]] void Throw() const override { throw qvIdxRangeException(*this); }
    const qvAutoPointer<qvException> GetCopy() const override
    {
        return qvAutoPointer<qvException>(new qvIdxRangeException(*this));
    }

    const T& GetMaxIndex() const { return m_maxIndex; }
    const T& GetIndex() const { return m_index; }

private:
    T m_maxIndex;
    T m_index;
};

} // namespace misc
