#include "opbuilder/qvHolderTransformation.h"

#include <algorithm>
#include <cmath>

#include "opbuilder/qvTransformationMatrixFactory.h"
#include "post/library/qvMachDefUtils.h"

namespace
{
typedef cadcam::qvTPoint3d<double> Point;
typedef cadcam::qvMatrix<double, 4, 4> Matrix;

const double kHolderDegreesPerRadian = 57.29577951308232;

// +1 only for a 5-axis definition of configuration 0: its holder stands the
// other way along the spindle.
double SpindleSign(const post::qvMachDef& definition)
{
    if (definition.GetNumberOfAxes() != post::qvMachDef::AXES_5)
        return -1.0;
    return post::qvMachDefUtils::Cast5axMachDef(definition).GetConfiguration() == 0 ? 1.0 : -1.0;
}
} // namespace

Matrix HolderTransformation(const post::qvMachDef& definition, double length)
{
    Point d = definition.GetSpindleDirection();
    post::NormalizeMachDefDirection(d);

    Matrix rotation;
    rotation.SetIdentity();
    const double c = d.z;
    if (c != 1.0)
    {
        Point axis(0.0, 1.0, 0.0);
        if (c != -1.0)
        {
            axis = Point(0.0, 0.0, 1.0).Cross(d);
            post::NormalizeMachDefDirection(axis);
        }
        // |d| is 1: the clamp only keeps rounding out of acos's domain.
        const double degrees =
            std::acos(std::max(-1.0, std::min(1.0, c))) * kHolderDegreesPerRadian;
        cadcam::CreateRotationMatrix(rotation, axis, degrees);
    }

    const double distance = SpindleSign(definition) * length;
    Matrix result = qvTransformationMatrixFactory::CreateWorkPieceTransformation(d * distance);
    // The translation applied after the rotation: translation x rotation.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            result(row, column) = rotation(row, column);
    return result;
}
