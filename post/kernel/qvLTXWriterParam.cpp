/*
 * Holds the NC output settings, fills them with defaults and checks axis names before accepting
 * them. Construction sets the units first and then runs Default, which derives the precision from
 * them. Copying is split: Copy takes everything except the axis names, which the copy constructor
 * and the assignment each handle themselves.
 */
#include "post/kernel/qvLTXWriterParam.h"

#include "post/library/qvPostException.h"

namespace
{

constexpr int kDefaultProgNo = 1;
constexpr int kDefaultToolNumber = 1;
constexpr int kDefaultStartLineNo = 10;
constexpr int kDefaultLineNoIncrement = 5;
constexpr int kDefaultSpindleSpeed = 1000;
constexpr int32_t kDefaultCoordinatesType = 2;
constexpr unsigned short kMetricPrecision = 3;
constexpr unsigned short kInchPrecision = 5;
const char* const kDefaultToolComment = "SAMPLE TOOL";
const char* const kDefaultToolPathComment = "SOME 5 AXIS OPERATION";

constexpr uint32_t kWrongNameCount = 5003;
constexpr uint32_t kDuplicateName = 5004;
constexpr uint32_t kUnknownMachineType = 5031;
constexpr unsigned int kNamesOf3Axes = 3;

} // namespace

qvLTXWriterParam::qvLTXWriterParam(measures::qvUnitsFactory::Units units) : m_units(units)
{
    Default();
}

// The names are copied in the initializer list because Copy leaves them out.
qvLTXWriterParam::qvLTXWriterParam(const qvLTXWriterParam& other) : m_axisNames(other.m_axisNames)
{
    Copy(other);
}

qvLTXWriterParam& qvLTXWriterParam::operator=(const qvLTXWriterParam& other)
{
    if (this != &other)
    {
        Copy(other);
        m_axisNames = other.m_axisNames;
    }
    return *this;
}

qvLTXWriterParam::~qvLTXWriterParam() = default;

void qvLTXWriterParam::Default()
{
    m_absoluteMachineCoords = false;
    m_progNo = kDefaultProgNo;
    // Five names, the count that SetAxisNames expects for AXES_5.
    m_axisNames = {"X", "Y", "Z", "A", "B"};
    m_toolComment = kDefaultToolComment;
    m_toolPathComment = kDefaultToolPathComment;
    m_toolNumber = kDefaultToolNumber;
    m_startLineNo = kDefaultStartLineNo;
    m_lineNoIncrement = kDefaultLineNoIncrement;
    m_spindleSpeed = kDefaultSpindleSpeed;
    // The enum declares no enumerators, so the number has to be cast; its fixed int32_t base lets
    // it hold any such value.
    m_coordinatesType = static_cast<OutputCoordinatesType>(kDefaultCoordinatesType);
    m_ncFormat = static_cast<OutputNCFormat>(0);
    // METRIC gives 3, any other units 5. A later SetUnits does not come back here, so the
    // precision then has to be set separately.
    m_ncPrecision = m_units == measures::qvUnitsFactory::METRIC ? kMetricPrecision : kInchPrecision;
    m_withTLC = true;
    m_arcFormat = static_cast<OutputArcFormat>(0);
}

// A new field has to be added here, or both the copy constructor and the assignment miss it.
void qvLTXWriterParam::Copy(const qvLTXWriterParam& other)
{
    m_absoluteMachineCoords = other.m_absoluteMachineCoords;
    m_units = other.m_units;
    m_progNo = other.m_progNo;
    m_toolComment = other.m_toolComment;
    m_toolPathComment = other.m_toolPathComment;
    m_toolNumber = other.m_toolNumber;
    m_startLineNo = other.m_startLineNo;
    m_lineNoIncrement = other.m_lineNoIncrement;
    m_spindleSpeed = other.m_spindleSpeed;
    m_coordinatesType = other.m_coordinatesType;
    m_ncFormat = other.m_ncFormat;
    m_ncPrecision = other.m_ncPrecision;
    m_withTLC = other.m_withTLC;
    m_arcFormat = other.m_arcFormat;
}

// All checks come before the assignment, which is why a rejected list changes nothing. Each pair
// is compared once and exactly: "A" and "a" count as different, two empty names as equal.
void qvLTXWriterParam::SetAxisNames(const std::vector<std::string>& names, unsigned int expected)
{
    if (names.size() != expected)
        throw post::qvPostException(kWrongNameCount);
    for (size_t i = 0; i < names.size(); ++i)
        for (size_t j = i + 1; j < names.size(); ++j)
            if (names[i] == names[j])
                throw post::qvPostException(kDuplicateName);
    m_axisNames = names;
}

void qvLTXWriterParam::SetAxisNames(const std::vector<std::string>& names,
                                    post::qvMachDef::NumbersOfAxes kind)
{
    if (kind < post::qvMachDef::AXES_3 || kind > post::qvMachDef::AXES_6)
        throw post::qvPostException(kUnknownMachineType);
    // Relies on the kinds being consecutive: AXES_5 lies two above AXES_3, giving 3 + 2 = 5 names.
    // The range check above keeps the difference from going negative before the unsigned cast.
    SetAxisNames(names, kNamesOf3Axes + static_cast<unsigned int>(kind - post::qvMachDef::AXES_3));
}
