/*
 * Ties each combination of tool shape and number of sides to a concrete sweeper type and declares
 * the functions that create them. The nail setter is the root of every type chain: it fixes the
 * scan context, then the scanner, then the sweeper built on that scanner. A two-sided sweeper
 * pairs a low and a high view of the same shape. Callers either pass the contexts themselves or
 * pass an intersector, from which the templates at the end fetch them; capsules have only the form
 * that takes contexts.
 */
#pragma once

#include "verifier/intersection/qvvFieldScanner.h"
#include "verifier/intersection/qvvIntermediateDexelField.h"
#include "verifier/intersection/qvvSweepers.h"

namespace Verifier
{
namespace qvvSISweepersFactory
{

// The setter type separates the three kinds of context, so a sweeper has to be given the context
// whose setter its scanner was built with.
typedef qvvFieldScanContext<qvvHeightFieldNailSetter> OneSideContext;
typedef qvvFieldScanContext<SI::qvvIntermediateDexelField::LowNailSetter> LowContext;
typedef qvvFieldScanContext<SI::qvvIntermediateDexelField::HighNailSetter> HighContext;

// Each scanner uses the same nail setter as the context with the matching prefix. Change a setter
// in both places, because the creators hand that context to sweepers built on this scanner.
typedef qvvTFieldCoordinateScanner_RangeAndBounding<qvvHeightFieldNailSetter> OneSideScanner;
typedef qvvTFieldCoordinateScanner_RangeAndBounding<SI::qvvIntermediateDexelField::LowNailSetter>
    LowScanner;
typedef qvvTFieldCoordinateScanner_RangeAndBounding<SI::qvvIntermediateDexelField::HighNailSetter>
    HighScanner;

typedef SI::Solid::qvvHalfSphereSweeper<OneSideScanner> OneSideSphereSweeper;
typedef SI::Solid::qvvCapsuleSweeper<OneSideScanner> OneSideCapsuleSweeper;
typedef SI::Solid::qvvCylinderSweeper<OneSideScanner> OneSideCylinderSweeper;
typedef SI::Solid::qvvConeSweeper<OneSideScanner> OneSideConeSweeper;
// The low view comes first and the high view second. The creators pass their contexts in the same
// order, so swapping the views here means swapping the constructor arguments too.
typedef SI::Solid::qvvTwoViewSweeper<SI::Solid::qvvHalfSphereSweeper<LowScanner>,
                                     SI::Solid::qvvHalfSphereSweeper<HighScanner>>
    TwoSidesSphereSweeper;
typedef SI::Solid::qvvTwoViewSweeper<SI::Solid::qvvCapsuleSweeper<LowScanner>,
                                     SI::Solid::qvvCapsuleSweeper<HighScanner>>
    TwoSidesCapsuleSweeper;
typedef SI::Solid::qvvTwoViewSweeper<SI::Solid::qvvCylinderSweeper<LowScanner>,
                                     SI::Solid::qvvCylinderSweeper<HighScanner>>
    TwoSidesCylinderSweeper;
typedef SI::Solid::qvvTwoViewSweeper<SI::Solid::qvvConeSweeper<LowScanner>,
                                     SI::Solid::qvvConeSweeper<HighScanner>>
    TwoSidesConeSweeper;

// Each returns a new sweeper the caller owns, bound to the scan context(s)
// of the intersector that will own it.
SI::Solid::qvvSweeper* CreateSphereSweeperOneSide(const qvvSphereSweeperParams& params,
                                                  OneSideContext* context);
// A ball whose upper half the element above it holds: the capsule sweeper.
SI::Solid::qvvSweeper* CreateCapsuleSweeperOneSide(const qvvSphereSweeperParams& params,
                                                   OneSideContext* context);
SI::Solid::qvvSweeper* CreateCylinderSweeperOneSide(const qvvCylinderSweeperParams& params,
                                                    OneSideContext* context);
SI::Solid::qvvSweeper* CreateConeSweeperOneSide(const qvvConeSweeperParams& params,
                                                OneSideContext* context);
// One params object describes the shape for both views; only the contexts differ between low and
// high.
SI::Solid::qvvSweeper* CreateSphereSweeperTwoSides(const qvvSphereSweeperParams& params,
                                                   LowContext* low, HighContext* high);
SI::Solid::qvvSweeper* CreateCapsuleSweeperTwoSides(const qvvSphereSweeperParams& params,
                                                    LowContext* low, HighContext* high);
SI::Solid::qvvSweeper* CreateCylinderSweeperTwoSides(const qvvCylinderSweeperParams& params,
                                                     LowContext* low, HighContext* high);
SI::Solid::qvvSweeper* CreateConeSweeperTwoSides(const qvvConeSweeperParams& params,
                                                 LowContext* low, HighContext* high);

// The same for an intersector: a one-sided one gives its height-field
// context (GetScanContext), a two-sided one its low and high contexts.
template <class Intersector>
SI::Solid::qvvSweeper* CreateSphereSweeperOneSide(const qvvSphereSweeperParams& params,
                                                  Intersector& intersector)
{
    // A OneSideContext pointer matches the plain overload above, which is preferred to this
    // template, so the call forwards and does not recurse. The intersector is resolved at compile
    // time and needs no common base class, only a GetScanContext with a fitting result.
    return CreateSphereSweeperOneSide(params, intersector.GetScanContext());
}
template <class Intersector>
SI::Solid::qvvSweeper* CreateCylinderSweeperOneSide(const qvvCylinderSweeperParams& params,
                                                    Intersector& intersector)
{
    return CreateCylinderSweeperOneSide(params, intersector.GetScanContext());
}
template <class Intersector>
SI::Solid::qvvSweeper* CreateConeSweeperOneSide(const qvvConeSweeperParams& params,
                                                Intersector& intersector)
{
    return CreateConeSweeperOneSide(params, intersector.GetScanContext());
}
template <class Intersector>
SI::Solid::qvvSweeper* CreateSphereSweeperTwoSides(const qvvSphereSweeperParams& params,
                                                   Intersector& intersector)
{
    // Three arguments can only match the overload that takes both contexts. The intersector must
    // offer GetLowScanContext and GetHighScanContext, and since the sweeper is bound to what they
    // return, those contexts have to outlive its use.
    return CreateSphereSweeperTwoSides(params, intersector.GetLowScanContext(),
                                       intersector.GetHighScanContext());
}
template <class Intersector>
SI::Solid::qvvSweeper* CreateCylinderSweeperTwoSides(const qvvCylinderSweeperParams& params,
                                                     Intersector& intersector)
{
    return CreateCylinderSweeperTwoSides(params, intersector.GetLowScanContext(),
                                         intersector.GetHighScanContext());
}
template <class Intersector>
SI::Solid::qvvSweeper* CreateConeSweeperTwoSides(const qvvConeSweeperParams& params,
                                                 Intersector& intersector)
{
    return CreateConeSweeperTwoSides(params, intersector.GetLowScanContext(),
                                     intersector.GetHighScanContext());
}

} // namespace qvvSISweepersFactory
} // namespace Verifier
