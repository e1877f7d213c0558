/*
 * Turns a numeric error code into an exception that carries a fixed English text and a copy of the
 * caller's limit record. The constructor looks the code up through GetTableText, which reads a
 * table built on first use and shared by all later calls. A code without an entry is no error in
 * itself: it yields the fallback text. The texts are constants without placeholders, so details
 * such as which axis went how far travel in the limit record and not in the message.
 */
#include "post/library/qvPostException.h"

#include <map>

namespace post
{

namespace
{

// Serves twice: as the text the base class is first built with and as the answer for a code the
// table does not hold. The name is local to this file, so a caller who wants to detect an unknown
// code has to compare the text, not the pointer.
const char* const kUnknownText = "Unknown exception.";

// The table sits inside a function so that it is filled when first asked for. An exception raised
// while another file's static objects are still being set up therefore finds it complete, which a
// table at namespace scope could not promise. Callers get a const reference to the one instance,
// so a lookup copies nothing.
const std::map<uint32_t, const char*>& PostTable()
{
    // The language runs this initialisation once, even when several threads arrive together. Each
    // code must appear once, as the map keeps a single entry per key and drops a second one
    // without a word. The order of the lines does not matter to the lookup, and gaps are allowed:
    // 5006 and 5007 have no entry and give the fallback text. For the five axes, 5010 to 5014 name
    // the minimum limits and 5015 to 5019 the maximum limits in the same order, so the first
    // rotary axis has 5013 and 5018. A text split over two lines needs its space inside the
    // quotes.
    static const std::map<uint32_t, const char*> table = {
        {2503, "Use of a member function of an abstract class."},
        {5000, "Due to its physical limits, the current machine does not support one or more of "
               "the tool movements."},
        {5001, "Null vector passed."},
        {5002, "Equal rotation axis direction passed."},
        {5003, "The number of axes names is invalid."},
        {5004, "Duplicate axis name found."},
        {5005, "Only alphabetic characters are allowed in axes names."},
        {5008, "The posted tool path exceeds one of the limits."},
        {5009, "Pole Angle Tolerance out of limits"},
        {5010, "The posted tool path exceeds one of the limits (The x axis exceeds the limit (The "
               "minimum limit is reached))."},
        {5011, "The posted tool path exceeds one of the limits (The y axis exceeds the limit (The "
               "minimum limit is reached))."},
        {5012, "The posted tool path exceeds one of the limits (The z axis exceeds the limit (The "
               "minimum limit is reached))."},
        {5013, "The posted tool path exceeds one of the limits (The first rotary axis exceeds the "
               "limit (The minimum limit is reached))."},
        {5014, "The posted tool path exceeds one of the limits (The second rotary axis exceeds the "
               "limit (The minimum limit is reached))."},
        {5015, "The posted tool path exceeds one of the limits (The x axis exceeds the limit (The "
               "maximum limit is reached))."},
        {5016, "The posted tool path exceeds one of the limits (The y axis exceeds the limit (The "
               "maximum limit is reached))."},
        {5017, "The posted tool path exceeds one of the limits (The z axis exceeds the limit (The "
               "maximum limit is reached))."},
        {5018, "The posted tool path exceeds one of the limits (The first rotary axis exceeds the "
               "limit (The maximum limit is reached))."},
        {5019, "The posted tool path exceeds one of the limits (The second rotary axis exceeds the "
               "limit (The maximum limit is reached))."},
        {5020, "The posted tool path exceeds the circular limit."},
        {5021, "Exception in rewinding algorithm."},
        {5022, "HeapCompact function failed while trying to allcoate memory for a vector."},
        {5023, "Rewindind algorithm is not possible for 3 axis machine."},
        {5024, "Spindle direction vector with length 0 passed."},
        {5025, "Rotation axis direction with length 0 passed."},
        {5026, "First rotation axis direction with length 0 passed."},
        {5027, "Second rotation axis direction with length 0 passed."},
        {5028, "Third rotation axis direction with length 0 passed."},
        {5029, "Current toolpath is not for 3 axes machine. Posting process exception."},
        {5030, "Current toolpath is not for 4 axes machine. Posting process exception."},
        {5031, "Machine type is unknown."},
        {5032, "Toolpath is in metric and machine definition is in inch."},
        {5033, "Toolpath is in inch and machine definition is in metric."},
        {5034, "Null pointer passed to class qvMachDefBuilder."},
        {5035, "vector passed to class qvMachDefBuilder is to short."},
        {5036, "A duplicate axis has been found in xml."},
        {5037, "A translation axis missing in xml."},
        {5038, "Too many translation axis was found in xml."},
        {5039, "Invalid vector was passed."},
        {5040, "Too many rotation axes was found in xml."},
        {5041, "XML file contains axes of rotary, different from vector passed to "
               "qvXMLInput(qvXMLInterpreter)."},
        {5042, "Synchronization betweem machine definition and xml passed to "
               "qvXMLOutputInterpreter failed!."},
        {5043, "Wrong static method called."},
        {5044, "Toolpath can not be aligned with machine definition."},
        {5045, "If machine definiton contains an axis of rotation parallel with the spindle, then "
               "it must be defined as first rotation axis.(If the axis is well defined, please "
               "then correct the spindle direction)"},
        {5046, "Unknown machine limits."},
        {5047, "Null autopointer passed. (The list must be initialized before this method.)."},
        {5048, "param qvExtendedPostedMove is QV_NULL. This can be because post-kernel creates a "
               "list of smaller qvPostedMove."},
        {5049, "Unknown definition for QV_RELMOVE"},
        {5050, "Unknown definition for rapid move"},
        {5051, "Rewind algorithm faild to create first move. This can happen because of machine "
               "limitations. One reason may be the angle between axes of rotation which is "
               "different from 90 degrees."},
        {5052, "Unknown definition for QV_MACHMOVE"},
        {5053, "Unknown definition of RetractToMachineLimits move"},
        {5054, "RetractToMachineLimits command requires at least one regular previous move to be "
               "available"},
        {5055, "Unknown move type."},
        {5056, "Offset is negative"},
        {5057, "Offset is too big"},
        {5058, "Error parsing xml file: The version is missing"},
        {5059, "Error parsing xml file: Version is to old"},
        {5060, "Error parsing xml file: No units found"},
        {5061, "Error parsing xml file: Unknown units"},
        {5062, "Error parsing xml file: Unknown detection mode"},
        {5063, "Error parsing xml file: Unknown axis order"},
        {5064, "Error parsing xml file: Unknown axis position"},
        {5065, "qvGenericMachDef object: Invalide number of axis."},
        {5066, "A rotation axis is missing."},
        {5067, "Error parsing xml file: Transformation matrix is not 4x4."},
        {5068, "Error parsing xml file: Transformation matrix is not isometric."},
        {5069, "Error parsing xml file: Unknown transformation matrix id."},
        {5070, "Error parsing xml file: Invalide axis names."},
        {5071, "Error parsing xml file: Post Settings ID is missing."},
        {5072, "Error reading xml file: A duplicate tool name was found."},
        {5073, "Error reading xml file: A duplicate workpiece name was found."},
        {5074, "Error parsing xml file: Tool does not exist."},
        {5075, "Error parsing xml file: Workpiece does not exist."},
        {5076, "Error parsing xml file: The third axis with unknown fixed angle(fixed angle must "
               "be equal with min and max)."},
        {5077, "Error parsing xml file: Only manual_mode is possible in short-xml file."},
        {5078, "Toolpath tolerance is exceeding max limit."},
        {5079, "Post error: retract failed to create a move (the command: "
               "QV_RELMOVE_ALONG_TOOLAXIS_TO_MACHINE_LIMITS)."},
        {5080, "Can't create a machine with current axes of translation. (These axes of "
               "translation defines a singular matrix (with Det = 0))."},
        {5081, "Axis names passed is too short..."},
        {5082, "Excetion for rotation axis it is not correlated with type of machine definition."},
        {5083, "Excetion in class qvMachDef2XML. Unknown 5 axis machine type."},
        {5084, "Excetion in class qvMachDef2XML. Axis name invalid."},
        {5085, "DISPLAY_ABSOLUTE_WITH_TLC used with null machine definition."},
        {5086, "An error occurred while trying to extract a parent from a xml file."},
        {5087, "Lintrex can not interpolate between two moves with opposite orientations."},
        {5088, "Missing feed rate."},
        {5089, "Missing block ID."},
        {5090, "Exception in Lintrex, it can't find a new link."},
        {5091, "Too many axes provided for given move"},
        {5092, "Lintrex can not create a retracted move because the input used is out of machine "
               "limits."},
        {5093, "Exception parsing the toolpath: Unknown toolpath section type."},
        {5094, "Exception parsing the toolpath: Unable to get coordinates from an abstract class."},
        {5095, "Exception parsing the toolpath: Unable to get Helix coordinates from a "
               "qvTCoordSystem3d."},
        {5096, "Exception parsing the toolpath: Unable to get Helix coordinates from a "
               "qvTiCoordSystem3d."},
        {5097, "Arc or Helix normal is not supported. The normal must be parallel with oX, oY or "
               "oZ axis."},
        {5098, "Arc or Helix with insufficient points. The arc/helix has too few points and the "
               "direction can't be determined."},
    };
    // The reference stays valid after the return because the table is static.
    return table;
}

} // namespace

// The code and the previous exception go straight to the base class, while the limits are copied
// into the object, so the caller's record may go out of scope once the exception is built. Left
// out, the limits are a default record, which suits the many codes that have nothing to do with an
// axis. The code is not checked against the table: 5006 makes a valid exception too, only with the
// fallback text.
qvPostException::qvPostException(uint32_t code, const misc::qvException* previous,
                                 const qvPostLimitType& limits)
    : misc::qvException(code, kUnknownText, previous), m_limits(limits)
{
    // Replaces the fallback text given to the base above, so whoever catches the exception sees
    // the table's wording. With 5020 the message becomes the one about the circular limit; with an
    // unlisted code the same fallback text is set again. GetTableText is static and uses no
    // member, so calling it during construction is sound.
    SetErrorMessage(GetTableText(code));
}

// Can be called without an exception at hand, for example to show the text of a stored code. The
// result points to a string constant that lasts as long as the program, so the caller may keep the
// pointer and must not free it. It is never null.
const char* qvPostException::GetTableText(uint32_t code)
{
    const auto& table = PostTable();
    // find is used because the table is const and an unlisted code must not add an entry, as the
    // map's index operator would.
    const auto it = table.find(code);
    return it == table.end() ? kUnknownText : it->second;
}

QV_EXCEPTION_CLONE_IMPL(qvPostException)

} // namespace post
