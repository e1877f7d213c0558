/*
 * Writes a tool as CL text: identity lines, then its shape, then chordal tolerance and length
 * compensation. The tool picks a Visit overload: typed tools end in one APT line through
 * PrintTyped, generic revolved tools print their shaft part by part, and lathe tools print two
 * solids. Solids go through qvMachCLSolidDefinitionPrinter, which passes profiles to
 * qvMachCLGeometryPrinter and meshes to WriteAsciiStl. Line order matters to the reader: holder
 * and arbor precede the APT line, and the length compensation comes last because it can make the
 * reader build the tool. Tools and geometry without a text form throw.
 */
#include "opbuilder/qvCLToolPrinter.h"

#include "foundation/geometry/qv2dArc.h"
#include "foundation/geometry/qv2dClosedContour.h"
#include "foundation/geometry/qv2dContour.h"
#include "foundation/geometry/qv2dLine.h"
#include "foundation/geometry/qv2dPoint.h"
#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/geometry/qvMeshSTLWriter.h"
#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvcadcamException.h"
#include "foundation/tools/qvBarrelMill.h"
#include "foundation/tools/qvChamferMill.h"
#include "foundation/tools/qvDoveMill.h"
#include "foundation/tools/qvDrillTools.h"
#include "foundation/tools/qvGenericRevolvedTool.h"
#include "foundation/tools/qvMills.h"
#include "foundation/tools/qvTaperMill.h"
#include "foundation/tools/qvWireTool.h"
#include "opbuilder/qvVeskanWriter.h"
#include "opbuilder/qvVeskanWriterException.h"

#include <cmath>

namespace
{

typedef qvCLToolPrinter::Value Value;

// Marks a value the tool type does not have. In the default stream format it prints as "0.0",
// whereas Used(0.0) prints as "0".
const Value kUnused = Value{false, 0.0};

Value Used(double number)
{
    return Value{true, number};
}

std::ostream& operator<<(std::ostream& out, const Value& value)
{
    if (value.used)
        out << value.number;
    else
        out << "0.0";
    return out;
}

// Coordinates are converted to text before they reach the stream, so the stream's precision does
// not affect them as it does the numbers of the APT line.
std::string Fixed(double value)
{
    return misc::DoubleToString(value, 0);
}

// The CL reader reads part and holder lines as diameters.
const double kDiameterFactor = 2.0;
// Extruded contours keep their x as it stands, because it is not a radius about an axis.
const double kPlainFactor = 1.0;

// A point of the STL text, each value clamped to what a float holds.
void PrintStlPoint(std::ostream& out, const cadcam::qvTPoint3d<double>& p)
{
    out << cadcam::ClampToFloat(p.x) << ' ' << cadcam::ClampToFloat(p.y) << ' '
        << cadcam::ClampToFloat(p.z);
}

// The part must hold a revolved solid, since the cast is made without asking for the kind. Parts
// that may hold another kind go through AcceptVisitor instead, as in the lathe overload.
const cadcam::qv2dPolyLine<double> ProfileOf(const cadcam::qvToolPartDefinition<double>& part)
{
    return cadcam::CastToRevolvedSolid(*part.GetSolidDefinition()).GetPolyLine();
}

} // namespace

// Each triangle gives its normal and three corners in mesh order. An empty mesh still gives the
// solid and endsolid lines, so the block is closed in either case.
void WriteAsciiStl(std::ostream& out, const cadcam::qvTMesh<double>& mesh)
{
    out << "solid ascii" << '\n';
    const unsigned int count = mesh.GetNumberOfTriangles();
    for (unsigned int t = 0; t < count; ++t)
    {
        out << "  facet normal ";
        PrintStlPoint(out, mesh.GetTriangleNormal(t));
        out << '\n' << "    outer loop" << '\n';
        for (unsigned int corner = 0; corner < 3; ++corner)
        {
            out << "      vertex ";
            PrintStlPoint(out, mesh.GetTrianglePoint(t, corner));
            out << '\n';
        }
        out << "    endloop" << '\n' << "  endfacet" << '\n';
    }
    out << "endsolid" << '\n';
}

qvCLToolPrinter::qvCLToolPrinter(std::ostream& out, const std::string& comment,
                                 const std::string& id, long number, double chordalTolerance)
    : m_out(out), m_comment(comment), m_id(id), m_number(number),
      m_chordalTolerance(chordalTolerance)
{
}

// An empty comment still prints its line, as a pair of quotes.
void qvCLToolPrinter::PrintHeader()
{
    m_out << "QV_TOOL_ID" << ' ' << m_id << '\n';
    m_out << "QV_TOOL_NUMBER" << ' ' << m_number << '\n';
    m_out << "QV_TOOL_COMMENT" << ' ' << '"' << m_comment << '"' << '\n';
}

// In typed tools these lines must precede the APT line: qvCLToolRecord::DefineApt builds the tool
// from the holder and arbor it has at that moment and afterwards refuses new ones with 25018 and
// 25019.
void qvCLToolPrinter::PrintHolderAndArbor(const cadcam::qvTool& tool)
{
    WriteProfilePairs(m_out, ProfileOf(tool.GetHolder()), "QV_TOOL_HLD_DEF", true);
    WriteProfilePairs(m_out, ProfileOf(tool.GetArbor()), "QV_TOOL_ARB_DEF", true);
}

// Must be the last call for a tool. On the compensation line the reader builds a tool from the
// parts read so far if it has none yet, so a part printed later would be refused.
void qvCLToolPrinter::PrintTail(const cadcam::qvTool& tool)
{
    m_out << "QV_TOOL_PROFILE_CHORDAL_TOL" << ' ' << m_chordalTolerance << '\n';
    // The compensation is the holder height plus the shoulder and arbor height: a holder of 50 and
    // a shoulder and arbor of 80 together give 130.
    m_out << "QV_TOOL_LEN_COMPENSATION" << ' '
          << tool.GetHolder().GetHeight() + tool.GetShoulderAndArborHeight() << '\n';
}

// The values stand in the order of the parameters of qvCLToolRecord::DefineApt, so a change here
// needs the same change there. With diameter 10, flute length 20, shoulder length 30 and nothing
// else used, the line reads "QV_TOOL_DEF_APT 10 20 30 0.0 0.0 0.0 0.0 ", ending in a blank.
void qvCLToolPrinter::PrintTyped(const cadcam::qvTypedRevolvedTool& tool, Value radius,
                                 Value pointAngle, Value taperAngle, Value flag)
{
    PrintHeader();
    PrintHolderAndArbor(tool);
    m_out << "QV_TOOL_DEF_APT" << ' ' << tool.GetDiameter() << ' ' << tool.GetFluteLength() << ' '
          << tool.GetShoulderLength() << ' ' << radius << ' ' << pointAngle << ' ' << taperAngle
          << ' ' << flag << ' ' << '\n';
    PrintTail(tool);
}

// Throws before anything is written, so no partial tool is left in the output.
void qvCLToolPrinter::Visit(const cadcam::qvWireTool&)
{
    throw misc::qvException(
        0, "not implemented yet: qvCLToolPrinter::Visit( const cadcam::qvWireTool& visitor )",
        nullptr);
}

// Insert and holder are dispatched on the kind of their solid, so each may be a mesh, an extrusion
// or a revolved profile. There is no arbor line and no APT line; the reader builds the tool from
// the two parts when it meets the compensation line.
void qvCLToolPrinter::Visit(const cadcam::qvLatheTool& tool)
{
    PrintHeader();
    qvMachCLSolidDefinitionPrinter<double> insert(m_out, "QV_LATHE_TOOL_CUT_PART_DEF");
    tool.GetInsert().GetSolidDefinition()->AcceptVisitor(insert);
    qvMachCLSolidDefinitionPrinter<double> holder(m_out, "QV_LATHE_TOOL_HOLDER_PART_DEF");
    tool.GetHolder().GetSolidDefinition()->AcceptVisitor(holder);
    PrintTail(tool);
}

// No APT line is written here: one would give the reader a finished tool, and the shaft parts
// would then not be used to build it.
void qvCLToolPrinter::Visit(const cadcam::qvGenericRevolvedTool& tool)
{
    PrintHeader();
    // The constructor does the printing; the object is not needed afterwards. It has to stay ahead
    // of PrintTail.
    qvMachCLToolShaftPrinter<double> parts(m_out, *tool.GetShaft());
    PrintHolderAndArbor(tool);
    PrintTail(tool);
}

void qvCLToolPrinter::Visit(const cadcam::qvConvexTipMill& tool)
{
    PrintTyped(tool, Used(tool.GetCornerRadius()), kUnused, kUnused, kUnused);
}

void qvCLToolPrinter::Visit(const cadcam::qvBarrelMill& tool)
{
    PrintTyped(tool, Used(tool.GetCornerRadius()), kUnused, kUnused, kUnused);
}

void qvCLToolPrinter::Visit(const cadcam::qvTapRH& tool)
{
    PrintTyped(tool, Used(tool.GetCornerRadius()), Used(tool.GetTipAngle()), kUnused, kUnused);
}

void qvCLToolPrinter::Visit(const cadcam::qvTapLH& tool)
{
    PrintTyped(tool, Used(tool.GetCornerRadius()), Used(tool.GetTipAngle()), kUnused, kUnused);
}

// A taper angle other than zero decides the tool in DefineApt before point angle and radius are
// looked at.
void qvCLToolPrinter::Visit(const cadcam::qvTaperMill& tool)
{
    PrintTyped(tool, Used(tool.GetCornerRadius()), kUnused, Used(tool.GetTaperAngle()), kUnused);
}

void qvCLToolPrinter::Visit(const cadcam::qvSpotDrill& tool)
{
    PrintTyped(tool, kUnused, Used(tool.GetTipAngle()), kUnused, kUnused);
}

// DefineApt recognises this shape by a radius of exactly half the diameter, such as 5 for a
// diameter of 10.
void qvCLToolPrinter::Visit(const cadcam::qvSpherMill& tool)
{
    PrintTyped(tool, Used(tool.GetRadius()), kUnused, kUnused, kUnused);
}

void qvCLToolPrinter::Visit(const cadcam::qvSlotMill& tool)
{
    PrintTyped(tool, Used(tool.GetCornerRadius()), kUnused, kUnused, kUnused);
}

void qvCLToolPrinter::Visit(const cadcam::qvReamer& tool)
{
    PrintTyped(tool, kUnused, kUnused, kUnused, kUnused);
}

void qvCLToolPrinter::Visit(const cadcam::qvRadMill& tool)
{
    PrintTyped(tool, Used(tool.GetCornerRadius()), kUnused, kUnused, kUnused);
}

void qvCLToolPrinter::Visit(const cadcam::qvLolMill& tool)
{
    PrintTyped(tool, Used(tool.GetRadius()), kUnused, kUnused, kUnused);
}

void qvCLToolPrinter::Visit(const cadcam::qvFaceMill& tool)
{
    PrintTyped(tool, Used(tool.GetCornerRadius()), kUnused, Used(tool.GetTaperAngle()), kUnused);
}

// With radius and angles all zero DefineApt arrives at an end mill, so diameter and the two
// lengths are enough.
void qvCLToolPrinter::Visit(const cadcam::qvEndMill& tool)
{
    PrintTyped(tool, kUnused, kUnused, kUnused, kUnused);
}

// The tip angle fills the point angle slot; without a taper, a value other than zero there makes
// DefineApt build a drill.
void qvCLToolPrinter::Visit(const cadcam::qvDrill& tool)
{
    PrintTyped(tool, kUnused, Used(tool.GetTipAngle()), kUnused, kUnused);
}

void qvCLToolPrinter::Visit(const cadcam::qvDoveMill& tool)
{
    PrintTyped(tool, Used(tool.GetCornerRadius()), kUnused, Used(tool.GetTaperAngle()), kUnused);
}

void qvCLToolPrinter::Visit(const cadcam::qvCtrDrill& tool)
{
    PrintTyped(tool, kUnused, Used(tool.GetTipAngle()), kUnused, kUnused);
}

void qvCLToolPrinter::Visit(const cadcam::qvCSink& tool)
{
    PrintTyped(tool, Used(tool.GetCornerRadius()), Used(tool.GetTipAngle()), kUnused, kUnused);
}

void qvCLToolPrinter::Visit(const cadcam::qvCntrBore& tool)
{
    PrintTyped(tool, kUnused, kUnused, kUnused, kUnused);
}

void qvCLToolPrinter::Visit(const cadcam::qvChamferMill& tool)
{
    PrintTyped(tool, Used(tool.GetCornerRadius()), kUnused, Used(tool.GetTaperAngle()), kUnused);
}

void qvCLToolPrinter::Visit(const cadcam::qvBullMill& tool)
{
    PrintTyped(tool, Used(tool.GetCornerRadius()), kUnused, kUnused, kUnused);
}

void qvCLToolPrinter::Visit(const cadcam::qvBoreBar& tool)
{
    PrintTyped(tool, Used(tool.GetCornerRadius()), kUnused, Used(tool.GetTaperAngle()), kUnused);
}

// Takes revolved tools that have no overload of their own. It throws before any output, because
// there is no rule for which APT values such a tool would fill.
void qvCLToolPrinter::Visit(const cadcam::qvRevolvedTool&)
{
    throw qvVeskanWriterException(qvVeskanWriterException::UNKNOWN_TOOL_TYPE, nullptr);
}

// ------------------------------------------------------------ geometry

template <class T>
qvMachCLGeometryPrinter<T>::qvMachCLGeometryPrinter(std::ostream& out, T xFactor)
    : m_out(out), m_xFactor(xFactor), m_hasLastPoint(false), m_lastX(-1), m_lastY(-1)
{
}

// Each pair starts with a blank, so it can follow a keyword or another pair directly. The
// comparison is exact and uses the coordinates before the x factor; only the point written just
// before counts, so a later return to an earlier point is printed.
template <class T> void qvMachCLGeometryPrinter<T>::PrintPoint(T x, T y)
{
    // The flag is needed because the initial -1, -1 could be a real first point, which would
    // otherwise be swallowed.
    if (m_hasLastPoint && x == m_lastX && y == m_lastY)
        return;
    m_out << ' ' << Fixed(x * m_xFactor) << ' ' << Fixed(y);
    m_hasLastPoint = true;
    m_lastX = x;
    m_lastY = y;
}

template <class T> void qvMachCLGeometryPrinter<T>::Visit(const cadcam::qv2dPoint<T>& point)
{
    PrintPoint(point.GetX(), point.GetY());
}

// Both ends are offered; when lines are chained, PrintPoint drops the start that repeats the
// previous end. Lines (0,0)-(5,0) and (5,0)-(5,10) give three pairs, not four.
template <class T> void qvMachCLGeometryPrinter<T>::Visit(const cadcam::qv2dLine<T>& line)
{
    Visit(static_cast<const cadcam::qv2dPoint<T>&>(*line.GetStartPoint()));
    Visit(static_cast<const cadcam::qv2dPoint<T>&>(*line.GetEndPoint()));
}

template <class T> void qvMachCLGeometryPrinter<T>::Visit(const cadcam::qv2dArc<T>& arc)
{
    m_out << "QV_POINT";
    Visit(static_cast<const cadcam::qv2dPoint<T>&>(*arc.GetStartPoint()));
    m_out << '\n';
    // An arc is fixed by its start, a point halfway along and its end. The angles are in degrees:
    // centre (0,0), radius 10, start 0 and sweep 90 give 45 degrees, thus about (7.071, 7.071),
    // and x becomes 14.142 with a factor of 2. A negative sweep puts the point on the other side.
    const T angle = (arc.GetStartAngle() + arc.GetSweepAngle() / 2) * T(M_PI) / T(180);
    const cadcam::qv2dPoint<T>& centre = *arc.GetCenter();
    const T x = centre.GetX() + arc.GetRadius() * std::cos(angle);
    const T y = centre.GetY() + arc.GetRadius() * std::sin(angle);
    m_out << "QV_ARC" << ' ' << Fixed(x * m_xFactor) << ' ' << Fixed(y) << '\n';
    m_out << "QV_POINT";
    Visit(static_cast<const cadcam::qv2dPoint<T>&>(*arc.GetEndPoint()));
    m_out << '\n';
}

template <class T> void qvMachCLGeometryPrinter<T>::Visit(const cadcam::qv2dPolyLine<T>& polyline)
{
    for (const auto& point : polyline.GetPoints())
        Visit(static_cast<const cadcam::qv2dPoint<T>&>(*point));
}

// Elements call back into this printer by their own type. A refused curve throws halfway, after
// the elements before it have been written.
template <class T> void qvMachCLGeometryPrinter<T>::Visit(const cadcam::qv2dContour<T>& contour)
{
    for (const auto& element : contour.GetElements())
        static_cast<const cadcam::qv2dGeometry<T>&>(*element).AcceptVisitor(*this);
}

// Nothing is added to close the contour. If its last element ends at the first point, that point
// is printed a second time, since it is not the one written just before.
template <class T>
void qvMachCLGeometryPrinter<T>::Visit(const cadcam::qv2dClosedContour<T>& contour)
{
    Visit(static_cast<const cadcam::qv2dContour<T>&>(contour));
}

// Curves of no exact text form are refused rather than dropped.
template <class T> void qvMachCLGeometryPrinter<T>::Visit(const cadcam::qv2dCurve<T>&)
{
    throw misc::qvException(0, "Not implemented yet", nullptr);
}

template <class T> void qvMachCLGeometryPrinter<T>::Visit(const cadcam::qv2dSpline<T>&)
{
    throw misc::qvException(0, "Not implemented yet", nullptr);
}

template <class T> void qvMachCLGeometryPrinter<T>::Visit(const cadcam::qv2dEllipse<T>&)
{
    throw misc::qvException(0, "Not implemented yet", nullptr);
}

template <class T> void qvMachCLGeometryPrinter<T>::Visit(const cadcam::qv2dParabola<T>&)
{
    throw misc::qvException(0, "Not implemented yet", nullptr);
}

template <class T> void qvMachCLGeometryPrinter<T>::Visit(const cadcam::qv2dGeometry<T>&)
{
    throw misc::qvException(0, "Not implemented yet", nullptr);
}

// The overloads for non-const geometry forward to the const ones. The cast is essential: without
// it the call would pick the same overload again and recurse without end.
template <class T> void qvMachCLGeometryPrinter<T>::Visit(cadcam::qv2dCurve<T>& g)
{
    Visit(static_cast<const cadcam::qv2dCurve<T>&>(g));
}
template <class T> void qvMachCLGeometryPrinter<T>::Visit(cadcam::qv2dPolyLine<T>& g)
{
    Visit(static_cast<const cadcam::qv2dPolyLine<T>&>(g));
}
template <class T> void qvMachCLGeometryPrinter<T>::Visit(cadcam::qv2dClosedContour<T>& g)
{
    Visit(static_cast<const cadcam::qv2dClosedContour<T>&>(g));
}
template <class T> void qvMachCLGeometryPrinter<T>::Visit(cadcam::qv2dContour<T>& g)
{
    Visit(static_cast<const cadcam::qv2dContour<T>&>(g));
}
template <class T> void qvMachCLGeometryPrinter<T>::Visit(cadcam::qv2dSpline<T>& g)
{
    Visit(static_cast<const cadcam::qv2dSpline<T>&>(g));
}
template <class T> void qvMachCLGeometryPrinter<T>::Visit(cadcam::qv2dEllipse<T>& g)
{
    Visit(static_cast<const cadcam::qv2dEllipse<T>&>(g));
}
template <class T> void qvMachCLGeometryPrinter<T>::Visit(cadcam::qv2dParabola<T>& g)
{
    Visit(static_cast<const cadcam::qv2dParabola<T>&>(g));
}
template <class T> void qvMachCLGeometryPrinter<T>::Visit(cadcam::qv2dArc<T>& g)
{
    Visit(static_cast<const cadcam::qv2dArc<T>&>(g));
}
template <class T> void qvMachCLGeometryPrinter<T>::Visit(cadcam::qv2dLine<T>& g)
{
    Visit(static_cast<const cadcam::qv2dLine<T>&>(g));
}
template <class T> void qvMachCLGeometryPrinter<T>::Visit(cadcam::qv2dPoint<T>& g)
{
    Visit(static_cast<const cadcam::qv2dPoint<T>&>(g));
}
template <class T> void qvMachCLGeometryPrinter<T>::Visit(cadcam::qv2dGeometry<T>& g)
{
    Visit(static_cast<const cadcam::qv2dGeometry<T>&>(g));
}

// ------------------------------------------------------------ solids

template <class T>
qvMachCLSolidDefinitionPrinter<T>::qvMachCLSolidDefinitionPrinter(std::ostream& out,
                                                                  const std::string& header)
    : m_out(out), m_header(header)
{
}

// The header stands alone on its line, followed by a marker line and the STL text.
template <class T>
void qvMachCLSolidDefinitionPrinter<T>::Visit(const cadcam::qvMeshSolidDefinition<T>& solid)
{
    m_out << m_header << '\n' << "#MESH" << '\n';
    WriteAsciiStl(m_out, solid.GetMesh());
}

template <class T>
void qvMachCLSolidDefinitionPrinter<T>::Visit(const cadcam::qvExtrudedSolidDefinition<T>& solid)
{
    const cadcam::qvExtrudedContourSet<T>& contours = solid.GetContourSet();
    m_out << m_header << ' ' << "Z=" << contours.m_baseLevel << '\n';
    const cadcam::qv3dPoint<T>& vector = solid.GetExtrusionVector();
    m_out << "QV_EXTRUSION_VECTOR" << ' ' << "X=" << vector.GetX() << ' ' << "Y=" << vector.GetY()
          << ' ' << "Z=" << vector.GetZ() << '\n';
    qvMachCLGeometryPrinter<T> printer(m_out, T(kPlainFactor));
    // The first contour shares the line of the keyword; each further one follows an "#ENDCONTOUR"
    // line. Two contours thus give keyword and points, the separator, then the second set of
    // points.
    m_out << "QV_CONTOUR";
    bool first = true;
    for (const cadcam::qv2dPolyLine<T>& contour : contours.m_contours)
    {
        if (!first)
            m_out << "#ENDCONTOUR" << '\n';
        printer.Visit(contour);
        // Every contour ends its line, so that no keyword joins its points.
        m_out << '\n';
        first = false;
    }
    // Without contours the keyword line is still open and is ended here, so that the next keyword
    // starts a new line.
    if (first)
        m_out << '\n';
}

template <class T>
void qvMachCLSolidDefinitionPrinter<T>::Visit(const cadcam::qvRevolvedSolidDefinition<T>& solid)
{
    m_out << m_header;
    // A new printer for each solid starts without a last point, so the end of one profile cannot
    // suppress the start of the next. The factor turns a point at radius 10 and height 15 into the
    // pair 20, 15, which PairsToProfile halves again on reading.
    qvMachCLGeometryPrinter<T> printer(m_out, T(kDiameterFactor));
    printer.Visit(solid.GetContour());
    m_out << '\n';
}

template <class T>
void qvMachCLSolidDefinitionPrinter<T>::Visit(const cadcam::qvSolidDefinition<T>&)
{
    throw misc::qvException(0, "Not implemented yet", nullptr);
}

// ------------------------------------------------------------ tool parts

template <class T>
qvMachCLToolShaftPrinter<T>::qvMachCLToolShaftPrinter(
    std::ostream& out, const std::list<misc::qvAutoPointer<cadcam::qvToolPartDefinition<T>>>& parts)
    : m_out(out)
{
    // Parts are printed in list order, which is the order the reader appends them in. As this runs
    // in the constructor, overrides in a derived class would not be reached.
    for (const auto& part : parts)
        part->AcceptVisitor(*this);
}

// Holder and arbor have keywords of their own, written by PrintHolderAndArbor, so neither may
// appear in the shaft list.
template <class T> void qvMachCLToolShaftPrinter<T>::Visit(const cadcam::qvHolderDefinition<T>&)
{
    throw misc::qvException(0, "Not allowed", nullptr);
}

template <class T> void qvMachCLToolShaftPrinter<T>::Visit(const cadcam::qvArborDefinition<T>&)
{
    throw misc::qvException(0, "Not allowed", nullptr);
}

template <class T>
void qvMachCLToolShaftPrinter<T>::Visit(const cadcam::qvNonCuttingPartDefinition<T>& part)
{
    qvMachCLSolidDefinitionPrinter<T> solid(m_out, "QV_TOOL_NON_CUT_PART_DEF");
    part.GetSolidDefinition()->AcceptVisitor(solid);
}

template <class T>
void qvMachCLToolShaftPrinter<T>::Visit(const cadcam::qvCuttingPartDefinition<T>& part)
{
    qvMachCLSolidDefinitionPrinter<T> solid(m_out, "QV_TOOL_CUT_PART_DEF");
    part.GetSolidDefinition()->AcceptVisitor(solid);
}

template <class T> void qvMachCLToolShaftPrinter<T>::Visit(const cadcam::qvToolPartDefinition<T>&)
{
    throw qvcadcamException(qvcadcamException::UNKNOWN_TOOL_PART_DEFINITION);
}

// The template bodies are only visible here and the header declares these instances extern.
// Another coordinate type needs its own instantiation here, or it fails to link.
template class qvMachCLGeometryPrinter<double>;
template class qvMachCLSolidDefinitionPrinter<double>;
template class qvMachCLToolShaftPrinter<double>;
