#include "foundation/opbuilder/qvMachineMoveStore.h"

#include <algorithm>

qvMachineMoveStore::qvMachineMoveStore()
    : m_records(new cadcam::qvEnrichedPostedTP), m_axisNamesSet(false)
{
}

void qvMachineMoveStore::Reset()
{
    m_records = misc::qvAutoPointer<cadcam::qvEnrichedPostedTP>(new cadcam::qvEnrichedPostedTP);
    m_axisNamesSet = false;
    ReleaseUnusedHeaps();
}

void qvMachineMoveStore::SetAxisNames(const std::vector<std::string>& names)
{
    m_axisNames = names;
    m_axisNamesSet = true;
}

bool qvMachineMoveStore::HasAxisNamesAndMoves() const
{
    return m_axisNamesSet && !m_records.IsNull() && !m_records->IsEmpty();
}

misc::qvAutoPointer<cadcam::qvEnrichedPostedTP> qvMachineMoveStore::GetRecordList() const
{
    if (m_records.IsNull())
        misc::ThrowNullPointerAccess();
    return m_records;
}

void qvMachineMoveStore::AddMachineMove(const std::vector<float>& axisValues,
                                        const std::string& comment, int rapid, float feed,
                                        float time)
{
    // The count check of the record's own constructor refuses more values
    // than a record holds before anything is copied. The record is kept for
    // the next move: a run of moves of one count costs no allocation here.
    const uint32_t count = static_cast<uint32_t>(
        std::min<size_t>(axisValues.size(), cadcam::qvEnrichedPostedMove::MaxAxisCount + 1));
    if (!m_record || m_record->GetAxisCount() != count)
        m_record.reset(new cadcam::qvEnrichedPostedMove(count));
    cadcam::qvEnrichedPostedMove& record = *m_record;
    record.SetRapid(rapid != 0);
    record.SetFeedRate(feed);
    record.SetTime(time);
    record.SetOptionalString(comment);
    for (size_t i = 0; i < axisValues.size(); ++i)
        record.SetAxisValue(i, axisValues[i]);
    if (m_records.IsNull())
        misc::ThrowNullPointerAccess();
    m_records->AddMove(record);
}
