/*
 * Reads the three coordinates and passes them on unchanged.
 */
#include "foundation/opbuilder/qvPlainPoint.h"

namespace cadcam
{

qvTPoint3d<double> ToPlainPoint(const qv3dPoint<double>& point)
{
    return qvTPoint3d<double>(point.GetX(), point.GetY(), point.GetZ());
}

} // namespace cadcam
