#pragma once

// The verifier's readers size what they allocate by the machine: a small one
// while an input is read, so that a grid a large machine could hold is
// refused as it would be on a small one, not reported as a fault.

#include "platform/qvMemoryStatus.h"
#include "verifier/util/qvvMemoryStatus.h"

#include <cstdint>

namespace qvfuzz
{

class SmallMachine
{
public:
    SmallMachine()
        : m_previous(Verifier::SetMemoryStatusSource(
              []
              {
                  platform::MemoryStatus status;
                  status.m_totalPhys = uint64_t(256) << 20;
                  status.m_availPhys = uint64_t(256) << 20;
                  return status;
              }))
    {
    }
    ~SmallMachine() { Verifier::SetMemoryStatusSource(m_previous); }
    SmallMachine(const SmallMachine&) = delete;
    SmallMachine& operator=(const SmallMachine&) = delete;

private:
    Verifier::qvvMemoryStatusSource m_previous;
};

} // namespace qvfuzz
