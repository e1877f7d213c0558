#pragma once

#include <string>
#include <variant>

// A cell's value as the kit's grid keeps it: nothing, a whole number, a real
// number, a text or a Boolean, with the kit's conversions between them.
class qvBcgGridValue
{
public:
    enum Kind
    {
        Empty,
        Integer,
        Real,
        Text,
        Boolean
    };

    qvBcgGridValue() = default;
    explicit qvBcgGridValue(int value) : m_value(value) {}
    explicit qvBcgGridValue(double value) : m_value(value) {}
    explicit qvBcgGridValue(const std::string& value) : m_value(value) {}
    // Else a literal would take the Boolean form.
    explicit qvBcgGridValue(const char* value) : m_value(std::string(value)) {}
    explicit qvBcgGridValue(bool value) : m_value(value) {}

    Kind GetKind() const { return static_cast<Kind>(m_value.index()); }

    // False, the output unchanged, when the value has no form of that kind:
    // a text that is no number, a real number outside the int range.
    bool ToInt(int& value) const;
    bool ToDouble(double& value) const;
    std::string ToText() const;

    // A typed text as a value of this kind; false when it is none.
    bool FromText(const std::string& text, qvBcgGridValue& result) const;

    // A number typed or shown, read as the GUI reads numbers; false, the
    // value unchanged, when the text is none.
    static bool ReadNumber(const std::string& text, int& value);
    static bool ReadNumber(const std::string& text, double& value);

private:
    template <class T> bool ToNumber(T& value) const;

    std::variant<std::monostate, int, double, std::string, bool> m_value;
};

// The kit's grid cell: a value and whether the user may edit it.
class qvBcgGridItem
{
public:
    explicit qvBcgGridItem(const qvBcgGridValue& value = qvBcgGridValue());
    virtual ~qvBcgGridItem() = default;
    qvBcgGridItem(const qvBcgGridItem&) = delete;
    qvBcgGridItem& operator=(const qvBcgGridItem&) = delete;

    const qvBcgGridValue& GetValue() const { return m_value; }
    void SetValue(const qvBcgGridValue& value) { m_value = value; }
    // The text the cell shows and its editor starts with.
    std::string GetText() const { return m_value.ToText(); }

    bool IsAllowEdit() const { return m_allowEdit; }
    // A Boolean is toggled, never typed: it cannot be made editable.
    void AllowEdit(bool allow);

private:
    qvBcgGridValue m_value;
    bool m_allowEdit;
};
