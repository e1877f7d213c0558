/*
 * Builds the sample data that writer tests feed on: tools, a contour and posted moves. Point lists
 * become polylines, which are wrapped as revolved solids to give the holder and arbor that go into
 * each listed tool. The contour and the moves are independent of the tools and of each other. No
 * state is kept between calls, so a test can ask for the same data repeatedly and get fresh
 * objects.
 */
#pragma once

// Tools of every typed class with a common holder and arbor, for the tests
// of the simulation and CL writers.

#include <array>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/geometry/qv2dArc.h"
#include "foundation/geometry/qv2dContour.h"
#include "foundation/geometry/qv2dLine.h"
#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/tools/qvBarrelMill.h"
#include "foundation/tools/qvChamferMill.h"
#include "foundation/tools/qvDoveMill.h"
#include "foundation/tools/qvDrillTools.h"
#include "foundation/tools/qvEnrichedPostedTP.h"
#include "foundation/tools/qvMills.h"
#include "foundation/tools/qvTaperMill.h"

namespace writer_tools
{

// Points are added in list order and no closing point is appended; an empty list gives a polyline
// to which nothing was added.
inline cadcam::qv2dPolyLine<double> Profile(std::initializer_list<std::array<double, 2>> points)
{
    cadcam::qv2dPolyLine<double> polyline;
    for (const auto& p : points)
        polyline.AddPoint(cadcam::qv2dPoint<double>(p[0], p[1]));
    return polyline;
}

// Height 30.
inline cadcam::qvHolderDefinition<double> Holder()
{
    // The second number of each pair runs along the height, so the last point, {25, 30}, sets the
    // height of 30 stated above.
    return cadcam::qvHolderDefinition<double>(cadcam::qvRevolvedSolidDefinition<double>(
        Profile({{6, 0}, {23, 0}, {25, 30}}), measures::qvUnitsFactory::METRIC));
}

// Height 10.
inline cadcam::qvArborDefinition<double> Arbor()
{
    return cadcam::qvArborDefinition<double>(cadcam::qvRevolvedSolidDefinition<double>(
        Profile({{3, 0}, {4, 10}}), measures::qvUnitsFactory::METRIC));
}

struct NamedTool
{
    std::string name;
    // Every call allocates another tool with new and keeps no pointer to it, so the caller must
    // take ownership of the result.
    std::function<cadcam::qvTool*()> make;
};

// One tool of each of the 21 typed classes, in the order of their type numbers.
inline std::vector<NamedTool> TypedTools()
{
    using namespace cadcam;
    // The lambdas below use [=] rather than a reference because they are called after this
    // function has returned and this local is gone.
    const measures::qvUnitsFactory::Units u = measures::qvUnitsFactory::METRIC;
    // Holder() and Arbor() are evaluated inside each lambda, so they run on every make call and
    // not while the list is built. Constructor arguments differ between classes: qvBarrelMill
    // takes two numbers before the holder, and qvSlotMill only one between holder and arbor, so a
    // row can't be copied to another class unchanged.
    return {
        {"CtrDrill", [=] { return new qvCtrDrill(6, Holder(), 20, 15, Arbor(), 118, 60, u); }},
        {"SpotDrill", [=] { return new qvSpotDrill(10, Holder(), 40, 20, Arbor(), 90, u); }},
        {"Drill", [=] { return new qvDrill(10, Holder(), 40, 20, Arbor(), 118, u); }},
        {"TapRH", [=] { return new qvTapRH(10, Holder(), 40, 20, Arbor(), 0.3, 1, 118, -7, u); }},
        {"TapLH", [=] { return new qvTapLH(10, Holder(), 40, 20, Arbor(), 0.4, 1, 118, 7, u); }},
        {"Reamer", [=] { return new qvReamer(12, Holder(), 40, 30, Arbor(), u); }},
        {"BoreBar", [=] { return new qvBoreBar(10, Holder(), 40, 20, Arbor(), 0.1, 10, 1, u); }},
        {"CntrBore", [=] { return new qvCntrBore(10, Holder(), 40, 20, Arbor(), u); }},
        {"CSink", [=] { return new qvCSink(10, Holder(), 40, 20, Arbor(), 0.5, 1, 90, u); }},
        {"EndMill", [=] { return new qvEndMill(10, Holder(), 40, 25, Arbor(), u); }},
        {"SpherMill", [=] { return new qvSpherMill(10, Holder(), 40, 20, Arbor(), u); }},
        {"ChamferMill",
         [=] { return new qvChamferMill(2, Holder(), 25, 20, Arbor(), 0, 45, 20, 0, u); }},
        {"FaceMill",
         [=] { return new qvFaceMill(10, Holder(), 40, 20, Arbor(), 1, 12, 45, 1, u); }},
        {"SlotMill", [=] { return new qvSlotMill(10, Holder(), 20, Arbor(), 2, 1, u); }},
        {"RadMill", [=] { return new qvRadMill(10, Holder(), 40, 20, Arbor(), 1.5, u); }},
        {"DoveMill", [=] { return new qvDoveMill(20, Holder(), 40, 6, Arbor(), 1, 45, 1, u); }},
        {"TaperMill", [=] { return new qvTaperMill(10, Holder(), 40, 20, Arbor(), 1, 8, 1, u); }},
        {"LolMill", [=] { return new qvLolMill(10, Holder(), 40, 10, Arbor(), 6, u); }},
        {"BullMill", [=] { return new qvBullMill(10, Holder(), 40, 20, Arbor(), 2, u); }},
        {"BarrelMill",
         [=] { return new qvBarrelMill(10, 20, Holder(), 30, 18, Arbor(), 0.1, 12, u); }},
        {"ConvexTipMill",
         [=] { return new qvConvexTipMill(10, Holder(), 40, 20, Arbor(), 0, 10, 0, u); }},
    };
}

// The profile of the reader's example: a line, a quarter arc about (5, 2), a line.
inline cadcam::qv2dContour<double> ArcProfile()
{
    using namespace cadcam;
    typedef misc::qvAutoPointer<qv2dPoint<double>> Point;
    qv2dContour<double> contour;
    contour.PushBack(misc::qvAutoPointer<qv2dGeometry<double>>(new qv2dLine<double>(
        Point(new qv2dPoint<double>(0, 0)), Point(new qv2dPoint<double>(5, 0)))));
    // Centre (5, 2), radius 2, start angle 270, sweep 90: the arc starts at (5, 0), where the
    // first line ends, and stops at 360 degrees, (7, 2), where the next line starts. Changing any
    // of these numbers means moving the neighbouring line ends too.
    contour.PushBack(misc::qvAutoPointer<qv2dGeometry<double>>(
        new qv2dArc<double>(Point(new qv2dPoint<double>(5, 2)), 2, 270, 90)));
    contour.PushBack(misc::qvAutoPointer<qv2dGeometry<double>>(new qv2dLine<double>(
        Point(new qv2dPoint<double>(7, 2)), Point(new qv2dPoint<double>(7, 20)))));
    return contour;
}

// A posted move as the writer's tests give it.
struct Move
{
    // One value per axis, in axis index order; the length of this vector also decides how many
    // axes the posted move has.
    std::vector<float> values;
    // The defaults from here on let a test set only the fields it is about.
    float feed = 1000.0f;
    float speed = 0.0f;
    float time = 0.5f;
    bool rapid = false;
    bool aph = false;
    int kind = 7;
    std::string label;
};

// Appends to the path without clearing it, so a second call adds its moves after those of the
// first.
inline void AddMoves(cadcam::qvEnrichedPostedTP& path, const std::vector<Move>& moves)
{
    for (const Move& m : moves)
    {
        // The axis count is fixed at construction, before the values are set: three values give a
        // three-axis move with indexes 0 to 2.
        cadcam::qvEnrichedPostedMove move(static_cast<uint32_t>(m.values.size()));
        for (size_t i = 0; i < m.values.size(); ++i)
            move.SetAxisValue(i, m.values[i]);
        move.SetFeedRate(m.feed);
        move.SetSpindleSpeed(m.speed);
        move.SetTime(m.time);
        move.SetRapid(m.rapid);
        // The aph field travels under another name here, as the second flag of the posted move.
        move.SetSecondFlag(m.aph);
        move.SetKind(m.kind);
        move.SetOptionalString(m.label);
        // Added last, once all the setters have run, so the path receives a complete move.
        path.AddMove(move);
    }
}

} // namespace writer_tools
