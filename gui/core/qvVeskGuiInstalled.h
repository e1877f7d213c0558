#pragma once

#include "foundation/misc/qvException.h"

// The one implementation of an interface that the windows install when the
// library loads; null until then.
template <class Interface> class qvVeskGuiInstalled
{
public:
    static Interface* Get() { return s_installed; }
    // Throws misc::qvException 0 "Accessing QV_NULL pointer" while there is none.
    static Interface& Require()
    {
        if (s_installed == nullptr)
            throw misc::qvException(0, "Accessing QV_NULL pointer", nullptr);
        return *s_installed;
    }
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
