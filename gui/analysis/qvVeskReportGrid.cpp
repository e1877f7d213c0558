/*
 * Keeps the report's rows and arranges them as a tree of operation groups, type groups and sorted
 * rows. Add stores a row and queues it; it has no group until PlaceNewRows files the queue and
 * tells the caller what is new. Removing rows rebuilds the whole layout, because the groups hold
 * plain pointers to rows that m_rows owns. ListShown then flattens the open part of the tree for
 * display. The operation and tool indexes of rows come from a plain search or, for many lookups,
 * from the tables of qvVeskReportOperationIndexes.
 */
#include "gui/analysis/qvVeskReportGrid.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "gui/core/qvVeskGuiResources.h"

namespace
{

const char* const kReportSection = "VeskReport";
const char* const kTreeSection = "nctree";
// Captions are formatted into a buffer of this size.
const size_t kCaptionBuffer = 4096;
// Has to stay the text of type 10 in kTypeLooks: NewTypeGroup recognises the gouge group by
// comparing captions.
const uint32_t kGougeCaption = 12;
const uint32_t kPendingGougeCaption = 17;

// Group caption text and image of the event types 0 to 10; text 0 shows
// the number.
struct TypeLook
{
    uint32_t text;
    int image;
};
// The position in the table is the event type, so entries cannot be reordered: type 2 takes text 5
// and image 3.
const TypeLook kTypeLooks[] = {{0, 0},  {13, 1},  {5, 3},  {6, 5},   {7, 6},  {8, 7},
                               {9, 11}, {14, 11}, {10, 9}, {11, 10}, {12, 13}};
const uint32_t kTypeLookCount = sizeof(kTypeLooks) / sizeof(kTypeLooks[0]);

// Brings a result to -1, 0 or 1; string comparison may return other values, and CompareRows
// negates the result for descending order.
int Sign(int64_t value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

} // namespace

qvVeskReportRow* qvVeskReportGrid::Add(std::unique_ptr<qvVeskReportRow> row)
{
    row->id = m_nextId++;
    row->parent = nullptr;
    // Taken before the move empties the unique_ptr. The pointer stays valid while m_rows grows,
    // since only the owning pointers move and not the row.
    qvVeskReportRow* added = row.get();
    m_byId.emplace(added->id, added);
    m_rows.push_back(std::move(row));
    m_unplaced.push_back(added);
    return added;
}

qvVeskReportRow* qvVeskReportGrid::Find(uint64_t id) const
{
    const auto found = m_byId.find(id);
    return found == m_byId.end() ? nullptr : found->second;
}

size_t qvVeskReportGrid::RemoveType(uint32_t type)
{
    // The pending ids belong to gouge rows, which are about to go; left in place they would point
    // at nothing.
    if (type == kGougeType)
        m_pending.clear();
    const size_t before = m_rows.size();
    // The ids have to leave the index while the rows still exist to be asked for them.
    for (const std::unique_ptr<qvVeskReportRow>& row : m_rows)
        if (row->type == type)
            m_byId.erase(row->id);
    m_rows.erase(std::remove_if(m_rows.begin(), m_rows.end(),
                                [type](const std::unique_ptr<qvVeskReportRow>& row)
                                { return row->type == type; }),
                 m_rows.end());
    const size_t removed = before - m_rows.size();
    // The layout must not keep pointers to rows that are gone.
    if (removed != 0)
        Relayout();
    return removed;
}

size_t qvVeskReportGrid::RemovePending()
{
    // A set, so that the test for each row is quick and an id listed twice does no harm.
    std::set<uint64_t> pending(m_pending.begin(), m_pending.end());
    // Emptied before the relayout, because NewTypeGroup asks HasPending when it chooses the gouge
    // caption.
    m_pending.clear();
    const size_t before = m_rows.size();
    for (const uint64_t id : pending)
        m_byId.erase(id);
    m_rows.erase(std::remove_if(m_rows.begin(), m_rows.end(),
                                [&pending](const std::unique_ptr<qvVeskReportRow>& row)
                                { return pending.count(row->id) != 0; }),
                 m_rows.end());
    const size_t removed = before - m_rows.size();
    if (removed != 0)
        Relayout();
    return removed;
}

void qvVeskReportGrid::RemoveAll()
{
    m_rows.clear();
    m_byId.clear();
    m_pending.clear();
    // Comes last: it refills the queue from m_rows, which is empty by now, so no deleted row stays
    // queued.
    ClearLayout();
}

std::vector<const qvVeskReportRow*> qvVeskReportGrid::GetRows() const
{
    std::vector<const qvVeskReportRow*> rows;
    rows.reserve(m_rows.size());
    for (const std::unique_ptr<qvVeskReportRow>& row : m_rows)
        rows.push_back(row.get());
    return rows;
}

// Drops the groups and queues all rows again in the order they came. The queue is rebuilt from
// m_rows rather than added to, so a row that was still waiting is not placed twice.
void qvVeskReportGrid::ClearLayout()
{
    for (const std::unique_ptr<qvVeskReportRow>& row : m_rows)
        row->parent = nullptr;
    m_operationGroups.clear();
    m_groups.clear();
    m_shownRows = 0;
    m_unplaced.clear();
    for (const std::unique_ptr<qvVeskReportRow>& row : m_rows)
        m_unplaced.push_back(row.get());
}

// Builds new group objects, so group pointers from before are invalid; a key still finds the
// matching group through FindGroup. What PlaceNewRows reports is dropped here, and the caller has
// to list the tree anew.
void qvVeskReportGrid::Relayout()
{
    ClearLayout();
    PlaceNewRows();
}

qvVeskReportGroup* qvVeskReportGrid::NewOperationGroup(const qvVeskReportRow& row)
{
    std::unique_ptr<qvVeskReportGroup> group(new qvVeskReportGroup);
    group->operation = row.operation;
    group->knownOperation = row.operation > 0;
    // Rows of one index have one operation, except those of no index.
    group->caption = OperationCaption(row.operation, row.operationIterator);
    // Made from the index alone, such as "o3", so it stays the same when the group is built again.
    group->key = "o" + std::to_string(row.operation);
    // The list owns the group from here; hand out the pointer it holds.
    m_groups.push_back(std::move(group));
    return m_groups.back().get();
}

qvVeskReportGroup* qvVeskReportGrid::NewTypeGroup(qvVeskReportGroup& operation, uint32_t type)
{
    std::unique_ptr<qvVeskReportGroup> group(new qvVeskReportGroup);
    group->byType = true;
    group->operation = operation.operation;
    group->type = type;
    group->parent = &operation;
    group->caption = TypeCaption(type);
    if (HasPending() && group->caption == GetResourceText(kGougeCaption, kReportSection))
    {
        group->caption = GetResourceText(kPendingGougeCaption, kReportSection);
        group->pendingGouges = true;
    }
    // Extends the operation's key: type 2 under "o3" becomes "o3t2", which cannot collide with the
    // key of an operation group.
    group->key = operation.key + "t" + std::to_string(type);
    // The list owns the group from here; hand out the pointer it holds.
    m_groups.push_back(std::move(group));
    return m_groups.back().get();
}

// Files the queued rows and reports only the topmost new node of each branch. A row whose
// operation has no group yet adds one entry to operationGroups; its type group and the row itself
// are not listed, because the caller finds them below that group. A row that joins an existing
// type group is listed by itself.
qvVeskReportGrid::Placement qvVeskReportGrid::PlaceNewRows()
{
    Placement placed;
    // Groups made here get their rows without being told about them.
    std::set<const qvVeskReportGroup*> made;
    for (qvVeskReportRow* row : m_unplaced)
    {
        // The groups are kept in ascending order of operation, which the binary search relies on;
        // rows with index -1 come before operation 1.
        auto at = std::lower_bound(
            m_operationGroups.begin(), m_operationGroups.end(), row->operation,
            [](const qvVeskReportGroup* group, int32_t index) { return group->operation < index; });
        if (at == m_operationGroups.end() || (*at)->operation != row->operation)
        {
            qvVeskReportGroup* group = NewOperationGroup(*row);
            // The insertion may invalidate the old iterator, so the returned one is used from here
            // on.
            at = m_operationGroups.insert(at, group);
            placed.operationGroups.push_back(group);
            made.insert(group);
        }
        qvVeskReportGroup& operation = **at;
        auto typeAt = std::lower_bound(operation.groups.begin(), operation.groups.end(), row->type,
                                       [](const qvVeskReportGroup* group, uint32_t type)
                                       { return group->type < type; });
        if (typeAt == operation.groups.end() || (*typeAt)->type != row->type)
        {
            qvVeskReportGroup* group = NewTypeGroup(operation, row->type);
            typeAt = operation.groups.insert(typeAt, group);
            // Listed only under an operation group that was there before; a new one brings its
            // type groups along.
            if (made.count(&operation) == 0)
                placed.typeGroups.push_back(group);
            made.insert(group);
        }
        qvVeskReportGroup& type = **typeAt;
        // After the rows it equals: equal rows keep the order they came in.
        type.rows.insert(std::upper_bound(type.rows.begin(), type.rows.end(), row,
                                          [this](const qvVeskReportRow* a, const qvVeskReportRow* b)
                                          { return RowBefore(a, b); }),
                         row);
        row->parent = &type;
        ++m_shownRows;
        if (made.count(&type) == 0)
            placed.rows.push_back(row);
    }
    m_unplaced.clear();
    return placed;
}

// Lists each group before its content. An open operation with two type groups, one of them open
// with 3 rows, gives 1 + 2 + 3 = 6 nodes; a closed group hides what is below it.
void qvVeskReportGrid::ListShown(std::vector<qvVeskReportNode*>& shown) const
{
    shown.clear();
    // The size with everything open, so the list does not have to grow while it is filled.
    shown.reserve(m_groups.size() + m_shownRows);
    for (qvVeskReportGroup* operation : m_operationGroups)
    {
        shown.push_back(operation);
        if (!IsOpen(*operation))
            continue;
        for (qvVeskReportGroup* type : operation->groups)
        {
            shown.push_back(type);
            if (IsOpen(*type))
                shown.insert(shown.end(), type->rows.begin(), type->rows.end());
        }
    }
}

// Searches the groups of both levels; null when the key belongs to none, for instance after its
// rows were removed.
qvVeskReportGroup* qvVeskReportGrid::FindGroup(const std::string& key) const
{
    for (const std::unique_ptr<qvVeskReportGroup>& group : m_groups)
        if (group->key == key)
            return group.get();
    return nullptr;
}

int qvVeskReportGrid::Depth(const qvVeskReportNode& node)
{
    if (!node.isGroup)
        return 2;
    // The cast is valid only because isGroup was tested first.
    return static_cast<const qvVeskReportGroup&>(node).byType ? 1 : 0;
}

// Stores the order without moving a row; a column out of range means the block column.
// PlaceNewRows searches rows it takes to be in the current order, so a Relayout has to come before
// the next rows are placed.
void qvVeskReportGrid::SetSort(int column, bool ascending)
{
    m_sortColumn = column >= 0 && column < kColumnCount ? column : kBlockColumn;
    m_ascending = ascending;
}

int qvVeskReportGrid::CompareRows(const qvVeskReportRow& a, const qvVeskReportRow& b, int column,
                                  bool ascending)
{
    int result = 0;
    switch (column)
    {
    case kBlockColumn:
        // Subtracted in 64 bits: as uint32_t, block 1 minus block 2 would wrap to a large positive
        // number and sort the wrong way round.
        result = Sign(static_cast<int64_t>(a.block) - static_cast<int64_t>(b.block));
        break;
    case kTypeColumn:
        result = Sign(static_cast<int64_t>(a.type) - static_cast<int64_t>(b.type));
        break;
    case kToolColumn:
        result = Sign(static_cast<int64_t>(a.tool) - b.tool);
        break;
    case kOperationColumn:
        result = Sign(static_cast<int64_t>(a.operation) - b.operation);
        break;
    case kMessageColumn:
        result = Sign(a.message.compare(b.message));
        break;
    default:
        // An unknown column makes the rows equal.
        break;
    }
    // Equal rows give 0 in both directions, so they keep the order they came in even when sorted
    // descending.
    return ascending ? result : -result;
}

int qvVeskReportGrid::TypeImage(uint32_t type)
{
    return type < kTypeLookCount ? kTypeLooks[type].image : 0;
}

std::string qvVeskReportGrid::TypeCaption(uint32_t type)
{
    // Tested before the table is read, since a type may lie beyond its end; type 12 is captioned
    // with its number.
    if (type >= kTypeLookCount || kTypeLooks[type].text == 0)
        return misc::from_value(type);
    return GetResourceText(kTypeLooks[type].text, kReportSection);
}

std::string
qvVeskReportGrid::OperationCaption(int32_t index,
                                   const opCollection::qvVeskanOperationIterator& operation)
{
    const std::string text = GetResourceText(1, kTreeSection);
    // These values remain when the iterator throws, so the caption then shows number 0 and an
    // empty comment.
    long number = 0;
    std::string comment;
    try
    {
        number = operation.GetOperationNumber();
        comment = operation.GetOperationComment();
    }
    catch (const misc::qvException&)
    {
        // A row of no loaded operation still gets its group.
    }
    std::vector<char> buffer(kCaptionBuffer);
    // Index 2, number 10 and comment "Face" end in "2 : #10 - Face". A long comment is cut to fit
    // the buffer, and the text is terminated in either case.
    std::snprintf(buffer.data(), buffer.size(), "%s %d : #%d - %s", text.c_str(), index,
                  static_cast<int>(number), comment.c_str());
    return buffer.data();
}

// Counts from 1 and walks from begin up to the match; -1 when the operation is not in the span.
int32_t
qvVeskReportGrid::GetOperationIndex(opCollection::qvVeskanOperationIterator begin,
                                    const opCollection::qvVeskanOperationIterator& end,
                                    const opCollection::qvVeskanOperationIterator& operation)
{
    int32_t index = 1;
    for (; begin != end; ++begin, ++index)
        if (begin == operation)
            return index;
    return -1;
}

// Ranks tools by where they first lead an operation; further tools of an operation do not count.
// With leading tools 5, 7, 5, 9 the fourth operation gets 3 and the third gets 1. An end iterator
// or an operation without tools gives -1.
int32_t qvVeskReportGrid::GetToolIndex(opCollection::qvVeskanOperationIterator begin,
                                       const opCollection::qvVeskanOperationIterator& end,
                                       const opCollection::qvVeskanOperationIterator& operation)
{
    if (operation == end || operation.GetToolsCount() == 0)
        return -1;
    const long tool = operation.GetToolsBegin()->GetNumber();
    std::vector<long> seen;
    int32_t counter = 1;
    for (; begin != end; ++begin)
    {
        // An operation without tools takes no rank; it must not end the walk.
        if (begin.GetToolsCount() == 0)
            continue;
        const long first = begin.GetToolsBegin()->GetNumber();
        if (first == tool)
            return counter;
        // A tool that led an earlier operation already has its rank and must not raise the counter
        // again.
        if (std::find(seen.begin(), seen.end(), first) == seen.end())
        {
            seen.push_back(first);
            ++counter;
        }
    }
    return -1;
}

// Has to run before the lookups below and again when other operations are loaded; with the same
// span it returns at once. One pass fills both tables, which saves a walk over the operations for
// each row.
void qvVeskReportOperationIndexes::Update(const opCollection::qvVeskanOperationIterator& begin,
                                          const opCollection::qvVeskanOperationIterator& end)
{
    if (m_valid && begin == m_begin && end == m_end)
        return;
    m_begin = begin;
    m_end = end;
    m_operations.clear();
    m_tools.clear();
    // A tool's rank is fixed where it first leads an operation.
    std::unordered_map<long, int32_t> ranks;
    for (opCollection::qvVeskanOperationIterator operation = begin; operation != end; ++operation)
    {
        // Both tables get one entry per operation, so a place in one is valid in the other; an
        // operation without tools fills its place with -1.
        m_operations.push_back(operation);
        if (operation.GetToolsCount() == 0)
        {
            m_tools.push_back(-1);
            continue;
        }
        const long tool = operation.GetToolsBegin()->GetNumber();
        // emplace keeps the entry of a tool seen before and returns it. Leading tools 5, 7, 5, 9
        // give the ranks 1, 2, 1, 3, as the grid's GetToolIndex does.
        const auto found = ranks.emplace(tool, static_cast<int32_t>(ranks.size() + 1)).first;
        m_tools.push_back(found->second);
    }
    m_valid = true;
}

int32_t qvVeskReportOperationIndexes::GetOperationIndex(
    const opCollection::qvVeskanOperationIterator& operation) const
{
    // An iterator's index is its place among the operations of its load.
    const size_t index = operation.GetIndex();
    // The comparison rejects an iterator whose index fits but which is not the one stored there.
    // The result counts from 1, so place 0 gives 1.
    if (index < m_operations.size() && m_operations[index] == operation)
        return static_cast<int32_t>(index + 1);
    return -1;
}

int32_t qvVeskReportOperationIndexes::GetToolIndex(
    const opCollection::qvVeskanOperationIterator& operation) const
{
    const int32_t index = GetOperationIndex(operation);
    // The index counts from 1 and the table from 0; an unknown operation has no entry to read.
    return index < 0 ? -1 : m_tools[static_cast<size_t>(index - 1)];
}
