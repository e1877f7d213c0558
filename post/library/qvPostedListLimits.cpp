/*
 * Checks a whole posted list against the travel limits of its machine and repairs rotary angles
 * that fall outside them. Each constructor sets exactly one of the three list pointers, and that
 * pointer later selects the branch to take. The full check tests the box, shifts the angles by
 * whole turns if a rotary limit is exceeded, and rewinds the list if shifting fails. The rotary
 * axes are recorded last, so the record shows what the repair left over.
 */
#include "post/library/qvPostedListLimits.h"

#include "post/library/qvPostLimitChecks.h"
#include "post/library/qvRewinders.h"

#include "foundation/misc/qvException.h"

#include <algorithm>
#include <cmath>

namespace post
{

namespace
{

// The box checks use this fixed tolerance, while the rotary checks take theirs from the
// parameters.
constexpr double kTranslationalTolerance = 1e-12;

// Stops a null list at construction, so that the methods can take "neither 3 nor 4 axes" to mean 5
// and dereference without another test. Only the pointer is tested: a list without moves is
// accepted and yields no violation.
template <class List> void RequireList(const misc::qvAutoPointer<List>& list)
{
    if (list.IsNull())
        throw misc::qvException(0, "Accessing QV_NULL pointer", nullptr);
}

template <class List>
bool CheckTranslational(const List& list, const qvMachDef& definition, qvPostLimitType& record)
{
    bool passed = false;
    // The check stands left of the || so that it runs for every move. With the operands swapped,
    // the first violation would end the recording of extremes.
    for (const auto& move : list)
        passed =
            CheckTranslationalLimits(move, definition, record, kTranslationalTolerance) || passed;
    return passed;
}

} // namespace

qvPostedListLimits::qvPostedListLimits(const misc::qvAutoPointer<qvPosted3axList>& list,
                                       const qv3axMachDef& definition, const qvLTXParam& parameters,
                                       const qvMachDef::Point& partOrigin, double toolLength)
    : m_list3(list), m_definition(definition), m_parameters(parameters), m_partOrigin(partOrigin),
      m_toolLength(toolLength)
{
    RequireList(list);
}

qvPostedListLimits::qvPostedListLimits(const misc::qvAutoPointer<qvPosted4axList>& list,
                                       const qv4axMachDef& definition, const qvLTXParam& parameters,
                                       const qvMachDef::Point& partOrigin, double toolLength)
    : m_list4(list), m_definition(definition), m_parameters(parameters), m_partOrigin(partOrigin),
      m_toolLength(toolLength)
{
    RequireList(list);
}

qvPostedListLimits::qvPostedListLimits(const misc::qvAutoPointer<qvPosted5axList>& list,
                                       const qv5axMachDef& definition, const qvLTXParam& parameters,
                                       const qvMachDef::Point& partOrigin, double toolLength)
    : m_list5(list), m_definition(definition), m_parameters(parameters), m_partOrigin(partOrigin),
      m_toolLength(toolLength)
{
    RequireList(list);
}

bool qvPostedListLimits::CheckListTranslational(qvPostLimitType& record) const
{
    if (!m_list3.IsNull())
        return CheckTranslational(*m_list3, m_definition, record);
    if (!m_list4.IsNull())
        return CheckTranslational(*m_list4, m_definition, record);
    return CheckTranslational(*m_list5, m_definition, record);
}

bool qvPostedListLimits::CheckListRotary(qvPostLimitType& record) const
{
    const double tolerance = m_parameters.GetLimitTolerance();
    bool passed = false;
    if (!m_list4.IsNull())
    {
        // This downcast holds because the constructor that sets m_list4 accepts only a
        // qv4axMachDef; the 5-axis branches rely on the same pairing.
        const auto& definition = static_cast<const qv4axMachDef&>(m_definition);
        for (const qvPosted4axMove& move : *m_list4)
            passed = Check4axRotaryLimits(move, definition, tolerance, record) || passed;
    }
    else if (!m_list5.IsNull())
    {
        const auto& definition = static_cast<const qv5axMachDef&>(m_definition);
        for (const qvPosted5axMove& move : *m_list5)
            passed = Check5axRotaryLimits(move, definition, tolerance, record) || passed;
    }
    return passed;
}

// Stops at the first violating move and takes no record, so the caller's record does not pick up
// rotary extremes that a repair may still remove.
bool qvPostedListLimits::ListExceedsRotary() const
{
    const double tolerance = m_parameters.GetLimitTolerance();
    if (!m_list4.IsNull())
    {
        const auto& definition = static_cast<const qv4axMachDef&>(m_definition);
        return std::any_of(m_list4->begin(), m_list4->end(),
                           [&](const qvPosted4axMove& move)
                           { return Exceeds4axRotaryLimits(move, definition, tolerance); });
    }
    if (!m_list5.IsNull())
    {
        const auto& definition = static_cast<const qv5axMachDef&>(m_definition);
        return std::any_of(m_list5->begin(), m_list5->end(),
                           [&](const qvPosted5axMove& move)
                           { return Exceeds5axRotaryLimits(move, definition, tolerance); });
    }
    return false;
}

// The 4-axis move has a single angle, so the axis number matters only for 5 axes. Adding one shift
// to all moves keeps the differences between successive angles.
void qvPostedListLimits::ShiftAxis(double shift, int axis)
{
    if (!m_list4.IsNull())
        for (qvPosted4axMove& move : *m_list4)
            move.SetAngle(move.GetAngle() + shift);
    else if (!m_list5.IsNull())
        for (qvPosted5axMove& move : *m_list5)
        {
            const int16_t index = static_cast<int16_t>(axis);
            move.SetAngle(move.GetAngle(index) + shift, index);
        }
}

bool qvPostedListLimits::FitRangeByTurns(double minimum, double maximum, double lo, double hi,
                                         int axis)
{
    const double tolerance = m_parameters.GetLimitTolerance();
    // An inverted range cannot be fitted. The start values 1e308 and 0.0 give one for a list
    // without moves.
    if (maximum + tolerance < minimum)
        return true;
    if (lo - tolerance <= minimum && maximum <= hi + tolerance)
        return false;
    // A span wider than the travel fits at no shift, so the angles stay untouched.
    if ((hi - lo) + tolerance < (maximum - minimum))
        return true;
    // The fewest turns that bring the minimum up to lo. With a travel of 0 to 360, angles from 370
    // to 400 give ceil(-370 / 360) = -1 and become 10 to 40. Angles from -30 to 100 give 1 turn
    // and would become 330 to 460, which passes hi, so nothing is shifted and the answer is true.
    const double shift = 360.0 * std::ceil((lo - minimum) / 360.0);
    if (hi + tolerance < maximum + shift)
        return true;
    ShiftAxis(shift, axis);
    return false;
}

bool qvPostedListLimits::ShiftByTurns()
{
    if (!m_list4.IsNull())
    {
        const auto& definition = static_cast<const qv4axMachDef&>(m_definition);
        double minimum = 1e308, maximum = 0.0;
        for (const qvPosted4axMove& move : *m_list4)
        {
            minimum = std::min(minimum, move.GetAngle());
            maximum = std::max(maximum, move.GetAngle());
        }
        return FitRangeByTurns(minimum, maximum, definition.GetMinAngle(), definition.GetMaxAngle(),
                               0);
    }
    if (m_list5.IsNull())
        return false;
    const auto& definition = static_cast<const qv5axMachDef&>(m_definition);
    double minimum[2] = {1e308, 1e308}, maximum[2] = {0.0, 0.0};
    bool first = true;
    // The flag stays true through both axes of the first move, so each range starts from a real
    // angle.
    for (const qvPosted5axMove& move : *m_list5)
        for (int16_t axis = 0; axis < 2; ++axis)
        {
            const double angle = move.GetAngle(axis);
            minimum[axis] = first ? angle : std::min(minimum[axis], angle);
            maximum[axis] = first ? angle : std::max(maximum[axis], angle);
            first = first && axis == 0;
        }
    if (FitRangeByTurns(minimum[0], maximum[0], definition.GetFirstMinAngle(),
                        definition.GetFirstMaxAngle(), 0))
        return true;
    return FitRangeByTurns(minimum[1], maximum[1], definition.GetSecondMinAngle(),
                           definition.GetSecondMaxAngle(), 1);
}

void qvPostedListLimits::RewindList(bool keepRecords)
{
    if (!m_list4.IsNull())
        qv4axRewinder(m_list4, static_cast<const qv4axMachDef&>(m_definition), m_parameters,
                      m_partOrigin, m_toolLength, keepRecords)
            .Rewind();
    else if (!m_list5.IsNull())
        qv5axRewinder(m_list5, static_cast<const qv5axMachDef&>(m_definition), m_parameters,
                      m_partOrigin, m_toolLength, keepRecords)
            .Rewind();
}

// The box is tested before any repair, so violations of the original moves stay in the record even
// if a rewind changes the list.
bool qvPostedListLimits::CheckListAll(qvPostLimitType& record, bool keepRecords)
{
    bool translational = CheckListTranslational(record);
    // ShiftByTurns runs only when a rotary limit is exceeded, and its true answer means that turns
    // alone were not enough.
    if (ListExceedsRotary() && ShiftByTurns())
    {
        RewindList(keepRecords);
        // The rewind's retract and approach moves must fit the box as well.
        translational = CheckListTranslational(record) || translational;
    }
    const bool rotary = CheckListRotary(record);
    return rotary || translational;
}

// Leaves the box untested, also after a rewind; a caller that needs both must use CheckListAll.
bool qvPostedListLimits::CheckListRotaryAll(qvPostLimitType& record, bool keepRecords)
{
    if (ListExceedsRotary() && ShiftByTurns())
        RewindList(keepRecords);
    return CheckListRotary(record);
}

} // namespace post
