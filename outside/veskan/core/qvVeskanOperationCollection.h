#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/tools/qvMoveMeasure.h"

class qvExtendedMoveAttribute;

namespace cadcam
{
class qvEnrichedPostedMove;
class qvEnrichedTool;
} // namespace cadcam

// The loaded operations as the core's client walks them. Every iterator
// keeps the operations it walks alive, so an iterator held across a new load
// still reads the old operations and compares unequal to the new ones.
// Reading through an end iterator throws misc::qvException; ++ at the end
// and -- at the beginning leave the iterator where it is.
namespace opCollection
{

class qvVeskanOperationStore;
typedef std::shared_ptr<qvVeskanOperationStore> qvVeskanOperationStorePtr;

// Tool types: 1 to 21 the drills, reamers, boring bars, countersinks and
// mills, 30 any other revolved tool, 40 a turning tool, 41 a wire.
class qvVeskanTool
{
public:
    typedef std::vector<std::string>::const_iterator CommentIterator;

    static constexpr int kUserDefinedType = 30;
    static constexpr int kTurningType = 40;
    static constexpr int kWireType = 41;

    qvVeskanTool() = default;
    // An entry without a tool object has type 30 and diameter 0.
    explicit qvVeskanTool(const cadcam::qvEnrichedTool& tool);

    long GetNumber() const { return m_number; }
    int GetType() const { return m_type; }
    // 0 for tools that are not revolved.
    double GetDiameter() const { return m_diameter; }
    const std::string& GetName() const { return m_name; }
    const std::string& GetComment() const { return m_comment; }
    // The comment's lines; an empty comment has none.
    CommentIterator GetCommentBegin() const { return m_commentLines.begin(); }
    CommentIterator GetCommentEnd() const { return m_commentLines.end(); }

private:
    long m_number = 0;
    int m_type = kUserDefinedType;
    double m_diameter = 0.0;
    std::string m_name;
    std::string m_comment;
    std::vector<std::string> m_commentLines;
};

class qvVeskanToolIterator
{
public:
    qvVeskanToolIterator() = default;
    qvVeskanToolIterator(const qvVeskanOperationStorePtr& store, size_t operation, size_t tool);

    const qvVeskanTool& operator*() const;
    const qvVeskanTool* operator->() const { return &**this; }
    qvVeskanToolIterator& operator++();
    qvVeskanToolIterator& operator--();
    bool operator==(const qvVeskanToolIterator& other) const;
    bool operator!=(const qvVeskanToolIterator& other) const { return !(*this == other); }

private:
    qvVeskanOperationStorePtr m_store;
    size_t m_operation = 0;
    size_t m_tool = 0;
};

// One move of an operation: a posted move with its block number, times and
// marks. The block number (NCI number) counts all loaded moves from 0.
class qvVeskanComplexMove
{
public:
    // Bits of the additional information.
    static constexpr uint32_t kGougeBit = 0x10;

    qvVeskanComplexMove() = default;
    qvVeskanComplexMove(const qvVeskanOperationStorePtr& store, size_t operation, size_t move);

    unsigned GetNciNr() const;
    unsigned GetAxisCount() const;
    // Checked: an index at or beyond the count throws.
    double GetAxisValue(size_t index) const;
    // Seconds from the start of the first operation; the move lasts from its
    // start to its end time.
    double GetStartTime() const;
    double GetEndTime() const;
    double GetTime() const { return GetEndTime() - GetStartTime(); }
    // The time and travel from the move before (the last move of an earlier
    // operation for an operation's first).
    const cadcam::qvMoveMeasure& GetMeasure() const;
    // Where the move stands among all loaded moves, counted from 0, whatever
    // its block number.
    unsigned GetMovePlace() const;
    // Where the tool path stands when the move is done: its end time.
    double GetAbsoluteTime() const { return GetEndTime(); }
    double GetFeedRate() const;
    bool IsRapid() const;
    uint32_t GetAdditionalInfo() const;
    // The marks belong to the loaded operations: every iterator sees them.
    void SetAdditionalInfo(uint32_t info) const;
    // The posted move's attributes, shared with it.
    const std::list<misc::qvAutoPointer<qvExtendedMoveAttribute>>& GetExtendedAttributes() const;
    bool HasExtendedAttributes() const { return !GetExtendedAttributes().empty(); }
    // The posted move's name.
    std::string GetComment() const;
    // The comment with every occurrence of the separator removed.
    std::string GetCommentWithoutSeparators(const std::string& separator) const;
    const cadcam::qvEnrichedPostedMove& GetPostedMove() const;

    size_t GetOperationIndex() const { return m_operation; }
    size_t GetMoveIndex() const { return m_move; }

protected:
    qvVeskanOperationStorePtr m_store;
    size_t m_operation = 0;
    size_t m_move = 0;
};

class qvVeskanComplexMoveIterator : public qvVeskanComplexMove
{
public:
    qvVeskanComplexMoveIterator() = default;
    qvVeskanComplexMoveIterator(const qvVeskanOperationStorePtr& store, size_t operation,
                                size_t move)
        : qvVeskanComplexMove(store, operation, move)
    {
    }

    const qvVeskanComplexMove& operator*() const { return *this; }
    const qvVeskanComplexMove* operator->() const { return this; }
    // Within the operation: its end is one past its last move.
    qvVeskanComplexMoveIterator& operator++();
    qvVeskanComplexMoveIterator& operator--();
    bool operator==(const qvVeskanComplexMoveIterator& other) const;
    bool operator!=(const qvVeskanComplexMoveIterator& other) const { return !(*this == other); }
};

class qvVeskanOperationIterator
{
public:
    qvVeskanOperationIterator() = default;
    qvVeskanOperationIterator(const qvVeskanOperationStorePtr& store, size_t operation);

    qvVeskanOperationIterator& operator++();
    qvVeskanOperationIterator& operator--();
    bool operator==(const qvVeskanOperationIterator& other) const;
    bool operator!=(const qvVeskanOperationIterator& other) const { return !(*this == other); }

    long GetOperationNumber() const;
    const std::string& GetComment() const;
    const std::string& GetOperationComment() const { return GetComment(); }
    const std::vector<std::string>& GetAxisNames() const;
    // The axis names in order, separated by blanks; a name holding a blank
    // is put in double quotes, so that a tokenizer gives it back whole.
    std::string GetAxisOrder() const;
    size_t GetToolsCount() const;
    qvVeskanToolIterator GetToolsBegin() const;
    qvVeskanToolIterator GetToolsEnd() const;
    unsigned GetNumberOfMoves() const;
    // The sum of the operation's moves' measures.
    const cadcam::qvMoveMeasure& GetMeasure() const;
    qvVeskanComplexMoveIterator GetMovesBegin() const;
    qvVeskanComplexMoveIterator GetMovesEnd() const;
    // The same as GetMovesBegin.
    qvVeskanComplexMoveIterator GetTheFirstMove() const { return GetMovesBegin(); }

    size_t GetIndex() const { return m_operation; }

private:
    friend class qvVeskanOperationList;

    qvVeskanOperationStorePtr m_store;
    size_t m_operation = 0;
};

// The loaded operations; empty before a load.
class qvVeskanOperationList
{
public:
    qvVeskanOperationList();
    explicit qvVeskanOperationList(const qvVeskanOperationStorePtr& store);

    qvVeskanOperationIterator begin() const;
    qvVeskanOperationIterator end() const;
    size_t GetNumberOfOperations() const;
    // All moves of all operations.
    unsigned GetNumberOfMoves() const;
    // The time and travel of all moves.
    cadcam::qvMoveMeasure GetTotalMeasure() const;
    bool IsEmpty() const { return GetNumberOfOperations() == 0; }
    // The first move of the first operation with moves; without moves the
    // end of the first operation's moves, and without operations a default
    // iterator.
    qvVeskanComplexMoveIterator GetTheFirstMove() const;
    // The last move of the last operation with moves; without moves the
    // first move's iterator as above.
    qvVeskanComplexMoveIterator GetTheLastMove() const;

    const qvVeskanOperationStorePtr& GetStore() const { return m_store; }

private:
    qvVeskanOperationStorePtr m_store;
};

} // namespace opCollection
