#pragma once

// Lowers the process's address-space limit to what it uses now plus a
// margin, so that an allocation sized by a value read from a file fails
// instead of passing unseen. Restored when the cap goes out of scope.

#include <sys/resource.h>

#include <fstream>
#include <string>

namespace qvtest
{

class AddressSpaceCap
{
public:
    explicit AddressSpaceCap(rlim_t margin)
    {
        getrlimit(RLIMIT_AS, &m_old);
        std::ifstream status("/proc/self/status");
        std::string word;
        rlim_t kilobytes = 0;
        while (status >> word)
            if (word == "VmSize:")
            {
                status >> kilobytes;
                break;
            }
        rlimit capped = m_old;
        const rlim_t cap = kilobytes * 1024 + margin;
        if (m_old.rlim_max == RLIM_INFINITY || cap < m_old.rlim_max)
            capped.rlim_cur = cap;
        m_set = kilobytes != 0 && setrlimit(RLIMIT_AS, &capped) == 0;
    }
    ~AddressSpaceCap() { setrlimit(RLIMIT_AS, &m_old); }
    AddressSpaceCap(const AddressSpaceCap&) = delete;
    AddressSpaceCap& operator=(const AddressSpaceCap&) = delete;
    bool IsSet() const { return m_set; }

private:
    rlimit m_old{};
    bool m_set = false;
};

} // namespace qvtest
