#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/misc/qvAutoPointer.h"

// The report's events apart from any window: grouped by type and by the
// objects involved, consecutive blocks merged into ranges.

// A run of blocks that raised the same event between the same objects.
struct qvVeskReportEventRange
{
    uint32_t first = 0;
    uint32_t last = 0;
    // The first block's comment, without separators.
    std::string comment;
    // The report row that shows the range; 0 until it exists. An id, not a
    // pointer: rows may go while the range stays.
    uint64_t row = 0;
    // Collisions only.
    double leftMargin = 0.0;
    double rightMargin = 0.0;
};

typedef misc::qvAutoPointer<qvVeskReportEventRange> qvVeskReportEventRangePtr;

// Ranges by their first block; the first block never changes once a range
// is in a set.
struct qvVeskReportRangeOrder
{
    typedef void is_transparent;
    bool operator()(const qvVeskReportEventRangePtr& a, const qvVeskReportEventRangePtr& b) const
    {
        return a->first < b->first;
    }
    bool operator()(const qvVeskReportEventRangePtr& a, uint32_t b) const { return a->first < b; }
    bool operator()(uint32_t a, const qvVeskReportEventRangePtr& b) const { return a < b->first; }
};

struct qvVeskReportEventGroup
{
    // Two component ids for collisions, two object names for verification
    // failures, none for the other types.
    std::vector<std::string> names;
    std::set<qvVeskReportEventRangePtr, qvVeskReportRangeOrder> ranges;
};

class qvVeskReportEventMap
{
public:
    typedef std::list<qvVeskReportEventGroup> Groups;

    enum Outcome
    {
        // A range of its own: the caller shows it in a new row.
        kNewRange,
        // The block continued the range before it.
        kExtended,
        // The block lies in a range already: nothing changed.
        kKnown
    };

    struct Result
    {
        Outcome outcome = kKnown;
        qvVeskReportEventRange* range = nullptr;
        // kExtended: the range's block label, first and last.
        std::string label;
        // kExtended, collisions: the margins widened.
        bool marginsChanged = false;
    };

    // Collisions carry their margins as two value texts.
    static constexpr int kCollisionType = 2;

    Result Add(int type, const std::vector<std::string>& names, uint32_t block,
               const std::string& comment, const std::vector<std::string>& values);

    bool HasEvents(int type) const { return m_types.count(type) != 0; }
    // Throws misc::qvException 0 for a type without events.
    const Groups& GetEvents(int type) const;
    Groups& GetEvents(int type);
    void Remove(int type) { m_types.erase(type); }
    void Clear() { m_types.clear(); }

    // The first blank-separated token, quotes kept together; "" for none.
    static std::string FirstToken(const std::string& comment);
    // The comment's first token, or the number when there is none.
    static std::string BlockLabel(uint32_t block, const std::string& comment);
    // Merges a later event's margins (left, right) into a range's; true
    // when one of the range's margins was replaced.
    static bool MergeMargins(double left, double right, double& storedLeft, double& storedRight);
    // The collision text from the shipped texts of section "qvVeskan".
    static std::string CollisionMessage(const std::string& first, const std::string& second,
                                        double left, double right);

private:
    std::map<int, Groups> m_types;
};
