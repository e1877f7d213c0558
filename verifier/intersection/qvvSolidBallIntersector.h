#pragma once

#include "verifier/intersection/qvvScalarInterval.h"
#include "verifier/intersection/qvvSolidJointIntersector.h"

namespace Verifier
{

// Lower half of a sphere.
struct qvvSphereHeight
{
    float m_cx, m_cy, m_cz;
    float m_r2;
    float m_n[3];

    // NaN outside the sphere.
    float Height(float x, float y)
    {
        const float dx = x - m_cx;
        const float dy = y - m_cy;
        const float k2 = m_r2 - dx * dx - dy * dy;
        if (k2 < 0.0f)
            return std::nanf("");
        const float k = std::sqrt(k2);
        m_n[0] = -dx;
        m_n[1] = -dy;
        m_n[2] = k;
        return m_cz - k;
    }
    void Normal(float n[3]) const
    {
        n[0] = m_n[0];
        n[1] = m_n[1];
        n[2] = m_n[2];
    }
};

// A ball on the tool axis. Per move the lower half of the tube about the
// centre path is cut between its two end half-ellipses; the sphere at a joint
// is cut only where neither neighbouring tube reaches, which the column
// border buffers remember from one move to the next.
class qvvSolidBallIntersector : public qvvSolidJointIntersector<SI::qvvScalarInterval<float>>
{
public:
    qvvSolidBallIntersector(qvvFieldWorkpiece& workpiece, const FieldInterleaving& interleaving,
                            float diameter, float second, float third, float distToTip);

protected:
    void ChangeOrientation(bool, const qvvMoveGeometry&) override
    {
        m_buffers.PreviousEndSide().Reset();
    }
    void AdjustMoveEnds(float start[3], float end[3]) override;
    void CutSweep(qvvHeightFieldView& view, const qvvMoveGeometry& g) override;
    void Stamp(qvvHeightFieldView& view, const float centre[3], const Buffer& a,
               const Buffer& b) override;

private:
    void CutTube(qvvHeightFieldView& view, const qvvMoveGeometry& g);
    void CutTubeAlongY(qvvHeightFieldView& view, const qvvMoveGeometry& g);
};

} // namespace Verifier
