/*
 * Decides whether cuts are shown one by one, from two debug switches or else from the number of
 * cuts per tool. CountCut raises a running counter, EndFrame turns it into a per-tool figure and
 * clears it, and IsSmoothAnimation compares both with the configured maximum. The last answer is
 * kept so that the workpiece is flushed only when the answer is new or different.
 */
#include "verifier/simulation/qvvSmoothAnimationHandling.h"

#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/workpiece/qvvWorkpiece.h"

#include <memory>
#include <string>

namespace Verifier
{

void qvvSmoothAnimationHandling::Reset()
{
    m_toolCount = 1;
    m_cutCounter = 0;
    m_cutsPerFrame = 0;
    m_decided = false;
    m_lastAnswer = false;
}

int32_t qvvSmoothAnimationHandling::EndFrame()
{
    if (m_cutCounter == 0)
        return 0;
    // A tool count of zero leaves the cuts undivided. Otherwise the quotient is rounded down: 7
    // cuts with 2 tools give 3.
    m_cutsPerFrame = m_toolCount == 0
                         ? m_cutCounter
                         : static_cast<int32_t>(static_cast<uint32_t>(m_cutCounter) / m_toolCount);
    m_cutCounter = 0;
    return m_cutsPerFrame;
}

bool qvvSmoothAnimationHandling::IsSmoothAnimation(qvvWorkpiece& workpiece)
{
    const std::shared_ptr<const qvvEngineDebug> settings = qvvEngineDebug::GetInstance();
    bool answer = true;
    if (settings->SmoothAnimation)
        answer = true;
    else if (settings->Discrete5x)
        answer = false;
    else if (m_toolCount != 0)
    {
        // The running frame counts as well as the last one with cuts. With 2 tools and a maximum
        // of 3, the 8th cut gives 4 and turns the answer false before the frame ends.
        const int64_t maxCuts = settings->SmoothAnimationMaxCuts;
        const int64_t perTool = static_cast<int64_t>(m_cutCounter) / m_toolCount;
        answer = maxCuts >= perTool && maxCuts >= m_cutsPerFrame;
    }
    if (!m_decided || answer != m_lastAnswer)
    {
        // Buffered results would otherwise show late, or twice.
        workpiece.FlushAllIntersectionStructures();
        qvvDebugLog("qvvSmoothAnimationHandling", 59,
                    std::string("SmoothAnimation is ") + (answer ? "1" : "0"));
    }
    m_lastAnswer = answer;
    m_decided = true;
    return answer;
}

} // namespace Verifier
