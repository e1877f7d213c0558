// What the facade hands its view to draw.
#include "outside/veskan/core/qvVeskanFacade.h"

#include <algorithm>
#include <cmath>

#include "foundation/misc/qvException.h"
#include "foundation/tools/qvEnrichedPostedTP.h"
#include "outside/veskan/core/qvVeskanCoreTolerances.h"
#include "outside/veskan/core/qvVeskanOperationStore.h"
#include "outside/veskan/core/qvVeskanViewService.h"
#include "outside/veskan/model/qvVeskanMachineKinematics.h"

namespace
{

bool IsFinite(const cadcam::qvTPoint3d<double>& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

cadcam::qvTPoint3d<float> ToFloat(const cadcam::qvTPoint3d<double>& p)
{
    return cadcam::qvTPoint3d<float>(static_cast<float>(p.x), static_cast<float>(p.y),
                                     static_cast<float>(p.z));
}

} // namespace

void qvVeskanFacade::UpdateViewMachine()
{
    qvVeskanViewScene scene = m_view->GetScene();
    scene.m_hasMachineBox = IsMachineLoaded();
    scene.m_machineMin = cadcam::qvTPoint3d<float>();
    scene.m_machineMax = cadcam::qvTPoint3d<float>();
    int side = 0;
    for (const qvVeskanAxis& axis : m_machineAxes)
        if (axis.GetAxisType() == qvVeskanAxis::Linear && side < 3)
        {
            scene.m_machineMin[side] = static_cast<float>(axis.GetMinValue());
            scene.m_machineMax[side] = static_cast<float>(axis.GetMaxValue());
            ++side;
        }
    m_view->SetScene(scene);
}

void qvVeskanFacade::UpdateViewToolpath()
{
    typedef qvVeskanViewScene::Points Points;
    std::shared_ptr<Points> points = std::make_shared<Points>();
    const auto& operations = m_operations.GetStore()->GetOperations();
    try
    {
        points->reserve(m_operations.GetNumberOfMoves());
        std::vector<double> values;
        std::vector<double> machine;
        for (size_t o = 0; o < operations.size(); ++o)
        {
            if (operations[o].m_moves.empty())
                continue;
            // Per operation, not per move: a path may have a million moves.
            const std::vector<size_t> sources = AxisSources(o);
            const double length = ToolLength(o);
            for (const cadcam::qvEnrichedPostedMove* move : operations[o].m_moves)
            {
                values.resize(move->GetAxisCount());
                for (size_t i = 0; i < values.size(); ++i)
                    values[i] = move->GetAxisValue(i);
                veskan::qvToolPose pose;
                if (m_kinematics)
                {
                    MachineValuesFrom(sources, values.data(), values.size(), machine);
                    pose = ToolPoseFrom(machine.data(), machine.size(), length);
                }
                else
                    pose = ToolPoseFrom(values.data(), values.size(), length);
                // A move without a value has no place to draw.
                if (IsFinite(pose.m_tip))
                    points->push_back(ToFloat(pose.m_tip));
            }
        }
    }
    catch (const misc::qvException&)
    {
        // Kinematics the stand-in lacks: the moves play, the path is not drawn.
        points->clear();
    }
    qvVeskanViewScene scene = m_view->GetScene();
    scene.m_toolpath = points->empty() ? nullptr : points;
    m_view->SetScene(scene);
}

void qvVeskanFacade::UpdateViewTool()
{
    qvVeskanViewScene scene = m_view->GetScene();
    scene.m_hasTool = false;
    const auto& operations = m_operations.GetStore()->GetOperations();
    const size_t o = m_position.m_operation;
    if (!IsMoveListEmpty() && o < operations.size() && !operations[o].m_tools.empty())
    {
        try
        {
            // The operation's first tool is the one that cuts.
            double diameter = operations[o].m_tools.front().GetDiameter();
            const auto& tool = operations[o].m_operation.GetTools().front().GetTool();
            double length = tool.IsNull() ? 0.0 : tool->GetShoulderLength();
            if (!(length > 0.0))
                length = diameter;
            // The machine works in millimetres.
            if (m_kinematics && m_toolPathUnits == kInch)
            {
                diameter *= veskan::kMillimetresPerInch;
                length *= veskan::kMillimetresPerInch;
            }
            const veskan::qvToolPose pose = CurrentToolPose();
            if (diameter > 0.0 && IsFinite(pose.m_tip) && IsFinite(pose.m_axis))
            {
                scene.m_hasTool = true;
                scene.m_toolTip = ToFloat(pose.m_tip);
                scene.m_toolAxis = ToFloat(pose.m_axis);
                scene.m_toolDiameter = static_cast<float>(diameter);
                scene.m_toolLength = static_cast<float>(length);
            }
        }
        catch (const misc::qvException&)
        {
            scene.m_hasTool = false;
        }
    }
    m_view->SetScene(scene);
}
