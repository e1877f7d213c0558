/*
 * Reads numbered tool-path attributes from a binary stream and looks them up by type.
 * ReadAttributeBlock takes each record's number and payload size, then either skips the payload or
 * reads a bool or int and stores it through the matching setter. The typed getters later check the
 * stored type before they cast.
 */
#include "foundation/tools/qvTPAttributes.h"

#include "foundation/misc/qvBIBasicTypes.h"

namespace cadcam
{
namespace
{

// Smallest payload sizes, in bytes, under which a value is read at all.
constexpr uint32_t kBoolWidth = 1;
constexpr uint32_t kIntWidth = 4;
constexpr uint32_t kCompactIntWidth = 2;

// A switch rather than tables of member pointers: gcc's sanitizers mis-read
// such tables, and a sanitizer build must run this reader clean.
void SetBoolAttribute(qvTPAttributes& attributes, int32_t number, bool value)
{
    switch (number)
    {
    case 1:
        attributes.SetAttribute1(value);
        break;
    case 2:
        attributes.SetAttribute2(value);
        break;
    case 3:
        attributes.SetAttribute3(value);
        break;
    case 4:
        attributes.SetAttribute4(value);
        break;
    case 5:
        attributes.SetAttribute5(value);
        break;
    case 6:
        attributes.SetAttribute6(value);
        break;
    case 7:
        attributes.SetAttribute7(value);
        break;
    case 8:
        attributes.SetAttribute8(value);
        break;
    case 15:
        attributes.SetAttribute15(value);
        break;
    case 16:
        attributes.SetAttribute16(value);
        break;
    case 17:
        attributes.SetAttribute17(value);
        break;
    // The cases must match the number ranges in the header. A number added to the ranges alone
    // would have its value read and then dropped here.
    default:
        break;
    }
}

void SetIntAttribute(qvTPAttributes& attributes, int32_t number, int value)
{
    switch (number)
    {
    case 9:
        attributes.SetAttribute9(value);
        break;
    case 10:
        attributes.SetAttribute10(value);
        break;
    case 11:
        attributes.SetAttribute11(value);
        break;
    case 12:
        attributes.SetAttribute12(value);
        break;
    case 13:
        attributes.SetAttribute13(value);
        break;
    case 14:
        attributes.SetAttribute14(value);
        break;
    default:
        break;
    }
}

// Reads through the reader byte by byte, so its position advances by exactly the count; zero reads
// nothing.
void SkipBytes(misc::qvBIBasicTypes& reader, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        unsigned char byte = 0;
        reader >> byte;
    }
}

} // namespace

// The type is compared before the cast because the map holds both kinds. For a missing number, an
// empty pointer or an int the result is false and value keeps what it had.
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

// Attributes already present stay unless a record replaces them; the block is laid over the
// object, not loaded into a cleared one.
void ReadAttributeBlock(misc::qvBIBasicTypes& reader, bool compact, qvTPAttributes& attributes)
{
    const uint32_t count = reader.ReadSize();
    // Records stand in ascending order: one below the next expected number
    // is out of order or repeated and is not applied.
    int64_t nextNumber = qvTPAttributes::kFirstAttribute;
    // Numbers 3, 9, 5, 12 apply 3, 9 and 12: after 9 the next expected is 10, so 5 is skipped.
    for (uint32_t record = 0; record < count; ++record)
    {
        int32_t number = 0;
        reader >> number;
        const uint32_t payload = reader.ReadSize();
        if (number < nextNumber || !qvTPAttributes::IsKnownAttribute(number))
        {
            // An unknown number still moves the order on: after 40, the known numbers all count as
            // out of order. The 64-bit type keeps the addition from overflowing at the largest
            // int32_t.
            if (number >= nextNumber)
                nextNumber = static_cast<int64_t>(number) + 1;
            SkipBytes(reader, payload);
            continue;
        }
        // Advanced before the payload is checked, so a record that is too short still uses up its
        // number and a later repeat is skipped.
        nextNumber = static_cast<int64_t>(number) + 1;
        if (qvTPAttributes::IsIntAttribute(number))
        {
            const uint32_t width = compact ? kCompactIntWidth : kIntWidth;
            // A payload of 2 is enough for a compact int, but is skipped when the block is not
            // compact.
            if (payload < width)
            {
                SkipBytes(reader, payload);
                continue;
            }
            int32_t value = 0;
            reader >> value;
            SetIntAttribute(attributes, number, value);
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
            SetBoolAttribute(attributes, number, value);
        }
    }
}

} // namespace cadcam
