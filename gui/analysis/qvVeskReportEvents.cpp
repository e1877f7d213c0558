/*
 * Sorts reported blocks into ranges and words the texts shown for them. Add picks the groups of an
 * event type, then the group with the same names, and there finds the block known, lengthens the
 * range before it or inserts a new one. When it lengthens a collision's range, MergeMargins folds
 * the new margins into the stored ones. The Result of Add points at a range the map holds, so that
 * pointer is good until the type is removed or the map is cleared.
 */
#include "gui/analysis/qvVeskReportEvents.h"

#include <cmath>
#include <iterator>

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvStringTokenizer.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/qvVeskGuiTolerances.h"

namespace
{

const char* const kTextSection = "qvVeskan";

// Margins within the tolerance count as zero, the limit itself included.
bool IsZero(double value)
{
    return std::fabs(value) <= veskgui::kReportMarginZero;
}

// A value text that is no number counts as no margin.
double MarginOf(const std::string& text)
{
    double value = 0.0;
    try
    {
        misc::to_value(text, value);
    }
    catch (const misc::qvException&)
    {
        return 0.0;
    }
    return value;
}

std::string Number(double value)
{
    return misc::from_double_value(value, veskgui::kReportMarginDecimals);
}

} // namespace

qvVeskReportEventMap::Result qvVeskReportEventMap::Add(int type,
                                                       const std::vector<std::string>& names,
                                                       uint32_t block, const std::string& comment,
                                                       const std::vector<std::string>& values)
{
    // Other types, and collisions with another number of values, keep both margins at 0 and skip
    // MergeMargins below.
    const bool twoValues = type == kCollisionType && values.size() == 2;
    qvVeskReportEventRangePtr range(new qvVeskReportEventRange);
    range->first = block;
    range->last = block;
    range->comment = comment;
    if (twoValues)
    {
        range->leftMargin = MarginOf(values[0]);
        range->rightMargin = MarginOf(values[1]);
    }

    Result result;
    // The first event of a type creates its entry here, and that entry is what HasEvents looks
    // for.
    Groups& groups = m_types[type];
    qvVeskReportEventGroup* group = nullptr;
    for (qvVeskReportEventGroup& candidate : groups)
    {
        // The order of the names counts: A, B and B, A make two groups.
        if (candidate.names == names)
        {
            group = &candidate;
            break;
        }
    }
    if (group == nullptr)
    {
        groups.push_back(qvVeskReportEventGroup{names, {}});
        group = &groups.back();
    }
    else
    {
        // The range starting at the block or the last one before it.
        auto after = group->ranges.upper_bound(block);
        // With a range 10 to 12 in the group, block 11 is known, block 13 makes it 10 to 13 and
        // block 20 gets a range of its own.
        if (after != group->ranges.begin())
        {
            qvVeskReportEventRange& before = **std::prev(after);
            if (before.first == block || before.last >= block)
                return result;
            // Widened to 64 bits, because adding 1 to the highest uint32_t would wrap to 0.
            if (static_cast<uint64_t>(before.last) + 1 == block)
            {
                // Changing last inside the set is allowed since the ranges are ordered by first
                // alone.
                before.last = block;
                result.outcome = kExtended;
                result.range = &before;
                result.label =
                    BlockLabel(before.first, before.comment) + " - " + BlockLabel(block, comment);
                if (twoValues && range->leftMargin > 0.0)
                    result.marginsChanged = MergeMargins(range->leftMargin, range->rightMargin,
                                                         before.leftMargin, before.rightMargin);
                return result;
            }
        }
    }
    result.outcome = kNewRange;
    result.range = range.GetPointer();
    group->ranges.insert(range);
    return result;
}

const qvVeskReportEventMap::Groups& qvVeskReportEventMap::GetEvents(int type) const
{
    const auto found = m_types.find(type);
    if (found == m_types.end())
        throw misc::qvException(0, "There are no such events in the event map", nullptr);
    return found->second;
}

qvVeskReportEventMap::Groups& qvVeskReportEventMap::GetEvents(int type)
{
    // operator[] would leave an empty entry behind for an unknown type and make HasEvents true.
    const auto found = m_types.find(type);
    if (found == m_types.end())
        throw misc::qvException(0, "There are no such events in the event map", nullptr);
    return found->second;
}

std::string qvVeskReportEventMap::FirstToken(const std::string& comment)
{
    misc::qvStringTokenizer tokenizer(" ", "\"", true);
    tokenizer.SetCharDelimiters(" ");
    tokenizer.Parse(comment);
    return tokenizer.GetSize() == 0 ? std::string() : tokenizer[0];
}

std::string qvVeskReportEventMap::BlockLabel(uint32_t block, const std::string& comment)
{
    const std::string token = FirstToken(comment);
    // Comment "N120 X5" labels its block "N120"; block 35 without a comment is labelled with its
    // number.
    return token.empty() ? misc::from_value(block) : token;
}

bool qvVeskReportEventMap::MergeMargins(double left, double right, double& storedLeft,
                                        double& storedRight)
{
    // A range that touched only on its left keeps that; no new left margin
    // says nothing.
    if ((storedLeft > 0.0 && IsZero(storedRight)) || IsZero(left))
        return false;
    // A later block without a right margin makes the range one without it too: stored 0.2 and 0.5
    // with new 0.1 and 0 become 0.1 and 0.
    if (IsZero(right))
    {
        const bool changed = storedLeft != left || storedRight != 0.0;
        storedLeft = left;
        storedRight = 0.0;
        return changed;
    }
    bool changed = false;
    // From here the margins only move apart: stored 0.2 and 0.5 with new 0.1 and 0.4 become 0.1
    // and 0.5. A stored right margin of 0 is not raised.
    if (left < storedLeft)
    {
        storedLeft = left;
        changed = true;
    }
    if (right > storedRight && storedRight > 0.0)
    {
        storedRight = right;
        changed = true;
    }
    return changed;
}

std::string qvVeskReportEventMap::CollisionMessage(const std::string& first,
                                                   const std::string& second, double left,
                                                   double right)
{
    std::string message =
        GetResourceText(9, kTextSection) + first + GetResourceText(10, kTextSection) + second;
    if (IsZero(left))
        return message;
    // Margins 0.1 and 0.3 are shown as a span; a right margin that is not greater, such as 0,
    // leaves the left one alone behind text 107.
    if (right > left)
        return message + "," + GetResourceText(106, kTextSection) + Number(left) + " - " +
               Number(right);
    return message + "," + GetResourceText(106, kTextSection) + GetResourceText(107, kTextSection) +
           Number(left);
}
