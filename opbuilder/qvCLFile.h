#pragma once

#include <list>
#include <string>
#include <vector>

#include "foundation/geometry/qvMatrix.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"
#include "opbuilder/qvCLMoveCollector.h"
#include "opbuilder/qvCLToolRecord.h"
#include "post/library/qvLTXParam.h"
#include "post/library/qvMachDef.h"

// The state of one reading of CL or binary tool-path input: what the CL
// commands set, the machine definition and the move targets.
class qvCLFile
{
public:
    typedef misc::qvAutoPointer<cadcam::qvMatrix<double, 4, 4>> MatrixPointer;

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

    // The road with a given machine definition: tolerance 0.01.
    qvCLFile(const misc::qvAutoPointer<post::qvMachDef>& machine,
             const cadcam::qvTPoint3d<double>& workpiecePoint,
             post::qvLTXParam::MachineLimits limits);

    void SetOpNumber(long number) { m_opNumber = number; }
    long GetOpNumber() const { return m_opNumber; }
    void SetOpComment(const std::string& comment) { m_opComment = comment; }
    const std::string& GetOpComment() const { return m_opComment; }

    // The records in the order they were begun; never empty.
    std::list<qvCLToolRecord>& GetToolRecords() { return m_tools; }
    qvCLToolRecord& GetCurrentToolRecord() { return *m_currentTool; }
    // One record in its initial state, current.
    void ResetToolRecords();
    // A new current record, only when the current one is complete.
    void OpenNextToolRecord();

    void SetMoveMode(int mode) { m_moveMode = mode; }
    int GetMoveMode() const { return m_moveMode; }
    misc::qvAutoPointer<post::qvMachDef>& GetMachineDefinition() { return m_machineDefinition; }
    cadcam::qvTPoint3d<double>& GetWorkpiecePosition() { return m_workpiecePoint; }
    // Every tool record takes the units.
    void SetUnits(int units);
    int GetUnits() const { return m_units; }
    void CountMove() { ++m_moveCount; }
    int GetMoveCount() const { return m_moveCount; }
    void SetToolpathTransform(const MatrixPointer& transform) { m_toolpathTransform = transform; }
    MatrixPointer& GetToolpathTransform() { return m_toolpathTransform; }
    // Axis names of the previous operation, which go with its last axis values.
    std::vector<std::string>& GetReferenceAxes() { return m_previousAxisNames; }
    void UsePreviousAxesAsReference() { m_usePreviousAxesAsReference = true; }
    bool GetUsePreviousOperationAxesAsReference() const { return m_usePreviousAxesAsReference; }
    double GetTolerance() const { return m_tolerance; }
    post::qvLTXParam::MachineLimits GetMachineLimits() const { return m_machineLimits; }

    // Cutter compensation: state 1 while on, 4 off; side 0 left, 1 right.
    int GetCompensationState() const { return m_ccState; }
    int GetCompensationSide() const { return m_ccSide; }
    double GetCompensationValue() const { return m_ccOffset; }
    void SetCompensation(int state, int side, double value);
    // The buffer while compensation is on, the normal target otherwise.
    misc::qvAutoPointer<qvCLMoveCollector>& GetCurrentCollector();
    misc::qvAutoPointer<qvCLMoveCollector>& GetMachineMoves() { return m_machineMoves; }
    // Replaces the recorded stretch by the compensated moves on the normal target.
    static void ApplyCutterCompensation(misc::qvAutoPointer<qvCLFile>& file);

    // The text from the first character that is none of 't', 'o', 'l'; "0"
    // when there is none.
    static std::string StripToolPrefix(const std::string& name);
    static std::string ToolNumberText(const std::string& name) { return StripToolPrefix(name); }
    // The number helpers' FormatRightAligned; a precision
    // outside 0 to 32767 throws qvmiscException 2576.
    static std::string FormatRightAligned(double value, int width, int precision);

    // Header and operation values of the CL commands.
    // The post name remembers the operation number it was read in.
    void SetPostName(const std::string& name);
    const std::string& GetPostName() const { return m_postName; }
    long GetPostNameOpNumber() const { return m_postNameOpNumber; }
    bool IsPostNameGiven() const { return m_postNameGiven; }
    void SetHeaderAxisNames(const std::string& names) { m_headerAxisNames = names; }
    const std::string& GetHeaderAxisNames() const { return m_headerAxisNames; }
    void SetInterpolationThresholdAngle(float angle) { m_interpolationThresholdAngle = angle; }
    float GetInterpolationThresholdAngle() const { return m_interpolationThresholdAngle; }

private:
    long m_opNumber;
    std::string m_opComment;
    std::list<qvCLToolRecord> m_tools;
    std::list<qvCLToolRecord>::iterator m_currentTool;
    misc::qvAutoPointer<qvCLMoveCollector> m_machineMoves;
    misc::qvAutoPointer<qvCLMoveCollector> m_ccMachineMoves;
    int m_ccState;
    int m_ccSide;
    double m_ccOffset;
    misc::qvAutoPointer<post::qvMachDef> m_machineDefinition;
    post::qvLTXParam::MachineLimits m_machineLimits;
    cadcam::qvTPoint3d<double> m_workpiecePoint;
    int m_units;
    int m_moveMode;
    double m_tolerance;
    int m_moveCount;
    bool m_usePreviousAxesAsReference;
    std::vector<std::string> m_previousAxisNames;
    MatrixPointer m_toolpathTransform;

    // Header and operation values of the CL commands.
    std::string m_headerAxisNames;
    float m_interpolationThresholdAngle = 0.0f;
    std::string m_postName;
    long m_postNameOpNumber = 0;
    bool m_postNameGiven = false;
};
