#pragma once

// A re-entry guard: sets a flag for the life of the object and gives it back
// its earlier value however the scope ends.
class qvVeskGuiFlagScope
{
public:
    explicit qvVeskGuiFlagScope(bool& flag) : m_flag(flag), m_previous(flag) { m_flag = true; }
    ~qvVeskGuiFlagScope() { m_flag = m_previous; }
    qvVeskGuiFlagScope(const qvVeskGuiFlagScope&) = delete;
    qvVeskGuiFlagScope& operator=(const qvVeskGuiFlagScope&) = delete;

private:
    bool& m_flag;
    bool m_previous;
};
