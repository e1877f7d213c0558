/*
 * Passes progress steps on to the host's handler, either one by one or, in adaptive mode, gathered
 * into batches. Start must come first, since without a handler Step does nothing, and each
 * report's answer sets the size of the next batch.
 */
#include "verifier/util/ProgressThrottle.h"

#include "verifier/api/qvVeskanVerifierProgressHandler.h"

namespace Verifier
{
namespace
{

// The handler's answers: below the first it has time to spare, from the
// last on it is overloaded.
const uint32_t kIdleAnswer = 500;
const uint32_t kEasyAnswer = 1000;
const uint32_t kBusyAnswer = 1500;

} // namespace

void ProgressThrottle::Start(qvVeskanVerifierProgressHandler* handler, uint32_t plannedReports,
                             bool adaptive)
{
    m_handler = handler;
    m_adaptive = adaptive;
    m_counter = 0;
    m_interval = 1;
    if (m_handler == nullptr)
        return;
    m_handler->SetRange(plannedReports);
    m_handler->SetPosition(0);
}

bool ProgressThrottle::Step()
{
    if (m_handler == nullptr)
        return false;
    ++m_counter;
    if (!m_adaptive)
    {
        m_handler->Advance(m_counter);
        m_counter = 0;
        return true;
    }
    if (m_counter % m_interval != 0)
        return false;
    const uint32_t answer = m_handler->Advance(m_counter);
    m_counter = 0;
    // With an interval of 4, an answer of 300 gives 8, 700 gives 5, 1200 gives 3 and 1600 gives 2.
    if (answer < kIdleAnswer)
        m_interval *= 2;
    else if (answer < kEasyAnswer)
        m_interval += 1;
    else if (m_interval > 1)
        m_interval = answer < kBusyAnswer ? m_interval - 1 : m_interval / 2;
    return true;
}

} // namespace Verifier
