#include "opbuilder/qvCLToolRecord.h"

#include <cmath>

#include "foundation/tools/qvWireTool.h"

namespace
{
// Heights up to this are taken as not given.
const double kWireHeightTolerance = 1e-12;
// A wire without a height is this many diameters high.
const double kWireHeightPerDiameter = 10.0;
// Compensation and tolerance of a record that has not been given them.
const double kNotSet = -1.0;

measures::qvUnitsFactory::Units ToUnits(int units)
{
    return static_cast<measures::qvUnitsFactory::Units>(units);
}
} // namespace

qvCLToolRecord::qvCLToolRecord(int units)
    : m_currentExtrusionPart(nullptr), m_toolId("0"), m_toolNumber(-1),
      m_holder(new cadcam::qvHolderDefinition<double>(ToUnits(units))),
      m_arbor(new cadcam::qvArborDefinition<double>(ToUnits(units))),
      m_lengthCompensation(kNotSet), m_profileChordalTolerance(kNotSet), m_units(units),
      m_pendingDefinition(nullptr)
{
}

qvCLToolRecord::qvCLToolRecord(const qvCLToolRecord& other)
    : m_latheCuttingPart(other.m_latheCuttingPart), m_latheHolderPart(other.m_latheHolderPart),
      m_currentExtrusionPart(nullptr), m_pendingPoints(other.m_pendingPoints),
      m_toolId(other.m_toolId), m_toolName(other.m_toolName), m_toolNumber(other.m_toolNumber),
      m_toolComment(other.m_toolComment), m_holder(other.m_holder), m_arbor(other.m_arbor),
      m_parts(other.m_parts), m_tool(other.m_tool),
      m_lengthCompensation(other.m_lengthCompensation),
      m_profileChordalTolerance(other.m_profileChordalTolerance), m_units(other.m_units),
      m_pendingDefinition(nullptr)
{
}

qvCLToolRecord& qvCLToolRecord::operator=(const qvCLToolRecord& other)
{
    if (this != &other)
    {
        m_latheCuttingPart = other.m_latheCuttingPart;
        m_latheHolderPart = other.m_latheHolderPart;
        m_currentExtrusionPart = nullptr;
        m_pendingPoints = other.m_pendingPoints;
        m_toolId = other.m_toolId;
        m_toolName = other.m_toolName;
        m_toolNumber = other.m_toolNumber;
        m_toolComment = other.m_toolComment;
        m_holder = other.m_holder;
        m_arbor = other.m_arbor;
        m_parts = other.m_parts;
        m_tool = other.m_tool;
        m_lengthCompensation = other.m_lengthCompensation;
        m_profileChordalTolerance = other.m_profileChordalTolerance;
        m_units = other.m_units;
        m_pendingDefinition = nullptr;
    }
    return *this;
}

qvCLToolRecord::~qvCLToolRecord() = default;

bool qvCLToolRecord::IsToolDefined() const
{
    return m_toolNumber != -1 && !m_tool.IsNull() && m_lengthCompensation != kNotSet &&
           m_profileChordalTolerance != kNotSet;
}

void qvCLToolRecord::DefineWireTool(double diameter, double height)
{
    // NaN fails the comparison and takes the default height too.
    const double h = height > kWireHeightTolerance ? height : kWireHeightPerDiameter * diameter;
    misc::qvAutoPointer<cadcam::qvTool> wire(new cadcam::qvWireTool(
        static_cast<float>(diameter), static_cast<float>(h), ToUnits(m_units)));
    m_tool = wire;
    m_lengthCompensation = 0.0;
}
