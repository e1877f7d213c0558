#pragma once

#include "foundation/geometry/qv2dGeometryVisitor.h"
#include "foundation/geometry/qvTMesh.h"
#include "foundation/tools/qvSolidDefinition.h"
#include "foundation/tools/qvToolPartDefinition.h"
#include "foundation/tools/qvToolVisitor.h"

#include <list>
#include <ostream>
#include <string>

namespace cadcam
{
class qvTypedRevolvedTool;
} // namespace cadcam

// Writes the tool lines of one CL operation.
class qvCLToolPrinter : public cadcam::qvToolVisitor
{
public:
    qvCLToolPrinter(std::ostream& out, const std::string& comment, const std::string& id,
                    long number, double chordalTolerance);

    QV_TOOL_VISIT_OVERRIDES

    // One of the APT values 4 to 7: a number, or the "0.0" of a value not used.
    struct Value
    {
        bool used;
        double number;
    };

private:
    void PrintHeader();
    void PrintHolderAndArbor(const cadcam::qvTool& tool);
    void PrintTail(const cadcam::qvTool& tool);
    void PrintTyped(const cadcam::qvTypedRevolvedTool& tool, Value radius, Value pointAngle,
                    Value taperAngle, Value flag);

    std::ostream& m_out;
    std::string m_comment;
    std::string m_id;
    long m_number;
    double m_chordalTolerance;
};

// Writes 2d geometry as blank-separated coordinate pairs, arcs as QV_POINT and
// QV_ARC lines; a point equal to the one written just before is not repeated.
// Profiles of revolved solids give their x doubled: the reader takes diameters.
template <class T> class qvMachCLGeometryPrinter : public cadcam::qv2dGeometryVisitor<T>
{
public:
    qvMachCLGeometryPrinter(std::ostream& out, T xFactor);

    QV_2D_GEOMETRY_VISIT_OVERRIDES

private:
    void PrintPoint(T x, T y);

    std::ostream& m_out;
    T m_xFactor;
    bool m_hasLastPoint;
    T m_lastX;
    T m_lastY;
};

// Writes one solid under its header keyword.
template <class T>
class qvMachCLSolidDefinitionPrinter : public cadcam::qvSolidDefinitionVisitorGetter<T>
{
public:
    qvMachCLSolidDefinitionPrinter(std::ostream& out, const std::string& header);

    void Visit(const cadcam::qvMeshSolidDefinition<T>& solid) override;
    void Visit(const cadcam::qvExtrudedSolidDefinition<T>& solid) override;
    void Visit(const cadcam::qvRevolvedSolidDefinition<T>& solid) override;
    void Visit(const cadcam::qvSolidDefinition<T>& solid) override;

private:
    std::ostream& m_out;
    std::string m_header;
};

// Writes the cutting and non-cutting parts of a tool shaft as it is built.
template <class T> class qvMachCLToolShaftPrinter : public cadcam::qvToolPartDefinitionVisitor<T>
{
public:
    qvMachCLToolShaftPrinter(
        std::ostream& out,
        const std::list<misc::qvAutoPointer<cadcam::qvToolPartDefinition<T>>>& parts);

    void Visit(const cadcam::qvHolderDefinition<T>& part) override;
    void Visit(const cadcam::qvArborDefinition<T>& part) override;
    void Visit(const cadcam::qvNonCuttingPartDefinition<T>& part) override;
    void Visit(const cadcam::qvCuttingPartDefinition<T>& part) override;
    void Visit(const cadcam::qvToolPartDefinition<T>& part) override;

private:
    std::ostream& m_out;
};

// The mesh as ASCII STL; coordinates as floats, clamped to +-3e38, with
// magnitudes below 1e-37 written as 0.
void WriteAsciiStl(std::ostream& out, const cadcam::qvTMesh<double>& mesh);

extern template class qvMachCLGeometryPrinter<double>;
extern template class qvMachCLSolidDefinitionPrinter<double>;
extern template class qvMachCLToolShaftPrinter<double>;
