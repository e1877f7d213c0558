#pragma once

#include "foundation/geometry/qv2dContour.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/tools/qvRevolvedToolApproximation.h"
#include "foundation/tools/qvToolVisitor.h"

namespace cadcam
{

// The exact profile contour of the selected parts of a tool, made when the
// extractor is constructed.
class qvToolProfileContourExtractor : public qvToolDefaultVisitor
{
public:
    qvToolProfileContourExtractor(const qvTool& tool, const qvProfilePartFlags& parts);
    ~qvToolProfileContourExtractor() override;

    // Empty for tools without a profile (lathe tools).
    misc::qvAutoPointer<qv2dContour<double>> GetContour() const { return m_contour; }

    using qvToolDefaultVisitor::Visit;
    void Visit(const qvWireTool& tool) override;
    void Visit(const qvGenericRevolvedTool& tool) override;
    void Visit(const qvRevolvedTool& tool) override;

protected:
    // Lathe tools and the predefined types: through their approximation.
    void VisitOther(const qvTool& tool, const char* typeName) override;

private:
    void ExtractThroughCreator(const qvTool& tool);

    qvProfilePartFlags m_parts;
    misc::qvAutoPointer<qv2dContour<double>> m_contour;
};

} // namespace cadcam
