#pragma once

// Paths and checks of the 5-axis creator tests: the test machines, random
// walks through their axes turned into path points by the forward chain, and
// the check of a posted list against that chain.

#include "foundation/post/qvToolPath.h"
#include "post/kernel/qvMachDefReader.h"
#include "post/kernel/qvPosted5axTPCreator.h"
#include "post/library/qv5axMachDef.h"
#include "post/library/qvLTXParam.h"
#include "post/library/qvMachDefUtils.h"
#include "testing/qvPostKinematics.h"
#include "testing/qvPostToolPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace five_axis_paths
{

using namespace qvtest::kinematics;
using P = post::qvMachDef::Point;

inline post::qv5axMachDef ReadMachine(const std::string& file)
{
    const qvMachDefReader reader(std::string(QV_MACHINES_DIR) + "/" + file, "", false, false,
                                 qvMachDefReader::ReparentingsPointer(), false, true, false);
    return post::qvMachDefUtils::Cast5axMachDef(*reader.GetMachDefBuilder().GetMachDef());
}

// The definition with other rotary travels and box.
inline post::qv5axMachDef WithLimits(const post::qv5axMachDef& d, double firstMin, double firstMax,
                                     double secondMin, double secondMax, const P& minimum,
                                     const P& maximum)
{
    return post::qv5axMachDef(d.GetConfiguration(), d.GetUnits(), d.GetSpindleDirection(),
                              d.GetFirstRotaryDirection(), d.GetSecondRotaryDirection(),
                              d.GetFirstRotaryPoint(), d.GetSecondRotaryPoint(), firstMin,
                              secondMin, firstMax, secondMax, minimum, maximum,
                              d.GetXAxisDirection(), d.GetYAxisDirection(), d.GetZAxisDirection(),
                              d.GetWorkpieceTransform(), d.GetHolderTransform(), true);
}

inline post::qv5axMachDef WithRotaryLimits(const post::qv5axMachDef& d, double firstMin,
                                           double firstMax, double secondMin, double secondMax)
{
    return WithLimits(d, firstMin, firstMax, secondMin, secondMax, d.GetMinimum(), d.GetMaximum());
}

inline post::qvLTXParam Parameters(post::qvLTXParam::MachineLimits limits)
{
    post::qvLTXParam parameters(measures::qvUnitsFactory::METRIC);
    parameters.SetMachineLimits(limits);
    return parameters;
}

// One path point: where the tip is and how the tool stands, in part
// coordinates, and the link type of its section (-1 in a contour).
struct PathMove
{
    V point;
    V orientation;
    int32_t link;
    bool rapid;
};

inline Axes MakeAxes(long double x, long double y, long double z, long double first,
                     long double second)
{
    Axes a;
    a.x = x;
    a.y = y;
    a.z = z;
    a.first = first;
    a.second = second;
    return a;
}

inline PathMove At(const ForwardKinematics& chain, const Axes& axes, int32_t link = -1,
                   bool rapid = false)
{
    const Pose pose = chain.InPart(axes);
    return {pose.tip, pose.orientation, link, rapid};
}

// A random walk through the machine's axes, kept a quarter of each travel
// away from its ends (the rotaries within +-170), each step small, turned
// into path points by the chain. Moves 8 and 9 of every ten form a link
// section, its type running through 0 to 5.
inline std::vector<PathMove> RandomWalk(const post::qv5axMachDef& d, const ForwardKinematics& chain,
                                        std::mt19937& random, int count, double step)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_real_distribution<double> delta(-1.0, 1.0);
    const P lo = d.GetMinimum(), hi = d.GetMaximum();
    const double rlo[2] = {std::max(d.GetFirstMinAngle(), -170.0),
                           std::max(d.GetSecondMinAngle(), -170.0)};
    const double rhi[2] = {std::min(d.GetFirstMaxAngle(), 170.0),
                           std::min(d.GetSecondMaxAngle(), 170.0)};
    auto within = [](double v, double a, double b)
    {
        const double margin = 0.25 * (b - a);
        return std::min(std::max(v, a + margin), b - margin);
    };
    Axes axes;
    axes.x = within(lo.x + unit(random) * (hi.x - lo.x), lo.x, hi.x);
    axes.y = within(lo.y + unit(random) * (hi.y - lo.y), lo.y, hi.y);
    axes.z = within(lo.z + unit(random) * (hi.z - lo.z), lo.z, hi.z);
    axes.first = within(rlo[0] + unit(random) * (rhi[0] - rlo[0]), rlo[0], rhi[0]);
    axes.second = within(rlo[1] + unit(random) * (rhi[1] - rlo[1]), rlo[1], rhi[1]);
    std::vector<PathMove> path;
    for (int i = 0; i < count; ++i)
    {
        axes.x = within(static_cast<double>(axes.x) + 5.0 * delta(random), lo.x, hi.x);
        axes.y = within(static_cast<double>(axes.y) + 5.0 * delta(random), lo.y, hi.y);
        axes.z = within(static_cast<double>(axes.z) + 5.0 * delta(random), lo.z, hi.z);
        axes.first = within(static_cast<double>(axes.first) + step * delta(random), rlo[0], rhi[0]);
        axes.second =
            within(static_cast<double>(axes.second) + step * delta(random), rlo[1], rhi[1]);
        const bool link = i % 10 >= 8;
        path.push_back(At(chain, axes, link ? (i / 10) % 6 : -1, link));
    }
    return path;
}

// Consecutive moves of one link type (or of contours) form one section.
inline misc::qvAutoPointer<cadcam::qvToolPath> ToToolPath(const std::vector<PathMove>& path)
{
    qvtest::PostToolPathBuilder builder;
    std::vector<cadcam::qvMovePointer> moves;
    int32_t section = -2;
    auto flush = [&]()
    {
        if (!moves.empty())
            builder.Lines(moves);
        moves.clear();
    };
    for (const PathMove& m : path)
    {
        if (m.link != section)
        {
            flush();
            if (m.link < 0)
                builder.Contour();
            else
                builder.Link(m.link);
            section = m.link;
        }
        moves.push_back(qvtest::Move5ax(ToP(m.point), ToP(m.orientation), 1000.0, m.rapid));
    }
    flush();
    return builder.Get();
}

// Every posted move stands where its own part point and orientation say
// (workpiece frame), and every move posted from a path move (full records)
// reproduces that path move through the whole chain, tip 1e-9 and
// orientation 1e-9 rad. Gives the number of moves posted from path moves.
inline size_t ExpectPosted(const ForwardKinematics& chain, const post::qvPosted5axList& list,
                           const std::vector<PathMove>& path)
{
    size_t fromPath = 0;
    for (const post::qvPosted5axMove& move : list)
    {
        const Pose pose = chain.OnTable(AxesOf(move));
        const V part = ToV(move.GetPartPosition());
        EXPECT_LT(static_cast<double>(Length(pose.tip - part)), 1e-9) << "own tip";
        EXPECT_LT(
            static_cast<double>(AngleBetween(pose.orientation, ToV(move.GetToolOrientation()))),
            1e-9)
            << "own orientation";
        if (move.HasNoInput() || move.IsInputInserted())
            continue;
        const int32_t index = move.GetInputMoveIndex();
        if (index < 0 || static_cast<size_t>(index) >= path.size())
        {
            ADD_FAILURE() << "input index " << index;
            continue;
        }
        ExpectPose(chain, move, path[index].point, path[index].orientation, 1e-9, 1e-9,
                   "path move " + std::to_string(index));
        ++fromPath;
    }
    return fromPath;
}

// The posted moves of the path moves, by input index (the last one posted
// for each).
inline std::vector<const post::qvPosted5axMove*> ByInput(const post::qvPosted5axList& list,
                                                         size_t count)
{
    std::vector<const post::qvPosted5axMove*> moves(count, nullptr);
    for (const post::qvPosted5axMove& move : list)
        if (!move.HasNoInput() && !move.IsInputInserted() && move.GetInputMoveIndex() >= 0 &&
            static_cast<size_t>(move.GetInputMoveIndex()) < count)
            moves[move.GetInputMoveIndex()] = &move;
    return moves;
}

} // namespace five_axis_paths
