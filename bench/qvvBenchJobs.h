#pragma once

// The tool paths of the speed goals, as points a 3-axis tool tip passes in
// order; the move to a point is rapid when its flag says so.

#include <cmath>
#include <vector>

namespace qvvbench
{

struct JobPoint
{
    double x, y, z;
    bool rapid;
};

// Job A: a pocket 30 mm deep in a 94 x 90 x 32 mm stock, roughed with a
// 2.5 mm flat mill at three levels 10 mm apart in raster passes 0.33 mm apart
// along x, each pass cut in moves of about 0.85 mm. After every pass the tool
// retracts, moves over and approaches at rapid, then plunges at feed.
struct RoughingJob
{
    static constexpr double kX = 94.0, kY = 90.0, kZ = 32.0;
    static constexpr double kToolDiameter = 2.5, kFluteLength = 35.0;
    static constexpr bool kBallEnd = false;
    static constexpr double kStepOver = 0.33, kLevelStep = 10.0, kMoveLength = 0.85;
    static constexpr double kWall = 5.0, kSafeZ = kZ + 5.0;
    static constexpr int kLevels = 3;

    static std::vector<JobPoint> Points()
    {
        const double radius = 0.5 * kToolDiameter;
        const double x0 = kWall + radius, x1 = kX - kWall - radius;
        const double y0 = kWall + radius, y1 = kY - kWall - radius;
        const int passes = int((y1 - y0) / kStepOver) + 1;
        const int pieces = int(std::ceil((x1 - x0) / kMoveLength));
        std::vector<JobPoint> points;
        points.push_back({x0, y0, kSafeZ, true});
        for (int level = 1; level <= kLevels; ++level)
        {
            const double z = kZ - level * kLevelStep;
            for (int pass = 0; pass < passes; ++pass)
            {
                const double y = y0 + pass * kStepOver;
                points.push_back({x0, y, kSafeZ, true});
                points.push_back({x0, y, z + kLevelStep + 0.5, true});
                points.push_back({x0, y, z, false});
                for (int k = 1; k <= pieces; ++k)
                    points.push_back({x0 + (x1 - x0) * k / pieces, y, z, false});
                points.push_back({x1, y, kSafeZ, true});
            }
        }
        return points;
    }
};

// Job B: a 2 mm ball mill finishing a waved relief over a 167 x 208 x 7 mm
// stock in zigzag lines 1 mm apart along x, of moves of about 0.95 mm.
struct ReliefJob
{
    static constexpr double kX = 167.0, kY = 208.0, kZ = 7.0;
    static constexpr double kToolDiameter = 2.0, kFluteLength = 15.0;
    static constexpr bool kBallEnd = true;
    static constexpr double kStepOver = 1.0, kMoveLength = 0.95;

    static std::vector<JobPoint> Points()
    {
        const int lines = int(kY / kStepOver);
        const int pieces = int(std::ceil(kX / kMoveLength));
        std::vector<JobPoint> points;
        for (int line = 0; line <= lines; ++line)
        {
            const double y = line * kStepOver;
            for (int k = 0; k <= pieces; ++k)
            {
                const double x = (line % 2 == 0 ? k : pieces - k) * kX / pieces;
                const double z = kZ - 3.5 + 1.5 * std::sin(x / 11.0) * std::cos(y / 13.0) +
                                 0.8 * std::sin((x + y) / 5.0);
                points.push_back({x, y, z, false});
            }
        }
        return points;
    }
};

// Job C: a 6 mm ball mill leaning 15 degrees, the lean turning by up to 30
// degrees about z along the path, finishing a wave 1 mm below the top of a
// 66 x 46 x 10 mm stock (part coordinates, top z = 0) in zigzag lines 0.08 mm
// apart of 0.3 mm moves; `levels` passes 0.5 mm apart. Points with the tool
// axis; the first is a rapid approach.
struct LeaningBallJob
{
    static constexpr double kTilt = 15.0, kTurn = 30.0, kDepth = 1.0, kLevelStep = 0.5;
    static constexpr int kLines = 500, kMovesPerLine = 200;
    static constexpr double kX0 = -30.0, kX1 = 30.0, kY0 = -20.0, kStepOver = 0.08;

    struct Point
    {
        double x, y, z, i, j, k;
        bool rapid;
    };

    static Point At(double x, double y, double z, bool rapid)
    {
        const double tilt = kTilt * M_PI / 180.0;
        const double azimuth = (-90.0 + kTurn * std::sin(x / 6.0)) * M_PI / 180.0;
        return {x,
                y,
                z,
                std::sin(tilt) * std::cos(azimuth),
                std::sin(tilt) * std::sin(azimuth),
                std::cos(tilt),
                rapid};
    }

    static std::vector<Point> Points(int levels, int lines = kLines)
    {
        std::vector<Point> points;
        points.push_back(At(kX0, kY0, 10.0, true));
        for (int level = 0; level < levels; ++level)
        {
            const double z = -kDepth - kLevelStep * level;
            for (int line = 0; line < lines; ++line)
            {
                const double y = kY0 + kStepOver * line;
                for (int i = 0; i <= kMovesPerLine; ++i)
                {
                    const double s = double(i) / kMovesPerLine;
                    const double x = kX0 + (kX1 - kX0) * (line % 2 == 0 ? s : 1.0 - s);
                    points.push_back(
                        At(x, y, z + 0.3 * std::sin(x / 7.0) * std::cos(y / 5.0), false));
                }
            }
        }
        points.push_back(At(kX1, kY0 + kStepOver * lines, 10.0, true));
        return points;
    }
};

} // namespace qvvbench
