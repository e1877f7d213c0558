/*
 * Converts values that carry lengths between metric and inch. SetUnits checks the new units, gets
 * the factor from GetScaleFactor and hands it to the derived class's Scale before storing the
 * units. Refused units or pairs surface as qvmeasuresException, whose text is looked up by its
 * code.
 */
#include "foundation/misc/qvMeasurable.h"

qvmeasuresException::qvmeasuresException(uint32_t code, const misc::qvException* previous)
    : misc::qvException(code, "Unknown error.", previous)
{
    SetErrorMessage(GetTableText(code));
}

const char* qvmeasuresException::GetTableText(uint32_t code)
{
    switch (code)
    {
    case 2141:
        return "Unknown Units";
    case 2146:
        return "Undefined ScaleFactor";
    default:
        return "Unknown error.";
    }
}

QV_EXCEPTION_CLONE_IMPL(qvmeasuresException)

namespace measures
{
namespace
{

const uint32_t kUnknownUnits = 2141;
const uint32_t kUndefinedScaleFactor = 2146;

const double kMillimetresPerInch = 25.4;

// The enum has a fixed 32-bit base, so a cast from a stored number can hold a value outside the
// two enumerators.
bool IsValid(qvUnitsFactory::Units units)
{
    return units == qvUnitsFactory::METRIC || units == qvUnitsFactory::INCH;
}

} // namespace

double qvUnitsFactory::GetScaleFactor(Units from, Units to)
{
    // Tested first, so equal units give 1.0 without being checked for validity.
    if (from == to)
        return 1.0;
    // For example, 50.8 in metric times 1 / 25.4 gives 2 inches.
    if (from == METRIC && to == INCH)
        return 1.0 / kMillimetresPerInch;
    if (from == INCH && to == METRIC)
        return kMillimetresPerInch;
    throw qvmeasuresException(kUndefinedScaleFactor);
}

qvMeasurable::qvMeasurable(qvUnitsFactory::Units units) : m_units(units)
{
    if (!IsValid(units))
        throw qvmeasuresException(kUnknownUnits);
}

qvMeasurable::qvMeasurable(const qvMeasurable& other) = default;

qvMeasurable& qvMeasurable::operator=(const qvMeasurable& other)
{
    if (this != &other)
        m_units = other.m_units;
    return *this;
}

qvMeasurable::~qvMeasurable() = default;

bool qvMeasurable::operator==(const qvMeasurable& other) const
{
    return this == &other || m_units == other.m_units;
}

void qvMeasurable::SetUnits(qvUnitsFactory::Units units, bool relabelOnly)
{
    if (!IsValid(units))
        throw qvmeasuresException(kUnknownUnits);
    if (units == m_units)
        return;
    if (!relabelOnly)
        Scale(units, qvUnitsFactory::GetScaleFactor(m_units, units));
    m_units = units;
}

} // namespace measures
