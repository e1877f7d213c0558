#pragma once

namespace Verifier
{

// The rotational field's renderer as the workpiece keeps it: cuts mark its
// blocks changed and the workpiece asks whether anything waits to be drawn.
// The renderer itself is made and drawn above.
class qvvRotationalRenderChanges
{
public:
    virtual ~qvvRotationalRenderChanges() = default;
    // Every block changed.
    virtual void MarkAllDirty() = 0;
    virtual bool IsAnyDirty() const = 0;
    // A changed region with signed radial coordinates: its distances from
    // the axis are marked on both sides of it.
    virtual void MarkChangedRegion(float u0, float v0, float u1, float v1) = 0;
};

} // namespace Verifier
