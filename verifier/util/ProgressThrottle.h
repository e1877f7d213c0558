#pragma once

#include <cstdint>

class qvVeskanVerifierProgressHandler;

namespace Verifier
{

// Reports progress to the host's handler, in adaptive mode only every
// interval-th step; the interval follows how busy the handler says it is.
class ProgressThrottle
{
public:
    ProgressThrottle() = default;

    // Hands the number of planned reports to the handler's range and 0 to
    // its position; nothing without a handler.
    void Start(qvVeskanVerifierProgressHandler* handler, uint32_t plannedReports, bool adaptive);
    // Whether it reported; false without a handler.
    bool Step();

private:
    uint32_t m_counter = 0;
    uint32_t m_interval = 1;
    bool m_adaptive = false;
    qvVeskanVerifierProgressHandler* m_handler = nullptr;
};

} // namespace Verifier
