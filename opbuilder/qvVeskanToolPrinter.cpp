/*
 * Writes tools as lines of simulation text, by double dispatch on the tool, its parts, their
 * solids and their 2d geometry. Tools of a known shape become one line of dimensions through a
 * common method, followed by holder and arbor profiles; lathe and generic tools get a header of
 * placeholders and then their parts in full. For those, the tool printer passes its stream to a
 * solid or shaft printer, which in turn creates geometry printers. All of them write straight to
 * the same stream, so the order of calls is the order of the text, and an exception leaves the
 * lines already written in place.
 */
#include "opbuilder/qvVeskanToolPrinter.h"

#include "foundation/geometry/qv2dArc.h"
#include "foundation/geometry/qv2dClosedContour.h"
#include "foundation/geometry/qv2dContour.h"
#include "foundation/geometry/qv2dLine.h"
#include "foundation/geometry/qv2dPoint.h"
#include "foundation/geometry/qv2dPolyLine.h"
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
#include "foundation/tools/qvToolTolerances.h"
#include "foundation/tools/qvWireTool.h"
#include "opbuilder/qvCLToolPrinter.h"
#include "opbuilder/qvVeskanWriterException.h"

#include <cmath>

namespace
{

typedef qvVeskanToolPrinter::Value Value;

// Type numbers of the tool block.
enum ToolType
{
    // The numbers go into the text as the type field of the TOOLCHANGE line, so changing one
    // changes the output format.
    CENTRE_DRILL = 1,
    SPOT_DRILL = 2,
    DRILL = 3,
    TAP_RH = 4,
    TAP_LH = 5,
    REAMER = 6,
    BORE_BAR = 7,
    COUNTERBORE = 8,
    COUNTERSINK = 9,
    END_MILL = 10,
    SPHERICAL_MILL = 11,
    CHAMFER_MILL = 12,
    FACE_MILL = 13,
    SLOT_MILL = 14,
    RADIUS_MILL = 15,
    DOVE_MILL = 16,
    TAPER_MILL = 17,
    LOLLIPOP_MILL = 18,
    BULL_MILL = 19,
    BARREL_MILL = 20,
    CONVEX_TIP_MILL = 21,
    // Marks a tool whose dimensions follow as part lines, not as fields of the TOOLCHANGE line.
    FROM_PARTS = 50
};

// Corner radius types of the TOOLPARAMS line.
const int kNoCorner = 0;
const int kCornerRadius = 1;
const int kFullRadius = 2;

// Differs from a real zero, which a stream in its default format writes as "0" without the point.
const char* const kUnused = "0.";

// Marks the number as belonging to the tool type even when it is zero: Used(0.0) comes out as a
// number, kUnusedValue as the fixed text.
Value Used(double number)
{
    return Value{true, number};
}

const Value kUnusedValue = Value{false, 0.0};

// A used number follows the format and precision set on the stream, while the fixed text stays the
// same under any precision.
std::ostream& operator<<(std::ostream& out, const Value& value)
{
    if (value.used)
        out << value.number;
    else
        out << kUnused;
    return out;
}

// Profile and contour coordinates pass through here, so their digits do not depend on the
// precision set on the stream, unlike the fields of the TOOLCHANGE line.
std::string Fixed(double value)
{
    return misc::DoubleToString(value, 0);
}

// None when the tool has no corner radius, full when it is the tool's radius.
int ShapedCornerRadiusType(bool hasCornerRadius, double cornerRadius, double radius)
{
    if (!hasCornerRadius)
        return kNoCorner;
    // With a tool radius of 5, a corner radius of 5 differs by 0 and gives type 2; a corner radius
    // of 1 differs by 4 and gives type 1 as long as the tolerance is below 4.
    if (std::fabs(cornerRadius - radius) <= cadcam::kShapedMillCornerTolerance)
        return kFullRadius;
    return kCornerRadius;
}

// Writes one line per profile point, with the keyword repeated on each. The keyword must bring its
// own trailing blank, because X= follows at once. A profile without points writes nothing.
void PrintProfileLines(std::ostream& out, const cadcam::qvToolPartDefinition<double>& part,
                       const char* keyword)
{
    // The named copy keeps the points alive for the whole loop. The part has to be a revolved
    // solid, since the cast is made without a check here.
    const cadcam::qv2dPolyLine<double> profile =
        cadcam::CastToRevolvedSolid(*part.GetSolidDefinition()).GetPolyLine();
    for (const auto& point : profile.GetPoints())
        out << keyword << "X=" << Fixed(point->GetX()) << " Y=" << Fixed(point->GetY()) << '\n';
}

} // namespace

// Keeps a reference to the stream, which must outlive the printer, but its own copies of the texts
// and numbers.
qvVeskanToolPrinter::qvVeskanToolPrinter(std::ostream& out, double profileTolerance,
                                         const std::string& name, const std::string& comment,
                                         long toolNumber, long operationNumber)
    : m_out(out), m_profileTolerance(profileTolerance), m_comment(comment), m_name(name),
      m_toolNumber(toolNumber), m_operationNumber(operationNumber)
{
}

// Common path of the tools with a type number. The meaning of c3 to c5 depends on that type, so
// each caller has to pass them in the right places. In the default stream format, a spot drill
// named T with tolerance 0.01, diameter 10, tip angle 90, flute length 20 and shoulder length 30
// gives "#TOOLCHANGE T 2 0.01 10 0. 90 0. 20 30".
void qvVeskanToolPrinter::PrintTyped(int type, const cadcam::qvTypedRevolvedTool& tool, Value c3,
                                     Value c4, Value c5, int cornerRadiusType)
{
    m_out << "#TOOLCHANGE" << ' ' << m_name << ' ' << type << ' ' << m_profileTolerance << ' '
          << tool.GetDiameter() << ' ' << c3 << ' ' << c4 << ' ' << c5 << ' '
          << tool.GetFluteLength() << ' ' << tool.GetShoulderLength() << '\n';
    m_out << "#TOOLPARAMS" << ' ' << cornerRadiusType << ' ' << kUnused << ' ' << m_toolNumber
          << ' ' << m_operationNumber << ' ' << "0" << '\n';
    m_out << "#TOOLCOMMENT" << ' ' << m_comment << '\n';
    PrintHolderAndArbor(tool);
}

// Keeps the line layout of PrintTyped for tools that have no such dimensions; the caller writes
// the parts right after it.
void qvVeskanToolPrinter::PrintPartsToolHeader()
{
    m_out << "#TOOLCHANGE" << ' ' << m_name << ' ' << FROM_PARTS << ' ' << m_profileTolerance;
    // Six placeholders stand for the diameter, c3 to c5, the flute length and the shoulder length,
    // so the line has as many fields as that of a typed tool.
    for (int i = 0; i < 6; ++i)
        m_out << ' ' << kUnused;
    m_out << '\n';
    m_out << "#TOOLPARAMS" << ' ' << kUnused << ' ' << kUnused << ' ' << m_toolNumber << ' '
          << m_operationNumber << ' ' << "0" << '\n';
    m_out << "#TOOLCOMMENT" << ' ' << m_comment << '\n';
}

// Called last by its users, so the holder lines and then the arbor lines close the tool block.
void qvVeskanToolPrinter::PrintHolderAndArbor(const cadcam::qvTool& tool)
{
    PrintProfileLines(m_out, tool.GetHolder(), "#HOLDER ");
    PrintProfileLines(m_out, tool.GetArbor(), "#ARBOR ");
}

// Throws before writing anything, so the stream holds no partial block for a wire tool.
void qvVeskanToolPrinter::Visit(const cadcam::qvWireTool&)
{
    throw misc::qvException(0, "Not implemented for wireTool", nullptr);
}

// The insert and the holder go through the solid printer, so meshes and extrusions are written
// too, which PrintHolderAndArbor does not offer. No arbor lines are written for a lathe tool.
void qvVeskanToolPrinter::Visit(const cadcam::qvLatheTool& tool)
{
    PrintPartsToolHeader();
    qvVeskanSolidDefinitionPrinter<double> solids(m_out, "#LATHECUTTINGPART");
    tool.GetInsert().GetSolidDefinition()->AcceptVisitor(solids);
    // The same printer serves both parts, so the header has to change before the holder is
    // visited.
    solids.SetHeader("#LATHEHOLDER");
    tool.GetHolder().GetSolidDefinition()->AcceptVisitor(solids);
}

// The shaft parts are written in the order in which the shaft holds them, between the header and
// the holder lines. A holder or arbor among them makes the shaft printer throw.
void qvVeskanToolPrinter::Visit(const cadcam::qvGenericRevolvedTool& tool)
{
    PrintPartsToolHeader();
    qvVeskanToolShaftPrinter<double> parts(m_out);
    for (const auto& part : *tool.GetShaft())
        part->AcceptVisitor(parts);
    PrintHolderAndArbor(tool);
}

// The corner radius goes into c3 whether or not the tool reports one; only the type number tells
// the cases apart. That type is worked out here by comparing with the tool radius, not asked from
// the tool.
void qvVeskanToolPrinter::Visit(const cadcam::qvConvexTipMill& tool)
{
    PrintTyped(
        CONVEX_TIP_MILL, tool, Used(tool.GetCornerRadius()), Used(tool.GetConvexTipRadius()),
        Used(tool.GetFlatnessRadius()),
        ShapedCornerRadiusType(tool.HasCornerRadius(), tool.GetCornerRadius(), tool.GetRadius()));
}

void qvVeskanToolPrinter::Visit(const cadcam::qvBarrelMill& tool)
{
    PrintTyped(
        BARREL_MILL, tool, Used(tool.GetCornerRadius()), Used(tool.GetProfileRadius()),
        Used(tool.GetUpperDiameter()),
        ShapedCornerRadiusType(tool.HasCornerRadius(), tool.GetCornerRadius(), tool.GetRadius()));
}

// The diameter appears twice in the line, once in its own field and again as c5. The corner type
// comes from the tool itself.
void qvVeskanToolPrinter::Visit(const cadcam::qvTapRH& tool)
{
    PrintTyped(TAP_RH, tool, Used(tool.GetCornerRadius()), Used(tool.GetTipAngle()),
               Used(tool.GetDiameter()), tool.GetCornerRadiusType());
}

void qvVeskanToolPrinter::Visit(const cadcam::qvTapLH& tool)
{
    PrintTyped(TAP_LH, tool, Used(tool.GetCornerRadius()), Used(tool.GetTipAngle()),
               Used(tool.GetDiameter()), tool.GetCornerRadiusType());
}

void qvVeskanToolPrinter::Visit(const cadcam::qvTaperMill& tool)
{
    PrintTyped(TAPER_MILL, tool, Used(tool.GetCornerRadius()), Used(tool.GetTaperAngle()),
               Used(tool.GetDiameter()), tool.GetCornerRadiusType());
}

void qvVeskanToolPrinter::Visit(const cadcam::qvSpotDrill& tool)
{
    PrintTyped(SPOT_DRILL, tool, kUnusedValue, Used(tool.GetTipAngle()), kUnusedValue, kNoCorner);
}

// The radius is derived from the diameter, so a diameter of 12 puts 6 into c3, and the corner type
// is full without a comparison.
void qvVeskanToolPrinter::Visit(const cadcam::qvSpherMill& tool)
{
    PrintTyped(SPHERICAL_MILL, tool, Used(tool.GetDiameter() / 2.0), kUnusedValue, kUnusedValue,
               kFullRadius);
}

void qvVeskanToolPrinter::Visit(const cadcam::qvSlotMill& tool)
{
    PrintTyped(SLOT_MILL, tool, Used(tool.GetCornerRadius()), kUnusedValue, kUnusedValue,
               tool.GetCornerRadiusType());
}

void qvVeskanToolPrinter::Visit(const cadcam::qvReamer& tool)
{
    PrintTyped(REAMER, tool, kUnusedValue, kUnusedValue, kUnusedValue, kNoCorner);
}

void qvVeskanToolPrinter::Visit(const cadcam::qvRadMill& tool)
{
    PrintTyped(RADIUS_MILL, tool, Used(tool.GetCornerRadius()), kUnusedValue, kUnusedValue,
               kNoCorner);
}

// The corner radius is half the diameter, as for the spherical mill, but c5 carries the outside
// diameter as well.
void qvVeskanToolPrinter::Visit(const cadcam::qvLolMill& tool)
{
    PrintTyped(LOLLIPOP_MILL, tool, Used(tool.GetDiameter() / 2.0), kUnusedValue,
               Used(tool.GetOutsideDiameter()), kFullRadius);
}

void qvVeskanToolPrinter::Visit(const cadcam::qvFaceMill& tool)
{
    PrintTyped(FACE_MILL, tool, Used(tool.GetCornerRadius()), Used(tool.GetTaperAngle()),
               Used(tool.GetOutsideDiameter()), tool.GetCornerRadiusType());
}

void qvVeskanToolPrinter::Visit(const cadcam::qvEndMill& tool)
{
    PrintTyped(END_MILL, tool, kUnusedValue, kUnusedValue, kUnusedValue, kNoCorner);
}

void qvVeskanToolPrinter::Visit(const cadcam::qvDrill& tool)
{
    PrintTyped(DRILL, tool, kUnusedValue, Used(tool.GetTipAngle()), kUnusedValue, kNoCorner);
}

void qvVeskanToolPrinter::Visit(const cadcam::qvDoveMill& tool)
{
    PrintTyped(DOVE_MILL, tool, Used(tool.GetCornerRadius()), Used(tool.GetTaperAngle()),
               Used(tool.GetDiameter()), tool.GetCornerRadiusType());
}

// Here c5 is an angle, while several other types put a diameter there.
void qvVeskanToolPrinter::Visit(const cadcam::qvCtrDrill& tool)
{
    PrintTyped(CENTRE_DRILL, tool, kUnusedValue, Used(tool.GetTipAngle()),
               Used(tool.GetShoulderAngle()), kNoCorner);
}

void qvVeskanToolPrinter::Visit(const cadcam::qvCSink& tool)
{
    PrintTyped(COUNTERSINK, tool, Used(tool.GetCornerRadius()), Used(tool.GetTipAngle()),
               Used(tool.GetDiameter()), tool.GetCornerRadiusType());
}

void qvVeskanToolPrinter::Visit(const cadcam::qvCntrBore& tool)
{
    PrintTyped(COUNTERBORE, tool, kUnusedValue, kUnusedValue, kUnusedValue, kNoCorner);
}

void qvVeskanToolPrinter::Visit(const cadcam::qvChamferMill& tool)
{
    PrintTyped(CHAMFER_MILL, tool, Used(tool.GetCornerRadius()), Used(tool.GetTaperAngle()),
               Used(tool.GetOutsideDiameter()), tool.GetCornerRadiusType());
}

// The corner type is fixed at 1: unlike for the barrel and convex tip mills, the radius is not
// compared with that of the tool.
void qvVeskanToolPrinter::Visit(const cadcam::qvBullMill& tool)
{
    PrintTyped(BULL_MILL, tool, Used(tool.GetCornerRadius()), kUnusedValue, kUnusedValue,
               kCornerRadius);
}

void qvVeskanToolPrinter::Visit(const cadcam::qvBoreBar& tool)
{
    PrintTyped(BORE_BAR, tool, Used(tool.GetCornerRadius()), Used(tool.GetTaperAngle()),
               Used(tool.GetDiameter()), tool.GetCornerRadiusType());
}

// Catches a tool that is visited only as the general revolved type: it has no type number, so it
// is refused before any line is written.
void qvVeskanToolPrinter::Visit(const cadcam::qvRevolvedTool&)
{
    throw qvVeskanWriterException(qvVeskanWriterException::UNKNOWN_TOOL_TYPE, nullptr);
}

// ------------------------------------------------------------ geometry

template <class T>
qvVeskanGeometryPrinter<T>::qvVeskanGeometryPrinter(std::ostream& out)
    : m_out(out), m_hasLastPoint(false), m_lastX(-1), m_lastY(-1)
{
}

// Leaves out only a direct repeat, by exact comparison of the numbers and not of their text. A
// line from (0,0) to (10,0) followed by one from (10,0) to (10,5) gives three POINT lines, as the
// joint is written once.
template <class T> void qvVeskanGeometryPrinter<T>::PrintPoint(T x, T y)
{
    if (m_hasLastPoint && x == m_lastX && y == m_lastY)
        return;
    m_out << "#POINT"
          << " X=" << Fixed(x) << " Y=" << Fixed(y) << '\n';
    m_hasLastPoint = true;
    m_lastX = x;
    m_lastY = y;
}

template <class T> void qvVeskanGeometryPrinter<T>::Visit(const cadcam::qv2dPoint<T>& point)
{
    PrintPoint(point.GetX(), point.GetY());
}

// The casts select the const point overload, which leads to PrintPoint, so the start is skipped
// when the element before ended there.
template <class T> void qvVeskanGeometryPrinter<T>::Visit(const cadcam::qv2dLine<T>& line)
{
    Visit(static_cast<const cadcam::qv2dPoint<T>&>(*line.GetStartPoint()));
    Visit(static_cast<const cadcam::qv2dPoint<T>&>(*line.GetEndPoint()));
}

// Describes the arc by three points: a POINT line for the start, an ARC line for the point halfway
// along the sweep and a POINT line for the end. No centre or radius is written, so the middle
// point alone tells which way the arc runs.
template <class T> void qvVeskanGeometryPrinter<T>::Visit(const cadcam::qv2dArc<T>& arc)
{
    Visit(static_cast<const cadcam::qv2dPoint<T>&>(*arc.GetStartPoint()));
    // The angles are in degrees and are converted for cos and sin. Around (0,0) with radius 10,
    // start 0 and sweep 90 give 45 degrees and about (7.07, 7.07); a sweep of -90 gives about
    // (7.07, -7.07).
    const T angle = (arc.GetStartAngle() + arc.GetSweepAngle() / 2) * T(M_PI) / T(180);
    const cadcam::qv2dPoint<T>& centre = *arc.GetCenter();
    const T x = centre.GetX() + arc.GetRadius() * std::cos(angle);
    const T y = centre.GetY() + arc.GetRadius() * std::sin(angle);
    m_out << "#ARC"
          << " X=" << Fixed(x) << " Y=" << Fixed(y) << '\n';
    Visit(static_cast<const cadcam::qv2dPoint<T>&>(*arc.GetEndPoint()));
}

template <class T> void qvVeskanGeometryPrinter<T>::Visit(const cadcam::qv2dPolyLine<T>& polyline)
{
    for (const auto& point : polyline.GetPoints())
        Visit(static_cast<const cadcam::qv2dPoint<T>&>(*point));
}

// All elements share this printer and its last point, so a joint between neighbours appears once.
// An element of a refused kind throws after the ones before it have been written.
template <class T> void qvVeskanGeometryPrinter<T>::Visit(const cadcam::qv2dContour<T>& contour)
{
    for (const auto& element : contour.GetElements())
        static_cast<const cadcam::qv2dGeometry<T>&>(*element).AcceptVisitor(*this);
}

// Treated like an open contour: no closing point is added beyond what the elements themselves
// write.
template <class T>
void qvVeskanGeometryPrinter<T>::Visit(const cadcam::qv2dClosedContour<T>& contour)
{
    Visit(static_cast<const cadcam::qv2dContour<T>&>(contour));
}

// Curves of no exact text form are refused rather than dropped.
template <class T> void qvVeskanGeometryPrinter<T>::Visit(const cadcam::qv2dCurve<T>&)
{
    throw misc::qvException(0, "Not implemented yet", nullptr);
}

template <class T> void qvVeskanGeometryPrinter<T>::Visit(const cadcam::qv2dSpline<T>&)
{
    throw misc::qvException(0, "Not implemented yet", nullptr);
}

template <class T> void qvVeskanGeometryPrinter<T>::Visit(const cadcam::qv2dEllipse<T>&)
{
    throw misc::qvException(0, "Not implemented yet", nullptr);
}

template <class T> void qvVeskanGeometryPrinter<T>::Visit(const cadcam::qv2dParabola<T>&)
{
    throw misc::qvException(0, "Not implemented yet", nullptr);
}

template <class T> void qvVeskanGeometryPrinter<T>::Visit(const cadcam::qv2dGeometry<T>&)
{
    throw misc::qvException(0, "Not implemented yet", nullptr);
}

// This and the overloads below take non-const geometry and forward to the const versions. The cast
// is essential, since without it each would call itself without end.
template <class T> void qvVeskanGeometryPrinter<T>::Visit(cadcam::qv2dCurve<T>& g)
{
    Visit(static_cast<const cadcam::qv2dCurve<T>&>(g));
}
template <class T> void qvVeskanGeometryPrinter<T>::Visit(cadcam::qv2dPolyLine<T>& g)
{
    Visit(static_cast<const cadcam::qv2dPolyLine<T>&>(g));
}
template <class T> void qvVeskanGeometryPrinter<T>::Visit(cadcam::qv2dClosedContour<T>& g)
{
    Visit(static_cast<const cadcam::qv2dClosedContour<T>&>(g));
}
template <class T> void qvVeskanGeometryPrinter<T>::Visit(cadcam::qv2dContour<T>& g)
{
    Visit(static_cast<const cadcam::qv2dContour<T>&>(g));
}
template <class T> void qvVeskanGeometryPrinter<T>::Visit(cadcam::qv2dSpline<T>& g)
{
    Visit(static_cast<const cadcam::qv2dSpline<T>&>(g));
}
template <class T> void qvVeskanGeometryPrinter<T>::Visit(cadcam::qv2dEllipse<T>& g)
{
    Visit(static_cast<const cadcam::qv2dEllipse<T>&>(g));
}
template <class T> void qvVeskanGeometryPrinter<T>::Visit(cadcam::qv2dParabola<T>& g)
{
    Visit(static_cast<const cadcam::qv2dParabola<T>&>(g));
}
template <class T> void qvVeskanGeometryPrinter<T>::Visit(cadcam::qv2dArc<T>& g)
{
    Visit(static_cast<const cadcam::qv2dArc<T>&>(g));
}
template <class T> void qvVeskanGeometryPrinter<T>::Visit(cadcam::qv2dLine<T>& g)
{
    Visit(static_cast<const cadcam::qv2dLine<T>&>(g));
}
template <class T> void qvVeskanGeometryPrinter<T>::Visit(cadcam::qv2dPoint<T>& g)
{
    Visit(static_cast<const cadcam::qv2dPoint<T>&>(g));
}
template <class T> void qvVeskanGeometryPrinter<T>::Visit(cadcam::qv2dGeometry<T>& g)
{
    Visit(static_cast<const cadcam::qv2dGeometry<T>&>(g));
}

// ------------------------------------------------------------ solids

template <class T>
qvVeskanSolidDefinitionPrinter<T>::qvVeskanSolidDefinitionPrinter(std::ostream& out,
                                                                  const std::string& header)
    : m_out(out), m_header(header)
{
}

// The mesh follows as ASCII STL text, under both the part's header and a MESH line.
template <class T>
void qvVeskanSolidDefinitionPrinter<T>::Visit(const cadcam::qvMeshSolidDefinition<T>& solid)
{
    m_out << m_header << '\n' << "#MESH" << '\n';
    WriteAsciiStl(m_out, solid.GetMesh());
}

// Writes the base level on the header line, then the contours and last the extrusion vector. The
// level and the vector use the stream's number format, while the contour points go through Fixed.
template <class T>
void qvVeskanSolidDefinitionPrinter<T>::Visit(const cadcam::qvExtrudedSolidDefinition<T>& solid)
{
    const cadcam::qvExtrudedContourSet<T>& contours = solid.GetContourSet();
    m_out << m_header << " Z=" << contours.m_baseLevel << '\n';
    bool first = true;
    // The separator comes before each contour but the first, so three contours have two ENDCONTOUR
    // lines and a single one has none.
    for (const cadcam::qv2dPolyLine<T>& contour : contours.m_contours)
    {
        if (!first)
            m_out << "#ENDCONTOUR" << '\n';
        first = false;
        // A fresh printer: a contour that starts where the one before ended
        // keeps its first point.
        qvVeskanGeometryPrinter<T> printer(m_out);
        printer.Visit(contour);
    }
    const cadcam::qv3dPoint<T>& vector = solid.GetExtrusionVector();
    m_out << "#EXTRUSIONVECTOR"
          << " X=" << vector.GetX() << " Y=" << vector.GetY() << " Z=" << vector.GetZ() << '\n';
}

template <class T>
void qvVeskanSolidDefinitionPrinter<T>::Visit(const cadcam::qvRevolvedSolidDefinition<T>& solid)
{
    m_out << m_header << '\n';
    // Each element repeats its own start point: the reader joins elements only there.
    for (const auto& element : solid.GetContour().GetElements())
    {
        // A new printer has no last point, so nothing is left out at a joint: two lines meeting at
        // (10,0) give four POINT lines here, where visiting the contour as a whole would give
        // three.
        qvVeskanGeometryPrinter<T> printer(m_out);
        static_cast<const cadcam::qv2dGeometry<T>&>(*element).AcceptVisitor(printer);
    }
}

// A solid of another kind is refused before its header is written.
template <class T>
void qvVeskanSolidDefinitionPrinter<T>::Visit(const cadcam::qvSolidDefinition<T>&)
{
    throw misc::qvException(0, "Not implemented yet", nullptr);
}

// ------------------------------------------------------------ tool parts

template <class T>
qvVeskanToolShaftPrinter<T>::qvVeskanToolShaftPrinter(std::ostream& out) : m_out(out)
{
}

// Holder and arbor are not shaft parts: for a generic tool, PrintHolderAndArbor writes them after
// the shaft.
template <class T> void qvVeskanToolShaftPrinter<T>::Visit(const cadcam::qvHolderDefinition<T>&)
{
    throw misc::qvException(0, "Not allowed", nullptr);
}

template <class T> void qvVeskanToolShaftPrinter<T>::Visit(const cadcam::qvArborDefinition<T>&)
{
    throw misc::qvException(0, "Not allowed", nullptr);
}

namespace
{

// A part block is read back as a profile only: another solid would be lost
// or refused by the reader.
template <class T>
void PrintPartProfile(std::ostream& out, const cadcam::qvToolPartDefinition<T>& part,
                      const char* header)
{
    // The pointer form of the cast yields null for another kind of solid instead of throwing. The
    // check stands before the printing, so a refused part leaves no header line of its own behind.
    if (dynamic_cast<const cadcam::qvRevolvedSolidDefinition<T>*>(&*part.GetSolidDefinition()) ==
        nullptr)
        throw misc::qvException(0, "Not implemented yet", nullptr);
    qvVeskanSolidDefinitionPrinter<T> solid(out, header);
    part.GetSolidDefinition()->AcceptVisitor(solid);
}

} // namespace

// Cutting and non-cutting parts differ only in their header line; the profile below it is written
// the same way.
template <class T>
void qvVeskanToolShaftPrinter<T>::Visit(const cadcam::qvNonCuttingPartDefinition<T>& part)
{
    PrintPartProfile(m_out, part, "#NONCUTTINGPART");
}

template <class T>
void qvVeskanToolShaftPrinter<T>::Visit(const cadcam::qvCuttingPartDefinition<T>& part)
{
    PrintPartProfile(m_out, part, "#CUTTINGPART");
}

// Reached by a part that is visited only as the general type; no header can be chosen for it, so
// it is refused.
template <class T> void qvVeskanToolShaftPrinter<T>::Visit(const cadcam::qvToolPartDefinition<T>&)
{
    throw qvcadcamException(qvcadcamException::UNKNOWN_TOOL_PART_DEFINITION);
}

// The member templates are defined in this source file, and the header declares these instances
// extern, so other sources link to them. Using another number type needs its own instantiation
// here.
template class qvVeskanGeometryPrinter<double>;
template class qvVeskanSolidDefinitionPrinter<double>;
template class qvVeskanToolShaftPrinter<double>;
