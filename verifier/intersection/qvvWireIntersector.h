#pragma once

#include "foundation/geometry/qvTPoint3d.h"
#include "verifier/intersection/qvvFieldScanner.h"
#include "verifier/intersection/qvvIntermediateDexelField.h"
#include "verifier/intersection/qvvIntermediateFieldPool.h"
#include "verifier/intersection/qvvSolidIntersectorBase.h"

#include <cstdint>

namespace Verifier
{

class qvvListSurface;

// How finely one wire move is cut: steps along the move (the wire's turn),
// partitions along the wire.
struct qvvWireStepCounts
{
    int32_t m_steps = 1;
    int32_t m_partitions = 1;
    // A count was beyond kMaxCount and was cut down to it.
    bool m_clamped = false;

    // Large enough for any sensible move, small enough for the loop to end.
    static constexpr int32_t kMaxCount = 1000000;
};

// Removes, on one view of an extended field, what a straight wire of
// constant radius sweeps during a linear move whose two wire ends may move
// independently: the ruled surface between the start and the end piece,
// thickened by the radius. Neighbouring interpolated wire pieces form
// patches; each patch (the hull of its four corners grown by the radius) is
// scanned into the low and high bounds of the intermediate field and
// subtracted from the nails at once, so that the union of the patches is cut
// and not its hull.
class qvvWireIntersector : public qvvSolidIntersectorBase
{
public:
    typedef cadcam::qvTPoint3d<float> Point;
    typedef qvvFieldScanContext<SI::qvvIntermediateDexelField::LowNailSetter> LowContext;
    typedef qvvFieldScanContext<SI::qvvIntermediateDexelField::HighNailSetter> HighContext;

    // A straight piece of the wire from A to B.
    struct Piece
    {
        Piece() = default;
        Piece(const Point& a, const Point& b);

        Point m_a;
        Point m_b;
        // Unit direction A -> B; zero for a piece without length.
        Point m_direction;
        float m_length = 0.0f;
    };

    // The field is the shared buffer of the surface's intersection
    // structure for the options' interleaving; the step length bound is the
    // options' precision.
    qvvWireIntersector(qvvListSurface& surface,
                       const qvvSolidIntersectorSubtractionOptions& options, float radius);
    // Writes what the field still holds; never throws.
    ~qvvWireIntersector() override;

    // The part of the wire line inside the workpiece box, as parameters along
    // the axis from the trace's points, at the start and at the end. Set
    // before every cut.
    void SetInsideBoxParameters(float startMin, float startMax, float endMin, float endMax);

    // The box of the last move's wire pieces grown by the radius (in the
    // coordinates the trace came in); empty before the first move.
    const qvvSolidBox& GetSweptBox() const { return m_sweptBox; }
    const SI::qvvIntermediateDexelField& GetField() const { return *m_field; }

    // Steps and partitions for the move from piece s to piece e, with the
    // step angle bound "WireMaxStepAngle".
    static qvvWireStepCounts ComputeStepCounts(const Piece& s, const Piece& e,
                                               float maximalStepLength, float maxStepAngle);

protected:
    void FinishSweep() override {}
    void ResetChanged() override;
    bool HasChanged() const override;
    void ApplyBuffered() override;
    void SetCutMarker(const qvvCutMarker* marker) override;
    void SetRangeUnbounded() override;
    void SetRangeToWholeField() override;
    void SetRangeFromBox(const qvvSolidBox& box) override;
    bool UsesRangeBounding() const override { return false; }
    qvvCellRange GetRange() const override;
    bool AcceptsBoundedRange(const qvvSolidIntersectorSubtractionOptions&, bool) override
    {
        return true;
    }
    void CutMove(qvvSolidIntersectionResult& result, const qvvSolidPosition& start,
                 const qvvSolidPosition& end, const qvvSolidIntersectorSubtractionOptions& options,
                 bool newSweep, const qvvCutMarker* marker) override;

private:
    // Scans the grown hull of the patch between p0 and p1 into both bounds
    // and subtracts it.
    void CutPatch(const Piece& p0, const Piece& p1,
                  const qvvSolidIntersectorSubtractionOptions& options);
    template <class Scanner> void ScanPatch(Scanner& scanner, const Point corners[4]);

    qvvIntermediateFieldPool::Buffer m_field;
    float m_radius;
    float m_maximalStepLength;
    float m_inside[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    LowContext m_lowContext;
    HighContext m_highContext;
    qvvTFieldCoordinateScanner_RangeAndBounding<SI::qvvIntermediateDexelField::LowNailSetter>
        m_lowScanner;
    qvvTFieldCoordinateScanner_RangeAndBounding<SI::qvvIntermediateDexelField::HighNailSetter>
        m_highScanner;
    qvvSolidBox m_sweptBox;
    qvvWireStepCounts m_lastCounts;
    // Limited counts are reported once per intersector.
    bool m_clampReported = false;
};

} // namespace Verifier
