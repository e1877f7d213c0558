/*
 * Answers the vertex colouring's questions about moves from the simulation list. Positions and the
 * move count are forwarded to the list; the per-move getters fetch their move through Move, which
 * throws when the list returns none for the index.
 */
#include "verifier/engine/qvvSimulationListColoring.h"

#include "foundation/misc/qvException.h"
#include "verifier/util/qvvTool.h"
#include "verifier/util/qvvToolTrace.h"

namespace Verifier
{

const qvvToolMove& qvvSimulationListColoring::Move(uint32_t move) const
{
    const qvvToolMove* found = m_list.GetMove(move);
    if (found == nullptr)
        misc::ThrowNullPointerAccess();
    return *found;
}

bool qvvSimulationListColoring::IsValidMovePosition(float position) const
{
    return m_list.IsValidMovePosition(position);
}

uint32_t qvvSimulationListColoring::GetMoveIndex(float position) const
{
    return m_list.GetMoveIndex(position);
}

uint32_t qvvSimulationListColoring::GetMoveCount() const
{
    return static_cast<uint32_t>(m_list.GetMoveCount());
}

int32_t qvvSimulationListColoring::GetMoveKind(uint32_t move) const
{
    return Move(move).GetCutState();
}

int32_t qvvSimulationListColoring::GetMoveOperationId(uint32_t move) const
{
    return static_cast<int32_t>(Move(move).GetParameters().m_operation);
}

int32_t qvvSimulationListColoring::GetMoveToolId(uint32_t move) const
{
    return m_list.GetTool(Move(move))->GetToolId();
}

void qvvSimulationListColoring::GetMoveTrace(uint32_t move,
                                             cadcam::qvTPoint3d<float>& startPosition,
                                             cadcam::qvTPoint3d<float>& endPosition,
                                             cadcam::qvTPoint3d<float>& startAxis,
                                             cadcam::qvTPoint3d<float>& endAxis) const
{
    // A missing trace throws before the first assignment, so the four outputs are written together
    // or not at all.
    const qvvToolTrace* trace = Move(move).GetTrace();
    if (trace == nullptr)
        misc::ThrowNullPointerAccess();
    const MATH::Frame<float> start = trace->GetStartFrame();
    const MATH::Frame<float> end = trace->GetEndFrame();
    // The tool axis is +z in the frame's own system; an identity orientation leaves it at (0, 0,
    // 1).
    const cadcam::qvTPoint3d<float> axis(0.0f, 0.0f, 1.0f);
    startPosition = start.m_position;
    endPosition = end.m_position;
    startAxis = start.m_orientation.Rotate(axis);
    endAxis = end.m_orientation.Rotate(axis);
}

bool qvvSimulationListColoring::GetMoveHelixCentre(uint32_t move,
                                                   cadcam::qvTPoint3d<float>& centre) const
{
    // An absent trace and a trace of another type both give a null helix: the answer is then false
    // and centre keeps its value. An index without a move still throws in Move.
    const auto* helix = dynamic_cast<const qvvHelixToolTrace*>(Move(move).GetTrace());
    if (helix == nullptr)
        return false;
    centre = helix->GetCentre();
    return true;
}

} // namespace Verifier
