#pragma once

#include "foundation/geometry/qvMeshTriangle.h"
#include "foundation/geometry/qvTMesh.h"
#include "foundation/geometry/qvTPoint2d.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvBIBasicTypes.h"
#include "foundation/tools/qvBI2dGeometry.h"

#include <cstdint>

namespace cadcam
{

// Reads meshes, triangles and 2d records. Its own basic reader has the
// caller's options; the embedded 2d reader is always in the normal form.
class qvBIHelper
{
public:
    typedef qvMeshTriangle<qvTPoint3d<double>> Triangle;

    qvBIHelper(misc::qvBinInputStream& stream, uint32_t version, bool compact, bool wideStrings,
               bool sizes64);
    virtual ~qvBIHelper() = default;

    virtual uint32_t GetMaxVersion() const;
    // Three count indices, then the normal.
    virtual misc::qvBinInputStream& operator>>(Triangle& triangle);
    virtual misc::qvBinInputStream& operator>>(qvTMesh<double>& mesh);
    virtual misc::qvBinInputStream& ReadEnum(int32_t& value);
    // A contour record (tag 4).
    virtual misc::qvBinInputStream& operator>>(qv2dContour<double>& contour);
    // A polyline record (tag 5), or the untagged old form up to version 48.
    virtual misc::qvBinInputStream& operator>>(qv2dPolyLine<double>& polyline);
    virtual misc::qvBinInputStream& operator>>(qvTPoint2d<double>& point);

    misc::qvBinInputStream& operator>>(qvTPoint3d<double>& point);
    uint32_t GetVersion() const { return m_version; }
    misc::qvBIBasicTypes& GetBasicReader() { return m_basicReader; }

protected:
    misc::qvBinInputStream& m_stream;
    misc::qvBIBasicTypes m_basicReader;
    qvBI2dGeometry<double> m_2dReader;
    uint32_t m_version;
};

} // namespace cadcam
