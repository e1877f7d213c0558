/*
 * Checks the binary stream format for posted moves, move lists, tool paths, machine definitions
 * and parameter sets, in normal and compact mode and from stream version 3 to 380. Data takes two
 * paths: objects go through Write into bytes and back through Read, or bytes put together by the
 * small encoders and the Old... builders go straight into a reader of one version. Both paths end
 * in equality or field checks, and Read also demands that no byte is left over. Refusals are
 * checked by error code through ExpectCode, often with a check that the target or the output
 * stayed as it was. Records follow one another in a stream, so reads have to come in the order of
 * the writes.
 */
#include "foundation/misc/qvRangeException.h"
#include "foundation/misc/qvcadcamException.h"
#include "foundation/misc/qvmiscException.h"
#include "foundation/post/qvFrameHelpers.h"
#include "fuzz/fuzz_post_inputs.h"
#include "post/library/qv3axMachDef.h"
#include "post/library/qv4axMachDef.h"
#include "post/library/qv5axMachDef.h"
#include "post/library/qv6axMachDef.h"
#include "post/library/qvBIPostTypes.h"
#include "post/library/qvBOPostTypes.h"
#include "post/library/qvPostException.h"
#include "post/library/qvPostedMoveCaster.h"
#include "testing/qvMemoryStreams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace test_binary_post_types
{

namespace
{

using measures::qvUnitsFactory;
using post::qvPostedPoint;
using P = post::qvMachDef::Point;
using MoveType = post::qvPostedMove::Types;
using Matrix = cadcam::qvMatrix<double, 4, 4>;
using MatrixPointer = misc::qvAutoPointer<Matrix>;

// Newest stream version the reader takes: 380 is accepted and 381 refused by the version test
// below. Round trips use it because the writer has no version argument. A new format version has
// to move this number, the bounds in that test and the case tables that end at 380.
constexpr uint32_t kCurrent = 380;
constexpr uint32_t kArena = 262144;

// Little-endian encodings, written out here so that the expected bytes do
// not come from the writer under test.
std::string Int(int32_t value, bool compact = false)
{
    std::string bytes;
    // Four bytes in normal mode, two in compact mode, low byte first. The cast to unsigned makes
    // the shifts well defined for negative values: Int(-1) gives FF FF FF FF, or FF FF when
    // compact. Int(380, true) gives 7C 01. A value that needs more than 16 bits loses its upper
    // half in compact mode.
    const int width = compact ? 2 : 4;
    for (int i = 0; i < width; ++i)
        bytes.push_back(static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF));
    return bytes;
}

// Compact mode narrows to a 32-bit float, so a value that is compared exactly after a compact
// round trip has to be exact in single precision. The bits are copied with memcpy and taken apart
// by shifts, which puts the low byte first whatever the byte order of the machine. Dbl(0.25, true)
// is 00 00 80 3E; in normal mode the same number ends in D0 3F.
std::string Dbl(double value, bool compact = false)
{
    std::string bytes;
    if (compact)
    {
        const float single = static_cast<float>(value);
        uint32_t bits = 0;
        std::memcpy(&bits, &single, sizeof(bits));
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
        return bytes;
    }
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    for (int i = 0; i < 8; ++i)
        bytes.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
    return bytes;
}

// Three numbers in the order x, y, z: 24 bytes, or 12 when compact.
std::string Pt(double x, double y, double z, bool compact = false)
{
    return Dbl(x, compact) + Dbl(y, compact) + Dbl(z, compact);
}

// Flags take one byte in both modes, hence no compact argument.
std::string Byte(uint8_t value)
{
    return std::string(1, static_cast<char>(value));
}

// The length comes first, as an Int of the mode, then the characters without a terminator.
// Str("QV_NULL") takes 4 + 7 = 11 bytes, or 2 + 7 = 9 when compact.
std::string Str(const std::string& text, bool compact = false)
{
    return Int(static_cast<int32_t>(text.size()), compact) + text;
}

// "3F F0 00 ..." as bytes; blanks are ignored.
std::string FromHex(const std::string& hex)
{
    std::string bytes;
    std::istringstream in(hex);
    std::string token;
    // Splitting at whitespace lets the tables group the bytes by field with extra blanks. A token
    // that does not start with a hex digit makes std::stoi throw, which fails the test.
    while (in >> token)
        bytes.push_back(static_cast<char>(std::stoi(token, nullptr, 16)));
    return bytes;
}

// Writes with a writer of the mode, returns the bytes.
std::string Write(bool compact, const std::function<void(post::qvBOPostTypes&)>& write)
{
    // The writer takes no version, so the bytes are in the current format. An exception from the
    // callback passes through to the caller and the bytes written before it are lost; tests that
    // want to look at them keep a MemoryOutput of their own.
    qvtest::MemoryOutput out;
    post::qvBOPostTypes writer(out, compact);
    write(writer);
    return out.Bytes();
}

// Reads the bytes with a reader of the version and mode and expects every
// byte to be used.
void Read(const std::string& bytes, bool compact, uint32_t version,
          const std::function<void(post::qvBIPostTypes&)>& read,
          cadcam::LostDataList* notes = nullptr)
{
    qvtest::MemoryInput in(bytes);
    // Takes the repair notes when the caller does not ask for them. It is declared ahead of the
    // reader so that it outlives it.
    cadcam::LostDataList own;
    post::qvBIPostTypes reader(in, version, compact, notes ? *notes : own, false, false);
    read(reader);
    // Catches a reader that stops short, for example by leaving out a field of its version. When
    // the callback throws, this line is not reached, so tests of refused input need not use up the
    // stream.
    EXPECT_EQ(in.Left(), 0u) << "bytes left unread";
}

// Passes when the action throws an E, or a class derived from E, with this code. If nothing is
// thrown, ADD_FAILURE reports it. An exception of an unrelated type is not caught here and fails
// the test on its way out, so the type is part of the check as well as the number.
template <class E> void ExpectCode(const std::function<void()>& action, uint32_t code)
{
    try
    {
        action();
        ADD_FAILURE() << "no error " << code;
    }
    catch (const E& e)
    {
        EXPECT_EQ(e.GetErrorCode(), code) << e.GetErrorMessage();
    }
}

// This error is expected with code 0, which says little by itself, so the message text is compared
// as well.
void ExpectNullAccess(const std::function<void()>& action)
{
    try
    {
        action();
        ADD_FAILURE() << "no error";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), 0u);
        EXPECT_EQ(e.GetErrorMessage(), "Accessing QV_NULL pointer");
    }
}

// Identity with the offsets in column 3 of rows 0 to 2. Written row by row, Translation(1, 2, 3)
// becomes 1 0 0 1, 0 1 0 2, 0 0 1 3, 0 0 0 1, which is the order the stream uses.
MatrixPointer Translation(double x, double y, double z)
{
    MatrixPointer m(new Matrix);
    m->SetIdentity();
    (*m)(0, 3) = x;
    (*m)(1, 3) = y;
    (*m)(2, 3) = z;
    return m;
}

// The same values are spelled out as bytes in OldMove, in the order direction, kind, radius,
// centre, machine centre, place, normal. Change both together, or the comparison of old streams
// with Arc() fails.
misc::qvAutoPointer<post::qvPostedArcMove> Arc()
{
    misc::qvAutoPointer<post::qvPostedArcMove> arc(new post::qvPostedArcMove);
    arc->m_direction = 1;
    arc->m_arcKind = 2;
    arc->m_radius = -12.5;
    arc->m_centre = qvPostedPoint(1.0, 2.0, 3.0);
    arc->m_machineCentre = qvPostedPoint(4.0, 5.0, 6.0);
    arc->m_place = 3;
    arc->m_normal = qvPostedPoint(0.0, 0.0, -1.0);
    return arc;
}

// The three shapes of a move: full record with extra data and an arc, no
// record, record without extra data. Every value survives compact mode.
enum class Shape
{
    FULL,
    NO_RECORD,
    PLAIN_RECORD
};

// Sets the fields that the four move kinds share; Move4, Move5 and Move6 add the angles and the
// singularity. FULL is not rapid and has type 6, the other two shapes are rapid with type 2, so
// both values of the flag and two types pass through the stream.
template <class Move> void Fill(Move& move, Shape shape)
{
    move.SetMachinePosition(qvPostedPoint(1.5, -2.25, 300.0));
    move.SetPartPosition(qvPostedPoint(10.0, 20.5, -30.0));
    move.SetToolOrientation(qvPostedPoint(0.0, 0.6, 0.8));
    move.SetFeedRate(1200.0);
    move.SetRapid(shape != Shape::FULL);
    move.SetType(static_cast<MoveType>(shape == Shape::FULL ? 6 : 2));
    move.SetTime(0.75);
    if (shape == Shape::NO_RECORD)
    {
        // Type and time are set above because the current format stores them even without a
        // record. The setters below would give the move a source index and extra data for which a
        // stream without a record has no place, and the round trip could not bring them back.
        move.SetHasInput(false);
        return;
    }
    move.SetInputMoveIndex(42);
    move.SetInputInserted(true);
    // PLAIN_RECORD stops short of this block, so the streams with the extra data flag and the arc
    // flag switched off are covered too.
    if (shape == Shape::FULL)
    {
        move.SetExtraPoint(qvPostedPoint(4.0, 5.0, 6.0));
        move.SetExtraVector(qvPostedPoint(0.0, 1.0, 0.0));
        move.SetExtraValue(17);
        move.SetArcMove(Arc());
    }
}

post::qvPosted3axMove Move3(Shape shape)
{
    post::qvPosted3axMove move;
    Fill(move, shape);
    return move;
}

post::qvPosted4axMove Move4(Shape shape)
{
    post::qvPosted4axMove move;
    Fill(move, shape);
    // -112.5 is exact in single precision. ExpectSame compares the angle with EXPECT_EQ, so a
    // value such as 0.1 would fail in compact mode. The same holds for the three angles of Move6.
    move.SetAngle(-112.5);
    return move;
}

post::qvPosted5axMove Move5(Shape shape)
{
    post::qvPosted5axMove move;
    Fill(move, shape);
    move.SetAngle(35.25, 0);
    move.SetAngle(-270.0, 1);
    // 2 is accepted as singularity of a 5-axis move, while 3 is refused in the range test further
    // down.
    move.SetSingularity(shape == Shape::FULL ? 2 : 1);
    return move;
}

post::qvPosted6axMove Move6(Shape shape)
{
    post::qvPosted6axMove move;
    Fill(move, shape);
    move.SetAngle(10.5, 0);
    move.SetAngle(-20.0, 1);
    move.SetAngle(90.0, 2);
    move.SetSingularity(shape == Shape::FULL ? 1 : 0);
    return move;
}

// The base equality covers the common fields; the kinds add their angles.
void ExpectSame(const post::qvPosted3axMove& a, const post::qvPosted3axMove& b)
{
    EXPECT_TRUE(a == b);
}

void ExpectSame(const post::qvPosted4axMove& a, const post::qvPosted4axMove& b)
{
    EXPECT_TRUE(static_cast<const post::qvPostedMove&>(a) == b);
    EXPECT_EQ(a.GetAngle(), b.GetAngle());
}

void ExpectSame(const post::qvPosted5axMove& a, const post::qvPosted5axMove& b)
{
    EXPECT_TRUE(a == b);
}

void ExpectSame(const post::qvPosted6axMove& a, const post::qvPosted6axMove& b)
{
    EXPECT_TRUE(static_cast<const post::qvPostedMove&>(a) == b);
    for (int16_t i = 0; i < 3; ++i)
        EXPECT_EQ(a.GetAngle(i), b.GetAngle(i));
    EXPECT_EQ(a.GetSingularity(), b.GetSingularity());
}

// With validate off, the directions can be given so that they do not fit together, which lets a
// test write a stream that the reader has to repair. The defaults are a usable set: the second
// direction (1, 0, 0) lies across the spindle (0, 0, 1).
post::qv5axMachDef Def5(bool validate = true, P spindle = P(0, 0, 1), P first = P(0, 0, 1),
                        P second = P(1, 0, 0))
{
    return post::qv5axMachDef(1, qvUnitsFactory::INCH, spindle, first, second, P(10, 0, 0.5),
                              P(0, 20, 0), -360.0, -90.0, 360.0, 90.0, P(-500, -400, -300),
                              P(500, 400, 300), P(1, 0, 0), P(0, 1, 0), P(0, 0, 1),
                              Translation(1, 2, 3), Translation(0, 0, 150), validate);
}

// The first transform is empty and the second one set. Def4 has it the other way round, Def5 sets
// both and Def3 none, so together the four definitions cover the combinations of the two matrix
// tags.
post::qv6axMachDef Def6()
{
    return post::qv6axMachDef(0, 1, 1, qvUnitsFactory::METRIC, P(0, 0, 1), P(0, 0, -1), P(0, -1, 0),
                              P(-1, 0, 0), P(1, 2, 3), P(4, 5, 6), P(7, 8, 9), -10.0, -20.0, 30.0,
                              40.0, 45.0, P(-1, -2, -3), P(1, 2, 3), P(1, 0, 0), P(0, 1, 0),
                              P(0, 0, 1), MatrixPointer(), Translation(0, 0, 25), true);
}

post::qv4axMachDef Def4()
{
    return post::qv4axMachDef(1, qvUnitsFactory::METRIC, P(0, 0, 1), P(1, 0, 0), P(0, 0, 50),
                              -120.0, 120.0, P(-800, -600, -400), P(800, 600, 400), P(1, 0, 0),
                              P(0, 1, 0), P(0, 0, 1), Translation(5, 0, 0), MatrixPointer(), true);
}

post::qv3axMachDef Def3()
{
    // Swapped x and y axes: the axis directions are stored, not assumed.
    return post::qv3axMachDef(qvUnitsFactory::INCH, P(0, 0, -1), P(-10, -20, -30), P(10, 20, 30),
                              P(0, 1, 0), P(1, 0, 0), P(0, 0, 1), MatrixPointer(), MatrixPointer(),
                              true);
}

// Two values sit on a border: 255 is the largest interpolation count the writer takes, and a tool
// path tolerance of 0 is accepted although a pole angle tolerance of 0 is refused. The offsets 39
// and 71 in the test of refused values count bytes in the record of this set.
post::qvLTXParam Parameters()
{
    post::qvLTXParam p(qvUnitsFactory::INCH);
    p.SetFirstSolution(false);
    p.SetSecondSolution(true);
    p.SetLargeAngleJumpLimit(90.0);
    p.SetAngleStep(1.5);
    p.SetRetractDistance(50.0);
    p.SetLinearStep(0.5);
    p.SetPoleAngleTolerance(0.25);
    p.SetUseLinearStep(false);
    p.SetMachineLimits(post::qvLTXParam::ROTARY_LIMITS);
    p.SetLimitTolerance(0.001);
    p.SetFirstSelectionMode(1);
    p.SetSecondSelectionMode(2);
    p.SetSelectionValue(0.75);
    p.SetPostingSwitch(false);
    p.SetInterpolationType(4);
    p.SetAlignToolPath(true);
    p.SetInterpolationCount(255);
    p.SetRetractToMachineLimits(true);
    p.SetToolPathTolerance(0.0);
    p.Set4axSwitch(true);
    p.Set3axFallback(false);
    p.SetRunSwitch(true);
    return p;
}

// The pool is made for nodes of the size that the list type asks for, so pool and list have to be
// instantiated for the same Move.
template <class Move> misc::qvAutoPointer<misc::qvMemoryPoolList<Move>> NewList()
{
    misc::qvAutoPointer<misc::qvMemoryPool> pool(
        new misc::qvMemoryPool(misc::qvMemoryPoolList<Move>::GetNodeSize(), kArena));
    return misc::qvAutoPointer<misc::qvMemoryPoolList<Move>>(
        new misc::qvMemoryPoolList<Move>(pool));
}

// A move of none of the four machine kinds. Accept casts to the base class so that overload
// resolution picks the Visit for qvPostedMove; in the writing and the reading visitor that is the
// overload expected to raise an error.
class PlainMove : public post::qvPostedMove
{
public:
    void Accept(post::qvPostedVisitor& visitor) override
    {
        visitor.Visit(static_cast<post::qvPostedMove&>(*this));
    }
    // Makes the copy with the implicit copy constructor, puts it into target and returns target
    // itself, not a second pointer.
    misc::qvAutoPointer<post::qvPostedMove>&
    Clone(misc::qvAutoPointer<post::qvPostedMove>& target) const override
    {
        target = misc::qvAutoPointer<post::qvPostedMove>(new PlainMove(*this));
        return target;
    }
};

// The parameter is the compact flag: false runs a test in normal mode, true in compact mode.
class PostTypesInBothModes : public testing::TestWithParam<bool>
{
};

// Becomes the suffix of the test name. Googletest wants letters, digits or underscores there, and
// a different name for each parameter value.
std::string ModeName(const testing::TestParamInfo<bool>& info)
{
    return info.param ? "Compact" : "Normal";
}

INSTANTIATE_TEST_SUITE_P(Modes, PostTypesInBothModes, testing::Bool(), ModeName);

// The sample 5-axis move: machine (1, 2, 4), part (0.5, 0, 8), tool (0, 0, 1),
// angles 16 and -1, singularity 1, feed 2, rapid, type 6, time 0.25, a record
// without extra data from source move 7, inserted, no arc.
post::qvPosted5axMove SampleMove()
{
    post::qvPosted5axMove move(
        qvPostedPoint(1, 2, 4), qvPostedPoint(0.5, 0, 8), qvPostedPoint(0, 0, 1), 16.0, -1.0, 1,
        2.0, true, static_cast<MoveType>(6), qvPostedPoint(), qvPostedPoint(), 0, false, 7, true);
    // The constructor call above passes no time, so it is set afterwards. 0.25 appears in the
    // tables below as D0 3F at the end of eight bytes, or as 00 00 80 3E when compact.
    move.SetTime(0.25);
    return move;
}

// Pins the layout against literal bytes, since a round trip alone would miss a mistake that writer
// and reader share. Normal mode: 72 bytes of points, 16 of angles, 4 singularity, 8 feed, 4 type,
// 8 time and 4 source move make 116, and five flags of one byte give 121. Compact mode halves the
// 116 to 58 but leaves the flags as they are, so 58 + 5 = 63.
TEST(BinaryPostTypes, SampleFiveAxisMoveTakes121BytesAnd63Compact)
{
    const std::string normal = FromHex(
        "00 00 00 00 00 00 F0 3F  00 00 00 00 00 00 00 40  00 00 00 00 00 00 10 40 " // machine
        "00 00 00 00 00 00 E0 3F  00 00 00 00 00 00 00 00  00 00 00 00 00 00 20 40 " // part
        "00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  00 00 00 00 00 00 F0 3F " // tool
        "00 00 00 00 00 00 30 40  00 00 00 00 00 00 F0 BF "                      // angles 16, -1
        "01 00 00 00 "                                                           // singularity
        "00 00 00 00 00 00 00 40 "                                               // feed 2
        "01 "                                                                    // rapid
        "00 "                                                                    // with a record
        "06 00 00 00 "                                                           // type
        "00 00 00 00 00 00 D0 3F "                                               // time 0.25
        "00 "                                                                    // no extra data
        "07 00 00 00 "                                                           // source move
        "01 "                                                                    // inserted
        "00 ");                                                                  // no arc
    const std::string compact = FromHex("00 00 80 3F  00 00 00 40  00 00 80 40 " // machine
                                        "00 00 00 3F  00 00 00 00  00 00 00 41 " // part
                                        "00 00 00 00  00 00 00 00  00 00 80 3F " // tool
                                        "00 00 80 41  00 00 80 BF "              // angles
                                        "01 00 "                                 // singularity
                                        "00 00 00 40 "                           // feed
                                        "01 00 "                                 // rapid, record
                                        "06 00 "                                 // type
                                        "00 00 80 3E "                           // time
                                        "00 07 00 01 00 "); // extra, source, inserted, arc
    // Guards the tables themselves: a byte lost or doubled while editing them shows here and not
    // as a supposed writer error.
    ASSERT_EQ(normal.size(), 121u);
    ASSERT_EQ(compact.size(), 63u);
    const post::qvPosted5axMove sample = SampleMove();
    for (const bool mode : {false, true})
    {
        SCOPED_TRACE(mode ? "compact" : "normal");
        const std::string bytes = Write(mode, [&](post::qvBOPostTypes& w) { w << sample; });
        EXPECT_EQ(bytes, mode ? compact : normal);
        post::qvPosted5axMove read;
        Read(bytes, mode, kCurrent, [&](post::qvBIPostTypes& r) { r >> read; });
        EXPECT_TRUE(read == sample);
    }
}

TEST_P(PostTypesInBothModes, ValueRecordsRoundTrip)
{
    const bool compact = GetParam();
    const post::qvMachDynamics dynamics(qvUnitsFactory::INCH, 200.0, 400.0, 7.5);
    post::qv5axControlDef control;
    control.SetFirstAngleLimit(post::qv5axControlDef::LIMIT_0_360);
    control.SetSecondAngleLimit(post::qv5axControlDef::LIMIT_180_180);
    const post::qvLTXParam parameters = Parameters();
    const std::string bytes = Write(compact,
                                    [&](post::qvBOPostTypes& w)
                                    {
                                        w << qvUnitsFactory::INCH;
                                        w << dynamics;
                                        w << control;
                                        w << parameters;
                                    });

    int32_t units = 0;
    post::qvMachDynamics readDynamics;
    post::qv5axControlDef readControl;
    misc::qvAutoPointer<post::qvLTXParam> readParameters;
    // The reads repeat the order of the writes above. If one record is read with a field too many
    // or of the wrong width, the records behind it start at the wrong byte, so a failure in a
    // later value may have its cause in an earlier record.
    Read(bytes, compact, kCurrent,
         [&](post::qvBIPostTypes& r)
         {
             r.ReadUnits(units);
             r.ReadMachDynamics(readDynamics);
             r.ReadControlDef(readControl);
             r.ReadParameters(readParameters);
         });
    EXPECT_EQ(units, qvUnitsFactory::INCH);
    EXPECT_TRUE(readDynamics == dynamics);
    EXPECT_EQ(readControl.GetFirstAngleLimit(), post::qv5axControlDef::LIMIT_0_360);
    EXPECT_EQ(readControl.GetSecondAngleLimit(), post::qv5axControlDef::LIMIT_180_180);
    // A fatal check, because the next line dereferences the pointer and an empty one would end the
    // test with an exception in place of a clear message.
    ASSERT_FALSE(readParameters.IsNull());
    EXPECT_TRUE(*readParameters == parameters);
}

TEST_P(PostTypesInBothModes, MachineDefinitionsOfEveryKindAndBuildersRoundTrip)
{
    const bool compact = GetParam();
    const post::qv3axMachDef def3 = Def3();
    const post::qv4axMachDef def4 = Def4();
    const post::qv5axMachDef def5 = Def5();
    const post::qv6axMachDef def6 = Def6();
    post::qvMachDefBuilder builder;
    // The builder gets a copy, so def5 stays available for the comparison at the end.
    builder.SetMachDef(misc::qvAutoPointer<post::qvMachDef>(new post::qv5axMachDef(def5)));
    builder.SetAxisNames({"X", "Y", "Z", "B", "C"});
    builder.SetFactory(post::qvMachDefBuilder::SEMI_AUTOMATIC);
    const std::string bytes = Write(compact,
                                    [&](post::qvBOPostTypes& w)
                                    {
                                        w << def3;
                                        w << def4;
                                        w << def5;
                                        w << def6;
                                        w << builder;
                                    });
    misc::qvAutoPointer<post::qvMachDef> read[4];
    post::qvMachDefBuilder readBuilder;
    cadcam::LostDataList notes;
    Read(
        bytes, compact, kCurrent,
        [&](post::qvBIPostTypes& r)
        {
            // ReadMachDef takes a pointer to the base class and chooses the class to create from
            // the kind number in the stream: 0 for 3 axes up to 3 for 6 axes. The position in the
            // array therefore has to match the order of the writes.
            for (auto& definition : read)
                r.ReadMachDef(definition);
            r.ReadMachDefBuilder(readBuilder);
        },
        &notes);
    // These definitions are valid, so they must come back without a repair and without the note
    // that goes with one.
    EXPECT_TRUE(notes.empty());
    for (const auto& definition : read)
    {
        ASSERT_FALSE(definition.IsNull());
        EXPECT_TRUE(definition->IsValidated());
    }
    // The cast to a reference throws std::bad_cast when the reader has built another class, which
    // fails the test. It is also needed to reach the equality of the concrete class, which takes
    // another definition of the same kind.
    EXPECT_TRUE(dynamic_cast<const post::qv3axMachDef&>(*read[0]) == def3);
    EXPECT_TRUE(dynamic_cast<const post::qv4axMachDef&>(*read[1]) == def4);
    EXPECT_TRUE(dynamic_cast<const post::qv5axMachDef&>(*read[2]) == def5);
    EXPECT_TRUE(dynamic_cast<const post::qv6axMachDef&>(*read[3]) == def6);
    EXPECT_EQ(readBuilder.GetFactory(), post::qvMachDefBuilder::SEMI_AUTOMATIC);
    EXPECT_EQ(readBuilder.GetAxisNames(), builder.GetAxisNames());
    EXPECT_TRUE(dynamic_cast<const post::qv5axMachDef&>(*readBuilder.GetMachDef()) == def5);
}

// A single move carries no kind number; its bytes begin with the machine position. The caller has
// to know the kind and read into an object of the right class, which is why four typed targets are
// used here.
TEST_P(PostTypesInBothModes, PostedMovesOfEveryKindAndShapeRoundTrip)
{
    const bool compact = GetParam();
    for (const Shape shape : {Shape::FULL, Shape::NO_RECORD, Shape::PLAIN_RECORD})
    {
        SCOPED_TRACE(static_cast<int>(shape));
        const auto m3 = Move3(shape);
        const auto m4 = Move4(shape);
        const auto m5 = Move5(shape);
        const auto m6 = Move6(shape);
        const std::string bytes = Write(compact,
                                        [&](post::qvBOPostTypes& w)
                                        {
                                            w << m3;
                                            w << m4;
                                            w << m5;
                                            w << m6;
                                        });
        post::qvPosted3axMove r3;
        post::qvPosted4axMove r4;
        post::qvPosted5axMove r5;
        post::qvPosted6axMove r6;
        Read(bytes, compact, kCurrent,
             [&](post::qvBIPostTypes& r)
             {
                 r >> r3;
                 r >> r4;
                 r >> r5;
                 r >> r6;
             });
        ExpectSame(r3, m3);
        ExpectSame(r4, m4);
        ExpectSame(r5, m5);
        ExpectSame(r6, m6);
        // FULL and PLAIN_RECORD both have a record, and the arc comes with FULL alone, so the two
        // flags are checked apart from each other.
        EXPECT_EQ(r5.HasNoInput(), shape == Shape::NO_RECORD);
        EXPECT_EQ(r5.HasArcMove(), shape == Shape::FULL);
    }
}

// Writes a list of the three shapes and reads it into a list that already holds one move. The
// expected count is 1 + 3 = 4; a reader that cleared its target would give 3. Move and make have
// to be of the same kind, as the moves are stored by value.
template <class Move> void ListRoundTrip(bool compact, Move (*make)(Shape))
{
    auto list = NewList<Move>();
    for (const Shape shape : {Shape::FULL, Shape::NO_RECORD, Shape::PLAIN_RECORD})
        list->Append(make(shape));
    const std::string bytes = Write(compact, [&](post::qvBOPostTypes& w) { w << list; });
    auto read = NewList<Move>();
    read->Append(make(Shape::PLAIN_RECORD));
    Read(bytes, compact, kCurrent, [&](post::qvBIPostTypes& r) { r >> read; });
    // Appended behind what the list held.
    ASSERT_EQ(read->GetCount(), 4u);
    auto written = list->begin();
    // Steps over the move that was there before, so the first written move is compared with the
    // second one in the list read, and so on.
    auto got = ++read->begin();
    for (; written != list->end(); ++written, ++got)
        ExpectSame(*got, *written);
}

TEST_P(PostTypesInBothModes, PostedListsOfEveryKindRoundTrip)
{
    ListRoundTrip<post::qvPosted3axMove>(GetParam(), Move3);
    ListRoundTrip<post::qvPosted4axMove>(GetParam(), Move4);
    ListRoundTrip<post::qvPosted5axMove>(GetParam(), Move5);
    ListRoundTrip<post::qvPosted6axMove>(GetParam(), Move6);
}

TEST_P(PostTypesInBothModes, PostedToolPathsOfEveryKindRoundTrip)
{
    const bool compact = GetParam();
    // The position in this table is the kind number that the visitor has to report for the move: 0
    // for 3 axes, 1 for 4, 2 for 5 and 3 for 6.
    const std::vector<std::function<post::qvPostedTP::MovePointer(Shape)>> makers = {
        [](Shape s) { return post::qvPostedTP::MovePointer(new post::qvPosted3axMove(Move3(s))); },
        [](Shape s) { return post::qvPostedTP::MovePointer(new post::qvPosted4axMove(Move4(s))); },
        [](Shape s) { return post::qvPostedTP::MovePointer(new post::qvPosted5axMove(Move5(s))); },
        [](Shape s) { return post::qvPostedTP::MovePointer(new post::qvPosted6axMove(Move6(s))); },
    };
    for (int kind = 0; kind < 4; ++kind)
    {
        SCOPED_TRACE(kind);
        post::qvPostedTP path;
        for (const Shape shape : {Shape::FULL, Shape::NO_RECORD, Shape::PLAIN_RECORD})
            path.PushBack(makers[kind](shape));
        // 0.5, -1 and 2 are exact in single precision, so the comparison of the elements below
        // holds in compact mode too.
        path.SetAlignMatrix(Translation(0.5, -1, 2));
        const std::string bytes = Write(compact, [&](post::qvBOPostTypes& w) { w << path; });
        post::qvPostedTP read;
        Read(bytes, compact, kCurrent, [&](post::qvBIPostTypes& r) { r >> read; });
        ASSERT_EQ(read.Size(), 3u);
        auto written = path.Begin();
        for (auto got = read.Begin(); got != read.End(); ++got, ++written)
        {
            // The visitor gives its answer through the reference it is constructed with. Starting
            // at -1, which is no kind, shows a call that did not set it.
            int seen = -1;
            post::qvPostedVisitorMoveType type(seen);
            (*got)->Accept(type);
            EXPECT_EQ(seen, kind);
            EXPECT_TRUE(**got == **written);
        }
        EXPECT_EQ(read.GetMachMax(), path.GetMachMax());
        ASSERT_TRUE(read.HasAlignMatrix());
        // i counts row by row: i / 4 is the row and i % 4 the column. For i = 7 this is element
        // (1, 3), which holds -1 here.
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ((*read.GetAlignMatrix())(i / 4, i % 4),
                      (*path.GetAlignMatrix())(i / 4, i % 4));
    }
}

TEST_P(PostTypesInBothModes, EmptyPathIsCountZeroTagFiveAxisAndNoMatrix)
{
    const bool compact = GetParam();
    const post::qvPostedTP empty;
    const std::string bytes = Write(compact, [&](post::qvBOPostTypes& w) { w << empty; });
    // An empty path has no move to take the kind from, so the tag is 2, the number for 5 axes. The
    // stream has 4 + 4 + 11 = 19 bytes, or 2 + 2 + 9 = 13 when compact.
    EXPECT_EQ(bytes, Int(0, compact) + Int(2, compact) + Str("QV_NULL", compact));
    // A path read from it keeps its own alignment matrix.
    post::qvPostedTP read;
    // This differs from ReadMatrix, which empties its target when it meets the QV_NULL tag.
    // Reading a path leaves the matrix alone in that case, so the one set here has to be there
    // afterwards.
    read.SetAlignMatrix(Translation(1, 1, 1));
    Read(bytes, compact, kCurrent, [&](post::qvBIPostTypes& r) { r >> read; });
    EXPECT_EQ(read.Size(), 0u);
    EXPECT_TRUE(read.HasAlignMatrix());
}

TEST_P(PostTypesInBothModes, OptionalMatrixIsTaggedAndAnUnknownTagIsRefused)
{
    const bool compact = GetParam();
    const std::string bytes = Write(compact,
                                    [&](post::qvBOPostTypes& w)
                                    {
                                        w.WriteMatrix(Translation(1, 2, 3));
                                        w.WriteMatrix(MatrixPointer());
                                    });
    std::string expected = Str("VALIDE", compact);
    const double rows[16] = {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1};
    for (const double value : rows)
        expected += Dbl(value, compact);
    expected += Str("QV_NULL", compact);
    EXPECT_EQ(bytes, expected);

    MatrixPointer first;
    // Filled beforehand so that the second read has something to clear. With an empty pointer the
    // check could not tell clearing from doing nothing.
    MatrixPointer second = Translation(9, 9, 9);
    Read(bytes, compact, kCurrent,
         [&](post::qvBIPostTypes& r)
         {
             r.ReadMatrix(first);
             r.ReadMatrix(second);
         });
    ASSERT_FALSE(first.IsNull());
    EXPECT_EQ((*first)(1, 3), 2.0);
    EXPECT_TRUE(second.IsNull());

    // VALID is the known tag without its last letter but with a correct length in front, so the
    // refusal has to come from comparing the text and not from running out of bytes. The target
    // must still hold its matrix after the error.
    MatrixPointer kept = Translation(9, 9, 9);
    ExpectCode<qvcadcamException>(
        [&]
        { Read(Str("VALID", compact), compact, kCurrent, [&](auto& r) { r.ReadMatrix(kept); }); },
        2027);
    EXPECT_FALSE(kept.IsNull());
}

// Old streams: each record written as the version had it.

// A 5-axis move of the given version: the record holds extra data (point
// (4, 5, 6), vector (0, 1, 0), value 17), source move 42, inserted; the arc
// record is the one of Arc().
std::string OldMove(uint32_t version, bool withRecord)
{
    // The part that the versions tested have in common: 72 bytes of points, two angles,
    // singularity, feed and rapid, 101 bytes together in normal mode. Pass withRecord as false
    // from version 191 on, because an older stream has no flag to say that the record is missing.
    std::string b = Pt(1.5, -2.25, 300) + Pt(10, 20.5, -30) + Pt(0, 0.6, 0.8) + Dbl(35.25) +
                    Dbl(-270) + Int(1) + Dbl(1200) + Byte(1);
    // The flag says that there is no record, so 0 stands for a move that has one.
    if (version >= 191)
        b += Byte(withRecord ? 0 : 1);
    // From 83 to 209 the type belongs to the record and goes missing with it; from 210 on it is
    // stored in either case. A move of version 209 without a record therefore has no type bytes,
    // and the test expects type 0 for it.
    if (version >= 210 || (version >= 83 && withRecord))
        b += Int(6);
    if (version >= 41)
        b += Dbl(0.75);
    if (withRecord)
    {
        if (version >= 92)
            b += Byte(1) + Pt(4, 5, 6) + Pt(0, 1, 0) + Int(17);
        if (version >= 103)
            b += Int(42) + Byte(1);
    }
    // The arc comes after the record and does not depend on it: the case {373, false} has an arc
    // and no record. The leading byte 1 says that an arc follows.
    if (version >= 373)
        b += Byte(1) + Int(1) + Int(2) + Dbl(-12.5) + Pt(1, 2, 3) + Pt(4, 5, 6) + Int(3) +
             Pt(0, 0, -1);
    return b;
}

TEST(BinaryPostTypes, PostedMoveFieldsAppearAtTheirVersions)
{
    struct Case
    {
        uint32_t version;
        bool withRecord;
    };
    // The versions come in pairs around a change: 40 and 41 for the time, 82 and 83 for the type,
    // 91 and 92 for the extra data, 102 and 103 for the source move, 190 and 191 for the record
    // flag, 209 and 210 for the type without a record, 372 and 373 for the arc. A field read one
    // version too early or too late shifts what follows, runs out of bytes or leaves some unread.
    const Case cases[] = {{3, true},   {40, true},   {41, true},   {82, true},   {83, true},
                          {91, true},  {92, true},   {102, true},  {103, true},  {190, true},
                          {191, true}, {191, false}, {209, false}, {210, false}, {372, true},
                          {373, true}, {373, false}, {380, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " record " << c.withRecord);
        post::qvPosted5axMove move;
        Read(OldMove(c.version, c.withRecord), false, c.version,
             [&](post::qvBIPostTypes& r) { r >> move; });
        EXPECT_EQ(move.GetMachinePosition().z, 300.0);
        EXPECT_EQ(move.GetAngle(1), -270.0);
        EXPECT_EQ(move.GetSingularity(), 1);
        EXPECT_TRUE(move.IsRapid());
        const bool typed = c.version >= 210 || (c.version >= 83 && c.withRecord);
        EXPECT_EQ(move.GetType(), typed ? 6 : 0);
        EXPECT_EQ(move.GetTime(), c.version >= 41 ? 0.75 : 0.0);
        // Fatal, because the checks of the record fields below make sense for a move with a record
        // and the following block relies on the flag being right.
        ASSERT_EQ(move.HasNoInput(), !c.withRecord);
        if (c.withRecord)
        {
            EXPECT_EQ(move.HasExtraData(), c.version >= 92);
            EXPECT_EQ(move.GetExtraValue(), c.version >= 92 ? 17 : 0);
            EXPECT_EQ(move.GetExtraVector().y, c.version >= 92 ? 1.0 : 0.0);
            EXPECT_EQ(move.GetInputMoveIndex(), c.version >= 103 ? 42 : 0);
            EXPECT_EQ(move.IsInputInserted(), c.version >= 103);
        }
        ASSERT_EQ(move.HasArcMove(), c.version >= 373);
        if (move.HasArcMove())
        {
            EXPECT_TRUE(*move.GetArcMove() == *Arc());
        }
    }
}

// A parameter record of the given version; every value differs from what
// older streams fill in, so a field read at the wrong version shows.
std::string OldParameters(uint32_t version)
{
    // Up to version 15 the record ends with the retract distance, the last value of the next
    // statement. The units take one byte before 25 and four bytes from there on.
    std::string b = version >= 25 ? Int(2) : Byte(2);
    b += Byte(0) + Byte(1) + Dbl(90) + Dbl(1.5) + Dbl(0.5) + Byte(0) + Dbl(50);
    if (version >= 16)
        b += Dbl(0.25);
    // From 185 on the byte is the limits value itself. From 16 to 184 it is a flag, and a set flag
    // has to be read as the value 3.
    if (version >= 185)
        b += Byte(2);
    else if (version >= 16)
        b += Byte(1);
    if (version >= 55)
        b += Dbl(0.001) + Byte(1) + Byte(2) + Dbl(0.75);
    if (version >= 100)
        b += Byte(1);
    // The interpolation has three encodings: the type itself from 165 on, two flags from 162 to
    // 164 and one flag from 156 to 161. The bytes given here have to be read as type 4, type 2 and
    // type 1.
    if (version >= 165)
        b += Byte(4);
    else if (version >= 162)
        b += Byte(0) + Byte(1);
    else if (version >= 156)
        b += Byte(5);
    if (version >= 181)
        b += Byte(1);
    if (version >= 220)
        b += Byte(200) + Byte(1);
    if (version >= 342)
        b += Dbl(1e-8) + Byte(1);
    if (version >= 361)
        b += Byte(0);
    return b;
}

TEST(BinaryPostTypes, ParameterFieldsAppearAtTheirVersions)
{
    // Versions on both sides of the changes in OldParameters. Where a version lacks a field, the
    // reader has to supply the fixed value named in the conditions below, for example 0.57 for the
    // pole angle tolerance before 16 or 1e-10 for the tool path tolerance before 342.
    for (const uint32_t v :
         {3u,   15u,  16u,  24u,  25u,  54u,  55u,  99u,  100u, 155u, 156u, 160u, 161u, 162u,
          163u, 164u, 165u, 180u, 181u, 184u, 185u, 219u, 220u, 341u, 342u, 360u, 361u, 380u})
    {
        SCOPED_TRACE(testing::Message() << "version " << v);
        misc::qvAutoPointer<post::qvLTXParam> read;
        Read(OldParameters(v), false, v, [&](post::qvBIPostTypes& r) { r.ReadParameters(read); });
        ASSERT_FALSE(read.IsNull());
        const post::qvLTXParam& p = *read;
        EXPECT_EQ(p.GetUnits(), qvUnitsFactory::INCH);
        EXPECT_FALSE(p.GetFirstSolution());
        EXPECT_TRUE(p.GetSecondSolution());
        EXPECT_EQ(p.GetLinearStep(), 0.5);
        EXPECT_EQ(p.GetRetractDistance(), 50.0);
        EXPECT_EQ(p.GetPoleAngleTolerance(), v >= 16 ? 0.25 : 0.57);
        // Version 15 has no byte and gives 0, version 16 reads the flag 1 as 3, and version 185
        // takes the stored 2 as it is.
        EXPECT_EQ(p.GetMachineLimits(), v >= 185 ? 2 : v >= 16 ? 3 : 0);
        EXPECT_EQ(p.GetLimitTolerance(), v >= 55 ? 0.001 : 0.0001);
        EXPECT_EQ(p.GetSecondSelectionMode(), v >= 55 ? 2 : 0);
        EXPECT_EQ(p.GetSelectionValue(), v >= 55 ? 0.75 : 0.0);
        EXPECT_EQ(p.GetPostingSwitch(), v >= 100);
        EXPECT_EQ(p.GetInterpolationType(), v >= 165 ? 4 : v >= 162 ? 2 : v >= 156 ? 1 : 0);
        EXPECT_EQ(p.GetAlignToolPath(), v >= 181);
        EXPECT_EQ(p.GetInterpolationCount(), v >= 220 ? 200 : 0);
        EXPECT_EQ(p.GetRetractToMachineLimits(), v >= 220);
        EXPECT_EQ(p.GetToolPathTolerance(), v >= 342 ? 1e-8 : 1e-10);
        EXPECT_EQ(p.Get4axSwitch(), v >= 342);
        // The other way round from the switches above: a set from before 361 has the fallback on,
        // and the stored 0 turns it off from 361 on.
        EXPECT_EQ(p.Get3axFallback(), v < 361);
    }
}

TEST(BinaryPostTypes, OldInterpolationBytesGiveTheOldTypes)
{
    struct Case
    {
        uint32_t version;
        std::string bytes;
        int32_t type;
    };
    // At version 160 there is one flag: 0 gives type 0 and a nonzero byte, here 7, gives type 1.
    // At version 163 there are two flags: with either one set the type is 2, with none it is 0.
    const Case cases[] = {{160, Byte(0), 0},
                          {160, Byte(7), 1},
                          {163, Byte(0) + Byte(1), 2},
                          {163, Byte(1) + Byte(0), 2},
                          {163, Byte(0) + Byte(0), 0}};
    for (const Case& c : cases)
    {
        // The fields of version 100, with the interpolation bytes of the case behind them. Those
        // can stand last because the next field in the record begins at version 181, above both
        // versions used here.
        std::string bytes = Int(1) + Byte(1) + Byte(0) + Dbl(120) + Dbl(3) + Dbl(2.5) + Byte(1) +
                            Dbl(100) + Dbl(0.01) + Byte(0) + Dbl(0.0001) + Byte(0) + Byte(0) +
                            Dbl(0) + Byte(1) + c.bytes;
        misc::qvAutoPointer<post::qvLTXParam> read;
        Read(bytes, false, c.version, [&](post::qvBIPostTypes& r) { r.ReadParameters(read); });
        ASSERT_FALSE(read.IsNull());
        EXPECT_EQ(read->GetInterpolationType(), c.type) << c.version;
    }
}

TEST(BinaryPostTypes, UnitsOfStreamsBefore25AreOneByte)
{
    for (const uint8_t code : {1, 2, 0})
    {
        // Code 1 is metric; 2 and also 0 have to be read as inch. The record stops after the
        // limits flag, since the fields that follow it begin at version 55.
        const std::string bytes = Byte(code) + Byte(1) + Byte(0) + Dbl(120) + Dbl(3) + Dbl(2.5) +
                                  Byte(1) + Dbl(100) + Dbl(0.01) + Byte(0);
        misc::qvAutoPointer<post::qvLTXParam> read;
        Read(bytes, false, 24, [&](post::qvBIPostTypes& r) { r.ReadParameters(read); });
        ASSERT_FALSE(read.IsNull());
        EXPECT_EQ(read->GetUnits(), code == 1 ? qvUnitsFactory::METRIC : qvUnitsFactory::INCH);
    }
}

TEST(BinaryPostTypes, RefusedParameterValuesLeaveTheCallersSetAsItWas)
{
    // Pole angle tolerance at bytes 39..46, tool path tolerance at 71..78.
    struct Case
    {
        size_t offset;
        double value;
        uint32_t code;
    };
    // Before the pole angle tolerance stand 4 bytes of units, 2 flags, 3 numbers, 1 flag and the
    // retract distance: 4 + 2 + 24 + 1 + 8 = 39. Up to the tool path tolerance come that number,
    // the limits byte, the limit tolerance, two mode bytes, the selection value, three single
    // bytes and two more: 39 + 8 + 1 + 8 + 2 + 8 + 3 + 2 = 71.
    const Case cases[] = {{39, 20.0, 5009}, {39, 0.0, 5009}, {71, 1e-5, 5078}};
    for (const Case& c : cases)
    {
        std::string bytes = Write(false, [](post::qvBOPostTypes& w) { w << Parameters(); });
        // Eight bytes take the place of eight, so the fields behind keep their offsets and the new
        // value is the one thing that differs from an acceptable record.
        bytes.replace(c.offset, 8, Dbl(c.value));
        const post::qvLTXParam before(qvUnitsFactory::METRIC);
        misc::qvAutoPointer<post::qvLTXParam> held(new post::qvLTXParam(before));
        // The address is compared as well as the contents, so a reader that put a new set into
        // held before checking the values would be noticed even if that set were equal.
        post::qvLTXParam* const kept = &*held;
        ExpectCode<post::qvPostException>(
            [&] { Read(bytes, false, kCurrent, [&](auto& r) { r.ReadParameters(held); }); },
            c.code);
        EXPECT_EQ(&*held, kept);
        EXPECT_TRUE(*held == before);
    }
}

// The count has a single byte in the record, so it can hold 0 to 255. Units and other fields come
// before the count, which means the writer has to test it before it writes anything; a check made
// when the count's turn came would leave part of a record in the output.
TEST(BinaryPostTypes, InterpolationCountsBeyondAByteAreRefusedBeforeTheRecord)
{
    for (const int32_t count : {256, -1, 100000})
    {
        post::qvLTXParam p(qvUnitsFactory::METRIC);
        p.SetInterpolationCount(count);
        qvtest::MemoryOutput out;
        post::qvBOPostTypes writer(out, false);
        try
        {
            writer << p;
            ADD_FAILURE() << "no error for " << count;
        }
        catch (const misc::qvRangeException<double>& e)
        {
            EXPECT_EQ(e.GetMinimum(), 0.0);
            EXPECT_EQ(e.GetMaximum(), 255.0);
            EXPECT_EQ(e.GetValue(), count);
        }
        EXPECT_TRUE(out.Bytes().empty());
    }
}

// A compact count has 16 bits and ends at 65535. 65536 would be stored as 0, and a reader would
// then take the bytes of the moves for the next record. The refusal has to come before the first
// byte.
TEST(BinaryPostTypes, CompactCountsBeyondSixteenBitsAreRefused)
{
    auto list = NewList<post::qvPosted3axMove>();
    for (int i = 0; i < 65536; ++i)
        list->Append(true);
    qvtest::MemoryOutput out;
    post::qvBOPostTypes writer(out, true);
    try
    {
        writer << list;
        ADD_FAILURE() << "no error";
    }
    catch (const misc::qvRangeException<double>& e)
    {
        EXPECT_EQ(e.GetMaximum(), 65535.0);
        EXPECT_EQ(e.GetValue(), 65536.0);
    }
    EXPECT_TRUE(out.Bytes().empty());
}

// A version-100 machine definition: units, configuration, spindle, two
// directions, two points, four limits and the translation limits.
std::string MachDef100(P spindle, P first, P second)
{
    // Fits versions 25 to 108: before 25 there are no units, and from 109 on a kind number follows
    // them. The record has 8 + 5 * 24 + 4 * 8 + 2 * 24 = 208 bytes. The last of the four angle
    // limits is the second maximum, 40.
    return Int(1) + Int(2) + Pt(spindle.x, spindle.y, spindle.z) + Pt(first.x, first.y, first.z) +
           Pt(second.x, second.y, second.z) + Pt(1, 2, 3) + Pt(4, 5, 6) + Dbl(-10) + Dbl(-20) +
           Dbl(30) + Dbl(40) + Pt(-7, -8, -9) + Pt(7, 8, 9);
}

// The stream has neither a kind number nor axis directions nor transforms. The reader has to take
// it for a 5-axis definition, fill in the identity axes and leave both transforms empty.
TEST(BinaryPostTypes, Version100MachineDefinitionIsFiveAxisMetricWithIdentityAxes)
{
    misc::qvAutoPointer<post::qvMachDef> read;
    Read(MachDef100(P(0, 0, 1), P(0, 0, -1), P(0, -1, 0)), false, 100,
         [&](post::qvBIPostTypes& r) { r.ReadMachDef(read); });
    ASSERT_FALSE(read.IsNull());
    const auto& def = dynamic_cast<const post::qv5axMachDef&>(*read);
    EXPECT_EQ(def.GetUnits(), qvUnitsFactory::METRIC);
    EXPECT_EQ(def.GetConfiguration(), 2);
    EXPECT_EQ(def.GetSecondRotaryPoint().z, 6.0);
    EXPECT_EQ(def.GetSecondMaxAngle(), 40.0);
    EXPECT_EQ(def.GetMaximum().y, 8.0);
    EXPECT_TRUE(def.AreAxesIdentity());
    EXPECT_TRUE(def.GetHolderTransform().IsNull());
    EXPECT_TRUE(def.GetWorkpieceTransform().IsNull());
}

// A 5-axis (kind 2) or 6-axis (kind 3) definition as the version wrote it:
// inch, translation limits (-7, -8, -9) to (7, 8, 9), x and y axes swapped,
// a tool holder transform and no workpiece transform.
std::string OldMachDef(uint32_t version, int32_t kind)
{
    // Before 25 no units are stored and the reader has to assume metric, although the newer
    // streams made here say inch. The kind number is written from 109 on, so ask for kind 3 from
    // that version on; an older stream can be read as 5-axis only.
    std::string b = version >= 25 ? Int(2) : "";
    if (version >= 109)
        b += Int(kind);
    if (kind == 2)
        b += Int(3) + Pt(0, 0, 1) + Pt(0, 0, 1) + Pt(1, 0, 0) + Pt(1, 2, 3) + Pt(4, 5, 6) +
             Dbl(-10) + Dbl(-20) + Dbl(30) + Dbl(40);
    else
    {
        // Up to version 243 a 6-axis definition has one more integer ahead of the spindle. The
        // test does not look at its value, but the reader has to use it up; otherwise the spindle
        // and what follows would be read four bytes off.
        if (version < 244)
            b += Int(99);
        b += Pt(0, 0, 1) + Pt(0, 0, -1) + Pt(0, -1, 0) + Pt(-1, 0, 0) + Pt(1, 2, 3) + Pt(4, 5, 6) +
             Pt(7, 8, 9) + Dbl(-10) + Dbl(-20) + Dbl(30) + Dbl(40) + Dbl(45);
        if (version >= 226)
            b += Int(1) + Int(0) + Int(1);
    }
    if (version >= 16)
        b += Pt(-7, -8, -9) + Pt(7, 8, 9);
    if (version >= 205)
        b += Pt(0, 1, 0) + Pt(1, 0, 0) + Pt(0, 0, 1);
    // The holder transform comes first, here a shift by 25 along z, then the tag of the empty
    // workpiece transform.
    if (version >= 282)
    {
        b += Str("VALIDE");
        const double rows[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 25, 0, 0, 0, 1};
        for (const double value : rows)
            b += Dbl(value);
        b += Str("QV_NULL");
    }
    return b;
}

TEST(BinaryPostTypes, MachineDefinitionFieldsAppearAtTheirVersions)
{
    struct Case
    {
        uint32_t version;
        int32_t kind;
    };
    const Case cases[] = {{3, 2},   {15, 2},  {16, 2},  {24, 2},  {25, 2},  {108, 2},
                          {109, 2}, {204, 2}, {205, 2}, {281, 2}, {282, 2}, {380, 2},
                          {109, 3}, {225, 3}, {226, 3}, {243, 3}, {244, 3}, {380, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " kind " << c.kind);
        const uint32_t v = c.version;
        misc::qvAutoPointer<post::qvMachDef> read;
        Read(OldMachDef(v, c.kind), false, v, [&](post::qvBIPostTypes& r) { r.ReadMachDef(read); });
        ASSERT_FALSE(read.IsNull());
        EXPECT_EQ(read->GetNumberOfAxes(), c.kind);
        EXPECT_EQ(read->GetUnits(), v >= 25 ? qvUnitsFactory::INCH : qvUnitsFactory::METRIC);
        // Without stored translation limits, before version 16, the definition gets -100000 to
        // 100000 along the axes.
        EXPECT_EQ(read->GetMinimum().y, v >= 16 ? -8.0 : -100000.0);
        EXPECT_EQ(read->GetMaximum().z, v >= 16 ? 9.0 : 100000.0);
        // The stored x and y axes are swapped, so an identity can come from nothing but the values
        // filled in before version 205.
        EXPECT_EQ(read->AreAxesIdentity(), v < 205);
        EXPECT_EQ(read->GetHolderTransform().IsNull(), v < 282);
        EXPECT_TRUE(read->GetWorkpieceTransform().IsNull());
        if (c.kind == 2)
        {
            const auto& def = dynamic_cast<const post::qv5axMachDef&>(*read);
            EXPECT_EQ(def.GetConfiguration(), 3);
            EXPECT_EQ(def.GetSecondRotaryPoint().y, 5.0);
            EXPECT_EQ(def.GetSecondMaxAngle(), 40.0);
        }
        else
        {
            const auto& def = dynamic_cast<const post::qv6axMachDef&>(*read);
            EXPECT_EQ(def.GetThirdRotaryPoint().z, 9.0);
            EXPECT_EQ(def.GetThirdAngle(), 45.0);
            EXPECT_EQ(def.GetFirstSide(), v >= 226 ? 1 : 0);
            EXPECT_EQ(def.GetSecondSide(), 0);
            EXPECT_EQ(def.GetThirdSide(), v >= 226 ? 1 : 0);
        }
    }
}

TEST(BinaryPostTypes, DynamicsControlBuilderAndPathMatrixAppearAtTheirVersions)
{
    post::qvMachDynamics dynamics;
    Read(Int(2) + Dbl(1) + Dbl(2) + Dbl(3), false, 262,
         [&](post::qvBIPostTypes& r) { r.ReadMachDynamics(dynamics); });
    EXPECT_TRUE(dynamics == post::qvMachDynamics(qvUnitsFactory::INCH, 1, 2, 3));
    // The stream is empty because version 261 has no dynamics yet. The values from the read above
    // must give way to the defaults; a reader that returned without touching its target would
    // leave 1, 2, 3 in place.
    Read("", false, 261, [&](post::qvBIPostTypes& r) { r.ReadMachDynamics(dynamics); });
    EXPECT_TRUE(dynamics == post::qvMachDynamics());

    post::qv5axControlDef control;
    Read(Int(1) + Int(2), false, 50, [&](post::qvBIPostTypes& r) { r.ReadControlDef(control); });
    EXPECT_EQ(control.GetFirstAngleLimit(), post::qv5axControlDef::LIMIT_0_360);
    EXPECT_EQ(control.GetSecondAngleLimit(), post::qv5axControlDef::LIMIT_180_180);

    post::qvMachDefBuilder builder;
    // Behind the definition come the number of axis names, 0 here, and then the factory as an
    // integer. The value 0 has to be read as FULL_AUTOMATIC.
    Read(OldMachDef(144, 2) + Int(0) + Int(0), false, 144,
         [&](post::qvBIPostTypes& r) { r.ReadMachDefBuilder(builder); });
    EXPECT_EQ(builder.GetFactory(), post::qvMachDefBuilder::FULL_AUTOMATIC);
    EXPECT_TRUE(builder.GetAxisNames().empty());

    std::string matrix = Str("VALIDE");
    // Indices 0, 5, 10 and 15 are the diagonal of the 4 by 4 matrix, so this is the identity.
    for (int i = 0; i < 16; ++i)
        matrix += Dbl(i % 5 == 0 ? 1.0 : 0.0);
    post::qvPostedTP before181;
    // Count 0 and the kind number 2. The matrix joins the path at version 181, so the stream of
    // version 180 ends here, and Read would report the bytes of a matrix as left over.
    Read(Int(0) + Int(2), false, 180, [&](post::qvBIPostTypes& r) { r >> before181; });
    EXPECT_FALSE(before181.HasAlignMatrix());
    post::qvPostedTP since181;
    Read(Int(0) + Int(2) + matrix, false, 181, [&](post::qvBIPostTypes& r) { r >> since181; });
    EXPECT_TRUE(since181.HasAlignMatrix());
}

// The reader repairs a spindle parallel to the second rotary direction in one of two ways, told
// apart by the code of the note. Code 5 means that swapping the two directions was enough; code 6
// means that the first direction is parallel too, so a new second direction had to be made.
TEST(BinaryPostTypes, SpindleAlongTheSecondAxisIsRepairedAndNoted)
{
    // Spindle and second direction (0, 0, 1), first (1, 0, 0): swapped.
    {
        cadcam::LostDataList notes;
        misc::qvAutoPointer<post::qvMachDef> read;
        Read(
            MachDef100(P(0, 0, 1), P(1, 0, 0), P(0, 0, 1)), false, 100,
            [&](post::qvBIPostTypes& r) { r.ReadMachDef(read); }, &notes);
        const auto& def = dynamic_cast<const post::qv5axMachDef&>(*read);
        EXPECT_TRUE(post::AreNearlyEqual(def.GetFirstRotaryDirection(), P(0, 0, 1)));
        EXPECT_TRUE(post::AreNearlyEqual(def.GetSecondRotaryDirection(), P(1, 0, 0)));
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].m_code, 5);
        EXPECT_EQ(notes[0].m_text, "BinLostData");
    }
    // All three along z: the second axis is turned off the spindle.
    {
        cadcam::LostDataList notes;
        misc::qvAutoPointer<post::qvMachDef> read;
        // Validation is switched off so that the three parallel directions reach the stream as
        // they are. Their lengths 1, 2 and 3 differ, which shows afterwards which vector came from
        // where.
        const std::string bytes = Write(false, [&](post::qvBOPostTypes& w)
                                        { w << Def5(false, P(0, 0, 1), P(0, 0, 2), P(0, 0, 3)); });
        Read(
            bytes, false, kCurrent, [&](post::qvBIPostTypes& r) { r.ReadMachDef(read); }, &notes);
        const auto& def = dynamic_cast<const post::qv5axMachDef&>(*read);
        P around(0, 0, 3);
        P u;
        P v;
        // The expected direction is u of the frame built around the stored second direction (0, 0,
        // 3). The test also checks that it is at right angles to the spindle, while the first
        // direction stays (0, 0, 2).
        PerpendicularFrame(around, false, u, v);
        EXPECT_TRUE(post::AreNearlyEqual(def.GetSecondRotaryDirection(), u));
        EXPECT_TRUE(post::AreNearlyEqual(def.GetFirstRotaryDirection(), P(0, 0, 2)));
        EXPECT_NEAR(def.GetSecondRotaryDirection().Dot(P(0, 0, 1)), 0.0, 1e-12);
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].m_code, 6);
        EXPECT_EQ(notes[0].m_text, "BinLostData");
    }
}

TEST(BinaryPostTypes, InvalidMachineDefinitionsAreRefusedWithTheirErrors)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        uint32_t code;
    };
    // The first two streams end after the kind number, so that number has to be refused before
    // anything else is read; otherwise the end of the stream would be reported. The zero spindle
    // uses the 3-axis layout: units, kind 0, spindle, two limits, three axes and two matrix tags.
    // The last case is a complete 5-axis record in which the configuration is out of range.
    const Case cases[] = {
        {"kind 4", Int(1) + Int(4), 5031},
        {"kind -1", Int(1) + Int(-1), 5031},
        {"zero spindle",
         Int(1) + Int(0) + Pt(0, 0, 0) + Pt(-1, -1, -1) + Pt(1, 1, 1) + Pt(1, 0, 0) + Pt(0, 1, 0) +
             Pt(0, 0, 1) + Str("QV_NULL") + Str("QV_NULL"),
         5024},
        {"configuration 4",
         Int(1) + Int(2) + Int(4) + Pt(0, 0, 1) + Pt(0, 0, 1) + Pt(1, 0, 0) + Pt(0, 0, 0) +
             Pt(0, 0, 0) + Dbl(0) + Dbl(0) + Dbl(0) + Dbl(0) + Pt(-1, -1, -1) + Pt(1, 1, 1) +
             Pt(1, 0, 0) + Pt(0, 1, 0) + Pt(0, 0, 1) + Str("QV_NULL") + Str("QV_NULL"),
         5031},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        misc::qvAutoPointer<post::qvMachDef> read;
        cadcam::LostDataList notes;
        ExpectCode<post::qvPostException>(
            [&]
            {
                qvtest::MemoryInput in(c.bytes);
                post::qvBIPostTypes reader(in, kCurrent, false, notes, false, false);
                reader.ReadMachDef(read);
            },
            c.code);
        // A definition that fails its checks must not reach the caller.
        EXPECT_TRUE(read.IsNull());
    }
}

TEST(BinaryPostTypes, OutOfRangeMoveValuesAreCadcamErrors)
{
    // In the sample move: the singularity at byte 88, the type at byte 102.
    struct Case
    {
        size_t offset;
        int32_t value;
        uint32_t code;
    };
    // The type is tried just above the accepted 6 and below 0, the singularity just above the
    // accepted 2 and at -2. The two fields have different codes, so a value read from the wrong
    // offset would not pass.
    const Case cases[] = {{102, 7, 2708}, {102, -1, 2708}, {88, 3, 2637}, {88, -2, 2637}};
    const std::string sample = Write(false, [](post::qvBOPostTypes& w) { w << SampleMove(); });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        std::string bytes = sample;
        // Four bytes replace four, so the other fields stay where they are and the error can come
        // from this value alone.
        bytes.replace(c.offset, 4, Int(c.value));
        ExpectCode<qvcadcamException>(
            [&]
            {
                post::qvPosted5axMove move;
                Read(bytes, false, kCurrent, [&](post::qvBIPostTypes& r) { r >> move; });
            },
            c.code);
    }
    ExpectCode<qvcadcamException>(
        [&]
        {
            post::qvPosted6axMove move;
            std::string bytes = Write(false, [](auto& w) { w << Move6(Shape::FULL); });
            // Three points take 72 bytes and three angles 24, which puts the singularity of a
            // 6-axis move at byte 96, eight bytes further than in a 5-axis move.
            bytes.replace(72 + 24, 4, Int(3));
            Read(bytes, false, kCurrent, [&](post::qvBIPostTypes& r) { r >> move; });
        },
        2637);
}

TEST(BinaryPostTypes, ListsCheckTheirTargetAndTag)
{
    // One stream serves two refusals. Its kind number does not fit a 5-axis list, which gives
    // 2027; the second target has the right list type but points to no list, which is a different
    // error class with code 5047.
    const std::string fourAxis = Write(false,
                                       [](post::qvBOPostTypes& w)
                                       {
                                           auto list = NewList<post::qvPosted4axMove>();
                                           list->Append(Move4(Shape::FULL));
                                           w << list;
                                       });
    ExpectCode<qvcadcamException>(
        [&]
        {
            auto list = NewList<post::qvPosted5axMove>();
            Read(fourAxis, false, kCurrent, [&](post::qvBIPostTypes& r) { r >> list; });
        },
        2027);
    ExpectCode<post::qvPostException>(
        [&]
        {
            post::qvPosted4axListPointer none;
            Read(fourAxis, false, kCurrent, [&](post::qvBIPostTypes& r) { r >> none; });
        },
        5047);
    // A posted tool path whose tag names no machine kind.
    ExpectCode<qvcadcamException>(
        [&]
        {
            post::qvPostedTP path;
            // The stream announces one move but ends after the kind number 4, so the number has to
            // be refused before the reader tries to read a move.
            Read(Int(1) + Int(4), false, kCurrent, [&](post::qvBIPostTypes& r) { r >> path; });
        },
        2027);
}

TEST(BinaryPostTypes, Version118HoldsOnlyFiveAxisMovesWithoutTags)
{
    // The same bytes serve a list and a path. Neither has a kind number at this version, so the
    // first move follows the count directly, and the reader has to make 5-axis moves of them
    // without being told.
    const std::string move = OldMove(118, true);
    // A list: count, no tag, moves.
    auto list = NewList<post::qvPosted5axMove>();
    Read(Int(2) + move + move, false, 118, [&](post::qvBIPostTypes& r) { r >> list; });
    EXPECT_EQ(list->GetCount(), 2u);
    // A path: count, no tag, 5-axis moves, no matrix.
    post::qvPostedTP path;
    Read(Int(1) + move, false, 118, [&](post::qvBIPostTypes& r) { r >> path; });
    ASSERT_EQ(path.Size(), 1u);
    int kind = -1;
    post::qvPostedVisitorMoveType type(kind);
    (*path.Begin())->Accept(type);
    EXPECT_EQ(kind, 2);
    EXPECT_FALSE(path.HasAlignMatrix());
    // Nothing but the 5-axis list can be read from it.
    cadcam::LostDataList notes;
    // These bytes are a proper list of one 5-axis move, so the three refusals below come from the
    // type of the target list and not from the contents.
    qvtest::MemoryInput in(Int(1) + move);
    post::qvBIPostTypes reader(in, 118, false, notes, false, false);
    auto three = NewList<post::qvPosted3axMove>();
    auto four = NewList<post::qvPosted4axMove>();
    auto six = NewList<post::qvPosted6axMove>();
    ExpectCode<qvcadcamException>([&] { reader >> three; }, 2027);
    ExpectCode<qvcadcamException>([&] { reader >> four; }, 2027);
    ExpectCode<qvcadcamException>([&] { reader >> six; }, 2027);
    EXPECT_EQ(three->GetCount(), 0u);
}

TEST(BinaryPostTypes, StreamVersionsOutside3To380AreRefused)
{
    for (const uint32_t version : {0u, 2u, 381u, 100000u})
    {
        cadcam::LostDataList notes;
        qvtest::MemoryInput in("");
        // The version is checked in the constructor: the stream is empty and no read is called.
        ExpectCode<qvcadcamException>(
            [&] { post::qvBIPostTypes reader(in, version, false, notes, false, false); }, 2027);
    }
    for (const uint32_t version : {3u, 380u})
    {
        cadcam::LostDataList notes;
        qvtest::MemoryInput in("");
        post::qvBIPostTypes reader(in, version, false, notes, false, false);
        // This is the limit of the reader and not the version of the stream, so a reader for
        // version 3 reports 380 as well.
        EXPECT_EQ(reader.GetMaxVersion(), 380u);
    }
}

TEST(BinaryPostTypes, OlderDynamicsControlAndBuilderFieldsTakeTheirFixedValues)
{
    // Both objects start with values that differ from the expected ones, so a read that leaves its
    // target untouched is noticed. The stream is empty because version 49 has neither record.
    post::qvMachDynamics dynamics(qvUnitsFactory::INCH, 1, 2, 3);
    post::qv5axControlDef control;
    control.SetFirstAngleLimit(post::qv5axControlDef::LIMIT_0_360);
    Read("", false, 49,
         [&](post::qvBIPostTypes& r)
         {
             r.ReadMachDynamics(dynamics);
             r.ReadControlDef(control);
         });
    EXPECT_TRUE(dynamics == post::qvMachDynamics());
    EXPECT_EQ(control.GetFirstAngleLimit(), post::qv5axControlDef::NO_LIMIT);

    // A builder of version 143: the definition, the names, no factory.
    post::qvMachDefBuilder builder;
    // Read at version 100, for which MachDef100 has the layout. The names are a count followed by
    // the strings. The factory is not in the stream and has to become MANUAL.
    Read(MachDef100(P(0, 0, 1), P(0, 0, -1), P(0, -1, 0)) + Int(2) + Str("A") + Str("C"), false,
         100, [&](post::qvBIPostTypes& r) { r.ReadMachDefBuilder(builder); });
    EXPECT_EQ(builder.GetFactory(), post::qvMachDefBuilder::MANUAL);
    EXPECT_EQ(builder.GetAxisNames(), (std::vector<std::string>{"A", "C"}));
    EXPECT_FALSE(builder.GetMachDef().IsNull());
}

TEST(BinaryPostTypes, WritersRefuseEmptyPointersAndPlainMoves)
{
    qvtest::MemoryOutput out;
    post::qvBOPostTypes writer(out, false);
    ExpectNullAccess([&] { writer << post::qvPosted5axListPointer(); });
    ExpectNullAccess([&] { writer << post::qvMachDefBuilder(); });
    post::qvPostedTP path;
    // A good move stands ahead of the empty pointer. A writer that checked the moves one at a time
    // would have written the first one by the time it met the second, and the output would not be
    // empty below; the whole path has to be checked first.
    path.PushBack(post::qvPostedTP::MovePointer(new post::qvPosted5axMove));
    path.PushBack(post::qvPostedTP::MovePointer());
    ExpectNullAccess([&] { writer << path; });
    EXPECT_TRUE(out.Bytes().empty());

    // PlainMove leads both visitors to their overload for the base class. The errors depend on the
    // direction: 2183 when writing and 2503, from another exception class, when reading. The
    // pointer for the result has to stay empty.
    PlainMove plain;
    post::qvPostedVisitorBinOutput output(writer);
    ExpectCode<misc::qvException>([&] { plain.Accept(output); }, 2183);
    cadcam::LostDataList notes;
    qvtest::MemoryInput in("");
    post::qvBIPostTypes reader(in, kCurrent, false, notes, false, false);
    misc::qvAutoPointer<post::qvPostedMove> read;
    post::qvPostedVisitorBinInput input(reader, read);
    ExpectCode<post::qvPostException>([&] { plain.Accept(input); }, 2503);
    EXPECT_TRUE(read.IsNull());
}

// Every record of the system in one stream.
std::string AllRecords(bool compact)
{
    // ReadAll reads these records in the same order, so a record added here needs its counterpart
    // there. The list holds a move with extra data and arc as well as one without a record, which
    // lets the cuts of the truncation test fall inside both forms.
    return Write(compact,
                 [&](post::qvBOPostTypes& w)
                 {
                     w << post::qvMachDynamics(qvUnitsFactory::INCH, 200, 400, 7.5);
                     w << post::qv5axControlDef();
                     w << Parameters();
                     post::qvMachDefBuilder builder;
                     builder.SetMachDef(
                         misc::qvAutoPointer<post::qvMachDef>(new post::qv6axMachDef(Def6())));
                     builder.SetAxisNames({"X", "A"});
                     w << builder;
                     auto list = NewList<post::qvPosted5axMove>();
                     list->Append(Move5(Shape::FULL));
                     list->Append(Move5(Shape::NO_RECORD));
                     w << list;
                     post::qvPostedTP path;
                     path.PushBack(post::qvPostedTP::MovePointer(
                         new post::qvPosted4axMove(Move4(Shape::FULL))));
                     path.SetAlignMatrix(Translation(1, 2, 3));
                     w << path;
                 });
}

void ReadAll(post::qvBIPostTypes& r)
{
    // The targets are local and dropped at the end: the callers look at the errors and at the
    // bytes left over, and values are compared in other tests.
    post::qvMachDynamics dynamics;
    post::qv5axControlDef control;
    misc::qvAutoPointer<post::qvLTXParam> parameters;
    post::qvMachDefBuilder builder;
    auto list = NewList<post::qvPosted5axMove>();
    post::qvPostedTP path;
    r.ReadMachDynamics(dynamics);
    r.ReadControlDef(control);
    r.ReadParameters(parameters);
    r.ReadMachDefBuilder(builder);
    r >> list;
    r >> path;
}

TEST_P(PostTypesInBothModes, EveryTruncationIsAnEndOfStreamError)
{
    const bool compact = GetParam();
    const std::string all = AllRecords(compact);
    // The complete stream has to be readable first. If it were not, an error in the loop would say
    // nothing about the cut.
    Read(all, compact, kCurrent, ReadAll);
    // The cuts fall at each possible place, inside numbers, counts and tag texts too, and the code
    // has to be 2018 wherever they fall. A matrix tag cut to VALI, for example, must be reported
    // as the end of the stream and not as an unknown tag. The full length is left out, since that
    // stream is valid.
    for (size_t length = 0; length < all.size(); ++length)
    {
        SCOPED_TRACE(length);
        cadcam::LostDataList notes;
        qvtest::MemoryInput in(all.substr(0, length));
        post::qvBIPostTypes reader(in, kCurrent, compact, notes, false, false);
        ExpectCode<misc::qvException>([&] { ReadAll(reader); }, 2018);
    }
}

// The fuzz inputs kept in the source tree: the seeds and what once failed.
TEST(BinaryPostTypes, FuzzInputsAreReadOrRefused)
{
    namespace fs = std::filesystem;
    // The build has to define QV_FUZZ_DIR as a string that names the folder holding regressions
    // and corpus.
    const fs::path root(QV_FUZZ_DIR);
    size_t count = 0;
    for (const char* kind : {"regressions", "corpus"})
    {
        const fs::path folder = root / kind / "fuzz_post_types";
        // Either folder may be missing without a failure here; the count after the loops catches
        // the case that nothing was found.
        if (!fs::is_directory(folder))
            continue;
        for (const auto& entry : fs::directory_iterator(folder))
        {
            // Leaves out subfolders and files whose names start with a dot, which are not inputs.
            if (!entry.is_regular_file() || entry.path().filename().string().front() == '.')
                continue;
            SCOPED_TRACE(entry.path().string());
            std::ifstream in(entry.path(), std::ios::binary);
            // The file is opened in binary mode because text mode can change line-end bytes on
            // some platforms. The extra parentheses around the first iterator keep the statement
            // from being parsed as a function declaration.
            const std::string bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
            // The inputs may be damaged on purpose. ReadPostRecords has to deal with refused
            // records itself, so an exception that gets out of it is a failure.
            EXPECT_NO_THROW(qvfuzz::ReadPostRecords(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                    bytes.size()));
            ++count;
        }
    }
    // Without this check a wrong folder would let the test pass without reading a single file.
    EXPECT_GT(count, 0u) << "no inputs under " << root;
}

} // namespace

} // namespace test_binary_post_types
