#include "foundation/opbuilder/qvArcSectionFit.h"

#include "foundation/opbuilder/qvHelixMoveGenerator.h"

namespace cadcam
{

// The helix fit's arc constructor lives here: its moves come from the move
// generator, which the tools below cannot include.
qvTPHelixFit::qvTPHelixFit(const qvMovePointer& startMove, const qvMovePointer& endMove,
                           const Arc& arc, double tolerance, double maxOrientationStepDegrees)
    : m_startMove(startMove), m_axisDirection(0.0, 0.0, 0.0), m_bulge(0.0),
      m_distanceTolerance(tolerance), m_angleTolerance(maxOrientationStepDegrees)
{
    const HelixPointer helix = BuildHelix(startMove, endMove, arc);
    if (helix.IsNull())
        misc::ThrowNullPointerAccess();
    const qvHelixMoveGenerator generator(helix.GetPointer(), startMove, endMove);
    qvHelixMoveGenerator::MoveList moves = generator.Generate(tolerance, maxOrientationStepDegrees);
    // The fit ends on the end move itself: the last blend lands there only
    // up to rounding, and the blend's rules for the rapid flag and the extra
    // vectors would change the end move's values.
    moves.back() = endMove;
    swap(moves);
}

} // namespace cadcam

cadcam::qvTPSectionList& LastSliceSections(cadcam::qvToolPath& toolPath)
{
    cadcam::qvTPPassList& passes = toolPath.GetContainers();
    if (passes.empty())
        passes.push_back(cadcam::qvTPPassPointer(new cadcam::qvTPPass()));
    cadcam::qvTPSliceList& slices = passes.back()->GetContainers();
    if (slices.empty())
        slices.push_back(cadcam::qvTPSlicePointer(new cadcam::qvTPSlice()));
    return slices.back()->GetContainers();
}

void AppendSectionFit(const misc::qvAutoPointer<cadcam::qvToolPath>& toolPath,
                      const cadcam::qvTPHelixFit& fit)
{
    // The copy first: a failed allocation then leaves the path unchanged.
    const cadcam::qvTPSectionFitPointer copy(new cadcam::qvTPHelixFit(fit));

    cadcam::qvTPSectionList& sections = LastSliceSections(*toolPath);
    if (sections.empty())
        sections.push_back(
            cadcam::qvTPSectionPointer(new cadcam::qvTPContour(cadcam::qvTPAttributes())));
    sections.back()->GetContainers().push_back(copy);
}
