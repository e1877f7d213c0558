/*
 * Writes job records with qvLTXOutput, reads them back with qvLTXInput and compares settings,
 * tool, tool path and posted moves, both in memory and through files. Sample moves are computed
 * from their index, so the expected list is worked out again after reading instead of being kept.
 * The templates take a creator type, from which they derive the move type and pick the matching
 * cast and angle functions. Records of older versions are put together from bytes, and refused
 * input is made by damaging a good record. Failed writes must leave the target file and its folder
 * unchanged.
 */
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvMemoryPool.h"
#include "foundation/misc/qvMemoryPoolList.h"
#include "foundation/tools/qvBOCadcamTypes.h"
#include "foundation/tools/qvMills.h"
#include "post/kernel/qvLTXJobFile.h"
#include "post/kernel/qvLintrexException.h"
#include "post/kernel/qvPostedTPCreatorCaster.h"
#include "post/kernel/tests/kernel_file_fixtures.h"
#include "testing/qvAddressSpaceCap.h"
#include "testing/qvExpectError.h"
#include "testing/qvMemoryStreams.h"
#include "testing/qvPostToolPaths.h"
#include "testing/qvRunProgram.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <typeinfo>
#include <vector>

namespace test_job_file
{

namespace
{

using namespace kernel_file_bytes;
using measures::qvUnitsFactory;
typedef cadcam::qvTPoint3d<double> PathPoint;

const char* const kMarkerText = "QVGL binary marker not found. Cannot process this file";
const char* const kVersionText =
    "QVGL binary log file version doesn't match logger version. Cannot process this file";
constexpr uint32_t kArena = 262144;

// Each call builds an equal tool, so a test can compare what was read with a new Tool() and need
// not keep the one it wrote.
cadcam::qvEndMill Tool()
{
    return cadcam::qvEndMill(
        10.0, cadcam::qvHolderDefinition<double>(40.0, 30.0, qvUnitsFactory::METRIC), 30.0, 20.0,
        cadcam::qvArborDefinition<double>(8.0, 10.0, qvUnitsFactory::METRIC),
        qvUnitsFactory::METRIC);
}

// Two tools count as equal when they serialise to the same bytes, which avoids a field by field
// comparison. OldJob also embeds this output, so the tool part of its hand-made records follows
// whatever the current writer produces.
std::string ToolBytes(const cadcam::qvTool& tool)
{
    qvtest::MemoryOutput out;
    cadcam::qvBOCadcamTypes writer(out, false);
    writer << tool;
    return out.Bytes();
}

// Tool-path moves at x = 1, 2, 3 (and further ones when asked).
misc::qvAutoPointer<cadcam::qvToolPath> PathAlongX(int count = 3)
{
    std::vector<cadcam::qvMovePointer> moves;
    // Counting starts at 1 so that move i lies at x = i with the value 100 * i; RoundTrip relies
    // on that relation. The orientation (0, 0.6, 0.8) has length 1.
    for (int i = 1; i <= count; ++i)
        moves.push_back(qvtest::Move5ax(PathPoint(i, 0, 0), PathPoint(0, 0.6, 0.8), 100.0 * i));
    return qvtest::PostToolPathBuilder().Pass().Slice().Contour().Lines(moves).Get();
}

// Overloads chosen by move type let ExpectSameMove compare angles with a single expression for 3
// to 6 axes; for 3 axes the list is empty.
std::vector<double> Angles(const post::qvPosted3axMove&)
{
    return {};
}
std::vector<double> Angles(const post::qvPosted4axMove& move)
{
    return {move.GetAngle()};
}
std::vector<double> Angles(const post::qvPosted5axMove& move)
{
    return {move.GetAngle(0), move.GetAngle(1)};
}
std::vector<double> Angles(const post::qvPosted6axMove& move)
{
    return {move.GetAngle(0), move.GetAngle(1), move.GetAngle(2)};
}
void SetAngles(post::qvPosted3axMove&, double) {}
void SetAngles(post::qvPosted4axMove& move, double base)
{
    move.SetAngle(base);
}
void SetAngles(post::qvPosted5axMove& move, double base)
{
    move.SetAngle(base, 0);
    move.SetAngle(-base / 2, 1);
}
// Each angle gets its own value so that swapped indices show: a base of 15 gives 15, -7.5 and
// 3.75. These are exact in binary, as the equality checks need.
void SetAngles(post::qvPosted6axMove& move, double base)
{
    move.SetAngle(base, 0);
    move.SetAngle(-base / 2, 1);
    move.SetAngle(base / 4, 2);
}

// Every field its own value; move i comes from tool-path move i - 1, the
// second one is inserted.
template <class Move> Move SampleMove(int i)
{
    // For i = 2 this gives machine position (20, -2, 0.5), part position (2, 0, 0), feed 252,
    // rapid on, time 0.25, source 1, inserted set, and a base angle of 30.
    Move move;
    move.SetMachinePosition(PathPoint(10.0 * i, -1.0 * i, 0.5));
    move.SetPartPosition(PathPoint(i, 0, 0));
    move.SetToolOrientation(PathPoint(0, 0.6, 0.8));
    move.SetFeedRate(250.0 + i);
    move.SetRapid(i % 2 == 0);
    move.SetTime(0.125 * i);
    move.SetType(i == 2 ? static_cast<post::qvPostedMove::Types>(1) : post::qvPostedMove::CONTOUR);
    move.SetInputMoveIndex(i - 1);
    move.SetInputInserted(i == 2);
    SetAngles(move, 15.0 * i);
    return move;
}

// Uses exact equality even for doubles: the record keeps them in binary, so a round trip has no
// rounding to allow for.
template <class Move> void ExpectSameMove(const Move& actual, const Move& expected)
{
    EXPECT_EQ(actual.GetMachinePosition().x, expected.GetMachinePosition().x);
    EXPECT_EQ(actual.GetMachinePosition().y, expected.GetMachinePosition().y);
    EXPECT_EQ(actual.GetPartPosition().x, expected.GetPartPosition().x);
    EXPECT_EQ(actual.GetToolOrientation().y, expected.GetToolOrientation().y);
    EXPECT_EQ(actual.GetFeedRate(), expected.GetFeedRate());
    EXPECT_EQ(actual.IsRapid(), expected.IsRapid());
    EXPECT_EQ(actual.GetTime(), expected.GetTime());
    EXPECT_EQ(actual.GetType(), expected.GetType());
    EXPECT_EQ(actual.GetInputMoveIndex(), expected.GetInputMoveIndex());
    EXPECT_EQ(actual.IsInputInserted(), expected.IsInputInserted());
    EXPECT_EQ(Angles(actual), Angles(expected));
}

// Nodes come from a pool created for the node size of this very list type. The list is handed the
// pool because the local pointer to it ends with this function, while the list goes on to the
// creator.
template <class Move> misc::qvAutoPointer<misc::qvMemoryPoolList<Move>> SampleList(int count)
{
    misc::qvAutoPointer<misc::qvMemoryPool> pool(
        new misc::qvMemoryPool(misc::qvMemoryPoolList<Move>::GetNodeSize(), kArena));
    misc::qvAutoPointer<misc::qvMemoryPoolList<Move>> list(new misc::qvMemoryPoolList<Move>(pool));
    for (int i = 1; i <= count; ++i)
        list->Append(SampleMove<Move>(i));
    return list;
}

// The second argument is read by no overload; its type alone selects the cast for the wanted
// number of axes.
misc::qvAutoPointer<qvPosted3axTPCreator> Cast(const CreatorPointer& c, const qvPosted3axTPCreator*)
{
    return qvPostedTPCreatorCaster::SafeCast3ax(c);
}
misc::qvAutoPointer<qvPosted4axTPCreator> Cast(const CreatorPointer& c, const qvPosted4axTPCreator*)
{
    return qvPostedTPCreatorCaster::SafeCast4ax(c);
}
misc::qvAutoPointer<qvPosted5axTPCreator> Cast(const CreatorPointer& c, const qvPosted5axTPCreator*)
{
    return qvPostedTPCreatorCaster::SafeCast5ax(c);
}
misc::qvAutoPointer<qvPosted6axTPCreator> Cast(const CreatorPointer& c, const qvPosted6axTPCreator*)
{
    return qvPostedTPCreatorCaster::SafeCast6ax(c);
}

// A null pointer of the wanted type is enough to select the Cast overload, and it is never
// dereferenced.
template <class Creator> misc::qvAutoPointer<Creator> As(const CreatorPointer& creator)
{
    return Cast(creator, static_cast<const Creator*>(nullptr));
}

// The move type is taken from what the list's iterator yields, with reference and const removed;
// declval is fine there because decltype evaluates nothing. The definition must have the number of
// axes that Creator stands for, since SampleCreator is not told the type and As casts its result.
// With a count of 0 no list is set at all.
template <class Creator>
CreatorPointer CreatorWithMoves(const Definition& definition, const MatrixPointer& matrix,
                                int count)
{
    typedef
        typename std::decay<decltype(*std::declval<typename Creator::PostedList&>().begin())>::type
            Move;
    const CreatorPointer creator = SampleCreator(definition, matrix);
    if (count > 0)
        As<Creator>(creator)->SetPostedList(SampleList<Move>(count));
    return creator;
}

// The stream form writes the plain record, without the packing that the form by file name applies
// for a creator.
std::string WriteJob(const CreatorPointer& creator, const cadcam::qvToolPath& path)
{
    qvtest::MemoryOutput out;
    qvLTXOutput(out, creator, path, Tool());
    return out.Bytes();
}

// The count is asserted first, so a short or long list stops here before moves are compared. An
// assertion ends only this function, and the caller carries on.
template <class Creator> void ExpectSamePostedMoves(const CreatorPointer& read, int count)
{
    typedef
        typename std::decay<decltype(*std::declval<typename Creator::PostedList&>().begin())>::type
            Move;
    const auto list = As<Creator>(read)->GetPostedList();
    ASSERT_FALSE(list.IsNull());
    ASSERT_EQ(list->GetCount(), uint32_t(count));
    int i = 1;
    for (const Move& move : *list)
        ExpectSameMove(move, SampleMove<Move>(i++));
}

template <class Creator>
void RoundTrip(const char* name, const Definition& definition, const MatrixPointer& matrix)
{
    SCOPED_TRACE(name);
    const CreatorPointer written = CreatorWithMoves<Creator>(definition, matrix, 3);
    const misc::qvAutoPointer<cadcam::qvToolPath> path = PathAlongX();
    const std::string bytes = WriteJob(written, *path);
    // Four marker bytes, then the version in little-endian order: 7C 01 is 380, one below the 381
    // that RefusedJobRecords expects to be refused. The length is passed because the zero bytes
    // would otherwise end the string.
    EXPECT_EQ(bytes.substr(0, 10), std::string("LTX \x7C\x01\x00\x00\x00\x00", 10));

    qvtest::MemoryInput in(bytes);
    qvLTXInput input(in);
    // Nothing may be left over: unread bytes would mean that reader and writer disagree about the
    // layout.
    EXPECT_EQ(in.Left(), 0u);
    const CreatorPointer read = input.GetPostedTPCreator();
    ASSERT_FALSE(read.IsNull());
    ExpectSameSettings(*read, *written);
    ExpectSamePostedMoves<Creator>(read, 3);
    EXPECT_TRUE(input.GetLostData().empty());

    EXPECT_EQ(ToolBytes(input.GetTool()), ToolBytes(Tool()));
    EXPECT_EQ(typeid(input.GetTool()), typeid(cadcam::qvEndMill));
    EXPECT_EQ(input.GetToolPath().GetMoveCount(), 3u);
    double x = 1.0;
    for (const cadcam::qvMovePointer& move : input.GetToolPath())
    {
        EXPECT_EQ(move->GetPosition().x, x);
        EXPECT_EQ(move->GetValue2(), 100.0 * x);
        x += 1.0;
    }

    EXPECT_EQ(input.GetToolLengthCompensation(), 42.0);
    EXPECT_EQ(input.GetPartOrigin().y, 2.25);
    EXPECT_TRUE(input.GetLTXParam() == written->GetPar());
    EXPECT_EQ(input.GetMachDynamics().GetRapidRate(), 480.0);
    EXPECT_EQ(input.GetControlDef().GetFirstAngleLimit(), post::qv5axControlDef::LIMIT_0_360);
    EXPECT_TRUE(machine_definition_checks::SameDefinition(*input.GetMachDef(), *definition));
    ExpectSameMatrix(input.GetToolpathAlignMetrix(), matrix);

    // The posted tool path is filled anew on each call.
    EXPECT_EQ(input.GetPosted5axTP().Size(), 3u);
    // A second call that appended to the first result would give 6.
    EXPECT_EQ(input.GetPosted5axTP().Size(), 3u);
}

} // namespace

TEST(JobFile, EveryKindRoundTrips)
{
    RoundTrip<qvPosted3axTPCreator>("3 axes", ThreeAxes(), SampleMatrix(1, 2, 3));
    RoundTrip<qvPosted3axTPCreator>("3 axes without matrix", ThreeAxes(), MatrixPointer());
    RoundTrip<qvPosted4axTPCreator>("4 axes", FourAxes(), SampleMatrix(-1, 0, 5));
    RoundTrip<qvPosted5axTPCreator>("5 axes", FiveAxes(), SampleMatrix(0, 0, 9));
    RoundTrip<qvPosted6axTPCreator>("6 axes", SixAxes(), MatrixPointer());
}

TEST(JobFile, TheAlignMatrixOfThreeAndFourAxesComesFromThePostedPartToo)
{
    for (const Definition& definition : {ThreeAxes(), FourAxes()})
    {
        SCOPED_TRACE(definition->GetNumberOfAxes());
        const CreatorPointer creator = SampleCreator(definition, SampleMatrix(1, 2, 3));
        const std::string bytes = WriteJob(creator, *PathAlongX());
        // The record closes with the matrix once more.
        const std::string tail = Matrix(*SampleMatrix(1, 2, 3));
        EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
        // A different closing matrix wins over the block's.
        const std::string patched =
            bytes.substr(0, bytes.size() - tail.size()) + Matrix(*SampleMatrix(7, 7, 7));
        qvtest::MemoryInput in(patched);
        const qvLTXInput input(in);
        ExpectSameMatrix(input.GetPostedTPCreator()->GetAlignMatrix(), SampleMatrix(7, 7, 7));
        // The block holds its own copy of the matrix, which the reader reports unchanged as (1, 2,
        // 3), while the creator carries the (7, 7, 7) from the end.
        ExpectSameMatrix(input.GetToolpathAlignMetrix(), SampleMatrix(1, 2, 3));
    }
}

TEST(JobFile, AnEmptyPostedListIsCountZeroAndReadsEmpty)
{
    const struct
    {
        Definition definition;
        // The move count 0, then a tag for the kind, from 0 for 3 axes to 3 for 6 axes. Only 3 and
        // 4 axes add a closing matrix entry, here the one for no matrix.
        std::string tail;
    } cases[] = {
        {ThreeAxes(), Int(0) + Int(0) + NoMatrix()},
        {FourAxes(), Int(0) + Int(1) + NoMatrix()},
        {FiveAxes(), Int(0) + Int(2)},
        {SixAxes(), Int(0) + Int(3)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.definition->GetNumberOfAxes());
        const CreatorPointer creator = SampleCreator(c.definition, MatrixPointer());
        const std::string bytes = WriteJob(creator, *PathAlongX());
        EXPECT_EQ(bytes.substr(bytes.size() - c.tail.size()), c.tail);
        qvtest::MemoryInput in(bytes);
        qvLTXInput input(in);
        EXPECT_EQ(input.GetPostedTPCreator()->GetInstanceType(), creator->GetInstanceType());
        EXPECT_EQ(input.GetPosted5axTP().Size(), 0u);
    }
}

namespace
{

// A job file of version 183 or 184 for a 3-axis machine: tool-path moves at
// x = 1, 2, 3; posted moves at x = 1, an inserted one, 2 and 3, all stored
// with source 99 and not inserted.
std::string OldJob(uint32_t version)
{
    std::string bytes =
        Head("LTX ", version) + Block(version, ThreeAxisDefinition(version)) + ToolBytes(Tool());
    // Tool path: units, one pass, one slice, one contour of three 3-axis moves
    // (tag 2, position, feed, rapid, kind, orientation, key).
    bytes += Int(1) + Int(1) + Int(1) + Int(1) + Int(0) + Int(3);
    for (int i = 1; i <= 3; ++i)
        bytes += Int(2) + Pt(i, 0, 0) + Dbl(100) + Byte(0) + Int(0) + Pt(0, 0, 1) + Dbl(0);
    // Posted list: count, kind tag 0, then per move the machine and part
    // positions, orientation, feed, rapid, type, time, no extras, source and
    // inserted flag.
    const double parts[4][3] = {{1, 0, 0}, {1.5, 0, 5}, {2, 0, 0}, {3, 0, 0}};
    // Of the four points only the second, (1.5, 0, 5), lies off the tool-path moves at x = 1, 2
    // and 3. Machine x is 10 more than part x, so the machine positions from 11 to 13 match no
    // tool-path position by accident.
    bytes += Int(4) + Int(0);
    for (const auto& p : parts)
        bytes += Pt(p[0] + 10, p[1], p[2]) + Pt(p[0], p[1], p[2]) + Pt(0, 0, 1) + Dbl(500) +
                 Byte(0) + Int(6) + Dbl(0.5) + Byte(0) + Int(99) + Byte(0);
    // A 3-axis record closes with a matrix entry, so even one without a matrix needs this part.
    return bytes + NoMatrix();
}

} // namespace

// The stored source 99 lies beyond the three-move path, so a value left untouched is easy to see.
// Version 183 is relinked: the point at x = 1 belongs to move 0, the one at 1.5 matches none and
// becomes inserted with source 0, like the move before it, and x = 2 and 3 give 1 and 2. Version
// 184 keeps what the file says.
TEST(JobFile, FilesBefore184AreRelinkedToTheirToolPath)
{
    const struct
    {
        uint32_t version;
        std::vector<int32_t> sources;
        std::vector<bool> inserted;
    } cases[] = {
        {183, {0, 0, 1, 2}, {false, true, false, false}},
        {184, {99, 99, 99, 99}, {false, false, false, false}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        qvtest::MemoryInput in(OldJob(c.version));
        const qvLTXInput input(in);
        EXPECT_EQ(in.Left(), 0u);
        const auto list = As<qvPosted3axTPCreator>(input.GetPostedTPCreator())->GetPostedList();
        ASSERT_FALSE(list.IsNull());
        std::vector<int32_t> sources;
        std::vector<bool> inserted;
        for (const post::qvPosted3axMove& move : *list)
        {
            sources.push_back(move.GetInputMoveIndex());
            inserted.push_back(move.IsInputInserted());
        }
        EXPECT_EQ(sources, c.sources);
        EXPECT_EQ(inserted, c.inserted);
        EXPECT_EQ(input.GetToolPath().GetMoveCount(), 3u);
    }
}

TEST(JobFile, AnEmptyPostedListOfAnOldFileIsNotRelinked)
{
    std::string bytes = OldJob(183);
    // Counts back from the end: the matrix entry, four moves of 99 bytes (three points of 24, then
    // 8 + 1 + 4 + 8 + 1 + 4 + 1), and 8 bytes for count and tag. A change to the move layout in
    // OldJob must be repeated here.
    const size_t listStart =
        bytes.size() - NoMatrix().size() - 4 * (3 * 24 + 8 + 1 + 4 + 8 + 1 + 4 + 1) - 8;
    bytes = bytes.substr(0, listStart) + Int(0) + Int(0) + NoMatrix();
    qvtest::MemoryInput in(bytes);
    const qvLTXInput input(in);
    EXPECT_EQ(in.Left(), 0u);
    const auto list = As<qvPosted3axTPCreator>(input.GetPostedTPCreator())->GetPostedList();
    EXPECT_TRUE(list.IsNull() || list->GetCount() == 0u);
    EXPECT_EQ(input.GetToolPath().GetMoveCount(), 3u);
}

TEST(JobFile, FilesByNameArePackedForCreatorsAndPlainForTheFacade)
{
    qvtest::TempFolder folder;
    const CreatorPointer creator =
        CreatorWithMoves<qvPosted5axTPCreator>(FiveAxes(), MatrixPointer(), 3);
    const misc::qvAutoPointer<cadcam::qvToolPath> path = PathAlongX();
    const std::string packed = folder.File("run.ltx");
    qvLTXOutput(packed, creator, *path, Tool());
    const std::string bytes = qvtest::ReadFileBytes(packed);
    // Guards the header accesses: marker, packed size and raw size take four bytes each.
    ASSERT_GE(bytes.size(), 12u);
    EXPECT_EQ(bytes.substr(0, 4), "ZLIB");

    qvLTXInput fromPacked(packed);
    ExpectSameSettings(*fromPacked.GetPostedTPCreator(), *creator);
    ExpectSamePostedMoves<qvPosted5axTPCreator>(fromPacked.GetPostedTPCreator(), 3);

    // Python's zlib unpacks the same record as the stream form writes.
    const std::string plain = folder.File("run.raw");
    qvtest::WriteFileBytes(plain, WriteJob(creator, *path));
    // An independent zlib checks the header as well as the data: bytes 4 to 7 hold the packed
    // length without the 12-byte header, bytes 8 to 11 the unpacked length, both little-endian. A
    // failed assert makes Python exit with a non-zero status, so 0 means that all of them held.
    const char* const check = "import sys, zlib\n"
                              "packed = open(sys.argv[1], 'rb').read()\n"
                              "raw = open(sys.argv[2], 'rb').read()\n"
                              "assert packed[:4] == b'ZLIB'\n"
                              "assert int.from_bytes(packed[4:8], 'little') == len(packed) - 12\n"
                              "data = zlib.decompress(packed[12:])\n"
                              "assert int.from_bytes(packed[8:12], 'little') == len(data)\n"
                              "assert data[:10] == bytes.fromhex('4C 54 58 20 7C 01 00 00 00 00')\n"
                              "assert data == raw\n";
    EXPECT_EQ(qvtest::RunProgram({"python3", "-c", check, packed, plain}), 0);

    // The facade form by name is the plain record.
    const FacadePointer facade = Facade(FiveAxes(), SampleMatrix(1, 1, 1));
    post::qvPostedTP postedTP;
    // The facade form takes the posted moves as a separate list of pointers, built here from the
    // same samples so that the usual comparison works after reading.
    for (int i = 1; i <= 3; ++i)
        postedTP.PushBack(post::qvPostedTP::MovePointer(
            new post::qvPosted5axMove(SampleMove<post::qvPosted5axMove>(i))));
    const std::string facadeFile = folder.File("facade.ltx");
    qvLTXOutput(facadeFile, *facade, *path, postedTP, Tool());
    EXPECT_EQ(qvtest::ReadFileBytes(facadeFile).substr(0, 4), "LTX ");
    qvLTXInput fromPlain(facadeFile);
    const CreatorPointer read = fromPlain.GetPostedTPCreator();
    EXPECT_EQ(read->GetInstanceType(), qvPostedTPCreator::INSTANCE_5AX);
    ExpectSamePostedMoves<qvPosted5axTPCreator>(read, 3);
    // A facade keeps no dynamics: the creator gets the default ones.
    EXPECT_EQ(read->GetMachDynamics().GetFeedRate(), 5000.0);
    EXPECT_EQ(read->GetMachDynamics().GetRapidRate(), 10000.0);
    EXPECT_EQ(read->GetMachDynamics().GetToolChangeTime(), 5.0);
    ExpectSameMatrix(read->GetAlignMatrix(), SampleMatrix(1, 1, 1));

    // Nothing but the two files and the helper's copy is left in the folder.
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
    {
        (void)entry;
        ++entries;
    }
    // These are run.ltx, run.raw and facade.ltx; a temporary file left behind by a writer would
    // raise the number.
    EXPECT_EQ(entries, 3u);
}

TEST(JobFile, TheFacadeOfAReaderIsMadeAnewOnEachRequest)
{
    qvtest::MemoryInput in(WriteJob(
        CreatorWithMoves<qvPosted4axTPCreator>(FourAxes(), MatrixPointer(), 2), *PathAlongX()));
    qvLTXInput input(in);
    qvLTX5AxBase& first = input.refLTX5AxBase();
    EXPECT_EQ(first.GetToolLengthCompensationValue(), 42.0);
    EXPECT_EQ(first.GetMachDef().GetNumberOfAxes(), post::qvMachDef::AXES_4);
    const qvLTX5AxBase& second = input.ctrefLTX5AxBase();
    // Compares addresses only; the second request, made through the other accessor, has to hand
    // out a different object from the first.
    EXPECT_NE(&first, &second);
    EXPECT_TRUE(second.GetPar() == input.GetLTXParam());

    // A copy shares the creator and the tool, and has the posted moves.
    input.GetPosted5axTP();
    const qvLTXInput copy(input);
    // Equal addresses prove sharing, where equal contents would also fit a deep copy; the tool
    // path is shared in the same way.
    EXPECT_EQ(copy.GetPostedTPCreator().GetPointer(), input.GetPostedTPCreator().GetPointer());
    EXPECT_EQ(&copy.GetTool(), &input.GetTool());
    EXPECT_EQ(&copy.GetToolPath(), &input.GetToolPath());
}

TEST(JobFile, RefusedJobRecords)
{
    const std::string good = WriteJob(
        CreatorWithMoves<qvPosted3axTPCreator>(ThreeAxes(), MatrixPointer(), 3), *PathAlongX());
    // Overwrites bytes in place and keeps the length, so offset 0 replaces the marker and offset 4
    // the version while the rest of the record stays as written.
    const auto patched = [&](size_t at, const std::string& bytes)
    {
        std::string copy = good;
        copy.replace(at, bytes.size(), bytes);
        return copy;
    };
    const struct
    {
        const char* name;
        std::string bytes;
        // Compared only in rows that give a text; the 0 in the other rows is a filler.
        uint32_t code;
        std::string text; // empty: any text
    } cases[] = {
        {"marker LTY", patched(0, "LTY "), 2019, kMarkerText},
        {"marker LTXM", patched(0, "LTXM"), 2019, kMarkerText},
        {"version 10", patched(4, Int(10)), 2027, kVersionText},
        {"version 381", patched(4, Int(381)), 2027, kVersionText},
        {"empty", "", 0, ""},
        {"head only", good.substr(0, 10), 0, ""},
        {"cut in the block", good.substr(0, 100), 0, ""},
        {"cut in the tool path", good.substr(0, good.size() / 2), 0, ""},
        {"cut in the last move", good.substr(0, good.size() - 20), 0, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvtest::MemoryInput in(c.bytes);
        try
        {
            qvLTXInput input(in);
            ADD_FAILURE() << "read without error";
        }
        catch (const misc::qvException& e)
        {
            if (!c.text.empty())
            {
                EXPECT_EQ(typeid(e), typeid(qvLintrexException));
                EXPECT_EQ(e.GetErrorCode(), c.code);
                EXPECT_EQ(e.GetErrorMessage(), c.text);
            }
        }
    }
}

TEST(JobFile, RefusedJobFiles)
{
    qvtest::TempFolder folder;
    const std::string record = WriteJob(
        CreatorWithMoves<qvPosted3axTPCreator>(ThreeAxes(), MatrixPointer(), 3), *PathAlongX());
    const std::string packedFile = folder.File("packed.ltx");
    qvLTXOutput(packedFile, CreatorWithMoves<qvPosted3axTPCreator>(ThreeAxes(), MatrixPointer(), 3),
                *PathAlongX(), Tool());
    const std::string packed = qvtest::ReadFileBytes(packedFile);
    const std::string data = packed.substr(12);
    // Keeps the 12-byte header and the first 8 bytes of the stream, so the sizes still agree with
    // the file and only the inflating can fail.
    const std::string corrupt = packed.substr(0, 20) + std::string(packed.size() - 20, '\x55');
    const struct
    {
        const char* name;
        // Two rows shift the packed size by 1 against the real data, whereas the cut row claims 10
        // bytes and holds 10, so only the stream itself is incomplete. Int(-1) is four FF bytes,
        // which as an unsigned size is 4294967295.
        std::string bytes;
        std::string text; // empty: any text
    } cases[] = {
        {"0 bytes", "", ""},
        {"truncated record", record.substr(0, record.size() - 3), ""},
        {"LTY ", "LTY " + record.substr(4), kMarkerText},
        {"ZLIB and nothing", "ZLIB", "Failed to decompress data"},
        {"raw size of 4 GiB", "ZLIB" + Int(int32_t(data.size())) + Int(-1) + data,
         "Failed to decompress data"},
        {"packed size beyond the file", "ZLIB" + Int(int32_t(data.size() + 1)) + packed.substr(8),
         "Failed to decompress data"},
        {"packed size short of the file", "ZLIB" + Int(int32_t(data.size() - 1)) + packed.substr(8),
         "Failed to decompress data"},
        {"packed data corrupt", corrupt, "Failed to decompress data"},
        {"packed record cut",
         packed.substr(0, 4) + Int(10) + packed.substr(8, 4) + data.substr(0, 10),
         "Failed to decompress data"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File("bad.ltx");
        qvtest::WriteFileBytes(path, c.bytes);
        try
        {
            qvLTXInput input(path);
            ADD_FAILURE() << "read without error";
        }
        catch (const misc::qvException& e)
        {
            if (!c.text.empty())
            {
                EXPECT_EQ(e.GetErrorMessage(), c.text);
            }
        }
    }
    // A file that cannot be opened gives a message of its own, apart from the unpacking errors
    // above.
    qvtest::ExpectError<misc::qvException>([&] { qvLTXInput input(folder.File("missing.ltx")); }, 0,
                                           "File open failed.\n");
}

// Four megabytes may claim four gigabytes by deflate's ratio, but these do
// not hold them: a sound job's stream followed by filler. The buffer grows
// only with what the stream inflates to, so the claim is refused without
// being allocated (under the cap it would fail as an allocation).
TEST(JobFile, APackedFileClaimingMoreThanItInflatesToIsRefusedBeforeAllocatingIt)
{
    qvtest::TempFolder folder;
    const std::string packedFile = folder.File("packed.ltx");
    qvLTXOutput(packedFile, CreatorWithMoves<qvPosted3axTPCreator>(ThreeAxes(), MatrixPointer(), 3),
                *PathAlongX(), Tool());
    const std::string packed = qvtest::ReadFileBytes(packedFile);
    // Deflate can shrink data by about 1032 to 1 at most, so 4 MiB could just hold 4 GiB, and a
    // check of the claimed ratio alone would let this file through.
    const size_t fill = 4u << 20;
    // The filler length makes the packed part exactly 4 MiB, and the header below gives that size
    // correctly; only the unpacked size is false.
    const std::string data = packed.substr(12) + std::string(fill - (packed.size() - 12), '\x5A');
    const std::string path = folder.File("claims.ltx");
    qvtest::WriteFileBytes(path, "ZLIB" + Int(int32_t(data.size())) + Int(-1) + data);
    // Set after the files are prepared, with 256 MiB far below the claimed 4 GiB, so a buffer of
    // the claimed size cannot be obtained.
    qvtest::AddressSpaceCap cap(256u << 20);
    // Without a working cap the allocation might succeed unnoticed, so the test stops here.
    ASSERT_TRUE(cap.IsSet());
    try
    {
        qvLTXInput input(path);
        ADD_FAILURE() << "read without error";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(0u, e.GetErrorCode());
        EXPECT_EQ("Failed to decompress data", e.GetErrorMessage());
    }
    catch (const std::bad_alloc&)
    {
        ADD_FAILURE() << "the claimed size was allocated";
    }
}

TEST(JobFile, AFailedWriteLeavesTheFileAsItWas)
{
    qvtest::TempFolder folder;
    const std::string target = folder.File("job.ltx");
    // Known old contents show whether a failed write touched the target.
    qvtest::WriteFileBytes(target, "previous");
    const misc::qvAutoPointer<cadcam::qvToolPath> path = PathAlongX();
    // No creator: the write fails after the head.
    EXPECT_THROW(qvLTXOutput(target, CreatorPointer(), *path, Tool()), misc::qvException);
    EXPECT_EQ(qvtest::ReadFileBytes(target), "previous");
    // A posted tool path holding a move without kind fails part way.
    const FacadePointer facade = Facade(ThreeAxes(), MatrixPointer());
    post::qvPostedTP postedTP;
    postedTP.PushBack(post::qvPostedTP::MovePointer());
    EXPECT_THROW(qvLTXOutput(target, *facade, *path, postedTP, Tool()), misc::qvException);
    EXPECT_EQ(qvtest::ReadFileBytes(target), "previous");
    // A folder that does not exist.
    EXPECT_THROW(qvLTXOutput(folder.File("none/job.ltx"),
                             SampleCreator(ThreeAxes(), MatrixPointer()), *path, Tool()),
                 misc::qvException);
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
    {
        // The missing folder must not have been created either, as it would appear here as an
        // entry of its own.
        EXPECT_EQ(entry.path().filename().string(), "job.ltx");
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
}

} // namespace test_job_file
