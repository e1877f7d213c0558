#pragma once

#include <string>
#include <vector>

#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/tools/qvTool.h"
#include "foundation/tools/qvToolPartDefinition.h"

// The tool that the tool commands of a CL file fill, one per tool of an
// operation. Copies share the holder, arbor and tool objects.
class qvCLToolRecord
{
public:
    typedef misc::qvAutoPointer<cadcam::qvToolPartDefinition<double>> PartPointer;

    // Contours of a lathe cutting or holder part, extruded along one vector.
    struct LatheExtrusionPart
    {
        std::vector<cadcam::qv2dPolyLine<double>> contours;
        double value = 0.0;
        cadcam::qvTPoint3d<double> extrusionVector;
    };

    // Tool number -1, id "0", no tool, compensation and tolerance -1 (not
    // set), a default holder and arbor of the units.
    explicit qvCLToolRecord(int units = 1);
    // Shares holder, arbor and tool; the working references start empty.
    qvCLToolRecord(const qvCLToolRecord& other);
    qvCLToolRecord& operator=(const qvCLToolRecord& other);
    ~qvCLToolRecord();

    void SetToolId(const std::string& id) { m_toolId = id; }
    const std::string& GetToolId() const { return m_toolId; }
    void SetToolName(const std::string& name) { m_toolName = name; }
    const std::string& GetToolName() const { return m_toolName; }
    void SetToolNumber(int number) { m_toolNumber = number; }
    const int& GetToolNumber() const { return m_toolNumber; }
    void SetToolComment(const std::string& comment) { m_toolComment = comment; }
    const std::string& GetToolComment() const { return m_toolComment; }
    void SetLengthCompensation(double value) { m_lengthCompensation = value; }
    const double& GetLengthCompensation() const { return m_lengthCompensation; }
    void SetProfileChordalTolerance(double value) { m_profileChordalTolerance = value; }
    const double& GetProfileChordalTolerance() const { return m_profileChordalTolerance; }
    void SetUnits(int units) { m_units = units; }
    int GetUnits() const { return m_units; }

    const misc::qvAutoPointer<cadcam::qvHolderDefinition<double>>& GetHolder() const
    {
        return m_holder;
    }
    const misc::qvAutoPointer<cadcam::qvArborDefinition<double>>& GetArbor() const
    {
        return m_arbor;
    }
    const std::vector<PartPointer>& GetParts() const { return m_parts; }
    const misc::qvAutoPointer<cadcam::qvTool>& GetTool() const { return m_tool; }
    void SetTool(const misc::qvAutoPointer<cadcam::qvTool>& tool) { m_tool = tool; }

    // Number, tool, length compensation and profile tolerance all set: the
    // number is not -1, a core tool is held, neither double is exactly -1.
    bool IsToolDefined() const;
    // A wire tool of the diameter and height (a height up to 1e-12, or NaN,
    // takes ten diameters) and the record's units replaces the core tool; sets
    // the length compensation to 0. When the wire tool's constructor throws,
    // the record is unchanged.
    void DefineWireTool(double diameter, double height);

private:
    LatheExtrusionPart m_latheCuttingPart;
    LatheExtrusionPart m_latheHolderPart;
    LatheExtrusionPart* m_currentExtrusionPart;
    std::vector<double> m_pendingPoints;
    std::string m_toolId;
    std::string m_toolName;
    int m_toolNumber;
    std::string m_toolComment;
    misc::qvAutoPointer<cadcam::qvHolderDefinition<double>> m_holder;
    misc::qvAutoPointer<cadcam::qvArborDefinition<double>> m_arbor;
    std::vector<PartPointer> m_parts;
    misc::qvAutoPointer<cadcam::qvTool> m_tool;
    double m_lengthCompensation;
    double m_profileChordalTolerance;
    int m_units;
    cadcam::qvToolPartDefinition<double>* m_pendingDefinition;
};
