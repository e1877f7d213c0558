// Posting of 5-axis paths: solutions, choice, singular angles and refinement.
#include "post/library/qv5axPostSolver.h"
#include "post/library/qvPoleHandler.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{

using measures::qvUnitsFactory;
using P = post::qvMachDef::Point;

const double kDegree = 3.14159265358979323846 / 180.0;

// Both rotary minimums come before both maximums in the definition. The ranges of ±1e5 for
// rotation and ±1e4 for travel are far wider than the paths below need, so limits do not steer the
// timings.
post::qv5axPostSolver TableHeadSolver()
{
    const post::qv5axMachDef definition(
        2, qvUnitsFactory::METRIC, P(0.0, 0.0, 1.0), P(0.0, 0.0, 1.0), P(1.0, 0.0, 0.0),
        P(10.0, -5.0, 0.0), P(), -1e5, -1e5, 1e5, 1e5, P(-1e4, -1e4, -1e4), P(1e4, 1e4, 1e4),
        P(1.0, 0.0, 0.0), P(0.0, 1.0, 0.0), P(0.0, 0.0, 1.0), post::qvMachDef::MatrixPointer(),
        post::qvMachDef::MatrixPointer(), true);
    return post::qv5axPostSolver(definition, post::qvLTXParam(qvUnitsFactory::METRIC), P(), 100.0);
}

// Tilt is measured from +Z and turn about Z, both in radians, which gives a unit vector. A tilt of
// 40 degrees with turn 0 gives about (0.643, 0, 0.766); at tilt 0 the turn has no effect.
misc::qvAutoPointer<cadcam::qvCNCMove> Move(const P& position, double tilt, double turn)
{
    const P orientation(std::sin(tilt) * std::cos(turn), std::sin(tilt) * std::sin(turn),
                        std::cos(tilt));
    return misc::qvAutoPointer<cadcam::qvCNCMove>(new cadcam::qv5axMove(
        position, orientation, P(), P(0.0, 0.0, 1.0), 0, false, 1000.0, false, 0, 0.0));
}

// The creator's loop over a 100,000-move path: post, choose, complete the
// pole angle and refine each gap; steps of 1 mm and about 1 degree.
void BM_Post5axPath(benchmark::State& state)
{
    const post::qv5axPostSolver solver = TableHeadSolver();
    const int count = 100000;
    std::vector<misc::qvAutoPointer<cadcam::qvCNCMove>> moves;
    moves.reserve(count);
    for (int i = 0; i < count; ++i)
    {
        // Each step adds 0.01 rad: 0.5 along the circle of radius 50 and about 0.57 degrees of
        // turn. The tilt swings between 20 and 40 degrees, so the tool never becomes vertical.
        const double s = i * 0.01;
        moves.push_back(Move(P(50.0 * std::cos(s), 50.0 * std::sin(s), 0.001 * i),
                             (30.0 + 10.0 * std::sin(3.0 * s)) * kDegree, s));
    }
    size_t posted = 0;
    for (auto _ : state)
    {
        // The list and the previous move start fresh here, so no iteration inherits angles or
        // solutions from the one before.
        post::qvValidSolutionsList valid;
        post::qvPosted5axMove previous;
        posted = 0;
        for (int i = 0; i < count; ++i)
        {
            const post::qvPosted5axPair pair =
                solver.PostCNCMove(moves[i], post::qvPostedMove::CONTOUR, i, false, 1e308, false,
                                   previous.GetAngle(0), i == 0);
            post::qvValidSolutions flags;
            // The first move has no predecessor to be compared with, so it takes the first
            // solution of its pair.
            post::qvPosted5axMove move =
                i == 0 ? pair.first : solver.SelectSolution(previous, pair, flags);
            if (i > 0)
            {
                // This must come before the refinement and before the move is stored as previous,
                // since both the gap and the next choice build on the completed angles.
                solver.FixSingularAngles(previous, move);
                const misc::qvAutoPointer<post::qvPosted5axMoveList> between =
                    solver.RefineBetween(previous, move, &valid);
                // A null list counts as no inserted moves. The inserted moves are only counted and
                // then dropped with the list.
                if (!between.IsNull())
                    posted += between->size();
            }
            previous = move;
            ++posted;
        }
        benchmark::DoNotOptimize(posted);
    }
    // The rate is per source move; inserted moves show up only in the posted counter, which holds
    // the last iteration's total.
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["posted"] = static_cast<double>(posted);
}
BENCHMARK(BM_Post5axPath)->Unit(benchmark::kMillisecond);

// One gap in which the orientation turns by 170 degrees about the table.
void BM_Refine170DegreeGap(benchmark::State& state)
{
    const post::qv5axPostSolver solver = TableHeadSolver();
    const post::qvPosted5axMove a =
        solver
            .PostCNCMove(Move(P(0.0, 0.0, 0.0), 40.0 * kDegree, 0.0), post::qvPostedMove::CONTOUR,
                         0, false, 1e308, false, 0.0, false)
            .first;
    // Posted with the first angle of a as its reference, as the path loop does with its previous
    // move. Both ends are prepared outside the timed loop, so only the refinement is measured.
    const post::qvPosted5axMove b =
        solver
            .PostCNCMove(Move(P(5.0, 0.0, 0.0), 40.0 * kDegree, 170.0 * kDegree),
                         post::qvPostedMove::CONTOUR, 1, false, 1e308, false, a.GetAngle(0), false)
            .first;
    size_t moves = 0;
    for (auto _ : state)
    {
        const misc::qvAutoPointer<post::qvPosted5axMoveList> between =
            solver.RefineBetween(a, b, nullptr);
        moves = between.IsNull() ? 0 : between->size();
        benchmark::DoNotOptimize(moves);
    }
    state.counters["moves"] = static_cast<double>(moves);
}
BENCHMARK(BM_Refine170DegreeGap)->Unit(benchmark::kMillisecond);

// The pole handler's worst search: no candidate of the circle fits, so all
// 179 are tried, each with its limit-plane tests.
void BM_WorstPoleSearch(benchmark::State& state)
{
    // The Y travel is 200 to 300, while the searched point lies 100 from the Z axis. Turning it
    // about that axis keeps Y within ±100, so every candidate misses the box.
    const post::qv5axMachDef definition(
        2, qvUnitsFactory::METRIC, P(0.0, 0.0, 1.0), P(0.0, 0.0, 1.0), P(1.0, 0.0, 0.0), P(), P(),
        -1e5, -1e5, 1e5, 1e5, P(-1e3, 200.0, -1e3), P(1e3, 300.0, 1e3), P(1.0, 0.0, 0.0),
        P(0.0, 1.0, 0.0), P(0.0, 0.0, 1.0), post::qvMachDef::MatrixPointer(),
        post::qvMachDef::MatrixPointer(), true);
    post::qvLTXParam parameters(qvUnitsFactory::METRIC);
    parameters.SetInterpolationType(1);
    const post::qv5axPostSolver solver(definition, parameters, P(), 0.0);
    const post::qvPoleHandler& handler = *solver.GetPoleHandler();
    for (auto _ : state)
    {
        // The search receives both variables as arguments, so they are reset for each call.
        P position;
        double angle = 0.0;
        benchmark::DoNotOptimize(
            handler.SearchFirstAngle(P(100.0, 0.0, 0.0), 100.0, position, angle));
    }
}
BENCHMARK(BM_WorstPoleSearch)->Unit(benchmark::kMicrosecond);

} // namespace
