#pragma once

#include "verifier/api/qvVeskanVerifier.h"
#include "verifier/workpiece/qvvConvert3dToRotational.h"
#include "verifier/workpiece/qvvDexelField.h"
#include "verifier/workpiece/qvvDexelFieldEdgeExtractor2d.h"
#include "verifier/workpiece/qvvSurfaceElement.h"
#include "verifier/workpiece/qvvSurfaceElementList.h"

#include <boost/functional/hash.hpp>
#include <boost/unordered_map.hpp>

#include <cstdint>
#include <utility>
#include <vector>

namespace Verifier
{

// One row of an adapter seen as a 1d field of a cross section: the nails
// along the running axis (the adapter's X or Y) at a fixed index of the
// other axis. Normals are read in the adapter's orientation: a swapped
// adapter exchanges the x and y components. It borrows the adapter.
class qvvRotationalRowView
{
public:
    qvvRotationalRowView(const qvvListSurfaceView& adapter, bool swapped, bool runsAlongX,
                         int32_t fixedIndex);

    // The scaling of the running axis.
    const qvVeskanVerifier::FieldCoordinateScaling& GetScaling() const { return m_scaling; }
    // The scaling of the fixed axis.
    const qvVeskanVerifier::FieldCoordinateScaling& GetFixedScaling() const
    {
        return m_fixedScaling;
    }
    float GetOffset() const { return m_offset; }
    int32_t GetFixedIndex() const { return m_fixedIndex; }

    // Null outside the adapter's grid.
    const qvvSurfaceElementList* GetNail(int32_t k) const;
    // Makes a shared nail private; outside the grid: "Could not get dexel from
    // dexelfield! Coordinates out of range!".
    qvvSurfaceElementList* GetNailForWrite(int32_t k) const;

    // Normal components along the running axis and along the fixed axis.
    float NormalAlongRunning(const qvvVertexData& data) const;
    float NormalAlongFixed(const qvvVertexData& data) const;

private:
    const qvvListSurfaceView* m_adapter;
    qvVeskanVerifier::FieldCoordinateScaling m_scaling;
    qvVeskanVerifier::FieldCoordinateScaling m_fixedScaling;
    float m_offset;
    int32_t m_fixedIndex;
    bool m_swapped;
    bool m_runsAlongX;
};

// Row views reached for write: shared nails become private.
template <> struct qvvEdgeFieldAccess<qvvRotationalRowView>
{
    typedef qvvSurfaceElementList Nail;
    static const qvVeskanVerifier::FieldCoordinateScaling& GetScaling(const qvvRotationalRowView& f)
    {
        return f.GetScaling();
    }
    static float GetOffset(const qvvRotationalRowView& f) { return f.GetOffset(); }
    static Nail* GetNail(qvvRotationalRowView& f, int32_t line) { return f.GetNailForWrite(line); }
    static float GetAcrossNormal(const qvvRotationalRowView& f, const qvvSurfaceElement& e)
    {
        return f.NormalAlongRunning(e.m_data);
    }
};

// Row views read only.
template <> struct qvvEdgeFieldAccess<const qvvRotationalRowView>
{
    typedef const qvvSurfaceElementList Nail;
    static const qvVeskanVerifier::FieldCoordinateScaling& GetScaling(const qvvRotationalRowView& f)
    {
        return f.GetScaling();
    }
    static float GetOffset(const qvvRotationalRowView& f) { return f.GetOffset(); }
    static Nail* GetNail(const qvvRotationalRowView& f, int32_t line) { return f.GetNail(line); }
    static float GetAcrossNormal(const qvvRotationalRowView& f, const qvvSurfaceElement& e)
    {
        return f.NormalAlongRunning(e.m_data);
    }
};

namespace qvvConvert3dToRotational
{

// Which component of the frame (row coordinate, running coordinate, height)
// is the turning axis.
enum RotationalAxisMode : int32_t
{
    // Ortho nails: the row coordinate is the axial position.
    AXIS_MODE_ROW = 0,
    AXIS_MODE_RUNNING = 1,
    // Parallel nails: the nails run along the axis.
    AXIS_MODE_HEIGHT = 2
};

// The meridian-plane normal found for one nail element.
struct RotationalNormalResult
{
    // Unit normal in the frame (row coordinate, running coordinate, height).
    float m_normal[3] = {0.0f, 0.0f, 0.0f};
    // The normal lies in the meridian plane of the point.
    bool m_valid = false;
    // The point with its turning-axis component set to 0.
    float m_radialVector[3] = {0.0f, 0.0f, 0.0f};
    float m_radius = 0.0f;
    // Coordinate along the nail (of the point, or of the accepted neighbour).
    float m_position = 0.0f;
};

// One edge of the cross section that ends at the query point.
struct qvvRotationalNeighbour
{
    // 3e38 twice when the edge has no corner.
    float m_cornerX = 3e38f;
    float m_cornerY = 3e38f;
    float m_farX = 0.0f;
    float m_farY = 0.0f;
    // In the frame of the query.
    float m_farNormal[3] = {0.0f, 0.0f, 1.0f};
    bool m_farOnHorizontalSide = false;
};

// The neighbour search of one thread. The extractor's data pointer points at
// it; the row views are those of the current cross section.
struct qvvRotationalNeighbourList
{
    float m_queryX = 0.0f;
    float m_queryY = 0.0f;
    // The query element's normal as stored, to recognise the element among
    // the crossings of a cell.
    qvvVertexData m_queryData;
    std::vector<qvvRotationalNeighbour> m_entries;
    const qvvRotationalRowView* m_first = nullptr;
    const qvvRotationalRowView* m_second = nullptr;
};

typedef qvvDexelFieldEdgeExtractor2d<qvvRotationalRowView, qvvRotationalRowView>
    qvvRotationalWriteExtractor;
typedef qvvDexelFieldEdgeExtractor2d<const qvvRotationalRowView, const qvvRotationalRowView>
    qvvRotationalReadExtractor;

// The edge pop of the cell walk.
bool PopRotationalPointPair(std::deque<qvvCellBoundaryPoint>& points, qvvCellBoundaryPoint& first,
                            qvvCellBoundaryPoint& second);

// The edges of cross-section cell (a, b) that end at the query point, into
// the extractor's neighbour list.
template <class TRowView>
void CollectCellEdges(qvvDexelFieldEdgeExtractor2d<TRowView, TRowView>& extractor, int32_t a,
                      int32_t b);
// The edge (p, q) with the corner of their tangent lines, when they meet.
template <class TRowView>
void MakeCellEdge(qvvDexelFieldEdgeExtractor2d<TRowView, TRowView>& extractor,
                  const qvvCellBoundaryPoint& p, const qvvCellBoundaryPoint& q);
// cornerFound false: the edge has no corner.
void CollectEdgeNeighbours(qvvRotationalNeighbourList& list, const qvvCellBoundaryPoint& p,
                           const qvvCellBoundaryPoint& q, const cadcam::qvTPoint2d<float>& corner,
                           bool cornerFound);

// The normal in the meridian plane and the extreme position or radius of an
// element of nail nailIndex of the first row view, judged from the edges of
// the cross section around it: crit1 smallest position, crit2 largest
// position, crit3 smallest radius, crit4 largest radius.
template <class TRowView>
void FindRotationalNormal(RotationalNormalResult& result, int32_t axisMode,
                          const qvvSurfaceElement& element, int32_t nailIndex, TRowView& first,
                          TRowView& second, qvvRotationalNeighbourList& neighbours,
                          qvvDexelFieldEdgeExtractor2d<TRowView, TRowView>& extractor, bool crit1,
                          bool crit2, bool crit3, bool crit4);

// Unites every material interval of the ortho nails of A, as an interval of
// distance from the axis, into the axial field. A has the turning axis as X
// and nails perpendicular to it; B is the other ortho view, its Y the axis.
// Both are read in the orientation TOrientation.
template <class TOrientation>
void UnifyRotational_With_OrthoDexels(const qvvListSurfaceView& first,
                                      const qvvListSurfaceView& second, qvvDexelField2d& field);

// A point of the profile in the meridian plane.
struct qvvCollectedPoint
{
    float m_axial = 0.0f;
    float m_radius = 0.0f;
    // Unit when collected; interpolation does not renormalise.
    float m_nAxial = 0.0f;
    float m_nRadial = 0.0f;
    float m_elementNormal[3] = {0.0f, 0.0f, 1.0f};
    float m_value = -1.0f;
    float m_marker = -2147483648.0f;
    uint8_t m_flag1 = 0;
    uint8_t m_flag2 = 0;
};

// The candidates of one (axial cell, radius level) key.
struct CollectedPointSlots
{
    enum Slot
    {
        EXIT_BELOW = 0,
        ENTRY_BELOW = 1,
        EXIT_ABOVE = 2,
        ENTRY_ABOVE = 3,
        SLOT_COUNT = 4
    };
    qvvCollectedPoint m_points[SLOT_COUNT];
    bool m_present[SLOT_COUNT] = {false, false, false, false};
};

typedef std::pair<int32_t, int32_t> qvvCandidateKey;
typedef boost::unordered_map<qvvCandidateKey, CollectedPointSlots, boost::hash<qvvCandidateKey>>
    qvvCandidateMap;

// Writes the radial field from the parallel nails and the axial field. All
// adapters are direct; debugPoints receives the collected points when the
// conversion view is on.
void Reconstruct_ParallelDexels(const qvvListSurfaceView& parallel, const qvvListSurfaceView& main,
                                const qvvListSurfaceView& side, qvvDexelField2d& field,
                                std::vector<qvvCollectedPoint>& debugPoints);

// The two stages: d is the diagonal of a parallel cell.
void CollectParallelPoints(const qvvListSurfaceView& parallel, const qvvListSurfaceView& main,
                           const qvvListSurfaceView& side, qvvDexelField2d& field, float d,
                           qvvCandidateMap& map);
void FillRadialField(qvvDexelField2d& field, float d, const qvvCandidateMap& map);

// The boundary elements of an axial nail next to level y (within d + t) as
// points of the slots of their side.
void AppendOrthogonalPointsFor(float y, float x, bool exitKind, float d, bool inside,
                               const qvvSurfaceElementList& nail, const qvvDexelField1d& axialField,
                               float t, CollectedPointSlots& slots);

// The boundary at level y in [xLo, xHi] from the slots of its kind, added to
// the radial nail.
void Match_Interpolate_Unify_CollectedPoints(float y, float xLo, float xHi, float d, bool exitKind,
                                             const CollectedPointSlots& slots,
                                             qvvSurfaceElementList& target,
                                             const qvvDexelField1d& radialField, float t);

// The point of the segment p1-p2 at radius y.
qvvCollectedPoint& InterpolateParallelPoints(qvvCollectedPoint& out, const qvvCollectedPoint& p1,
                                             const qvvCollectedPoint& p2, float y, bool entryKind,
                                             float tolerance);

void MergeExitCandidate(const qvvCollectedPoint& candidate, float y, qvvCollectedPoint& slot,
                        bool& present);
void MergeEntryCandidate(const qvvCollectedPoint& candidate, float y, qvvCollectedPoint& slot,
                         bool& present);

// [xLo, x] for an exit, [x, xHi] for an entry; the boundary end carries the
// point's normal and attributes.
void AddBoundaryInterval(float x, float nAxial, float nRadial, const qvvCollectedPoint& attributes,
                         float xLo, float xHi, bool exitKind, qvvSurfaceElementList& target,
                         const qvvDexelField1d& radialField);

extern template void UnifyRotational_With_OrthoDexels<DirectOrientation>(const qvvListSurfaceView&,
                                                                         const qvvListSurfaceView&,
                                                                         qvvDexelField2d&);
extern template void UnifyRotational_With_OrthoDexels<SwappedOrientation>(const qvvListSurfaceView&,
                                                                          const qvvListSurfaceView&,
                                                                          qvvDexelField2d&);

} // namespace qvvConvert3dToRotational
} // namespace Verifier
