#pragma once

#include "foundation/tools/qvToolVisitor.h"
#include "verifier/simulation/qvvMoveSimulation.h"

namespace Verifier
{

// Chooses the simulation that fits the foundation tool of one move and fills
// the move's result with it. Lives for one SimulateMove call.
class ToolDispatcher : public cadcam::qvToolBranchVisitor
{
public:
    ToolDispatcher(qvvToolMove& move, const qvvTool& tool, const MoveSimulationContext& context,
                   const FieldInterleaving& interleaving, ElementSimulationScratch& scratch,
                   MoveCuttingResult& result);
    ~ToolDispatcher() override = default;
    ToolDispatcher(const ToolDispatcher&) = delete;
    ToolDispatcher& operator=(const ToolDispatcher&) = delete;

    void Visit(const cadcam::qvWireTool& tool) override;
    void Visit(const cadcam::qvLatheTool& tool) override;
    void Visit(const cadcam::qvRevolvedTool& tool) override;
    void Visit(const cadcam::qvTool& tool) override;

    // The options of this move with the given caps flag.
    MoveSimulationOptions MakeOptions(int32_t caps) const;

private:
    qvvToolMove& m_move;
    const qvvTool& m_tool;
    const MoveSimulationContext& m_context;
    const FieldInterleaving& m_interleaving;
    ElementSimulationScratch& m_scratch;
    MoveCuttingResult& m_result;
};

} // namespace Verifier
