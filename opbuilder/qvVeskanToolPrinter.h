#pragma once

#include "foundation/geometry/qv2dGeometryVisitor.h"
#include "foundation/tools/qvSolidDefinition.h"
#include "foundation/tools/qvToolPartDefinition.h"
#include "foundation/tools/qvToolVisitor.h"

#include <ostream>
#include <string>

namespace cadcam
{
class qvTypedRevolvedTool;
} // namespace cadcam

// Writes one tool as a tool block of the simulation text: the TOOLCHANGE,
// TOOLPARAMS and TOOLCOMMENT lines, then its geometry.
class qvVeskanToolPrinter : public cadcam::qvToolVisitor
{
public:
    qvVeskanToolPrinter(std::ostream& out, double profileTolerance, const std::string& name,
                        const std::string& comment, long toolNumber, long operationNumber);

    QV_TOOL_VISIT_OVERRIDES

    // One of the values c3 to c5: a number, or the "0." of a value the type
    // does not use.
    struct Value
    {
        bool used;
        double number;
    };

private:
    void PrintTyped(int type, const cadcam::qvTypedRevolvedTool& tool, Value c3, Value c4, Value c5,
                    int cornerRadiusType);
    // The TOOLCHANGE, TOOLPARAMS and TOOLCOMMENT lines of tools built from parts.
    void PrintPartsToolHeader();
    void PrintHolderAndArbor(const cadcam::qvTool& tool);

    std::ostream& m_out;
    double m_profileTolerance;
    std::string m_comment;
    std::string m_name;
    long m_toolNumber;
    long m_operationNumber;
};

// Writes 2d geometry as POINT and ARC lines; a point equal to the one written
// just before is not repeated.
template <class T> class qvVeskanGeometryPrinter : public cadcam::qv2dGeometryVisitor<T>
{
public:
    explicit qvVeskanGeometryPrinter(std::ostream& out);

    QV_2D_GEOMETRY_VISIT_OVERRIDES

private:
    void PrintPoint(T x, T y);

    std::ostream& m_out;
    // A flag rather than a sentinel point, so that no real point is ever
    // taken for the one written before.
    bool m_hasLastPoint;
    T m_lastX;
    T m_lastY;
};

// Writes one solid under its header line.
template <class T>
class qvVeskanSolidDefinitionPrinter : public cadcam::qvSolidDefinitionVisitorGetter<T>
{
public:
    qvVeskanSolidDefinitionPrinter(std::ostream& out, const std::string& header);

    void SetHeader(const std::string& header) { m_header = header; }

    void Visit(const cadcam::qvMeshSolidDefinition<T>& solid) override;
    void Visit(const cadcam::qvExtrudedSolidDefinition<T>& solid) override;
    void Visit(const cadcam::qvRevolvedSolidDefinition<T>& solid) override;
    void Visit(const cadcam::qvSolidDefinition<T>& solid) override;

private:
    std::ostream& m_out;
    std::string m_header;
};

// Writes the cutting and non-cutting parts of a tool shaft.
template <class T> class qvVeskanToolShaftPrinter : public cadcam::qvToolPartDefinitionVisitor<T>
{
public:
    explicit qvVeskanToolShaftPrinter(std::ostream& out);

    void Visit(const cadcam::qvHolderDefinition<T>& part) override;
    void Visit(const cadcam::qvArborDefinition<T>& part) override;
    void Visit(const cadcam::qvNonCuttingPartDefinition<T>& part) override;
    void Visit(const cadcam::qvCuttingPartDefinition<T>& part) override;
    void Visit(const cadcam::qvToolPartDefinition<T>& part) override;

private:
    std::ostream& m_out;
};

extern template class qvVeskanGeometryPrinter<double>;
extern template class qvVeskanSolidDefinitionPrinter<double>;
extern template class qvVeskanToolShaftPrinter<double>;
