#pragma once

// Sets a flag for the life of the object and puts back what it was, so that
// scopes may nest (re-entry guards, locks held while a modal loop runs).
class qvVeskFlagScope
{
public:
    explicit qvVeskFlagScope(bool& flag) : m_flag(flag), m_previous(flag) { m_flag = true; }
    ~qvVeskFlagScope() { m_flag = m_previous; }
    qvVeskFlagScope(const qvVeskFlagScope&) = delete;
    qvVeskFlagScope& operator=(const qvVeskFlagScope&) = delete;

private:
    bool& m_flag;
    bool m_previous;
};
