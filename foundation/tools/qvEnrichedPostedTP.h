#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvMemoryPoolList.h"
#include "foundation/misc/qvPooledFloatArray.h"
#include "foundation/misc/qvThreadPools.h"
#include "foundation/tools/qvExtendedMoveAttribute.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

namespace cadcam
{

class qvEnrichedPostedTP;

// One posted move in machine axes with the extras the simulation shows for it.
class qvEnrichedPostedMove
{
public:
    typedef std::list<misc::qvAutoPointer<qvExtendedMoveAttribute>> AttributeList;

    static constexpr uint32_t MaxAxisCount = misc::qvPooledFloatArray::MaxCount;

    // All n values 0; a count above 65,535 throws 2156 instead of being cut
    // to its low 16 bits.
    explicit qvEnrichedPostedMove(uint32_t axisCount);
    // A copy whose values live in the calling thread's heap of the container.
    qvEnrichedPostedMove(const qvEnrichedPostedMove& source, qvEnrichedPostedTP& container);
    // A copy whose values live in array-new storage.
    qvEnrichedPostedMove(const qvEnrichedPostedMove& source);
    ~qvEnrichedPostedMove();
    // Keeps the target's heap; storage is replaced only when the counts differ.
    qvEnrichedPostedMove& operator=(const qvEnrichedPostedMove& source);

    // The empty text means no name.
    void SetOptionalString(const std::string& text);
    std::string GetName() const;

    uint16_t GetAxisCount() const { return m_axisValues.GetCount(); }
    misc::qvPooledFloatArray& GetAxisValues() { return m_axisValues; }
    const misc::qvPooledFloatArray& GetAxisValues() const { return m_axisValues; }
    // Checked access: an index at or beyond the count throws 2052.
    void SetAxisValue(size_t index, float value);
    float GetAxisValue(size_t index) const;

    void SetRapid(bool rapid) { m_rapid = rapid; }
    bool GetRapid() const { return m_rapid; }
    void SetSecondFlag(bool flag) { m_secondFlag = flag; }
    bool GetSecondFlag() const { return m_secondFlag; }
    void SetFeedRate(float feedRate) { m_feedRate = feedRate; }
    float GetFeedRate() const { return m_feedRate; }
    void SetSpindleSpeed(float speed) { m_spindleSpeed = speed; }
    float GetSpindleSpeed() const { return m_spindleSpeed; }
    void SetTime(float time) { m_time = time; }
    float GetTime() const { return m_time; }
    void SetKind(int32_t kind) { m_kind = kind; }
    int32_t GetKind() const { return m_kind; }

    // Copies of a record share the attribute objects.
    AttributeList& GetAttributes() { return m_attributes; }
    const AttributeList& GetAttributes() const { return m_attributes; }
    void SetAttributes(const AttributeList& attributes) { m_attributes = attributes; }

private:
    friend class qvEnrichedPostedTP;

    void CopyExtras(const qvEnrichedPostedMove& source);
    // Exchanges the contents of two records of the same axis count; each
    // keeps its own storage and heap, so nothing is allocated and nothing
    // throws.
    void SwapContents(qvEnrichedPostedMove& other) noexcept;

    std::unique_ptr<std::string> m_name;
    misc::qvPooledFloatArray m_axisValues;
    bool m_rapid;
    bool m_secondFlag;
    float m_feedRate;
    float m_spindleSpeed;
    float m_time;
    int32_t m_kind;
    AttributeList m_attributes;
};

// The machine-axis form of a tool path. Every record holds as many axes as
// the first one appended. The values a thread appends live in that thread's
// own private heap, so containers filled by different threads never contend.
// One container is filled by one thread at a time.
class qvEnrichedPostedTP
{
public:
    typedef misc::qvMemoryPoolList<qvEnrichedPostedMove> MoveList;

    qvEnrichedPostedTP();
    qvEnrichedPostedTP(const qvEnrichedPostedTP&) = delete;
    qvEnrichedPostedTP& operator=(const qvEnrichedPostedTP&) = delete;

    // Appends a copy; a record whose axis count differs from the first
    // record's throws 2156 and nothing is appended.
    void AddMove(const qvEnrichedPostedMove& move);

    // Inserts a copy before the given move (before end() it appends) and
    // returns the position of the copy; positions held stay on their moves.
    // Axis counts are checked as by AddMove.
    MoveList::iterator InsertMove(MoveList::iterator before, const qvEnrichedPostedMove& move);
    // Puts a copy in place of the move at the position; the copy must have
    // the path's axis count (2156) and end() is no position (2052). On
    // failure the path is unchanged.
    void ReplaceMove(MoveList::iterator position, const qvEnrichedPostedMove& move);

    // A path without such a move throws 2052.
    qvEnrichedPostedMove& GetFirstMove();
    const qvEnrichedPostedMove& GetFirstMove() const;
    qvEnrichedPostedMove& GetLastMove();
    const qvEnrichedPostedMove& GetLastMove() const;
    qvEnrichedPostedMove& GetSecondToLastMove();
    const qvEnrichedPostedMove& GetSecondToLastMove() const;

    uint32_t GetMoveCount() const { return m_moves.GetCount(); }
    bool IsEmpty() const { return m_moves.IsEmpty(); }
    MoveList::iterator begin() { return m_moves.begin(); }
    MoveList::iterator end() { return m_moves.end(); }
    MoveList::const_iterator begin() const { return m_moves.begin(); }
    MoveList::const_iterator end() const { return m_moves.end(); }

    misc::qvThreadPools& GetThreadPools() { return m_threadPools; }

private:
    void CheckAxisCount(const qvEnrichedPostedMove& move) const;

    misc::qvThreadPools m_threadPools;
    MoveList m_moves;
};

} // namespace cadcam
