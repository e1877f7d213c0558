#pragma once

#include "foundation/misc/qvMeasurable.h"
#include "post/library/qvMachDef.h"

#include <cstdint>
#include <string>
#include <vector>

// The settings with which a caller writes posted moves out as an NC
// program. The library keeps, copies, saves and loads them; it writes no
// NC program itself.
class qvLTXWriterParam
{
public:
    // Stored and handed on as numbers; the library gives their values no
    // meaning of its own.
    enum OutputCoordinatesType : int32_t
    {
    };
    enum OutputNCFormat : int32_t
    {
    };
    enum OutputArcFormat : int32_t
    {
    };

    explicit qvLTXWriterParam(measures::qvUnitsFactory::Units units);
    qvLTXWriterParam(const qvLTXWriterParam& other);
    qvLTXWriterParam& operator=(const qvLTXWriterParam& other);
    ~qvLTXWriterParam();

    // Every field but the units; the precision follows the current units.
    void Default();

    bool GetOutputAbsoluteMachineCoordsFlag() const { return m_absoluteMachineCoords; }
    void SetOutputAbsoluteMachineCoordsFlag(bool value) { m_absoluteMachineCoords = value; }
    measures::qvUnitsFactory::Units GetUnits() const { return m_units; }
    // Leaves the precision as it is.
    void SetUnits(measures::qvUnitsFactory::Units units) { m_units = units; }
    int GetProgNo() const { return m_progNo; }
    void SetProgNo(int value) { m_progNo = value; }

    std::vector<std::string> GetAxisNames() const { return m_axisNames; }
    // Post error 5003 when the count differs from the expected one, 5004 for
    // two equal names; the names stay as they were on either.
    void SetAxisNames(const std::vector<std::string>& names, unsigned int expected);
    // The kind gives the count (3 to 6 names); another kind is post error
    // 5031 before the names are looked at.
    void SetAxisNames(const std::vector<std::string>& names, post::qvMachDef::NumbersOfAxes kind);

    std::string GetToolComment() const { return m_toolComment; }
    void SetToolComment(const std::string& value) { m_toolComment = value; }
    std::string GetToolPathComment() const { return m_toolPathComment; }
    void SetToolPathComment(const std::string& value) { m_toolPathComment = value; }
    int GetToolNumber() const { return m_toolNumber; }
    void SetToolNumber(int value) { m_toolNumber = value; }
    int GetStartLineNo() const { return m_startLineNo; }
    void SetStartLineNo(int value) { m_startLineNo = value; }
    int GetLineNoIncrement() const { return m_lineNoIncrement; }
    void SetLineNoIncrement(int value) { m_lineNoIncrement = value; }
    int GetSpindleSpeed() const { return m_spindleSpeed; }
    void SetSpindleSpeed(int value) { m_spindleSpeed = value; }
    const OutputCoordinatesType& GetOutputCoordinatesType() const { return m_coordinatesType; }
    void SetOutputCoordinatesType(const OutputCoordinatesType& value) { m_coordinatesType = value; }
    const OutputNCFormat& GetOutputNCFormat() const { return m_ncFormat; }
    void SetOutputNCFormat(const OutputNCFormat& value) { m_ncFormat = value; }
    unsigned short GetOutputNCPrecision() const { return m_ncPrecision; }
    void SetOutputNCPrecision(unsigned short value) { m_ncPrecision = value; }
    bool IsWithTLC() const { return m_withTLC; }
    void SetWithTLC(bool value) { m_withTLC = value; }
    const OutputArcFormat& GetOutputArcFormat() const { return m_arcFormat; }
    void SetOutputArcFormat(const OutputArcFormat& value) { m_arcFormat = value; }

private:
    // Every field but the axis names.
    void Copy(const qvLTXWriterParam& other);

    bool m_absoluteMachineCoords;
    measures::qvUnitsFactory::Units m_units;
    int m_progNo;
    std::vector<std::string> m_axisNames;
    std::string m_toolComment;
    std::string m_toolPathComment;
    int m_toolNumber;
    int m_startLineNo;
    int m_lineNoIncrement;
    int m_spindleSpeed;
    OutputCoordinatesType m_coordinatesType;
    OutputNCFormat m_ncFormat;
    unsigned short m_ncPrecision;
    bool m_withTLC;
    OutputArcFormat m_arcFormat;
};
