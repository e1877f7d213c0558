#pragma once

#include "foundation/geometry/qv2dContour.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/tools/qvRevolvedToolApproximation.h"
#include "foundation/tools/qvToolVisitor.h"

namespace cadcam
{

// The exact profile contour of the selected parts of a tool, made when the
// extractor is constructed.
class qvToolProfileContourExtractor : public qvToolVisitor
{
public:
    qvToolProfileContourExtractor(const qvTool& tool, const qvProfilePartFlags& parts);
    ~qvToolProfileContourExtractor() override;

    // Empty for tools without a profile (lathe tools).
    misc::qvAutoPointer<qv2dContour<double>> GetContour() const { return m_contour; }

    void Visit(const qvWireTool& tool) override;
    void Visit(const qvLatheTool& tool) override;
    void Visit(const qvGenericRevolvedTool& tool) override;
    void Visit(const qvConvexTipMill& tool) override;
    void Visit(const qvBarrelMill& tool) override;
    void Visit(const qvTapRH& tool) override;
    void Visit(const qvTapLH& tool) override;
    void Visit(const qvTaperMill& tool) override;
    void Visit(const qvSpotDrill& tool) override;
    void Visit(const qvSpherMill& tool) override;
    void Visit(const qvSlotMill& tool) override;
    void Visit(const qvReamer& tool) override;
    void Visit(const qvRadMill& tool) override;
    void Visit(const qvLolMill& tool) override;
    void Visit(const qvFaceMill& tool) override;
    void Visit(const qvEndMill& tool) override;
    void Visit(const qvDrill& tool) override;
    void Visit(const qvDoveMill& tool) override;
    void Visit(const qvCtrDrill& tool) override;
    void Visit(const qvCSink& tool) override;
    void Visit(const qvCntrBore& tool) override;
    void Visit(const qvChamferMill& tool) override;
    void Visit(const qvBullMill& tool) override;
    void Visit(const qvBoreBar& tool) override;
    void Visit(const qvRevolvedTool& tool) override;

private:
    void ExtractThroughCreator(const qvTool& tool);

    qvProfilePartFlags m_parts;
    misc::qvAutoPointer<qv2dContour<double>> m_contour;
};

} // namespace cadcam
