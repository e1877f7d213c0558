/*
 * Gives numeric error ids of the CAD/CAM code their fixed English messages and builds the
 * exception that carries both. The ids come from qvcadcamException's enumerators; the messages
 * stand in one constant table covering tool shapes, profiles, contours, STL parsing and matrices.
 * Both constructors end in the int32_t one, which sets up the base and then fetches the text
 * through GetTableText. That lookup is a binary search, so everything here rests on the table
 * staying in ascending id order. An id without a row is no failure: it yields a general text, and
 * the id still goes to the base.
 */
#include "foundation/misc/qvcadcamException.h"

#include <algorithm>
#include <iterator>

namespace
{

// Serves twice: as the text for an id without a row, and as the message the base is built with
// before the int32_t constructor looks up the real one. The headers of qvmeasuresException and
// qvmiscException promise the same wording for their codes, so a change here would make the
// modules differ. Like the table's literals it has static storage, so GetTableText can return it
// with no question of ownership.
const char* const kUnknownError = "Unknown error.";

// One row of the lookup. The rows hold just enumerators and string literals, so the table is in
// place before dynamic initialisation runs, and an exception built while other globals are being
// constructed still finds its text. The struct must stay an aggregate with the id first, because
// the rows are brace lists filled by position. To add a message, insert its row where the value of
// its id belongs, not at the end or beside related messages.
struct TableEntry
{
    // Signed, like the key in GetTableText, so both sides compare in the same order: -1 sorts
    // ahead of 0, whereas as an unsigned number it would be 4294967295 and sort last. Ids may have
    // gaps, since the lookup compares values and does not use an id as an index. They should be
    // unique: of two rows with the same id the search stops at the first, and the text of the
    // second is never returned.
    int32_t id;
    const char* text;
};

// Sorted by id; texts byte for byte, trailing blanks and misspellings included.
const TableEntry kTable[] = {
    {qvcadcamException::BINARY_MARKER_NOT_FOUND,
     "QVGL binary marker not found. Cannot process this file"},
    {qvcadcamException::BINARY_VERSION_MISMATCH,
     "QVGL binary log file version doesn't match logger version. Cannot process this file"},
    {qvcadcamException::INDEX_OUT_OF_BOUNDS, "Index out of bounds"},
    {qvcadcamException::INVALID_FLUTE_LENGTH, "Invalid flute length"},
    {qvcadcamException::INVALID_TOOL_DIAMETER, "Invalid tool diameter"},
    {qvcadcamException::REVOLVED_TOOL_CONSTRUCTION, "Couldn't construct a qvRevolvedTool object"},
    {qvcadcamException::INVALID_SHOULDER_LENGTH, "Invalid shoulder length"},
    {qvcadcamException::UNKNOWN_TOOL_TYPE, "Unknown tool type"},
    {qvcadcamException::UNKNOWN_CORNER_RADIUS_TYPE, "Unknown corner radius type"},
    {qvcadcamException::CTR_DRILL_CONSTRUCTION, "Couldn't construct a qvCtrDrill object."},
    {qvcadcamException::TIP_SHOULDER_NO_INTERSECTION,
     "Tip and shoulder does not intersect each other."},
    {qvcadcamException::INVALID_TIP_ANGLE, "Tip angle must be >=1 and <=180."},
    {qvcadcamException::INVALID_SHOULDER_ANGLE, "Shoulder angle must be >=1 and <=180."},
    {qvcadcamException::DRILL_CONSTRUCTION, "Couldn't construct a qvDrill object."},
    {qvcadcamException::BULL_MILL_CONSTRUCTION, "Couldn't construct a qvBullMill object."},
    {qvcadcamException::DIAMETER_BELOW_TWICE_CORNER_RADIUS,
     "Diameter must be at least twice of the corner radius length."},
    {qvcadcamException::SPOT_DRILL_CONSTRUCTION, "Couldn't construct a qvSpotDrill object."},
    {qvcadcamException::TAP_LH_CONSTRUCTION, "Couldn't construct a qvTapLH object."},
    {qvcadcamException::TAP_RH_CONSTRUCTION, "Couldn't construct a qvTapRH object."},
    {qvcadcamException::CHAMFER_MILL_CONSTRUCTION, "Couldn't construct a qvChamferMill object."},
    {qvcadcamException::INVALID_TAPER_ANGLE, "Taper angle must be >=0.1 and <=89."},
    {qvcadcamException::TAPER_SHOULDER_NO_INTERSECTION,
     "Taper and shoulder does not intersect each other."},
    {qvcadcamException::SLOT_MILL_CONSTRUCTION, "Couldn't construct a qvSlotMill object."},
    {qvcadcamException::FLUTE_BELOW_TWICE_CORNER_RADIUS,
     "Flute length must be at least twice of the corner radius length."},
    {qvcadcamException::TAPER_MILL_CONSTRUCTION, "Couldn't construct a qvTaperMill object."},
    {qvcadcamException::DOVE_MILL_CONSTRUCTION, "Couldn't construct a qvDoveMill object."},
    {qvcadcamException::BORE_BAR_CONSTRUCTION, "Couldn't construct a qvBoreBar object."},
    {qvcadcamException::CSINK_CONSTRUCTION, "Couldn't construct a qvCSink object."},
    {qvcadcamException::FACE_MILL_CONSTRUCTION, "Couldn't construct a qvFaceMill object."},
    {qvcadcamException::INVALID_HOLDER_RADIUS, "Invalid radius in holder profile"},
    {qvcadcamException::INVALID_HOLDER_HEIGHT, "Invalid height in holder profile"},
    {qvcadcamException::INVALID_ARBOR_RADIUS, "Invalid radius in arbor profile"},
    {qvcadcamException::INVALID_ARBOR_HEIGHT, "Invalid height in arbor profile"},
    {qvcadcamException::ARBOR_NOT_DEFINED, "Arbor not defined"},
    {qvcadcamException::DEFAULT_UNITS_UNDEFINED, "Default units should be defined"},
    {qvcadcamException::ARBOR_RADIUS_ABOVE_TOOL_RADIUS,
     "Arbor first radius must be <= then tool radius"},
    {qvcadcamException::INVALID_CORNER_RADIUS, "Invalid corner radius"},
    {qvcadcamException::UNKNOWN_AXIS_TYPE, "Unknown Axis type"},
    {qvcadcamException::INVALID_PROFILE_RADIUS_VALUE, "Invalid Radius in profile"},
    {qvcadcamException::INVALID_PROFILE_HEIGHT, "Invalid Height in profile"},
    {qvcadcamException::INVALID_TOOL_PART_RADIUS, "Invalid Radius in tool part profile"},
    {qvcadcamException::INVALID_TOOL_PART_HEIGHT, "Invalid Height in tool part profile"},
    {qvcadcamException::OUTSIDE_DIAMETER_NOT_POSITIVE, "Outside diameter must be > 0 "},
    {qvcadcamException::UNEXPECTED_END_OF_INPUT, "Unexpected end of input stream!"},
    {qvcadcamException::OUTSIDE_DIAMETER_BELOW_TOOL_DIAMETER,
     "Outside diameter must be >= tool diameter"},
    {qvcadcamException::CORNER_RADIUS_NOT_BELOW_FULL, "Corner radius must be < full corner radius"},
    {qvcadcamException::SHOULDER_LENGTH_TOO_SHORT,
     "Shoulder length must be > cornerRadius*(1-sin(taperAngle))"},
    {qvcadcamException::INVALID_OUTSIDE_DIAMETER, "Invalid Outside Diameter"},
    {qvcadcamException::INVALID_NUMBER_OF_AXES, "Invalid number of axes"},
    {qvcadcamException::TYPED_REVOLVED_TOOL_CONSTRUCTION,
     "Couldn't construct a qvTypedRevolvedTool object"},
    {qvcadcamException::GENERIC_REVOLVED_TOOL_CONSTRUCTION,
     "Couldn't construct a qvGenericRevolvedTool object"},
    {qvcadcamException::TOOL_PART_PROFILE_NOT_AT_ZERO, "The tool part profile must start at y=0"},
    {qvcadcamException::TOOL_PART_PROFILE_NEGATIVE_X,
     "The tool part profile must have only positive x"},
    {qvcadcamException::TOOL_PART_PROFILE_EQUAL_LAST_HEIGHTS,
     "The tool part profile must have different heights for its last two points"},
    {qvcadcamException::NEGATIVE_CORNER_RADIUS, "Invalid corner radius, it must be >= 0."},
    {qvcadcamException::INVALID_UPPER_DIAMETER, "Invalid upper diameter"},
    {qvcadcamException::CUTTING_PART_HEIGHT_NOT_POSITIVE,
     "Cutting part's height must be greater than 0"},
    {qvcadcamException::INVALID_PROFILE_RADIUS, "Invalid profile radius"},
    {qvcadcamException::BARREL_MILL_CONSTRUCTION, "Couldn't construct a qvBarrelMill object"},
    {qvcadcamException::REVOLVED_SOLID_UNHANDLED, "Couldn't handle revolved solid definition"},
    {qvcadcamException::EXTRUDED_SOLID_UNHANDLED, "Couldn't handle extruded solid definition"},
    {qvcadcamException::MESH_SOLID_UNHANDLED, "Couldn't handle mesh solid definition"},
    {qvcadcamException::LATHE_TOOL_CONSTRUCTION, "Couldn't construct a qvLatheTool object"},
    {qvcadcamException::SOLID_UNHANDLED, "Couldn't handle solid definition"},
    {qvcadcamException::CONTOURS_NOT_CONNECTED, "Could not connect passed contours."},
    {qvcadcamException::LINE_CROSSOVER_NOT_IMPLEMENTED,
     "Line crossover handling is not implemented yet."},
    {qvcadcamException::NEGATIVE_OFFSET_DISTANCE, "Negative offset distance not allowed."},
    {qvcadcamException::UNKNOWN_SOLID_DEFINITION, "Unknown solid definition."},
    {qvcadcamException::UNKNOWN_TOOL_PART_DEFINITION, "Unknown tool part definition."},
    {qvcadcamException::INVALID_SHOULDER_DIAMETER, "Invalid shoulder diameter"},
    {qvcadcamException::INVALID_SHOULDER_BASE_LENGTH, "Invalid shoulder base length"},
    {qvcadcamException::SHOULDER_BASE_LENGTH_OUT_OF_RANGE,
     "Shoulder base length must be >= flute length and <= shoulder length"},
    {qvcadcamException::NULL_VECTOR_NORMALIZE, "Can't normalize null vector."},
    {qvcadcamException::EMPTY_CONTOUR_CLOSED_CHECK,
     "Unable to check if empty contour is closed or not"},
    {qvcadcamException::UNCLOSED_POLYLINE_AREA, "Can't calculate area of unclosed polyline."},
    {qvcadcamException::UNSUPPORTED_PROFILE_PRIMITIVE,
     "Tool profile contain unsupported graphic primitive."},
    {qvcadcamException::UNSUPPORTED_PROFILE_PRIMITIVE_COMBINATION,
     "Tool profile contain unsupported combination of graphic primitive."},
    {qvcadcamException::UNSUPPORTED_TOOL_TYPE, "The tool type is unsupported."},
    {qvcadcamException::NO_SPECIFIC_TOOL_IDENTIFIED,
     "Convertor unable to identify an appropiate specific tool."},
    {qvcadcamException::NONCUTTING_PART_ILL_DEFINED, "The Noncutting part is ill defined."},
    {qvcadcamException::INVALID_CUTTING_PART_RADIUS, "Invalid radius in cutting part profile"},
    {qvcadcamException::INVALID_NONCUTTING_PART_RADIUS,
     "Invalid radius in non cutting part profile"},
    {qvcadcamException::INVALID_CUTTING_PART_HEIGHT, "Invalid height in cutting part profile"},
    {qvcadcamException::INVALID_NONCUTTING_PART_HEIGHT,
     "Invalid height in non cutting part profile"},
    {qvcadcamException::CUTTING_PROFILE_NOT_AT_ZERO, "Cutting part profile must start at Y=0"},
    {qvcadcamException::NONCUTTING_PROFILE_NOT_AT_ZERO,
     "Non cutting part profile must start at Y=0"},
    {qvcadcamException::ARBOR_PROFILE_NOT_AT_ZERO, "Arbor profile must start at Y=0"},
    {qvcadcamException::HOLDER_PROFILE_NOT_AT_ZERO, "Holder profile must start at Y=0"},
    {qvcadcamException::CUTTING_PROFILE_NEGATIVE_X,
     "Cutting part profile must have only positive X values"},
    {qvcadcamException::NONCUTTING_PROFILE_NEGATIVE_X,
     "Non cutting part profile must have only positive X values"},
    {qvcadcamException::ARBOR_PROFILE_NEGATIVE_X, "Arbor profile must have only positive X values"},
    {qvcadcamException::HOLDER_PROFILE_NEGATIVE_X,
     "Holder profile must have only positive X values"},
    {qvcadcamException::CUTTING_PROFILE_EQUAL_LAST_HEIGHTS,
     "Cutting part profile must have different heights for the last two points"},
    {qvcadcamException::NONCUTTING_PROFILE_EQUAL_LAST_HEIGHTS,
     "Non cutting part profile must have different heights for the last two points"},
    {qvcadcamException::ARBOR_PROFILE_EQUAL_LAST_HEIGHTS,
     "Arbor profile must have different heights for the last two points"},
    {qvcadcamException::HOLDER_PROFILE_EQUAL_LAST_HEIGHTS,
     "Holder profile must have different heights for the last two points"},
    {qvcadcamException::SPHERICAL_CREATOR_UNSUPPORTED,
     "Spherical tool creator: Tool profile contain unsupported combination of graphic primitive"},
    {qvcadcamException::CYLINDRO_CONICAL_CREATOR_UNSUPPORTED,
     "CylindroConical tool creator: Tool profile contain unsupported combination of graphic "
     "primitive"},
    {qvcadcamException::POLYLINE_CANT_CLOSE, "Can't close this polyline"},
    {qvcadcamException::INVALID_LATHE_CIRCULAR_DIAMETER, "Invalid Lathe circular tool diameter"},
    {qvcadcamException::INVALID_LATHE_TOLERANCE, "Invalid Lathe tool polygonizing tolerance"},
    {qvcadcamException::INVALID_LATHE_DIAMOND_NOSE_RADIUS,
     "Invalid Lathe diamond tool nose radius"},
    {qvcadcamException::INVALID_LATHE_DIAMOND_DIAMETER, "Invalid Lathe diamond tool diameter"},
    {qvcadcamException::INVALID_LATHE_DIAMOND_NOSE_ANGLE, "Invalid Lathe diamond tool nose angle"},
    {qvcadcamException::INVALID_LATHE_DRILL_RADIUS, "Invalid Lathe drill tool radius"},
    {qvcadcamException::INVALID_LATHE_DRILL_LENGTH, "Invalid Lathe drill tool length"},
    {qvcadcamException::INVALID_LATHE_DRILL_ANGLE, "Invalid Lathe drill tool angle"},
    {qvcadcamException::INVALID_LATHE_DRILL_COMBINATION,
     "Invalid Lathe drill tool parameter combination of angle, radius and length"},
    {qvcadcamException::TWO_POINT_POLYLINE_UNSUPPORTED,
     "The polyline with 2 points defined is un-suported for this opperation."},
    {qvcadcamException::TOO_MANY_POLYLINE_INCLUSIONS,
     "The polyline has to many polylines included one in other, the maximum inclusions supported "
     "is 3."},
    {qvcadcamException::INVALID_TIP_ANGLE_OPEN_LOW, "Tip angle must be >0 and <=180."},
    {qvcadcamException::ARBOR_AS_SHAFT_PART, "Invalid arbor definition as tool shaft part"},
    {qvcadcamException::HOLDER_AS_SHAFT_PART, "Invalid holder definition as tool shaft part"},
    {qvcadcamException::ARC_CREATION_FAILED, "Unable to create arc with given parameters"},
    {qvcadcamException::CONVEX_TIP_FLATNESS_TOO_LARGE,
     "Tool radius minus corner radius must be greater than flatness radius for convex tip mill "
     "tool"},
    {qvcadcamException::CONVEX_TIP_FLATNESS_NEGATIVE,
     "Flatness radius for convex tip mill must be greater or equal 0."},
    {qvcadcamException::PROFILE_NOT_Z_MONOTONE,
     "Can't generate truncated cones for non Z-monotone profiles"},
    {qvcadcamException::OUTSIDE_DIAMETER_ABOVE_SHAFT,
     "Invalid Outside Diameter : The outside diameter must be smaller than the shaft diameter"},
    {qvcadcamException::FLUTE_LENGTH_BELOW_BALL_RADIUS,
     "Invalid flute length : The flute length must be greater than the ball radius"},
    {qvcadcamException::OUTSIDE_DIAMETER_NOT_POSITIVE_LOL,
     "Invalid Outside Diameter : The outside diameter must be greater than zero"},
    {qvcadcamException::CONTOUR_SELF_INTERSECTS,
     "If the contour is not closed, and if first Y value it is not equal to 0 and the last Y value "
     "it is not equal to 0, than the contour should not intersect itself."},
    {qvcadcamException::CUTTING_CONTOUR_SELF_INTERSECTS,
     "If the contour (the cutting part definition) is not closed, and if first Y value it is not "
     "equal to 0 and the last Y value it is not equal to 0, than the contour should not intersect "
     "itself."},
    {qvcadcamException::NONCUTTING_CONTOUR_SELF_INTERSECTS,
     "If the contour (the non-cutting part definition) is not closed, and if first Y value it is "
     "not equal to 0 and the last Y value it is not equal to 0, than the contour should not "
     "intersect itself."},
    {qvcadcamException::UNKNOWN_EXTENDED_MOVE_ATTRIBUTE, "Unknown extended move attribute type."},
    {qvcadcamException::CONVEX_TIP_MILL_CONSTRUCTION,
     "Couldn't construct a qvConvexTipMill object."},
    {qvcadcamException::CONVEX_TIP_RADIUS_TOO_SMALL,
     "Convex tip radius should be greater or equal half tool diameter"},
    {qvcadcamException::ZERO_SIZED_MATRIX, "Cannot create a 0 sized matrix"},
    {qvcadcamException::ZERO_SIZED_KNOT_VECTORS, "Cannot create 0 sized uv knot vectors"},
    {qvcadcamException::UNKNOWN_COLLISION_STRATEGY, "Unknown collision elimination strategy."},
    {qvcadcamException::UNKNOWN_MOVE_TYPE, "Unknown move type."},
    {qvcadcamException::UNKNOWN_SECTION_TYPE, "Unknown toolpath section type."},
    {qvcadcamException::MOVE_NOT_IN_LINK, "Passed move is not part of a link."},
    {qvcadcamException::NOT_IMPLEMENTED_YET, "This functionality is not implemented yet."},
    {qvcadcamException::UNKNOWN_TYPES_VALUE, "Unknown value for enum Types"},
    {qvcadcamException::UNEXPECTED_NULL_VECTOR, "Error unexpected QV_NULL vector."},
    {qvcadcamException::FILE_NOT_FOUND, "File not found!"},
    {qvcadcamException::INVALID_STL_FORMAT, "Invalid .stl file format !"},
    {qvcadcamException::STL_BAD_FACET, "Keyword 'facet' with wrong parameters found"},
    {qvcadcamException::STL_NO_OUTER_LOOP, "Not detected 'outer loop' keyword"},
    {qvcadcamException::STL_BAD_VERTEX, "Keyword 'vertex' with wrong parameters found"},
    {qvcadcamException::STL_BAD_ENDLOOP,
     "Found keyword 'endloop' or 'end loop' followed by other string"},
    {qvcadcamException::STL_BAD_ENDFACET,
     "Found keyword 'endfacet' or 'end facet' followed by other string"},
    {qvcadcamException::STL_BAD_END, "Found word 'end' but not detected any of \n keywords' : 'end "
                                     "solid', 'end loop' ,'end facet' "},
    {qvcadcamException::INPUT_FILE_OPEN_FAILED, "Error opening input file !"},
    {qvcadcamException::TRIANGLE_READ_FAILED, "Error reading triangle from file !"},
    {qvcadcamException::INVALID_SYNTAX, "Invalid Syntax"},
    {qvcadcamException::STL_BAD_TRIANGLE_COUNT, "Invalid number of triangles found in .stl file!"},
    {qvcadcamException::PARSER_NOT_IMPLEMENTED, "Parser not implemented !"},
    {qvcadcamException::UNKNOWN_KEYWORD, "Unknown keyword !"},
    {qvcadcamException::EMPTY_SILHOUETTE, "Empty silhouette created."},
    {qvcadcamException::CLOSED_POLYLINES_NOT_CLOSED, "The closed polylines should be closed."},
    {qvcadcamException::CLOSED_POLYLINES_INTERSECT, "The closed polylines should not intersect."},
    {qvcadcamException::DIVISION_BY_ZERO, "Division by zero exception"},
    {qvcadcamException::MESH_NOT_CLOSED, "The mesh should be closed and each edge should be shared "
                                         "by exactly two different triangles."},
    {qvcadcamException::MATRIX_NOT_SQUARE, "Matrix not square"},
    {qvcadcamException::INCOMPATIBLE_MATRICES, "Incompatible matrices"},
    {qvcadcamException::INVALID_MATRIX_PARAMETERS, "Matrix creation parameters are invalid"},
    {qvcadcamException::INVALID_VECTOR_PARAMETERS, "Vector creation parameters are invalid"},
    {qvcadcamException::ZERO_DETERMINANT, "Determinant is zero, cannot find matrix inverse"},
    {qvcadcamException::WARP_SIZE_MISMATCH,
     "The two polygons should have the same size in order to warp them."},
    {qvcadcamException::EMPTY_SILHOUETTES, "The silhouettes should not be empty."},
};

} // namespace

// Lets a throw name the error by its enumerator, as ReadHeader does for binary records with
// BINARY_MARKER_NOT_FOUND. An errorIDD argument matches this overload exactly, so it wins over the
// int32_t one, which would need a conversion. The body is empty because the constructor it
// delegates to has already set the code, the previous exception and the message; a message set
// here would replace the one looked up.
qvcadcamException::qvcadcamException(errorIDD id, const misc::qvException* previous)
    : qvcadcamException(static_cast<int32_t>(id), previous)
{
}

// Accepts a raw number, which need not belong to an enumerator. The base takes an unsigned code,
// so a negative id looks different there: -1 arrives as 4294967295, and a cast back to int32_t
// gives -1 again on two's complement platforms. The lookup in the body uses the signed id, not the
// converted one. The previous exception goes straight to the base and is not dereferenced here, so
// the rules for its lifetime and for null are those of misc::qvException.
qvcadcamException::qvcadcamException(int32_t id, const misc::qvException* previous)
    : misc::qvException(static_cast<uint32_t>(id), kUnknownError, previous)
{
    // Replaces the general text the base was built with. GetTableText is static and reads
    // constants alone, so calling it during construction depends on nothing half built. The
    // argument points to a literal that lives as long as the program, so it stays valid whether
    // the base keeps the pointer or the characters. For an id without a row, the text passed is
    // the general one again.
    SetErrorMessage(GetTableText(id));
}

// Works without an object, so a bare number can be turned into its message too. The result is
// never null: every row has a literal, and so has the fallback. Callers must not free or change
// it. The text comes out as written in the table, with no place for values such as the offending
// diameter, and the one for STL_BAD_END contains a line break, which matters to code that prints
// one line per error. Nothing is written here, so concurrent calls do not disturb each other.
const char* qvcadcamException::GetTableText(int32_t id)
{
    // One past the last row. It bounds the search and is also the search's answer for an id
    // greater than all ids in the table, which the return statement has to recognise. std::end
    // takes the length from the array type, so a new row counts without a separate size to update.
    const TableEntry* end = std::end(kTable);
    // Finds the first row whose id is not less than the key by halving the range. With rows 10, 20
    // and 30, for example, key 20 lands on 20, key 25 on 30, key 5 on 10 and key 31 on the end.
    // Were the rows 10, 30, 20, the search for 20 would stop at 30 and a known id would get the
    // general text. The lambda takes the entry first and the key second, the order
    // std::lower_bound uses; std::upper_bound passes them the other way round.
    const TableEntry* found = std::lower_bound(
        std::begin(kTable), end, id, [](const TableEntry& e, int32_t key) { return e.id < key; });
    // The search gives a position, not a match, so both tests are needed. The end test must come
    // first: && then skips the read of found->id, which at the end would lie outside the array.
    // Comparing the ids rejects a neighbour: with rows 10, 20 and 30, key 25 stops at 30, and
    // without this test it would report the message of error 30.
    return (found != end && found->id == id) ? found->text : kUnknownError;
}

// Stands at global scope because qvcadcamException is a global class; a member of it could not be
// defined inside the anonymous namespace above. Exception classes such as qvmiscException carry
// the matching QV_EXCEPTION_CLONE_DECL in their body.
QV_EXCEPTION_CLONE_IMPL(qvcadcamException)
