#pragma once

#include "foundation/tools/qvGenericRevolvedTool.h"
#include "foundation/tools/qvRevolvedToolApproximation.h"

namespace cadcam
{

// The profile of a tool given as a stack of revolved parts: each part's
// profile offset inwards, placed at its height and joined to the others.
template <class T> class qvGenericRevolvedApproximation : public qvRevolvedToolApproximation<T>
{
public:
    qvGenericRevolvedApproximation(const qvGenericRevolvedTool& tool, const T& chordTolerance,
                                   const T& profileTolerance);
    ~qvGenericRevolvedApproximation() override = default;

    // Cutting and non-cutting parts together are stacked by the solids'
    // heights; either alone keeps the parts' own start heights.
    qv2dContour<T> GetProfileContour(const qvProfilePartFlags& parts) const override;
    qv2dContour<T> GetCuttingPartContour() const override { return m_cuttingPartContour; }
    qv2dContour<T> GetNonCuttingPartContour() const override { return m_nonCuttingPartContour; }
    const qvGenericRevolvedTool& GetTool() const override { return m_tool; }

    // Appends the piece; an open piece, or any piece once offset, is closed
    // against the axis on both sides.
    void AppendProfilePiece(qv2dContour<T>& dest, const qv2dContour<T>& piece) const;
    static void CloseEndToAxis(qv2dContour<T>& contour);
    static void OpenStartFromAxis(qv2dContour<T>& contour);
    qv2dContour<T> BuildStackedProfile() const;

private:
    void BuildPartContours();
    qv2dContour<T> OffsetPart(const qvToolPartDefinition<T>& part) const;

    qvGenericRevolvedTool m_tool;
    qv2dContour<T> m_cuttingPartContour;
    qv2dContour<T> m_nonCuttingPartContour;
};

extern template class qvGenericRevolvedApproximation<double>;

} // namespace cadcam
