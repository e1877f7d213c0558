#pragma once

#include "verifier/intersection/qvvSolidPosition.h"
#include "verifier/intersection/qvvSweepDirections.h"

#include <cstdint>
#include <vector>

namespace Verifier
{

namespace SI
{
namespace Solid
{
class qvvSweeper;
} // namespace Solid
} // namespace SI

// Cuts a move whose tool axis turns into stamps (positions with axes) and
// drives a group of sweepers from stamp to stamp, each step straight and with
// the axis of its start. Sequence per move: BeginMove, FirstStamp, then
// NextStamp until it answers false.
class qvvSIStampInterpolator
{
public:
    // The group is the intersector's sweeper list (not owned, may grow after
    // construction); stampingDistance bounds the step of every position
    // coordinate, 0 for no bound.
    qvvSIStampInterpolator(const std::vector<SI::Solid::qvvSweeper*>* sweepers,
                           float stampingDistance);

    // From the configured maximum angle and, with a distance and a radius,
    // the chord of the group's rim.
    void UpdateAngleStep();
    // chainStart: the move begins a new chain, so its first stamp (the start
    // itself) is swept too. Starts every sweeper at the start.
    void BeginMove(const qvvSolidPosition& start, const qvvSolidPosition& end, bool chainStart);
    void FirstStamp();
    bool NextStamp();
    // Writes the stamp counts (when asked for) and resets them.
    void PrintStatistics();

    // Stamp k < GetStampCount() of the current move.
    void GetStamp(int32_t k, cadcam::qvTPoint3d<float>& position,
                  cadcam::qvTPoint3d<float>& orientation) const;
    int32_t GetStampCount() const { return m_stampCount; }
    // The sweepers the stamps go to (null: all); the angle step still
    // follows all of them.
    void SetActiveSweepers(const std::vector<SI::Solid::qvvSweeper*>* active) { m_active = active; }
    float GetAngleStep() const { return m_angleStep; }
    float GetGroupRadius() const;
    // The highest point above the tip of the active sweepers that go stamp
    // by stamp.
    float GetStampedHeight() const;
    uint32_t GetTotalStamps() const { return m_totalStamps; }
    uint32_t GetLargestStampCount() const { return m_largestStampCount; }
    uint32_t GetMoveCount() const { return m_moveCount; }

private:
    // The configured maximum angle per stamp, in radians.
    static float ConfiguredAngle();
    void StartSweepers(const qvvSolidPosition& position);
    const std::vector<SI::Solid::qvvSweeper*>& Active() const
    {
        return m_active != nullptr ? *m_active : *m_sweepers;
    }
    // The pose a share t of the way through the move.
    void PoseAt(double t, cadcam::qvTPoint3d<float>& position,
                cadcam::qvTPoint3d<float>& orientation) const;
    // The sweepers that step through turns go the whole move in pieces
    // whose chords stay close to the path.
    void StepThroughTurn();

    const std::vector<SI::Solid::qvvSweeper*>* m_sweepers;
    const std::vector<SI::Solid::qvvSweeper*>* m_active = nullptr;
    float m_stampingDistance;
    float m_angleStep = 0.0f;
    int32_t m_stampCount = 0;
    int32_t m_stampIndex = 0;
    bool m_firstSweepDone = false;
    cadcam::qvTPoint3d<float> m_startPosition;
    cadcam::qvTPoint3d<float> m_startOrientation;
    cadcam::qvTPoint3d<float> m_endOrientation;
    cadcam::qvTPoint3d<float> m_positionDelta;
    cadcam::qvTPoint3d<float> m_endPosition;
    // The axes turn from the start orientation towards m_turnDirection (a
    // unit vector normal to it) by m_turnAngle over the move.
    cadcam::qvTPoint3d<double> m_turnDirection;
    double m_turnAngle = 0.0;
    cadcam::qvTPoint3d<float> m_lastPosition;
    qvvUnitVectorDirections m_lastOrientation;
    uint32_t m_totalStamps = 0;
    uint32_t m_largestStampCount = 0;
    uint32_t m_moveCount = 0;
};

} // namespace Verifier
