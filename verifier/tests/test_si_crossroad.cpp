#include "foundation/geometry/qv2dArc.h"
#include "foundation/geometry/qv2dContour.h"
#include "foundation/geometry/qv2dLine.h"
#include "foundation/geometry/qv2dPoint.h"
#include "verifier/intersection/qvvSolidBallIntersector.h"
#include "verifier/intersection/qvvSolidCylinderIntersector.h"
#include "verifier/intersection/qvvSolidIntersectorOneSide.h"
#include "verifier/intersection/qvvSolidTorusIntersector.h"
#include "verifier/intersection/qvvToolPartContourToSISweepers.h"
#include "verifier/tests/qvvThreeAxisFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace test_si_crossroad
{

using namespace Verifier;
using qvvtest::FlatStock;
using qvvtest::Path;

namespace
{

typedef cadcam::qv2dContour<double> Contour;
typedef misc::qvAutoPointer<cadcam::qv2dPoint<double>> PointPtr;

const float kTop = 5.0f;
const float kCell = 0.1f;
const float kSize = 12.0f;
const double kR = 1.25;
const double kCorner = 0.5;
const double kShank = 4.0;
// Arcs of the revolved contours are polygonised this finely.
const double kPolygonTolerance = 1e-6;
// Single-precision evaluation of heights near the top, as both roads' own
// tests allow.
const double kEvaluation = 1e-4;

void AddLine(Contour& c, double x0, double y0, double x1, double y1)
{
    c.PushBack(misc::qvAutoPointer<cadcam::qv2dGeometry<double>>(new cadcam::qv2dLine<double>(
        cadcam::qv2dPoint<double>(x0, y0), cadcam::qv2dPoint<double>(x1, y1))));
}

void AddArc(Contour& c, double cx, double cy, double r, double start, double sweep)
{
    c.PushBack(misc::qvAutoPointer<cadcam::qv2dGeometry<double>>(new cadcam::qv2dArc<double>(
        PointPtr(new cadcam::qv2dPoint<double>(cx, cy)), r, start, sweep)));
}

// Lowest point of the bull mill whose tip moves from a to b.
bool BullEnvelope(const double a[3], const double b[3], double R, double x, double y, double& z)
{
    return qvvtest::BullMillEnvelope(a, b, R, kCorner, x, y, z);
}

struct ToolCase
{
    const char* name;
    std::function<std::unique_ptr<qvvSolidIntersector>(FlatStock&)> analytic;
    std::function<Contour()> contour;
    qvvtest::Envelope envelope;
};

std::vector<ToolCase> Tools()
{
    return {
        {"flat",
         [](FlatStock& s)
         {
             return std::unique_ptr<qvvSolidIntersector>(new qvvSolidCylinderIntersector(
                 s.workpiece, FieldInterleaving(), float(2 * kR), 0.0f, float(kShank), 0.0f));
         },
         []
         {
             Contour c;
             AddLine(c, 0, 0, kR, 0);
             AddLine(c, kR, 0, kR, kShank);
             return c;
         },
         qvvtest::FlatEnvelope},
        {"ball",
         [](FlatStock& s)
         {
             return std::unique_ptr<qvvSolidIntersector>(new qvvSolidBallIntersector(
                 s.workpiece, FieldInterleaving(), float(2 * kR), 0.0f, 0.0f, 0.0f));
         },
         []
         {
             Contour c;
             AddArc(c, 0, kR, kR, 270, 90);
             AddLine(c, kR, kR, kR, kShank);
             return c;
         },
         qvvtest::BallEnvelope},
        {"bull",
         [](FlatStock& s)
         {
             return std::unique_ptr<qvvSolidIntersector>(new qvvSolidTorusIntersector(
                 s.workpiece, FieldInterleaving(), float(2 * kR), float(kCorner), 0.0f, 0.0f));
         },
         []
         {
             Contour c;
             AddLine(c, 0, 0, kR - kCorner, 0);
             AddArc(c, kR - kCorner, kCorner, kCorner, 270, 90);
             AddLine(c, kR, kCorner, kR, kShank);
             return c;
         },
         BullEnvelope},
    };
}

// Tips are the tools' lowest points; off the grid by a few hundredths, so no
// nail sits on a flat rim where the roads could differ by the whole wall.
const qvvtest::PathCase kLevelMoves[] = {
    {"along x", {{3, 5.02, 4}, {8, 5.02, 4}}},
    {"along y", {{5.03, 3, 4.2}, {5.03, 8, 4.2}}},
    {"diagonal", {{3, 3, 4}, {8, 7, 4}}},
    {"plunge", {{5.01, 5.02, 6}, {5.01, 5.02, 3.5}}},
    {"corner", {{3, 3, 4}, {8, 3, 4}, {8, 8, 4}}},
    {"zig-zag", {{3, 4, 4}, {3.4, 4.3, 4}, {3.8, 4, 4}, {4.2, 4.3, 4}, {4.6, 4, 4}}},
};

// Moves with a slope. The analytic bull mill is left out of the common bound
// here: it interpolates its sampled contour with chords of up to two cells,
// which stand above the tube next to its outer rim (see below).
const qvvtest::PathCase kInclinedMoves[] = {
    {"inclined", {{3, 5, 3.5}, {8, 6, 4.6}}},
    {"inclined corner", {{3, 3, 4}, {8, 3, 4}, {8, 8, 4.3}}},
    {"inclined zig-zag", {{3, 4, 4}, {3.4, 4.3, 4}, {3.8, 4, 4.1}, {4.2, 4.3, 4}, {4.6, 4, 3.9}}},
};

// Cuts the tips as one chain with the sweepers of the contour; answers the
// scanning enlargement the intersector used for level moves.
double CutOneSided(FlatStock& stock, const Contour& contour, const Path& tips)
{
    qvvSolidIntersectorStaticOptions options;
    qvvSolidIntersectorOneSide one(stock.Grid(), nullptr, options);
    const double enlargement = one.GetBaseTolerance();
    qvvToolPartContourToSISweepers<qvvSolidIntersectorOneSide>::CreateSweepers(contour, one,
                                                                               kPolygonTolerance);
    qvvSolidIntersectorSubtractionOptions call(
        one.GetStaticOptions(), false, qvvCuttingResultContext(), qvvExtFieldRenderUpdateProxy());
    qvvCutMarker marker;
    for (size_t m = 0; m + 1 < tips.size(); ++m)
    {
        marker.m_value = float(m + 1);
        qvvSolidIntersectionResult result;
        one.Intersect(result, qvvtest::Move(tips[m], tips[m + 1]), &marker, call);
    }
    one.Flush();
    return enlargement;
}

// The envelope of the moves over (x, y) for radius r, or the top.
double Lowest(const ToolCase& tool, const Path& tips, double r, double x, double y)
{
    double lowest = kTop;
    for (size_t m = 0; m + 1 < tips.size(); ++m)
    {
        double z;
        if (tool.envelope(tips[m].data(), tips[m + 1].data(), r, x, y, z))
            lowest = std::min(lowest, z);
    }
    return lowest;
}

// A nail scanned by the enlargement e beyond where it belongs, or placed by a
// coordinate rounded by as much, sees the tool as if its radius were 2e
// larger or smaller. Next to the rim of a ball or a corner the surface is
// steep, so the roads may differ there by the height the tool changes
// between those radii; elsewhere that is nothing. The bound of a nail is that
// change plus the evaluation tolerance and e.
double NailBound(const ToolCase& tool, const Path& tips, double enlargement, double x, double y)
{
    const double slack = 2 * enlargement;
    return Lowest(tool, tips, kR - slack, x, y) - Lowest(tool, tips, kR + slack, x, y) +
           kEvaluation + enlargement;
}

struct Deviation
{
    int lowered = 0;  // nails both roads lowered
    int failures = 0; // nails beyond the bound
};

// The analytic nails against the sweeping ones: each at most bound + above
// higher and bound lower.
Deviation CompareRoads(FlatStock& analytic, FlatStock& sweeping, const ToolCase& tool,
                       const Path& tips, double enlargement, double above)
{
    Deviation d;
    for (int32_t j = 0; j < analytic.Ny(); ++j)
        for (int32_t i = 0; i < analytic.Nx(); ++i)
        {
            const double a = analytic.H(i, j), s = sweeping.H(i, j);
            if (a < kTop && s < kTop)
                ++d.lowered;
            const double bound = NailBound(tool, tips, enlargement, analytic.X(i), analytic.Y(j));
            if ((a - s > bound + above || s - a > bound) && ++d.failures <= 20)
                ADD_FAILURE() << "nail " << i << "," << j << ": analytic " << a << ", sweeping "
                              << s << ", envelope "
                              << Lowest(tool, tips, kR, analytic.X(i), analytic.Y(j));
        }
    return d;
}

} // namespace

TEST(SiCrossroad, AnalyticAndSweepingRoadsCutTheSameNails)
{
    for (const ToolCase& tool : Tools())
        for (const bool inclined : {false, true})
            for (const qvvtest::PathCase& c :
                 inclined ? std::vector<qvvtest::PathCase>(std::begin(kInclinedMoves),
                                                           std::end(kInclinedMoves))
                          : std::vector<qvvtest::PathCase>(std::begin(kLevelMoves),
                                                           std::end(kLevelMoves)))
            {
                if (inclined && std::string(tool.name) == "bull")
                    continue;
                SCOPED_TRACE(std::string(tool.name) + ", " + c.name);
                FlatStock analytic(kSize, kCell, kTop), sweeping(kSize, kCell, kTop);
                qvvtest::CutPath(*tool.analytic(analytic), c.tips);
                const double e = CutOneSided(sweeping, tool.contour(), c.tips);
                ASSERT_GT(e, 0.0);
                const Deviation d = CompareRoads(analytic, sweeping, tool, c.tips, e, 0.0);
                EXPECT_EQ(d.failures, 0);
                EXPECT_GT(d.lowered, 100);
            }
}

// On inclined moves the sweeping bull mill keeps to the swept tool within the
// common bound, while the analytic one stands higher by up to a quarter of
// its two-cell contour chords and never lower.
TEST(SiCrossroad, InclinedBullMovesDifferByTheSampledContourOnly)
{
    const ToolCase tool = Tools()[2];
    const double chordRise = 2 * kCell / 4;
    bool rose = false;
    for (const qvvtest::PathCase& c : kInclinedMoves)
    {
        SCOPED_TRACE(c.name);
        FlatStock analytic(kSize, kCell, kTop), sweeping(kSize, kCell, kTop);
        const std::vector<float> before = sweeping.Heights();
        qvvtest::CutPath(*tool.analytic(analytic), c.tips);
        const double e = CutOneSided(sweeping, tool.contour(), c.tips);
        qvvtest::CompareNails(sweeping, before, c.tips, kR, BullEnvelope, kEvaluation + e, 2 * e);
        const Deviation d = CompareRoads(analytic, sweeping, tool, c.tips, e, chordRise);
        EXPECT_EQ(d.failures, 0);
        EXPECT_GT(d.lowered, 100);
        for (int32_t j = 0; j < analytic.Ny() && !rose; ++j)
            for (int32_t i = 0; i < analytic.Nx() && !rose; ++i)
                rose = analytic.H(i, j) - sweeping.H(i, j) >
                       NailBound(tool, c.tips, e, analytic.X(i), analytic.Y(j));
    }
    // The reason the analytic bull mill is left out of the common bound.
    EXPECT_TRUE(rose);
}

} // namespace test_si_crossroad
