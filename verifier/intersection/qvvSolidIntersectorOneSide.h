#pragma once

#include "verifier/intersection/qvvFieldScanner.h"
#include "verifier/intersection/qvvNailGroupFieldView.h"
#include "verifier/intersection/qvvSIStampInterpolator.h"
#include "verifier/intersection/qvvSolidIntersectorBase.h"

#include <memory>

namespace Verifier
{

class qvvFieldWorkpiece;
class qvvHeightFieldGrid;
class qvvNailGroupField;

// Cuts a height field with sweepers whose tool axis may tilt: the sweepers
// lower the nails at once through the height-field adapter.
class qvvSolidIntersectorOneSide : public qvvSolidIntersectorBase
{
public:
    // The grid and the nail groups (may be null) of the thread's
    // intersection structure; neither is owned.
    qvvSolidIntersectorOneSide(qvvHeightFieldGrid& grid, qvvNailGroupField* groups,
                               const qvvSolidIntersectorStaticOptions& staticOptions);
    // The same from the workpiece and its structure for the options'
    // interleaving.
    qvvSolidIntersectorOneSide(qvvFieldWorkpiece& workpiece,
                               const qvvSolidIntersectorStaticOptions& staticOptions);
    ~qvvSolidIntersectorOneSide() override;

    // What the sweepers of this intersector scan through.
    qvvFieldScanContext<qvvHeightFieldNailSetter>* GetScanContext() { return &m_context; }
    const qvvHeightFieldNailSetter& GetNailSetter() const { return m_adapter; }
    const qvvSIStampInterpolator& GetStampInterpolator() const { return m_stamps; }

protected:
    void FinishSweep() override;
    void ReportStatistics() override;
    void ResetChanged() override;
    bool HasChanged() const override;
    void ApplyBuffered() override {}
    void SetCutMarker(const qvvCutMarker* marker) override;
    void SetRangeUnbounded() override;
    void SetRangeToWholeField() override;
    void SetRangeFromBox(const qvvSolidBox& box) override;
    bool UsesRangeBounding() const override;
    qvvCellRange GetRange() const override;
    bool AcceptsBoundedRange(const qvvSolidIntersectorSubtractionOptions&, bool) override
    {
        return true;
    }
    void CutMove(qvvSolidIntersectionResult& result, const qvvSolidPosition& start,
                 const qvvSolidPosition& end, const qvvSolidIntersectorSubtractionOptions& options,
                 bool newSweep, const qvvCutMarker* marker) override;

private:
    // The sweepers whose swept box reaches material on this move; the
    // others are placed at the end, idle, and left out until one reaches.
    const std::vector<SI::Solid::qvvSweeper*>& ReachingSweepers(const qvvSolidPosition& start,
                                                                const qvvSolidPosition& end);

    qvvHeightFieldNailSetter m_adapter;
    qvvFieldScanContext<qvvHeightFieldNailSetter> m_context;
    qvvNailGroupField* m_groups;
    std::unique_ptr<qvvNailGroupFieldView> m_view;
    qvvSIStampInterpolator m_stamps;
    std::vector<SI::Solid::qvvSweeper*> m_reaching;
    std::vector<char> m_idle;
};

} // namespace Verifier
