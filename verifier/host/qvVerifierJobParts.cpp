/*
 * Prepares what a host hands to the verifier: a metric tool, its pose and, for a path without
 * stock, a box. The box grows by feed moves and tool radii in any order, because the radius is
 * kept apart and added only when the box is read.
 */
#include "verifier/host/qvVerifierJobParts.h"

#include "foundation/opbuilder/qvEnrichedTool.h"
#include "foundation/opbuilder/qvToolCloner.h"
#include "foundation/tools/qvRevolvedTool.h"

#include <algorithm>

const cadcam::qvEnrichedTool* FindCuttingTool(const std::vector<cadcam::qvEnrichedTool>& tools)
{
    for (const cadcam::qvEnrichedTool& tool : tools)
        if (!tool.GetTool().IsNull())
            return &tool;
    return nullptr;
}

cadcam::qvConstToolPtr MakeVerifierTool(const misc::qvAutoPointer<cadcam::qvTool>& tool)
{
    // A null tool comes back as null, and a metric one is shared, not copied.
    if (tool.IsNull() || tool->GetUnits() == measures::qvUnitsFactory::METRIC)
        return cadcam::qvConstToolPtr(tool);
    misc::qvAutoPointer<cadcam::qvTool> copy;
    // The cloner writes its result through the pointer to copy, so the units are changed on the
    // copy alone.
    cadcam::qvToolCloner cloner(&copy);
    tool->AcceptVisitor(cloner);
    copy->SetUnits(measures::qvUnitsFactory::METRIC);
    return cadcam::qvConstToolPtr(copy);
}

double GetVerifierToolRadius(const cadcam::qvTool& tool)
{
    const auto* revolved = dynamic_cast<const cadcam::qvRevolvedTool*>(&tool);
    return revolved != nullptr ? 0.5 * revolved->GetDiameter() : 0.0;
}

MATH::Frame<float> VerifierToolFrame(const cadcam::qvTPoint3d<float>& tip,
                                     const cadcam::qvTPoint3d<float>& axis)
{
    return MATH::Frame<float>(tip, MATH::Quaternion<float>::FromDirection(axis, 0.0f));
}

void qvFeedMoveStockBox::AddFeedMove(const cadcam::qvTPoint3d<float>& from,
                                     const cadcam::qvTPoint3d<float>& to)
{
    Include(from);
    Include(to);
}

void qvFeedMoveStockBox::AddToolRadius(double radius)
{
    m_radius = std::max(m_radius, radius);
}

std::array<float, 6> qvFeedMoveStockBox::GetBox() const
{
    // Tips (0, 0, 0) and (10, 0, -2) with radius 5 give -5, -5, -7 to 15, 5, 3.
    const float widen = static_cast<float>(m_radius);
    return {m_min[0] - widen, m_min[1] - widen, m_min[2] - widen,
            m_max[0] + widen, m_max[1] + widen, m_max[2] + widen};
}

bool qvFeedMoveStockBox::SpansVolume(const std::array<float, 6>& box)
{
    // Without a feed move the minimum stays at 1e30 above the maximum, so that box is refused like
    // a flat one.
    for (int k = 0; k < 3; ++k)
        if (!(box[k] < box[k + 3]))
            return false;
    return true;
}

void qvFeedMoveStockBox::Include(const cadcam::qvTPoint3d<float>& point)
{
    const float c[3] = {point.x, point.y, point.z};
    for (int k = 0; k < 3; ++k)
    {
        m_min[k] = std::min(m_min[k], c[k]);
        m_max[k] = std::max(m_max[k], c[k]);
    }
}
