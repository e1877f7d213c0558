#include "gui/shell/qvBcgGridItem.h"

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"

#include <cmath>
#include <limits>

namespace
{

// Windows' variant numbers of a Boolean.
const int kVariantTrue = -1;

template <class T> bool ReadAny(const std::string& text, T& value)
{
    try
    {
        // Parsed into a local first, so a throw halfway cannot leave the caller's value changed.
        // Exceptions of other types pass through.
        T read = T();
        misc::to_value(text, read);
        value = read;
        return true;
    }
    catch (const misc::qvException&)
    {
        return false;
    }
}

bool FromReal(double real, double& value)
{
    value = real;
    return true;
}

// As a variant converts: to the nearest, halves to the even one.
bool FromReal(double real, int& value)
{
    // Under the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    const double rounded = std::nearbyint(real);
    // The range is tested after rounding: 2147483647.4 is accepted, 2147483647.5 rounds up out of
    // range. Written as a negated test so that NaN, which fails every comparison, is refused as
    // well; casting either would be undefined.
    if (!(rounded >= std::numeric_limits<int>::min() && rounded <= std::numeric_limits<int>::max()))
        return false;
    value = static_cast<int>(rounded);
    return true;
}

} // namespace

bool qvBcgGridValue::ReadNumber(const std::string& text, int& value)
{
    return ReadAny(text, value);
}

bool qvBcgGridValue::ReadNumber(const std::string& text, double& value)
{
    return ReadAny(text, value);
}

bool qvBcgGridValue::ToInt(int& value) const
{
    return ToNumber(value);
}

bool qvBcgGridValue::ToDouble(double& value) const
{
    return ToNumber(value);
}

template <class T> bool qvBcgGridValue::ToNumber(T& value) const
{
    // The kind is the variant's index, so the enumerators must keep the order of the variant's
    // alternatives, or std::get would throw here.
    switch (GetKind())
    {
    case Empty:
        value = 0;
        return true;
    case Integer:
        value = static_cast<T>(std::get<int>(m_value));
        return true;
    case Real:
        // The overload follows T: a double is copied as it is, an int is rounded and
        // range-checked.
        return FromReal(std::get<double>(m_value), value);
    case Text:
        return ReadNumber(std::get<std::string>(m_value), value);
    case Boolean:
        value = static_cast<T>(std::get<bool>(m_value) ? kVariantTrue : 0);
        return true;
    }
    return false;
}

std::string qvBcgGridValue::ToText() const
{
    switch (GetKind())
    {
    case Empty:
        return std::string();
    case Integer:
        return misc::from_value(std::get<int>(m_value));
    case Real:
        return misc::from_value(std::get<double>(m_value));
    case Text:
        return std::get<std::string>(m_value);
    case Boolean:
        // True becomes the text of -1, matching what ToNumber gives.
        return misc::from_value(std::get<bool>(m_value) ? kVariantTrue : 0);
    }
    return std::string();
}

// This value only supplies the kind to aim for and is not changed; result is written on success
// alone. An Integer cell refuses text that does not parse, while an Empty one takes any text as
// Text.
bool qvBcgGridValue::FromText(const std::string& text, qvBcgGridValue& result) const
{
    switch (GetKind())
    {
    case Integer:
    {
        int value = 0;
        if (!ReadNumber(text, value))
            return false;
        result = qvBcgGridValue(value);
        return true;
    }
    case Real:
    {
        double value = 0.0;
        if (!ReadNumber(text, value))
            return false;
        result = qvBcgGridValue(value);
        return true;
    }
    case Boolean:
        return false;
    case Empty:
    case Text:
        break;
    }
    result = qvBcgGridValue(text);
    return true;
}

qvBcgGridItem::qvBcgGridItem(const qvBcgGridValue& value)
    : m_value(value), m_allowEdit(value.GetKind() != qvBcgGridValue::Boolean)
{
}

void qvBcgGridItem::AllowEdit(bool allow)
{
    // The request is ignored and the flag stays as it was; switching editing off works for every
    // kind.
    if (allow && m_value.GetKind() == qvBcgGridValue::Boolean)
        return;
    m_allowEdit = allow;
}
