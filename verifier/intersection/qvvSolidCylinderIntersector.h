#pragma once

#include "verifier/intersection/qvvSolidIntersector.h"

#include <cstddef>
#include <cstdint>
#include <vector>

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
    // The rows a cut lowered in each column about one point (the columns a
    // disc there spans); to < from when none.
    struct RowRecord
    {
        int32_t m_first = 0;
        int32_t m_count = 0;
        std::vector<int32_t> m_from;
        std::vector<int32_t> m_to;

        void Clear() { m_count = 0; }
        void Open(const qvvHeightFieldView& view, const float p[3], float r);
        void Set(int32_t column, int32_t from, int32_t to)
        {
            const int32_t k = column - m_first;
            if (k >= 0 && k < m_count)
            {
                m_from[static_cast<size_t>(k)] = from;
                m_to[static_cast<size_t>(k)] = to;
            }
        }
        bool Get(int32_t column, int32_t& from, int32_t& to) const
        {
            const int32_t k = column - m_first;
            if (k < 0 || k >= m_count)
                return false;
            from = m_from[static_cast<size_t>(k)];
            to = m_to[static_cast<size_t>(k)];
            return from <= to;
        }
    };

    // The flat disc at p, leaving out the rows the non-null lowered records
    // hold (lowered to p's height before); the rows of the disc go to record
    // when not null.
    void CutDisc(qvvHeightFieldView& view, const float p[3],
                 const RowRecord* const lowered[3] = nullptr, RowRecord* record = nullptr);
    void CutHorizontalStrip(qvvHeightFieldView& view, const qvvMoveGeometry& g);
    void CutInclinedStrip(qvvHeightFieldView& view, const qvvMoveGeometry& g);
    void CutStripAlongY(qvvHeightFieldView& view, const qvvMoveGeometry& g);
    void RecordStripRows(int32_t column, int32_t from, int32_t to)
    {
        m_stripAtStart.Set(column, from, to);
        m_stripAtEnd.Set(column, from, to);
    }

    bool m_endDiscPending = true;
    // Rows of this move's level strip about its start and its end, of its
    // start disc, and the same of the move before (in view m_lastView, -1
    // before the first move, ending at m_lastEnd).
    RowRecord m_stripAtStart, m_stripAtEnd, m_disc;
    RowRecord m_lastStripAtEnd, m_lastDisc;
    int32_t m_lastView = -1;
    float m_lastEnd[3] = {0.0f, 0.0f, 0.0f};
};

} // namespace Verifier
