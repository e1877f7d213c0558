#pragma once

#include "foundation/misc/qvMeasurable.h"

namespace cc
{

// The check tolerance of the collision core: a length in the units of the
// tool. Every primitive keeps its own copy.
class qvTolerance : public measures::qvMeasurable
{
public:
    qvTolerance(measures::qvUnitsFactory::Units units, double length);
    qvTolerance(const qvTolerance& other) = default;
    qvTolerance& operator=(const qvTolerance& other) = default;
    ~qvTolerance() override;

    double GetValue() const { return m_length; }

    // Multiplies the length; the units are left to the base.
    void Scale(measures::qvUnitsFactory::Units units, const double& factor) override;

private:
    double m_length;
};

} // namespace cc
