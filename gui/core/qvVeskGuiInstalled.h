#pragma once

// The one implementation of an interface that the windows install when the
// library loads; null until then.
template <class Interface> class qvVeskGuiInstalled
{
public:
    static Interface* Get() { return s_installed; }
    // Answers the one installed before.
    static Interface* Set(Interface* installed)
    {
        Interface* previous = s_installed;
        s_installed = installed;
        return previous;
    }

private:
    static inline Interface* s_installed = nullptr;
};
