#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "verifier/simulation/qvvMoveCuttingResult.h"
#include "verifier/simulation/qvvMoveSimulation.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Verifier
{

class qvvTool;
class qvvToolMoveSimulationList;

// The grid columns of a height field that a move may reach.
struct MoveColumnRange
{
    enum Kind : uint8_t
    {
        // No cheap bound: every thread simulates the move.
        kSimulate,
        // Nothing simulated reaches the grid.
        kNowhere,
        // Columns m_first to m_last.
        kColumns
    };
    Kind m_kind = kSimulate;
    int32_t m_first = 0;
    int32_t m_last = -1;
    // The box of the tip's straight path, for kColumns; unused with m_swept
    // (a tilted move), whose elements are tested by their own boxes.
    float m_low[3] = {0.0f, 0.0f, 0.0f};
    float m_high[3] = {0.0f, 0.0f, 0.0f};
    // Bit t: the columns reach a tile of thread t; every bit when unknown.
    uint64_t m_threads = ~uint64_t(0);
    // The move's tool and rapid flag, read once for all threads; a missing
    // tool sends the move down the full road.
    const qvvTool* m_tool = nullptr;
    bool m_rapid = true;
    bool m_swept = false;
};

// Simulates runs of revolved-tool and wire-tool moves on several OpenMP
// threads. Every thread simulates every move of a packet, but only on its own
// interleaved sub-grid of the nails, so no two threads write the same nail;
// the per-move results of the threads are merged afterwards.
class qvvParallelMoveSimulator
{
public:
    // Messages of a failed worker are cut to this length.
    static constexpr size_t kErrorMessageLength = 3000;

    // The thread-count setting 0 takes the physical cores, at most this many.
    static constexpr uint32_t kMaxAutomaticThreadCount = 4;

    // 0 means the physical cores, at most kMaxAutomaticThreadCount.
    explicit qvvParallelMoveSimulator(uint32_t threadCount);
    virtual ~qvvParallelMoveSimulator() = default;
    qvvParallelMoveSimulator(const qvvParallelMoveSimulator&) = delete;
    qvvParallelMoveSimulator& operator=(const qvvParallelMoveSimulator&) = delete;

    uint32_t GetThreadCount() const { return m_threadCount; }

    // The thread count a setting asks for: 0 gives the physical cores, at
    // most kMaxAutomaticThreadCount; negative settings count as 0.
    static uint32_t ResolveThreadCount(int32_t setting);

    // Simulates the moves from the list's next move to simulate up to, not
    // including, `stop` and appends one result per move to `results`, in move
    // order. A failure in any worker is thrown here as one misc::qvException
    // with the first failed thread's message; that packet gets no results.
    void SimulateRange(qvvToolMoveSimulationList& list, uint32_t stop,
                       const MoveSimulationContext& context,
                       std::vector<MoveCuttingResult>& results);

    // Thread `thread` of `threadCount` merges the results of all threads for
    // the move offsets thread, thread + threadCount, ... into
    // global[first + offset]. False, and nothing merged, when the threads'
    // lists do not all hold `count` results or global is too short.
    static bool
    MergeThreadResults(const std::vector<const std::vector<MoveCuttingResult>*>& threadResults,
                       uint32_t thread, uint32_t threadCount, size_t first, size_t count,
                       std::vector<MoveCuttingResult>& global);

protected:
    // One thread's part of a packet: moves [first, stop) on `interleaving`.
    // Tests replace it to make a chosen thread fail.
    virtual void SimulatePacket(qvvToolMoveSimulationList& list, uint32_t first, uint32_t stop,
                                const MoveSimulationContext& context,
                                const FieldInterleaving& interleaving,
                                ElementSimulationScratch& scratch,
                                std::vector<MoveCuttingResult>& results);

private:
    struct ErrorSlot
    {
        bool m_failed = false;
        std::array<char, kErrorMessageLength + 1> m_message{};
    };

    // Runs one packet; throws the first stored failure.
    void SimulatePacketParallel(qvvToolMoveSimulationList& list, uint32_t first, uint32_t stop,
                                const MoveSimulationContext& context,
                                std::vector<MoveCuttingResult>& results);
    // The same sub-grid after sub-grid on the calling thread, for when the
    // run time gives fewer threads than asked.
    void SimulatePacketInTurn(qvvToolMoveSimulationList& list, uint32_t first, uint32_t stop,
                              const MoveSimulationContext& context,
                              std::vector<MoveCuttingResult>& results);
    // Catches everything the thread's part throws into its error slot.
    bool RunWorker(uint32_t thread, qvvToolMoveSimulationList& list, uint32_t first, uint32_t stop,
                   const MoveSimulationContext& context);
    // Cuts the message to kErrorMessageLength characters.
    void StoreError(uint32_t thread, const char* message) noexcept;
    void ClearErrors();
    void ThrowFirstError() const;

    // Makes room for the column ranges of the packet's moves when the
    // workpiece is cut in column tiles; false when it is not.
    bool PrepareMoveColumns(uint32_t first, uint32_t stop, const MoveSimulationContext& context);
    // Fills the column ranges of the moves of [first, stop) that are the
    // share of `thread`.
    void FindMoveColumns(uint32_t thread, qvvToolMoveSimulationList& list, uint32_t first,
                         uint32_t stop, const MoveSimulationContext& context) noexcept;

    uint32_t m_threadCount;
    // The column ranges of the packet's moves, found once for all threads.
    std::vector<MoveColumnRange> m_columns;
    // Each thread's storage a cache line apart from the next: the threads
    // clear and grow their own lists on every move.
    template <class T> struct alignas(64) ThreadSlot
    {
        T m_value;
    };

    std::vector<ThreadSlot<ElementSimulationScratch>> m_scratch;
    std::vector<ThreadSlot<std::vector<MoveCuttingResult>>> m_results;
    // The result lists in thread order, as the merge reads them.
    std::vector<const std::vector<MoveCuttingResult>*> m_resultLists;
    std::vector<ErrorSlot> m_errors;
};

// The simulator for the wanted thread count ("ParallelSolidThreadCount"; 0 is
// the physical cores, at most 4). The holder's simulator is replaced when it
// is missing or has another thread count.
qvvParallelMoveSimulator&
GetParallelSimulator(misc::qvAutoPointer<qvvParallelMoveSimulator>& holder);

// The end of the run that may be simulated in parallel from the list's next
// move to simulate: the first index below `stop` whose move has neither a
// revolved nor a wire tool, or the index before the first chunk or spindle
// event not yet applied (such an event must be applied once, on the calling
// thread, by the serial loop); `stop` when there is none. A result equal to
// the next move to simulate means the next move is simulated serially.
uint32_t FindParallelRunEnd(qvvToolMoveSimulationList& list, uint32_t stop);

} // namespace Verifier
