/*
 * Turns a numeric error code of the CL reader into an exception that carries a fixed message. The
 * constructor hands the code to the base class and then sets the message that GetCodeText finds in
 * one constant table, indexed by the distance of the code from the first one. The same lookup
 * serves the parser: qvCimParser's WithLine compares an error's message with GetCodeText and adds
 * the refused line when the two are equal. Rewording a text here is therefore harmless to that
 * test, while changing a message after construction turns the addition off.
 */
#include "opbuilder/qvCimCLParserException.h"

#include <iterator>

namespace
{

// Used twice: as the first message given to the base class, and as the result of GetCodeText for a
// code outside the table.
const char* const kUnknownException = "Unknown exception.";

// The code of the text at index 0. The table and the size check below both count from it, so it
// has to stay the lowest code of the enum.
const int32_t kFirstCode = qvCimCLParserException::PARSER_NOT_IMPLEMENTED;

// The texts as the reader has always reported them, by code from kFirstCode.
const char* const kCodeTexts[] = {
    "PARSER NOT IMPLEMENTED",                                                      // 25000
    "UNKNOWN KEYWORD",                                                             // 25001
    "Unknown definition of 5AxMove",                                               // 25002
    "Unknown definition for RapidMove",                                            // 25003
    "Unknown definition of metric",                                                // 25004
    "Unknown definition of Op. Comment",                                           // 25005
    "Unknown definition of operation number",                                      // 25006
    "Unknown definition of tool comment",                                          // 25007
    "Unknown definition of tool definition",                                       // 25008
    "Unknown definition of tool lentgh compensation",                              // 25009
    "Unknown definition of tool number",                                           // 25010
    "Unknown definition of tool tolerance",                                        // 25011
    "Tool not created , shoud be created before holder",                           // 25012
    "Invalid number of pairs",                                                     // 25013
    "Not all data entered",                                                        // 25014
    "Number of moves differs from number of posted moves",                         // 25015
    "Unknown definition of MachMove",                                              // 25016
    "Mixed moves detected - file contains both QV_5AXMOVE and QV_MACHMOVE",        // 25017
    "Holder is defined after tool creation",                                       // 25018
    "Arbor is defined after tool creation",                                        // 25019
    "Undefined Move Found",                                                        // 25020
    "Unknown definition of tool ID",                                               // 25021
    "Unknown definition of machine axis interpolation by threshold angle command", // 25022
    "Non-cutting part is defined after tool creation",                             // 25023
    "Cutting part is defined after tool creation",                                 // 25024
    "Unkown definition of 5AxArcMove",                                             // 25025
    "Unknown definition of lathe tool cutting part",                               // 25026
    "Unknown definition of lathe tool holder part",                                // 25027
    "Unknown definition of extrusion vector",                                      // 25028
    "Incomplete tool definition",                                                  // 25029
    "QV_5AXMOVE commands can't be used with lathe tools",                          // 25030
    "QV_RELMOVE commands can't be used with lathe tools",                          // 25031
    "Unknown definition of post",                                                  // 25032
    "Unknown definition of mounting",                                              // 25033
    "Unknown point definition",                                                    // 25034
    "Contour points already defined",                                              // 25035
    "Missing destination for provided profile points",                             // 25036
    "Missing arbor definition",                                                    // 25037
    "Missing holder definition",                                                   // 25038
    "Unknown transform definition",                                                // 25039
    "Unknown definition of stop command",                                          // 25040
    "Defined Cutter Compensations (QV_CC_COMPUTER,QV_CC_WEAR,QV_CC_REVERSE_WEAR) are not "
    "supported.", // 25041
    "No correct definition of QV_CC_START item key (Expect format like 'QV_CC_START QV_CC_CONTROL "
    "QV_CC_LEFT R10.0').",                                            // 25042
    "Unknown definition of use previous operation axes as reference", // 25043
    "Unknown toolpath-transform definition",                          // 25044
    "Unknown keep part definition",                                   // 25045
    "Unknown definition of tool job",                                 // 25046
    "Unknown definition of tool name",                                // 25047
    "Unknown relative-transform definition",                          // 25048
    "Unknown wire definition",                                        // 25049
    "Invalid definition of 5AXARCMOVE",                               // 25050
    "Unknown QV_RELARCMOVE definition",                               // 25051
    "Missing radius",                                                 // 25052
    "Missing position information",                                   // 25053
    "Invalid radius for given start and end positions",               // 25054
    "Unexpected arc end rotational axes values",                      // 25055
};

// Here 25055 - 25000 + 1 = 56 texts are required. A comma lost between two entries would join
// their literals into one and shift the later texts by one code; the count then drops to 55 and
// the build stops. Only the count is checked, so two swapped texts would pass. The last enumerator
// is named here, so a code added after it must take its place in this expression.
static_assert(std::size(kCodeTexts) ==
                  qvCimCLParserException::UNEXPECTED_ARC_END_AXES - kFirstCode + 1,
              "one text for every code");

} // namespace

// The base class takes an unsigned code, hence the cast; the lookup in the body uses the signed
// value as it came in. The fallback text stands in until the body runs.
qvCimCLParserException::qvCimCLParserException(int32_t code, const misc::qvException* previous)
    : misc::qvException(static_cast<uint32_t>(code), kUnknownException, previous)
{
    // Replaces the fallback text with that of the code, for example 25001 gives "UNKNOWN KEYWORD".
    // A caller may set a longer message afterwards, as RunLine does to append the keyword it did
    // not find.
    SetErrorMessage(GetCodeText(code));
}

qvCimCLParserException::~qvCimCLParserException() = default;

// Counterpart of QV_EXCEPTION_CLONE_DECL in the class; both have to name this class.
QV_EXCEPTION_CLONE_IMPL(qvCimCLParserException)

const char* qvCimCLParserException::GetCodeText(int32_t code)
{
    // Widened so that no code can overflow the subtraction.
    const int64_t index = static_cast<int64_t>(code) - kFirstCode;
    // Both ends matter, since the constructor accepts any int32_t: 24999 gives index -1 and 25056
    // gives index 56, one past the last text. Without this test either would read outside the
    // array.
    if (index < 0 || index >= static_cast<int64_t>(std::size(kCodeTexts)))
        return kUnknownException;
    // For 25013 the index is 13, "Invalid number of pairs". The pointer refers to a string
    // literal, so it stays valid for the whole run and must not be freed.
    return kCodeTexts[index];
}
