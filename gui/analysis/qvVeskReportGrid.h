#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "outside/veskan/core/qvVeskanOperationCollection.h"

// The report control's rows, their grouping by operation and event type and
// the rules behind its columns, apart from any window.

struct qvVeskReportGroup;

// What the grid shows: a group or an event row.
struct qvVeskReportNode
{
    explicit qvVeskReportNode(bool group) : isGroup(group) {}
    const bool isGroup;
    // The group that shows it; null while not laid out.
    qvVeskReportGroup* parent = nullptr;
    // Its line in the control's list; only meant while the list holds it
    // there.
    size_t line = 0;
};

struct qvVeskReportRow : qvVeskReportNode
{
    qvVeskReportRow() : qvVeskReportNode(false) {}

    uint64_t id = 0;
    // The five columns: block label, event type, tool index, 1-based
    // operation index, message.
    std::string label;
    uint32_t type = 0;
    int32_t tool = -1;
    int32_t operation = -1;
    std::string message;
    // What selecting the row goes to.
    opCollection::qvVeskanOperationIterator operationIterator;
    uint32_t block = 0;
};

struct qvVeskReportGroup : qvVeskReportNode
{
    qvVeskReportGroup() : qvVeskReportNode(true) {}

    // Operation groups hold type groups, type groups hold rows.
    bool byType = false;
    std::string caption;
    // The rows' operation column; the 0-based index is one less.
    int32_t operation = -1;
    uint32_t type = 0;
    // An operation group of a known operation: it shows the operation's
    // colour and is marked while the simulation is in it.
    bool knownOperation = false;
    // The gouge group while placeholder rows stand in for the gouges.
    bool pendingGouges = false;
    // Names the group across layouts, for its expanded state.
    std::string key;
    std::vector<qvVeskReportGroup*> groups;
    std::vector<qvVeskReportRow*> rows;
};

// The operation and tool indexes of the loaded operations, found once per
// load: a report row asks for both, and a walk per row costs too much on
// large tool paths.
class qvVeskReportOperationIndexes
{
public:
    // Finds the indexes anew when the range is not the one of last time.
    void Update(const opCollection::qvVeskanOperationIterator& begin,
                const opCollection::qvVeskanOperationIterator& end);
    // As qvVeskReportGrid::GetOperationIndex and GetToolIndex.
    int32_t GetOperationIndex(const opCollection::qvVeskanOperationIterator& operation) const;
    int32_t GetToolIndex(const opCollection::qvVeskanOperationIterator& operation) const;
    // Lets go of the operations: they keep their load alive.
    void Reset() { *this = qvVeskReportOperationIndexes(); }

private:
    opCollection::qvVeskanOperationIterator m_begin;
    opCollection::qvVeskanOperationIterator m_end;
    bool m_valid = false;
    std::vector<opCollection::qvVeskanOperationIterator> m_operations;
    std::vector<int32_t> m_tools;
};

class qvVeskReportGrid
{
public:
    enum Column
    {
        kBlockColumn = 0,
        kTypeColumn = 1,
        kToolColumn = 2,
        kOperationColumn = 3,
        kMessageColumn = 4,
        kColumnCount = 5
    };
    static constexpr uint32_t kGougeType = 10;

    qvVeskReportGrid() = default;
    qvVeskReportGrid(const qvVeskReportGrid&) = delete;
    qvVeskReportGrid& operator=(const qvVeskReportGrid&) = delete;

    // The grid owns the row; it shows after the next Relayout.
    qvVeskReportRow* Add(std::unique_ptr<qvVeskReportRow> row);
    // Null for a row that is gone.
    qvVeskReportRow* Find(uint64_t id) const;
    // The number of rows removed; gouge rows take the placeholder list along.
    size_t RemoveType(uint32_t type);
    // The placeholder gouge rows; their number.
    size_t RemovePending();
    void RemoveAll();
    size_t GetRowCount() const { return m_rows.size(); }
    // In the order they were added.
    std::vector<const qvVeskReportRow*> GetRows() const;

    void AddPending(uint64_t id) { m_pending.push_back(id); }
    bool HasPending() const { return !m_pending.empty(); }
    const std::vector<uint64_t>& GetPending() const { return m_pending; }

    // Groups the rows anew: operation groups by operation index, inside
    // them type groups by type, rows in the sort order. Interface texts that
    // cannot be had throw.
    void Relayout();
    // What PlaceNewRows made: groups new at the top or inside an operation
    // group that was there, rows new in a type group that was there.
    struct Placement
    {
        std::vector<qvVeskReportGroup*> operationGroups;
        std::vector<qvVeskReportGroup*> typeGroups;
        std::vector<qvVeskReportRow*> rows;
    };
    // Puts the rows added since the last layout into their places, leaving
    // the others where they are.
    Placement PlaceNewRows();
    bool HasNewRows() const { return !m_unplaced.empty(); }
    const std::vector<qvVeskReportGroup*>& GetOperationGroups() const { return m_operationGroups; }
    size_t GetShownRowCount() const { return m_shownRows; }

    void SetSort(int column, bool ascending);
    int GetSortColumn() const { return m_sortColumn; }
    bool IsSortAscending() const { return m_ascending; }

    // The nodes shown, in order: each operation group, while open followed
    // by its type groups, each of them while open followed by its rows.
    void ListShown(std::vector<qvVeskReportNode*>& shown) const;
    bool IsOpen(const qvVeskReportGroup& group) const { return m_collapsed.count(group.key) == 0; }
    // Null when no group has the key.
    qvVeskReportGroup* FindGroup(const std::string& key) const;
    // 0 for operation groups, 1 for type groups, 2 for rows.
    static int Depth(const qvVeskReportNode& node);

    // Groups the user closed, by key; every other group shows open.
    std::set<std::string>& GetCollapsed() { return m_collapsed; }
    const std::set<std::string>& GetCollapsed() const { return m_collapsed; }

    // -1, 0 or 1. The block column orders by block number, never by the
    // label; the message column by text; the others by value.
    static int CompareRows(const qvVeskReportRow& a, const qvVeskReportRow& b, int column,
                           bool ascending);
    // The image of an event type in the report's image list.
    static int TypeImage(uint32_t type);
    // The caption of an event type's group.
    static std::string TypeCaption(uint32_t type);
    // "<operation text> <index> : #<number> - <comment>".
    static std::string OperationCaption(int32_t index,
                                        const opCollection::qvVeskanOperationIterator& operation);
    // The operation's 1-based place among [begin, end); -1 when not there.
    static int32_t GetOperationIndex(opCollection::qvVeskanOperationIterator begin,
                                     const opCollection::qvVeskanOperationIterator& end,
                                     const opCollection::qvVeskanOperationIterator& operation);
    // The 1-based rank of the operation's first tool among the distinct
    // first tools in operation order; operations without tools are passed
    // over. -1 for an operation without tools or one not in the range.
    static int32_t GetToolIndex(opCollection::qvVeskanOperationIterator begin,
                                const opCollection::qvVeskanOperationIterator& end,
                                const opCollection::qvVeskanOperationIterator& operation);

private:
    void ClearLayout();
    qvVeskReportGroup* NewOperationGroup(const qvVeskReportRow& row);
    qvVeskReportGroup* NewTypeGroup(qvVeskReportGroup& operation, uint32_t type);
    bool RowBefore(const qvVeskReportRow* a, const qvVeskReportRow* b) const
    {
        return CompareRows(*a, *b, m_sortColumn, m_ascending) < 0;
    }

    std::vector<std::unique_ptr<qvVeskReportRow>> m_rows;
    std::unordered_map<uint64_t, qvVeskReportRow*> m_byId;
    uint64_t m_nextId = 1;
    std::vector<uint64_t> m_pending;
    // Added, not yet laid out.
    std::vector<qvVeskReportRow*> m_unplaced;

    std::vector<std::unique_ptr<qvVeskReportGroup>> m_groups;
    std::vector<qvVeskReportGroup*> m_operationGroups;
    size_t m_shownRows = 0;
    int m_sortColumn = kBlockColumn;
    bool m_ascending = true;
    std::set<std::string> m_collapsed;
};
