#pragma once

#include "foundation/misc/qvmeasuresException.h"

#include <cstdint>

namespace measures
{

class qvUnitsFactory
{
public:
    // Stored in files and interfaces as 32 bits.
    enum Units : int32_t
    {
        METRIC = 1,
        INCH = 2
    };

    // The factor that converts lengths from one system to the other; an
    // undefined pair throws qvmeasuresException 2146.
    static double GetScaleFactor(Units from, Units to);
};

// Base of every value that carries lengths: knows its unit system and has the
// derived class rescale its numbers when the system changes.
class qvMeasurable
{
public:
    // Units other than metric or inch throw qvmeasuresException 2141.
    explicit qvMeasurable(qvUnitsFactory::Units units);
    qvMeasurable(const qvMeasurable& other);
    qvMeasurable& operator=(const qvMeasurable& other);
    virtual ~qvMeasurable();

    qvUnitsFactory::Units GetUnits() const { return m_units; }

    // Equal when both carry the same units; derived comparisons start here.
    bool operator==(const qvMeasurable& other) const;

    // Converts to the new units, or with relabelOnly only changes the label.
    // The units are stored after Scale returns, so a failing Scale leaves
    // them as they were.
    void SetUnits(qvUnitsFactory::Units units, bool relabelOnly = false);

protected:
    // Multiplies every length by the factor; called while the object still
    // carries its old units.
    virtual void Scale(qvUnitsFactory::Units units, const double& factor) = 0;

private:
    qvUnitsFactory::Units m_units;
};

} // namespace measures
