#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "foundation/tools/qvMoveMeasure.h"

#include "outside/veskan/core/qvVeskanOperationCollection.h"
#include "outside/veskan/model/qvVeskanCADCAMInputOperation.h"

namespace opCollection
{

// One loaded operation with what its iterators read.
struct qvVeskanStoredOperation
{
    qvVeskanCADCAMInputOperation m_operation;
    std::vector<qvVeskanTool> m_tools;
    // The posted moves stay where they are: the operation shares its path.
    std::vector<const cadcam::qvEnrichedPostedMove*> m_moves;
    std::vector<uint32_t> m_additionalInfo;
    // The start time of each move and the end of the last.
    std::vector<double> m_times;
    // Each move's time and travel, and their sum.
    std::vector<cadcam::qvMoveMeasure> m_measures;
    cadcam::qvMoveMeasure m_sum;
    // The block number of the first move.
    unsigned m_firstNci = 0;
    // Block numbers of the moves when they do not count on from m_firstNci
    // (NC blocks that skip numbers); empty otherwise.
    std::vector<unsigned> m_blocks;
};

// The operations of one load; the iterators share it.
class qvVeskanOperationStore
{
public:
    // The machine's axes by kind; names it does not give are told by name.
    struct MachineAxes
    {
        std::vector<std::string> m_rotary;
        std::vector<std::string> m_linear;
    };

    explicit qvVeskanOperationStore(const std::list<qvVeskanCADCAMInputOperation>& operations,
                                    const MachineAxes& axes = MachineAxes(),
                                    const cadcam::qvMoveRates& rates = cadcam::qvMoveRates());
    // Times and travels anew, for another machine.
    void Measure(const MachineAxes& axes, const cadcam::qvMoveRates& rates);

    const std::vector<qvVeskanStoredOperation>& GetOperations() const { return m_operations; }
    std::vector<qvVeskanStoredOperation>& GetOperations() { return m_operations; }
    unsigned GetMoveCount() const { return m_moveCount; }
    double GetTotalTime() const { return m_totalTime; }
    // All moves' time and travel.
    const cadcam::qvMoveMeasure& GetTotalMeasure() const { return m_total; }
    // A move whose time is not finite makes the times unusable.
    bool HasValidTimes() const { return m_validTimes; }
    // The operation of the block number; false beyond the moves.
    bool Locate(unsigned nci, size_t& operation, size_t& move) const;
    // Gives the moves of an operation their own block numbers, one per move;
    // false, and nothing changed, for another count or an unknown operation.
    bool SetBlockNumbers(size_t operation, const std::vector<unsigned>& blocks);

private:
    std::vector<qvVeskanStoredOperation> m_operations;
    unsigned m_moveCount = 0;
    double m_totalTime = 0.0;
    cadcam::qvMoveMeasure m_total;
    bool m_validTimes = true;
    bool m_ownBlockNumbers = false;
};

} // namespace opCollection
