#include "foundation/opbuilder/qvAngleBetween.h"

#include <cmath>

namespace mathdef
{

double AngleBetween(const qvTVector3<double>& a, const qvTVector3<double>& b)
{
    // atan2 of sine and cosine stays accurate near 0 and pi, where acos of
    // the normalised dot product does not.
    return std::atan2(a.Cross(b).Length(), a.Dot(b));
}

} // namespace mathdef
