#pragma once

#include "verifier/api/qvVeskanVerifier.h"
#include "verifier/api/qvvCuttingResult.h"
#include "verifier/api/qvvQuaternion.h"
#include "verifier/workpiece/qvvWorkpieceHelpers.h"

#include <vector>

namespace Verifier
{

// The engine's engagement tracker. While tracking, the workpiece appends to
// the tracker's lists what the cutting edge removes from the nails of each
// view, and after each move the tracker turns that move's records into the
// removed volume and the angles around the tool where the edge touched
// material, binned by slice along the tool axis and by ring of its bottom.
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
    // Per slice or ring: the angle intervals without contact.
    typedef std::vector<qvvFloatIntervalNail> AngleTable;

    // Inactive, no records, each scaling 0 but for a step of 1.
    qvvEngagementHandling();

    // Attaches the lists to the verifier's workpiece for the cutting edge
    // (three views only for the dexel-block model) and takes the grid's
    // scalings; a thickness not above 1e-6 becomes the smallest step.
    void StartTracking(qvVeskanVerifier& verifier, float sliceThickness);
    // Detaches the lists when active; always empties them.
    void StopTracking(qvVeskanVerifier& verifier);
    // The volume and the angle tables of one move from the records it left;
    // nothing while inactive. Opposite start and end orientations cannot
    // be interpolated and throw.
    void ProcessMove(const MATH::Frame<float>& start, const MATH::Frame<float>& end);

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
    float GetSliceThickness() const { return m_sliceThickness; }
    float GetRemovedVolume() const { return m_removedVolume; }
    const AngleTable& GetHeightAngles() const { return m_heightAngles; }
    const AngleTable& GetRadiusAngles() const { return m_radiusAngles; }

    // Sum of the record lengths of each view that has records times the
    // view's cell area, averaged over those views (they measure the same
    // removal); 0 without records. Stored and returned.
    float ComputeRemovedVolume();

    // Empties the three lists and gives their storage back.
    void ReleaseResults();

    // The contact ranges of a table for the host: per entry the gaps
    // between consecutive free intervals, in increasing order.
    static void GetContactRanges(const AngleTable& table,
                                 qvVeskanVerifier::EngagementAngles& ranges);
    // Removes the contact range [start, end] (radians) from an entry,
    // wrapped into [0, 2 pi): a range passing 2 pi is removed as
    // [start, 2 pi] and [0, rest].
    static void RemoveContactRange(qvvFloatIntervalNail& entry, float start, float end);

private:
    // What one move shares among its records.
    struct MoveFrame
    {
        cadcam::qvTPoint3d<float> m_middle;
        cadcam::qvTPoint3d<float> m_axes[3];
        float m_feedX = 1.0f;
        float m_feedY = 0.0f;
        float m_largestCell = 0.0f;
    };

    // Bins the contact points of one view's records.
    void PrintEngagementAnglesForNailVec(View view, const MoveFrame& frame);
    void AddContactPoint(const cadcam::qvTPoint3d<float>& point, const MoveFrame& frame);

    qvVeskanVerifier::FieldCoordinateScaling m_scalings[AXIS_COUNT];
    ResultList m_results[VIEW_COUNT];
    bool m_active;
    // Bin size of the angle tables.
    float m_sliceThickness;
    AngleTable m_heightAngles;
    AngleTable m_radiusAngles;
    float m_removedVolume;
};

} // namespace Verifier
