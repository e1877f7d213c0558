#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "foundation/geometry/qvMatrix.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/tools/qvEnrichedPostedTP.h"
#include "opbuilder/qvCLMachineMoveList.h"
#include "opbuilder/qvCLMoveCollector.h"
#include "opbuilder/qvCLToolPath.h"
#include "opbuilder/qvCLToolRecord.h"
#include "opbuilder/qvVeskOperationBuilderTypes.h"
#include "outside/veskan/model/qvToolPathGraphic.h"
#include "outside/veskan/model/qvVeskanCADCAMInputOperation.h"
#include "outside/veskan/model/qvVeskanOperationDefines.h"
#include "outside/veskan/model/qvVeskanSimulation.h"
#include "post/library/qvLTXParam.h"
#include "post/library/qvMachDef.h"

class qvPostedTPCreator;

// A "QV_RELATIVE_TRANSFORM": a matrix for the machine object of the name.
struct qvCLRelativeTransform
{
    misc::qvAutoPointer<cadcam::qvMatrix<double, 4, 4>> matrix;
    std::string name;
};

// The state of one reading of CL or binary tool-path input: what the CL
// commands set, the machine definition, the move targets and the finished
// operations.
class qvCLFile
{
public:
    typedef cadcam::qvMatrix<double, 4, 4> Matrix;
    typedef misc::qvAutoPointer<Matrix> MatrixPointer;
    typedef std::list<qvVeskanCADCAMInputOperation> OperationList;
    typedef misc::qvAutoPointer<OperationList> OperationListPointer;
    typedef std::vector<std::pair<std::string, std::string>> MountingList;
    typedef std::vector<std::pair<std::string, Matrix>> TransformList;
    // The parts a "QV_KEEP_PART" keeps, as points.
    typedef std::vector<cadcam::qvTPoint3d<float>> KeepPartsList;
    typedef misc::qvAutoPointer<cadcam::qvEnrichedPostedTP> PostedTPPointer;
    typedef std::list<qvVeskOperationBuilderTypes::operationInfo> OperationInfoList;

    // Cutter compensation states.
    enum CompensationStates
    {
        CC_CONTROL = 1,
        CC_OFF = 4
    };

    // Kinds of moves a file holds; a file never mixes the two.
    enum MoveModes
    {
        MOVE_MODE_NONE = 0,
        MOVE_MODE_CL = 1,
        MOVE_MODE_MACHINE = 2
    };

    // The GUI road: every finished operation goes to the caller's list.
    qvCLFile(const OperationListPointer& operations, const std::string& machineFile,
             const cadcam::qvTPoint3d<double>& workpiecePoint, bool noToolPathGraphic,
             post::qvLTXParam::MachineLimits limits, const std::string& jobFileName,
             int graphicMoveLimit, double tolerance);
    // The binary tool-path road: a list of its own.
    qvCLFile(const std::string& machineFile, const cadcam::qvTPoint3d<double>& workpiecePoint,
             bool noToolPathGraphic, post::qvLTXParam::MachineLimits limits,
             const std::string& jobFileName, int graphicMoveLimit, double tolerance);
    // The road with a given machine definition: tolerance 0.01.
    qvCLFile(const misc::qvAutoPointer<post::qvMachDef>& machine,
             const cadcam::qvTPoint3d<double>& workpiecePoint,
             post::qvLTXParam::MachineLimits limits);
    // The record iterator points into the object's own list.
    qvCLFile(const qvCLFile&) = delete;
    qvCLFile& operator=(const qvCLFile&) = delete;
    // Finishes first; the caller's list and machine definition stay alive.
    ~qvCLFile();

    void SetOpNumber(long number) { m_opNumber = number; }
    long GetOpNumber() const { return m_opNumber; }
    void SetOpComment(const std::string& comment) { m_opComment = comment; }
    const std::string& GetOpComment() const { return m_opComment; }
    // The post name counts for the operation number current when it is read.
    void SetPostName(const std::string& name);
    const std::string& GetPostName() const { return m_postName; }
    void SetHeaderAxisNames(const std::string& names) { m_headerAxisNames = names; }

    // The records in the order they were begun; never empty.
    std::list<qvCLToolRecord>& GetToolRecords() { return m_tools; }
    qvCLToolRecord& GetCurrentToolRecord() { return *m_currentTool; }
    // One record in its initial state, current.
    void ResetToolRecords();
    // A new current record, only when the current one is complete.
    void OpenNextToolRecord();
    // The current record becomes a copy (binary road).
    void SetCurrentToolRecord(const qvCLToolRecord& record);

    void SetMoveMode(int mode) { m_moveMode = mode; }
    // The file's first move command sets its kind; a move of the other kind
    // then throws 25017.
    void EnterMoveMode(int mode);
    int GetMoveMode() const { return m_moveMode; }
    misc::qvAutoPointer<post::qvMachDef>& GetMachineDefinition() { return m_machineDefinition; }
    cadcam::qvTPoint3d<double>& GetWorkpiecePosition() { return m_workpiecePoint; }
    // Every tool record and the tool path take the units; no value changes.
    void SetUnits(int units);
    int GetUnits() const { return m_units; }
    void SetOperationInfos(const OperationInfoList& infos);
    // The axis map of the normal move target.
    void SetAxisMap(const std::map<std::string, unsigned int>& axisMap);
    void CountMove() { ++m_moveCount; }
    int GetMoveCount() const { return m_moveCount; }
    void SetToolpathTransform(const MatrixPointer& transform) { m_toolpathTransform = transform; }
    MatrixPointer& GetToolpathTransform() { return m_toolpathTransform; }
    // A point of the CL tool path through the whole tool-path transform, a
    // direction through its turn only; inverse, from the transformed path
    // back to the CL text's frame. Unchanged without a transform.
    cadcam::qvTPoint3d<double> ToolpathPoint(const cadcam::qvTPoint3d<double>& point,
                                             bool direction, bool inverse = false) const;
    // Axis names of the previous operation, which go with its last axis values.
    std::vector<std::string>& GetReferenceAxes() { return m_previousAxisNames; }
    void UsePreviousAxesAsReference() { m_usePreviousAxesAsReference = true; }
    bool GetUsePreviousOperationAxesAsReference() const { return m_usePreviousAxesAsReference; }
    double GetTolerance() const { return m_tolerance; }
    post::qvLTXParam::MachineLimits GetMachineLimits() const { return m_machineLimits; }

    // The CL tool path of the current operation.
    misc::qvAutoPointer<qvCLToolPath>& GetToolPath() { return m_toolPath; }
    // Binary road: reads the machine definition now and takes a copy of the
    // path, with its tags and units.
    void SetToolPath(const qvCLToolPath& toolPath);

    // A stop after the moves collected so far.
    void AddStop();
    // Keep parts at the last move collected so far.
    void AddKeepParts(const KeepPartsList& parts);
    void AddMounting(const std::string& first, const std::string& second);
    void AddToolJob(const std::string& first, const std::string& second);
    // The marks of the current operation, read back.
    const MountingList& GetMountings() const { return m_mountings; }
    const std::vector<qvVeskanOperationDefines::ToolJob>& GetToolJobs() const { return m_toolJobs; }
    const std::vector<int>& GetStopMarks() const { return m_stopMarks; }
    const std::vector<unsigned int>& GetStopPositions() const { return m_stopPositions; }
    const std::map<int, KeepPartsList>& GetKeepPartsByCLMove() const { return m_keepPartsByCLMove; }
    const std::map<int, KeepPartsList>& GetKeepPartsByPostedMove() const
    {
        return m_keepPartsByPostedMove;
    }
    void AddTransform(const std::string& name, const Matrix& matrix);
    // A transform of an existing name becomes matrix x old; otherwise appended.
    void MergeTransform(const std::string& name, const Matrix& matrix);
    const TransformList& GetTransforms() const { return m_transforms; }
    void AddRelativeTransform(const qvCLRelativeTransform& transform);
    const std::vector<qvCLRelativeTransform>& GetRelativeTransforms() const
    {
        return m_relativeTransforms;
    }

    // The length compensation of the record of the machine's tool object,
    // else of the first record when it holds a tool, else 0.
    double GetToolLengthCompensation() const;
    bool IsCurrentToolLathe() const;

    // Cutter compensation: state 1 while on, 4 off; side 0 left, 1 right.
    int GetCompensationState() const { return m_ccState; }
    int GetCompensationSide() const { return m_ccSide; }
    double GetCompensationValue() const { return m_ccOffset; }
    void SetCompensation(int state, int side, double value);
    // The buffer while compensation is on, the normal target otherwise.
    misc::qvAutoPointer<qvCLMoveCollector>& GetCurrentCollector();
    misc::qvAutoPointer<qvCLMoveCollector>& GetMachineMoves() { return m_machineMoves; }
    // The "QV_MACHMOVE" records of the operation; never null.
    misc::qvAutoPointer<qvCLMachineMoveList>& GetMachineMovePostedTP()
    {
        return m_machineMovePostedTP;
    }
    // The move count at each "QV_MACHMOVE" of the operation.
    const std::vector<int>& GetMachineMoveIndices() const { return m_machineMoveIndices; }
    // Records the current move count as that of a "QV_MACHMOVE".
    void AddMachineMoveIndex() { m_machineMoveIndices.push_back(m_moveCount); }
    // The move command before the current one was a "QV_MACHMOVE".
    bool IsPreviousMoveMachineMove() const;
    // The last move of the previous operation's posted tool path; null before.
    misc::qvAutoPointer<cadcam::qvEnrichedPostedMove> GetLastPostedMove() const
    {
        return m_lastPostedMove;
    }
    // The machine definition in the file's units, as posting takes it; null
    // access without one.
    misc::qvAutoPointer<post::qvMachDef> GetKinematicMachine();
    // The work-piece point in the file's units plus the translation of the
    // machine's work-piece transform: the part origin of the machine and
    // relative moves, whose kinematic steps also turn the tips by the
    // transform's rotation.
    cadcam::qvTPoint3d<double> GetKinematicOrigin();
    // Replaces the recorded stretch by the compensated moves on the normal target
    // and empties the buffer; a stretch of fewer than two moves stays recorded.
    // Each compensated move stands with its machine axes at its offset tip.
    static void ApplyCutterCompensation(misc::qvAutoPointer<qvCLFile>& file);

    // Run by the move commands while the operation has no machine-axis move.
    void PrepareOperation();
    // Forgets the moves of the operation; run by the operation end.
    void ResetOperation();
    // "QV_OP_END": validates, posts and appends the operation.
    void EndOperation();
    // Hands the operations to the simulation; the list starts again empty.
    void Finish();

    // Posting.
    void ReadMachineDefinition();
    post::qvLTXParam MakePostingParameters(const misc::qvAutoPointer<double>& angle) const;
    // Null for an unknown machine kind.
    misc::qvAutoPointer<qvPostedTPCreator> MakeCreator(const misc::qvAutoPointer<double>& angle);
    PostedTPPointer PostCLMoves();
    // The posted tool path of the collected machine-axis moves, labelled by
    // mode 2 (move text with tip) or 3 (block number only).
    PostedTPPointer PostMachineAxisMoves(int labelMode);

    const OperationListPointer& GetOperations() const { return m_operations; }
    const misc::qvAutoPointer<qvVeskanSimulation>& GetSimulation() const { return m_simulation; }
    const std::vector<std::string>& GetMachineAxisNames() const { return m_machineAxisNames; }

    // The text from the first character that is none of 't', 'o', 'l'; "0"
    // when there is none.
    static std::string StripToolPrefix(const std::string& name);
    static std::string ToolNumberText(const std::string& name) { return StripToolPrefix(name); }
    // The number helpers' FormatRightAligned; a precision
    // outside 0 to 32767 throws qvmiscException 2576.
    static std::string FormatRightAligned(double value, int width, int precision);

    // Header and operation values of the CL commands, read back.
    long GetPostNameOpNumber() const { return m_postNameOpNumber; }
    bool IsPostNameGiven() const { return m_postNameGiven; }
    const std::string& GetHeaderAxisNames() const { return m_headerAxisNames; }
    void SetInterpolationThresholdAngle(float angle) { m_interpolationThresholdAngle = angle; }
    float GetInterpolationThresholdAngle() const { return m_interpolationThresholdAngle; }

private:
    void Initialize();
    bool ValidateOperation() const;
    // What ValidateOperation found missing, in the user's words.
    std::string MissingOperationData() const;
    cadcam::qvTPoint3d<double> PostingWorkpiecePoint() const;
    // The record the creator takes its tool from.
    const qvCLToolRecord& PostingToolRecord() const;
    void ApplyOperationInfo();
    void AddToolsAndHolderTransforms(std::vector<cadcam::qvEnrichedTool>& tools);
    // The operation end of machine-move mode: the collected moves posted,
    // the "QV_MACHMOVE" records merged in.
    PostedTPPointer PostMachineMoveOperation();
    void AddWorkpieceTransforms(const cadcam::qvTPoint3d<double>& workpiecePoint);
    // The work-piece matrix of the machine definition times the relative
    // transform named after the work piece's parent, for newer machine files.
    void ApplyWorkpieceRelativeTransform();

    long m_opNumber;
    std::string m_opComment;
    std::list<qvCLToolRecord> m_tools;
    std::list<qvCLToolRecord>::iterator m_currentTool;
    misc::qvAutoPointer<qvCLToolPath> m_toolPath;
    misc::qvAutoPointer<qvCLMoveCollector> m_machineMoves;
    misc::qvAutoPointer<qvCLMoveCollector> m_ccMachineMoves;
    int m_ccState;
    int m_ccSide;
    double m_ccOffset;
    misc::qvAutoPointer<qvCLMachineMoveList> m_machineMovePostedTP;
    std::vector<int> m_stopMarks;
    std::vector<unsigned int> m_stopPositions;
    std::map<int, KeepPartsList> m_keepPartsByCLMove;
    std::map<int, KeepPartsList> m_keepPartsByPostedMove;
    misc::qvAutoPointer<post::qvMachDef> m_machineDefinition;
    std::vector<std::string> m_machineAxisNames;
    std::vector<std::string> m_axisNames;
    std::string m_machineDefinitionPath;
    post::qvLTXParam::MachineLimits m_machineLimits;
    cadcam::qvTPoint3d<double> m_workpiecePoint;
    int m_units;
    bool m_noToolPathGraphic;
    int m_moveMode;
    std::string m_headerAxisNames;
    std::string m_jobFileName;
    misc::qvAutoPointer<qvVeskanSimulation> m_simulation;
    OperationListPointer m_operations;
    misc::qvAutoPointer<veskan::qvToolPathGraphic<float>> m_toolPathGraphic;
    int m_graphicMoveLimit;
    int m_postedMoveCount;
    float m_interpolationThresholdAngle;
    double m_tolerance;
    std::string m_postName;
    long m_postNameOpNumber;
    bool m_postNameGiven;
    misc::qvAutoPointer<std::map<std::string, Matrix>> m_machineTransforms;
    std::map<std::string, cadcam::qvTPoint3d<double>> m_spindleDirections;
    std::string m_toolObjectName;
    std::string m_workpieceName;
    MountingList m_mountings;
    TransformList m_transforms;
    std::vector<qvVeskanOperationDefines::ToolJob> m_toolJobs;
    int m_moveCount;
    unsigned int m_finishedOperations;
    std::vector<int> m_machineMoveIndices;
    OperationInfoList m_operationInfos;
    misc::qvAutoPointer<cadcam::qvEnrichedPostedMove> m_lastPostedMove;
    bool m_usePreviousAxesAsReference;
    std::map<std::string, unsigned int> m_previousAxisMap;
    std::vector<std::string> m_previousAxisNames;
    MountingList m_previousMountings;
    std::string m_lastPostName;
    long m_lastPostNameOpNumber;
    MatrixPointer m_toolpathTransform;
    std::vector<qvCLRelativeTransform> m_relativeTransforms;

    // Preparation state of the current operation: the operation's infos are
    // applied once, and the XML is read again only when the post name or the
    // mountings differ from those of the last reading.
    bool m_operationInfoApplied;
    std::string m_readPostName;
    long m_readPostNameOpNumber;
    MountingList m_readMountings;

    // The machine definition scaled into the file's units for the kinematics
    // of machine and relative moves, kept while the definition and the units
    // stay the same.
    misc::qvAutoPointer<post::qvMachDef> m_kinematicMachine;
    misc::qvAutoPointer<post::qvMachDef> m_kinematicSource;
    int m_kinematicUnits;
};
