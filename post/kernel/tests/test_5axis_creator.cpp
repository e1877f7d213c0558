#include "foundation/misc/qvException.h"
#include "foundation/post/qvToolPath.h"
#include "post/kernel/qvMachDefReader.h"
#include "post/kernel/qvPosted5axTPCreator.h"
#include "post/kernel/qvPostedTPCreatorCaster.h"
#include "post/library/qv5axKinematics.h"
#include "post/library/qv5axMachDef.h"
#include "post/library/qvMachDefUtils.h"
#include "post/library/qvPostException.h"
#include "testing/qvExpectError.h"
#include "testing/qvPostKinematics.h"
#include "testing/qvPostToolPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

// The 5-axis creator against the forward chain of the test machines.
namespace test_5axis_creator
{
namespace
{

using namespace qvtest::kinematics;
using P = post::qvMachDef::Point;
using Matrix = post::qvMachDef::Matrix;
using MatrixPointer = post::qvMachDef::MatrixPointer;
using Definition = misc::qvAutoPointer<post::qvMachDef>;
using Creator = qvPosted5axTPCreator;
using Move = post::qvPosted5axMove;

const std::string kMachineFolder = std::string(QV_MACHINES_DIR) + "/";

post::qv5axMachDef ReadMachine(const std::string& file)
{
    const qvMachDefReader reader(kMachineFolder + file, "", false, false,
                                 qvMachDefReader::ReparentingsPointer(), false, true, false);
    return post::qvMachDefUtils::Cast5axMachDef(*reader.GetMachDefBuilder().GetMachDef());
}

post::qvLTXParam Parameters(post::qvLTXParam::MachineLimits limits)
{
    post::qvLTXParam parameters(measures::qvUnitsFactory::METRIC);
    parameters.SetMachineLimits(limits);
    return parameters;
}

// One path point: where the tip is and how the tool stands, in part
// coordinates, with the machine axes that put it there.
struct PathMove
{
    V point;
    V orientation;
    int32_t link; // -1 in a contour
};

// A random walk through the machine's axes inside its travel (kept margin
// away from every end), each step small, turned into path points by the
// chain. Every few moves a link section of the given type breaks in.
std::vector<PathMove> RandomWalk(const post::qv5axMachDef& d, const ForwardKinematics& chain,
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
        axes.x = within(axes.x + 5.0 * delta(random), lo.x, hi.x);
        axes.y = within(axes.y + 5.0 * delta(random), lo.y, hi.y);
        axes.z = within(axes.z + 5.0 * delta(random), lo.z, hi.z);
        axes.first = within(axes.first + step * delta(random), rlo[0], rhi[0]);
        axes.second = within(axes.second + step * delta(random), rlo[1], rhi[1]);
        const Pose pose = chain.InPart(axes);
        const int phase = i % 10;
        path.push_back({pose.tip, pose.orientation, phase >= 8 ? (i / 10) % 6 : -1});
    }
    return path;
}

misc::qvAutoPointer<cadcam::qvToolPath> ToToolPath(const std::vector<PathMove>& path)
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
        moves.push_back(qvtest::Move5ax(ToP(m.point), ToP(m.orientation), 1000.0, m.link >= 0));
    }
    flush();
    return builder.Get();
}

// Every posted move stands where its own part point and orientation say
// (workpiece frame), and every move posted from a path move reproduces that
// path move through the whole chain.
void ExpectPosted(const ForwardKinematics& chain, const Creator::PostedList& list,
                  const std::vector<PathMove>& path)
{
    size_t fromPath = 0;
    for (const Move& move : list)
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
        ASSERT_GE(index, 0);
        ASSERT_LT(static_cast<size_t>(index), path.size());
        ExpectPose(chain, move, path[index].point, path[index].orientation, 1e-9, 1e-9,
                   "path move " + std::to_string(index));
        ++fromPath;
    }
    EXPECT_GE(fromPath, path.size());
}

const char* const kMachines[] = {"mill5x_hh.xml", "mill5x_tt.xml", "mill5x_ht.xml"};

} // namespace

// Random smooth paths with link sections on the three machines (the
// table-table one with its quarter-turned workpiece), limit modes 0 and 3,
// with a part origin and a tool length: every move meets the chain.
TEST(FiveAxisCreatorKinematics, EveryPostedMoveMeetsTheChain)
{
    std::mt19937 random(5501);
    for (const char* file : kMachines)
        for (post::qvLTXParam::MachineLimits limits :
             {post::qvLTXParam::NO_LIMITS, post::qvLTXParam::ALL_LIMITS})
        {
            SCOPED_TRACE(testing::Message() << file << ", limit mode " << limits);
            const post::qv5axMachDef definition = ReadMachine(file);
            const P origin(3.0, -4.0, 5.0);
            const double toolLength = 60.0;
            const ForwardKinematics chain(definition, ToV(origin), toolLength);
            const std::vector<PathMove> path = RandomWalk(definition, chain, random, 200, 2.0);
            Creator creator(definition, post::qv5axControlDef(), Parameters(limits), origin,
                            toolLength, post::qvMachDynamics());
            creator.PostRun(*ToToolPath(path), false, true);
            ExpectPosted(chain, *creator.GetPostedList(), path);
        }
}

} // namespace test_5axis_creator
