#pragma once

#include "foundation/geometry/qvTAbstractCoordSystem3d.h"
#include "foundation/geometry/qvTHelix.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/tools/qvCNCMove.h"

#include <cstdint>
#include <list>

typedef geoDef::qvTHelix<double, geoDef::qvTAbstractCoordSystem3d<double>> qvHelix3d;

// One point of a sampled helix and its angle parameter.
struct qvHelixSample
{
    double t;
    cadcam::qvTPoint3d<double> point;
};

// Moves along a helix from a start move to an end move: the helix is sampled
// at equal angle steps, small enough for the chord error and for the turn of
// the tool axis per step, and each move blends the two moves by its place
// on the helix and then sits on the helix.
class qvHelixMoveGenerator
{
public:
    typedef std::list<misc::qvAutoPointer<cadcam::qvCNCMove>> MoveList;

    // The helix stays the caller's; the moves are shared.
    qvHelixMoveGenerator(const qvHelix3d* helix,
                         const misc::qvAutoPointer<cadcam::qvCNCMove>& start,
                         const misc::qvAutoPointer<cadcam::qvCNCMove>& end);

    // One move per sample, the first at the start of the helix and the last
    // at its end. The maximum turn of the tool axis per step is in degrees.
    MoveList Generate(double tolerance, double maxAngleDegrees) const;

private:
    const qvHelix3d* m_helix;
    misc::qvAutoPointer<cadcam::qvCNCMove> m_start;
    misc::qvAutoPointer<cadcam::qvCNCMove> m_end;
};

// The angle step whose chord stays within the tolerance of the helix's
// circle; a tolerance that is not positive throws.
double HelixToleranceStep(double tolerance, const qvHelix3d& helix);
// The angle step over which the blended tool axis turns by the maximum
// angle (degrees) between two unit orientations.
double HelixOrientationStep(double maxAngleDegrees, const qvHelix3d& helix,
                            const cadcam::qvTPoint3d<double>& start,
                            const cadcam::qvTPoint3d<double>& end);
// A tiny tolerance would otherwise ask for millions of samples of one helix;
// beyond this many steps the steps grow and the tolerance is not kept.
constexpr int32_t kMaxHelixSteps = 100000;

// n + 1 samples from 0 to the sweep, n = ceil(|sweep| / step), at least 1 and
// at most kMaxHelixSteps; a negative sweep is walked with negative angles.
std::list<qvHelixSample> SampleHelix(const qvHelix3d& helix, double step);
