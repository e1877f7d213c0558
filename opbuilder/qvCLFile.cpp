#include "opbuilder/qvCLFile.h"

#include <cstdint>
#include <limits>

#include "foundation/misc/qvmiscException.h"
#include "opbuilder/qvCLNumberHelpers.h"

namespace
{
// Chordal tolerance of the road with a given machine definition.
const double kDefaultTolerance = 0.01;
// qvmiscException "Conversion from value to string failed."
const uint32_t kFormatFailed = 2576;
} // namespace

qvCLFile::qvCLFile(const misc::qvAutoPointer<post::qvMachDef>& machine,
                   const cadcam::qvTPoint3d<double>& workpiecePoint,
                   post::qvLTXParam::MachineLimits limits)
    : m_opNumber(-1), m_machineMoves(new qvCLMoveCollector()),
      m_ccMachineMoves(new qvCLMoveCollector()), m_ccState(CC_OFF), m_ccSide(0), m_ccOffset(0.0),
      m_machineDefinition(machine), m_machineLimits(limits), m_workpiecePoint(workpiecePoint),
      m_units(1), m_moveMode(MOVE_MODE_NONE), m_tolerance(kDefaultTolerance), m_moveCount(0),
      m_usePreviousAxesAsReference(false)
{
    ResetToolRecords();
}

void qvCLFile::ResetToolRecords()
{
    m_tools.clear();
    m_tools.emplace_back(m_units);
    m_currentTool = m_tools.begin();
}

void qvCLFile::OpenNextToolRecord()
{
    if (!m_currentTool->IsToolDefined())
        return;
    m_tools.emplace_back(m_units);
    m_currentTool = std::prev(m_tools.end());
}

void qvCLFile::SetUnits(int units)
{
    m_units = units;
    for (qvCLToolRecord& record : m_tools)
        record.SetUnits(units);
}

void qvCLFile::SetCompensation(int state, int side, double value)
{
    m_ccState = state;
    m_ccSide = side;
    m_ccOffset = value;
}

misc::qvAutoPointer<qvCLMoveCollector>& qvCLFile::GetCurrentCollector()
{
    return m_ccState == CC_CONTROL ? m_ccMachineMoves : m_machineMoves;
}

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
    return ::FormatRightAligned(value, width, static_cast<int16_t>(precision));
}

void qvCLFile::SetPostName(const std::string& name)
{
    m_postName = name;
    m_postNameOpNumber = m_opNumber;
    m_postNameGiven = true;
}
