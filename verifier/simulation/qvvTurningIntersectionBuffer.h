#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "verifier/simulation/qvvTListSurface_NailSetAdapter.h"
#include "verifier/workpiece/qvvDexelField.h"
#include "verifier/workpiece/qvvSolidIntersectorInterface.h"

namespace Korbel
{
class ProfilePolygon;
} // namespace Korbel

namespace Verifier
{

// Takes a polygon of the (axial, radial) half plane out of a rotational field
// (field X indexed by axial cell with nails along the radius, field Y indexed
// by radial cell with nails along the axis): both fields with the polygon,
// then both again with the polygon mirrored about the axis, so that the part
// of a polygon below the axis cuts the material it sweeps over on a turn.
// New boundaries carry the marker's value and first flag. True when a nail
// changed; the polygon itself is left as it is.
bool SubtractPolygonFromRotationalField(qvvDexelField2d& field,
                                        const Korbel::ProfilePolygon& polygon,
                                        const qvvCutMarker& marker);

// Collects the turning cuts of one turning intersector in a private
// rotational field and brings the three dexel views into line with it only
// on Flush: converting once per flush touches each nail once, not once per
// polygon. Used by one thread at a time; Flush runs OpenMP workers inside.
class qvvTurningIntersectionBuffer
{
public:
    // The adapters in turning order (first radial, axial, second radial
    // view); they are not owned and must outlive the buffer. The buffer field
    // takes its axial scaling from the first radial view's first grid axis
    // and its radial range from the axial view's grid rectangle.
    qvvTurningIntersectionBuffer(qvvListSurfaceNailSetAdapter& firstRadialView,
                                 qvvListSurfaceNailSetAdapter& axialView,
                                 qvvListSurfaceNailSetAdapter& secondRadialView);
    ~qvvTurningIntersectionBuffer();
    qvvTurningIntersectionBuffer(const qvvTurningIntersectionBuffer&) = delete;
    qvvTurningIntersectionBuffer& operator=(const qvvTurningIntersectionBuffer&) = delete;

    // The polygon's rotational cut into the buffer field; true when it
    // changed the field (and then the buffer is dirty).
    bool AddPolygon(const Korbel::ProfilePolygon& polygon, const qvvCutMarker& marker);

    // Subtracts everything cut since the last flush from the three views and
    // resets the buffer field to full material (kept with "DrawTurningBuffer",
    // so that the drawing shows all cuts). True when a nail of a view changed;
    // false without work when nothing was cut since the last flush.
    bool Flush();

    // Debug drawing of both fields and their extent, in the (axial, radial)
    // plane z = 0. GL context current.
    void Draw();

    bool IsDirty() const { return m_dirty; }
    const misc::qvAutoPointer<qvvDexelField2d>& GetBufferField() const { return m_bufferField; }

private:
    qvvDexelField2d& BufferField();
    void ResetBufferField();

    qvvListSurfaceNailSetAdapter& m_firstRadialView;
    qvvListSurfaceNailSetAdapter& m_axialView;
    qvvListSurfaceNailSetAdapter& m_secondRadialView;
    misc::qvAutoPointer<qvvDexelField2d> m_bufferField;
    bool m_dirty;
};

} // namespace Verifier
