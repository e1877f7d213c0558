#pragma once

#include <list>

namespace misc
{

template <class T> class qvValueValidatorVisitor;

// Restricts an axis to discrete values; continuous axes carry none.
template <class T> class qvValueValidator
{
public:
    // Validators are shared and released through this base.
    virtual ~qvValueValidator() = default;

    virtual bool IsValid(const T& value) const = 0;
    virtual void Accept(qvValueValidatorVisitor<T>& visitor) const = 0;
};

// The values minimum + k * step up to the maximum.
template <class T> class qvSteppingBasedDiscreteValueValidator : public qvValueValidator<T>
{
public:
    // The arguments are taken as given: neither their order nor the sign of
    // the step is checked.
    qvSteppingBasedDiscreteValueValidator(const T& minimum, const T& maximum, const T& step);

    bool IsValid(const T& value) const override;
    void Accept(qvValueValidatorVisitor<T>& visitor) const override;

    const T& GetStep() const { return m_step; }

private:
    T m_minimum;
    T m_maximum;
    T m_step;
};

// The values of a list, in the order given; an empty list allows every value.
template <class T> class qvListBasedDiscreteValueValidator : public qvValueValidator<T>
{
public:
    qvListBasedDiscreteValueValidator() = default;
    qvListBasedDiscreteValueValidator(const qvListBasedDiscreteValueValidator&) = default;

    void AddValue(const T& value) { m_values.push_back(value); }
    const std::list<T>& GetValues() const { return m_values; }

    bool IsValid(const T& value) const override;
    void Accept(qvValueValidatorVisitor<T>& visitor) const override;

private:
    std::list<T> m_values;
};

template <class T> class qvValueValidatorVisitor
{
public:
    virtual ~qvValueValidatorVisitor() = default;

    virtual void Visit(const qvSteppingBasedDiscreteValueValidator<T>& validator) = 0;
    virtual void Visit(const qvListBasedDiscreteValueValidator<T>& validator) = 0;
    // For kinds that the visitor does not know.
    virtual void Visit(const qvValueValidator<T>& validator) = 0;
};

extern template class qvSteppingBasedDiscreteValueValidator<double>;
extern template class qvListBasedDiscreteValueValidator<double>;

} // namespace misc
