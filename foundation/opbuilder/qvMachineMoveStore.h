#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvThreadPools.h"
#include "foundation/tools/qvEnrichedPostedTP.h"

#include <memory>
#include <string>
#include <vector>

// The moves of one operation given directly in machine axes, with the axis
// names the operation's first such move declared. One thread fills a store.
class qvMachineMoveStore : public misc::qvThreadPools
{
public:
    qvMachineMoveStore();

    // A new empty record list; the names stay, but count as not set.
    void Reset();
    // Copies the names and marks them set.
    void SetAxisNames(const std::vector<std::string>& names);
    bool HasAxisNames() const { return m_axisNamesSet; }
    bool HasAxisNamesAndMoves() const;
    const std::vector<std::string>& GetAxisNames() const { return m_axisNames; }
    // Throws "Accessing QV_NULL pointer" when there is no list.
    misc::qvAutoPointer<cadcam::qvEnrichedPostedTP> GetRecordList() const;
    // Appends one record; an empty comment is no comment. A move with another
    // number of axis values than the first one throws 2156 and nothing is
    // appended.
    void AddMachineMove(const std::vector<float>& axisValues, const std::string& comment, int rapid,
                        float feed, float time);

private:
    misc::qvAutoPointer<cadcam::qvEnrichedPostedTP> m_records;
    // The record that AddMachineMove fills before the list copies it.
    std::unique_ptr<cadcam::qvEnrichedPostedMove> m_record;
    std::vector<std::string> m_axisNames;
    bool m_axisNamesSet;
};
