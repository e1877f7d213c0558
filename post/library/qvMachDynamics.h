#pragma once

#include "foundation/misc/qvMeasurable.h"

namespace post
{

// Feed rate, rapid rate and tool-change time of the machine: they give moves
// without a feed their feed and time the posted moves.
class qvMachDynamics : public measures::qvMeasurable
{
public:
    qvMachDynamics();
    qvMachDynamics(measures::qvUnitsFactory::Units units, double feedRate, double rapidRate,
                   double toolChangeTime);
    qvMachDynamics(const qvMachDynamics& other) = default;
    qvMachDynamics& operator=(const qvMachDynamics& other);
    ~qvMachDynamics() override;

    // Scales the two rates; the tool-change time is a time and stays.
    void Scale(measures::qvUnitsFactory::Units units, const double& factor) override;

    bool operator==(const qvMachDynamics& other) const;
    bool operator!=(const qvMachDynamics& other) const { return !(*this == other); }

    double GetFeedRate() const { return m_feedRate; }
    void SetFeedRate(double value) { m_feedRate = value; }
    double GetRapidRate() const { return m_rapidRate; }
    void SetRapidRate(double value) { m_rapidRate = value; }
    double GetToolChangeTime() const { return m_toolChangeTime; }
    void SetToolChangeTime(double value) { m_toolChangeTime = value; }

private:
    double m_feedRate;
    double m_rapidRate;
    double m_toolChangeTime;
};

} // namespace post
