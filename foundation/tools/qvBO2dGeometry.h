#pragma once

#include "foundation/geometry/qv2dGeometry.h"
#include "foundation/geometry/qv2dGeometryVisitor.h"
#include "foundation/misc/qvBOBasicTypes.h"

namespace cadcam
{

// Writes tagged 2d geometry records, always in the normal form. Before the
// first byte of a record the whole element is checked, so that nothing is
// written that the reader cannot read back.
template <class T> class qvBO2dGeometry
{
public:
    explicit qvBO2dGeometry(misc::qvBinOutputStream& stream);

    // Writes the tag and the body of the element.
    void Write(const qv2dGeometry<T>& geometry);
    // The Bezier writer: there is no Bezier element to write.
    void WriteBezier();
    // Refuses an element that cannot be written in a readable form.
    static void CheckWritable(const qv2dGeometry<T>& geometry);

    // The visitor that writes a visited element's record.
    class qvBinGeom : public qv2dGeometryVisitor<T>
    {
    public:
        explicit qvBinGeom(qvBO2dGeometry& writer) : m_writer(&writer) {}
        virtual ~qvBinGeom() = default;

        QV_2D_GEOMETRY_VISIT_OVERRIDES

    private:
        void WriteContourBody(const qv2dContour<T>& contour);

        qvBO2dGeometry* m_writer;
    };

private:
    friend class qvBinGeom;

    void WriteTag(int32_t tag);
    void WritePoint(const qv2dPoint<T>& point);
    void WriteCount(size_t count);

    misc::qvBinOutputStream& m_stream;
    misc::qvBOBasicTypes m_basicWriter;
};

extern template class qvBO2dGeometry<double>;

} // namespace cadcam
