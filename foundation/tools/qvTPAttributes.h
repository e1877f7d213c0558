#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/tools/qvAnyType.h"

#include <cstdint>
#include <map>

namespace misc
{
class qvBIBasicTypes;
} // namespace misc

namespace cadcam
{

// The numbered attributes of a tool-path section. Numbers 1 to 8 and 15 to
// 17 hold a bool, 9 to 14 an int. Copies share the values.
class qvTPAttributes
{
public:
    typedef std::map<int32_t, misc::qvAutoPointer<misc::qvAnyType>> AttributeMap;

    static constexpr int32_t kFirstAttribute = 1;
    static constexpr int32_t kLastAttribute = 17;
    static constexpr int32_t kFirstIntAttribute = 9;
    static constexpr int32_t kLastIntAttribute = 14;

    qvTPAttributes() = default;
    qvTPAttributes(const qvTPAttributes& other) = default;
    qvTPAttributes& operator=(const qvTPAttributes& other) = default;

    void SetAttribute1(bool value) { Set(1, value); }
    void SetAttribute2(bool value) { Set(2, value); }
    void SetAttribute3(bool value) { Set(3, value); }
    void SetAttribute4(bool value) { Set(4, value); }
    void SetAttribute5(bool value) { Set(5, value); }
    void SetAttribute6(bool value) { Set(6, value); }
    void SetAttribute7(bool value) { Set(7, value); }
    void SetAttribute8(bool value) { Set(8, value); }
    void SetAttribute9(int value) { Set(9, value); }
    void SetAttribute10(int value) { Set(10, value); }
    void SetAttribute11(int value) { Set(11, value); }
    void SetAttribute12(int value) { Set(12, value); }
    void SetAttribute13(int value) { Set(13, value); }
    void SetAttribute14(int value) { Set(14, value); }
    void SetAttribute15(bool value) { Set(15, value); }
    void SetAttribute16(bool value) { Set(16, value); }
    void SetAttribute17(bool value) { Set(17, value); }

    // Whether the number is a known attribute holding an int rather than a bool.
    static bool IsIntAttribute(int32_t number)
    {
        return number >= kFirstIntAttribute && number <= kLastIntAttribute;
    }
    static bool IsKnownAttribute(int32_t number)
    {
        return number >= kFirstAttribute && number <= kLastAttribute;
    }

    // True, with the value, when the attribute is present with that type.
    bool GetBoolAttribute(int32_t number, bool& value) const;
    bool GetIntAttribute(int32_t number, int& value) const;
    bool HasAttribute(int32_t number) const { return m_attributes.count(number) != 0; }

    const AttributeMap& GetAttributes() const { return m_attributes; }

private:
    template <class T> void Set(int32_t number, const T& value)
    {
        m_attributes[number] = misc::qvAutoPointer<misc::qvAnyType>(new misc::qvTAnyType<T>(value));
    }

    AttributeMap m_attributes;
};

// Reads an attribute block (a record count, then per record its number,
// payload size and payload) into the attributes. Records that are unknown,
// out of ascending order or repeated are skipped by their payload size, so
// the stream stays in step; a known record whose payload is too short for
// its value sets nothing. A longer payload size is not compared with the
// value's bytes (a compact value may stand under a full-width size).
void ReadAttributeBlock(misc::qvBIBasicTypes& reader, bool compact, qvTPAttributes& attributes);

} // namespace cadcam
