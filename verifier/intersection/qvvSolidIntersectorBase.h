#pragma once

#include "verifier/api/qvVeskanVerifier.h"
#include "verifier/intersection/qvvSolidPosition.h"
#include "verifier/intersection/qvvTDimensionalContainer2d.h"
#include "verifier/workpiece/qvvFieldCoordinateInterleavedScaling.h"
#include "verifier/workpiece/qvvSolidIntersectorInterface.h"

#include <cstdint>
#include <vector>

namespace Verifier
{

class qvvPosition;

namespace SI
{
namespace Solid
{
class qvvSweeper;
} // namespace Solid
} // namespace SI

// A rectangle of cells, both ends included; empty when a last index lies
// below its first.
struct qvvCellRange
{
    int32_t m_firstColumn = 0;
    int32_t m_lastColumn = -1;
    int32_t m_firstRow = 0;
    int32_t m_lastRow = -1;

    bool IsEmpty() const { return m_lastColumn < m_firstColumn || m_lastRow < m_firstRow; }

    // Every cell, with room to step one beyond either end.
    static qvvCellRange Unbounded()
    {
        return qvvCellRange{INT32_MIN + 1, INT32_MAX - 1, INT32_MIN + 1, INT32_MAX - 1};
    }
};

typedef qvvFieldCoordinateInterleavedScaling<qvVeskanVerifier::FieldCoordinateScaling>
    qvvInterleavedAxisScaling;

// The coordinate-magnitude tolerance of a field: 10^floor(log10(1e-6 M)) for
// the largest coordinate magnitude M the two axes reach; 0 for M = 0.
float ComputeMagnitudeTolerance(const qvVeskanVerifier::FieldCoordinateScaling& x,
                                const qvvInterleavedAxisScaling& y);

// What the sweeping intersectors share: chaining of consecutive moves into
// one open sweep, snapping of nearly equal coordinates, the cell range a move
// can reach, and call counts. Derived classes cut and hold the nails.
class qvvSolidIntersectorBase : public qvvSolidIntersectorInterface
{
public:
    // x and y are the workpiece's scalings; the base works on the rows of the
    // static options' interleaving.
    qvvSolidIntersectorBase(const qvVeskanVerifier::FieldCoordinateScaling& x,
                            const qvVeskanVerifier::FieldCoordinateScaling& y,
                            const qvvSolidIntersectorStaticOptions& staticOptions);
    // Deletes the sweepers.
    ~qvvSolidIntersectorBase() override;
    qvvSolidIntersectorBase(const qvvSolidIntersectorBase&) = delete;
    qvvSolidIntersectorBase& operator=(const qvvSolidIntersectorBase&) = delete;

    qvvSolidIntersectionResult Intersect(qvvSolidIntersectionResult& result,
                                         const qvvRevolvedLinearToolTrace& move,
                                         const qvvCutMarker* marker,
                                         qvvSolidIntersectorSubtractionOptions& options) override;
    qvvSolidIntersectorFlushResult Flush() override;

    // Takes ownership and widens the largest radius, lowest bottom and height
    // span of the element.
    void AddSweeper(SI::Solid::qvvSweeper* sweeper);

    const std::vector<SI::Solid::qvvSweeper*>& GetSweepers() const { return m_sweepers; }
    float GetLargestRadius() const { return m_largestRadius; }
    float GetHeightSpan() const { return m_heightSpan; }
    float GetLowestBottom() const { return m_lowestBottom; }
    float GetBaseTolerance() const { return m_baseTolerance; }
    float GetSlopeStep() const { return m_slopeStep; }
    const qvvFieldScanContainer& GetScanContainer() const { return m_scanContainer; }
    qvvFieldScanContainer& GetScanContainer() { return m_scanContainer; }
    const qvVeskanVerifier::FieldCoordinateScaling& GetScalingX() const { return m_scalingX; }
    const qvvInterleavedAxisScaling& GetScalingY() const { return m_scalingY; }
    const qvvSolidIntersectorSubtractionOptions& GetCurrentOptions() const
    {
        return m_currentOptions;
    }
    bool IsSweepOpen() const { return m_sweepOpen; }
    int32_t GetFlushCount() const { return m_flushCount; }
    int32_t GetApplyImmediatelyCount() const { return m_applyImmediatelyCount; }
    int32_t GetSubtractionCount() const { return m_subtractionCount; }

protected:
    // Finishes the sweep the last move left open.
    virtual void FinishSweep() = 0;
    // Clears the open-sweep flag and finishes the sweep, when one is open.
    void FinishOpenSweep();
    // Prints what was counted since the last report.
    virtual void ReportStatistics() {}
    virtual void AfterMove(const qvvPosition& start, const qvvPosition& end, float markerValue);
    virtual void ResetChanged() = 0;
    virtual bool HasChanged() const = 0;
    // Writes buffered material into the nails.
    virtual void ApplyBuffered() = 0;
    // May first flush what the intersector holds.
    virtual void SetCutMarker(const qvvCutMarker* marker) = 0;
    // -2147483647 .. 2147483646 both ways.
    virtual void SetRangeUnbounded() = 0;
    virtual void SetRangeToWholeField() = 0;
    virtual void SetRangeFromBox(const qvvSolidBox& box) = 0;
    virtual bool UsesRangeBounding() const = 0;
    virtual qvvCellRange GetRange() const = 0;
    virtual bool AcceptsBoundedRange(const qvvSolidIntersectorSubtractionOptions& options,
                                     bool axisChanges) = 0;
    virtual void CutMove(qvvSolidIntersectionResult& result, const qvvSolidPosition& start,
                         const qvvSolidPosition& end,
                         const qvvSolidIntersectorSubtractionOptions& options, bool newSweep,
                         const qvvCutMarker* marker) = 0;

private:
    void UpdateScanTolerance(const cadcam::qvTPoint3d<float>& p0,
                             const cadcam::qvTPoint3d<float>& p1);
    void CutAlongMove(qvvSolidIntersectionResult& result, const qvvSolidPosition& start,
                      const qvvSolidPosition& end, const qvvCutMarker* marker,
                      const qvvSolidIntersectorSubtractionOptions& options, bool newSweep);

    qvVeskanVerifier::FieldCoordinateScaling m_scalingX;
    qvvInterleavedAxisScaling m_scalingY;
    qvvFieldScanContainer m_scanContainer;
    float m_baseTolerance = 0.0f;
    float m_slopeStep = 0.0f;
    std::vector<SI::Solid::qvvSweeper*> m_sweepers;
    float m_largestRadius = 0.0f;
    float m_heightSpan = 0.0f;
    float m_lowestBottom = 0.0f;
    float m_highestTop = 0.0f;
    bool m_sweepOpen = false;
    bool m_hasLastPose = false;
    cadcam::qvTPoint3d<float> m_lastEndPosition;
    cadcam::qvTPoint3d<float> m_lastEndAxis;
    bool m_cutSinceReport = false;
    int32_t m_flushCount = 0;
    int32_t m_applyImmediatelyCount = 0;
    int32_t m_subtractionCount = 0;
    qvvSolidIntersectorSubtractionOptions m_currentOptions;
};

} // namespace Verifier
