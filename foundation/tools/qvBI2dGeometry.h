#pragma once

#include "foundation/geometry/qv2dArc.h"
#include "foundation/geometry/qv2dBoundingBox.h"
#include "foundation/geometry/qv2dClosedContour.h"
#include "foundation/geometry/qv2dContour.h"
#include "foundation/geometry/qv2dLine.h"
#include "foundation/geometry/qv2dParabola.h"
#include "foundation/geometry/qv2dPoint.h"
#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvBIBasicTypes.h"

#include <cstdint>

namespace cadcam
{

// Tags of the 2d geometry records.
enum qv2dGeometryTag : int32_t
{
    QV_2D_POINT = 0,
    QV_2D_LINE = 1,
    QV_2D_ARC = 2,
    QV_2D_SPLINE = 3,
    QV_2D_CONTOUR = 4,
    QV_2D_POLYLINE = 5,
    QV_2D_CLOSED_CONTOUR = 6,
    QV_2D_PARABOLA = 7,
    QV_2D_ELLIPSE = 8,
    QV_2D_BEZIER = 9
};

// Nested contours deeper than this are refused, so that a crafted stream
// cannot exhaust the stack.
constexpr int kMax2dGeometryNesting = 256;

// Reads tagged 2d geometry records. The records are always in the normal
// form, whatever the enclosing stream uses; only the 64-bit count option is
// taken from the caller.
template <class T> class qvBI2dGeometry
{
public:
    qvBI2dGeometry(misc::qvBinInputStream& stream, bool sizes64, uint32_t version);
    virtual ~qvBI2dGeometry() = default;

    // int32 n, then n + 1 point records whose tags are not checked.
    virtual misc::qvBinInputStream& ReadPointSequence(qv2dPolyLine<T>& polyline);
    virtual misc::qvBinInputStream& operator>>(qv2dPolyLine<T>& polyline);
    virtual misc::qvBinInputStream& operator>>(qv2dContour<T>& contour);
    virtual misc::qvBinInputStream& operator>>(qv2dArc<T>& arc);
    virtual misc::qvBinInputStream& operator>>(qv2dParabola<T>& parabola);
    virtual misc::qvBinInputStream& operator>>(qv2dLine<T>& line);
    virtual misc::qvBinInputStream& operator>>(qv2dPoint<T>& point);
    virtual misc::qvBinInputStream& ReadTag(int32_t& tag);
    virtual misc::qvBinInputStream& operator>>(qv2dBoundingBox<T>& box);
    // One tagged record into a new element; the pointer is changed only on
    // success.
    virtual misc::qvBinInputStream& ReadElement(misc::qvAutoPointer<qv2dGeometry<T>>& element);

    // The next record must carry this tag (-1: any).
    void SetExpectedTag(int32_t tag) { m_expectedTag = tag; }
    // The tag of the next record has been read by the caller.
    void SetReadTag(int32_t tag);
    uint32_t GetVersion() const { return m_version; }

protected:
    misc::qvBinInputStream& m_stream;
    misc::qvBIBasicTypes m_basicReader;
    int32_t m_tag;
    bool m_tagRead;
    int32_t m_expectedTag;
    uint32_t m_version;

private:
    misc::qvAutoPointer<qv2dPoint<T>> ReadPointRecord();
    void ReadContourBody(qv2dContour<T>& contour);

    int m_depth;
};

extern template class qvBI2dGeometry<double>;

} // namespace cadcam
