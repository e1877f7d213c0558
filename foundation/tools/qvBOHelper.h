#pragma once

#include "foundation/geometry/qv2dContour.h"
#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/geometry/qvTMesh.h"
#include "foundation/misc/qvBOBasicTypes.h"
#include "foundation/tools/qvBO2dGeometry.h"

#include <cstdint>

namespace cadcam
{

// Writes meshes and 2d records. In compact mode a 32-bit field keeps only two
// bytes, so a value that does not fit is refused rather than cut.
class qvBOHelper
{
public:
    qvBOHelper(misc::qvBinOutputStream& stream, bool compact);

    // The mesh in the form of today: units, vertex list, triangle list.
    void WriteMesh(const qvTMesh<double>& mesh);
    void WriteContour(const qv2dContour<double>& contour);
    void WritePolyLine(const qv2dPolyLine<double>& polyline);

    void WriteUInt32(uint64_t value);
    void WriteDouble(double value) { m_basicWriter << value; }
    void WriteFloat(float value) { m_basicWriter << value; }
    void WriteByte(bool value) { m_basicWriter << value; }
    void WritePoint(const qvTPoint3d<double>& point);

    misc::qvBOBasicTypes& GetBasicWriter() { return m_basicWriter; }
    bool IsCompact() const { return m_compact; }

private:
    misc::qvBOBasicTypes m_basicWriter;
    qvBO2dGeometry<double> m_2dWriter;
    bool m_compact;
};

// Throws when the value does not fit a 32-bit field of the stream (two bytes
// in compact streams).
void CheckFieldFits(uint64_t value, bool compact);
// The same for a signed value, which compact streams read back sign-extended
// from two bytes.
void CheckSignedFieldFits(int32_t value, bool compact);

} // namespace cadcam
