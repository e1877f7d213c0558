#pragma once

#include "verifier/simulation/qvvMoveCuttingResult.h"
#include "verifier/simulation/qvvMoveSimulation.h"
#include "verifier/util/qvvFieldInterleaving.h"

#include <cstdint>
#include <vector>

namespace Verifier
{

class qvvTool;
class qvvToolMove;
class qvvWorkpiece;

// What the dispatcher hands to the simulation of one lathe-tool move.
struct qvvLatheCallRecord
{
    qvvToolMove* m_move = nullptr;
    const qvvTool* m_tool = nullptr;
    // The cutting edge and holder entries of CollectLatheElements.
    const std::vector<ToolElementEntry>* m_elements = nullptr;
    int32_t m_turningRotaryAxis = 0;
    int32_t* m_turningSpindleMode = nullptr;
    FieldInterleaving m_interleaving;
    qvvWorkpiece* m_workpiece = nullptr;
    float m_collisionTolerance = 0.0f;
    float m_rapidTolerance = 0.0f;
    float m_rapidAccelerationTolerance = 0.0f;
    bool m_markCollidingElementsOnly = false;
    bool m_smoothAnimation = false;
    ElementSimulationScratch* m_scratch = nullptr;
};

// One move of a lathe tool on an extended field: ordinary moves go through
// the turning intersectors, helical thread cuts through the polygon
// intersectors of the three views.
class qvvLatheToolSimulation
{
public:
    static MoveCuttingResult SimulateOneMove(const qvvLatheCallRecord& record);
};

} // namespace Verifier
