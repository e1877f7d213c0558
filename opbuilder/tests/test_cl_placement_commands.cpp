/*
 * Feeds single command lines for transforms, mountings, tool jobs, kept parts and stops to their
 * command classes and checks what the qvCLFile holds afterwards. RunLine makes a new command
 * object for each line, so whatever lasts from one line to the next lies in the file. Tests that
 * need moves fill an operation first and close it with EndOperation: kept parts, stop marks and
 * relative transforms do not carry over to the next operation, while the toolpath transform does.
 * The last tests read finished operations back, to see how the relative transforms were combined
 * with the machine's own matrices and the work-piece position.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/misc/qvmiscException.h"
#include "foundation/tools/qvMills.h"
#include "opbuilder/qvCLFile.h"
#include "opbuilder/qvCLPlacementCommands.h"
#include "opbuilder/qvCimCLParserException.h"
#include "opbuilder/qvCimParserCL.h"
#include "post/library/qv3axMachDef.h"
#include "testing/qvExpectError.h"
#include "testing/qvTempFolder.h"

namespace test_cl_placement_commands
{

using P = cadcam::qvTPoint3d<double>;
using Matrix = qvCLFile::Matrix;
using misc::qvAutoPointer;
using qvtest::ExpectError;

const measures::qvUnitsFactory::Units kMetric = measures::qvUnitsFactory::METRIC;
// The zero point serves as the work-piece position in MakeFile and also fills the two points
// AddMove takes after the tool axis.
const P kNone(0.0, 0.0, 0.0);
const P kUp(0.0, 0.0, 1.0);
const std::string kMachine3x = std::string(QV_MACHINES_DIR) + "/mill3x.xml";
const post::qvLTXParam::MachineLimits kNoLimits = post::qvLTXParam::NO_LIMITS;

// The 16 numbers 1 .. 16, comma-separated.
const char* const kCounting = "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16";
// A quarter turn about Z, then a shift by (1, 2, 3).
const char* const kQuarterTurn = "0,-1,0,1,1,0,0,2,0,0,1,3,0,0,0,1";

// Builds the file around a machine object made in memory, with no machine XML behind it. The
// work-piece position is zero, so the plain work-piece transform of such a file is the identity,
// which the last test relies on.
qvAutoPointer<qvCLFile> MakeFile()
{
    const qvAutoPointer<post::qvMachDef> machine(new post::qv3axMachDef());
    return qvAutoPointer<qvCLFile>(new qvCLFile(machine, kNone, kNoLimits));
}

qvAutoPointer<cadcam::qvTool> MakeTool()
{
    return qvAutoPointer<cadcam::qvTool>(new cadcam::qvEndMill(
        10.0, cadcam::qvHolderDefinition<double>(40.0, 30.0, kMetric), 30.0, 20.0,
        cadcam::qvArborDefinition<double>(8.0, 10.0, kMetric), kMetric));
}

// Works on a reference, so passing GetCurrentToolRecord() fills the file's own record and nothing
// has to be handed back.
void CompleteRecord(qvCLToolRecord& record)
{
    record.SetToolNumber(1);
    record.SetToolId("0");
    record.SetTool(MakeTool());
    record.SetLengthCompensation(0.0);
    record.SetProfileChordalTolerance(0.01);
}

// What a "QV_5AXMOVE" leaves in the file.
void AddMove(qvCLFile& file, const P& position, int block)
{
    // The mode is set and the operation prepared before the tool path is fetched; keep these three
    // steps in this order.
    file.SetMoveMode(qvCLFile::MOVE_MODE_CL);
    file.PrepareOperation();
    file.GetToolPath()->AddMove(position, kUp, kNone, kNone, 0.0, 0, 100.0, 0, 6, 6,
                                cadcam::qvTPAttributes(), block, "");
}

// Leaves the operation open with two moves, indices 0 and 1, so the caller decides when to call
// EndOperation. The tests count on these two moves: a kept part after them gets the key 1, a stop
// after them the mark 2.
void FillOperation(qvCLFile& file, long number)
{
    file.SetOpNumber(number);
    file.SetOpComment("placed");
    CompleteRecord(file.GetCurrentToolRecord());
    AddMove(file, P(0, 0, 0), 1);
    AddMove(file, P(10, 0, 0), 2);
}

// Command appears in no parameter, so it cannot be deduced and each call has to name it.
// Exceptions from ParseLine pass straight through, which is what the table of wrong lines needs.
template <class Command> void RunLine(qvAutoPointer<qvCLFile>& file, const std::string& line)
{
    Command command;
    command.ParseLine(file, line);
}

// Rows as written.
Matrix Rows(const std::vector<double>& values)
{
    Matrix matrix;
    // The index splits into row i / 4 and column i % 4: value 7 goes to (1, 3), the shift along y.
    // The vector must hold at least 16 values, since operator[] does not check the index.
    for (int i = 0; i < 16; ++i)
        matrix(i / 4, i % 4) = values[static_cast<size_t>(i)];
    return matrix;
}

// The shift sits in the last column, so these matrices act on column vectors, and in Times(a, b)
// it is b that acts first.
Matrix Translation(double x, double y, double z)
{
    return Rows({1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1});
}

// Row by column, in long double.
Matrix Times(const Matrix& a, const Matrix& b)
{
    Matrix result;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            // The wider sum keeps the rounding of the expected values small where long double is
            // wider than double; each entry is narrowed once, when it is stored.
            long double sum = 0.0L;
            for (int k = 0; k < 4; ++k)
                sum += static_cast<long double>(a(i, k)) * b(k, j);
            result(i, j) = static_cast<double>(sum);
        }
    return result;
}

// Uses EXPECT and not ASSERT, so one run reports all the entries that differ, each with its row
// and column.
void ExpectMatrix(const Matrix& expected, const Matrix& actual)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(expected(i, j), actual(i, j), 1e-9) << "(" << i << ", " << j << ")";
}

// Collects all entries of the name, not just the first, so a test can see that a transform was
// stored exactly once or not at all. The pointers lead into the list passed in and stay valid only
// while that list lives unchanged.
std::vector<const Matrix*> Transforms(const qvCLFile::TransformList& list, const std::string& name)
{
    std::vector<const Matrix*> found;
    for (const auto& entry : list)
        if (entry.first == name)
            found.push_back(&entry.second);
    return found;
}

TEST(ClPlacementCommands, TransformReadsItsMatrixRowByRow)
{
    qvAutoPointer<qvCLFile> file = MakeFile();
    // Sixteen different numbers show where each value lands; a symmetric matrix would look the
    // same read by rows or by columns.
    RunLine<qvCimParserCmdTransform>(file, std::string("QV_TRANSFORM fixture (") + kCounting + ")");
    // The first "(" is dropped also from the name it stands in.
    RunLine<qvCimParserCmdTransform>(file, std::string("QV_TRANSFORM (vise ") + kQuarterTurn + ")");
    const qvCLFile::TransformList& transforms = file->GetTransforms();
    ASSERT_EQ(2u, transforms.size());
    EXPECT_EQ("fixture", transforms[0].first);
    // Entry (i, j) must hold 4i + j + 1: (1, 2) holds 7, while a matrix filled by columns would
    // hold 10 there. Exact comparison is fine, as small whole numbers have no rounding in a
    // double.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(4.0 * i + j + 1, transforms[0].second(i, j));
    EXPECT_EQ("vise", transforms[1].first);
    ExpectMatrix(Rows({0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1}), transforms[1].second);

    RunLine<qvCimParserCmdRelativeTransform>(file, std::string("QV_RELATIVE_TRANSFORM table (") +
                                                       kQuarterTurn + ")");
    ASSERT_EQ(1u, file->GetRelativeTransforms().size());
    EXPECT_EQ("table", file->GetRelativeTransforms()[0].name);
    ExpectMatrix(transforms[1].second, *file->GetRelativeTransforms()[0].matrix);
}

TEST(ClPlacementCommands, WrongLinesFailAndStoreNothing)
{
    struct Case
    {
        // All RunLine instances share this signature, so one table can drive the seven commands.
        std::function<void(qvAutoPointer<qvCLFile>&, const std::string&)> run;
        std::string line;
        uint32_t code;
        const char* text;
        // Chooses the expected exception type: qvmiscException with code 2579 when a field is not
        // a usable number, qvCimCLParserException with the command's own code when the line has
        // the wrong form.
        bool conversion;
    };
    const auto transform = RunLine<qvCimParserCmdTransform>;
    const auto relative = RunLine<qvCimParserCmdRelativeTransform>;
    const auto toolpath = RunLine<qvCimParserCmdToolpathTransform>;
    const auto mounting = RunLine<qvCimParserCmdMounting>;
    const auto job = RunLine<qvCimParserCmdToolJob>;
    const auto keep = RunLine<qvCimParserCmdKeepPart>;
    const auto stop = RunLine<qvCimParserCmdStop>;
    const char* const kTransform = "Unknown transform definition";
    const char* const kRelative = "Unknown relative-transform definition";
    const char* const kToolpath = "Unknown toolpath-transform definition";
    const char* const kMounting = "Unknown definition of mounting";
    const char* const kJob = "Unknown definition of tool job";
    const char* const kKeep = "Unknown keep part definition";
    // Matrix values are counted from 1 in the messages: x is the third entry of notNumber, nan the
    // sixteenth of notFinite.
    const char* const kMatrixValue = "value 3 of the matrix is not a number: x";
    const char* const kMatrixNotFinite = "value 16 of the matrix is not a finite number: nan";
    const std::string fifteen = "(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15)";
    // The same sixteen numbers as kCounting, but with a blank after each comma. The expected error
    // is the one for a wrong form, not for a bad number, so the matrix has to be written without
    // blanks.
    const std::string spaced = "(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16)";
    const std::string notNumber = "(1,2,x,4,5,6,7,8,9,10,11,12,13,14,15,16)";
    const std::string notFinite = "(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,nan)";
    const std::string sixteen = std::string("(") + kCounting + ")";
    // A transform and a relative transform need a name before the matrix, while a toolpath
    // transform must not have one, so the same text can be right for one command and wrong for
    // another. Quotes do not hold a name with a blank together: "my stock" table fails just as
    // three separate words do.
    const std::vector<Case> cases = {
        {transform, "QV_TRANSFORM name " + fifteen, 25039, kTransform, false},
        {transform, "QV_TRANSFORM name " + spaced, 25039, kTransform, false},
        {transform, "QV_TRANSFORM name", 25039, kTransform, false},
        {transform, "QV_TRANSFORM " + sixteen, 25039, kTransform, false},
        {transform, "QV_TRANSFORM name " + notNumber, 2579, kMatrixValue, true},
        {transform, "QV_TRANSFORM name " + notFinite, 2579, kMatrixNotFinite, true},
        {relative, "QV_RELATIVE_TRANSFORM name " + fifteen, 25048, kRelative, false},
        {relative, "QV_RELATIVE_TRANSFORM " + sixteen, 25048, kRelative, false},
        {relative, "QV_RELATIVE_TRANSFORM name " + notNumber, 2579, kMatrixValue, true},
        {toolpath, "QV_TOOLPATH_TRANSFORM", 25044, kToolpath, false},
        {toolpath, "QV_TOOLPATH_TRANSFORM name " + sixteen, 25044, kToolpath, false},
        {toolpath, "QV_TOOLPATH_TRANSFORM " + fifteen, 25044, kToolpath, false},
        {mounting, "QV_MOUNTING stock", 25033, kMounting, false},
        {mounting, "QV_MOUNTING stock on table", 25033, kMounting, false},
        {mounting, "QV_MOUNTING \"my stock\" table", 25033, kMounting, false},
        {job, "QV_TOOL_JOB drill", 25046, kJob, false},
        {job, "QV_TOOL_JOB drill tool1 again", 25046, kJob, false},
        {keep, "QV_KEEP_PART 1 2", 25045, kKeep, false},
        {keep, "QV_KEEP_PART 1 2 3 4", 25045, kKeep, false},
        {keep, "QV_KEEP_PART 1 y 3", 2579, "the y of the kept part is not a number: y", true},
        {keep, "QV_KEEP_PART 1 2 3.5e", 2579, "the z of the kept part is not a number: 3.5e", true},
        {stop, "QV_STOP now", 25040, "Unknown definition of stop command", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        // A new file for each case, so that nothing stored by one line can show up in the checks
        // of the next.
        qvAutoPointer<qvCLFile> file = MakeFile();
        // A move, so that a keep part or a stop would be stored.
        FillOperation(*file, 1);
        const auto call = [&] { c.run(file, c.line); };
        if (c.conversion)
            ExpectError<qvmiscException>(call, c.code, c.text);
        else
            ExpectError<qvCimCLParserException>(call, c.code, c.text);
        // All the stores are checked whatever the command, so a wrong line that left something in
        // another command's store would show too.
        EXPECT_TRUE(file->GetTransforms().empty());
        EXPECT_TRUE(file->GetRelativeTransforms().empty());
        EXPECT_TRUE(file->GetToolpathTransform().IsNull());
        EXPECT_TRUE(file->GetMountings().empty());
        EXPECT_TRUE(file->GetToolJobs().empty());
        EXPECT_TRUE(file->GetKeepPartsByCLMove().empty());
        EXPECT_TRUE(file->GetStopMarks().empty());
    }
}

TEST(ClPlacementCommands, ASecondToolpathTransformReplacesTheFirst)
{
    qvAutoPointer<qvCLFile> file = MakeFile();
    RunLine<qvCimParserCmdToolpathTransform>(file, std::string("QV_TOOLPATH_TRANSFORM (") +
                                                       kCounting + ")");
    // Keeping this pointer across the second command lets the test tell a new matrix from one
    // overwritten in place: entry (3, 3) is 16 in the first matrix and 1 in the second.
    const qvCLFile::MatrixPointer first = file->GetToolpathTransform();
    RunLine<qvCimParserCmdToolpathTransform>(file, std::string("QV_TOOLPATH_TRANSFORM (") +
                                                       kQuarterTurn + ")");
    ExpectMatrix(Rows({0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1}),
                 *file->GetToolpathTransform());
    // A new matrix: the first one is left as it was.
    EXPECT_EQ(16.0, (*first)(3, 3));
    // It stays through the operation end.
    FillOperation(*file, 1);
    file->EndOperation();
    ASSERT_FALSE(file->GetToolpathTransform().IsNull());
    // Entry (1, 3) is 2 in the quarter turn and 8 in the counting matrix, so this also shows that
    // the second transform is the one that lasted.
    EXPECT_EQ(2.0, (*file->GetToolpathTransform())(1, 3));
}

TEST(ClPlacementCommands, MountingsAndToolJobsKeepTheirQuotes)
{
    qvAutoPointer<qvCLFile> file = MakeFile();
    RunLine<qvCimParserCmdMounting>(file, "QV_MOUNTING \"stock\" table");
    // Several blanks between the words count as one separator. The quotes stay part of the name,
    // so a quoted and an unquoted table are different strings.
    RunLine<qvCimParserCmdMounting>(file, "QV_MOUNTING   vise    \"table\"");
    RunLine<qvCimParserCmdToolJob>(file, "QV_TOOL_JOB \"drill\" tool1");
    // Comparing the whole list checks the number of mountings and their order as well as their
    // names.
    const qvCLFile::MountingList expected = {{"\"stock\"", "table"}, {"vise", "\"table\""}};
    EXPECT_EQ(expected, file->GetMountings());
    ASSERT_EQ(1u, file->GetToolJobs().size());
    EXPECT_EQ("\"drill\"", file->GetToolJobs()[0].m_first);
    EXPECT_EQ("tool1", file->GetToolJobs()[0].m_second);
}

TEST(ClPlacementCommands, KeepPartsBelongToTheMoveWrittenLast)
{
    qvAutoPointer<qvCLFile> file = MakeFile();
    // No move in the file yet: nothing stored, no error.
    RunLine<qvCimParserCmdKeepPart>(file, "QV_KEEP_PART 1 2 3");
    EXPECT_TRUE(file->GetKeepPartsByCLMove().empty());
    EXPECT_TRUE(file->GetKeepPartsByPostedMove().empty());

    FillOperation(*file, 1);
    // Two after the same move: the second stands.
    RunLine<qvCimParserCmdKeepPart>(file, "QV_KEEP_PART 1 2 3");
    RunLine<qvCimParserCmdKeepPart>(file, "QV_KEEP_PART 4.5 5 0.1");
    ASSERT_EQ(1u, file->GetKeepPartsByCLMove().size());
    // begin() returns a temporary iterator; binding it to a const reference keeps it alive to the
    // end of the test. The key is 1, the index of the second of the two moves.
    const auto& parts = file->GetKeepPartsByCLMove().begin();
    EXPECT_EQ(1, parts->first);
    ASSERT_EQ(1u, parts->second.size());
    // 4.5 and 5 have exact float values, so they can be compared with ==, unlike the 0.1 below.
    EXPECT_EQ(4.5f, parts->second[0].x);
    EXPECT_EQ(5.0f, parts->second[0].y);
    // Rounded from the double to a float.
    EXPECT_EQ(static_cast<float>(0.1), parts->second[0].z);
    file->EndOperation();

    // A later operation before its first move: the key -1.
    RunLine<qvCimParserCmdKeepPart>(file, "QV_KEEP_PART 7 8 9");
    // One entry, with a key other than 1, means the kept part of the closed operation is gone. The
    // same command stored nothing in the new file at the top of the test; here, with an operation
    // already behind it, it stores under -1.
    ASSERT_EQ(1u, file->GetKeepPartsByCLMove().size());
    EXPECT_EQ(-1, file->GetKeepPartsByCLMove().begin()->first);
    EXPECT_EQ(8.0f, file->GetKeepPartsByCLMove().begin()->second[0].y);
}

TEST(ClPlacementCommands, StopsCountTheMovesOfTheOperation)
{
    qvAutoPointer<qvCLFile> file = MakeFile();
    RunLine<qvCimParserCmdStop>(file, "QV_STOP");
    EXPECT_TRUE(file->GetStopMarks().empty());
    EXPECT_TRUE(file->GetStopPositions().empty());
    FillOperation(*file, 1);
    RunLine<qvCimParserCmdStop>(file, "QV_STOP");
    // The mark is the number of moves written so far, 2, and not the index of the last one, which
    // a kept part uses as its key.
    EXPECT_EQ(std::vector<int>{2}, file->GetStopMarks());
    file->EndOperation();
    RunLine<qvCimParserCmdStop>(file, "QV_STOP");
    // The count starts again with each operation: after the end it is 0, and the earlier mark 2 is
    // gone.
    EXPECT_EQ(std::vector<int>{0}, file->GetStopMarks());
}

TEST(ClPlacementCommands, TheReaderKnowsEveryKeyword)
{
    qvtest::TempFolder folder;
    const std::string path = folder.File("placement.cl");
    // One line for each of the seven keywords, so that the reader itself has to find the command
    // for each.
    qvtest::WriteFileBytes(path, std::string("QV_MOUNTING stock table\n"
                                             "QV_TOOL_JOB drill tool1\n"
                                             "QV_TRANSFORM fixture (") +
                                     kCounting + ")\nQV_RELATIVE_TRANSFORM table (" + kQuarterTurn +
                                     ")\nQV_TOOLPATH_TRANSFORM (" + kCounting +
                                     ")\nQV_KEEP_PART 1 2 3\nQV_STOP\n");
    qvAutoPointer<qvCLFile> file = MakeFile();
    qvCimParserCL parser(file);
    // No move precedes the QV_KEEP_PART and QV_STOP lines, so they store nothing that could be
    // counted below; for these two the check is that Parse returns without throwing.
    parser.Parse(path);
    EXPECT_EQ(1u, file->GetMountings().size());
    EXPECT_EQ(1u, file->GetToolJobs().size());
    EXPECT_EQ(1u, file->GetTransforms().size());
    EXPECT_EQ(1u, file->GetRelativeTransforms().size());
    EXPECT_FALSE(file->GetToolpathTransform().IsNull());
}

// The GUI road on the 3-axis test machine, whose work piece "workpiece" hangs
// under "workpiece_transform" (a shift by (381, 203, -650)) and whose tool
// "tool" under "spindle" (a shift by (0, 0, -150)).
class RelativeTransforms : public ::testing::Test
{
protected:
    // The file is given m_list, so operations closed by EndOperation can be read from it by the
    // tests.
    RelativeTransforms()
        : m_list(new qvCLFile::OperationList()),
          m_file(new qvCLFile(m_list, kMachine3x, kWorkpiece, false, kNoLimits, "", 1, 0.01))
    {
    }

    // Members are initialized in the order they are declared, not in that of the constructor's
    // list. kWorkpiece and m_list must stay above m_file, whose constructor call reads both; moved
    // below it, they would be used before they exist.
    const P kWorkpiece = P(10, 20, 30);
    const Matrix kTurn = Rows({0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1});
    qvCLFile::OperationListPointer m_list;
    qvAutoPointer<qvCLFile> m_file;
};

TEST_F(RelativeTransforms, PlaceTheObjectsUnderTheirTransforms)
{
    RunLine<qvCimParserCmdRelativeTransform>(
        m_file, std::string("QV_RELATIVE_TRANSFORM workpiece_transform (") + kQuarterTurn + ")");
    RunLine<qvCimParserCmdRelativeTransform>(
        m_file, "QV_RELATIVE_TRANSFORM spindle (2,0,0,0,0,2,0,0,0,0,2,0,"
                "0,0,0,1)");
    // No transform of this name is described for the test machine; the matrix is expected to be
    // kept all the same, combined with the work-piece position alone.
    RunLine<qvCimParserCmdRelativeTransform>(
        m_file, "QV_RELATIVE_TRANSFORM nowhere (1,0,0,5,0,1,0,6,0,0,1,7,"
                "0,0,0,1)");
    FillOperation(*m_file, 1);
    // The machine's own work-piece matrix takes the transform of its parent.
    const misc::qvAutoPointer<post::qvMachDef> machine = m_file->GetMachineDefinition();
    ASSERT_FALSE(machine->GetWorkpieceTransform().IsNull());
    // Here the machine's own shift stands on the left and the given matrix acts first: the result
    // keeps the quarter turn and has the shift (381 + 1, 203 + 2, -650 + 3) = (382, 205, -647).
    ExpectMatrix(Times(Translation(381, 203, -650), kTurn), *machine->GetWorkpieceTransform());
    m_file->EndOperation();
    EXPECT_TRUE(m_file->GetRelativeTransforms().empty());

    ASSERT_EQ(1u, m_list->size());
    const qvCLFile::TransformList& transforms = m_list->front().GetTransforms();
    const Matrix place = Translation(10, 20, 30);
    const auto workpiece = Transforms(transforms, "workpiece_transform");
    ASSERT_EQ(1u, workpiece.size());
    // In the operation's list the order is work-piece position, given matrix, machine shift. The
    // turn therefore takes (381, 203, -650) to (-203, 381, -650), and adding (1, 2, 3) and (10,
    // 20, 30) gives the shift (-192, 403, -617).
    ExpectMatrix(Times(Times(place, kTurn), Translation(381, 203, -650)), *workpiece[0]);
    const auto spindle = Transforms(transforms, "spindle");
    ASSERT_EQ(1u, spindle.size());
    // The scale by 2 also doubles the spindle's shift: z becomes 30 + 2 * -150 = -270, and the
    // whole shift is (10, 20, -270).
    ExpectMatrix(Times(Times(place, Rows({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1})),
                       Translation(0, 0, -150)),
                 *spindle[0]);
    const auto nowhere = Transforms(transforms, "nowhere");
    ASSERT_EQ(1u, nowhere.size());
    // Two plain shifts add up to (15, 26, 37).
    ExpectMatrix(Times(place, Translation(5, 6, 7)), *nowhere[0]);

    // The next operation has none of them: the plain work-piece transform.
    FillOperation(*m_file, 2);
    m_file->EndOperation();
    const qvCLFile::TransformList& next = m_list->back().GetTransforms();
    EXPECT_TRUE(Transforms(next, "nowhere").empty());
    const auto plain = Transforms(next, "workpiece_transform");
    // The work-piece transform is listed even when no command names it, and then holds just the
    // position (10, 20, 30).
    ASSERT_EQ(1u, plain.size());
    ExpectMatrix(place, *plain[0]);
}

TEST(ClPlacementRelativeTransforms, WithoutAMachineFileOnlyThePlainWorkpieceTransform)
{
    qvAutoPointer<qvCLFile> file = MakeFile();
    RunLine<qvCimParserCmdRelativeTransform>(
        file, std::string("QV_RELATIVE_TRANSFORM workpiece_transform (") + kQuarterTurn + ")");
    FillOperation(*file, 1);
    file->EndOperation();
    const qvCLFile::TransformList& transforms = file->GetOperations()->front().GetTransforms();
    const auto workpiece = Transforms(transforms, "workpiece_transform");
    ASSERT_EQ(1u, workpiece.size());
    // The command is accepted, but without a machine file its quarter turn does not reach the
    // operation. With the zero position of MakeFile, the identity is left.
    ExpectMatrix(Translation(0, 0, 0), *workpiece[0]);
}

} // namespace test_cl_placement_commands
