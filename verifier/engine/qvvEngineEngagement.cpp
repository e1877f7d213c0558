// Engagement tracking of the engine: the interface operations over the
// engine's tracker.
#include "foundation/misc/qvException.h"
#include "verifier/engine/qvvBinRecorder.h"
#include "verifier/engine/qvvEngine.h"

namespace Verifier
{

void qvvEngine::StartEngagmentTracking(float sliceThickness)
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordStartEngagmentTracking(sliceThickness);
    m_engagementHandling.StartTracking(*this, sliceThickness);
}

float qvvEngine::GetEngagementTrackingValue()
{
    return m_engagementHandling.GetSliceThickness();
}

void qvvEngine::GetEngagementAngles(float& volume, EngagementAngles& heightAngles,
                                    EngagementAngles& radiusAngles)
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordGetEngagementAngles();
    volume = m_engagementHandling.GetRemovedVolume();
    qvvEngagementHandling::GetContactRanges(m_engagementHandling.GetHeightAngles(), heightAngles);
    qvvEngagementHandling::GetContactRanges(m_engagementHandling.GetRadiusAngles(), radiusAngles);
}

void qvvEngine::StopEngagmentTracking()
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordStopEngagmentTracking();
    m_engagementHandling.StopTracking(*this);
}

void qvvEngine::ResetEngagementTracking()
{
    if (!m_workpiece.IsNull())
    {
        m_engagementHandling.StopTracking(*this);
        return;
    }
    // The tracker is inactive and its lists are empty before the detach
    // fails for want of a stock.
    try
    {
        m_engagementHandling.StopTracking(*this);
    }
    catch (const misc::qvException&)
    {
    }
}

} // namespace Verifier
