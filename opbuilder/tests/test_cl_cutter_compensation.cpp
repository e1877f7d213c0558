#include "foundation/opbuilder/qvCutterCompensation.h"
#include "foundation/tools/qvMills.h"
#include "opbuilder/qvCLCompensationCommands.h"
#include "opbuilder/qvCLFile.h"
#include "opbuilder/qvCLMachineMoveCommands.h"
#include "opbuilder/tests/machine_closed_forms.h"
#include "post/library/qv3axMachDef.h"
#include "post/library/qv5axMachDef.h"
#include "testing/qvExpectError.h"
#include "testing/qvPlaneMeasures.h"
#include "testing/qvPostKinematics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace test_cl_cutter_compensation
{

namespace
{

using P = post::qvPostedPoint;
using misc::qvAutoPointer;
using namespace qvtest::kinematics;

const measures::qvUnitsFactory::Units kMetric = measures::qvUnitsFactory::METRIC;
// Holder 30, shoulder 30 and arbor 10 of the tool below.
constexpr double kToolLength = 70.0;
// The chordal tolerance the compensation polygonizes round corners with.
constexpr double kChordal = 0.01;
constexpr double kZ = 2.5;
constexpr int kFirstNumber = 40;
const char* const kLabel = "contour";

qvAutoPointer<cadcam::qvTool> MakeTool()
{
    return qvAutoPointer<cadcam::qvTool>(new cadcam::qvEndMill(
        10.0, cadcam::qvHolderDefinition<double>(40.0, 30.0, kMetric), 30.0, 20.0,
        cadcam::qvArborDefinition<double>(8.0, 10.0, kMetric), kMetric));
}

qvAutoPointer<post::qvMachDef> ThreeAxisMachine()
{
    return qvAutoPointer<post::qvMachDef>(new post::qv3axMachDef());
}

// Table rotation about Z, head rotation about X above it.
qvAutoPointer<post::qvMachDef> FiveAxisMachine()
{
    return qvAutoPointer<post::qvMachDef>(new post::qv5axMachDef(
        2, kMetric, P(0, 0, 1), P(0, 0, 1), P(1, 0, 0), P(10, 20, 0), P(0, 0, 120), -360, -360, 360,
        360, P(-5000, -5000, -5000), P(5000, 5000, 5000), P(1, 0, 0), P(0, 1, 0), P(0, 0, 1),
        post::qvMachDef::MatrixPointer(), post::qvMachDef::MatrixPointer(), true));
}

const P kWorkpiece(5.0, -3.0, 12.0);

qvAutoPointer<qvCLFile> MakeFile(const qvAutoPointer<post::qvMachDef>& machine,
                                 bool withTool = true)
{
    qvAutoPointer<qvCLFile> file(
        new qvCLFile(machine, kWorkpiece, post::qvLTXParam::MachineLimits(0)));
    if (withTool)
    {
        file->GetCurrentToolRecord().SetTool(MakeTool());
        file->GetCurrentToolRecord().SetLengthCompensation(kToolLength);
    }
    return file;
}

post::qvPosted5axMove MakeMove(const P& machine, const P& tip, double first, double second)
{
    return post::qvPosted5axMove(machine, tip, P(0, 0, 1), first, second, 0, 250.0, false,
                                 post::qvPostedMove::CONTOUR);
}

// Compensation on, the moves recorded with numbers from kFirstNumber.
void Record(qvAutoPointer<qvCLFile>& file, int side, double value,
            const std::vector<post::qvPosted5axMove>& moves)
{
    file->SetCompensation(qvCLFile::CC_CONTROL, side, value);
    int number = kFirstNumber;
    for (const auto& move : moves)
    {
        file->GetCurrentCollector()->Store(move, number, number == kFirstNumber ? kLabel : "later");
        number += 3;
    }
}

typedef std::pair<double, double> XY;

std::vector<XY> Square()
{
    // Counter-clockwise: the inside is on the left.
    return {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}};
}

// Where the 3-axis machine without transforms stands for a tip: the tip
// moved by the work-piece point and the tool length along the spindle.
P ThreeAxisMachinePosition(const P& tip)
{
    return P(tip.x + kWorkpiece.x, tip.y + kWorkpiece.y, tip.z + kWorkpiece.z + kToolLength);
}

// Tip-mode records: the tips as given, the machine above them.
std::vector<post::qvPosted5axMove> TipMoves(const std::vector<XY>& path)
{
    std::vector<post::qvPosted5axMove> moves;
    for (const XY& p : path)
    {
        const P tip(p.first, p.second, kZ);
        moves.push_back(MakeMove(ThreeAxisMachinePosition(tip), tip, 0.0, 0.0));
    }
    return moves;
}

using qvtest::PathDistance;
using qvtest::SegmentDistance;

bool InsideSquare(XY p)
{
    return p.first > 0 && p.first < 100 && p.second > 0 && p.second < 100;
}

// Distance to the outline of the square [0, 100] x [0, 100], closed form.
long double SquareDistance(XY p)
{
    const long double x = p.first, y = p.second;
    if (InsideSquare(p))
        return std::min(std::min(x, 100 - x), std::min(y, 100 - y));
    const long double dx = std::max(0.0L, std::max(-x, x - 100));
    const long double dy = std::max(0.0L, std::max(-y, y - 100));
    return std::sqrt(dx * dx + dy * dy);
}

using qvtest::SignedArea;

const std::list<post::qvPosted5axMove>& Emitted(qvAutoPointer<qvCLFile>& file)
{
    return file->GetMachineMoves()->GetMoves();
}

// Each compensated move takes its own time, its tip's path at the
// recorded feed (250 per minute) from the tip before; the first has no move
// before it and keeps the first recorded move's. Then the time is the
// first recorded move's, for comparing the rest.
void ExpectOwnTime(post::qvPosted5axMove& move, const post::qvPosted5axMove* before,
                   const post::qvPosted5axMove& first)
{
    if (before != nullptr)
    {
        const P d = move.GetPartPosition() - before->GetPartPosition();
        const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (length > 1e-9)
        {
            EXPECT_NEAR(length / 250.0 * 60.0, move.GetTime(), 1e-9);
        }
    }
    else
    {
        EXPECT_EQ(first.GetTime(), move.GetTime());
    }
    move.SetTime(first.GetTime());
}

// Numbers run on from the first recorded tag, all with its label.
void ExpectNumbering(qvAutoPointer<qvCLFile>& file)
{
    int expected = kFirstNumber;
    for (const auto& tag : file->GetMachineMoves()->GetTags())
    {
        EXPECT_EQ(expected++, tag.first);
        EXPECT_EQ(kLabel, tag.second);
    }
    EXPECT_EQ(Emitted(file).size(), file->GetMachineMoves()->GetTags().size());
}

// Compensation ended, the emitted moves on the normal target.
void ExpectEnded(qvAutoPointer<qvCLFile>& file, int side, double value)
{
    EXPECT_EQ(qvCLFile::CC_OFF, file->GetCompensationState());
    EXPECT_EQ(side, file->GetCompensationSide());
    EXPECT_EQ(value, file->GetCompensationValue());
    EXPECT_EQ(file->GetMachineMoves().GetPointer(), file->GetCurrentCollector().GetPointer());
    ExpectNumbering(file);
}

// Nothing emitted and compensation still on with the stretch recorded.
void ExpectUntouched(qvAutoPointer<qvCLFile>& file, std::size_t recorded)
{
    EXPECT_EQ(qvCLFile::CC_CONTROL, file->GetCompensationState());
    EXPECT_TRUE(Emitted(file).empty());
    EXPECT_NE(file->GetMachineMoves().GetPointer(), file->GetCurrentCollector().GetPointer());
    EXPECT_EQ(recorded, file->GetCurrentCollector()->GetMoves().size());
}

// The compensated square: every tip at half the value from the outline, on
// the side asked for (left of a counter-clockwise outline is inside), round
// outer corners, and the whole outline offset (its area in closed form; the
// polygonized corners lose at most their length times the chordal tolerance).
void ExpectOffsetSquare(const std::vector<XY>& tips, int side, double value)
{
    const long double off = value * cadcam::kCompensationOffsetFactor;
    ASSERT_GE(tips.size(), 5u);
    for (std::size_t i = 0; i < tips.size(); ++i)
    {
        SCOPED_TRACE("tip " + std::to_string(i) + " at " + std::to_string(tips[i].first) + ", " +
                     std::to_string(tips[i].second));
        const long double distance = SquareDistance(tips[i]);
        EXPECT_NEAR(static_cast<double>(off), static_cast<double>(distance), kChordal);
        EXPECT_GT(static_cast<double>(distance), static_cast<double>(off) - kChordal);
        EXPECT_EQ(side == 0, InsideSquare(tips[i]));
    }
    EXPECT_NEAR(tips.front().first, tips.back().first, 1e-9);
    EXPECT_NEAR(tips.front().second, tips.back().second, 1e-9);
    const long double pi = 3.141592653589793238462643383279502884L;
    const long double area =
        side == 0 ? (100 - 2 * off) * (100 - 2 * off) : 100 * 100 + 4 * 100 * off + pi * off * off;
    const long double lost = side == 0 ? 0.0L : 2 * pi * off * kChordal;
    EXPECT_NEAR(static_cast<double>(area - lost / 2), static_cast<double>(SignedArea(tips)),
                static_cast<double>(lost / 2 + 1e-6));
}

// The forward chain is affine in X, Y, Z at fixed angles; its inverse gives
// the machine position that puts the tip at a point.
Affine TipToMachine(const ForwardKinematics& chain, double first, double second)
{
    const auto tip = [&](V m)
    {
        Axes axes;
        axes.x = m.x;
        axes.y = m.y;
        axes.z = m.z;
        axes.first = first;
        axes.second = second;
        return chain.InPart(axes).tip;
    };
    const V o = tip(Origin());
    const V columns[3] = {tip({1, 0, 0}) - o, tip({0, 1, 0}) - o, tip({0, 0, 1}) - o};
    Affine forward;
    for (int j = 0; j < 3; ++j)
    {
        forward.r[0][j] = columns[j].x;
        forward.r[1][j] = columns[j].y;
        forward.r[2][j] = columns[j].z;
    }
    forward.t = o;
    return Inverse(forward);
}

std::vector<XY> TipsOf(qvAutoPointer<qvCLFile>& file)
{
    std::vector<XY> tips;
    for (const auto& move : Emitted(file))
        tips.emplace_back(move.GetPartPosition().x, move.GetPartPosition().y);
    return tips;
}

const std::vector<XY> kLeadStretch = {{50, -20}, {50, 0}, {100, 0}, {100, 100},
                                      {0, 100},  {0, 0},  {50, 0},  {60, -20}};
const std::vector<XY> kLeadLoop = {{50, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}, {50, 0}};

} // namespace

TEST(ClCutterCompensation, FewRecordedMovesEmitNothing)
{
    for (const std::size_t count : {0u, 1u})
    {
        SCOPED_TRACE(count);
        qvAutoPointer<qvCLFile> file = MakeFile(ThreeAxisMachine());
        std::vector<post::qvPosted5axMove> moves = TipMoves(Square());
        moves.resize(count);
        Record(file, 1, 10.0, moves);
        qvCLFile::ApplyCutterCompensation(file);
        ExpectUntouched(file, count);
    }
}

TEST(ClCutterCompensation, FailuresLeaveCompensationOn)
{
    struct Case
    {
        const char* name;
        qvAutoPointer<post::qvMachDef> machine;
        bool withTool;
    };
    const std::vector<Case> cases = {
        {"no machine", qvAutoPointer<post::qvMachDef>(), true},
        {"no tool", ThreeAxisMachine(), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvAutoPointer<qvCLFile> file = MakeFile(c.machine, c.withTool);
        const std::vector<post::qvPosted5axMove> moves = TipMoves(Square());
        Record(file, 0, 4.0, moves);
        qvtest::ExpectError<misc::qvException>([&] { qvCLFile::ApplyCutterCompensation(file); }, 0,
                                               "Accessing QV_NULL pointer");
        ExpectUntouched(file, moves.size());
    }
    qvAutoPointer<qvCLFile> none;
    qvtest::ExpectError<misc::qvException>([&] { qvCLFile::ApplyCutterCompensation(none); }, 0,
                                           "Accessing QV_NULL pointer");
}

TEST(ClCutterCompensation, TipModeSquare)
{
    for (const int side : {0, 1})
        for (const double value : {4.0, 10.0})
        {
            SCOPED_TRACE("side " + std::to_string(side) + " value " + std::to_string(value));
            qvAutoPointer<qvCLFile> file = MakeFile(ThreeAxisMachine());
            const std::vector<post::qvPosted5axMove> recorded = TipMoves(Square());
            Record(file, side, value, recorded);
            qvCLFile::ApplyCutterCompensation(file);
            ExpectEnded(file, side, value);
            ExpectOffsetSquare(TipsOf(file), side, value);
            // The machine stands over each compensated tip; the rest but the
            // time is the first recorded move's.
            const post::qvPosted5axMove* before = nullptr;
            for (const post::qvPosted5axMove& emitted : Emitted(file))
            {
                post::qvPosted5axMove move = emitted;
                ExpectOwnTime(move, before, recorded.front());
                before = &emitted;
                const P tip = move.GetPartPosition();
                EXPECT_EQ(kZ, tip.z);
                const P expected = ThreeAxisMachinePosition(tip);
                EXPECT_NEAR(expected.x, move.GetMachinePosition().x, 1e-12);
                EXPECT_NEAR(expected.y, move.GetMachinePosition().y, 1e-12);
                EXPECT_NEAR(expected.z, move.GetMachinePosition().z, 1e-12);
                move.SetPartPosition(recorded.front().GetPartPosition());
                move.SetMachinePosition(recorded.front().GetMachinePosition());
                EXPECT_TRUE(move == recorded.front());
            }
        }
}

// Records whose machine moves while their tips stay put: the tips come from
// the machine axes, with the length compensation the moves were posted with
// (not the tool's own length), on a 5-axis machine whose angles change from
// move to move and on a 3-axis one; the machine then stands over each
// compensated tip, which is the move's tip too.
TEST(ClCutterCompensation, MachineModeSquare)
{
    const double length = 45.0;
    const struct
    {
        const char* name;
        qvAutoPointer<post::qvMachDef> machine;
        double first, second, firstStep, secondStep;
    } cases[] = {
        {"five axes", FiveAxisMachine(), 30.0, -25.0, 5.0, 3.0},
        {"three axes", ThreeAxisMachine(), 0.0, 0.0, 0.0, 0.0},
    };
    for (const auto& c : cases)
        for (const int side : {0, 1})
        {
            SCOPED_TRACE(std::string(c.name) + " side " + std::to_string(side));
            qvAutoPointer<qvCLFile> file = MakeFile(c.machine);
            file->GetCurrentToolRecord().SetLengthCompensation(length);
            const ForwardKinematics chain(*c.machine, ToV(kWorkpiece), length);
            // The records keep one stale tip while the machine moves; with
            // changing angles the tips depend on the tool length.
            std::vector<post::qvPosted5axMove> recorded;
            for (const XY& p : Square())
            {
                const double a1 = c.first + c.firstStep * recorded.size();
                const double a2 = c.second + c.secondStep * recorded.size();
                const Affine toMachine = TipToMachine(chain, a1, a2);
                recorded.push_back(
                    MakeMove(ToP(toMachine.ToPoint({p.first, p.second, kZ})), P(7, 8, 9), a1, a2));
            }
            Record(file, side, 10.0, recorded);
            qvCLFile::ApplyCutterCompensation(file);
            ExpectEnded(file, side, 10.0);

            std::vector<XY> tips;
            const post::qvPosted5axMove* before = nullptr;
            for (const post::qvPosted5axMove& emitted : Emitted(file))
            {
                post::qvPosted5axMove move = emitted;
                ExpectOwnTime(move, before, recorded.front());
                before = &emitted;
                const V tip = chain.InPart(AxesOf(move)).tip;
                EXPECT_NEAR(kZ, static_cast<double>(tip.z), 1e-9);
                ExpectNear(move.GetPartPosition(), tip, 1e-9, "tip");
                tips.emplace_back(static_cast<double>(tip.x), static_cast<double>(tip.y));
                move.SetMachinePosition(recorded.front().GetMachinePosition());
                move.SetPartPosition(recorded.front().GetPartPosition());
                EXPECT_TRUE(move == recorded.front());
            }
            ExpectOffsetSquare(tips, side, 10.0);
        }
}

TEST(ClCutterCompensation, LeadInFirstMoveComesTwice)
{
    for (const int side : {0, 1})
    {
        SCOPED_TRACE(side);
        qvAutoPointer<qvCLFile> file = MakeFile(ThreeAxisMachine());
        Record(file, side, 10.0, TipMoves(kLeadStretch));
        qvCLFile::ApplyCutterCompensation(file);
        ExpectEnded(file, side, 10.0);
        const auto& emitted = Emitted(file);
        ASSERT_GE(emitted.size(), 3u);
        EXPECT_TRUE(emitted.front() == *std::next(emitted.begin()));
        // On either side no emitted tip, nor any point between two of them,
        // comes nearer to the loop than the offset.
        const std::vector<XY> tips = TipsOf(file);
        for (const XY& tip : tips)
            EXPECT_GT(static_cast<double>(PathDistance(tip, kLeadLoop)), 5.0 - kChordal)
                << tip.first << ", " << tip.second;
        constexpr int kSamples = 32;
        for (std::size_t i = 1; i < tips.size(); ++i)
            for (int k = 1; k < kSamples; ++k)
            {
                const double f = static_cast<double>(k) / kSamples;
                const XY p(tips[i - 1].first + f * (tips[i].first - tips[i - 1].first),
                           tips[i - 1].second + f * (tips[i].second - tips[i - 1].second));
                EXPECT_GT(static_cast<double>(PathDistance(p, kLeadLoop)), 5.0 - kChordal)
                    << p.first << ", " << p.second;
            }
    }
}

TEST(ClCutterCompensation, DroppedMovesTakeNoNumber)
{
    // Inside the loop the lead-in's offset runs past the offset of the loop's
    // right side, up to the programmed wall at x = 100; that tail is dropped.
    qvAutoPointer<qvCLFile> file = MakeFile(ThreeAxisMachine());
    Record(file, 0, 10.0, TipMoves(kLeadStretch));
    qvCLFile::ApplyCutterCompensation(file);
    ExpectEnded(file, 0, 10.0);
    ASSERT_FALSE(Emitted(file).empty());
    for (const XY& tip : TipsOf(file))
    {
        EXPECT_LE(tip.first, 95.0 + 1e-9);
        EXPECT_LE(tip.second, 95.0 + 1e-9);
    }
}

namespace
{

namespace mcf = machine_closed_forms;

// The 40 x 40 square of the programs below, counter-clockwise from the origin.
constexpr double kEdge = 40.0;
constexpr double kCutZ = 15.0;

// Distance to the outline of the square [0, kEdge]^2; negative inside.
long double SignedEdgeDistance(XY p)
{
    const long double x = p.first, y = p.second;
    if (x > 0 && x < kEdge && y > 0 && y < kEdge)
        return -std::min(std::min(x, kEdge - x), std::min(y, kEdge - y));
    const long double dx = std::max(0.0L, std::max(-x, x - kEdge));
    const long double dy = std::max(0.0L, std::max(-y, y - kEdge));
    return std::sqrt(dx * dx + dy * dy);
}

void RunCLLine(qvAutoPointer<qvCLFile>& file, const std::string& line)
{
    if (line.rfind("QV_CC_START", 0) == 0)
        qvCimParserCmdCutterCompensation(true).ParseLine(file, line);
    else if (line.rfind("QV_CC_STOP", 0) == 0)
        qvCimParserCmdCutterCompensation(false).ParseLine(file, line);
    else
        qvCimParserCmdRelMove().ParseLine(file, line);
}

struct MachineCase
{
    const char* name;
    const char* machine;
    // The rotary words of the approach, empty on a 3-axis machine.
    double a, c;
    bool fiveAxis;
};

void PrintTo(const MachineCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string CaseName(const ::testing::TestParamInfo<MachineCase>& info)
{
    return info.param.name;
}

class CompensatedSquareOnMachine : public ::testing::TestWithParam<MachineCase>
{
};

} // namespace

// "QV_CC_START QV_CC_CONTROL QV_CC_LEFT R10.0" around the square: every
// compensated move stands on the inner offset at 5 from the outline, and the
// machine stands there too: its axes are those of the tip by the machine's
// closed form, and back through it they give the tip and the programmed tool
// axis.
TEST_P(CompensatedSquareOnMachine, EveryMoveIsPostedFromItsCompensatedTip)
{
    const MachineCase& c = GetParam();
    const P workpiece(5.0, -3.0, 2.0);
    const double length = 20.0;
    const qvCLFile::OperationListPointer list(new qvCLFile::OperationList());
    qvAutoPointer<qvCLFile> file(new qvCLFile(list, std::string(QV_MACHINES_DIR) + "/" + c.machine,
                                              workpiece, false, post::qvLTXParam::NO_LIMITS, "", 1,
                                              0.01));
    qvCLToolRecord& record = file->GetCurrentToolRecord();
    record.SetToolNumber(1);
    record.SetToolId("0");
    record.SetTool(MakeTool());
    record.SetLengthCompensation(length);
    record.SetProfileChordalTolerance(0.01);
    file->SetOpNumber(1);
    file->SetOpComment("square");
    file->PrepareOperation();

    std::string rotary;
    if (c.fiveAxis)
    {
        const std::vector<std::string>& names = file->GetMachineAxisNames();
        ASSERT_EQ(5u, names.size());
        for (size_t i = 3; i < 5; ++i)
            rotary += " " + names[i] + std::to_string(names[i] == "A" ? c.a : c.c);
    }
    // The stretch leaves Z and the rotary axes where the approach put them,
    // and its first line names the axes in an order of its own.
    const std::vector<std::string> lines = {"QV_RELMOVE RAPID X5 Y5 Z30" + rotary,
                                            "QV_RELMOVE FEED X5 Y5 Z15 F300",
                                            "QV_CC_START QV_CC_CONTROL QV_CC_LEFT R10.0",
                                            "QV_RELMOVE FEED Y0 X0",
                                            "QV_RELMOVE FEED X40 Y0",
                                            "QV_RELMOVE FEED X40 Y40",
                                            "QV_RELMOVE FEED X0 Y40",
                                            "QV_RELMOVE FEED X0 Y0",
                                            "QV_CC_STOP",
                                            "QV_RELMOVE RAPID X5 Y5 Z30"};
    for (const std::string& line : lines)
        RunCLLine(file, line);
    EXPECT_EQ(qvCLFile::CC_OFF, file->GetCompensationState());

    const std::vector<post::qvPosted5axMove> moves(Emitted(file).begin(), Emitted(file).end());
    ASSERT_GE(moves.size(), 7u);
    const mcf::Mill3x three{{workpiece.x, workpiece.y, workpiece.z}, length};
    const mcf::Mill5xTT five{{workpiece.x, workpiece.y, workpiece.z}, length};
    const mcf::Pose programmed = five.Forward(five.Machine({5, 5, 30}, c.a, c.c), c.a, c.c);

    std::vector<XY> tips;
    for (size_t i = 2; i + 1 < moves.size(); ++i)
    {
        const post::qvPosted5axMove& move = moves[i];
        const P& tip = move.GetPartPosition();
        SCOPED_TRACE("move " + std::to_string(i) + " at " + std::to_string(tip.x) + ", " +
                     std::to_string(tip.y));
        tips.emplace_back(tip.x, tip.y);
        // Left of the counter-clockwise outline is inside: half of R10.0 in.
        EXPECT_NEAR(-5.0, static_cast<double>(SignedEdgeDistance(tips.back())), 1e-9);
        EXPECT_NEAR(kCutZ, tip.z, 1e-9);
        const mcf::V t{tip.x, tip.y, tip.z};
        const P& m = move.GetMachinePosition();
        const mcf::V machine =
            c.fiveAxis ? five.Machine(t, move.GetAngle(1), move.GetAngle(0)) : three.Machine(t);
        EXPECT_NEAR(static_cast<double>(machine.x), m.x, 1e-9);
        EXPECT_NEAR(static_cast<double>(machine.y), m.y, 1e-9);
        EXPECT_NEAR(static_cast<double>(machine.z), m.z, 1e-9);
        if (!c.fiveAxis)
            continue;
        // The axis names are X, Y, Z, C, A: C is the first rotary value.
        EXPECT_NEAR(c.c, move.GetAngle(0), 1e-9);
        EXPECT_NEAR(c.a, move.GetAngle(1), 1e-9);
        const mcf::Pose back = five.Forward({m.x, m.y, m.z}, move.GetAngle(1), move.GetAngle(0));
        EXPECT_NEAR(0.0, static_cast<double>(mcf::Length(back.tip - t)), 1e-9);
        EXPECT_NEAR(0.0, static_cast<double>(mcf::Length(back.axis - programmed.axis)), 1e-9);
    }
    // The whole inner square, closed: 30 x 30.
    ASSERT_FALSE(tips.empty());
    EXPECT_NEAR(tips.front().first, tips.back().first, 1e-9);
    EXPECT_NEAR(tips.front().second, tips.back().second, 1e-9);
    EXPECT_NEAR(30.0 * 30.0, static_cast<double>(SignedArea(tips)), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Machines, CompensatedSquareOnMachine,
    ::testing::Values(MachineCase{"Mill3x", "mill3x.xml", 0.0, 0.0, false},
                      MachineCase{"Mill5xTTTableTurned", "mill5x_tt.xml", 0.0, 30.0, true},
                      MachineCase{"Mill5xTTTilted", "mill5x_tt.xml", -20.0, 30.0, true}),
    CaseName);

} // namespace test_cl_cutter_compensation
