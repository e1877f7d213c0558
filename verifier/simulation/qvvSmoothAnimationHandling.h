#pragma once

#include <cstdint>

namespace Verifier
{

class qvvWorkpiece;

// Counts the cuts between two drawn frames and says whether every cut is to
// be shown as it happens (few cuts a frame) or their effects may pile up.
class qvvSmoothAnimationHandling
{
public:
    qvvSmoothAnimationHandling() { Reset(); }

    void Reset();
    // The number of tools the host set at once.
    void SetToolCount(uint32_t count) { m_toolCount = count; }
    void CountCut() { ++m_cutCounter; }
    // At a drawn frame: the cuts per tool of the frame, or 0 (and no change)
    // when nothing was cut.
    int32_t EndFrame();
    // Flushes the workpiece's buffered intersections whenever the answer
    // changes (and before the first one).
    bool IsSmoothAnimation(qvvWorkpiece& workpiece);

    uint32_t GetToolCount() const { return m_toolCount; }
    int32_t GetCutCounter() const { return m_cutCounter; }
    int32_t GetCutsPerFrame() const { return m_cutsPerFrame; }

private:
    uint32_t m_toolCount;
    int32_t m_cutCounter;
    int32_t m_cutsPerFrame;
    bool m_decided;
    bool m_lastAnswer;
};

} // namespace Verifier
