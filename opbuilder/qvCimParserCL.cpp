/*
 * Connects the keywords of a CL file to the command objects that act on its state, and notices a
 * file that breaks off in the middle of an operation. RegisterCommands fills the table from which
 * the base class picks the command for a line. LineRun then keeps one flag, which says whether an
 * operation is open. Once Parse has returned, the caller turns that flag into an error or a pass
 * with RequireFinishedOperation.
 */
#include "opbuilder/qvCimParserCL.h"

#include "opbuilder/qvCL5AxMoveCommands.h"
#include "opbuilder/qvCLArcMoveCommands.h"
#include "opbuilder/qvCLCompensationCommands.h"
#include "opbuilder/qvCLHeaderCommands.h"
#include "opbuilder/qvCLMachineMoveCommands.h"
#include "opbuilder/qvCLPlacementCommands.h"
#include "opbuilder/qvCLToolCommands.h"
#include "opbuilder/qvCLToolIdentityCommands.h"
#include "opbuilder/qvCimCLParserException.h"
#include "opbuilder/qvCimParserCmdOpEnd.h"

namespace
{

// The table and LineRun share these three spellings, so the flag follows the same keywords that
// the table knows.
const char* const kOpEnd = "QV_OP_END";
const char* const kUnits = "QV_UNITS_METRIC";
const char* const kHeaderAxisNames = "QV_HEADERAXESNAME";

// For commands without constructor arguments. The pointer has the base type that the table stores,
// and the virtual destructor there lets the command be deleted through it.
template <class Command> misc::qvAutoPointer<qvCimParserCommand<qvCLFile>> Make()
{
    return misc::qvAutoPointer<qvCimParserCommand<qvCLFile>>(new Command());
}

} // namespace

qvCimParserCL::qvCimParserCL(const misc::qvAutoPointer<qvCLFile>& file)
    : qvCimParser<qvCLFile>(file), m_insideOperation(false)
{
}

// A command that throws never gets here, so the flag stays as the last good line left it. A header
// line changes nothing; any other keyword except QV_OP_END counts as part of an operation, even
// without a QV_OP_START before it. A new command that may stand after the last QV_OP_END has to be
// excluded here too, or RequireFinishedOperation rejects the file.
void qvCimParserCL::LineRun(const std::string& keyword)
{
    // The header commands stand outside the operations.
    if (keyword == kOpEnd)
        m_insideOperation = false;
    else if (keyword != kUnits && keyword != kHeaderAxisNames)
        m_insideOperation = true;
}

// For example, a file of QV_UNITS_METRIC, QV_OP_START and QV_OP_END passes, and so does one with
// header lines alone. With QV_TOOL_ID as a further last line it throws.
void qvCimParserCL::RequireFinishedOperation() const
{
    if (!m_insideOperation)
        return;
    qvCimCLParserException error(qvCimCLParserException::NOT_ALL_DATA_ENTERED);
    // The argument is built before the setter runs, so the error's own text is still there to
    // stand between the place and the reason.
    error.SetErrorMessage(GetPlace() + ": " + error.GetErrorMessage() +
                          ": the file ends inside an operation (no QV_OP_END after it)");
    throw error;
}

// The table is sorted by keyword, so the order of these calls does not decide which command a line
// gets.
void qvCimParserCL::RegisterCommands()
{
    AddCommand(kUnits, Make<qvCimParserCmdMetric>());
    AddCommand("QV_OP_START", Make<qvCimParserCmdOpStart>());
    AddCommand("QV_OP_NUMBER", Make<qvCimParserCmdOpNr>());
    AddCommand("QV_OP_COMMENT", Make<qvCimParserCmdOpComment>());
    AddCommand("QV_TOOL_ID", Make<qvCimParserCmdToolId>());
    AddCommand("QV_TOOL_NAME", Make<qvCimParserCmdToolName>());
    AddCommand("QV_TOOL_NUMBER", Make<qvCimParserCmdToolNr>());
    AddCommand("QV_TOOL_COMMENT", Make<qvCimParserCmdToolComment>());
    AddCommand("QV_TOOL_DEF_APT", Make<qvCimParserCmdToolDefApt>());
    AddCommand("QV_TOOL_HLD_DEF", Make<qvCimParserCmdToolDefHolder>());
    AddCommand("QV_TOOL_ARB_DEF", Make<qvCimParserCmdToolDefArbor>());
    AddCommand("QV_TOOL_NON_CUT_PART_DEF", Make<qvCimParserCmdToolDefNonCuttingPart>());
    AddCommand("QV_TOOL_CUT_PART_DEF", Make<qvCimParserCmdToolDefCuttingPart>());
    AddCommand("QV_TOOL_PROFILE_CHORDAL_TOL", Make<qvCimParserCmdToolTol>());
    AddCommand("QV_TOOL_LEN_COMPENSATION", Make<qvCimParserCmdToolLengthComp>());
    AddCommand("QV_LATHE_TOOL_CUT_PART_DEF", Make<qvCimParserCmdLatheToolCuttingPart>());
    AddCommand("QV_LATHE_TOOL_HOLDER_PART_DEF", Make<qvCimParserCmdLatheToolHolderPart>());
    AddCommand("QV_WIRE_DEFINITION", Make<qvCimParserCmdWireDefinition>());
    AddCommand("QV_EXTRUSION_VECTOR", Make<qvCimParserCmdExtrusionVector>());
    AddCommand("QV_CONTOUR", Make<qvCimParserCmdContour>());
    AddCommand("QV_POINT", Make<qvCimParserCmdPoint>());
    AddCommand("QV_MACHINE_AXIS_INTERPOLATION_BY_THRESHOLD_ANGLE",
               Make<qvCimParserCmdInterpolationByThresholdAngle>());
    AddCommand("QV_5AXMOVE", Make<qvCimParserCmd5AxMove>());
    AddCommand("QV_5AXARCMOVE", Make<qvCimParserCmd5AxArcMove>());
    AddCommand(kOpEnd, Make<qvCimParserCmdOpEnd>());
    AddCommand("QV_MACHMOVE", Make<qvCimParserCmdMachMove>());
    AddCommand("QV_RELMOVE", Make<qvCimParserCmdRelMove>());
    AddCommand("QV_RELMOVE_ALONG_TOOLAXIS_TO_MACHINE_LIMITS",
               Make<qvCimParserCmdRetractToMachineLimitsMove>());
    AddCommand("QV_RELARCMOVE", Make<qvCimParserCmdRelArcMove>());
    AddCommand(kHeaderAxisNames, Make<qvCimParserCmdHeaderAxisNames>());
    AddCommand("QV_STOP", Make<qvCimParserCmdStop>());
    AddCommand("QV_OP_POST_NAME", Make<qvCimParserCmdPostName>());
    AddCommand("QV_MOUNTING", Make<qvCimParserCmdMounting>());
    AddCommand("QV_TRANSFORM", Make<qvCimParserCmdTransform>());
    // One class serves both keywords and its constructor argument tells them apart, so Make, which
    // passes none, does not fit.
    AddCommand("QV_CC_START", misc::qvAutoPointer<qvCimParserCommand<qvCLFile>>(
                                  new qvCimParserCmdCutterCompensation(true)));
    AddCommand("QV_CC_STOP", misc::qvAutoPointer<qvCimParserCommand<qvCLFile>>(
                                 new qvCimParserCmdCutterCompensation(false)));
    AddCommand("QV_USE_PREVIOUS_OPERATION_AXES_AS_REFERENCE",
               Make<qvCimParserCmdUsePreviousOperationAxesAsReference>());
    AddCommand("QV_TOOLPATH_TRANSFORM", Make<qvCimParserCmdToolpathTransform>());
    AddCommand("QV_KEEP_PART", Make<qvCimParserCmdKeepPart>());
    AddCommand("QV_TOOL_JOB", Make<qvCimParserCmdToolJob>());
    AddCommand("QV_RELATIVE_TRANSFORM", Make<qvCimParserCmdRelativeTransform>());
}
