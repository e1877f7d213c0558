#include "foundation/misc/qvException.h"
#include "foundation/post/qvAngleHelpers.h"
#include "post/kernel/qvPosted5axTPCreator.h"
#include "post/kernel/tests/five_axis_paths.h"
#include "post/library/qv5axMachDef.h"
#include "post/library/qvPostException.h"
#include "testing/qvExpectError.h"
#include "testing/qvPostKinematics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// How the 5-axis creator chooses between the two solutions: the first move,
// backtracking to a link point, and the single-move operations.
namespace test_5axis_creator_choice
{
namespace
{

using namespace qvtest::kinematics;
using namespace five_axis_paths;
using MatrixPointer = post::qvMachDef::MatrixPointer;
using Creator = qvPosted5axTPCreator;
using Move = post::qvPosted5axMove;
using Limits = post::qvLTXParam::MachineLimits;

post::qv5axMachDef HeadHead()
{
    post::qv5axMachDef d = ReadMachine("mill5x_hh.xml");
    d.SetWorkpieceTransform(MatrixPointer());
    return d;
}

Creator MakeCreator(const post::qv5axMachDef& definition, const post::qvLTXParam& parameters)
{
    return Creator(definition, post::qv5axControlDef(), parameters, P(), 0.0,
                   post::qvMachDynamics());
}

post::qvLTXParam NoSteps(Limits limits)
{
    post::qvLTXParam parameters = Parameters(limits);
    parameters.SetAngleStep(1000.0);
    parameters.SetUseLinearStep(false);
    return parameters;
}

} // namespace

// ---- The first move ----

// The first move of a two-move path on the hh machine (C 40, A 30 by the
// chain): the solver's primary has C -140 and A -30, its mirror C 40 and A 30.
// Each row sets the limit mode and the travel or box, the switches and the
// selection, and names the solution taken, or post error 5008.
TEST(FiveAxisCreatorFirstChoice, ByLimitsThenPreferences)
{
    const post::qv5axMachDef hh = HeadHead();
    const ForwardKinematics chain(hh);
    const std::vector<PathMove> path = {At(chain, MakeAxes(900, 600, -300, 40, 30)),
                                        At(chain, MakeAxes(900, 600, -300, 40.01, 30))};
    const misc::qvAutoPointer<cadcam::qvToolPath> toolPath = ToToolPath(path);
    const std::pair<Move, Move> both =
        MakeCreator(hh, Parameters(post::qvLTXParam::NO_LIMITS))
            .PostMove(qvtest::Move5ax(ToP(path[0].point), ToP(path[0].orientation)),
                      post::qvPostedMove::CONTOUR);
    const Move& primary = both.first;
    const Move& mirror = both.second;
    ASSERT_NEAR(-140.0, primary.GetAngle(0), 1e-9);
    ASSERT_NEAR(-30.0, primary.GetAngle(1), 1e-9);
    ASSERT_NEAR(40.0, mirror.GetAngle(0), 1e-9);
    ASSERT_NEAR(30.0, mirror.GetAngle(1), 1e-9);
    // References half way: both solutions equally far.
    const double firstTie = mirror.GetAngle(0) - 90.0;
    ASSERT_EQ(mathdef::AngleDifference(mirror.GetAngle(0), firstTie),
              mathdef::AngleDifference(primary.GetAngle(0), firstTie));
    // The solver's A values are no exact negatives: the tie is looked for
    // among the neighbours of the mean.
    double secondTie = 0.5 * (mirror.GetAngle(1) + primary.GetAngle(1));
    for (int k = 0; k < 64 && mathdef::AngleDifference(mirror.GetAngle(1), secondTie) !=
                                  mathdef::AngleDifference(primary.GetAngle(1), secondTie);
         ++k)
        secondTie = std::nextafter(secondTie,
                                   mathdef::AngleDifference(mirror.GetAngle(1), secondTie) >
                                           mathdef::AngleDifference(primary.GetAngle(1), secondTie)
                                       ? 90.0
                                       : -90.0);
    ASSERT_EQ(mathdef::AngleDifference(mirror.GetAngle(1), secondTie),
              mathdef::AngleDifference(primary.GetAngle(1), secondTie));
    // Boxes about one solution's machine position only.
    const P pm = primary.GetMachinePosition(), mm = mirror.GetMachinePosition();
    const double h =
        0.4 * std::max({std::fabs(pm.x - mm.x), std::fabs(pm.y - mm.y), std::fabs(pm.z - mm.z)});
    ASSERT_GT(h, 0.5);
    const P wide(1e6, 1e6, 1e6);

    enum Expect
    {
        PRIMARY,
        MIRROR,
        FAILS
    };
    struct Row
    {
        const char* name;
        Limits limits;
        double cMin, cMax;
        const P* boxAround; // null: the machine's box
        bool automatic;
        bool preferMirror;
        int32_t selection;
        int32_t preferred;
        double reference;
        Expect expect;
        bool nearZero = false;
    };
    const Row rows[] = {
        {"mode 0, preferred 0", post::qvLTXParam::NO_LIMITS, -360, 360, nullptr, true, false, 0, 0,
         0, PRIMARY},
        {"mode 0, preferred 1", post::qvLTXParam::NO_LIMITS, -360, 360, nullptr, true, false, 0, 1,
         0, MIRROR},
        {"mode 0 ignores the limits", post::qvLTXParam::NO_LIMITS, 0, 100, nullptr, true, false, 0,
         0, 0, PRIMARY},
        {"selection 1 near the mirror", post::qvLTXParam::NO_LIMITS, -360, 360, nullptr, true,
         false, 1, 0, 40, MIRROR},
        {"selection 1 near the primary", post::qvLTXParam::NO_LIMITS, -360, 360, nullptr, true,
         false, 1, 1, -140, PRIMARY},
        {"selection 1 tie", post::qvLTXParam::NO_LIMITS, -360, 360, nullptr, true, false, 1, 1,
         firstTie, PRIMARY},
        {"selection 2 near the mirror", post::qvLTXParam::NO_LIMITS, -360, 360, nullptr, true,
         false, 2, 0, 30, MIRROR},
        {"selection 2 near the primary", post::qvLTXParam::NO_LIMITS, -360, 360, nullptr, true,
         false, 2, 1, -30, PRIMARY},
        {"selection 2 tie", post::qvLTXParam::NO_LIMITS, -360, 360, nullptr, true, false, 2, 1,
         secondTie, PRIMARY},
        {"selection 3", post::qvLTXParam::NO_LIMITS, -360, 360, nullptr, true, false, 3, 1, 40,
         PRIMARY},
        {"automatic off", post::qvLTXParam::NO_LIMITS, -360, 360, nullptr, false, false, 1, 1, 40,
         PRIMARY},
        {"automatic off, prefer mirror", post::qvLTXParam::NO_LIMITS, -360, 360, nullptr, false,
         true, 1, 0, -140, MIRROR},
        {"mode 2, only the mirror inside", post::qvLTXParam::ROTARY_LIMITS, 0, 100, nullptr, true,
         false, 0, 0, 0, MIRROR},
        {"mode 2, only the primary inside", post::qvLTXParam::ROTARY_LIMITS, -170, -100, nullptr,
         true, false, 0, 1, 0, PRIMARY},
        {"mode 2, on the circle", post::qvLTXParam::ROTARY_LIMITS, 300, 420, nullptr, true, false,
         0, 0, 0, MIRROR},
        {"mode 2, both outside", post::qvLTXParam::ROTARY_LIMITS, -90, -10, nullptr, true, false, 0,
         0, 0, FAILS},
        {"mode 1, box about the mirror", post::qvLTXParam::TRANSLATION_LIMITS, -360, 360, &mm, true,
         false, 0, 0, 0, MIRROR},
        {"mode 1, box about the primary", post::qvLTXParam::TRANSLATION_LIMITS, -360, 360, &pm,
         true, false, 0, 1, 0, PRIMARY},
        {"mode 3, box about the primary, travel about the mirror", post::qvLTXParam::ALL_LIMITS, 0,
         100, &pm, true, false, 0, 0, 0, FAILS},
        {"mode 3, only the mirror inside", post::qvLTXParam::ALL_LIMITS, 0, 100, nullptr, true,
         false, 0, 0, 0, MIRROR},
        // The near-zero start swaps the solutions first: the mirror's angles
        // are the smaller ones.
        {"near-zero start, preferred 0", post::qvLTXParam::NO_LIMITS, -360, 360, nullptr, true,
         false, 0, 0, 0, MIRROR, true},
        {"near-zero start, preferred 1", post::qvLTXParam::NO_LIMITS, -360, 360, nullptr, true,
         false, 0, 1, 0, PRIMARY, true},
        {"near-zero start needs the automatic choice", post::qvLTXParam::NO_LIMITS, -360, 360,
         nullptr, false, false, 0, 0, 0, PRIMARY, true},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        const P lo = r.boxAround ? *r.boxAround - P(h, h, h) : P() - wide;
        const P hi = r.boxAround ? *r.boxAround + P(h, h, h) : wide;
        const post::qv5axMachDef d = WithLimits(hh, r.cMin, r.cMax, -110, 110, lo, hi);
        post::qvLTXParam parameters = NoSteps(r.limits);
        parameters.SetFirstSolution(r.automatic);
        parameters.SetSecondSolution(r.preferMirror);
        parameters.SetFirstSelectionMode(r.selection);
        parameters.SetSecondSelectionMode(r.preferred);
        parameters.SetSelectionValue(r.reference);
        parameters.Set3axFallback(r.nearZero);
        Creator creator = MakeCreator(d, parameters);
        if (r.expect == FAILS)
        {
            try
            {
                creator.PostRun(*toolPath, false, true);
                ADD_FAILURE() << "no error";
            }
            catch (const post::qvPostException& e)
            {
                EXPECT_EQ(5008u, e.GetErrorCode());
                const post::qvPostLimitType& record = e.GetLimits();
                if (r.limits == post::qvLTXParam::ROTARY_LIMITS)
                {
                    // -140 under the travel, 40 over it.
                    EXPECT_TRUE(record[post::qvPostLimitType::FIRST_ROTARY_MIN].m_reached);
                    EXPECT_TRUE(record[post::qvPostLimitType::FIRST_ROTARY_MAX].m_reached);
                    EXPECT_NE(std::string::npos,
                              e.GetErrorMessage().find("First Rot. Axis = -140.00 (min.-90.00)"));
                }
            }
            EXPECT_EQ(0u, creator.GetPostedList()->GetCount());
            continue;
        }
        creator.PostRun(*toolPath, false, true);
        ASSERT_EQ(2u, creator.GetPostedList()->GetCount());
        const Move& first = *creator.GetPostedList()->begin();
        const Move& expected = r.expect == MIRROR ? mirror : primary;
        // Whole turns may bring the angle into the travel.
        EXPECT_NEAR(0.0, mathdef::AngleDifference(expected.GetAngle(0), first.GetAngle(0)), 1e-9);
        EXPECT_NEAR(expected.GetAngle(1), first.GetAngle(1), 1e-9);
        ExpectPose(chain, first, path[0].point, path[0].orientation);
        // The creator's parameters are its own.
        EXPECT_EQ(parameters, creator.GetPar());
    }
}

// ---- Backtracking ----

namespace
{

// The hh machine with C limited to -200 .. 120. A link section (of the given
// types) with C rising by 6 up to -156 by the chain, then a contour turning
// C from -150 to 0 at A 30. The solver's primary there has C + 180 and A -30,
// the mirror C and A 30; on the links both are inside. The first move takes
// the primary, whose branch leaves the travel at C -55 (path move 19 of the
// contour), where only the mirror is left, 175 degrees away.
struct Sweep
{
    post::qv5axMachDef definition;
    std::vector<PathMove> path;
    size_t contourStart;
};

Sweep MakeSweep(const std::vector<int32_t>& links)
{
    const post::qv5axMachDef hh = HeadHead();
    Sweep s{WithRotaryLimits(hh, -200, 120, -110, 110), {}, links.size()};
    const ForwardKinematics chain(s.definition);
    for (size_t i = 0; i < links.size(); ++i)
        s.path.push_back(
            At(chain, MakeAxes(900, 600, -280 + 5.0 * i, -150.0 - 6.0 * (links.size() - i), 30),
               links[i], true));
    for (int k = 0; k <= 30; ++k)
        s.path.push_back(At(chain, MakeAxes(900 + 2.0 * k, 600, -300, -150 + 5.0 * k, 30)));
    return s;
}

} // namespace

// A path that would flip beyond the threshold takes the other solution from
// the most important link point instead: type 2 over 0 (equal importance
// keeps the earlier point), type 5 over 4, 1 and 0; a point at index 0
// restarts the run with the mirror from the first move. No link point, the
// backtracking switch set, or the automatic choice off keep the flip.
TEST(FiveAxisCreatorBacktracking, TakesTheOtherSolutionFromTheBestLinkPoint)
{
    struct Row
    {
        const char* name;
        std::vector<int32_t> links;
        int32_t backtrackingSwitch;
        bool automatic;
        size_t switchesAt; // the first path move on the mirror branch
    };
    const Row rows[] = {
        {"links 0 0 2 2", {0, 0, 2, 2}, 0, true, 2},
        {"links 1 4 5 0", {1, 4, 5, 0}, 0, true, 2},
        {"links 2 2 0 0: back to the start", {2, 2, 0, 0}, 0, true, 0},
        {"links 0: back to the start", {0}, 0, true, 0},
        {"no link", {}, 0, true, 19},
        {"backtracking switch 1", {0, 0, 2, 2}, 1, true, 23},
        {"automatic choice off", {0, 0, 2, 2}, 0, false, 23},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        const Sweep s = MakeSweep(r.links);
        const ForwardKinematics chain(s.definition);
        post::qvLTXParam parameters = NoSteps(post::qvLTXParam::ROTARY_LIMITS);
        parameters.SetInterpolationCount(r.backtrackingSwitch);
        parameters.SetFirstSolution(r.automatic);
        Creator creator = MakeCreator(s.definition, parameters);
        creator.PostRun(*ToToolPath(s.path), false, true);
        const post::qvPosted5axList& list = *creator.GetPostedList();
        EXPECT_EQ(s.path.size(), ExpectPosted(chain, list, s.path));
        const std::vector<const Move*> posted = ByInput(list, s.path.size());
        for (size_t i = 0; i < s.path.size(); ++i)
        {
            ASSERT_NE(nullptr, posted[i]) << i;
            EXPECT_NEAR(i < r.switchesAt ? -30.0 : 30.0, posted[i]->GetAngle(1), 1e-9) << i;
        }
        // Only a flip on the contour gets a retract and an approach.
        size_t inserted = 0;
        for (const Move& move : list)
            inserted += move.IsInputInserted() ? 1 : 0;
        EXPECT_EQ(r.switchesAt >= s.contourStart && r.switchesAt > 0 ? 2u : 0u, inserted);
        // Backtracking worked on the run's own copy of the parameters.
        EXPECT_EQ(parameters, creator.GetPar());
    }
}

// The same sweep with the default angle and linear steps: moves are put in
// between, their solution choices are followed, and the result is the same
// branch change at the type-2 link.
TEST(FiveAxisCreatorBacktracking, WithMovesInBetween)
{
    const Sweep s = MakeSweep({0, 0, 2, 2});
    const ForwardKinematics chain(s.definition);
    post::qvLTXParam parameters = Parameters(post::qvLTXParam::ROTARY_LIMITS);
    Creator creator = MakeCreator(s.definition, parameters);
    creator.PostRun(*ToToolPath(s.path), false, true);
    const post::qvPosted5axList& list = *creator.GetPostedList();
    EXPECT_GT(list.GetCount(), s.path.size());
    EXPECT_EQ(s.path.size(), ExpectPosted(chain, list, s.path));
    const std::vector<const Move*> posted = ByInput(list, s.path.size());
    for (size_t i = 0; i < s.path.size(); ++i)
    {
        ASSERT_NE(nullptr, posted[i]) << i;
        EXPECT_NEAR(i < 2 ? -30.0 : 30.0, posted[i]->GetAngle(1), 1e-9) << i;
    }
    // No step between neighbours beyond the threshold after the link.
    const Move* previous = nullptr;
    for (const Move& move : list)
    {
        if (previous != nullptr && move.GetType() == post::qvPostedMove::CONTOUR)
        {
            EXPECT_LE(move.MaxAngleDistance(*previous), parameters.GetLargeAngleJumpLimit());
        }
        previous = &move;
    }
}

// Going back past an arc posts the arc again with its records: places 0, 1
// and 2 and the machine centre of its first move.
TEST(FiveAxisCreatorBacktracking, AnArcBehindThePointKeepsItsRecords)
{
    const Sweep s = MakeSweep({0, 0, 2, 2});
    const ForwardKinematics chain(s.definition);
    // Contour moves 0 to 9, an arc about Z at the orientation of move 10,
    // then moves 11 to 30.
    const size_t arcAt = s.contourStart + 10;
    const PathMove& start = s.path[arcAt];
    const P centre = ToP(start.point) - P(20, 0, 0);
    std::vector<PathMove> path(s.path.begin(), s.path.begin() + arcAt + 1);
    std::vector<cadcam::qvMovePointer> arc;
    for (int k = 1; k <= 5; ++k)
    {
        const P point = qvtest::CirclePoint(centre, P(1, 0, 0), P(0, 1, 0), 20.0, 0.1 * k);
        arc.push_back(qvtest::Move5ax(point, ToP(start.orientation)));
        path.push_back({ToV(point), start.orientation, -1, false});
    }
    path.insert(path.end(), s.path.begin() + arcAt + 1, s.path.end());

    qvtest::PostToolPathBuilder builder;
    auto lines = [&](size_t from, size_t to)
    {
        std::vector<cadcam::qvMovePointer> moves;
        for (size_t i = from; i < to; ++i)
            moves.push_back(qvtest::Move5ax(ToP(s.path[i].point), ToP(s.path[i].orientation),
                                            1000.0, s.path[i].rapid));
        builder.Lines(moves);
    };
    builder.Link(0);
    lines(0, 2);
    builder.Link(2);
    lines(2, 4);
    builder.Contour();
    lines(4, arcAt + 1);
    builder.Helix(qvtest::Move5ax(ToP(start.point), ToP(start.orientation)), P(0, 0, 1),
                  std::tan(0.5 / 4), arc);
    lines(arcAt + 1, s.path.size());

    Creator creator = MakeCreator(s.definition, NoSteps(post::qvLTXParam::ROTARY_LIMITS));
    creator.PostRun(*builder.Get(), false, true);
    const post::qvPosted5axList& list = *creator.GetPostedList();
    EXPECT_EQ(path.size(), ExpectPosted(chain, list, path));
    const std::vector<const Move*> posted = ByInput(list, path.size());
    for (size_t i = 0; i < path.size(); ++i)
    {
        ASSERT_NE(nullptr, posted[i]) << i;
        EXPECT_NEAR(i < 2 ? -30.0 : 30.0, posted[i]->GetAngle(1), 1e-9) << i;
    }
    std::vector<int32_t> places;
    for (const Move& move : list)
    {
        if (!move.HasArcMove())
            continue;
        const misc::qvAutoPointer<post::qvPostedArcMove> record = move.GetArcMove();
        places.push_back(record->m_place);
        if (record->m_place != 0)
            continue;
        Axes at = AxesOf(move);
        at.x = record->m_machineCentre.x;
        at.y = record->m_machineCentre.y;
        at.z = record->m_machineCentre.z;
        EXPECT_LT(static_cast<double>(Length(chain.OnTable(at).tip - ToV(centre))), 1e-9);
    }
    EXPECT_EQ((std::vector<int32_t>{0, 1, 1, 1, 2}), places);
}

// ---- Single moves ----

// PostMoveWithinMachLimits: fitted into the travel, checked by the mode;
// outside is null, both outside 5008, an unknown mode 5046; mode 0 keeps
// both even outside the machine.
TEST(FiveAxisCreatorSingleMoves, WithinMachineLimits)
{
    const post::qv5axMachDef hh = HeadHead();
    const ForwardKinematics chain(hh);
    const PathMove m = At(chain, MakeAxes(900, 600, -300, 40, 30));
    const cadcam::qvMovePointer move = qvtest::Move5ax(ToP(m.point), ToP(m.orientation));
    struct Row
    {
        const char* name;
        Limits limits;
        double cMin, cMax;
        bool primary, mirror;
        double mirrorC;
    };
    const Row rows[] = {
        {"mode 0, both outside", post::qvLTXParam::NO_LIMITS, -90, -10, true, true, 40},
        {"mode 2, mirror only", post::qvLTXParam::ROTARY_LIMITS, 0, 100, false, true, 40},
        {"mode 2, primary only", post::qvLTXParam::ROTARY_LIMITS, -170, -100, true, false, 40},
        {"mode 2, mirror fitted a turn on", post::qvLTXParam::ROTARY_LIMITS, 300, 420, false, true,
         400},
        {"mode 3, mirror only", post::qvLTXParam::ALL_LIMITS, 0, 100, false, true, 40},
        {"mode 1, both inside", post::qvLTXParam::TRANSLATION_LIMITS, -90, -10, true, true, 40},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        const Creator creator = MakeCreator(
            WithLimits(hh, r.cMin, r.cMax, -110, 110, P(-1e6, -1e6, -1e6), P(1e6, 1e6, 1e6)),
            Parameters(r.limits));
        const std::pair<Creator::PostedMovePointer, Creator::PostedMovePointer> result =
            creator.PostMoveWithinMachLimits(move, post::qvPostedMove::CONTOUR);
        EXPECT_EQ(r.primary, !result.first.IsNull());
        EXPECT_EQ(r.mirror, !result.second.IsNull());
        if (!result.second.IsNull())
        {
            EXPECT_NEAR(r.mirrorC, result.second->GetAngle(0), 1e-9);
            ExpectPose(chain, *result.second, m.point, m.orientation);
        }
        if (!result.first.IsNull())
            ExpectPose(chain, *result.first, m.point, m.orientation);
    }
    const Creator outside = MakeCreator(WithRotaryLimits(hh, -90, -10, -110, 110),
                                        Parameters(post::qvLTXParam::ROTARY_LIMITS));
    try
    {
        outside.PostMoveWithinMachLimits(move, post::qvPostedMove::CONTOUR);
        ADD_FAILURE() << "no error";
    }
    catch (const post::qvPostException& e)
    {
        EXPECT_EQ(5008u, e.GetErrorCode());
        EXPECT_TRUE(e.GetLimits()[post::qvPostLimitType::FIRST_ROTARY_MAX].m_reached);
    }
    const Creator unknown = MakeCreator(hh, Parameters(Limits(7)));
    qvtest::ExpectError<post::qvPostException>(
        [&]() { unknown.PostMoveWithinMachLimits(move, post::qvPostedMove::CONTOUR); }, 5046,
        "Unknown machine limits.");
}

// The importance of the posted move types as backtrack points.
TEST(FiveAxisCreatorSingleMoves, ImportanceOfTheMoveTypes)
{
    const int32_t types[] = {6, 1, 0, 4, 5, 2, 3, 7};
    const uint16_t importance[] = {0, 1, 2, 3, 4, 5, 6, 6};
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(importance[i], Creator::PostedMoveTypes2Importance(
                                     static_cast<post::qvPostedMove::Types>(types[i])))
            << types[i];
}

} // namespace test_5axis_creator_choice
