#pragma once

#include "verifier/intersection/qvvHeightFieldView.h"
#include "verifier/intersection/qvvScalarInterval.h"
#include "verifier/workpiece/qvvSolidIntersectorInterface.h"

#include <cstdint>

namespace Verifier
{

class qvvFieldWorkpiece;
class qvvNailGroupField;

// The closed-form 3-axis cutters of a height field (tool axis +z). The base
// skips moves above the material, chains moves, turns each into one of two
// orientations and hands it to the derived class, which lowers nails in the
// sweep of the move and stamps the tool at rest at the joints. The stamp at
// the end of a move waits for the next move (the move is pending).
class qvvSolidIntersector : public qvvSolidIntersectorInterface
{
public:
    // Throws when the workpiece has no intersection structure for the
    // interleaving.
    qvvSolidIntersector(qvvFieldWorkpiece& workpiece, const FieldInterleaving& interleaving,
                        float diameter, float second, float third, float distToTip);
    ~qvvSolidIntersector() override;
    qvvSolidIntersector(const qvvSolidIntersector&) = delete;
    qvvSolidIntersector& operator=(const qvvSolidIntersector&) = delete;

    // The factory builds for one call's static options: the dimensions hold
    // its tool offset already, and the interleaving stays the views' own.
    void AdoptStaticOptions(const qvvSolidIntersectorStaticOptions& options)
    {
        const FieldInterleaving interleaving = m_staticOptions.m_interleaving;
        m_staticOptions = options;
        m_staticOptions.m_interleaving = interleaving;
    }

    qvvSolidIntersectionResult Intersect(qvvSolidIntersectionResult& result,
                                         const qvvRevolvedLinearToolTrace& move,
                                         const qvvCutMarker* marker,
                                         qvvSolidIntersectorSubtractionOptions& options) override;
    qvvSolidIntersectorFlushResult Flush() override;

    int32_t GetFlushCount() const { return m_flushCount; }
    bool IsPending() const { return m_pending; }
    bool WasSkipped() const { return m_skipped; }
    bool WasLastSwapped() const { return m_lastSwapped; }
    float GetRadius() const { return m_radius; }
    const qvvMoveGeometry& GetMoveGeometry() const { return m_geometry; }
    // Views 1 to 4: direct, swapped, direct marking groups, swapped marking.
    qvvHeightFieldView& GetView(bool swapped, bool nailGroups)
    {
        return m_views[(swapped ? 1 : 0) + (nailGroups ? 2 : 0)];
    }
    const qvvHeightFieldView& GetViewByIndex(int32_t index) const { return m_views[index]; }
    // Attempts and lowerings of all views, and of the swapped ones.
    int32_t GetAttempts(bool swappedOnly = false) const;
    int32_t GetLowered(bool swappedOnly = false) const;

    // Orientation of a move: false keeps it (runs within slope 0.01 of y).
    static bool DecideSwap(const float start[3], const float end[3]);
    // Largest group top over a cell range of view 1; -FLT_MAX when empty.
    float GetMaxGroupHeight(int32_t firstColumn, int32_t lastColumn, int32_t firstRow,
                            int32_t lastRow);
    // GetMaxGroupHeight(...) <= height.
    bool IsGroupTopAtOrBelow(int32_t firstColumn, int32_t lastColumn, int32_t firstRow,
                             int32_t lastRow, float height);
    bool IsAnyProbeInMaterial(const float start[3], const float end[3]) const;
    bool AreNailGroupsEnabled() const;

protected:
    virtual void CutMove(bool swapped, bool nailGroups, qvvMoveGeometry& geometry) = 0;
    virtual void StampPendingEnd(bool nailGroups) = 0;
    virtual void ForgetJoint() = 0;
    virtual void ChangeOrientation(bool swapped, const qvvMoveGeometry& pending) = 0;
    virtual void AdjustMoveEnds(float start[3], float end[3]) = 0;

    void UseCurrentCutMarker() { SetViewMarkers(m_currentMarker); }
    void UsePreviousCutMarker() { SetViewMarkers(m_previousMarker); }
    // Whether a move waits for its end stamp (before this move is cut).
    bool HasPendingMove() const { return m_pending; }
    float GetRadius2() const { return m_radius2; }
    float GetDiameter() const { return m_diameter; }
    float GetSecond() const { return m_second; }

    // Both pieces of a column's y-set (either may be empty).
    template <class Evaluator>
    static void FillBothPieces(qvvHeightFieldView& view, int32_t column, float x,
                               const SI::qvvScalarInterval<float>& set, Evaluator& evaluator,
                               const qvvCellWindow& window)
    {
        float a, b;
        if (set.LowerPiece(a, b))
            view.FillColumn(column, x, a, b, evaluator, window);
        if (set.UpperPiece(a, b))
            view.FillColumn(column, x, a, b, evaluator, window);
    }

private:
    void SetToolDimensions(float diameter, float second, float third);
    void SetViewMarkers(const qvvCutMarker& marker);
    void ResetViewsChanged();
    bool AnyViewChanged() const;
    void FinishPendingMove();
    void CutAlongMove(const float start[3], const float end[3]);

    int32_t m_flushCount = 0;
    qvvNailGroupField* m_nailGroups;
    qvvHeightFieldView m_views[4];
    bool m_pending = false;
    bool m_hasPrevious = false;
    float m_previousEnd[3];
    qvvMoveGeometry m_geometry;
    bool m_lastSwapped = false;
    bool m_skipped = false;
    float m_diameter = 0.0f;
    float m_radius = 0.0f;
    float m_radius2 = 0.0f;
    float m_second = 0.0f;
    float m_second2 = 0.0f;
    float m_third = 0.0f;
    float m_distToTip = 0.0f;
    qvvCutMarker m_previousMarker;
    qvvCutMarker m_currentMarker;
};

} // namespace Verifier
