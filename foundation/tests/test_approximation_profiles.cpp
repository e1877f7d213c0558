/*
 * Pins the exact outline that the approximations draw for mills, hole-making tools and
 * barrel-family tools, with and without a tolerance. Small factory functions fix the tool
 * dimensions, and constants derive the less simple coordinates from them by trigonometry.
 * ProfileCases joins both into a table of deferred constructions with their expected elements, and
 * a single parameterised test builds each row and compares its cutting and non-cutting contours.
 * Two separate tests cover the ball's sweep to the last bit and the refusal of a mesh arbor.
 */
#include "foundation/misc/qvcadcamException.h"
#include "foundation/tools/qvBarrelApproximations.h"
#include "foundation/tools/qvHoleToolApproximations.h"
#include "foundation/tools/qvMillApproximations.h"

#include "test_approximation_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace test_approximation_profiles
{

using namespace cadcam;
using namespace approximation_test;

namespace
{

typedef qvRevolvedToolApproximation<double> Approximation;
// One pointer type for the different approximation classes, so that they fit in one table. The
// shared pointer remembers how to delete the class it was created with.
typedef std::shared_ptr<Approximation> ApproximationPtr;
typedef qvTypedRevolvedTool::qvShoulderDefinitionExtender Shoulder;
const measures::qvUnitsFactory::Units kMetric = measures::qvUnitsFactory::METRIC;

// Defers the construction to the running test, so an exception fails one row and not the building
// of the table. The tool is captured by value because the argument is a temporary.
template <class A, class Tool> std::function<ApproximationPtr()> Make(Tool tool, double tolerance)
{
    return [tool, tolerance]() { return ApproximationPtr(new A(tool, 0.0, tolerance)); };
}

struct ProfileCase
{
    std::string name;
    std::function<ApproximationPtr()> make;
    // Covers the profile from the tip up to the flute length; nonCutting continues from there to
    // the shoulder length.
    std::vector<Element> cutting;
    std::vector<Element> nonCutting;
};

// gtest prints the parameter of a failing test; without this it would dump the bytes of the
// struct.
std::ostream& operator<<(std::ostream& out, const ProfileCase& c)
{
    return out << c.name;
}

const double kRoot2 = std::sqrt(2.0);

// The angle is the full tip angle. At 90 the tip rises as fast as it widens, reaching radius 5 at
// height 5; at 180 it is flat and the tip line ends at height 0.
qvDrill Drill(double tipAngle)
{
    return qvDrill(10, TestHolder(), 40, 30, TestArbor(), tipAngle, Shoulder(10, 30, kMetric),
                   kMetric);
}

qvSpotDrill SpotDrill()
{
    return qvSpotDrill(10, TestHolder(), 40, 30, TestArbor(), 90, Shoulder(10, 30, kMetric),
                       kMetric);
}

// The expected bottom ends at radius 5, 1 short of the full radius 6, and a 45° edge from (5, 0)
// to (6, 1) makes up the difference.
qvReamer Reamer()
{
    return qvReamer(12, TestHolder(), 40, 30, TestArbor(), Shoulder(12, 30, kMetric), kMetric);
}

// The 90 is the tip angle: radius 2 is reached at height 2. The 60 is the full angle of the upper
// cone, so widening from 2 to 3 takes a height of 1 / tan(30°) = tan(60°), about 1.73, above
// height 6.
qvCtrDrill CtrDrill()
{
    return qvCtrDrill(6, TestHolder(), 20, 15, TestArbor(), 90, 60, Shoulder(6, 15, kMetric),
                      kMetric);
}

// A corner radius of 0 gives a point, 2 a ball nose. The nose arc about (0, 2) turns 45° to (√2, 2
// - √2), and the 45° cone from there reaches radius 5 at height 2 - √2 + 5 - √2 = 7 - 2√2.
qvCSink CSink(double cornerRadius)
{
    return qvCSink(10, TestHolder(), 40, 30, TestArbor(), cornerRadius, 1, 90,
                   Shoulder(10, 30, kMetric), kMetric);
}

qvBoreBar BoreBar()
{
    return qvBoreBar(10, TestHolder(), 40, 10, TestArbor(), 0, 10, 0, Shoulder(10, 10, kMetric),
                     kMetric);
}

// Used with a corner on each side of the tolerance 0.5: a radius of 2 leaves an arc of 1.5, while
// 0.3 is used up and gives a sharp corner.
qvBullMill Bull(double cornerRadius)
{
    return qvBullMill(10, TestHolder(), 40, 25, TestArbor(), cornerRadius,
                      Shoulder(10, 25, kMetric), kMetric);
}

// The arc of radius 2 is concave and lies outside the diameter, so the side stands at 5 + 2 = 7.
// Its negative sweep runs clockwise from (5, 0) to (7, 2). With tolerance 0.5 the bottom radius
// and the arc both shrink by 0.5, which puts the side at 4.5 + 1.5 = 6.
qvRadMill RadMill()
{
    return qvRadMill(10, TestHolder(), 40, 25, TestArbor(), 2, Shoulder(10, 25, kMetric), kMetric);
}

// The 20 is the upper diameter and the 45 the cone angle: the cone climbs from (5, 0) to (10, 5),
// then the side runs straight up.
qvFaceMill FaceMill()
{
    return qvFaceMill(10, TestHolder(), 40, 25, TestArbor(), 0, 20, 45, 0,
                      Shoulder(10, 25, kMetric), kMetric);
}

// The arbor starts at radius 5 instead of the usual 3, and the step on top of the disc ends at
// exactly that radius.
qvSlotMill SlotMill(double cornerRadius)
{
    return qvSlotMill(50, TestHolder(), 4, TestArbor(5), cornerRadius, 1, kMetric);
}

qvChamferMill ChamferMill()
{
    return qvChamferMill(2, TestHolder(), 25, 20, TestArbor(), 0, 45, 20, 0,
                         Shoulder(2, 20, kMetric), kMetric);
}

// The flank leans inwards at 45° over the flute length 6, from radius 10 to 10 - 6 = 4, and the
// neck keeps radius 4 up to 40.
qvDoveMill DoveMill()
{
    return qvDoveMill(20, TestHolder(), 40, 6, TestArbor(), 0, 45, 0, Shoulder(20, 6, kMetric),
                      kMetric);
}

// The shoulder is left to the caller because its diameter and length decide how the neck is drawn.
// The ball has radius 5 and the neck radius 3, so the ball ends at height 5 + sqrt(25 - 9) = 9.
qvLolMill LolMill(const Shoulder& shoulder)
{
    return qvLolMill(10, TestHolder(), 40, 10, TestArbor(), 6, shoulder, kMetric);
}

// Ball of radius 5 on a neck of radius 3: the equator is passed at 36.87°
// past the bottom's quarter turn.
const double kLolSweep = 180.0 - std::asin(0.6) * 57.29577951308232;

// Radius at the flute length 10 after leaning inwards by 10° all the way up: 5 - 10 * 0.1763,
// about 3.24.
const double kBoreBarNeck = 5 - 10 * std::tan(10 * M_PI / 180);

qvConvexTipMill ConvexTip(double cornerRadius, double flatness)
{
    return qvConvexTipMill(10, TestHolder(), 40, 20, TestArbor(), cornerRadius, 10, flatness,
                           Shoulder(10, 20, kMetric), kMetric);
}

qvTaperMill TaperMill()
{
    return qvTaperMill(6, TestHolder(), 30, 28, TestArbor(), 0, 8, 0, Shoulder(6, 30, kMetric),
                       kMetric);
}

// Tip arc of radius 10 about (flatness, 10) meeting a corner of radius 1:
// the corner centre lies sqrt(81 - m^2) below the tip centre.
const double kConvexDy = std::sqrt(65.0);
// The corner centre is at x = 5 - 1 = 4, and the two centres are 10 - 1 = 9 apart, hence sqrt(81 -
// 16) = sqrt(65). The angle between the tip's axis and the line through both centres is where the
// arcs touch, about 26.4°; the corner takes the rest of the quarter turn.
const double kConvexPhi = std::atan2(4.0, kConvexDy) * 57.29577951308232;
// A flat of 2 moves the tip centre to x = 2, so the corner centre is only 4 - 2 = 2 to its side:
// sqrt(81 - 4) = sqrt(77), and the angle drops to about 12.8°.
const double kFlatConvexDy = std::sqrt(77.0);
const double kFlatConvexPhi = std::atan2(2.0, kFlatConvexDy) * 57.29577951308232;
// Radius gained per unit of height on an 8° taper, about 0.1405. At the flute length 28 the radius
// is 3 + 28 * 0.1405, about 6.94.
const double kTaperRise = std::tan(8 * M_PI / 180);

qvFaceMill RoundedFaceMill()
{
    return qvFaceMill(10, TestHolder(), 40, 25, TestArbor(), 2, 20, 45, 1,
                      Shoulder(10, 25, kMetric), kMetric);
}

qvChamferMill RoundedChamferMill()
{
    return qvChamferMill(4, TestHolder(), 25, 20, TestArbor(), 1, 45, 20, 1,
                         Shoulder(4, 20, kMetric), kMetric);
}

qvDoveMill RoundedDoveMill()
{
    return qvDoveMill(20, TestHolder(), 40, 6, TestArbor(), 1, 45, 1, Shoulder(20, 6, kMetric),
                      kMetric);
}

qvTaperMill RoundedTaperMill()
{
    return qvTaperMill(6, TestHolder(), 30, 28, TestArbor(), 1, 8, 1, Shoulder(6, 30, kMetric),
                       kMetric);
}

qvBoreBar RoundedBoreBar()
{
    return qvBoreBar(10, TestHolder(), 40, 10, TestArbor(), 1, 10, 1, Shoulder(10, 10, kMetric),
                     kMetric);
}

// Serves as the cosine of 45° too, since both are equal.
const double kSin45 = std::sqrt(0.5);
// Face mill corner 1.5 about (4.5, 2), turned 45° up to the cone.
const double kFaceConeX = 4.5 + 1.5 * kSin45;
// The arc ends at about (5.561, 0.939). The 45° cone gains as much height as radius from there, so
// it meets the side at 9.5 at height 0.939 + 9.5 - 5.561, about 4.879.
const double kFaceConeY = 0.5 + 1.5 * (1 - kSin45);
// Chamfer corner of radius 1 set back by tan(22.5°) from the radius 2.
const double kChamferBack = std::tan(22.5 * M_PI / 180);
// Taper corner of radius 1 turned 82° about (2, 1).
const double kTaperCornerX = 2 + std::sin(82 * M_PI / 180);
// The arc starts pointing straight down, so after a turn of t the end lies sin(t) to the side and
// 1 - cos(t) above the bottom. For 82° that is about (2.990, 0.861).
const double kTaperCornerY = 1 - std::cos(82 * M_PI / 180);
// Equal in value to kTaperRise, but derived from the angle the corner turns through, 90 - 8 = 82.
const double kTaperRun = 1 / std::tan(82 * M_PI / 180);
// Boring bar corner 0.5 about (4, 1), turned 100° onto the 10° flank.
const double kBoreCornerX = 4 + 0.5 * std::cos(10 * M_PI / 180);
// A turn of 100° from 270° ends at 370°, that is 10° above the horizontal, which is why sine and
// cosine of 10° appear. The end point is about (4.492, 1.087).
const double kBoreCornerY = 1 + 0.5 * std::sin(10 * M_PI / 180);
// Reads the two constants above it, so it has to stay below them. The flank leans in from the
// corner's end over the remaining 10 - 1.087 = 8.913 of height, leaving about 2.92.
const double kBoreNeck = kBoreCornerX - std::tan(10 * M_PI / 180) * (10 - kBoreCornerY);
// Ball of radius 4.5 on a neck of radius 2.5.
const double kLolOffsetPsi = std::asin(2.5 / 4.5);

// Elements of zero length are not expected in the contours: the ball mill has no flat line and the
// pointed countersink no arc. Where a line crosses the flute length it is cut there, and both
// halves are listed, as for the tapers and the lollipop cones.
std::vector<ProfileCase> ProfileCases()
{
    // The cone rows follow from similar triangles. The neck widens by 1 between the ball's top at
    // 9 and the base length, so at flute length 10 it has gained (10 - 9) / (30 - 9) = 1/21 for
    // base 30 and (10 - 9) / (15 - 9) = 1/6 for base 15. In the convex tip row with tolerance 1
    // the arc of radius 9 ends at the former corner centre, since 16 + 65 = 81.
    return {
        {"EndMillExact",
         Make<qvEndMillApproximation<double>>(qvEndMill(), 0.0),
         {L(0, 0, 5, 0), L(5, 0, 5, 20)},
         {L(5, 20, 5, 40)}},
        {"EndMillOffset",
         Make<qvEndMillApproximation<double>>(qvEndMill(), 0.5),
         {L(0, 0.5, 4.5, 0.5), L(4.5, 0.5, 4.5, 20)},
         {L(4.5, 20, 4.5, 40)}},
        {"BullMillExact",
         Make<qvBullMillApproximation<double>>(Bull(2), 0.0),
         {L(0, 0, 3, 0), A(3, 2, 2, 270, 90), L(5, 2, 5, 25)},
         {L(5, 25, 5, 40)}},
        {"BullMillOffset",
         Make<qvBullMillApproximation<double>>(Bull(2), 0.5),
         {L(0, 0.5, 3, 0.5), A(3, 2, 1.5, 270, 90), L(4.5, 2, 4.5, 25)},
         {L(4.5, 25, 4.5, 40)}},
        {"BullMillCornerWithinTolerance",
         Make<qvBullMillApproximation<double>>(Bull(0.3), 0.5),
         {L(0, 0.5, 4.5, 0.5), L(4.5, 0.5, 4.5, 25)},
         {L(4.5, 25, 4.5, 40)}},
        {"BallMillExact",
         Make<qvSpherMillApproximation<double>>(qvSpherMill(), 0.0),
         {A(0, 5, 5, 270, 90), L(5, 5, 5, 25)},
         {L(5, 25, 5, 40)}},
        {"BallMillOffset",
         Make<qvSpherMillApproximation<double>>(qvSpherMill(), 1.0),
         {A(0, 5, 4, 270, 90), L(4, 5, 4, 25)},
         {L(4, 25, 4, 40)}},
        {"RadMillSideOutsideCorner",
         Make<qvRadMillApproximation<double>>(RadMill(), 0.0),
         {L(0, 0, 5, 0), A(7, 0, 2, 180, -90), L(7, 2, 7, 25)},
         {L(7, 25, 7, 40)}},
        {"RadMillOffset",
         Make<qvRadMillApproximation<double>>(RadMill(), 0.5),
         {L(0, 0.5, 4.5, 0.5), A(6, 0.5, 1.5, 180, -90), L(6, 2, 6, 25)},
         {L(6, 25, 6, 40)}},
        {"FaceMillCone",
         Make<qvFaceMillApproximation<double>>(FaceMill(), 0.0),
         {L(0, 0, 5, 0), L(5, 0, 10, 5), L(10, 5, 10, 25)},
         {L(10, 25, 10, 40)}},
        {"FaceMillConeOffset",
         Make<qvFaceMillApproximation<double>>(FaceMill(), 1.0),
         {L(0, 1, 4, 1), L(4, 1, 9, 6), L(9, 6, 9, 25)},
         {L(9, 25, 9, 40)}},
        // The step to the arbor lies on the flute length, so it goes up.
        {"SlotMillSharp",
         Make<qvSlotMillApproximation<double>>(SlotMill(0), 0.0),
         {L(0, 0, 25, 0), L(25, 0, 25, 4)},
         {L(25, 4, 5, 4)}},
        // The step starts where the top corner ends: one closed disc.
        {"SlotMillCornerOffset",
         Make<qvSlotMillApproximation<double>>(SlotMill(1), 0.5),
         {L(0, 0.5, 24, 0.5), A(24, 1, 0.5, 270, 90), L(24.5, 1, 24.5, 3), A(24, 3, 0.5, 0, 90),
          L(24, 3.5, 5, 3.5)},
         {}},
        {"ChamferMill",
         Make<qvChamferMillApproximation<double>>(ChamferMill(), 0.0),
         {L(0, 0, 1, 0), L(1, 0, 10, 9), L(10, 9, 10, 20)},
         {L(10, 20, 10, 25)}},
        {"DoveMill",
         Make<qvDoveMillApproximation<double>>(DoveMill(), 0.0),
         {L(0, 0, 10, 0), L(10, 0, 4, 6)},
         {L(4, 6, 4, 40)}},
        {"LollipopPlainNeck",
         Make<qvLolMillApproximation<double>>(LolMill(Shoulder(6, 10, kMetric)), 0.0),
         {A(0, 5, 5, 270, kLolSweep), L(3, 9, 3, 10)},
         {L(3, 10, 3, 40)}},
        // Base length 30 is at least twice the ball's top (9): the neck cone
        // is drawn up to the flute length first.
        {"LollipopConeToFluteLength",
         Make<qvLolMillApproximation<double>>(LolMill(Shoulder(8, 30, kMetric)), 0.0),
         {A(0, 5, 5, 270, kLolSweep), L(3, 9, 3 + 1.0 / 21.0, 10)},
         {L(3 + 1.0 / 21.0, 10, 4, 30), L(4, 30, 4, 40)}},
        // Base length 15 is below twice the ball's top: the transition draws
        // the neck from the ball's top, cut at the flute length.
        {"LollipopConeFromBall",
         Make<qvLolMillApproximation<double>>(LolMill(Shoulder(8, 15, kMetric)), 0.0),
         {A(0, 5, 5, 270, kLolSweep), L(3, 9, 3 + 1.0 / 6.0, 10)},
         {L(3 + 1.0 / 6.0, 10, 4, 15), L(4, 15, 4, 40)}},
        {"DrillRightAngle",
         Make<qvDrillApproximation<double>>(Drill(90), 0.0),
         {L(0, 0, 5, 5), L(5, 5, 5, 30)},
         {L(5, 30, 5, 40)}},
        {"DrillRightAngleOffset",
         Make<qvDrillApproximation<double>>(Drill(90), 0.5),
         {L(0, 0.5, 4.5, 5), L(4.5, 5, 4.5, 30)},
         {L(4.5, 30, 4.5, 40)}},
        {"DrillFlat",
         Make<qvDrillApproximation<double>>(Drill(180), 0.0),
         {L(0, 0, 5, 0), L(5, 0, 5, 30)},
         {L(5, 30, 5, 40)}},
        // The spot drill's tip height has no tolerance term.
        {"SpotDrillOffset",
         Make<qvSpotDrillApproximation<double>>(SpotDrill(), 0.5),
         {L(0, 0.5, 4.5, 4.5), L(4.5, 4.5, 4.5, 30)},
         {L(4.5, 30, 4.5, 40)}},
        {"CentreDrill",
         Make<qvCtrDrillApproximation<double>>(CtrDrill(), 0.0),
         {L(0, 0, 2, 2), L(2, 2, 2, 6), L(2, 6, 3, 6 + std::tan(M_PI / 3)),
          L(3, 6 + std::tan(M_PI / 3), 3, 15)},
         {L(3, 15, 3, 20)}},
        {"CountersinkPointed",
         Make<qvCSinkApproximation<double>>(CSink(0), 0.5),
         {L(0, 0.5, 4.5, 5), L(4.5, 5, 4.5, 30)},
         {L(4.5, 30, 4.5, 40)}},
        {"CountersinkRounded",
         Make<qvCSinkApproximation<double>>(CSink(2), 0.0),
         {A(0, 2, 2, 270, 45), L(kRoot2, 2 - kRoot2, 5, 7 - 2 * kRoot2),
          L(5, 7 - 2 * kRoot2, 5, 30)},
         {L(5, 30, 5, 40)}},
        {"ReamerExact",
         Make<qvReamerApproximation<double>>(Reamer(), 0.0),
         {L(0, 0, 5, 0), L(5, 0, 6, 1), L(6, 1, 6, 30)},
         {L(6, 30, 6, 40)}},
        // The flank leans inwards by the taper angle up to the flute length.
        {"BoringBarFlank",
         Make<qvBoreBarApproximation<double>>(BoreBar(), 0.0),
         {L(0, 0, 5, 0), L(5, 0, kBoreBarNeck, 10)},
         {L(kBoreBarNeck, 10, kBoreBarNeck, 40)}},
        // Flatness 0: the flat line is degenerate and the tip starts on the axis.
        {"ConvexTipNoFlat",
         Make<qvConvexTipMillApproximation<double>>(ConvexTip(1, 0), 0.0),
         {A(0, 10, 10, 270, kConvexPhi), A(4, 10 - kConvexDy, 1, 270 + kConvexPhi, 90 - kConvexPhi),
          L(5, 10 - kConvexDy, 5, 20)},
         {L(5, 20, 5, 40)}},
        {"ConvexTipFlat",
         Make<qvConvexTipMillApproximation<double>>(ConvexTip(1, 2), 0.0),
         {L(0, 0, 2, 0), A(2, 10, 10, 270, kFlatConvexPhi),
          A(4, 10 - kFlatConvexDy, 1, 270 + kFlatConvexPhi, 90 - kFlatConvexPhi),
          L(5, 10 - kFlatConvexDy, 5, 20)},
         {L(5, 20, 5, 40)}},
        // Corner radius equal to the tolerance: the tip arc runs to the side.
        {"ConvexTipCornerWithinTolerance",
         Make<qvConvexTipMillApproximation<double>>(ConvexTip(1, 0), 1.0),
         {A(0, 10, 9, 270, kConvexPhi), L(4, 10 - kConvexDy, 4, 20)},
         {L(4, 20, 4, 40)}},
        {"FaceMillCornerOffset",
         Make<qvFaceMillApproximation<double>>(RoundedFaceMill(), 0.5),
         {L(0, 0.5, 4.5, 0.5), A(4.5, 2, 1.5, 270, 45),
          L(kFaceConeX, kFaceConeY, 9.5, kFaceConeY + 9.5 - kFaceConeX),
          L(9.5, kFaceConeY + 9.5 - kFaceConeX, 9.5, 25)},
         {L(9.5, 25, 9.5, 40)}},
        {"ChamferMillCorner",
         Make<qvChamferMillApproximation<double>>(RoundedChamferMill(), 0.0),
         {L(0, 0, 2 - kChamferBack, 0), A(2 - kChamferBack, 1, 1, 270, 45),
          L(2 + kChamferBack * kSin45, kChamferBack * kSin45, 10, 8), L(10, 8, 10, 20)},
         {L(10, 20, 10, 25)}},
        {"DoveMillCorner",
         Make<qvDoveMillApproximation<double>>(RoundedDoveMill(), 0.0),
         {L(0, 0, 9, 0), A(9, 1, 1, 270, 135), L(9 + kSin45, 1 + kSin45, 4 + 2 * kSin45, 6)},
         {L(4 + 2 * kSin45, 6, 4 + 2 * kSin45, 40)}},
        {"TaperMillCorner",
         Make<qvTaperMillApproximation<double>>(RoundedTaperMill(), 0.0),
         {L(0, 0, 2, 0), A(2, 1, 1, 270, 82),
          L(kTaperCornerX, kTaperCornerY, kTaperCornerX + (28 - kTaperCornerY) * kTaperRun, 28)},
         {L(kTaperCornerX + (28 - kTaperCornerY) * kTaperRun, 28,
            kTaperCornerX + (30 - kTaperCornerY) * kTaperRun, 30)}},
        {"BoringBarCornerOffset",
         Make<qvBoreBarApproximation<double>>(RoundedBoreBar(), 0.5),
         {L(0, 0.5, 4, 0.5), A(4, 1, 0.5, 270, 100), L(kBoreCornerX, kBoreCornerY, kBoreNeck, 10)},
         {L(kBoreNeck, 10, kBoreNeck, 40)}},
        {"LollipopOffset",
         Make<qvLolMillApproximation<double>>(LolMill(Shoulder(6, 10, kMetric)), 0.5),
         {A(0, 5, 4.5, 270, 180 - kLolOffsetPsi * 57.29577951308232),
          L(2.5, 5 + 4.5 * std::cos(kLolOffsetPsi), 2.5, 10)},
         {L(2.5, 10, 2.5, 40)}},
        {"TaperMill",
         Make<qvTaperMillApproximation<double>>(TaperMill(), 0.0),
         {L(0, 0, 3, 0), L(3, 0, 3 + 28 * kTaperRise, 28)},
         {L(3 + 28 * kTaperRise, 28, 3 + 30 * kTaperRise, 30)}},
    };
}

class ProfileTest : public ::testing::TestWithParam<ProfileCase>
{
};

// Both contours are read from one approximation, so a row also checks that the second part begins
// where the first was cut.
TEST_P(ProfileTest, PartsHoldTheExpectedElements)
{
    const ApproximationPtr approximation = GetParam().make();
    {
        // The inner blocks end each trace, so a failure names only the part it belongs to.
        SCOPED_TRACE("cutting part");
        ExpectElements(GetParam().cutting, approximation->GetCuttingPartContour());
    }
    {
        SCOPED_TRACE("non-cutting part");
        ExpectElements(GetParam().nonCutting, approximation->GetNonCuttingPartContour());
    }
}

// Row names must stay unique and made of letters and digits, since gtest builds the test names
// from them.
INSTANTIATE_TEST_SUITE_P(Tools, ProfileTest, ::testing::ValuesIn(ProfileCases()),
                         [](const ::testing::TestParamInfo<ProfileCase>& info)
                         { return info.param.name; });

} // namespace

namespace
{

// The ball's sweep is the neck's polar angle, converted with the same factor
// as every other angle, so that rebuilt profiles agree to the last bit.
TEST(LollipopApproximation, BallSweepIsTheNeckAngleInDegrees)
{
    struct Case
    {
        double neckDiameter;
        double tolerance;
    };
    // The pairs vary neck and tolerance so that the arcsine gets different arguments: 3 / 5, 2.5 /
    // 4.5, 3.5 / 5 and 3.75 / 4.75.
    const Case cases[] = {{6, 0.0}, {6, 0.5}, {7, 0.0}, {8, 0.25}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.neckDiameter << " / " << c.tolerance);
        const qvLolMill tool(10, TestHolder(), 40, 10, TestArbor(), c.neckDiameter,
                             Shoulder(c.neckDiameter, 10, kMetric), kMetric);
        const qvLolMillApproximation<double> approximation(tool, 0.0, c.tolerance);
        const std::vector<Element> cutting = Flatten(approximation.GetCuttingPartContour());
        // Both checks have to stop the test, because front() is undefined on an empty list and the
        // sweep has meaning only for an arc.
        ASSERT_FALSE(cutting.empty());
        ASSERT_EQ('A', cutting.front().kind);
        // The tolerance shrinks the neck and the ball alike, so it is taken off both radii before
        // the division.
        const double psi = std::asin((c.neckDiameter / 2 - c.tolerance) / (5 - c.tolerance));
        // Compared exactly, not within a precision, so the order of operations counts: subtracting
        // in radians and then converting may differ in the last bit from 180 minus the converted
        // angle, the form kLolSweep uses under a tolerance of 1e-9.
        EXPECT_EQ((M_PI - psi) * 57.29577951308232, cutting.front().e);
    }
}

} // namespace

namespace
{

// The slot mill's step ends at the arbor's radius, so an arbor whose radius
// cannot be read from a revolved profile refuses the whole approximation.
TEST(SlotMillApproximation, MeshArborIsRefused)
{
    // Apart from the arbor this is the tool and tolerance of the SlotMillCornerOffset row, which
    // builds without error, so the refusal comes from the mesh arbor alone.
    const qvSlotMill tool(50, TestHolder(), 4,
                          qvArborDefinition<double>(qvMeshSolidDefinition<double>(kMetric)), 1, 1,
                          kMetric);
    // The constructor itself must throw; no contour is asked for.
    const misc::qvException error =
        CatchFrom([&]() { qvSlotMillApproximation<double> approximation(tool, 0.0, 0.5); });
    EXPECT_EQ(static_cast<uint32_t>(qvcadcamException::MESH_SOLID_UNHANDLED), error.GetErrorCode());
    // The expected text comes from a fresh exception with the same code, so rewording the message
    // does not break this test.
    EXPECT_EQ(qvcadcamException(qvcadcamException::MESH_SOLID_UNHANDLED).GetErrorMessage(),
              error.GetErrorMessage());
}

} // namespace

} // namespace test_approximation_profiles
