#pragma once

#include "foundation/geometry/qvMatrix.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"
#include "post/library/qv3axMachDef.h"
#include "post/library/qvMachDef.h"

// Orientation helpers of the CL reader and the operation assembly on a post
// machine definition. Angles are in degrees; a null definition throws
// "Accessing QV_NULL pointer".

// Locked rotary axes (minimum equal to maximum, exactly) of a 4- or 5-axis
// definition: each locked angle is written to its output (the 4-axis one to
// first), the others keep what the caller put in. True when one is locked;
// false, outputs untouched, for 3 and 6 axes.
bool GetLockedRotaryAngles(const misc::qvAutoPointer<post::qvMachDef>& definition, double& first,
                           double& second);

// The rotation that turns the tool direction v onto the spindle direction s
// (v = (0, 0, 1), or the tool transform's direction), by the extra angle more,
// after a turn about v by the tool angle: out = M1 x M0. The identity when s
// and v agree within 1e-12, whatever the angles. The spindle is normalised
// first; a zero spindle or transformed tool direction throws 2189.
cadcam::qvMatrix<double, 4, 4>&
CreateSpindleAlignment(cadcam::qvMatrix<double, 4, 4>& out,
                       const misc::qvAutoPointer<post::qvMachDef>& definition, double extraAngle,
                       double toolAngle);

// The tool-holder transform T of the definition and the tool length
// (qvTransformationMatrixFactory::CreateHolderTranformation), split into its
// translation T1 and rotation R1: out = T1 x R1 (= T) without a second
// transform, else T2 x T1 x R1 x R2 with M = T2 x R2 split likewise.
cadcam::qvMatrix<double, 4, 4>&
CombineToolTransforms(cadcam::qvMatrix<double, 4, 4>& out,
                      const misc::qvAutoPointer<post::qvMachDef>& definition, double toolLength,
                      const misc::qvAutoPointer<cadcam::qvMatrix<double, 4, 4>>& second =
                          misc::qvAutoPointer<cadcam::qvMatrix<double, 4, 4>>());

// q - m: q the part point, mapped by the inverse of the definition's kept
// matrix (its inverse axes matrix) unless its axes are the identity (the
// skip flag); m the 3-axis machine position, with a zero part origin, of the
// machine point and tool length on a copy of the definition whose axes are
// the unit axes. A singular kept matrix throws misc::qvMathException.
cadcam::qvTPoint3d<double> Compute3axPartOffset(const post::qv3axMachDef& definition,
                                                const cadcam::qvTPoint3d<double>& machinePoint,
                                                double toolLength,
                                                const cadcam::qvTPoint3d<double>& partPoint);
