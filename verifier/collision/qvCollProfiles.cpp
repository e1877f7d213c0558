/*
 * Turns cone, barrel and lens dimensions into the matching profile object, which the caller then
 * owns. Each factory first rejects dimensions that describe no piece and then picks the class from
 * the proportions. The barrel factory passes a practically straight arc on to the cone factory,
 * which itself falls back to a cylinder for equal radii.
 */
#include "verifier/collision/qvCollProfiles.h"

#include "verifier/collision/profExceptions.h"
#include "verifier/collision/profKonus.h"
#include "verifier/collision/profLinse.h"
#include "verifier/collision/profTolerances.h"
#include "verifier/collision/profTonne.h"
#include "verifier/collision/profZylinder.h"

#include <cmath>

namespace cc
{

using prof::kDegenerateLength;

namespace
{

// An arc whose sagitta is below this fraction of its radius is straight.
constexpr double kStraightArc = 1e-9;

} // namespace

std::unique_ptr<prof::Werkzeug> MakeConeProfile(double height, double bottomRadius,
                                                double topRadius, double offset)
{
    if (height < kDegenerateLength || bottomRadius < kDegenerateLength ||
        topRadius < kDegenerateLength)
        throw prof::Werkzeugfehler();
    if (std::abs(bottomRadius - topRadius) < kDegenerateLength)
    {
        // A cylinder counts as high only when it is taller than its diameter: with radius 3,
        // height 6 is still flat.
        if (height <= 2.0 * bottomRadius)
            return std::make_unique<prof::Zylinder_flach>(height, bottomRadius, offset);
        return std::make_unique<prof::Zylinder_hoch>(height, bottomRadius, offset);
    }
    // For equal radii this limit becomes the 2 r of the cylinder branch. Radii 2 and 8 give 2 *
    // sqrt(16) = 8, so height 8 is flat and height 9 is high.
    const bool high = height > 2.0 * std::sqrt(bottomRadius * topRadius);
    if (bottomRadius < topRadius)
    {
        if (high)
            return std::make_unique<prof::Konus_links_hoch>(height, bottomRadius, topRadius,
                                                            offset);
        return std::make_unique<prof::Konus_links_flach>(height, bottomRadius, topRadius, offset);
    }
    if (high)
        return std::make_unique<prof::Konus_rechts_hoch>(height, bottomRadius, topRadius, offset);
    return std::make_unique<prof::Konus_rechts_flach>(height, bottomRadius, topRadius, offset);
}

std::unique_ptr<prof::Werkzeug> MakeBarrelProfile(double bottomRadius, double topRadius,
                                                  double height, double arcRadius, double offset)
{
    const double a = bottomRadius, b = topRadius, c = height, R = arcRadius, e = offset;
    if (c < kDegenerateLength || a < kDegenerateLength || b < kDegenerateLength)
        throw prof::Werkzeugfehler();
    // The chord in the meridian plane (z, r).
    const double dz = c, dr = b - a;
    const double g = std::hypot(dz, dr);
    // No circle through both chord ends has a radius below half the chord; past this test the root
    // below is real.
    if (R < g / 2.0)
        throw prof::Werkzeugfehler();
    // Distance from the arc centre to the chord: radius 5 over a chord of 8 gives 3.
    const double l = std::sqrt(R * R - (g / 2.0) * (g / 2.0));
    if (std::abs(R - l) / R < kStraightArc)
        return MakeConeProfile(c, a, b, e);
    // The arc centre lies off the chord's middle towards the axis.
    const double w = e + c / 2.0 + l * dr / g;
    const double u = (a + b) / 2.0 - l * dz / g;
    // The centre must lie axially between the two ends and no farther from the axis than either
    // end radius, within the length tolerance.
    if (w < e - kDegenerateLength || w > e + c + kDegenerateLength || u > a + kDegenerateLength ||
        u > b + kDegenerateLength)
        throw prof::Werkzeugfehler();
    // The flat class when the lower bisector reaches mid height.
    const double B = e + R;
    const double radicand = B * B - (B - w) * (2.0 * e + c) - w * w;
    // The radicand equals (B - w) * (B + w - 2 e - c) and can be negative, so its sign is tested
    // before the root is taken.
    if (radicand >= 0.0 && std::sqrt(radicand) + u >= 0.0)
        return std::make_unique<prof::AsyTonne_flach>(a, b, c, R, e);
    return std::make_unique<prof::AsyTonne_hoch>(a, b, c, R, e);
}

std::unique_ptr<prof::Werkzeug> MakeLensProfile(double lensHeight, double width, double flatRadius,
                                                double offset)
{
    if (lensHeight < kDegenerateLength || width < kDegenerateLength)
        throw prof::Werkzeugfehler();
    if (flatRadius == 0.0)
        return std::make_unique<prof::Linse>(lensHeight, width, offset);
    return std::make_unique<prof::Linse_flach>(lensHeight, width, flatRadius, offset);
}

} // namespace cc
