#pragma once

#include "foundation/geometry/qvTMesh.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvBinStream.h"
#include "foundation/tools/qvBOHelper.h"
#include "foundation/tools/qvCNCMove.h"
#include "foundation/tools/qvTool.h"

namespace cadcam
{

// Writes CAD/CAM records in the form of today (version 380).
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

protected:
    void WriteMoveRecord(const qvCNCMove& move);

    misc::qvBinOutputStream& m_stream;
    qvBOHelper m_helper;
    bool m_compact;
};

} // namespace cadcam
