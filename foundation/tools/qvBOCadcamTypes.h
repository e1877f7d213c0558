#pragma once

#include "foundation/geometry/qvTMesh.h"
#include "foundation/geometry/qvTPoint2d.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvBOBasicTypes.h"
#include "foundation/misc/qvBinStream.h"
#include "foundation/misc/qvMeasurable.h"
#include "foundation/tools/qvBOHelper.h"
#include "foundation/tools/qvBOTools.h"
#include "foundation/tools/qvCNCMove.h"
#include "foundation/tools/qvTool.h"

namespace cadcam
{

// Writes CAD/CAM records in the form of today (version 380): one object per
// output stream, forwarding each value to the writer of its family.
class qvBOCadcamTypes
{
public:
    qvBOCadcamTypes(misc::qvBinOutputStream& stream, bool compact);
    virtual ~qvBOCadcamTypes() = default;

    // Kind 2 and the move record for a three-axis move, kind 1, the record
    // and the extras for a five-axis move; a plain move is refused (2637).
    void qvBinMove(const qvCNCMove& move);
    void WriteMesh(const qvTMesh<double>& mesh);
    void WriteTool(const qvTool& tool);
    void WritePoint3d(const qvTPoint3d<double>& point);

    // Units, point list, triangle list.
    misc::qvBinOutputStream& operator<<(const qvTMesh<double>& mesh);
    // Type tag, then the tool's parameters.
    misc::qvBinOutputStream& operator<<(const qvTool& tool);
    // 1 metric, 2 inch, as an unsigned integer (2 bytes in compact streams).
    misc::qvBinOutputStream& operator<<(measures::qvUnitsFactory::Units units);
    // x, then y, as doubles (floats in compact streams).
    misc::qvBinOutputStream& operator<<(const qvTPoint2d<double>& point);

protected:
    void WriteMoveRecord(const qvCNCMove& move);

    misc::qvBinOutputStream& m_stream;
    misc::qvBOBasicTypes m_basicWriter;
    qvBOHelper m_helper;
    qvBOTools m_toolWriter;
    bool m_compact;
};

} // namespace cadcam
