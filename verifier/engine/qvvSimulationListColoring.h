#pragma once

#include "verifier/simulation/qvvToolMoveSimulationList.h"
#include "verifier/workpiece/qvvVertexDataVisualizer.h"

namespace Verifier
{

// The engine's simulation list as the vertex colouring reads it. The list is
// not owned and must outlive the adapter.
class qvvSimulationListColoring : public qvvColoringMoveList
{
public:
    explicit qvvSimulationListColoring(qvvToolMoveSimulationList& list) : m_list(list) {}

    bool IsValidMovePosition(float position) const override;
    uint32_t GetMoveIndex(float position) const override;
    uint32_t GetMoveCount() const override;
    // The move's cut state (1 collided).
    int32_t GetMoveKind(uint32_t move) const override;
    int32_t GetMoveOperationId(uint32_t move) const override;
    int32_t GetMoveToolId(uint32_t move) const override;
    void GetMoveTrace(uint32_t move, cadcam::qvTPoint3d<float>& startPosition,
                      cadcam::qvTPoint3d<float>& endPosition, cadcam::qvTPoint3d<float>& startAxis,
                      cadcam::qvTPoint3d<float>& endAxis) const override;
    bool GetMoveHelixCentre(uint32_t move, cadcam::qvTPoint3d<float>& centre) const override;

private:
    const qvvToolMove& Move(uint32_t move) const;

    qvvToolMoveSimulationList& m_list;
};

} // namespace Verifier
