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
#include "foundation/tools/qvMovesAccessor.h"
#include "foundation/tools/qvTool.h"

namespace cadcam
{

class qvToolPath;
class qvTPPass;
class qvTPSlice;
class qvTPSection;
class qvTPContour;
class qvTPLink;
class qvTPPolyLineFit;
class qvTPHelixFit;

// Writes CAD/CAM records in the form of today (version 380): one object per
// output stream, forwarding each value to the writer of its family.
class qvBOCadcamTypes
{
public:
    // Dispatch over the section and fit kinds; another kind throws 2639.
    class qvBinTPSection;
    class qvBinTPSectionFit;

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

    // A tool path: units, passes, then the markers of its moves in move
    // order. A value that does not fit its field is refused when it is met;
    // the bytes already written stay.
    qvBOCadcamTypes& WriteToolPath(const qvToolPath& path);
    qvBOCadcamTypes& WritePass(const qvTPPass& pass);
    qvBOCadcamTypes& WriteSlice(const qvTPSlice& slice);
    // Tag, fits, the link type for a link, then the attributes.
    qvBOCadcamTypes& WriteContourSection(const qvTPContour& section);
    qvBOCadcamTypes& WriteLinkSection(const qvTPLink& section);
    qvBOCadcamTypes& WritePolyLineFit(const qvTPPolyLineFit& fit);
    // The moves, then the start move, the axis and the three parameters.
    qvBOCadcamTypes& WriteHelixFit(const qvTPHelixFit& fit);
    // Count, then id, size and value in ascending id order. An integer's
    // size is the bytes written: 4, or 2 in compact streams.
    qvBOCadcamTypes& WriteSectionAttributes(const qvTPSection& section);
    // Per marked move: marker count, the move's value 1, then number and
    // kind of each marker.
    qvBOCadcamTypes& WriteGenericMarkers(const qvToolPath& path);

protected:
    void WriteMoveRecord(const qvCNCMove& move);
    void WriteFitMoves(const qvMoveList& moves);
    // The fit count and the fits of a section.
    void WriteSectionFits(const qvTPSection& section);
    // Enumerated values and signed numbers as the reader takes them back.
    void WriteSigned(int32_t value);

    misc::qvBinOutputStream& m_stream;
    misc::qvBOBasicTypes m_basicWriter;
    qvBOHelper m_helper;
    qvBOTools m_toolWriter;
    bool m_compact;
};

} // namespace cadcam
