#pragma once

#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"
#include "verifier/engine/qvvMeasurementElements.h"
#include "verifier/simulation/qvvToolMoveSimulationList.h"

#include <cstdint>
#include <vector>

namespace Verifier
{

class qvvEngine;
class qvvWorkpiece;

// A box of the scene that a zoom covers, with the precision that belongs to
// it. Undefined coordinates and precision are -3e38.
class qvvMeasurementZoomBox : public qvv3DElement
{
public:
    static constexpr float kUndefined = -3e38f;

    qvvMeasurementZoomBox();

    // A corner is defined unless all three of its coordinates are undefined.
    bool HasFirstCorner() const;
    bool HasSecondCorner() const;

    cadcam::qvTPoint3d<float> m_firstCorner;
    cadcam::qvTPoint3d<float> m_secondCorner;
    float m_precision;
};

// The zoom state of one engine: box 0 is the full-size state, box `level`
// the pending box the user draws; the level is 1 (not zoomed) or 2 between
// operations.
class qvvZooming
{
public:
    explicit qvvZooming(qvvEngine& engine);
    ~qvvZooming();
    qvvZooming(const qvvZooming&) = delete;
    qvvZooming& operator=(const qvvZooming&) = delete;

    void ResetZoom();
    // A zoom that fails leaves the zoom, the engine's stock and target, its
    // precision and constrain area as they were, and throws.
    void IncreaseZoom();
    void DecreaseZoom();
    bool ZoomToNewBox(const qvvMeasurementZoomBox& from, const qvvMeasurementZoomBox& to);
    // Fills the pending box from what the viewport shows of the workpiece.
    bool ComputeDynamicZoomBox();
    void AddPointToZoomBox(const cadcam::qvTPoint3d<float>& point);
    void ClearPendingZoomBox();
    // After the scene: the current box (debug) and the pending box.
    void Draw();

    uint32_t GetZoomLevel() const { return m_level; }
    const std::vector<qvvMeasurementZoomBox>& GetZoomBoxes() const { return m_boxes; }
    // The host's constrain area before the first zoom; it comes back when
    // the zoom ends.
    bool IsPreZoomAreaEnabled() const { return m_preZoomAreaEnabled; }

private:
    struct Snapshot;
    // What a zoom changes, kept so that a failed one can be undone.
    void Capture(Snapshot& snapshot) const;
    void RollBack(const Snapshot& snapshot);
    // The render instances of the workpieces the snapshot held that the
    // engine holds no more (or, on a roll-back, of those it made since).
    void ReleaseDropped(const Snapshot& snapshot, bool rolledBack);
    // Deletes the render instances of a workpiece the zoom drops.
    void DiscardWorkpiece(const misc::qvAutoPointer<qvvWorkpiece>& workpiece);
    // Cuts the moves simulated while zoomed into the restored full-size
    // stock, with the replay events made meanwhile.
    void CatchUpRestoredWorkpiece();
    // Level change and ZoomToNewBox of IncreaseZoom and DecreaseZoom.
    void ApplyIncrease();
    void ApplyDecrease();

    std::vector<qvvMeasurementZoomBox> m_boxes;
    uint32_t m_level = 1;
    qvvEngine& m_engine;
    // The engine's constrain area before the first zoom.
    bool m_preZoomAreaEnabled = false;
    cadcam::qvTPoint3d<float> m_preZoomMin;
    cadcam::qvTPoint3d<float> m_preZoomMax;
    // The simulated moves when the full-size stock was put aside, and the
    // replay events applied to it by then: moves simulated while zoomed are
    // cut into it again when it comes back.
    uint32_t m_backupMoveCount = 0;
    std::vector<misc::qvAutoPointer<qvvToolMoveSimulationList::Event>> m_backupAppliedEvents;
};

} // namespace Verifier
