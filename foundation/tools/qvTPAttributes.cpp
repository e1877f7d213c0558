#include "foundation/tools/qvTPAttributes.h"

#include "foundation/misc/qvBIBasicTypes.h"

namespace cadcam
{
namespace
{

constexpr uint32_t kBoolWidth = 1;
constexpr uint32_t kIntWidth = 4;
constexpr uint32_t kCompactIntWidth = 2;

typedef void (qvTPAttributes::*BoolSetter)(bool);
typedef void (qvTPAttributes::*IntSetter)(int);

const BoolSetter kBoolSetters[] = {
    nullptr,
    &qvTPAttributes::SetAttribute1,
    &qvTPAttributes::SetAttribute2,
    &qvTPAttributes::SetAttribute3,
    &qvTPAttributes::SetAttribute4,
    &qvTPAttributes::SetAttribute5,
    &qvTPAttributes::SetAttribute6,
    &qvTPAttributes::SetAttribute7,
    &qvTPAttributes::SetAttribute8,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    &qvTPAttributes::SetAttribute15,
    &qvTPAttributes::SetAttribute16,
    &qvTPAttributes::SetAttribute17,
};

const IntSetter kIntSetters[] = {
    &qvTPAttributes::SetAttribute9,  &qvTPAttributes::SetAttribute10,
    &qvTPAttributes::SetAttribute11, &qvTPAttributes::SetAttribute12,
    &qvTPAttributes::SetAttribute13, &qvTPAttributes::SetAttribute14,
};

void SkipBytes(misc::qvBIBasicTypes& reader, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        unsigned char byte = 0;
        reader >> byte;
    }
}

} // namespace

bool qvTPAttributes::GetBoolAttribute(int32_t number, bool& value) const
{
    const AttributeMap::const_iterator found = m_attributes.find(number);
    if (found == m_attributes.end() || found->second.IsNull() ||
        found->second->GetType() != typeid(misc::qvTAnyType<bool>))
        return false;
    value = static_cast<const misc::qvTAnyType<bool>&>(*found->second).GetValue();
    return true;
}

bool qvTPAttributes::GetIntAttribute(int32_t number, int& value) const
{
    const AttributeMap::const_iterator found = m_attributes.find(number);
    if (found == m_attributes.end() || found->second.IsNull() ||
        found->second->GetType() != typeid(misc::qvTAnyType<int>))
        return false;
    value = static_cast<const misc::qvTAnyType<int>&>(*found->second).GetValue();
    return true;
}

void ReadAttributeBlock(misc::qvBIBasicTypes& reader, bool compact, qvTPAttributes& attributes)
{
    const uint32_t count = reader.ReadSize();
    // Records stand in ascending order: one below the next expected number
    // is out of order or repeated and is not applied.
    int64_t nextNumber = qvTPAttributes::kFirstAttribute;
    for (uint32_t record = 0; record < count; ++record)
    {
        int32_t number = 0;
        reader >> number;
        const uint32_t payload = reader.ReadSize();
        if (number < nextNumber || !qvTPAttributes::IsKnownAttribute(number))
        {
            if (number >= nextNumber)
                nextNumber = static_cast<int64_t>(number) + 1;
            SkipBytes(reader, payload);
            continue;
        }
        nextNumber = static_cast<int64_t>(number) + 1;
        if (qvTPAttributes::IsIntAttribute(number))
        {
            const uint32_t width = compact ? kCompactIntWidth : kIntWidth;
            if (payload < width)
            {
                SkipBytes(reader, payload);
                continue;
            }
            int32_t value = 0;
            reader >> value;
            (attributes.*kIntSetters[number - qvTPAttributes::kFirstIntAttribute])(value);
        }
        else
        {
            if (payload < kBoolWidth)
            {
                SkipBytes(reader, payload);
                continue;
            }
            bool value = false;
            reader >> value;
            (attributes.*kBoolSetters[number])(value);
        }
    }
}

} // namespace cadcam
