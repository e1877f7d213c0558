/*
 * Keeps a gradient as plain values, a kind and two colours, and compares them. A default object is
 * horizontal and starts at 1.0 and ends at 0.0 in each colour argument.
 */
#pragma once

#include "foundation/misc/qvColor.h"

namespace mmedia
{

// A two-colour gradient of one of four kinds.
class qvColorGradient
{
public:
    enum Kind
    {
        Horizontal = 1,
        Vertical = 2,
        DiagonalFalling = 3,
        DiagonalAscending = 4
    };

    qvColorGradient() = default;
    // The kind is an int and is stored as given, here and in SetKind; a value outside 1 to 4 is
    // not turned into one of the enumerators.
    qvColorGradient(int kind, const qvColor& start, const qvColor& end)
        : m_kind(kind), m_start(start), m_end(end)
    {
    }

    int GetKind() const { return m_kind; }
    void SetKind(int kind) { m_kind = kind; }
    const qvColor& GetStartColor() const { return m_start; }
    const qvColor& GetEndColor() const { return m_end; }
    void SetStartColor(const qvColor& color) { m_start = color; }
    void SetEndColor(const qvColor& color) { m_end = color; }

    bool operator==(const qvColorGradient& other) const
    {
        return m_kind == other.m_kind && m_start == other.m_start && m_end == other.m_end;
    }
    bool operator!=(const qvColorGradient& other) const { return !(*this == other); }

private:
    int m_kind = Horizontal;
    qvColor m_start = qvColor(1.0f, 1.0f, 1.0f);
    qvColor m_end = qvColor(0.0f, 0.0f, 0.0f);
};

} // namespace mmedia
