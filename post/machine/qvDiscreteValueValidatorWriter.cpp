/*
 * Records a discrete axis's validator as attributes of the axis's XML element. The overload
 * visited depends on the kind of validator: a stepped one leaves its step, a listed one its values
 * joined by commas, and the general overload throws. Both writing overloads check the element
 * first, so a null pointer raises an error before any attribute is set.
 */
#include "post/machine/qvDiscreteValueValidatorWriter.h"

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"

#include <tinyxml.h>

#include <string>

namespace veskan
{

namespace
{
// The decimals of each listed value; the step keeps the plain "%f" form.
constexpr unsigned short kListValuePrecision = 8;
} // namespace

qvV2XMLWriter::qvDiscreteValueValidatorWriter::qvDiscreteValueValidatorWriter(TiXmlElement* element)
    : m_element(element)
{
}

void qvV2XMLWriter::qvDiscreteValueValidatorWriter::Visit(
    const misc::qvSteppingBasedDiscreteValueValidator<double>& validator)
{
    if (m_element == nullptr)
        misc::ThrowNullPointerAccess();
    // Minimum and maximum are the axis's own limits, written by the axis writer.
    m_element->SetAttribute("valuetype", "discrete_stepped");
    m_element->SetAttribute("step", misc::from_value(validator.GetStep(), 0).c_str());
}

void qvV2XMLWriter::qvDiscreteValueValidatorWriter::Visit(
    const misc::qvListBasedDiscreteValueValidator<double>& validator)
{
    if (m_element == nullptr)
        misc::ThrowNullPointerAccess();
    std::string values;
    for (const double& value : validator.GetValues())
    {
        // The separator goes before each value but the first, so three values get two commas and
        // none trails. An empty list writes an empty attribute.
        if (!values.empty())
            values += ',';
        values += misc::from_value(value, kListValuePrecision);
    }
    m_element->SetAttribute("valuetype", "discrete_list");
    m_element->SetAttribute("values", values.c_str());
}

void qvV2XMLWriter::qvDiscreteValueValidatorWriter::Visit(const misc::qvValueValidator<double>&)
{
    // Throwing keeps an unsupported kind from being saved as an axis without a value type.
    throw misc::qvException(0, "Unknown discrete value validator visited", nullptr);
}

} // namespace veskan
