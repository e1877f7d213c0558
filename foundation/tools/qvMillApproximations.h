/*
 * Ties one approximation class to each mill type it names. Most of these classes come from a
 * shared macro, while the lollipop mill has a handwritten template that overrides the step
 * extending the contour to the flute length.
 */
#pragma once

#include "foundation/tools/qvChamferMill.h"
#include "foundation/tools/qvDoveMill.h"
#include "foundation/tools/qvMills.h"
#include "foundation/tools/qvTaperMill.h"
#include "foundation/tools/qvTypedToolApproximation.h"

namespace cadcam
{

QV_TYPED_APPROXIMATION(qvEndMillApproximation, qvEndMill)
QV_TYPED_APPROXIMATION(qvBullMillApproximation, qvBullMill)
QV_TYPED_APPROXIMATION(qvSpherMillApproximation, qvSpherMill)
QV_TYPED_APPROXIMATION(qvRadMillApproximation, qvRadMill)
QV_TYPED_APPROXIMATION(qvFaceMillApproximation, qvFaceMill)
QV_TYPED_APPROXIMATION(qvSlotMillApproximation, qvSlotMill)
QV_TYPED_APPROXIMATION(qvChamferMillApproximation, qvChamferMill)
QV_TYPED_APPROXIMATION(qvDoveMillApproximation, qvDoveMill)
QV_TYPED_APPROXIMATION(qvTaperMillApproximation, qvTaperMill)

// The ball on its neck; the neck may be a cone up to the shoulder.
template <class T> class qvLolMillApproximation : public qvTypedToolApproximation<T, qvLolMill>
{
public:
    // The base depends on T, so its PointPointer is not found by plain name in this template; the
    // alias makes it usable in the signatures below.
    typedef typename qvTypedToolApproximation<T, qvLolMill>::PointPointer PointPointer;

    qvLolMillApproximation(const qvLolMill& tool, const T& chordTolerance,
                           const T& profileTolerance);
    ~qvLolMillApproximation() override = default;

    PointPointer ExtendToFluteLength(qv2dContour<T>& contour, const PointPointer& start,
                                     const qvTypedRevolvedTool& tool) const override;

private:
    void BuildProfile();
};
// Code using the double version links to one instantiation made elsewhere instead of generating
// its own.
extern template class qvLolMillApproximation<double>;

} // namespace cadcam
