/*
 * Flattens the loaded operations into one store and lets light iterators walk it. The store's
 * constructor copies tools, collects the moves, numbers them through and then measures them, so
 * times and block numbers are ready before an iterator reads them. An iterator holds only a shared
 * pointer to the store and indices; each read goes through a common bounds check and then indexes
 * the store's arrays. The arrays of one operation run parallel to its moves, so one move index
 * serves them all. Marks and block numbers are the parts written after construction, and iterators
 * on the same store share them.
 */
#include "outside/veskan/core/qvVeskanOperationCollection.h"

#include <cmath>

#include "foundation/misc/qvException.h"
#include "foundation/opbuilder/qvEnrichedTool.h"
#include "foundation/tools/qvEnrichedPostedTP.h"
#include "foundation/tools/qvRevolvedTool.h"
#include "foundation/tools/qvToolVisitor.h"
#include "outside/veskan/core/qvVeskanOperationStore.h"

namespace opCollection
{

namespace
{

// Throws in every case, so the callers can index straight after their check without an else
// branch.
[[noreturn]] void Refuse(const std::string& text)
{
    throw misc::qvException(0, text, nullptr);
}

// The type numbers of the tool kinds.
class ToolTypeVisitor : public cadcam::qvToolVisitor
{
public:
    // The result, read after AcceptVisitor returns. It starts at the user defined type, so a tool
    // for which no Visit sets it is still reported as 30.
    int m_type = qvVeskanTool::kUserDefinedType;

    void Visit(const cadcam::qvWireTool&) override { m_type = qvVeskanTool::kWireType; }
    void Visit(const cadcam::qvLatheTool&) override { m_type = qvVeskanTool::kTurningType; }
    void Visit(const cadcam::qvGenericRevolvedTool&) override
    {
        m_type = qvVeskanTool::kUserDefinedType;
    }
    void Visit(const cadcam::qvConvexTipMill&) override { m_type = 21; }
    void Visit(const cadcam::qvBarrelMill&) override { m_type = 20; }
    void Visit(const cadcam::qvTapRH&) override { m_type = 4; }
    void Visit(const cadcam::qvTapLH&) override { m_type = 5; }
    void Visit(const cadcam::qvTaperMill&) override { m_type = 17; }
    void Visit(const cadcam::qvSpotDrill&) override { m_type = 2; }
    void Visit(const cadcam::qvSpherMill&) override { m_type = 11; }
    void Visit(const cadcam::qvSlotMill&) override { m_type = 14; }
    void Visit(const cadcam::qvReamer&) override { m_type = 6; }
    void Visit(const cadcam::qvRadMill&) override { m_type = 15; }
    void Visit(const cadcam::qvLolMill&) override { m_type = 18; }
    void Visit(const cadcam::qvFaceMill&) override { m_type = 13; }
    void Visit(const cadcam::qvEndMill&) override { m_type = 10; }
    void Visit(const cadcam::qvDrill&) override { m_type = 3; }
    void Visit(const cadcam::qvDoveMill&) override { m_type = 16; }
    void Visit(const cadcam::qvCtrDrill&) override { m_type = 1; }
    void Visit(const cadcam::qvCSink&) override { m_type = 9; }
    void Visit(const cadcam::qvCntrBore&) override { m_type = 8; }
    void Visit(const cadcam::qvChamferMill&) override { m_type = 12; }
    void Visit(const cadcam::qvBullMill&) override { m_type = 19; }
    void Visit(const cadcam::qvBoreBar&) override { m_type = 7; }
    void Visit(const cadcam::qvRevolvedTool&) override { m_type = qvVeskanTool::kUserDefinedType; }
};

// Splits at line feeds and drops one carriage return before each. Blank lines inside the text stay
// as empty strings, but a closing line feed adds no further line: "a\r\n\r\nb\n" gives "a", "" and
// "b".
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The check shared by the iterators. A default iterator has no store and is refused in the same
// way as one at the end.
const qvVeskanStoredOperation& OperationOf(const qvVeskanOperationStorePtr& store, size_t operation)
{
    if (!store || operation >= store->GetOperations().size())
        Refuse("The operation iterator stands at the end of the operations.");
    return store->GetOperations()[operation];
}

// Copies the move's axis values, so that BeforeInOrder can rearrange them and leave the posted
// move untouched.
std::vector<double> ValuesOf(const cadcam::qvEnrichedPostedMove& move)
{
    std::vector<double> values(move.GetAxisCount());
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = move.GetAxisValue(i);
    return values;
}

// The last move's values in the order of the next operation's axes: an axis
// the last one does not name stands where the next move puts it. Without
// names on both sides the values keep their places.
std::vector<double> BeforeInOrder(const cadcam::qvEnrichedPostedMove& last,
                                  const std::vector<std::string>& lastNames,
                                  const std::vector<std::string>& names,
                                  const cadcam::qvEnrichedPostedMove& move)
{
    // Starting from the next move's own values makes an unmatched axis show no travel. With last
    // axes X Y Z at 1 2 3 and a next move X Z A to 4 5 6, the result is 1 3 6: X and Z start at
    // their old places and A does not move.
    std::vector<double> values = ValuesOf(move);
    const std::vector<double> before = ValuesOf(last);
    if (lastNames.empty() || names.empty())
    {
        // The result keeps the next move's length; places that the last move does not reach hold
        // the next move's values.
        for (size_t i = 0; i < values.size() && i < before.size(); ++i)
            values[i] = before[i];
        return values;
    }
    for (size_t i = 0; i < values.size() && i < names.size(); ++i)
        for (size_t j = 0; j < lastNames.size() && j < before.size(); ++j)
            if (lastNames[j] == names[i])
            {
                values[i] = before[j];
                break;
            }
    return values;
}

} // namespace

qvVeskanTool::qvVeskanTool(const cadcam::qvEnrichedTool& tool)
    : m_number(tool.GetNumber()), m_name(tool.GetName()), m_comment(tool.GetComment()),
      m_commentLines(SplitLines(tool.GetComment()))
{
    // Number, name and comment are already taken over at this point; just the type and diameter
    // need the tool object.
    if (tool.GetTool().IsNull())
        return;
    ToolTypeVisitor visitor;
    tool.GetTool()->AcceptVisitor(visitor);
    m_type = visitor.m_type;
    // Only revolved tools have a diameter to read, so for others the cast gives null and the
    // diameter stays 0.
    if (const auto* revolved =
            dynamic_cast<const cadcam::qvRevolvedTool*>(tool.GetTool().GetPointer()))
        m_diameter = revolved->GetDiameter();
}

qvVeskanOperationStore::qvVeskanOperationStore(
    const std::list<qvVeskanCADCAMInputOperation>& operations, const MachineAxes& axes,
    const cadcam::qvMoveRates& rates)
{
    // Operations without moves are stored too, so an operation's index here equals its place in
    // the input list.
    m_operations.reserve(operations.size());
    for (const qvVeskanCADCAMInputOperation& operation : operations)
    {
        qvVeskanStoredOperation stored;
        stored.m_operation = operation;
        for (const cadcam::qvEnrichedTool& tool : operation.GetTools())
            stored.m_tools.emplace_back(tool);
        // The number of moves before this operation. Operations with 3, 0 and 2 moves get 0, 3 and
        // 3, so an empty operation shares its number with the next one. The order matters: the
        // count grows only after this line.
        stored.m_firstNci = m_moveCount;
        const misc::qvAutoPointer<cadcam::qvEnrichedPostedTP>& posted =
            operation.GetEnrichedPostedTP();
        if (!posted.IsNull())
        {
            stored.m_moves.reserve(posted->GetMoveCount());
            // The moves are kept as addresses into the posted tool path, not as copies. That path
            // must live, and its moves must stay in place, for as long as the store is read.
            for (const cadcam::qvEnrichedPostedMove& move : *posted)
                stored.m_moves.push_back(&move);
        }
        // One mark per move, all clear at first; GetAdditionalInfo and SetAdditionalInfo index
        // this with the move's index.
        stored.m_additionalInfo.assign(stored.m_moves.size(), 0u);
        m_moveCount += static_cast<unsigned>(stored.m_moves.size());
        m_operations.push_back(std::move(stored));
    }
    // Runs after the loop because it needs the full move count and keeps pointers into the stored
    // operations, which must no longer be relocated.
    Measure(axes, rates);
}

// Fills the measures, sums and times of all operations in one pass, carrying the running time and
// the last move from one operation to the next. It resets what it fills, so results do not add up
// over repeated runs.
void qvVeskanOperationStore::Measure(const MachineAxes& axes, const cadcam::qvMoveRates& rates)
{
    // Without a single move there are no times to call valid.
    m_validTimes = m_moveCount != 0;
    m_total = cadcam::qvMoveMeasure();
    double time = 0.0;
    // The machine runs on from where the last operation left it: an
    // operation's first move starts at the last move before it.
    const cadcam::qvEnrichedPostedMove* last = nullptr;
    // The axis names that belong to the last move. Both pointers are set together, so when one is
    // not null the other is not either.
    const std::vector<std::string>* lastNames = nullptr;
    for (qvVeskanStoredOperation& stored : m_operations)
    {
        const std::vector<std::string>& names = stored.m_operation.GetAxisNames();
        const cadcam::qvMoveAxisKinds kinds =
            cadcam::MoveAxisKinds(names, axes.m_rotary, axes.m_linear);
        stored.m_measures.assign(stored.m_moves.size(), cadcam::qvMoveMeasure());
        stored.m_sum = cadcam::qvMoveMeasure();
        // This list has one entry more than there are moves: the start time, then each move's end.
        // If the operation starts at 10 s and its moves take 2 s and 3 s, it holds 10, 12, 15, and
        // the second move runs from 12 to 15.
        stored.m_times.assign(1, time);
        for (size_t m = 0; m < stored.m_moves.size(); ++m)
        {
            const cadcam::qvEnrichedPostedMove& move = *stored.m_moves[m];
            cadcam::qvMoveMeasure measure;
            // Inside an operation both moves share one axis order and can be measured directly.
            // The very first move has none before it. The first move of a later operation may
            // follow other axes, so the last position is first brought into its order.
            if (m > 0)
                measure = cadcam::MeasureMove(kinds, stored.m_moves[m - 1], move, rates);
            else if (last == nullptr)
                measure = cadcam::MeasureMove(kinds, nullptr, move, rates);
            else
                measure = cadcam::MeasureMove(kinds, BeforeInOrder(*last, *lastNames, names, move),
                                              ValuesOf(move), move.GetRapid(), move.GetFeedRate(),
                                              move.GetTime(), rates);
            // One endless, undefined or negative time would spoil every later start time. The move
            // counts as 0 s instead, its other measures are kept, and the flag records that the
            // times are incomplete.
            if (!std::isfinite(measure.m_time) || measure.m_time < 0.0)
            {
                m_validTimes = false;
                measure.m_time = 0.0;
            }
            time += measure.m_time;
            stored.m_measures[m] = measure;
            stored.m_sum += measure;
            stored.m_times.push_back(time);
        }
        m_total += stored.m_sum;
        // An operation without moves leaves the machine where it was, so the last move before it
        // still counts for the next operation.
        if (!stored.m_moves.empty())
        {
            last = stored.m_moves.back();
            lastNames = &names;
        }
    }
    m_totalTime = time;
}

// Finds the operation and move that carry a block number. Both results are written only when it
// returns true. If a number occurs twice among own block numbers, the first in operation order is
// found.
bool qvVeskanOperationStore::Locate(unsigned nci, size_t& operation, size_t& move) const
{
    if (m_ownBlockNumbers)
    {
        // Numbers with gaps: only a walk finds them.
        for (size_t o = 0; o < m_operations.size(); ++o)
        {
            const qvVeskanStoredOperation& stored = m_operations[o];
            for (size_t m = 0; m < stored.m_moves.size(); ++m)
            {
                // Operations with and without their own numbers can be mixed; the latter keep
                // counting from their first number, as in GetNciNr.
                const unsigned block = stored.m_blocks.empty()
                                           ? stored.m_firstNci + static_cast<unsigned>(m)
                                           : stored.m_blocks[m];
                if (block == nci)
                {
                    operation = o;
                    move = m;
                    return true;
                }
            }
        }
        return false;
    }
    // This also covers a store without operations, whose move count is 0, so the search below has
    // at least one operation to look at.
    if (nci >= m_moveCount)
        return false;
    // The first operation whose moves reach past the block number.
    size_t low = 0;
    size_t high = m_operations.size();
    // Throughout, the operation at low starts at or before the number, and the one at high, if
    // there is one, starts after it. Equal start numbers push low onward, past empty operations:
    // with starts 0, 3, 3 for 3, 0 and 2 moves, number 4 ends at the third operation and gives
    // move 1.
    while (high - low > 1)
    {
        const size_t middle = (low + high) / 2;
        if (m_operations[middle].m_firstNci <= nci)
            low = middle;
        else
            high = middle;
    }
    while (nci - m_operations[low].m_firstNci >= m_operations[low].m_moves.size())
        ++low;
    operation = low;
    move = nci - m_operations[low].m_firstNci;
    return true;
}

// Replaces one operation's running numbers with given ones, one per move in move order. An unknown
// operation or a wrong count changes nothing and returns false.
bool qvVeskanOperationStore::SetBlockNumbers(size_t operation, const std::vector<unsigned>& blocks)
{
    if (operation >= m_operations.size() || blocks.size() != m_operations[operation].m_moves.size())
        return false;
    m_operations[operation].m_blocks = blocks;
    // Own numbers need not ascend, so from here on Locate walks the moves instead of halving the
    // range.
    m_ownBlockNumbers = true;
    return true;
}

// Takes the position unchecked; a bad one is noticed when the iterator is read.
qvVeskanToolIterator::qvVeskanToolIterator(const qvVeskanOperationStorePtr& store, size_t operation,
                                           size_t tool)
    : m_store(store), m_operation(operation), m_tool(tool)
{
}

const qvVeskanTool& qvVeskanToolIterator::operator*() const
{
    const qvVeskanStoredOperation& stored = OperationOf(m_store, m_operation);
    if (m_tool >= stored.m_tools.size())
        Refuse("The tool iterator stands at the end of the tools.");
    return stored.m_tools[m_tool];
}

qvVeskanToolIterator& qvVeskanToolIterator::operator++()
{
    // Stopping at the tool count keeps the iterator equal to GetToolsEnd, however often it is
    // advanced.
    if (m_store && m_operation < m_store->GetOperations().size() &&
        m_tool < m_store->GetOperations()[m_operation].m_tools.size())
        ++m_tool;
    return *this;
}

qvVeskanToolIterator& qvVeskanToolIterator::operator--()
{
    if (m_tool > 0)
        --m_tool;
    return *this;
}

bool qvVeskanToolIterator::operator==(const qvVeskanToolIterator& other) const
{
    // The stores are compared by address, not by content, so equal places in two separate loads
    // differ.
    return m_store == other.m_store && m_operation == other.m_operation && m_tool == other.m_tool;
}

qvVeskanComplexMove::qvVeskanComplexMove(const qvVeskanOperationStorePtr& store, size_t operation,
                                         size_t move)
    : m_store(store), m_operation(operation), m_move(move)
{
}

namespace
{

// Checks both indices and returns the operation, so that callers can index its per-move arrays
// with the move index directly.
const qvVeskanStoredOperation& MoveOperation(const qvVeskanOperationStorePtr& store,
                                             size_t operation, size_t move)
{
    const qvVeskanStoredOperation& stored = OperationOf(store, operation);
    if (move >= stored.m_moves.size())
        Refuse("The move iterator stands at the end of the operation's moves.");
    return stored;
}

} // namespace

unsigned qvVeskanComplexMove::GetNciNr() const
{
    const qvVeskanStoredOperation& stored = MoveOperation(m_store, m_operation, m_move);
    // An operation without own numbers has an empty list here and counts on from its first number:
    // first number 3 and move index 1 give 4.
    if (!stored.m_blocks.empty())
        return stored.m_blocks[m_move];
    return stored.m_firstNci + static_cast<unsigned>(m_move);
}

unsigned qvVeskanComplexMove::GetAxisCount() const
{
    return GetPostedMove().GetAxisCount();
}

double qvVeskanComplexMove::GetAxisValue(size_t index) const
{
    const cadcam::qvEnrichedPostedMove& move = GetPostedMove();
    if (index >= move.GetAxisCount())
        Refuse("The move has no axis " + std::to_string(index) + ".");
    return move.GetAxisValue(index);
}

double qvVeskanComplexMove::GetStartTime() const
{
    return MoveOperation(m_store, m_operation, m_move).m_times[m_move];
}

double qvVeskanComplexMove::GetEndTime() const
{
    // Valid for the last move too, since the times hold one entry more than the moves.
    return MoveOperation(m_store, m_operation, m_move).m_times[m_move + 1];
}

const cadcam::qvMoveMeasure& qvVeskanComplexMove::GetMeasure() const
{
    return MoveOperation(m_store, m_operation, m_move).m_measures[m_move];
}

unsigned qvVeskanComplexMove::GetMovePlace() const
{
    // Leaves own block numbers aside, unlike GetNciNr, so places run without gaps across the
    // operations.
    return MoveOperation(m_store, m_operation, m_move).m_firstNci + static_cast<unsigned>(m_move);
}

double qvVeskanComplexMove::GetFeedRate() const
{
    return GetPostedMove().GetFeedRate();
}

bool qvVeskanComplexMove::IsRapid() const
{
    return GetPostedMove().GetRapid();
}

const std::list<misc::qvAutoPointer<qvExtendedMoveAttribute>>&
qvVeskanComplexMove::GetExtendedAttributes() const
{
    return GetPostedMove().GetAttributes();
}

uint32_t qvVeskanComplexMove::GetAdditionalInfo() const
{
    return MoveOperation(m_store, m_operation, m_move).m_additionalInfo[m_move];
}

void qvVeskanComplexMove::SetAdditionalInfo(uint32_t info) const
{
    // Called only for its check, which must come before the unchecked write below.
    MoveOperation(m_store, m_operation, m_move);
    // Replaces the whole value. To set one bit and keep the others, combine it with
    // GetAdditionalInfo first. The method can be const because the mark lies in the shared store,
    // not in this object.
    m_store->GetOperations()[m_operation].m_additionalInfo[m_move] = info;
}

std::string qvVeskanComplexMove::GetComment() const
{
    return GetPostedMove().GetName();
}

std::string qvVeskanComplexMove::GetCommentWithoutSeparators(const std::string& separator) const
{
    std::string text = GetPostedMove().GetName();
    // An empty separator is found at every position and erases nothing, so the loop below would
    // never end.
    if (separator.empty())
        return text;
    // The search goes on from the cut itself, not behind it, so separators that follow one another
    // all go: "a----b" without "--" becomes "ab".
    for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, at))
        text.erase(at, separator.size());
    return text;
}

// The reference leads to the posted move itself, so it is valid only while the posted tool path
// lives.
const cadcam::qvEnrichedPostedMove& qvVeskanComplexMove::GetPostedMove() const
{
    return *MoveOperation(m_store, m_operation, m_move).m_moves[m_move];
}

qvVeskanComplexMoveIterator& qvVeskanComplexMoveIterator::operator++()
{
    if (m_store && m_operation < m_store->GetOperations().size() &&
        m_move < m_store->GetOperations()[m_operation].m_moves.size())
        ++m_move;
    return *this;
}

qvVeskanComplexMoveIterator& qvVeskanComplexMoveIterator::operator--()
{
    // Needs no look at the store: stepping back from the end lands on the last move, and index 0
    // stays.
    if (m_move > 0)
        --m_move;
    return *this;
}

bool qvVeskanComplexMoveIterator::operator==(const qvVeskanComplexMoveIterator& other) const
{
    return m_store == other.m_store && m_operation == other.m_operation && m_move == other.m_move;
}

qvVeskanOperationIterator::qvVeskanOperationIterator(const qvVeskanOperationStorePtr& store,
                                                     size_t operation)
    : m_store(store), m_operation(operation)
{
}

qvVeskanOperationIterator& qvVeskanOperationIterator::operator++()
{
    // The index may reach the operation count, which is the position that end() returns.
    if (m_store && m_operation < m_store->GetOperations().size())
        ++m_operation;
    return *this;
}

qvVeskanOperationIterator& qvVeskanOperationIterator::operator--()
{
    if (m_operation > 0)
        --m_operation;
    return *this;
}

bool qvVeskanOperationIterator::operator==(const qvVeskanOperationIterator& other) const
{
    return m_store == other.m_store && m_operation == other.m_operation;
}

long qvVeskanOperationIterator::GetOperationNumber() const
{
    return OperationOf(m_store, m_operation).m_operation.GetNumber();
}

const std::string& qvVeskanOperationIterator::GetComment() const
{
    return OperationOf(m_store, m_operation).m_operation.GetComment();
}

const std::vector<std::string>& qvVeskanOperationIterator::GetAxisNames() const
{
    return OperationOf(m_store, m_operation).m_operation.GetAxisNames();
}

std::string qvVeskanOperationIterator::GetAxisOrder() const
{
    std::string order;
    for (const std::string& name : GetAxisNames())
    {
        // The blank goes before each name but the first, so the text has none at its end. Axes X,
        // Rot A and Z give X "Rot A" Z.
        if (!order.empty())
            order += ' ';
        if (name.find(' ') == std::string::npos)
            order += name;
        else
            order += '"' + name + '"';
    }
    return order;
}

size_t qvVeskanOperationIterator::GetToolsCount() const
{
    return OperationOf(m_store, m_operation).m_tools.size();
}

qvVeskanToolIterator qvVeskanOperationIterator::GetToolsBegin() const
{
    // Called for its check alone: asking an end iterator for its tools throws here instead of
    // handing out an iterator that fails later.
    OperationOf(m_store, m_operation);
    return qvVeskanToolIterator(m_store, m_operation, 0);
}

qvVeskanToolIterator qvVeskanOperationIterator::GetToolsEnd() const
{
    // The count comes from the checked GetToolsCount. An operation without tools gives 0, which
    // makes begin and end equal.
    return qvVeskanToolIterator(m_store, m_operation, GetToolsCount());
}

unsigned qvVeskanOperationIterator::GetNumberOfMoves() const
{
    return static_cast<unsigned>(OperationOf(m_store, m_operation).m_moves.size());
}

const cadcam::qvMoveMeasure& qvVeskanOperationIterator::GetMeasure() const
{
    return OperationOf(m_store, m_operation).m_sum;
}

qvVeskanComplexMoveIterator qvVeskanOperationIterator::GetMovesBegin() const
{
    // The same early check as for the tools, so a loop over an end iterator's moves fails at its
    // start.
    OperationOf(m_store, m_operation);
    return qvVeskanComplexMoveIterator(m_store, m_operation, 0);
}

qvVeskanComplexMoveIterator qvVeskanOperationIterator::GetMovesEnd() const
{
    return qvVeskanComplexMoveIterator(m_store, m_operation, GetNumberOfMoves());
}

// An empty list still owns a store, so the counting methods can read it without testing for null.
qvVeskanOperationList::qvVeskanOperationList()
    : m_store(std::make_shared<qvVeskanOperationStore>(std::list<qvVeskanCADCAMInputOperation>()))
{
}

// The store must not be null, since the list's methods read it unchecked.
qvVeskanOperationList::qvVeskanOperationList(const qvVeskanOperationStorePtr& store)
    : m_store(store)
{
}

qvVeskanOperationIterator qvVeskanOperationList::begin() const
{
    return qvVeskanOperationIterator(m_store, 0);
}

qvVeskanOperationIterator qvVeskanOperationList::end() const
{
    // Without operations this is position 0 of the same store and so equals begin().
    return qvVeskanOperationIterator(m_store, GetNumberOfOperations());
}

size_t qvVeskanOperationList::GetNumberOfOperations() const
{
    return m_store->GetOperations().size();
}

unsigned qvVeskanOperationList::GetNumberOfMoves() const
{
    return m_store->GetMoveCount();
}

cadcam::qvMoveMeasure qvVeskanOperationList::GetTotalMeasure() const
{
    return m_store->GetTotalMeasure();
}

qvVeskanComplexMoveIterator qvVeskanOperationList::GetTheFirstMove() const
{
    const std::vector<qvVeskanStoredOperation>& operations = m_store->GetOperations();
    if (operations.empty())
        return qvVeskanComplexMoveIterator();
    // Skips leading operations without moves: with 0, 4 and 0 moves the result is move 0 of the
    // second operation.
    for (size_t i = 0; i < operations.size(); ++i)
        if (!operations[i].m_moves.empty())
            return qvVeskanComplexMoveIterator(m_store, i, 0);
    return qvVeskanComplexMoveIterator(m_store, 0, 0);
}

qvVeskanComplexMoveIterator qvVeskanOperationList::GetTheLastMove() const
{
    const std::vector<qvVeskanStoredOperation>& operations = m_store->GetOperations();
    // Testing before decrementing lets the unsigned index run down to 0 without wrapping round.
    // With 0, 4 and 0 moves the result is move 3 of the second operation.
    for (size_t i = operations.size(); i-- > 0;)
        if (!operations[i].m_moves.empty())
            return qvVeskanComplexMoveIterator(m_store, i, operations[i].m_moves.size() - 1);
    return GetTheFirstMove();
}

} // namespace opCollection
