#pragma once

#include <list>
#include <string>
#include <vector>

#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvBinStream.h"
#include "foundation/tools/qvTool.h"
#include "foundation/tools/qvToolPartDefinition.h"

// The tool that the tool commands of a CL file fill, one per tool of an
// operation. Copies share the holder, arbor and tool objects.
//
// Profile points given one by one wait in the pending points until the next
// tool operation places them: into the part defined last when its profile is
// still empty, else into the empty last contour of the current lathe part.
class qvCLToolRecord
{
public:
    typedef misc::qvAutoPointer<cadcam::qvToolPartDefinition<double>> PartPointer;
    typedef std::list<PartPointer> PartList;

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

    // Id "0", number -1, no tool, compensation and tolerance -1, no current
    // lathe part, both lathe parts emptied; the definitions and the pending
    // points stay.
    void Reset();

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
    const PartList& GetParts() const { return m_parts; }
    int GetCuttingPartCount() const { return m_cuttingPartCount; }
    int GetNonCuttingPartCount() const { return m_nonCuttingPartCount; }
    const misc::qvAutoPointer<cadcam::qvTool>& GetTool() const { return m_tool; }
    void SetTool(const misc::qvAutoPointer<cadcam::qvTool>& tool) { m_tool = tool; }

    const std::vector<double>& GetPendingPoints() const { return m_pendingPoints; }
    const LatheExtrusionPart& GetLatheCuttingPart() const { return m_latheCuttingPart; }
    const LatheExtrusionPart& GetLatheHolderPart() const { return m_latheHolderPart; }
    // The lathe part that takes contours and the extrusion vector, or null.
    const LatheExtrusionPart* GetCurrentLathePart() const { return m_currentExtrusionPart; }

    // Number, tool, length compensation and profile tolerance all set: the
    // number is not -1, a core tool is held, neither double is exactly -1.
    bool IsToolDefined() const;
    // A wire tool of the diameter and height (a height up to 1e-12, or NaN,
    // takes ten diameters) and the record's units replaces the core tool; sets
    // the length compensation to 0. When the wire tool's constructor throws,
    // the record is unchanged.
    void DefineWireTool(double diameter, double height);

    // A typed tool chosen from the cutter values: taper angle first, then
    // point angle, then the corner radius (none, half the diameter, other);
    // the flag picks the slot, lollipop and dove kinds. A constructor that
    // refuses the values throws and the earlier tool stays.
    void DefineApt(double diameter, double fluteLength, double shoulderLength, double cornerRadius,
                   double pointAngle, double taperAngle, bool flag);
    // Diameter-height pairs, halved to radii. Refused once the tool exists.
    void DefineHolder(const std::vector<double>& values);
    void DefineArbor(const std::vector<double>& values);
    void AddNonCuttingPart(const std::vector<double>& values);
    void AddCuttingPart(const std::vector<double>& values);
    // The lathe part becomes current and keeps the value.
    void SetLatheCuttingPart(double value);
    void SetLatheHolderPart(double value);
    // A contour of (x, z) pairs as given, appended to the current lathe part.
    void AddContour(const std::vector<double>& values);
    // Appends one (x, z) pair to the pending points.
    void AddPoint(double x, double z);
    // Of the current lathe part; the pending points stay pending.
    void SetExtrusionVector(double x, double y, double z);
    // Builds the tool from the parts (a generic revolved tool) or, without
    // parts, from the current lathe part (a lathe tool); 25029 otherwise.
    void Complete();
    // Number, tool record, comment, length compensation and tolerance, as
    // the binary tool-path file stores them. A short or corrupt record
    // throws and leaves the record unchanged.
    void ReadFromStream(misc::qvBinInputStream& stream);

private:
    enum DefinitionKind
    {
        HOLDER,
        ARBOR,
        NON_CUTTING_PART,
        CUTTING_PART
    };

    void PlacePendingPoints();
    void DefinePart(DefinitionKind kind, const std::vector<double>& values);
    void SetCurrentLathePart(LatheExtrusionPart& part, double value);
    LatheExtrusionPart& CurrentLathePartOrThrow();
    void BuildLatheTool();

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
    PartList m_parts;
    misc::qvAutoPointer<cadcam::qvTool> m_tool;
    double m_lengthCompensation;
    double m_profileChordalTolerance;
    int m_units;
    // Shared with the holder, arbor or part it names, so it cannot dangle.
    PartPointer m_pendingDefinition;
    int m_cuttingPartCount;
    int m_nonCuttingPartCount;
};
