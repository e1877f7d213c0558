#pragma once

#include "foundation/geometry/qvTPoint3d.h"

namespace Verifier
{

class qvvRevolvedLinearToolTrace;

// Tells when work an intersector still buffers must be written out before the
// next move: pending work is carried only across moves that stay in one plane
// perpendicular to one tool axis.
class qvvSolidPositionCache
{
public:
    qvvSolidPositionCache() { Reset(); }

    void Reset();
    bool HasChanged(const qvvRevolvedLinearToolTrace& move) const;
    // Takes the plane of the first move after a reset; a move that leaves it
    // makes the cache stale until the next reset.
    void Remember(const qvvRevolvedLinearToolTrace& move);

    bool IsValid() const { return m_valid; }
    bool IsStale() const { return m_stale; }
    float GetHeight() const { return m_height; }
    const cadcam::qvTPoint3d<float>& GetAxis() const { return m_axis; }
    float GetTolerance() const { return m_tolerance; }

private:
    bool m_valid;
    float m_height;
    cadcam::qvTPoint3d<float> m_axis;
    bool m_stale;
    float m_tolerance;
};

// False when the tool axis turns; else whether the start and end positions
// lie at heights along the start axis no further apart than the tolerance.
bool KeepsHeightAlongAxis(const qvvRevolvedLinearToolTrace& move, float tolerance);

} // namespace Verifier
