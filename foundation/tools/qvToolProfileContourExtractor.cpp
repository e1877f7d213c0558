#include "foundation/tools/qvToolProfileContourExtractor.h"

#include "foundation/misc/qvException.h"
#include "foundation/tools/qvApproximationCreator.h"
#include "foundation/tools/qvBarrelApproximations.h"
#include "foundation/tools/qvGenericRevolvedApproximation.h"
#include "foundation/tools/qvHoleToolApproximations.h"
#include "foundation/tools/qvMillApproximations.h"
#include "foundation/tools/qvToolTolerances.h"
#include "foundation/tools/qvWireTool.h"

namespace cadcam
{

qvToolProfileContourExtractor::qvToolProfileContourExtractor(const qvTool& tool,
                                                             const qvProfilePartFlags& parts)
    : m_parts(parts)
{
    tool.AcceptVisitor(static_cast<qvToolVisitor&>(*this));
}

qvToolProfileContourExtractor::~qvToolProfileContourExtractor() = default;

void qvToolProfileContourExtractor::ExtractThroughCreator(const qvTool& tool)
{
    qvRevolvedToolApproximationCreator<double> creator(0.0, 0.0);
    tool.AcceptVisitor(static_cast<qvToolVisitor&>(creator));
    const misc::qvAutoPointer<qvRevolvedToolApproximation<double>> approximation =
        creator.GetApproximation();
    if (approximation.IsNull())
    {
        m_contour = misc::qvAutoPointer<qv2dContour<double>>();
        return;
    }
    m_contour = misc::qvAutoPointer<qv2dContour<double>>(
        new qv2dContour<double>(approximation->GetProfileContour(m_parts)));
}

void qvToolProfileContourExtractor::Visit(const qvWireTool&)
{
    throw misc::qvException(0, "Not implemented for qvWireTool!", nullptr);
}

void qvToolProfileContourExtractor::Visit(const qvLatheTool& tool)
{
    ExtractThroughCreator(tool);
}

void qvToolProfileContourExtractor::Visit(const qvGenericRevolvedTool& tool)
{
    const qvGenericRevolvedApproximation<double> approximation(
        tool, kExtractorGenericChordTolerance, 0.0);
    m_contour = misc::qvAutoPointer<qv2dContour<double>>(
        new qv2dContour<double>(approximation.GetProfileContour(m_parts)));
}

void qvToolProfileContourExtractor::Visit(const qvRevolvedTool&)
{
    throw misc::qvException(0, "Can't extract contour from abstract tool.", nullptr);
}

#define QV_EXTRACTOR_VISIT(Tool)                                                                   \
    void qvToolProfileContourExtractor::Visit(const Tool& tool)                                    \
    {                                                                                              \
        ExtractThroughCreator(tool);                                                               \
    }

QV_EXTRACTOR_VISIT(qvConvexTipMill)
QV_EXTRACTOR_VISIT(qvBarrelMill)
QV_EXTRACTOR_VISIT(qvTapRH)
QV_EXTRACTOR_VISIT(qvTapLH)
QV_EXTRACTOR_VISIT(qvTaperMill)
QV_EXTRACTOR_VISIT(qvSpotDrill)
QV_EXTRACTOR_VISIT(qvSpherMill)
QV_EXTRACTOR_VISIT(qvSlotMill)
QV_EXTRACTOR_VISIT(qvReamer)
QV_EXTRACTOR_VISIT(qvRadMill)
QV_EXTRACTOR_VISIT(qvLolMill)
QV_EXTRACTOR_VISIT(qvFaceMill)
QV_EXTRACTOR_VISIT(qvEndMill)
QV_EXTRACTOR_VISIT(qvDrill)
QV_EXTRACTOR_VISIT(qvDoveMill)
QV_EXTRACTOR_VISIT(qvCtrDrill)
QV_EXTRACTOR_VISIT(qvCSink)
QV_EXTRACTOR_VISIT(qvCntrBore)
QV_EXTRACTOR_VISIT(qvChamferMill)
QV_EXTRACTOR_VISIT(qvBullMill)
QV_EXTRACTOR_VISIT(qvBoreBar)

} // namespace cadcam
