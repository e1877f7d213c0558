#pragma once

#include <list>
#include <map>
#include <string>
#include <utility>

#include "foundation/misc/qvAutoPointer.h"
#include "post/library/qvMachDynamics.h"
#include "post/library/qvPostedMove.h"

// Posted moves of the machine and relative move commands, with a tag of
// block number and label per move. A CL file keeps two: the normal target and
// the buffer that records a stretch under cutter compensation.
class qvCLMoveCollector
{
public:
    typedef std::pair<int, std::string> Tag;
    typedef std::map<std::string, unsigned int> AxisMap;

    qvCLMoveCollector();

    void Store(const post::qvPosted5axMove& move, int blockNumber, const std::string& label);
    void SetLastMove(const misc::qvAutoPointer<post::qvPosted5axMove>& move);
    const misc::qvAutoPointer<post::qvPosted5axMove>& GetLastMove() const { return m_lastMove; }
    void SetAxisMap(const AxisMap& axisMap) { m_axisMap = axisMap; }
    const AxisMap& GetAxisMap() const { return m_axisMap; }
    void SetDynamics(const post::qvMachDynamics& dynamics) { m_dynamics = dynamics; }
    const post::qvMachDynamics& GetDynamics() const { return m_dynamics; }
    // Empties the moves and their tags; axis map, dynamics and last move stay.
    void Clear();
    bool HasMoves() const { return !m_moves.empty() && !m_tags.empty(); }

    const std::list<post::qvPosted5axMove>& GetMoves() const { return m_moves; }
    const std::list<Tag>& GetTags() const { return m_tags; }
    int GetCount() const { return m_count; }

private:
    std::list<post::qvPosted5axMove> m_moves;
    std::list<Tag> m_tags;
    int m_count;
    post::qvMachDynamics m_dynamics;
    AxisMap m_axisMap;
    misc::qvAutoPointer<post::qvPosted5axMove> m_lastMove;
};
