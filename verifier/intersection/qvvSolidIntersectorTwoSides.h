#pragma once

#include "verifier/intersection/qvvFieldScanner.h"
#include "verifier/intersection/qvvIntermediateDexelField.h"
#include "verifier/intersection/qvvIntermediateFieldPool.h"
#include "verifier/intersection/qvvNailGroupFieldView.h"
#include "verifier/intersection/qvvSIStampInterpolator.h"
#include "verifier/intersection/qvvSIUndercutChecker.h"
#include "verifier/intersection/qvvSolidIntersectorBase.h"

#include <cstdint>
#include <memory>

namespace Verifier
{

class qvvListSurface;
class qvvNailGroupField;

// Cuts nails that are lists of material intervals: two-view sweepers collect
// the swept solid's lower and upper envelope per cell in an intermediate
// field, whose commit subtracts [low, high] from every touched nail. Moves
// share one commit while the undercut checker finds no gap the group's
// union could bridge.
class qvvSolidIntersectorTwoSides : public qvvSolidIntersectorBase
{
public:
    typedef qvvFieldScanContext<SI::qvvIntermediateDexelField::LowNailSetter> LowContext;
    typedef qvvFieldScanContext<SI::qvvIntermediateDexelField::HighNailSetter> HighContext;

    // The surface, the pool and the nail groups (may be null) of the
    // thread's intersection structure; none is owned. The field comes from
    // the pool: its shared buffer when the options always apply, else a
    // buffer reserved for this intersector's life.
    qvvSolidIntersectorTwoSides(qvvListSurface& surface, qvvIntermediateFieldPool& pool,
                                qvvNailGroupField* groups,
                                const qvvSolidIntersectorStaticOptions& staticOptions,
                                float silhouetteHeight);
    // Applies what is still buffered, then gives the field back; never
    // throws.
    ~qvvSolidIntersectorTwoSides() override;

    LowContext* GetLowScanContext() { return &m_lowContext; }
    HighContext* GetHighScanContext() { return &m_highContext; }
    const SI::qvvIntermediateDexelField& GetField() const { return *m_field; }
    const qvvSIStampInterpolator& GetStampInterpolator() const { return m_stamps; }
    int32_t GetCommitCount() const { return m_commits; }
    int32_t GetLeftOutCommitCount() const { return m_leftOutCommits; }

protected:
    void FinishSweep() override;
    void ReportStatistics() override;
    void ResetChanged() override;
    bool HasChanged() const override;
    void ApplyBuffered() override;
    void SetCutMarker(const qvvCutMarker* marker) override;
    void SetRangeUnbounded() override;
    void SetRangeToWholeField() override;
    void SetRangeFromBox(const qvvSolidBox& box) override;
    bool UsesRangeBounding() const override;
    qvvCellRange GetRange() const override;
    bool AcceptsBoundedRange(const qvvSolidIntersectorSubtractionOptions& options,
                             bool axisChanges) override;
    void CutMove(qvvSolidIntersectionResult& result, const qvvSolidPosition& start,
                 const qvvSolidPosition& end, const qvvSolidIntersectorSubtractionOptions& options,
                 bool newSweep, const qvvCutMarker* marker) override;

private:
    // Finishes an open sweep and applies the field.
    void Commit();
    void TakeMarker(const qvvCutMarker* marker);
    void SetBounding(const qvvFieldCoordinateScanBounding_AABB& bounding);

    qvvIntermediateFieldPool* m_pool;
    qvvIntermediateFieldPool::Buffer m_field;
    bool m_shared;
    qvvNailGroupField* m_groups;
    LowContext m_lowContext;
    HighContext m_highContext;
    std::unique_ptr<qvvNailGroupFieldView> m_view;
    qvvSIUndercutChecker_3Plus2 m_checker;
    qvvSIStampInterpolator m_stamps;
    int32_t m_commits = 0;
    int32_t m_leftOutCommits = 0;
};

} // namespace Verifier
