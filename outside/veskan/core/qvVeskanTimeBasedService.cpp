/*
 * Finds a posted move by block number or by time in the operation store it shares with the
 * operation list. Both lookups end in an operation index and a move index, wrapped with the store
 * in a new complex move. An empty pointer means that no move was found.
 */
#include "outside/veskan/core/qvVeskanTimeBasedService.h"

#include <algorithm>

#include "outside/veskan/core/qvVeskanOperationStore.h"

namespace
{

typedef misc::qvAutoPointer<opCollection::qvVeskanComplexMove> MovePointer;

} // namespace

MovePointer
qvVeskanTimeBasedService::GetComplexMoveFromNciNrCompletionFactor(unsigned nci,
                                                                  double /*completion*/) const
{
    size_t operation = 0;
    size_t move = 0;
    if (!m_operations.GetStore()->Locate(nci, operation, move))
        return MovePointer();
    return MovePointer(
        new opCollection::qvVeskanComplexMove(m_operations.GetStore(), operation, move));
}

MovePointer qvVeskanTimeBasedService::GetComplexMoveFromTimeStamp(double time) const
{
    const opCollection::qvVeskanOperationStorePtr& store = m_operations.GetStore();
    const std::vector<opCollection::qvVeskanStoredOperation>& operations = store->GetOperations();
    const opCollection::qvVeskanStoredOperation* last = nullptr;
    size_t lastIndex = 0;
    for (size_t i = 0; i < operations.size(); ++i)
    {
        const opCollection::qvVeskanStoredOperation& stored = operations[i];
        if (stored.m_moves.empty())
            continue;
        // Only the first operation that has moves can answer a time before its start.
        if (last == nullptr && time < stored.m_times.front())
            return MovePointer(new opCollection::qvVeskanComplexMove(store, i, 0));
        last = &stored;
        lastIndex = i;
        // A time equal to the operation's last stamp passes on to the next operation with moves,
        // if there is one.
        if (time < stored.m_times.back())
        {
            // The move whose span holds the time.
            const auto after = std::upper_bound(stored.m_times.begin(), stored.m_times.end(), time);
            // upper_bound needs ascending times and gives the first one later than the time, so
            // the move is one before it: with times 0, 2, 5 and time 2 it gives index 2, hence
            // move 1.
            const size_t move = static_cast<size_t>(after - stored.m_times.begin()) - 1;
            return MovePointer(new opCollection::qvVeskanComplexMove(
                store, i, std::min(move, stored.m_moves.size() - 1)));
        }
    }
    if (last == nullptr)
        return MovePointer();
    return MovePointer(
        new opCollection::qvVeskanComplexMove(store, lastIndex, last->m_moves.size() - 1));
}

double qvVeskanTimeBasedService::GetTotalTime() const
{
    return m_operations.GetStore()->GetTotalTime();
}
