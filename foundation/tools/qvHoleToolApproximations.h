/*
 * Declares the approximation classes for hole-making tools, one per tool type, through macros that
 * take a class name and its tool. Tools with a pointed tip share qvPointedToolApproximation, whose
 * constructor builds the profile, so their own classes only pass on the tool and the two
 * tolerances. The others come straight from QV_TYPED_APPROXIMATION.
 */
#pragma once

#include "foundation/tools/qvDrillTools.h"
#include "foundation/tools/qvTypedToolApproximation.h"

namespace cadcam
{

QV_TYPED_APPROXIMATION(qvDrillApproximation, qvDrill)
QV_TYPED_APPROXIMATION(qvSpotDrillApproximation, qvSpotDrill)
QV_TYPED_APPROXIMATION(qvCtrDrillApproximation, qvCtrDrill)

// A cone with an optionally rounded point: countersinks and taps.
template <class T, class Tool>
class qvPointedToolApproximation : public qvTypedToolApproximation<T, Tool>
{
protected:
    // Protected, so the class can only serve as a base of the named tool classes.
    qvPointedToolApproximation(const Tool& tool, const T& chordTolerance, const T& profileTolerance)
        : qvTypedToolApproximation<T, Tool>(tool, chordTolerance, profileTolerance)
    {
        // BuildProfile is not virtual and the base constructor has already run, so the call is
        // well defined here.
        BuildProfile();
    }

private:
    void BuildProfile();
};

// The extern declaration keeps including sources from instantiating the double version themselves,
// so one source file must hold the matching explicit instantiation.
#define QV_POINTED_APPROXIMATION(Name, Tool)                                                       \
    template <class T> class Name : public qvPointedToolApproximation<T, Tool>                     \
    {                                                                                              \
    public:                                                                                        \
        Name(const Tool& tool, const T& chordTolerance, const T& profileTolerance)                 \
            : qvPointedToolApproximation<T, Tool>(tool, chordTolerance, profileTolerance)          \
        {                                                                                          \
        }                                                                                          \
        ~Name() override = default;                                                                \
    };                                                                                             \
    extern template class Name<double>;

QV_POINTED_APPROXIMATION(qvCSinkApproximation, qvCSink)
QV_POINTED_APPROXIMATION(qvTapLHApproximation, qvTapLH)
QV_POINTED_APPROXIMATION(qvTapRHApproximation, qvTapRH)

QV_TYPED_APPROXIMATION(qvReamerApproximation, qvReamer)
QV_TYPED_APPROXIMATION(qvCntrBoreApproximation, qvCntrBore)
QV_TYPED_APPROXIMATION(qvBoreBarApproximation, qvBoreBar)

} // namespace cadcam
