#pragma once

#include "verifier/intersection/qvvSIExtendedInterval.h"
#include "verifier/intersection/qvvSolidJointIntersector.h"
#include "verifier/intersection/qvvTorusContour.h"
#include "verifier/intersection/qvvTorusEnvelope.h"

#include <vector>

namespace Verifier
{

// The bottom of a bull-nose tool part: a flat disc of radius R0 = R - r at
// the tip inside the lower half of a torus (corner radius r). Moves arrive
// with z raised by r, so a point's z is the height of the tube's centre
// circle. Level moves are cut in closed form; inclined moves through the
// sampled lower envelope of the torus. The joint buffers hold extended
// intervals, since the torus connection can give a column several pieces.
class qvvSolidTorusIntersector : public qvvSolidJointIntersector<SI::qvvSIExtendedInterval<float>>
{
public:
    typedef SI::qvvSIExtendedInterval<float> Interval;

    qvvSolidTorusIntersector(qvvFieldWorkpiece& workpiece, const FieldInterleaving& interleaving,
                             float diameter, float cornerRadius, float third, float distToTip);

    float GetFlatRadius() const { return m_flatRadius; }
    float GetCornerRadius() const { return GetSecond(); }
    const qvvTorusEnvelopeProfile& GetProfile() const { return m_profile; }

protected:
    void ChangeOrientation(bool swapped, const qvvMoveGeometry& pending) override;
    void AdjustMoveEnds(float start[3], float end[3]) override;
    void CutSweep(qvvHeightFieldView& view, const qvvMoveGeometry& g) override;
    void Stamp(qvvHeightFieldView& view, const float p[3], const Buffer& before,
               const Buffer& after) override;

private:
    void CutAlongY(qvvHeightFieldView& view, const qvvMoveGeometry& g);
    void CutHorizontal(qvvHeightFieldView& view, const qvvMoveGeometry& g);
    void CutInclined(qvvHeightFieldView& view, const qvvMoveGeometry& g);
    // The columns between the first and last of both buffers, clamped.
    void SweepColumns(const qvvHeightFieldView& view, int32_t& first, int32_t& last);

    float m_flatRadius;
    float m_flatRadius2;
    qvvTorusEnvelopeProfile m_profile;
    SI::qvvContourOutline m_outline;
    std::vector<SI::qvvContourPoint> m_contour;
    std::vector<SI::qvvContourPoint> m_contourNormals;
};

} // namespace Verifier
