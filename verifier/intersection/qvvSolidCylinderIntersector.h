#pragma once

#include "verifier/intersection/qvvSolidIntersector.h"

namespace Verifier
{

// Height at which the rim of a disc moving along an inclined line first
// (rising move) or last (descending move) passes over a point.
struct qvvSweptRimHeight
{
    float m_sx, m_sy, m_sz;
    float m_ex, m_ey;
    float m_r, m_r2;
    float m_slope;
    int32_t m_sign;
    float m_sine, m_cosine;
    float m_ox, m_oy, m_m;

    float Height(float x, float y);
    void Normal(float n[3]) const;
};

// A flat-bottomed cylinder piece: over a height field only its bottom disc
// cuts. Per move the discs at the lowest end (and at a joint) are cut flat,
// the strip between them at the heights its rim traces.
class qvvSolidCylinderIntersector : public qvvSolidIntersector
{
public:
    qvvSolidCylinderIntersector(qvvFieldWorkpiece& workpiece, const FieldInterleaving& interleaving,
                                float diameter, float second, float height, float distToTip);

    bool IsEndDiscPending() const { return m_endDiscPending; }

protected:
    void CutMove(bool swapped, bool nailGroups, qvvMoveGeometry& geometry) override;
    void StampPendingEnd(bool nailGroups) override;
    void ForgetJoint() override {}
    void ChangeOrientation(bool, const qvvMoveGeometry&) override {}
    void AdjustMoveEnds(float[3], float[3]) override {}

private:
    void CutDisc(qvvHeightFieldView& view, float cx, float cy, float z);
    void CutHorizontalStrip(qvvHeightFieldView& view, const qvvMoveGeometry& g);
    void CutInclinedStrip(qvvHeightFieldView& view, const qvvMoveGeometry& g);
    void CutStripAlongY(qvvHeightFieldView& view, const qvvMoveGeometry& g);

    bool m_endDiscPending = true;
};

} // namespace Verifier
