#pragma once

namespace post
{

// Which axis left its limits on which side, and the most extreme value seen
// there, so that a caller can report it after a post error.
class qvPostLimitType
{
public:
    enum Limit
    {
        X_MIN,
        X_MAX,
        Y_MIN,
        Y_MAX,
        Z_MIN,
        Z_MAX,
        FIRST_ROTARY_MIN,
        FIRST_ROTARY_MAX,
        SECOND_ROTARY_MIN,
        SECOND_ROTARY_MAX,
        LIMIT_COUNT
    };

    struct Entry
    {
        double m_value;
        bool m_reached;
    };

    // Minimum entries start at 1e308 and maximum entries at -1e308, so that
    // the first offending value always replaces them.
    qvPostLimitType();

    Entry& operator[](Limit limit) { return m_entries[limit]; }
    const Entry& operator[](Limit limit) const { return m_entries[limit]; }

    static bool IsMinimum(Limit limit) { return limit % 2 == 0; }

private:
    Entry m_entries[LIMIT_COUNT];
};

} // namespace post
