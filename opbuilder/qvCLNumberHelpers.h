#pragma once

#include <cstdint>
#include <string>

#include "post/library/qvPostedMove.h"

// Small helpers of the CL writer and the CL reader: the axis count of a posted
// move, the CL number of a posted-move type, right-aligned number text,
// lenient text-to-number conversions and the split of a machine-move word
// into its letters and its number.

// 3, 4, 5 or 6 by the kind of the move (through post::qvPostedVisitorMoveType);
// a kind outside 0 to 3 throws post::qvPostException 5003 with an empty limit
// record. The visitor only reads the move.
int GetPostedMoveAxisCount(const post::qvPostedMove& move);

// Types 0 to 7 give 1 to 8; any other value throws misc::qvException code 0
// "Unknown qvPostedMove type!".
int PostedMoveTypeNumber(unsigned int type);

// Precision 0: the value truncated toward zero to an int, "%d"; otherwise
// that many decimals. Blanks in front up to the width; a longer text is not
// cut. A value that has no int (NaN, out of range) with precision 0 and a
// negative precision are formatting failures: qvmiscException 2576.
std::string FormatRightAligned(double value, int width, int16_t precision);

// The foundation's text-to-number conversions ("%f", "%lf", "%d": the leading
// number is read, trailing text ignored); 0 when they throw any qvException.
float ToFloatOrZero(const std::string& text);
double ToDoubleOrZero(const std::string& text);
int ToIntOrZero(const std::string& text);

// The characters before the first digit, '+' or '-' are returned and cut from
// the word; a word without one becomes empty and is returned whole.
std::string SplitLetterPrefix(std::string& word);
