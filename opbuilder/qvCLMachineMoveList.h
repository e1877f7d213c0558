#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/opbuilder/qvMachineMoveStore.h"
#include "foundation/tools/qvEnrichedPostedTP.h"

// The "QV_MACHMOVE" records of one operation: an enriched posted tool path in
// the axis-name order that the first record (or the previous operation)
// gave. The records live in a machine-move store.
class qvCLMachineMoveList
{
public:
    qvCLMachineMoveList() = default;
    qvCLMachineMoveList(const qvCLMachineMoveList&) = delete;
    qvCLMachineMoveList& operator=(const qvCLMachineMoveList&) = delete;

    // Sets the names-given flag.
    void SetAxisNames(const std::vector<std::string>& names) { m_store.SetAxisNames(names); }
    const std::vector<std::string>& GetAxisNames() const { return m_store.GetAxisNames(); }
    // An empty name list names no axis: the next record gives them.
    bool HasAxisNames() const { return m_store.HasAxisNames() && !GetAxisNames().empty(); }

    misc::qvAutoPointer<cadcam::qvEnrichedPostedTP> GetPostedTP() const
    {
        return m_store.GetRecordList();
    }
    bool HasMoves() const { return !m_store.GetRecordList()->IsEmpty(); }
    uint32_t GetMoveCount() const { return m_store.GetRecordList()->GetMoveCount(); }
    // The last record; 2052 when there is none.
    cadcam::qvEnrichedPostedMove& GetLastMove() { return m_store.GetRecordList()->GetLastMove(); }

    // Appends a record; another value count than the first record's throws 2156.
    void AddMove(const std::vector<float>& values, bool rapid, float feed, float time,
                 const std::string& label)
    {
        m_store.AddMachineMove(values, label, rapid ? 1 : 0, feed, time);
    }

    // Drops the records and the names-given flag.
    void Clear() { m_store.Reset(); }

private:
    qvMachineMoveStore m_store;
};
