#pragma once

// Tools of every typed class with a common holder and arbor, for the tests
// of the simulation and CL writers.

#include <array>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/tools/qvBarrelMill.h"
#include "foundation/tools/qvChamferMill.h"
#include "foundation/tools/qvDoveMill.h"
#include "foundation/tools/qvDrillTools.h"
#include "foundation/tools/qvMills.h"
#include "foundation/tools/qvTaperMill.h"

namespace writer_tools
{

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
    std::function<cadcam::qvTool*()> make;
};

// One tool of each of the 21 typed classes, in the order of their type numbers.
inline std::vector<NamedTool> TypedTools()
{
    using namespace cadcam;
    const measures::qvUnitsFactory::Units u = measures::qvUnitsFactory::METRIC;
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

} // namespace writer_tools
