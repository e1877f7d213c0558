// The CL arc commands: their line values, the arcs they add or post, checked
// against circles and helices written here, and their refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "foundation/misc/qvcadcamException.h"
#include "foundation/misc/qvmiscException.h"
#include "foundation/opbuilder/qvHelixMoveGenerator.h"
#include "foundation/tools/qvMills.h"
#include "opbuilder/qvCL5AxMoveCommands.h"
#include "opbuilder/qvCLArcMoveCommands.h"
#include "opbuilder/qvCLArcValues.h"
#include "opbuilder/qvCLFile.h"
#include "opbuilder/qvCLMachineMoveCommands.h"
#include "opbuilder/qvCLPlacementCommands.h"
#include "opbuilder/qvCimCLParserException.h"
#include "opbuilder/qvCimParserCL.h"
#include "opbuilder/tests/machine_closed_forms.h"
#include "post/library/qv3axMachDef.h"
#include "post/library/qv6axMachDef.h"
#include "post/library/qvPostException.h"
#include "testing/qvExpectError.h"
#include "testing/qvTempFolder.h"

namespace test_cl_arc_commands
{

using P = cadcam::qvTPoint3d<double>;
using misc::qvAutoPointer;
using qvtest::ExpectError;
typedef long double LD;

const measures::qvUnitsFactory::Units kMetric = measures::qvUnitsFactory::METRIC;
const std::string kMachines = QV_MACHINES_DIR;
const post::qvLTXParam::MachineLimits kNoLimits = post::qvLTXParam::NO_LIMITS;
const LD kPi = 3.141592653589793238462643383279502884L;
const P kNone(0, 0, 0);
const P kUp(0, 0, 1);
// The chordal tolerance of the files below.
constexpr double kChordal = 0.01;
// Moves lie on the helix up to rounding.
constexpr double kOnCurve = 1e-9;

// ---- an independent circle and helix -------------------------------------

struct V3
{
    LD x, y, z;
};
V3 Of(const P& p)
{
    return {p.x, p.y, p.z};
}
V3 operator-(const V3& a, const V3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 operator+(const V3& a, const V3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V3 operator*(const V3& a, LD s)
{
    return {a.x * s, a.y * s, a.z * s};
}
LD Dot(const V3& a, const V3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V3 Cross(const V3& a, const V3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
LD Norm(const V3& a)
{
    return std::sqrt(Dot(a, a));
}
V3 Unit(const V3& a)
{
    return a * (1.0L / Norm(a));
}

// The helix from s about the unit normal n through e, of radius |r|: the
// arc lies in s's plane and runs counter-clockwise about n, the shorter one
// for r > 0, the longer one for r < 0; it rises by the height of e.
struct Helix
{
    Helix(const P& start, const P& end, const P& normal, LD r)
        : s(Of(start)), n(Unit(Of(normal))), radius(std::fabs(r))
    {
        rise = Dot(Of(end) - s, n);
        const V3 e = Of(end) - n * rise;
        const LD chord = Norm(e - s);
        const LD h = std::sqrt(radius * radius - chord * chord / 4.0L);
        const V3 left = Cross(n, Unit(e - s));
        centre = (s + e) * 0.5L + left * (r > 0 ? h : -h);
        const LD half = std::asin(std::min(1.0L, chord / (2.0L * radius)));
        sweep = r > 0 ? 2.0L * half : 2.0L * kPi - 2.0L * half;
    }

    // Distance from the circle in the plane, the angle turned about n from s
    // (0 to 2 pi) and the height above s's plane.
    void Locate(const P& p, LD& off, LD& angle, LD& height) const
    {
        height = Dot(Of(p) - s, n);
        const V3 q = Of(p) - n * height - centre;
        off = Norm(q) - radius;
        const V3 u = s - centre;
        angle = std::atan2(Dot(Cross(u, q), n), Dot(u, q));
        if (angle < -1e-9L)
            angle += 2.0L * kPi;
    }

    V3 s, n, centre;
    LD radius, rise, sweep;
};

// Every point on the helix, rising with the angle, in order from s to e;
// the chords between neighbours stay within the chordal tolerance of the
// circle.
void ExpectOnHelix(const Helix& helix, const std::vector<P>& points, const P& end)
{
    ASSERT_GE(points.size(), 2u);
    LD previous = -1.0L;
    for (size_t i = 0; i < points.size(); ++i)
    {
        SCOPED_TRACE(i);
        LD off, angle, height;
        helix.Locate(points[i], off, angle, height);
        if (i + 1 == points.size() && angle < 1e-9L)
            angle = 2.0L * kPi;
        EXPECT_NEAR(static_cast<double>(off), 0.0, kOnCurve);
        EXPECT_GE(static_cast<double>(angle), static_cast<double>(previous) - 1e-12);
        EXPECT_NEAR(static_cast<double>(height),
                    static_cast<double>(helix.rise * angle / helix.sweep), kOnCurve);
        previous = angle;
        if (i == 0)
            continue;
        // The chord's middle, in the plane, off the circle by its sagitta.
        const P middle = (points[i] + points[i - 1]) * 0.5;
        LD middleOff, a, h;
        helix.Locate(middle, middleOff, a, h);
        EXPECT_LE(static_cast<double>(std::fabs(middleOff)), kChordal + 1e-12);
    }
    EXPECT_NEAR(static_cast<double>(previous), static_cast<double>(helix.sweep), 1e-9);
    EXPECT_NEAR((points.back() - end).Length(), 0.0, kOnCurve);
}

// ---- files ---------------------------------------------------------------

qvAutoPointer<cadcam::qvTool> MakeTool()
{
    return qvAutoPointer<cadcam::qvTool>(new cadcam::qvEndMill(
        10.0, cadcam::qvHolderDefinition<double>(40.0, 30.0, kMetric), 30.0, 20.0,
        cadcam::qvArborDefinition<double>(8.0, 10.0, kMetric), kMetric));
}

void CompleteTool(qvCLFile& file)
{
    qvCLToolRecord& record = file.GetCurrentToolRecord();
    record.SetToolNumber(1);
    record.SetToolId("0");
    record.SetTool(MakeTool());
    record.SetLengthCompensation(0.0);
    record.SetProfileChordalTolerance(0.01);
    file.SetOpNumber(1);
    file.SetOpComment("op");
}

// A machine built in code, tolerance 0.01.
qvAutoPointer<qvCLFile> CodeFile(post::qvMachDef* machine = new post::qv3axMachDef())
{
    qvAutoPointer<qvCLFile> file(
        new qvCLFile(qvAutoPointer<post::qvMachDef>(machine), kNone, kNoLimits));
    CompleteTool(*file);
    return file;
}

// The GUI road on a test machine's XML.
qvAutoPointer<qvCLFile> XmlFile(const std::string& machine, double tolerance = kChordal)
{
    const qvCLFile::OperationListPointer list(new qvCLFile::OperationList());
    qvAutoPointer<qvCLFile> file(
        new qvCLFile(list, kMachines + "/" + machine, kNone, false, kNoLimits, "", 1, tolerance));
    CompleteTool(*file);
    return file;
}

// What a tool-path move command leaves in the file.
void AddMove(qvCLFile& file, const P& position, const P& axis, int block,
             const std::string& label = std::string())
{
    if (file.GetMoveMode() == qvCLFile::MOVE_MODE_NONE)
        file.SetMoveMode(qvCLFile::MOVE_MODE_CL);
    file.PrepareOperation();
    file.GetToolPath()->AddMove(position, axis, kNone, kNone, 0.0, 0, 100.0, 0, 6, 6,
                                cadcam::qvTPAttributes(), block, label);
}

void RunLine(qvAutoPointer<qvCLFile>& file, const std::string& line)
{
    if (line.rfind("QV_5AXARCMOVE", 0) == 0)
        qvCimParserCmd5AxArcMove().ParseLine(file, line);
    else if (line.rfind("QV_RELARCMOVE", 0) == 0)
        qvCimParserCmdRelArcMove().ParseLine(file, line);
    else if (line.rfind("QV_MACHMOVE", 0) == 0)
        qvCimParserCmdMachMove().ParseLine(file, line);
    else if (line.rfind("QV_RELMOVE", 0) == 0)
        qvCimParserCmdRelMove().ParseLine(file, line);
    else if (line.rfind("QV_STOP", 0) == 0)
        qvCimParserCmdStop().ParseLine(file, line);
    else if (line.rfind("QV_KEEP_PART", 0) == 0)
        qvCimParserCmdKeepPart().ParseLine(file, line);
    else
        FAIL() << "no command for " << line;
}

std::vector<P> PathPoints(qvCLToolPath& path)
{
    std::vector<P> points;
    for (auto move = path.begin(); move != path.end(); ++move)
        points.push_back((*move)->GetPosition());
    return points;
}

std::vector<P> CollectedTips(const qvCLMoveCollector& collector)
{
    std::vector<P> tips;
    for (const post::qvPosted5axMove& move : collector.GetMoves())
        tips.push_back(move.GetPartPosition());
    return tips;
}

// ---- the line values -----------------------------------------------------

TEST(ArcLineValues, NamesValuesAndTheFirstOfANameWins)
{
    const qvArcLineValues a =
        ParseArcNamedValues("QV_5AXARCMOVE RAPID X1.5 Y-2 Z+3 R4 X9 CW BLK7.9 F250 Qabc #a # b");
    EXPECT_TRUE(a.rapid);
    EXPECT_EQ(a.comment, "a # b");
    EXPECT_EQ(a.block, 7);
    EXPECT_EQ(a.feed, 250.0);
    const qvArcNamedValues expected = {{"X", 1.5},  {"Y", -2.0},  {"Z", 3.0},   {"R", 4.0},
                                       {"CW", 0.0}, {"BLK", 7.9}, {"F", 250.0}, {"Qabc", 0.0}};
    EXPECT_EQ(a.values, expected);

    const qvArcLineValues feed = ParseArcNamedValues("QV_RELARCMOVE FEED BLK-3.7 Xq");
    EXPECT_FALSE(feed.rapid);
    EXPECT_EQ(feed.block, -3);
    EXPECT_EQ(feed.feed, 0.0);
    EXPECT_EQ(feed.comment, "");
    // No value character: all of it is a name.
    EXPECT_EQ(feed.values.count("Xq"), 1u);

    // Without RAPID or FEED the first word is a value and the defaults stand.
    const qvArcLineValues plain = ParseArcNamedValues("QV_5AXARCMOVE X1 BLK1e12", true, 12.0);
    EXPECT_TRUE(plain.rapid);
    EXPECT_EQ(plain.feed, 12.0);
    EXPECT_EQ(plain.block, 0);
    EXPECT_EQ(plain.values.size(), 2u);
}

TEST(ArcLineValues, TheRadiusScanAddsOneUnitOfTheLastDecimal)
{
    const struct
    {
        const char* line;
        double radius;
    } cases[] = {
        {"QV_5AXARCMOVE X1 R10.0", 10.1},
        {"QV_5AXARCMOVE X1 R7.25", 7.26},
        {"QV_5AXARCMOVE X1 R-5.0", -4.9},
        {"QV_5AXARCMOVE X1 R-10", -10.0},
        {"QV_5AXARCMOVE X1 R5.", 5.0},
        {"QV_5AXARCMOVE X1 R0.0", 0.0},
        {"QV_5AXARCMOVE X1 RR3.0 R2.5 R9.0", 2.6},
        {"QV_5AXARCMOVE X1 Rabc R1.5", 1.6},
        {"QV_5AXARCMOVE X1 Rq.5", 0.0},
        {"QV_5AXARCMOVE X1 #R3.0", 0.0},
        {"QV_5AXARCMOVE X1", 0.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        EXPECT_NEAR(ScanArcRadius(c.line), c.radius, 1e-15);
    }
}

TEST(ArcLineValues, EndCentreRadiusAndNormal)
{
    const P start(1, 2, 3);
    EXPECT_EQ(ArcEndPosition({{"Y", 5}}, start).y, 5.0);
    EXPECT_EQ(ArcEndPosition({{"Y", 5}}, start).x, 1.0);
    ExpectError<qvCimCLParserException>(
        [&] {
            ArcEndPosition({{"R", 5}}, start);
        },
        25053, "Missing position information");
    P centre;
    EXPECT_FALSE(ArcCentre({{"CX", 1}, {"CY", 2}}, centre));
    EXPECT_TRUE(ArcCentre({{"CX", 1}, {"CY", 2}, {"CZ", 3}}, centre));
    EXPECT_EQ(centre.z, 3.0);

    const P given = ArcNormal({{"NI", 0}, {"NJ", 3}, {"NK", 4}, {"CW", 0}}, kUp);
    EXPECT_NEAR(given.y, 0.6, 1e-15);
    EXPECT_NEAR(given.z, 0.8, 1e-15);
    EXPECT_EQ(ArcNormal({{"CW", 0}}, P(0, 0, 2)).z, -1.0);
    EXPECT_EQ(ArcNormal({{"NI", 1}}, P(0, 0, 2)).z, 1.0);
    for (const qvArcNamedValues& values :
         {qvArcNamedValues{{"NI", 0}, {"NJ", 0}, {"NK", 0}}, qvArcNamedValues{}})
        ExpectError<qvcadcamException>([&] { ArcNormal(values, kNone); }, 2189,
                                       "Can't normalize null vector.");
}

// ---- QV_5AXARCMOVE -------------------------------------------------------

struct ArcCase
{
    const char* name;
    P start;
    const char* line;
    P end;
    P normal;
    double radius; // signed: negative for the longer arc
};

TEST(FiveAxisArc, MovesFollowTheCircleOrHelixOfTheComputedRadius)
{
    const ArcCase cases[] = {
        {"Quarter", P(10, 0, 0), "QV_5AXARCMOVE FEED X0 Y10 Z0 R10 F100 BLK7 #quarter", P(0, 10, 0),
         kUp, 10.0},
        // R exactly half the chord: the scan makes it 5.1.
        {"HalfChord", P(0, 0, 0), "QV_5AXARCMOVE X10 Y0 Z0 R5.0 BLK7 #quarter", P(10, 0, 0), kUp,
         5.1},
        // Not above half the chord with its sign: the scan keeps -10.
        {"LongerArc", P(10, 0, 0), "QV_5AXARCMOVE X0 Y10 Z0 R-10 BLK7 #quarter", P(0, 10, 0), kUp,
         -10.0},
        // A centre: the mean of its distances 10 and 10.2; R would be too small.
        {"Centre", P(10, 0, 0), "QV_5AXARCMOVE X0 Y10.2 Z0 CX0 CY0 CZ0 R1 BLK7 #quarter",
         P(0, 10.2, 0), kUp, 10.1},
        // Clockwise about the tool axis: counter-clockwise about -Z.
        {"Clockwise", P(10, 0, 0), "QV_5AXARCMOVE X0 Y-10 Z0 R10 CW BLK7 #quarter", P(0, -10, 0),
         P(0, 0, -1), 10.0},
        // An end 6 above the plane: a helix. A negative radius is never above
        // half the chord, so the scan makes -10.5 into -10.4.
        {"Helix", P(10, 0, 0), "QV_5AXARCMOVE X-10 Y0 Z6 R-10.5 BLK7 #quarter", P(-10, 0, 6), kUp,
         -10.4},
        // A tilted plane given by the normal, the end off it.
        {"Tilted", P(0, 0, 0), "QV_5AXARCMOVE X0 Y8 Z3 R6 NI1 NJ0 NK1 BLK7 #quarter", P(0, 8, 3),
         P(1, 0, 1), 6.0},
    };
    for (const ArcCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvAutoPointer<qvCLFile> file = CodeFile();
        AddMove(*file, P(0, 0, 50), kUp, 1);
        AddMove(*file, c.start, kUp, 2);
        RunLine(file, c.line);
        EXPECT_EQ(file->GetMoveMode(), qvCLFile::MOVE_MODE_CL);
        qvCLToolPath& path = *file->GetToolPath();
        std::vector<P> points = PathPoints(path);
        points.erase(points.begin());
        const double r = c.radius;
        const P n = c.normal * (1.0 / c.normal.Length());
        Helix helix(c.start, c.end, n, r);
        if (std::string(c.name) == "Helix" || std::string(c.name) == "Tilted")
        {
            EXPECT_GT(std::fabs(static_cast<double>(helix.rise)), 1.0);
        }
        ExpectOnHelix(helix, points, c.end);

        // One tag per move; the arc's moves carry its block and comment.
        const std::vector<qvCLToolPath::Tag> tags(path.GetTags().begin(), path.GetTags().end());
        ASSERT_EQ(tags.size(), path.GetMoveCount());
        EXPECT_EQ(tags[1], qvCLToolPath::Tag(2, ""));
        for (size_t i = 2; i < tags.size(); ++i)
            EXPECT_EQ(tags[i], qvCLToolPath::Tag(7, "quarter"));
    }
}

// The tool-path transform of the file, written out: the CL text's frame onto
// the path's.
struct ToolpathTransformCase
{
    const char* name;
    // Rows of the 4 x 4 matrix as the CL command gives them.
    const char* matrix;
    P (*point)(const P&);
    P (*direction)(const P&);
};

P QuarterTurnShift(const P& p)
{
    return P(-p.y + 10, p.x + 20, p.z + 30);
}
P QuarterTurn(const P& d)
{
    return P(-d.y, d.x, d.z);
}
// A quarter turn about x, (x, y, z) to (x, -z, y), then a shift.
P TiltShift(const P& p)
{
    return P(p.x + 5, -p.z - 7, p.y + 40);
}
P Tilt(const P& d)
{
    return P(d.x, -d.z, d.y);
}

// Under "QV_TOOLPATH_TRANSFORM" an arc is written in the frame of the CL text
// like the line moves: its end, centre, normal and end axis all go through
// the whole transform, and the arc runs on the transformed circle.
TEST(FiveAxisArc, TheToolPathTransformMovesTheArcsEndCentreAndPlane)
{
    const ToolpathTransformCase transforms[] = {
        {"QuarterTurnShift", "(0,-1,0,10,1,0,0,20,0,0,1,30,0,0,0,1)", QuarterTurnShift,
         QuarterTurn},
        {"TiltShift", "(1,0,0,5,0,0,-1,-7,0,1,0,40,0,0,0,1)", TiltShift, Tilt},
    };
    // In the text's frame: from (10, 0, 2) a quarter about +z to (0, 10, 2).
    const ArcCase arcs[] = {
        {"Centre", P(10, 0, 2), "QV_5AXARCMOVE FEED X0 Y10 Z2 CX0 CY0 CZ2 R1 F100", P(0, 10, 2),
         kUp, 10.0},
        // Z is the start's, in the text's frame.
        {"PartialEnd", P(10, 0, 2), "QV_5AXARCMOVE FEED X0 Y10 R10 F100", P(0, 10, 2), kUp, 10.0},
        {"Normal", P(10, 0, 2), "QV_5AXARCMOVE FEED X0 Y10 Z2 R10 NI0 NJ0 NK1 I0 J0 K1 F100",
         P(0, 10, 2), kUp, 10.0},
        {"Clockwise", P(10, 0, 2), "QV_5AXARCMOVE FEED X0 Y-10 Z2 CX0 CY0 CZ2 CW F100",
         P(0, -10, 2), P(0, 0, -1), 10.0},
    };
    for (const ToolpathTransformCase& t : transforms)
        for (const ArcCase& c : arcs)
        {
            SCOPED_TRACE(std::string(t.name) + " " + c.name);
            qvAutoPointer<qvCLFile> file = CodeFile();
            qvCimParserCmdToolpathTransform().ParseLine(
                file, std::string("QV_TOOLPATH_TRANSFORM ") + t.matrix);
            qvCimParserCmd5AxMove().ParseLine(
                file, "QV_5AXMOVE FEED X" + std::to_string(c.start.x) + " Y" +
                          std::to_string(c.start.y) + " Z" + std::to_string(c.start.z) +
                          " I0 J0 K1 F100 BLK1");
            RunLine(file, c.line);
            std::vector<P> points = PathPoints(*file->GetToolPath());
            ASSERT_GE(points.size(), 3u);
            ExpectOnHelix(Helix(t.point(c.start), t.point(c.end), t.direction(c.normal), c.radius),
                          points, t.point(c.end));
            // The tool axis at the end is the transformed one.
            P axis;
            for (auto move = file->GetToolPath()->begin(); move != file->GetToolPath()->end();
                 ++move)
                axis = (*move)->GetOrientation();
            EXPECT_NEAR((axis - t.direction(kUp)).Length(), 0.0, 1e-12);
        }
}

TEST(FiveAxisArc, TheLongerArcSweepsMoreThanAHalfTurn)
{
    for (const char* radius : {"R10", "R-10"})
    {
        SCOPED_TRACE(radius);
        qvAutoPointer<qvCLFile> file = CodeFile();
        AddMove(*file, P(10, 0, 0), kUp, 1);
        RunLine(file, std::string("QV_5AXARCMOVE X0 Y10 Z0 ") + radius);
        // The turn about Z round the centre, (0, 0) for the shorter arc and
        // (10, 10) for the longer, summed move by move.
        const LD c = radius[1] == '-' ? 10.0L : 0.0L;
        const std::vector<P> points = PathPoints(*file->GetToolPath());
        LD turn = 0;
        for (size_t i = 1; i < points.size(); ++i)
        {
            const LD ax = points[i - 1].x - c, ay = points[i - 1].y - c;
            const LD bx = points[i].x - c, by = points[i].y - c;
            EXPECT_NEAR(static_cast<double>(std::hypot(bx, by)), 10.0, kOnCurve);
            turn += std::atan2(ax * by - ay * bx, ax * bx + ay * by);
        }
        EXPECT_NEAR(static_cast<double>(turn),
                    radius[1] == '-' ? static_cast<double>(1.5L * kPi)
                                     : static_cast<double>(0.5L * kPi),
                    1e-12);
    }
}

TEST(FiveAxisArc, TheToolAxisTurnsToTheEndAxisAndTheEndMoveIsAsWritten)
{
    qvAutoPointer<qvCLFile> file = CodeFile();
    AddMove(*file, P(10, 0, 0), kUp, 1);
    RunLine(file, "QV_5AXARCMOVE RAPID X0 Y10 Z0 I0 J1 K1 NI0 NJ0 NK1 R10 F321");
    qvCLToolPath& path = *file->GetToolPath();
    std::vector<qvAutoPointer<cadcam::qvCNCMove>> moves;
    for (auto move = path.begin(); move != path.end(); ++move)
        moves.push_back(*move);
    const cadcam::qvCNCMove& end = *moves.back();
    EXPECT_EQ(end.GetPosition().y, 10.0);
    EXPECT_EQ(end.GetOrientation().y, 1.0);
    EXPECT_EQ(end.GetOrientation().z, 1.0);
    EXPECT_EQ(end.GetValue2(), 321.0);
    EXPECT_TRUE(end.GetFlag());
    // 45 degrees in steps of at most 3.
    EXPECT_GE(moves.size(), 1u + 15u + 1u);
    for (size_t i = 2; i < moves.size(); ++i)
    {
        const P a = moves[i - 1]->GetOrientation(), b = moves[i]->GetOrientation();
        const double cosine = a.Dot(b) / (a.Length() * b.Length());
        EXPECT_LE(std::acos(std::min(1.0, cosine)), 3.0 * kPi / 180.0 + 1e-12);
    }
}

TEST(FiveAxisArc, ATinyToleranceIsCappedInSteps)
{
    qvAutoPointer<qvCLFile> file = XmlFile("mill3x.xml", 1e-13);
    AddMove(*file, P(10, 0, 0), kUp, 1);
    RunLine(file, "QV_5AXARCMOVE X-10 Y0 Z0 R10");
    // One start move, then the fit: its first move and kMaxHelixSteps more.
    EXPECT_EQ(file->GetToolPath()->GetMoveCount(), 2u + static_cast<uint32_t>(kMaxHelixSteps));
}

// ---- refusals ------------------------------------------------------------

TEST(ArcRefusals, EachFailingLineThrowsItsErrorAndAddsNoMove)
{
    enum Setup
    {
        EMPTY,      // no move yet
        START,      // one tool-path move at (10, 0, 0)
        MACHINE,    // a relative machine move
        EMPTY_6AXES // a 6-axis machine
    };
    struct Case
    {
        const char* name;
        Setup setup;
        const char* line;
        bool cadcam;
        uint32_t code;
        const char* text;
    };
    const char* const mixed =
        "Mixed moves detected - file contains both QV_5AXMOVE and QV_MACHMOVE";
    const char* const radius = "Invalid radius for given start and end positions";
    const Case cases[] = {
        {"FirstMove", EMPTY, "QV_5AXARCMOVE X0 Y10 Z0 R10", false, 25025,
         "Unkown definition of 5AxArcMove"},
        {"NoRadius", START, "QV_5AXARCMOVE X0 Y10 Z0 CX0 CY0", false, 25052, "Missing radius"},
        {"NoPosition", START, "QV_5AXARCMOVE I0 J0 K1 R10", false, 25053,
         "Missing position information"},
        {"RadiusTooSmall", START, "QV_5AXARCMOVE X0 Y10 Z0 R1.0", false, 25054, radius},
        {"StraightAbove", START, "QV_5AXARCMOVE X10 Y0 Z5 R5", false, 25054, radius},
        {"SamePoint", START, "QV_5AXARCMOVE X10 R5", false, 25054, radius},
        {"NullNormal", START, "QV_5AXARCMOVE X0 Y10 Z0 R10 NI0 NJ0 NK0", true, 2189,
         "Can't normalize null vector."},
        {"NullToolAxis", START, "QV_5AXARCMOVE X0 Y10 Z0 I0 J0 K0 R10", true, 2189,
         "Can't normalize null vector."},
        {"ArcAfterMachineMove", MACHINE, "QV_5AXARCMOVE X0 Y10 Z0 R10", false, 25017, mixed},
        {"RelArcInArcFile", START, "QV_RELARCMOVE X0 Y10 Z0 R10", false, 25017, mixed},
        {"RelMoveInArcFile", START, "QV_RELMOVE X0 Y10 Z0", false, 25017, mixed},
        {"MachMoveInArcFile", START, "QV_MACHMOVE X0 Y10 Z0", false, 25017, mixed},
        {"RelArcNoRadius", MACHINE, "QV_RELARCMOVE X0 Y10 Z0", false, 25052, "Missing radius"},
        {"RelArcTooSmall", MACHINE, "QV_RELARCMOVE X0 Y10 Z0 R2", false, 25054, radius},
        {"RelArcNullNormal", MACHINE, "QV_RELARCMOVE X0 Y10 Z0 R10 NI0 NJ0 NK0", true, 2189,
         "Can't normalize null vector."},
        {"RelArcSixAxes", EMPTY_6AXES, "QV_RELARCMOVE X0 Y10 Z0 R10", false, 25051,
         "Unknown QV_RELARCMOVE definition"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvAutoPointer<qvCLFile> file =
            c.setup == EMPTY_6AXES ? CodeFile(new post::qv6axMachDef()) : CodeFile();
        if (c.setup == START)
            AddMove(*file, P(10, 0, 0), kUp, 1);
        if (c.setup == MACHINE)
        {
            RunLine(file, "QV_RELMOVE FEED X1 Y2 Z3");
            ASSERT_EQ(file->GetMoveMode(), qvCLFile::MOVE_MODE_MACHINE);
        }
        const uint32_t pathMoves = file->GetToolPath()->GetMoveCount();
        const size_t collected = file->GetMachineMoves()->GetMoves().size();
        const int mode = file->GetMoveMode();
        const std::function<void()> call = [&] { RunLine(file, c.line); };
        if (c.cadcam)
            ExpectError<qvcadcamException>(call, c.code, c.text);
        else
            ExpectError<qvCimCLParserException>(call, c.code, c.text);
        EXPECT_EQ(file->GetToolPath()->GetMoveCount(), pathMoves);
        EXPECT_EQ(file->GetToolPath()->GetTags().size(), pathMoves);
        EXPECT_EQ(file->GetMachineMoves()->GetMoves().size(), collected);
        if (c.setup != EMPTY_6AXES)
        {
            EXPECT_EQ(file->GetMoveMode(), mode);
        }
    }
}

// A named value that is not wholly a finite number is refused before any
// arc is made of it, naming the word.
TEST(ArcRefusals, ValuesThatAreNoNumbersAreRefusedAndAddNoMove)
{
    struct Case
    {
        const char* line;
        const char* text;
    };
    const Case cases[] = {
        {"QV_5AXARCMOVE X0 Y10 Z0 R-nan", "the value of R is not a finite number: R-nan"},
        {"QV_5AXARCMOVE X0 Y10 Z0 R10 NI-nan NJ0 NK1",
         "the value of NI is not a finite number: NI-nan"},
        {"QV_5AXARCMOVE X0 Y10.0.0 Z0 R10", "the value of Y is not a number: Y10.0.0"},
        {"QV_5AXARCMOVE X0 Y10 Z0 R10 F1e999", "the value of F is not a number: F1e999"},
        {"QV_5AXARCMOVE X0 Y10 Z0 R10mm", "the value of R is not a number: R10mm"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        qvAutoPointer<qvCLFile> file = CodeFile();
        AddMove(*file, P(10, 0, 0), kUp, 1);
        ExpectError<qvmiscException>([&] { RunLine(file, c.line); }, 2579, c.text);
        EXPECT_EQ(file->GetToolPath()->GetMoveCount(), 1u);
    }
}

TEST(ArcRefusals, TheMoveKindHoldsAcrossOperations)
{
    {
        // Arcs, then a machine move in the next operation.
        qvAutoPointer<qvCLFile> file = XmlFile("mill3x.xml");
        AddMove(*file, P(10, 0, 0), kUp, 1);
        RunLine(file, "QV_5AXARCMOVE X0 Y10 Z0 R10");
        file->EndOperation();
        CompleteTool(*file);
        ExpectError<qvCimCLParserException>(
            [&] { RunLine(file, "QV_RELARCMOVE X0 Y10 Z0 R10"); }, 25017,
            "Mixed moves detected - file contains both QV_5AXMOVE and QV_MACHMOVE");
    }
    {
        // Machine moves, then an arc from a tool-path move in the next one.
        qvAutoPointer<qvCLFile> file = XmlFile("mill3x.xml");
        RunLine(file, "QV_RELMOVE FEED X10 Y0 Z0");
        RunLine(file, "QV_RELARCMOVE X0 Y10 Z0 R10");
        file->EndOperation();
        CompleteTool(*file);
        AddMove(*file, P(10, 0, 0), kUp, 1);
        ExpectError<qvCimCLParserException>(
            [&] { RunLine(file, "QV_5AXARCMOVE X0 Y10 Z0 R10"); }, 25017,
            "Mixed moves detected - file contains both QV_5AXMOVE and QV_MACHMOVE");
    }
}

TEST(ArcRefusals, AnAxisBeyondTheFifthPlaceIsTooMany)
{
    qvAutoPointer<qvCLFile> file = CodeFile();
    file->GetMachineMoves()->SetAxisMap({{"X", 0}, {"Y", 1}, {"Z", 2}, {"W", 5}});
    // Not on the line: no matter.
    RunLine(file, "QV_RELMOVE FEED X10 Y0 Z0");
    RunLine(file, "QV_RELARCMOVE X0 Y10 R10");
    ExpectError<post::qvPostException>([&] { RunLine(file, "QV_RELARCMOVE X10 Y0 W3 R10"); }, 5091,
                                       "Too many axes provided for given move");
}

// ---- QV_RELARCMOVE -------------------------------------------------------

TEST(RelativeArc, IsPostedAtOnceOnTheCircleWithTheLinesTags)
{
    const struct
    {
        const char* machine;
        const char* line;
        P start, end;
        double radius;
    } cases[] = {
        {"mill3x.xml", "QV_RELARCMOVE FEED X0 Y10 Z0 R10 F200 BLK9 #arc", P(10, 0, 0), P(0, 10, 0),
         10.0},
        {"mill5x_hh.xml", "QV_RELARCMOVE FEED X0 Y10 Z0 R10 NI0 NJ0 NK1 F200 BLK9 #arc",
         P(10, 0, 0), P(0, 10, 0), 10.0},
        {"mill4x.xml", "QV_RELARCMOVE FEED X0 Y10 Z0 R10 NI0 NJ0 NK1 F200 BLK9 #arc", P(10, 0, 0),
         P(0, 10, 0), 10.0},
        // Half the chord: 5.1.
        {"mill5x_hh.xml", "QV_RELARCMOVE X10 Y0 Z0 NI0 NJ0 NK1 R5.0 BLK9 #arc", P(0, 0, 0),
         P(10, 0, 0), 5.1},
        // A helix rising by 4, the longer way.
        {"mill3x.xml", "QV_RELARCMOVE X0 Y10 Z4 R-10 BLK9 #arc", P(10, 0, 0), P(0, 10, 4), -10.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.machine) + " " + c.line);
        qvAutoPointer<qvCLFile> file = XmlFile(c.machine);
        RunLine(file, "QV_RELMOVE FEED X" + std::to_string(c.start.x) + " Y" +
                          std::to_string(c.start.y) + " Z" + std::to_string(c.start.z) + " BLK1");
        const int before = file->GetMoveCount();
        RunLine(file, c.line);
        const qvCLMoveCollector& collector = *file->GetMachineMoves();
        ASSERT_GT(collector.GetMoves().size(), 3u);
        std::vector<P> tips = CollectedTips(collector);
        // The first posted move of the arc, its start, is not stored again.
        EXPECT_GT((tips[1] - tips[0]).Length(), 1e-6);
        ExpectOnHelix(Helix(c.start, c.end, kUp, c.radius), tips, c.end);

        EXPECT_EQ(file->GetMoveCount(), before + static_cast<int>(tips.size()) - 1);
        const std::vector<qvCLMoveCollector::Tag> tags(collector.GetTags().begin(),
                                                       collector.GetTags().end());
        ASSERT_EQ(tags.size(), tips.size());
        for (size_t i = 1; i < tags.size(); ++i)
            EXPECT_EQ(tags[i], qvCLMoveCollector::Tag(9, "arc"));
        ASSERT_FALSE(collector.GetLastMove().IsNull());
        EXPECT_EQ(collector.GetLastMove()->GetPartPosition().y,
                  collector.GetMoves().back().GetPartPosition().y);
        // Feed moves with a feed have a time.
        if (std::string(c.line).find("F200") != std::string::npos)
        {
            EXPECT_GT(collector.GetMoves().back().GetTime(), 0.0);
        }
    }
}

TEST(RelativeArc, TurnsTheRotaryAxesToTheRequestedValues)
{
    qvAutoPointer<qvCLFile> file = XmlFile("mill5x_hh.xml");
    file->PrepareOperation();
    const std::vector<std::string>& names = file->GetMachineAxisNames();
    ASSERT_EQ(names.size(), 5u);
    RunLine(file, "QV_RELMOVE FEED X10 Y0 Z0 " + names[3] + "0 " + names[4] + "0");
    // The posting's solution has A negative for this tool axis.
    RunLine(file, "QV_RELARCMOVE X0 Y10 Z0 NI0 NJ0 NK1 R10 " + names[3] + "10 " + names[4] + "-20");
    const post::qvPosted5axMove& last = file->GetMachineMoves()->GetMoves().back();
    EXPECT_NEAR(last.GetAngle(0), 10.0, 1e-12);
    EXPECT_NEAR(last.GetAngle(1), -20.0, 1e-12);
    // The tips stay on the circle while the head turns.
    ExpectOnHelix(Helix(P(10, 0, 0), P(0, 10, 0), kUp, 10.0),
                  CollectedTips(*file->GetMachineMoves()), P(0, 10, 0));
}

// mill5x_tt turns its work piece frame a quarter about z on the table: the
// relative lines and arcs are written in that frame, and the machine stands
// where the whole transform puts their tips (the machine's closed form,
// written here). The arc runs on the circle of the text, and its tool axis
// is the lines'.
TEST(RelativeArc, OnATurnedWorkpieceFrameLinesAndArcsLandWhereTheWholeTransformPutsThem)
{
    namespace mcf = machine_closed_forms;
    const struct
    {
        const char* name;
        double a, c;
    } tilts[] = {{"Upright", 0.0, 0.0}, {"TableTurned", 0.0, 30.0}, {"Tilted", 20.0, 30.0}};
    for (const auto& tilt : tilts)
    {
        SCOPED_TRACE(tilt.name);
        qvAutoPointer<qvCLFile> file = XmlFile("mill5x_tt.xml");
        file->PrepareOperation();
        ASSERT_EQ(file->GetMachineAxisNames(), (std::vector<std::string>{"X", "Y", "Z", "C", "A"}));
        const std::string rotary = " C" + std::to_string(tilt.c) + " A" + std::to_string(tilt.a);
        RunLine(file, "QV_RELMOVE RAPID X10 Y0 Z30" + rotary + " BLK1");
        RunLine(file, "QV_RELMOVE FEED X10 Y0 Z2 F200 BLK2");
        const size_t lines = file->GetMachineMoves()->GetMoves().size();
        RunLine(file, "QV_RELARCMOVE FEED X0 Y10 Z2 R10 NI0 NJ0 NK1 F200 BLK3");
        const size_t arc = file->GetMachineMoves()->GetMoves().size();
        RunLine(file, "QV_RELMOVE FEED X0 Y20 Z2 BLK4");

        const mcf::Mill5xTT machine{{0, 0, 0}, 0.0L};
        const mcf::V up =
            machine.Forward(machine.Machine({0, 0, 0}, tilt.a, tilt.c), tilt.a, tilt.c).axis;
        const std::vector<post::qvPosted5axMove> moves(file->GetMachineMoves()->GetMoves().begin(),
                                                       file->GetMachineMoves()->GetMoves().end());
        ASSERT_GT(arc, lines + 2);
        std::vector<P> tips;
        for (size_t i = 0; i < moves.size(); ++i)
        {
            SCOPED_TRACE(i);
            const post::qvPosted5axMove& move = moves[i];
            EXPECT_NEAR(move.GetAngle(0), tilt.c, 1e-9);
            EXPECT_NEAR(move.GetAngle(1), tilt.a, 1e-9);
            const P& m = move.GetMachinePosition();
            const mcf::Pose pose = machine.Forward({m.x, m.y, m.z}, tilt.a, tilt.c);
            const P tip(static_cast<double>(pose.tip.x), static_cast<double>(pose.tip.y),
                        static_cast<double>(pose.tip.z));
            // The collector keeps the tips in the frame of the text.
            EXPECT_NEAR((move.GetPartPosition() - tip).Length(), 0.0, 1e-9);
            EXPECT_NEAR(static_cast<double>(mcf::Length(pose.axis - up)), 0.0, 1e-9);
            if (i >= lines - 1 && i < arc)
                tips.push_back(tip);
        }
        const P written[] = {P(10, 0, 30), P(10, 0, 2), P(0, 10, 2), P(0, 20, 2)};
        const size_t at[] = {0, 1, arc - 1, moves.size() - 1};
        for (size_t k = 0; k < 4; ++k)
        {
            const P& m = moves[at[k]].GetMachinePosition();
            const mcf::V expected =
                machine.Machine({written[k].x, written[k].y, written[k].z}, tilt.a, tilt.c);
            EXPECT_NEAR((m - P(static_cast<double>(expected.x), static_cast<double>(expected.y),
                               static_cast<double>(expected.z)))
                            .Length(),
                        0.0, 1e-9)
                << k;
        }
        ExpectOnHelix(Helix(P(10, 0, 2), P(0, 10, 2), kUp, 10.0), tips, P(0, 10, 2));
    }
}

TEST(RelativeArc, AnEndOffTheRequestedRotaryValuesThrowsAfterStoring)
{
    qvAutoPointer<qvCLFile> file = XmlFile("mill5x_hh.xml");
    file->PrepareOperation();
    const std::vector<std::string>& names = file->GetMachineAxisNames();
    RunLine(file, "QV_RELMOVE FEED X10 Y0 Z0");
    const size_t before = file->GetMachineMoves()->GetMoves().size();
    // A full turn of the fifth axis is the same tool axis: the posting keeps
    // the angle near the start's.
    ExpectError<qvCimCLParserException>(
        [&] { RunLine(file, "QV_RELARCMOVE X0 Y10 Z0 NI0 NJ0 NK1 R10 " + names[4] + "360"); },
        25055, "Unexpected arc end rotational axes values");
    EXPECT_GT(file->GetMachineMoves()->GetMoves().size(), before + 2);
}

// ---- marks after an arc --------------------------------------------------

TEST(MarksAfterArc, StopsKeepPartsAndLabelsLandOnTheRightPostedMoves)
{
    qvAutoPointer<qvCLFile> file = XmlFile("mill3x.xml");
    AddMove(*file, P(10, 0, 0), kUp, 1);
    RunLine(file, "QV_5AXARCMOVE X0 Y10 Z0 R10 BLK2 #arc");
    RunLine(file, "QV_STOP");
    RunLine(file, "QV_KEEP_PART 1 2 3");
    AddMove(*file, P(0, 10, 20), kUp, 3);
    file->EndOperation();

    const qvCLFile::OperationList& operations = *file->GetOperations();
    ASSERT_EQ(operations.size(), 1u);
    std::vector<std::string> names;
    int keep = -1;
    for (const cadcam::qvEnrichedPostedMove& move : *operations.front().GetEnrichedPostedTP())
    {
        if (!move.GetAttributes().empty())
            keep = static_cast<int>(names.size());
        names.push_back(move.GetName());
    }
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(names.front(), "   1");
    EXPECT_EQ(names.back(), "   3");
    size_t firstAfter = names.size() - 1;
    while (firstAfter > 0 && names[firstAfter - 1] == "   3")
        --firstAfter;
    for (size_t i = 1; i < firstAfter; ++i)
        EXPECT_EQ(names[i], "arc") << i;
    // The stop on the move after the arc, the keep part on its last move.
    EXPECT_EQ(operations.front().GetStopPositions(),
              std::vector<unsigned int>{static_cast<unsigned int>(firstAfter)});
    EXPECT_EQ(keep, static_cast<int>(firstAfter) - 1);
}

TEST(MarksAfterArc, AfterARelativeArcTheyCountItsStoredMoves)
{
    qvAutoPointer<qvCLFile> file = XmlFile("mill3x.xml");
    RunLine(file, "QV_RELMOVE FEED X10 Y0 Z0 BLK1");
    RunLine(file, "QV_RELARCMOVE X0 Y10 Z0 R10 BLK2 #arc");
    const size_t stored = file->GetMachineMoves()->GetMoves().size();
    ASSERT_GT(stored, 3u);
    RunLine(file, "QV_STOP");
    RunLine(file, "QV_KEEP_PART 1 2 3");
    RunLine(file, "QV_RELMOVE FEED X0 Y10 Z20 BLK3");
    file->EndOperation();

    const qvCLFile::OperationList& operations = *file->GetOperations();
    ASSERT_EQ(operations.size(), 1u);
    const cadcam::qvEnrichedPostedTP& posted = *operations.front().GetEnrichedPostedTP();
    ASSERT_EQ(posted.GetMoveCount(), stored + 1);
    EXPECT_EQ(operations.front().GetStopPositions(),
              std::vector<unsigned int>{static_cast<unsigned int>(stored)});
    int index = 0;
    for (const cadcam::qvEnrichedPostedMove& move : posted)
    {
        EXPECT_EQ(!move.GetAttributes().empty(), index == static_cast<int>(stored) - 1) << index;
        ++index;
    }
}

TEST(MarksAfterArc, TheReaderKnowsBothArcKeywords)
{
    qvtest::TempFolder folder;
    const std::string path = folder.File("arcs.cl");
    qvtest::WriteFileBytes(path, "QV_RELMOVE FEED X10 Y0 Z0\nQV_RELARCMOVE X0 Y10 Z0 R10 BLK2\n"
                                 "QV_5AXARCMOVE X0 Y10 Z0 R10\n");
    qvAutoPointer<qvCLFile> file = XmlFile("mill3x.xml");
    qvCimParserCL parser(file);
    ExpectError<qvCimCLParserException>(
        [&] { parser.Parse(path); }, 25017,
        "arcs.cl, line 3: Mixed moves detected - file contains both QV_5AXMOVE and QV_MACHMOVE: "
        "QV_5AXARCMOVE X0 Y10 Z0 R10");
    EXPECT_GT(file->GetMachineMoves()->GetMoves().size(), 2u);
}

} // namespace test_cl_arc_commands
