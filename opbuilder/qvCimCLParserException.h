/*
 * Declares the exception type that the CL reader throws, together with its numeric codes. A
 * thrower picks a code, the constructor derives the message from it, and a handler can look up the
 * same text again through the static GetCodeText to tell an unchanged message from an extended
 * one.
 */
#pragma once

#include "foundation/misc/qvException.h"

#include <cstdint>

// An error of the CL reader. The message follows the code.
class qvCimCLParserException : public misc::qvException
{
public:
    // The values run from 25000 to 25055 without a gap, because a text is found by subtracting the
    // first code. Add a new code at the end, with its text in the same position of the table.
    enum Codes
    {
        PARSER_NOT_IMPLEMENTED = 25000,
        // RunLine appends the keyword to this error's text, so the message no longer equals the
        // table text and the parser does not add the line again.
        UNKNOWN_KEYWORD = 25001,
        INVALID_5AX_MOVE = 25002,
        INVALID_RAPID_MOVE = 25003,
        INVALID_METRIC = 25004,
        INVALID_HEADER_AXIS_NAMES = 25005,
        INVALID_OP_NUMBER = 25006,
        INVALID_TOOL_COMMENT = 25007,
        INVALID_TOOL_DEFINITION = 25008,
        INVALID_TOOL_LENGTH_COMPENSATION = 25009,
        INVALID_TOOL_NUMBER = 25010,
        INVALID_TOOL_TOLERANCE = 25011,
        TOOL_NOT_CREATED = 25012,
        INVALID_NUMBER_OF_PAIRS = 25013,
        NOT_ALL_DATA_ENTERED = 25014,
        POSTED_MOVE_COUNT_MISMATCH = 25015,
        INVALID_MACH_MOVE = 25016,
        MIXED_MOVES = 25017,
        HOLDER_AFTER_TOOL = 25018,
        ARBOR_AFTER_TOOL = 25019,
        UNDEFINED_MOVE = 25020,
        INVALID_TOOL_ID = 25021,
        INVALID_INTERPOLATION_THRESHOLD = 25022,
        NON_CUTTING_PART_AFTER_TOOL = 25023,
        CUTTING_PART_AFTER_TOOL = 25024,
        INVALID_5AX_ARC_MOVE = 25025,
        INVALID_LATHE_CUTTING_PART = 25026,
        INVALID_LATHE_HOLDER_PART = 25027,
        INVALID_EXTRUSION_VECTOR = 25028,
        INCOMPLETE_TOOL_DEFINITION = 25029,
        LATHE_TOOL_5AX_MOVE = 25030,
        LATHE_TOOL_REL_MOVE = 25031,
        INVALID_POST_NAME = 25032,
        INVALID_MOUNTING = 25033,
        INVALID_POINT = 25034,
        CONTOUR_POINTS_DEFINED = 25035,
        MISSING_POINTS_DESTINATION = 25036,
        MISSING_ARBOR = 25037,
        MISSING_HOLDER = 25038,
        INVALID_TRANSFORM = 25039,
        INVALID_STOP = 25040,
        UNSUPPORTED_COMPENSATION = 25041,
        INVALID_COMPENSATION_START = 25042,
        INVALID_USE_PREVIOUS_AXES = 25043,
        INVALID_TOOLPATH_TRANSFORM = 25044,
        INVALID_KEEP_PART = 25045,
        INVALID_TOOL_JOB = 25046,
        INVALID_TOOL_NAME = 25047,
        INVALID_RELATIVE_TRANSFORM = 25048,
        INVALID_WIRE = 25049,
        INVALID_5AX_ARC_DEFINITION = 25050,
        INVALID_REL_ARC_MOVE = 25051,
        MISSING_RADIUS = 25052,
        MISSING_POSITION = 25053,
        INVALID_ARC_RADIUS = 25054,
        UNEXPECTED_ARC_END_AXES = 25055
    };

    // Takes a plain integer, so a number outside Codes is accepted too and gets the fallback
    // message.
    explicit qvCimCLParserException(int32_t code, const misc::qvException* previous = nullptr);
    qvCimCLParserException(const qvCimCLParserException& other) = default;
    ~qvCimCLParserException() override;

    // Parse catches errors by their base type and edits a copy from GetCopy() before throwing
    // again.
    QV_EXCEPTION_CLONE_DECL(qvCimCLParserException)

    // The text of a code, "Unknown exception." for a code without one.
    static const char* GetCodeText(int32_t code);
};
