#pragma once

#include <typeinfo>

namespace misc
{

// A typed value whose holder class is asked for before the value is read.
class qvAnyType
{
public:
    virtual ~qvAnyType() = default;
    virtual const std::type_info& GetType() const = 0;
};

template <class T> class qvTAnyType : public qvAnyType
{
public:
    explicit qvTAnyType(const T& value) : m_value(value) {}

    const std::type_info& GetType() const override { return typeid(qvTAnyType<T>); }
    const T& GetValue() const { return m_value; }

private:
    T m_value;
};

} // namespace misc
