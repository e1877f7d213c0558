/*
 * Gathers what a CL file says about one operation at a time and turns it into finished operations
 * for a simulation. Setters and Add methods collect tools, transforms, mountings and moves, and
 * PrepareOperation applies the operation infos and reads the machine definition. EndOperation
 * validates and posts the moves, builds the operation, resets the state and appends the result;
 * Finish hands the list to the simulation. The move mode decides whether the moves come from the
 * CL tool path or the machine move collectors, and stops and keep-parts records are indexed by the
 * move counts of that store.
 */
#include "opbuilder/qvCLFile.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "foundation/misc/qvmiscException.h"
#include "foundation/opbuilder/qvToolCloner.h"
#include "foundation/post/qvMatrixHelpers.h"
#include "foundation/tools/qvExtendedMoveAttribute.h"
#include "foundation/tools/qvRevolvedTool.h"
#include "opbuilder/qvCLMachineMoveMerge.h"
#include "opbuilder/qvCLNumberHelpers.h"
#include "opbuilder/qvCimCLParserException.h"
#include "opbuilder/qvMachDefOrientation.h"
#include "opbuilder/qvTransformationMatrixFactory.h"
#include "post/kernel/qvMachDefReader.h"

namespace
{
// Chordal tolerance of the road with a given machine definition.
const double kDefaultTolerance = 0.01;
// qvmiscException "Conversion from value to string failed."
const uint32_t kFormatFailed = 2576;
// Inch files post with the work-piece point in inches.
const double kMillimetresPerInch = 25.4;
const char* const kDefaultToolObject = "tool";
const char* const kHolderTransformName = "holder_transform";
const char* const kWorkpieceTransformName = "workpiece_transform";
// The id that adds no suffix: id 0 gives the names tool and holder_transform, id 3 gives tool3 and
// holder_transform3.
const char* const kNoSuffix = "0";
// A threshold angle at or below this interpolates nothing.
const float kInterpolationThresholdMinimum = 1e-6f;
// Machine files from this version on place objects by relative transforms.
const float kRelativeTransformsVersion = 1.7f;

// The row-by-column product a x b.
qvCLFile::Matrix Product(const qvCLFile::Matrix& a, const qvCLFile::Matrix& b)
{
    qvCLFile::Matrix result;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += a(i, k) * b(k, j);
            result(i, j) = sum;
        }
    return result;
}
} // namespace

qvCLFile::qvCLFile(const OperationListPointer& operations, const std::string& machineFile,
                   const cadcam::qvTPoint3d<double>& workpiecePoint, bool noToolPathGraphic,
                   post::qvLTXParam::MachineLimits limits, const std::string& jobFileName,
                   int graphicMoveLimit, double tolerance)
    : m_opNumber(-1), m_machineDefinitionPath(machineFile), m_machineLimits(limits),
      m_workpiecePoint(workpiecePoint), m_noToolPathGraphic(noToolPathGraphic),
      m_jobFileName(jobFileName), m_operations(operations), m_graphicMoveLimit(graphicMoveLimit),
      m_tolerance(tolerance)
{
    if (m_operations.IsNull())
        misc::ThrowNullPointerAccess();
    Initialize();
}

qvCLFile::qvCLFile(const std::string& machineFile, const cadcam::qvTPoint3d<double>& workpiecePoint,
                   bool noToolPathGraphic, post::qvLTXParam::MachineLimits limits,
                   const std::string& jobFileName, int graphicMoveLimit, double tolerance)
    : m_opNumber(-1), m_machineDefinitionPath(machineFile), m_machineLimits(limits),
      m_workpiecePoint(workpiecePoint), m_noToolPathGraphic(noToolPathGraphic),
      m_jobFileName(jobFileName), m_operations(new OperationList()),
      m_graphicMoveLimit(graphicMoveLimit), m_tolerance(tolerance)
{
    Initialize();
}

// Takes a machine that is already built. While the definition path stays empty, PrepareOperation
// reads no definition and ResetOperation keeps this one from operation to operation.
qvCLFile::qvCLFile(const misc::qvAutoPointer<post::qvMachDef>& machine,
                   const cadcam::qvTPoint3d<double>& workpiecePoint,
                   post::qvLTXParam::MachineLimits limits)
    : m_opNumber(-1), m_machineDefinition(machine), m_machineLimits(limits),
      m_workpiecePoint(workpiecePoint), m_noToolPathGraphic(false),
      m_operations(new OperationList()), m_graphicMoveLimit(0), m_tolerance(kDefaultTolerance)
{
    Initialize();
}

void qvCLFile::Initialize()
{
    // The units come first: the tool path below and the record made by ResetToolRecords are built
    // from m_units.
    m_units = measures::qvUnitsFactory::METRIC;
    m_toolPath = misc::qvAutoPointer<qvCLToolPath>(
        new qvCLToolPath(static_cast<measures::qvUnitsFactory::Units>(m_units)));
    m_machineMoves = misc::qvAutoPointer<qvCLMoveCollector>(new qvCLMoveCollector());
    m_machineMovePostedTP = misc::qvAutoPointer<qvCLMachineMoveList>(new qvCLMachineMoveList());
    m_simulation = misc::qvAutoPointer<qvVeskanSimulation>(new qvVeskanSimulation());
    m_moveMode = MOVE_MODE_NONE;
    m_postNameGiven = false;
    m_moveCount = 0;
    m_finishedOperations = 0;
    m_ccMachineMoves = misc::qvAutoPointer<qvCLMoveCollector>(new qvCLMoveCollector());
    m_ccOffset = 0.0;
    m_ccState = CC_OFF;
    m_ccSide = 0;
    m_postedMoveCount = 0;
    m_interpolationThresholdAngle = 0.0f;
    m_postNameOpNumber = 0;
    m_lastPostNameOpNumber = 0;
    m_usePreviousAxesAsReference = false;
    m_operationInfoApplied = false;
    m_readPostNameOpNumber = 0;
    m_kinematicUnits = 0;
    ResetToolRecords();
}

qvCLFile::~qvCLFile()
{
    // Finish cannot fail here (its pointers are never null), and a
    // destructor must not throw.
    try
    {
        Finish();
    }
    catch (...)
    {
    }
}

void qvCLFile::SetPostName(const std::string& name)
{
    m_postName = name;
    // Remembers under which operation number the name was given. PrepareOperation compares it, so
    // the same name under another number still causes a new reading of the machine.
    m_postNameOpNumber = m_opNumber;
    m_postNameGiven = true;
}

// Leaves one fresh record in the list, never none: other methods call front() without a test, and
// m_currentTool must point at a live record after the clear.
void qvCLFile::ResetToolRecords()
{
    m_tools.clear();
    m_tools.emplace_back(m_units);
    m_currentTool = m_tools.begin();
}

void qvCLFile::OpenNextToolRecord()
{
    // An unfinished record is used further, so opening twice in a row leaves no empty tool in the
    // list.
    if (!m_currentTool->IsToolDefined())
        return;
    m_tools.emplace_back(m_units);
    m_currentTool = std::prev(m_tools.end());
}

void qvCLFile::SetCurrentToolRecord(const qvCLToolRecord& record)
{
    *m_currentTool = record;
}

// The first call fixes the mode. ResetOperation does not clear it, so a later operation with the
// other kind of move is refused too.
void qvCLFile::EnterMoveMode(int mode)
{
    if (m_moveMode == MOVE_MODE_NONE)
        m_moveMode = mode;
    else if (m_moveMode != mode)
        throw qvCimCLParserException(qvCimCLParserException::MIXED_MOVES);
}

// Reaches the existing tool records as well as the tool path. The scaled machine clone is not
// touched here; GetKinematicMachine sees the changed units at its next call and makes a new one.
void qvCLFile::SetUnits(int units)
{
    m_units = units;
    for (qvCLToolRecord& record : m_tools)
        record.SetUnits(units);
    // Relabelled only: the values were read in these units.
    m_toolPath->SetUnits(static_cast<measures::qvUnitsFactory::Units>(units), true);
}

void qvCLFile::SetOperationInfos(const OperationInfoList& infos)
{
    if (&infos != &m_operationInfos)
        m_operationInfos = infos;
}

void qvCLFile::SetAxisMap(const std::map<std::string, unsigned int>& axisMap)
{
    m_machineMoves->SetAxisMap(axisMap);
}

void qvCLFile::SetToolPath(const qvCLToolPath& toolPath)
{
    ReadMachineDefinition();
    m_toolPath = misc::qvAutoPointer<qvCLToolPath>(new qvCLToolPath(toolPath));
    // The units of the given path become the file's, tool records included.
    SetUnits(toolPath.GetUnits());
}

void qvCLFile::SetCompensation(int state, int side, double value)
{
    m_ccState = state;
    m_ccSide = side;
    m_ccOffset = value;
}

// The collector is chosen anew at each call, so the same call gives the other one after
// SetCompensation. ApplyCutterCompensation depends on this: it fetches its buffer before switching
// to CC_OFF and its target afterwards.
misc::qvAutoPointer<qvCLMoveCollector>& qvCLFile::GetCurrentCollector()
{
    return m_ccState == CC_CONTROL ? m_ccMachineMoves : m_machineMoves;
}

// In CL mode the count of CL moves is kept as a mark, apart from the posted positions. In machine
// mode the position adds the moves already posted to those still collected: 10 posted and 3
// collected put the stop at 13. Before any move mode is set, the call does nothing.
void qvCLFile::AddStop()
{
    // Stop positions index the operation's own posted tool path, in both
    // move modes.
    if (m_moveMode == MOVE_MODE_CL)
        m_stopMarks.push_back(static_cast<int>(m_toolPath->GetMoveCount()));
    else if (m_moveMode == MOVE_MODE_MACHINE)
        m_stopPositions.push_back(m_machineMovePostedTP->GetMoveCount() +
                                  static_cast<unsigned int>(m_machineMoves->GetMoves().size()));
}

// Files the parts under the index of the latest move: after three moves the key is 2. A second
// call for the same move replaces the first.
void qvCLFile::AddKeepParts(const KeepPartsList& parts)
{
    if (m_moveMode == MOVE_MODE_CL)
        m_keepPartsByCLMove[static_cast<int>(m_toolPath->GetMoveCount()) - 1] = parts;
    else if (m_moveMode == MOVE_MODE_MACHINE)
    {
        const int count = static_cast<int>(m_machineMovePostedTP->GetMoveCount() +
                                           m_machineMoves->GetMoves().size());
        // With no machine move yet, the parts go to key 0, the move still to come.
        m_keepPartsByPostedMove[count == 0 ? 0 : count - 1] = parts;
    }
}

bool qvCLFile::IsPreviousMoveMachineMove() const
{
    return std::find(m_machineMoveIndices.begin(), m_machineMoveIndices.end(), m_moveCount - 1) !=
           m_machineMoveIndices.end();
}

misc::qvAutoPointer<post::qvMachDef> qvCLFile::GetKinematicMachine()
{
    if (m_machineDefinition.IsNull())
        misc::ThrowNullPointerAccess();
    // The clone is reused until the definition pointer or the units change. A change made inside
    // the same definition object does not renew it.
    if (m_kinematicMachine.IsNull() ||
        m_kinematicSource.GetPointer() != m_machineDefinition.GetPointer() ||
        m_kinematicUnits != m_units)
    {
        // A clone is scaled, as for posting: the definition may be the caller's.
        misc::qvAutoPointer<post::qvMachDef> clone;
        m_machineDefinition->Clone(clone);
        clone->SetUnits(static_cast<measures::qvUnitsFactory::Units>(m_units));
        m_kinematicMachine = clone;
        // Holding the source pointer, not just its address, keeps the old definition alive, so a
        // new one cannot appear at the same address and pass for it.
        m_kinematicSource = m_machineDefinition;
        m_kinematicUnits = m_units;
    }
    return m_kinematicMachine;
}

cadcam::qvTPoint3d<double> qvCLFile::ToolpathPoint(const cadcam::qvTPoint3d<double>& point,
                                                   bool direction, bool inverse) const
{
    if (m_toolpathTransform.IsNull())
        return point;
    // Inverts a copy; the stored transform stays as it is.
    Matrix m = *m_toolpathTransform;
    if (inverse)
        m = mathdef::Invert4x4(m);
    // With w = 0 a direction skips the translation in column 3. A shift of 10 along x takes the
    // point (1, 0, 0) to (11, 0, 0) but leaves the direction (1, 0, 0) unchanged.
    const double w = direction ? 0.0 : 1.0;
    return cadcam::qvTPoint3d<double>(
        m(0, 0) * point.x + m(0, 1) * point.y + m(0, 2) * point.z + m(0, 3) * w,
        m(1, 0) * point.x + m(1, 1) * point.y + m(1, 2) * point.z + m(1, 3) * w,
        m(2, 0) * point.x + m(2, 1) * point.y + m(2, 2) * point.z + m(2, 3) * w);
}

// Adds the work-piece point and the translation column of the machine's work-piece transform. Both
// are in the file's units: PostingWorkpiecePoint converts the first, and the scaled clone supplies
// the second.
cadcam::qvTPoint3d<double> qvCLFile::GetKinematicOrigin()
{
    cadcam::qvTPoint3d<double> origin = PostingWorkpiecePoint();
    const post::qvMachDef::MatrixPointer& workpiece =
        GetKinematicMachine()->GetWorkpieceTransform();
    if (!workpiece.IsNull())
        origin =
            cadcam::qvTPoint3d<double>(origin.x + (*workpiece)(0, 3), origin.y + (*workpiece)(1, 3),
                                       origin.z + (*workpiece)(2, 3));
    return origin;
}

void qvCLFile::AddMounting(const std::string& first, const std::string& second)
{
    m_mountings.emplace_back(first, second);
}

void qvCLFile::AddToolJob(const std::string& first, const std::string& second)
{
    m_toolJobs.emplace_back(first, second);
}

// Appends without looking for the name. If a name occurs twice, MergeTransform works on the first
// entry.
void qvCLFile::AddTransform(const std::string& name, const Matrix& matrix)
{
    m_transforms.emplace_back(name, matrix);
}

void qvCLFile::AddRelativeTransform(const qvCLRelativeTransform& transform)
{
    m_relativeTransforms.push_back(transform);
}

// Multiplies the new matrix from the left, so on a column vector the stored transform acts first
// and the new one after it. Merging A and then B under one name leaves B x A, which makes the
// order of calls matter.
void qvCLFile::MergeTransform(const std::string& name, const Matrix& matrix)
{
    for (std::pair<std::string, Matrix>& entry : m_transforms)
        if (entry.first == name)
        {
            entry.second = Product(matrix, entry.second);
            return;
        }
    m_transforms.emplace_back(name, matrix);
}

// Once a post name is given, the first record named like m_toolObjectName decides. Without a post
// name or a match, the first record of the list does, with 0 while it holds no tool.
double qvCLFile::GetToolLengthCompensation() const
{
    if (m_postNameGiven)
        for (const qvCLToolRecord& record : m_tools)
            if (record.GetToolName() == m_toolObjectName)
                return record.GetLengthCompensation();
    const qvCLToolRecord& first = m_tools.front();
    return first.GetTool().IsNull() ? 0.0 : first.GetLengthCompensation();
}

bool qvCLFile::IsCurrentToolLathe() const
{
    if (m_postNameGiven)
        for (const qvCLToolRecord& record : m_tools)
            if (record.GetToolName() == m_toolObjectName)
            {
                // A record picked by name must hold a tool, whereas an empty first record below
                // just answers false.
                if (record.GetTool().IsNull())
                    misc::ThrowNullPointerAccess();
                if (cadcam::IsLatheTool(*record.GetTool()))
                    return true;
            }
    const qvCLToolRecord& first = m_tools.front();
    return !first.GetTool().IsNull() && cadcam::IsLatheTool(*first.GetTool());
}

void qvCLFile::ApplyOperationInfo()
{
    // The number of finished operations is the index into the infos: after two operations the
    // third info is next. Operations beyond the end of the list keep what the file's own lines
    // gave them.
    if (m_operationInfos.empty() || m_finishedOperations >= m_operationInfos.size())
        return;
    OperationInfoList::const_iterator info = m_operationInfos.begin();
    std::advance(info, m_finishedOperations);
    bool first = true;
    for (const cadcam::qvEnrichedTool& tool : info->tools)
    {
        // The first tool fills the record that is already open; asking for a new one here could
        // leave that record without its tool.
        if (!first)
            OpenNextToolRecord();
        first = false;
        qvCLToolRecord& record = *m_currentTool;
        misc::qvAutoPointer<cadcam::qvTool> clone;
        double length = 0.0;
        if (!tool.GetTool().IsNull())
        {
            // The record gets a clone, so the tool held by the infos is not shared with it.
            cadcam::qvToolCloner cloner(&clone);
            tool.GetTool()->AcceptVisitor(cloner);
            // The compensation is the holder height plus the shoulder and arbor height: 60 and 80
            // give 140. An info without a tool leaves a null tool and a length of 0.
            length = clone->GetHolder().GetHeight() + clone->GetShoulderAndArborHeight();
        }
        record.SetTool(clone);
        record.SetToolNumber(static_cast<int>(tool.GetNumber()));
        record.SetToolId(ToolNumberText(tool.GetName()));
        record.SetProfileChordalTolerance(tool.GetProfileTolerance());
        record.SetToolComment(tool.GetComment());
        record.SetLengthCompensation(length);
    }
    m_opComment = info->comment;
    m_opNumber = info->number;
}

void qvCLFile::PrepareOperation()
{
    // The infos come first and once: the reading below needs the first record
    // complete, and moves after the first must not add the tools again.
    if (!m_operationInfoApplied)
    {
        ApplyOperationInfo();
        m_operationInfoApplied = true;
    }
    // Safe to reach on repeated calls: a reading waits until the first tool is complete, and then
    // happens when no definition is held or when the post name, its operation number or the
    // mountings differ from those remembered for the last reading.
    if (!m_machineDefinitionPath.empty() && m_tools.front().IsToolDefined() &&
        (m_machineDefinition.IsNull() || m_readPostName != m_postName ||
         m_readPostNameOpNumber != m_postNameOpNumber || m_readMountings != m_mountings))
        ReadMachineDefinition();
    // Puts back the axis map and names that ResetOperation saved from the operation before.
    if (m_usePreviousAxesAsReference)
    {
        m_machineMoves->SetAxisMap(m_previousAxisMap);
        m_machineMovePostedTP->SetAxisNames(m_previousAxisNames);
    }
}

void qvCLFile::ResetOperation()
{
    ResetToolRecords();
    m_usePreviousAxesAsReference = false;
    m_toolPath->Clear();
    // Saved before the collector is cleared and replaced, for PrepareOperation to restore when the
    // next operation refers to the previous axes.
    m_previousAxisMap = m_machineMoves->GetAxisMap();
    m_previousAxisNames = m_axisNames;
    m_machineMoves->Clear();
    m_ccMachineMoves->Clear();
    m_machineMovePostedTP->Clear();
    m_toolPath = misc::qvAutoPointer<qvCLToolPath>(
        new qvCLToolPath(static_cast<measures::qvUnitsFactory::Units>(m_units)));
    misc::qvAutoPointer<qvCLMoveCollector> moves(new qvCLMoveCollector());
    // The replacement collector takes over the axis map the old one still holds.
    moves->SetAxisMap(m_machineMoves->GetAxisMap());
    m_machineMoves = moves;
    m_ccMachineMoves = misc::qvAutoPointer<qvCLMoveCollector>(new qvCLMoveCollector());
    m_machineMovePostedTP = misc::qvAutoPointer<qvCLMachineMoveList>(new qvCLMachineMoveList());
    m_interpolationThresholdAngle = 0.0f;
    m_stopMarks.clear();
    // Keys are move indices of this operation: they must not reach the next.
    m_keepPartsByCLMove.clear();
    // A definition that came from a path can be read again by PrepareOperation. One handed in by
    // the caller could not, so it stays.
    if (!m_machineDefinitionPath.empty())
        m_machineDefinition = misc::qvAutoPointer<post::qvMachDef>();
    m_relativeTransforms.clear();
    m_operationInfoApplied = false;
}

// Throws when no move mode was ever entered and returns false for data that is incomplete.
// EndOperation turns the false into an error worded by MissingOperationData, so the tests in both
// methods must stay in step.
bool qvCLFile::ValidateOperation() const
{
    if (m_moveMode == MOVE_MODE_NONE)
        throw qvCimCLParserException(qvCimCLParserException::UNDEFINED_MOVE);
    // Machine moves may still sit in the collector or be posted already; posted ones count when
    // their list also has axis names.
    const bool hasMoves = m_moveMode == MOVE_MODE_CL ? m_toolPath->HasMoves()
                                                     : m_machineMoves->HasMoves() ||
                                                           (m_machineMovePostedTP->HasMoves() &&
                                                            m_machineMovePostedTP->HasAxisNames());
    if (!hasMoves)
        return false;
    // Infos bring the tools, number and comment with them, so these are checked just when there
    // are no infos.
    if (m_operationInfos.empty())
    {
        if (m_moveMode == MOVE_MODE_CL)
            for (const qvCLToolRecord& record : m_tools)
                if (!record.IsToolDefined())
                    return false;
        // -1 and an empty comment are the values EndOperation leaves behind to mean not given.
        if (m_opNumber == -1 || m_opComment.empty())
            return false;
    }
    return true;
}

// Repeats the tests of ValidateOperation in the same order to name the first that failed. It
// expects that method to have returned false: the last return is reached by elimination, without a
// test of the comment.
std::string qvCLFile::MissingOperationData() const
{
    const bool clMoves = m_moveMode == MOVE_MODE_CL;
    const bool hasMoves =
        clMoves ? m_toolPath->HasMoves()
                : m_machineMoves->HasMoves() ||
                      (m_machineMovePostedTP->HasMoves() && m_machineMovePostedTP->HasAxisNames());
    if (!hasMoves)
        return "the operation has no moves";
    if (clMoves)
        for (const qvCLToolRecord& record : m_tools)
            if (!record.IsToolDefined())
                return "the tool " + std::to_string(record.GetToolNumber()) +
                       " lacks its number, shape, tolerance or length compensation";
    if (m_opNumber == -1)
        return "the operation has no number (QV_OP_NUMBER)";
    return "the operation has no comment (QV_OP_COMMENT)";
}

cadcam::qvTPoint3d<double> qvCLFile::PostingWorkpiecePoint() const
{
    // Converts a copy, so repeated calls do not divide twice: a stored 50.8 gives 2 each time in
    // an inch file.
    cadcam::qvTPoint3d<double> point = m_workpiecePoint;
    if (m_units == measures::qvUnitsFactory::INCH)
        point =
            cadcam::qvTPoint3d<double>(point.x / kMillimetresPerInch, point.y / kMillimetresPerInch,
                                       point.z / kMillimetresPerInch);
    return point;
}

void qvCLFile::AddToolsAndHolderTransforms(std::vector<cadcam::qvEnrichedTool>& tools)
{
    // An operation of machine moves can pass validation without a complete tool; it then gets
    // neither tools nor holder transforms.
    if (!m_tools.front().IsToolDefined())
        return;
    for (const qvCLToolRecord& record : m_tools)
    {
        std::string objectName = record.GetToolName();
        if (objectName.empty())
            objectName = kDefaultToolObject +
                         (record.GetToolId() == kNoSuffix ? std::string() : record.GetToolId());
        tools.emplace_back(record.GetTool(), objectName, record.GetToolComment(),
                           record.GetToolNumber(), record.GetProfileChordalTolerance());

        // The suffix comes from the id for an unnamed record, and from the tool name otherwise, so
        // the transform name follows the object name chosen above.
        const std::string suffix = record.GetToolName().empty()
                                       ? record.GetToolId()
                                       : ToolNumberText(record.GetToolName());
        const std::string transformName =
            kHolderTransformName + (suffix == kNoSuffix ? std::string() : suffix);

        if (m_machineDefinition.IsNull())
            misc::ThrowNullPointerAccess();
        Matrix matrix;
        const auto spindle = m_spindleDirections.find(objectName);
        if (spindle != m_spindleDirections.end())
        {
            // The spindle direction belongs to this tool alone. Setting it on a clone keeps it out
            // of the definition that the next records use.
            misc::qvAutoPointer<post::qvMachDef> clone;
            m_machineDefinition->Clone(clone);
            clone->SetSpindleDirection(spindle->second);
            MatrixPointer objectMatrix;
            if (m_postNameGiven && !m_machineTransforms.IsNull())
            {
                const auto found = m_machineTransforms->find(objectName);
                if (found != m_machineTransforms->end())
                    objectMatrix = MatrixPointer(new Matrix(found->second));
            }
            CombineToolTransforms(matrix, clone, record.GetLengthCompensation(), objectMatrix);
        }
        else
            matrix = qvTransformationMatrixFactory::CreateHolderTranformation(
                *m_machineDefinition, record.GetLengthCompensation());
        // Merged, not appended, so a transform already stored under this name is combined with the
        // computed one.
        MergeTransform(transformName, matrix);
    }
}

void qvCLFile::ApplyWorkpieceRelativeTransform()
{
    // Written as a negated >= so that a version that is not a number counts as an old one.
    if (m_relativeTransforms.empty() ||
        !(qvMachDefReader::GetXMLVersion(m_machineDefinitionPath) >= kRelativeTransformsVersion))
        return;
    const qvMachDefReader::ReparentingsPointer mountings(
        new qvXMLInput::Reparentings(m_mountings.begin(), m_mountings.end()));
    const std::string parent =
        qvMachDefReader::GetParentTransform(m_machineDefinitionPath, m_workpieceName, mountings);
    // Applies the first relative transform named like the work piece's parent and stops. It stands
    // on the right of the product, so it acts before the machine's own work-piece transform.
    for (const qvCLRelativeTransform& transform : m_relativeTransforms)
        if (transform.name == parent)
        {
            if (m_machineDefinition.IsNull() || transform.matrix.IsNull() ||
                m_machineDefinition->GetWorkpieceTransform().IsNull())
                misc::ThrowNullPointerAccess();
            // A new matrix: the old one may be shared with earlier readings.
            m_machineDefinition->SetWorkpieceTransform(MatrixPointer(new Matrix(
                Product(*m_machineDefinition->GetWorkpieceTransform(), *transform.matrix))));
            return;
        }
}

void qvCLFile::AddWorkpieceTransforms(const cadcam::qvTPoint3d<double>& workpiecePoint)
{
    const Matrix workpiece =
        qvTransformationMatrixFactory::CreateWorkPieceTransformation(workpiecePoint);
    if (m_relativeTransforms.empty() ||
        !(qvMachDefReader::GetXMLVersion(m_machineDefinitionPath) >= kRelativeTransformsVersion))
    {
        // Without relative transforms, or with an older machine file, the work piece needs just
        // this one entry.
        MergeTransform(kWorkpieceTransformName, workpiece);
        return;
    }
    const qvMachDefReader::ReparentingsPointer mountings(
        new qvXMLInput::Reparentings(m_mountings.begin(), m_mountings.end()));
    for (const qvCLRelativeTransform& transform : m_relativeTransforms)
    {
        if (transform.matrix.IsNull())
            misc::ThrowNullPointerAccess();
        // Each relative transform yields an entry under its own name: work piece x relative,
        // followed on the right by the matrix of the first machine object hanging under it. The
        // break keeps a second object from being multiplied in.
        Matrix matrix = Product(workpiece, *transform.matrix);
        // The machine object hanging under the transform of that name.
        if (!m_machineTransforms.IsNull())
            for (const auto& entry : *m_machineTransforms)
                if (qvMachDefReader::GetParentTransform(m_machineDefinitionPath, entry.first,
                                                        mountings) == transform.name)
                {
                    matrix = Product(matrix, entry.second);
                    break;
                }
        MergeTransform(transform.name, matrix);
    }
}

// The steps depend on their order: validate, post, gather tools and transforms, reset, then build
// and append the operation. The posted path lives in a local pointer, so it survives the reset in
// the middle.
void qvCLFile::EndOperation()
{
    m_moveCount = 0;
    if (!ValidateOperation())
    {
        qvCimCLParserException error(qvCimCLParserException::NOT_ALL_DATA_ENTERED);
        error.SetErrorMessage(error.GetErrorMessage() + ": " + MissingOperationData());
        throw error;
    }
    const cadcam::qvTPoint3d<double> workpiecePoint = PostingWorkpiecePoint();
    PostedTPPointer posted(new cadcam::qvEnrichedPostedTP());
    m_axisNames = m_machineAxisNames;

    if (m_moveMode == MOVE_MODE_CL)
        posted = PostCLMoves();
    else if (m_moveMode == MOVE_MODE_MACHINE)
        posted = PostMachineMoveOperation();

    if (m_moveMode == MOVE_MODE_CL && !m_noToolPathGraphic)
    {
        // At the limit the graphic gathered from earlier operations is dropped too, so no partial
        // picture remains. A limit of 0, as the constructor taking a machine sets, gives no
        // graphic.
        if (m_postedMoveCount < m_graphicMoveLimit)
        {
            if (m_toolPathGraphic.IsNull())
                m_toolPathGraphic = misc::qvAutoPointer<veskan::qvToolPathGraphic<float>>(
                    new veskan::qvToolPathGraphic<float>(*m_toolPath));
            else
                m_toolPathGraphic->Append(veskan::qvToolPathGraphic<float>(*m_toolPath));
        }
        else
            m_toolPathGraphic = misc::qvAutoPointer<veskan::qvToolPathGraphic<float>>();
    }

    // From here to the interpolation everything must run before ResetOperation, which clears the
    // tool records, the relative transforms and the threshold angle read here, and drops a machine
    // definition that came from a path.
    std::vector<cadcam::qvEnrichedTool> tools;
    AddToolsAndHolderTransforms(tools);
    AddWorkpieceTransforms(workpiecePoint);
    if (m_interpolationThresholdAngle > kInterpolationThresholdMinimum)
        InterpolateMachineMoves(*posted, m_interpolationThresholdAngle);

    // An empty path leaves the last move of an earlier operation in place.
    if (!posted->IsEmpty())
        m_lastPostedMove = misc::qvAutoPointer<cadcam::qvEnrichedPostedMove>(
            new cadcam::qvEnrichedPostedMove(posted->GetLastMove()));

    ResetOperation();

    // ResetOperation leaves this map alone, so it can still be read here; it is emptied further
    // down. The index counts posted moves from 0, as the keys of AddKeepParts do.
    if (!m_keepPartsByPostedMove.empty())
    {
        int index = 0;
        for (auto move = posted->begin(); move != posted->end(); ++move, ++index)
        {
            const auto parts = m_keepPartsByPostedMove.find(index);
            if (parts == m_keepPartsByPostedMove.end())
                continue;
            // The attribute is added to a copy that then replaces the move, so attributes it
            // already carries are kept.
            cadcam::qvEnrichedPostedMove copy(*move);
            copy.GetAttributes().push_back(misc::qvAutoPointer<qvExtendedMoveAttribute>(
                new qvKeepPartsAttribute(parts->second)));
            posted->ReplaceMove(move, copy);
        }
    }

    // Must be built before the clearing below, which empties the transforms, mountings, number and
    // comment it takes.
    qvVeskanCADCAMInputOperation operation(m_headerAxisNames, m_axisNames, tools,
                                           std::vector<qvVeskanToolParams>(), m_transforms, posted,
                                           m_opComment, m_opNumber, m_mountings);
    operation.SetStopPositions(m_stopPositions);
    operation.SetToolJobs(m_toolJobs);

    // Back to the unset values, so that the next operation has to bring its own data instead of
    // inheriting this one's.
    m_opNumber = -1;
    m_opComment.clear();
    m_transforms.clear();
    m_previousMountings = m_mountings;
    m_mountings.clear();
    m_toolJobs.clear();
    m_lastPostName = m_postName;
    m_lastPostNameOpNumber = m_postNameOpNumber;
    m_stopPositions.clear();
    m_keepPartsByPostedMove.clear();

    // Appended once complete, so a failure in the steps above leaves no half-built operation in
    // the list. The count then moves on to the next entry of the operation infos.
    m_operations->push_back(operation);
    m_machineMoveIndices.clear();
    ++m_finishedOperations;
}

void qvCLFile::Finish()
{
    if (m_operations.IsNull() || m_simulation.IsNull())
        misc::ThrowNullPointerAccess();
    m_simulation->SetOperations(*m_operations);
    if (!m_toolPathGraphic.IsNull())
        m_simulation->SetToolpathGraphic(m_toolPathGraphic);
    // Replaced by a new list instead of cleared: a caller who passed the old one in keeps its
    // operations.
    m_operations = OperationListPointer(new OperationList());
}

// Strips any leading run of the letters t, o and l, not the word as a whole: tool12 gives 12, lot5
// gives 5, and tool alone gives 0.
std::string qvCLFile::StripToolPrefix(const std::string& name)
{
    const std::string::size_type first = name.find_first_not_of("tol");
    return first == std::string::npos ? std::string("0") : name.substr(first);
}

std::string qvCLFile::FormatRightAligned(double value, int width, int precision)
{
    // One implementation, the number helper's, which takes a 16-bit
    // precision: a precision it cannot take is a formatting failure.
    if (precision < 0 || precision > std::numeric_limits<int16_t>::max())
        throw qvmiscException(kFormatFailed);
    // The range check above keeps this cast from wrapping: 65538 would arrive as 2. The leading ::
    // selects the free function; without it the method would call itself.
    return ::FormatRightAligned(value, width, static_cast<int16_t>(precision));
}
