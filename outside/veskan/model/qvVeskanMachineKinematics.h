#pragma once

#include "foundation/geometry/qvMatrix.h"
#include "foundation/geometry/qvTPoint3d.h"

#include <cstddef>
#include <string>
#include <vector>

class qvVeskanCADCAMInputOperation;

namespace post
{
class qvMachDef;
} // namespace post

namespace veskan
{

// Where the tool stands in part (tool-path) coordinates: the tip and the
// unit tool axis, from the tip into the spindle.
struct qvToolPose
{
    cadcam::qvTPoint3d<double> m_tip;
    cadcam::qvTPoint3d<double> m_axis;
};

// One machine axis's range as the machine definition gives it.
struct qvMachineAxisLimit
{
    double m_min = 0.0;
    double m_max = 0.0;
};

// The forward kinematics of the machine kind: the pose of the tool whose
// axes stand at the values, in the order X, Y, Z, then the rotary axes as
// the definition orders them (the 4-axis rotary; the 5-axis first, then
// second). Lengths in the definition's units, angles in degrees. Too few
// values for the kind, or a 6-axis machine, throw misc::qvException.
// The tool length an operation's tool was posted with, from the transform
// that places it on the spindle; 0 without one.
double PostedToolLength(const qvVeskanCADCAMInputOperation& operation,
                        const post::qvMachDef& definition);

qvToolPose ComputeToolPose(const post::qvMachDef& definition,
                           const cadcam::qvTPoint3d<double>& partOrigin, double toolLength,
                           const double* axisValues, size_t count);

// The same for many moves of one machine: the inverse transforms are
// taken once. The definition must outlive the object.
class qvMachineKinematics
{
public:
    explicit qvMachineKinematics(const post::qvMachDef& definition);

    qvToolPose ComputeToolPose(const cadcam::qvTPoint3d<double>& partOrigin, double toolLength,
                               const double* axisValues, size_t count) const;

private:
    const post::qvMachDef& m_definition;
    bool m_hasWorkpiece = false;
    cadcam::qvMatrix<double, 4, 4> m_toPart;
    bool m_axesIdentity = true;
    cadcam::qvMatrix<double, 4, 4> m_fromAxes;
};

// The machine's limits in the same order, as many as the kind has axes.
std::vector<qvMachineAxisLimit> GetMachineAxisLimits(const post::qvMachDef& definition);

// The largest turn of a rotary axis cut as one straight move, in degrees:
// the chord of a 1 degree arc at 200 mm from the axis is 0.008 mm off it.
constexpr double kRotaryStepDegrees = 1.0;

// The straight pieces a move between two sets of axis values in the order
// above is cut in, so that the tool tip follows the arc that turning the
// rotary axes makes: one for each kRotaryStepDegrees of the largest turn, at
// least one. Values that are no number count as no turn.
size_t CountRotarySteps(const std::vector<double>& from, const std::vector<double>& to);

} // namespace veskan
