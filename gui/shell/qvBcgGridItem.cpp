#include "gui/shell/qvBcgGridItem.h"

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"

#include <cmath>
#include <limits>

namespace
{

// Windows' variant numbers of a Boolean.
const int kVariantTrue = -1;

bool ReadInt(const std::string& text, int& value)
{
    try
    {
        int read = 0;
        misc::to_value(text, read);
        value = read;
        return true;
    }
    catch (const misc::qvException&)
    {
        return false;
    }
}

bool ReadDouble(const std::string& text, double& value)
{
    try
    {
        double read = 0.0;
        misc::to_value(text, read);
        value = read;
        return true;
    }
    catch (const misc::qvException&)
    {
        return false;
    }
}

} // namespace

bool qvBcgGridValue::ToInt(int& value) const
{
    switch (GetKind())
    {
    case Empty:
        value = 0;
        return true;
    case Integer:
        value = std::get<int>(m_value);
        return true;
    case Real:
    {
        // As a variant converts: to the nearest, halves to the even one.
        const double rounded = std::nearbyint(std::get<double>(m_value));
        if (!(rounded >= std::numeric_limits<int>::min() &&
              rounded <= std::numeric_limits<int>::max()))
            return false;
        value = static_cast<int>(rounded);
        return true;
    }
    case Text:
        return ReadInt(std::get<std::string>(m_value), value);
    case Boolean:
        value = std::get<bool>(m_value) ? kVariantTrue : 0;
        return true;
    }
    return false;
}

bool qvBcgGridValue::ToDouble(double& value) const
{
    switch (GetKind())
    {
    case Empty:
        value = 0.0;
        return true;
    case Integer:
        value = std::get<int>(m_value);
        return true;
    case Real:
        value = std::get<double>(m_value);
        return true;
    case Text:
        return ReadDouble(std::get<std::string>(m_value), value);
    case Boolean:
        value = std::get<bool>(m_value) ? kVariantTrue : 0;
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
        return misc::from_value(std::get<bool>(m_value) ? kVariantTrue : 0);
    }
    return std::string();
}

bool qvBcgGridValue::FromText(const std::string& text, qvBcgGridValue& result) const
{
    switch (GetKind())
    {
    case Integer:
    {
        int value = 0;
        if (!ReadInt(text, value))
            return false;
        result = qvBcgGridValue(value);
        return true;
    }
    case Real:
    {
        double value = 0.0;
        if (!ReadDouble(text, value))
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
    if (allow && m_value.GetKind() == qvBcgGridValue::Boolean)
        return;
    m_allowEdit = allow;
}
