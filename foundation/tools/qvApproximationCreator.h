#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/tools/qvRevolvedToolApproximation.h"
#include "foundation/tools/qvToolVisitor.h"

namespace cadcam
{

// Makes the approximation of the visited tool's own type; tools without one
// (wire, lathe, abstract revolved) leave it as it was.
template <class T> class qvRevolvedToolApproximationCreator : public qvToolVisitor
{
public:
    qvRevolvedToolApproximationCreator(T chordTolerance, T profileTolerance);
    ~qvRevolvedToolApproximationCreator() override = default;

    misc::qvAutoPointer<qvRevolvedToolApproximation<T>> GetApproximation() const
    {
        return m_approximation;
    }

    QV_TOOL_VISIT_OVERRIDES

private:
    template <class A, class Tool> void Create(const Tool& tool);

    misc::qvAutoPointer<qvRevolvedToolApproximation<T>> m_approximation;
    T m_chordTolerance;
    T m_profileTolerance;
};

extern template class qvRevolvedToolApproximationCreator<double>;

} // namespace cadcam
