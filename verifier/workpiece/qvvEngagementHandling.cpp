#include "verifier/workpiece/qvvEngagementHandling.h"

#include <cmath>

namespace Verifier
{

qvvEngagementHandling::qvvEngagementHandling()
    : m_active(false), m_tolerance(0.0f), m_removedVolume(0.0f)
{
    for (qvVeskanVerifier::FieldCoordinateScaling& scaling : m_scalings)
        scaling.m_step = 1.0f;
}

float qvvEngagementHandling::ComputeRemovedVolume()
{
    // The two grid axes of each view's nails: z nails lie over x and y, y
    // nails over z and x, x nails over y and z.
    const float areas[VIEW_COUNT] = {
        m_scalings[AXIS_X].m_step * m_scalings[AXIS_Y].m_step,
        m_scalings[AXIS_Z].m_step * m_scalings[AXIS_X].m_step,
        m_scalings[AXIS_Y].m_step * m_scalings[AXIS_Z].m_step,
    };
    double sum = 0.0;
    int views = 0;
    for (int view = 0; view < VIEW_COUNT; ++view)
    {
        if (m_results[view].empty())
            continue;
        double length = 0.0;
        for (const qvvCuttingResultRecord& record : m_results[view])
            length += std::fabs(double(record.m_secondHeight) - double(record.m_firstHeight));
        sum += length * areas[view];
        ++views;
    }
    m_removedVolume = views == 0 ? 0.0f : static_cast<float>(sum / views);
    return m_removedVolume;
}

void qvvEngagementHandling::ReleaseResults()
{
    for (ResultList& results : m_results)
        ResultList().swap(results);
}

} // namespace Verifier
