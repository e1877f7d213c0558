// The program's moves against the machine's travel, all at once: a program
// that leaves it is loaded and can be looked at where it does.
#include "outside/veskan/core/qvVeskanFacade.h"

#include "outside/veskan/core/qvVeskanOperationStore.h"

// Gives the violations in program order; a move with several axes outside their travel gives one
// entry for each of them. Without machine axes the result is empty, since LimitViolations then
// finds nothing.
std::vector<qvVeskanFacade::LimitViolation> qvVeskanFacade::GetLimitViolations() const
{
    std::vector<LimitViolation> found;
    const opCollection::qvVeskanOperationList held = m_operations;
    const auto& operations = held.GetStore()->GetOperations();
    for (size_t o = 0; o < operations.size(); ++o)
        for (size_t m = 0; m < operations[o].m_moves.size(); ++m)
            for (const AxisViolation& violation : LimitViolations(o, m))
            {
                const qvVeskanAxis& axis = m_machineAxes[violation.m_axis];
                // The bare end of the travel, without the tolerance that LimitViolations allows: a
                // value of 120 against a maximum of 100 is listed with the limit 100. A value that
                // is not finite passed neither end and gets 0.0.
                const double limit =
                    violation.m_kind == qvVeskanPluginNotificationHandler::oorBelowMinimum
                        ? axis.GetMinValue()
                    : violation.m_kind == qvVeskanPluginNotificationHandler::oorAboveMaximum
                        ? axis.GetMaxValue()
                        : 0.0;
                found.push_back({opCollection::qvVeskanOperationIterator(held.GetStore(), o),
                                 opCollection::qvVeskanComplexMoveIterator(held.GetStore(), o, m),
                                 axis.GetAxisName(), violation.m_kind, violation.m_value, limit});
            }
    return found;
}
