#pragma once

#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/geometry/qvvVertexData.h"
#include "verifier/api/qvVeskanVerifier.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Verifier
{

class qvvDexelField1d;
class qvvExtFieldWorkpiece;
class qvvHeightFieldGrid;
class qvvListSurface;
class qvvSurfaceElementList;
class qvvWorkpiece;
struct qvvTurningSpindleState;

// Which material boundaries lie near a point: the data of both boundaries of
// every segment that a sphere around the point touches, appended to a list
// (never cleared). The chunk operations read the chunk labels from it.
class qvvVolumeSelection
{
public:
    typedef qvVeskanVerifier::FieldCoordinateScaling Scaling;
    typedef std::vector<qvvVertexData> Output;

    // A grid of nails to query, over a u and a v axis, boundary coordinates
    // measured from a base height. It borrows its source.
    class NailGridView
    {
    public:
        // The surface's two grid scalings; base: its nail-axis origin.
        static NailGridView OfListSurface(const qvvListSurface& surface);
        // One nail per node: empty below height 0, else from the base up to
        // the node.
        static NailGridView OfHeightField(const qvvHeightFieldGrid& grid);
        // The field's cells as u, one row (count 1, origin 0) as v. A u index
        // outside the field throws "Index for 1d-dexelfield is out of range!".
        static NailGridView OfRotationalField(const qvvDexelField1d& field);

        const Scaling& GetUScaling() const { return m_u; }
        const Scaling& GetVScaling() const { return m_v; }
        float GetBaseHeight() const { return m_baseHeight; }
        // The nail of cell (i, j); a height-field nail is built in `scratch`.
        const qvvSurfaceElementList* GetNail(int32_t i, int32_t j,
                                             qvvSurfaceElementList& scratch) const;

    private:
        enum Kind
        {
            LIST_SURFACE,
            HEIGHT_FIELD,
            ROTATIONAL
        };

        NailGridView(Kind kind, const Scaling& u, const Scaling& v, float baseHeight,
                     const void* source)
            : m_u(u), m_v(v), m_baseHeight(baseHeight), m_kind(kind), m_source(source)
        {
        }

        Scaling m_u;
        Scaling m_v;
        float m_baseHeight;
        Kind m_kind;
        const void* m_source;
    };

    // Flushes the workpiece's pending cuts and queries its model: the height
    // field's nodes, or the three views of the extended field with the point
    // in each view's (u, v, w).
    static void SelectTouchedNails(qvvWorkpiece& workpiece, const qvvTurningSpindleState& state,
                                   qvVeskanVerifier::TurningRotaryAxis axis,
                                   const cadcam::qvTPoint3d<float>& point, float radius,
                                   Output& output);
    // The views XYZ, ZXY and YZX in this order (those the workpiece has),
    // after a flush.
    static void SelectTouchedNailsOnViews(qvvExtFieldWorkpiece& workpiece,
                                          const cadcam::qvTPoint3d<float>& point, float radius,
                                          Output& output);
    // The profile of a turned workpiece: its nails run along the distance
    // from the turning axis, so the point is queried in its meridian plane,
    // at (position along the axis, 0, distance from the axis).
    static void SelectTouchedNailsOnRotationalField(const qvvDexelField1d& field,
                                                    qvVeskanVerifier::TurningRotaryAxis axis,
                                                    const cadcam::qvTPoint3d<float>& point,
                                                    float radius, Output& output);

    // The touched-boundary query on one grid, the point given as (u, v, w).
    // The radius is at least 1.1 of the larger grid step, so that the
    // nearest nail of a point inside the grid always takes part.
    static void SelectTouchedBoundaries(const NailGridView& view,
                                        const cadcam::qvTPoint3d<float>& point, float radius,
                                        Output& output);

    // The cells [first, last) that can lie in [a, b].
    static std::pair<int32_t, int32_t> GetCellRange(const Scaling& scaling, float a, float b);
};

} // namespace Verifier
