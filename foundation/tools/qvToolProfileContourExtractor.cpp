/*
 * Extracts a tool's profile contour during construction and keeps it for GetContour. The tool
 * calls back the visit for its kind: generic revolved tools build their approximation directly,
 * while tools arriving at VisitOther get one from the approximation creator. Wire tools and the
 * abstract revolved tool throw, so no extractor comes into being for them.
 */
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
    // The part flags must be set before this call, as the visits read them. Because it runs in the
    // constructor, overrides in a further derived class would not be reached.
    tool.AcceptVisitor(static_cast<qvToolVisitor&>(*this));
}

qvToolProfileContourExtractor::~qvToolProfileContourExtractor() = default;

void qvToolProfileContourExtractor::ExtractThroughCreator(const qvTool& tool)
{
    qvRevolvedToolApproximationCreator<double> creator(0.0, 0.0);
    tool.AcceptVisitor(static_cast<qvToolVisitor&>(creator));
    const misc::qvAutoPointer<qvRevolvedToolApproximation<double>> approximation =
        creator.GetApproximation();
    // No approximation is a valid outcome, reported as an empty contour, so callers must test for
    // it.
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

void qvToolProfileContourExtractor::VisitOther(const qvTool& tool, const char*)
{
    ExtractThroughCreator(tool);
}

void qvToolProfileContourExtractor::Visit(const qvGenericRevolvedTool& tool)
{
    // A generic tool needs its own chord tolerance here; the creator path above passes zero for
    // both values.
    const qvGenericRevolvedApproximation<double> approximation(
        tool, kExtractorGenericChordTolerance, 0.0);
    m_contour = misc::qvAutoPointer<qv2dContour<double>>(
        new qv2dContour<double>(approximation.GetProfileContour(m_parts)));
}

void qvToolProfileContourExtractor::Visit(const qvRevolvedTool&)
{
    throw misc::qvException(0, "Can't extract contour from abstract tool.", nullptr);
}

} // namespace cadcam
