#pragma once

#include "verifier/api/qvVeskanVerifier.h"
#include "verifier/workpiece/qvvCuttingResult.h"

#include <vector>

namespace Verifier
{

// The engine's engagement tracker. While tracking, the workpiece appends to
// the tracker's lists what the cutting edge removes from the nails of each
// view, and the tracker turns one move's records into the removed volume.
class qvvEngagementHandling
{
public:
    // The views that report, in the order of the lists: nails along z, y, x.
    enum View
    {
        VIEW_XYZ = 0,
        VIEW_ZXY = 1,
        VIEW_YZX = 2,
        VIEW_COUNT = 3
    };
    // Grid axes of the scalings.
    enum Axis
    {
        AXIS_X = 0,
        AXIS_Y = 1,
        AXIS_Z = 2,
        AXIS_COUNT = 3
    };
    typedef std::vector<qvvCuttingResultRecord> ResultList;

    // Inactive, no records, each scaling 0 but for a step of 1.
    qvvEngagementHandling();

    // The workpiece fills these when tracking starts.
    qvVeskanVerifier::FieldCoordinateScaling& GetScaling(Axis axis) { return m_scalings[axis]; }
    const qvVeskanVerifier::FieldCoordinateScaling& GetScaling(Axis axis) const
    {
        return m_scalings[axis];
    }

    // The list the workpiece writes for a view (registered only for the
    // views the workpiece has).
    ResultList& GetResults(View view) { return m_results[view]; }
    const ResultList& GetResults(View view) const { return m_results[view]; }

    bool IsActive() const { return m_active; }
    float GetTolerance() const { return m_tolerance; }
    float GetRemovedVolume() const { return m_removedVolume; }

    // Sum of the record lengths of each view that has records times the
    // view's cell area, averaged over those views (they measure the same
    // removal); 0 without records. Stored and returned.
    float ComputeRemovedVolume();

    // Empties the three lists and gives their storage back.
    void ReleaseResults();

private:
    qvVeskanVerifier::FieldCoordinateScaling m_scalings[AXIS_COUNT];
    ResultList m_results[VIEW_COUNT];
    bool m_active;
    // Bin size of the engagement tables; the smallest grid step when the
    // caller gives none.
    float m_tolerance;
    float m_removedVolume;
};

} // namespace Verifier
