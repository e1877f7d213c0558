#pragma once

#include "verifier/intersection/qvvSolidPosition.h"
#include "verifier/intersection/qvvSweepDirections.h"

namespace Verifier
{
namespace SI
{
namespace Solid
{

// Removes what one revolved element of a tool part passes through along a
// chain of straight moves with a fixed orientation. Call order for a chain
// P0 -> ... -> Pn: Start(P0); per move Sweep(dk), Step(dk, Pk); Finish().
// Positions are the centre of the element's lower end.
class qvvSweeper
{
public:
    qvvSweeper(float radius, float distToTip, float height, bool bottomCapped, bool topCapped)
        : m_radius(radius), m_distToTip(distToTip), m_height(height), m_bottomCapped(bottomCapped),
          m_topCapped(topCapped)
    {
    }
    virtual ~qvvSweeper() = default;
    qvvSweeper(const qvvSweeper&) = delete;
    qvvSweeper& operator=(const qvvSweeper&) = delete;

    // Places the sweeper with no pending move.
    virtual void Start(const qvvSolidPosition& position) = 0;
    // Scans what the move exposes at the current position: the move-start
    // pieces, or the joint between the pending move and this one.
    virtual void Sweep(const qvvSweepDirections& move) = 0;
    // Scans the swept part up to the end position, then keeps the move
    // pending there.
    virtual void Step(const qvvSweepDirections& move, const qvvSolidPosition& end) = 0;
    // Scans the end of the pending move (the standing pieces without one).
    virtual void Finish() = 0;
    // Whether a turning move is better given to this sweeper as a few
    // straight steps of its own than stamp by stamp (its swept volume does
    // not depend on the axis).
    virtual bool StepsThroughTurns() const { return false; }
    virtual void SetBottomCapped(bool capped) { m_bottomCapped = capped; }
    virtual void SetTopCapped(bool capped) { m_topCapped = capped; }

    float GetRadius() const { return m_radius; }
    float GetDistToTip() const { return m_distToTip; }
    float GetHeight() const { return m_height; }
    bool IsBottomCapped() const { return m_bottomCapped; }
    bool IsTopCapped() const { return m_topCapped; }

protected:
    float m_radius;
    float m_distToTip;
    float m_height;
    bool m_bottomCapped;
    bool m_topCapped;
};

} // namespace Solid
} // namespace SI
} // namespace Verifier
