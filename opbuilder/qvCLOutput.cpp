/*
 * Writes operations to a CL text file: one units line, then for each operation a header with
 * number, comment and tool, one line per move and an end line. Posted moves take one of three line
 * forms through WriteOperations, while the generic overload of Write5axmove writes the moves of a
 * tool path. The class is a template on the posted-move type, and the RotaryValues overloads hide
 * how many rotary axes each type has. Output goes straight to the stream as the operations are
 * walked, so the order of calls is the order of the file.
 */
#include "opbuilder/qvCLOutput.h"

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvFileStreams.h"
#include "foundation/misc/qvMemoryPoolList.h"
#include "foundation/post/qvToolPath.h"
#include "foundation/tools/qvCNCMove.h"
#include "foundation/tools/qvTool.h"
#include "opbuilder/qvCLNumberHelpers.h"
#include "opbuilder/qvCLToolPrinter.h"
#include "opbuilder/qvVeskanWriterException.h"
#include "post/library/qvPostedMove.h"

#include <cstdio>

namespace
{

// Also the index of the first rotary name in an operation's axis names, since the linear axes come
// first.
const int kLinearAxisCount = 3;

// The rotary values of a posted move, in axis order; their count.
int RotaryValues(const post::qvPosted3axMove&, double*)
{
    return 0;
}

int RotaryValues(const post::qvPosted4axMove& move, double* values)
{
    values[0] = move.GetAngle();
    return 1;
}

int RotaryValues(const post::qvPosted5axMove& move, double* values)
{
    values[0] = move.GetAngle(0);
    values[1] = move.GetAngle(1);
    return 2;
}

// Three values are the most that an overload writes, which sets the size of the callers' buffers.
int RotaryValues(const post::qvPosted6axMove& move, double* values)
{
    for (int16_t i = 0; i < 3; ++i)
        values[i] = move.GetAngle(i);
    return 3;
}

std::string Coordinate(double value, unsigned short precision)
{
    return misc::DoubleToString(value, precision);
}

std::string BlockSuffix(unsigned int index)
{
    // Room for "BLK", the ten digits of the largest 32-bit index and the terminating zero.
    char text[32];
    std::snprintf(text, sizeof(text), "BLK%u", index);
    return text;
}

void OpenFile(misc::qvOFStream& out, const std::string& fileName)
{
    // Truncation discards the former content of the file, so callers return before this when they
    // have nothing to write.
    out.Open(fileName.c_str(), std::ios_base::out | std::ios_base::trunc,
             misc::qvOFStream::ENCODING_ASCII);
    if (!out.good())
        throw misc::qvException(0, "File could not be open", nullptr);
}

void WriteRapidWord(std::ostream& out, bool rapid)
{
    out << (rapid ? "RAPID" : "FEED") << ' ';
}

} // namespace

template <class T>
void qvCLOutput<T>::WriteCommonPart2(std::ostream& out, measures::qvUnitsFactory::Units units)
{
    out << "QV_UNITS_METRIC" << ' ' << (units == measures::qvUnitsFactory::METRIC ? "1" : "0")
        << '\n';
}

template <class T>
void qvCLOutput<T>::WriteCommonPart(std::ostream& out, const Operation& operation)
{
    out << '\n';
    out << "QV_OP_START" << '\n';
    out << "QV_OP_NUMBER" << ' ' << operation.number << '\n';
    out << "QV_OP_COMMENT" << ' ' << '"' << operation.comment << '"' << '\n';
    // The tool lines come from a visitor, so this class needs no knowledge of the tool's kind; the
    // printer gets the fields that the operation, not the tool, supplies.
    qvCLToolPrinter printer(out, operation.toolComment, operation.toolId, operation.toolNumber,
                            operation.toolChordalTolerance);
    operation.tool->AcceptVisitor(static_cast<cadcam::qvToolVisitor&>(printer));
}

template <class T>
void qvCLOutput<T>::WriteCommonPart(std::ostream& out,
                                    const misc::qvAutoPointer<OperationGeneric>& operation)
{
    out << '\n';
    out << "QV_OP_START" << '\n';
    out << "QV_OP_NUMBER" << ' ' << operation->number << '\n';
    out << "QV_OP_COMMENT" << ' ' << '"' << operation->comment << '"' << '\n';
    qvCLToolPrinter printer(out, operation->toolComment, operation->toolId, operation->toolNumber,
                            operation->toolChordalTolerance);
    operation->tool->AcceptVisitor(static_cast<cadcam::qvToolVisitor&>(printer));
}

template <class T>
void qvCLOutput<T>::WritePostedMoveAs5axmove(std::ostream& out, const T& move,
                                             const std::string& suffix, unsigned short precision)
{
    // Uses the tip in part coordinates and the tool direction rather than axis values, so the line
    // has the same form for 3 to 6 axes.
    const post::qvPostedPoint& tip = move.GetPartPosition();
    const post::qvPostedPoint& axis = move.GetToolOrientation();
    out << "QV_5AXMOVE" << ' ';
    WriteRapidWord(out, move.IsRapid());
    // The feed uses the stream's own number format; the operation's precision applies only to the
    // coordinates.
    out << 'X' << Coordinate(tip.x, precision) << ' ' << 'Y' << Coordinate(tip.y, precision) << ' '
        << 'Z' << Coordinate(tip.z, precision) << ' ' << 'I' << Coordinate(axis.x, precision) << ' '
        << 'J' << Coordinate(axis.y, precision) << ' ' << 'K' << Coordinate(axis.z, precision)
        << ' ' << 'F' << move.GetFeedRate() << ' ' << suffix << '\n';
}

template <class T>
void qvCLOutput<T>::WritePostedMoveAsMachmove(std::ostream& out, const T& move,
                                              const std::vector<std::string>& axisNames,
                                              const std::string& suffix, unsigned short precision)
{
    // The axis words take their letters from the axis names, whose count WriteOperations has
    // matched to the move: a 5-axis move uses names 0 to 2 for the linear values and 3 and 4 for
    // the rotary ones.
    const post::qvPostedPoint& machine = move.GetMachinePosition();
    // Left unset, since only the first rotaryCount entries are filled and read.
    double rotary[3];
    const int rotaryCount = RotaryValues(move, rotary);
    out << "QV_MACHMOVE" << ' ';
    WriteRapidWord(out, move.IsRapid());
    out << axisNames[0] << Coordinate(machine.x, precision) << ' ' << axisNames[1]
        << Coordinate(machine.y, precision) << ' ' << axisNames[2]
        << Coordinate(machine.z, precision) << ' ';
    for (int i = 0; i < rotaryCount; ++i)
        out << axisNames[kLinearAxisCount + i] << Coordinate(rotary[i], precision) << ' ';
    out << 'F' << move.GetFeedRate() << ' ' << "TIME" << Coordinate(move.GetTime(), precision)
        << ' ' << suffix << '\n';
}

template <class T>
void qvCLOutput<T>::WritePostedMoveAsRealmove(std::ostream& out, const T& move,
                                              const std::vector<std::string>& axisNames,
                                              const std::string& suffix, unsigned short precision)
{
    // Mixes two sources: the tip in part coordinates under the fixed letters X, Y and Z, and the
    // rotary axis values under their names from index 3 on. The first three names are not used.
    const post::qvPostedPoint& tip = move.GetPartPosition();
    double rotary[3];
    const int rotaryCount = RotaryValues(move, rotary);
    out << "QV_RELMOVE" << ' ';
    WriteRapidWord(out, move.IsRapid());
    out << 'X' << Coordinate(tip.x, precision) << ' ' << 'Y' << Coordinate(tip.y, precision) << ' '
        << 'Z' << Coordinate(tip.z, precision) << ' ';
    for (int i = 0; i < rotaryCount; ++i)
        out << axisNames[kLinearAxisCount + i] << Coordinate(rotary[i], precision) << ' ';
    out << 'F' << move.GetFeedRate() << ' ' << suffix << '\n';
}

template <class T>
void qvCLOutput<T>::WriteMoveAs5axmove(std::ostream& out, const cadcam::qvCNCMove& move,
                                       const std::string& suffix, unsigned short precision)
{
    const cadcam::qvTPoint3d<double>& tip = move.GetPosition();
    const cadcam::qvTPoint3d<double>& axis = move.GetOrientation();
    out << "QV_5AXMOVE" << ' ';
    WriteRapidWord(out, move.GetFlag());
    out << 'X' << Coordinate(tip.x, precision) << ' ' << 'Y' << Coordinate(tip.y, precision) << ' '
        << 'Z' << Coordinate(tip.z, precision) << ' ' << 'I' << Coordinate(axis.x, precision) << ' '
        << 'J' << Coordinate(axis.y, precision) << ' ' << 'K' << Coordinate(axis.z, precision)
        << ' ' << 'F' << move.GetValue2() << ' ' << suffix << '\n';
}

template <class T>
void qvCLOutput<T>::WriteOperations(const std::string& fileName,
                                    const std::vector<Operation>& operations, MoveForm form)
{
    // Returns before the file is opened, so an empty list leaves an existing file untouched; it
    // also makes front() below valid.
    if (operations.empty())
        return;
    misc::qvOFStream out;
    OpenFile(out, fileName);
    // The units line stands once per file, so the first operation's tool decides it for all
    // operations.
    WriteCommonPart2(out, operations.front().tool->GetUnits());
    for (const Operation& operation : operations)
    {
        WriteCommonPart(out, operation);
        // Block numbers restart at BLK0 in each operation.
        unsigned int index = 0;
        for (const T& move : *operation.postedMoves)
        {
            // Guards the name lookups of the machine and relative forms, which index up to the
            // axis count minus one. The check also applies to FIVE_AXIS, which uses no names, and
            // an operation without moves is not checked.
            if (static_cast<size_t>(GetPostedMoveAxisCount(move)) != operation.axisNames.size())
                throw qvVeskanWriterException(qvVeskanWriterException::INVALID_NUMBER_OF_AXES,
                                              nullptr);
            const std::string suffix = BlockSuffix(index++);
            if (form == FIVE_AXIS)
                WritePostedMoveAs5axmove(out, move, suffix, operation.precision);
            else if (form == MACHINE)
                WritePostedMoveAsMachmove(out, move, operation.axisNames, suffix,
                                          operation.precision);
            else
                WritePostedMoveAsRealmove(out, move, operation.axisNames, suffix,
                                          operation.precision);
        }
        out << "QV_OP_END" << '\n';
    }
}

template <class T>
void qvCLOutput<T>::Write5axmove(const std::string& fileName,
                                 const std::vector<Operation>& operations)
{
    WriteOperations(fileName, operations, FIVE_AXIS);
}

template <class T>
void qvCLOutput<T>::Write5axmove(
    const std::string& fileName,
    const std::vector<misc::qvAutoPointer<OperationGeneric>>& operations)
{
    if (operations.empty())
        return;
    misc::qvOFStream out;
    OpenFile(out, fileName);
    WriteCommonPart2(out, operations.front()->tool->GetUnits());
    for (const misc::qvAutoPointer<OperationGeneric>& operation : operations)
    {
        WriteCommonPart(out, operation);
        unsigned int index = 0;
        // No axis-count check is needed here, because tip and orientation are written without axis
        // names.
        for (const auto& move : *operation->toolPath)
            WriteMoveAs5axmove(out, *move, BlockSuffix(index++), operation->precision);
        out << "QV_OP_END" << '\n';
    }
}

template <class T>
void qvCLOutput<T>::WriteMachmove(const std::string& fileName,
                                  const std::vector<Operation>& operations)
{
    WriteOperations(fileName, operations, MACHINE);
}

template <class T>
void qvCLOutput<T>::WriteRealmove(const std::string& fileName,
                                  const std::vector<Operation>& operations)
{
    WriteOperations(fileName, operations, RELATIVE);
}

// The members are defined in this source file, so other sources can link only these four
// instantiations. Another move type needs a line here and a RotaryValues overload.
template class qvCLOutput<post::qvPosted3axMove>;
template class qvCLOutput<post::qvPosted4axMove>;
template class qvCLOutput<post::qvPosted5axMove>;
template class qvCLOutput<post::qvPosted6axMove>;
