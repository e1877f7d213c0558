#pragma once

#include <string>
#include <vector>

#include "foundation/misc/qvAutoPointer.h"
#include "post/library/qvMachDef.h"
#include "post/library/qvPostedMove.h"

// The texts the core's move list shows for a posted move, columns separated
// by "<EOC>": the move number, the position and the rotary values.

// The number right-aligned in the width: precision 0 as an integer,
// otherwise with that many decimals (the CL file's FormatRightAligned).
std::string FormatMoveColumn(double value, int width, int precision);

// By the move's kind: nothing (3 axes); the rotary value, width 8 (4 axes);
// two values, width 8 (5 axes); three values, width 7 (6 axes). Another
// kind throws post::qvPostException 5003.
std::string RotaryColumns(const post::qvPostedMove& move, int precision);

// The number (width 4), then the tool tip's X, Y and Z (width 8, 5 decimals)
// each followed by "<EOC>", then the rotary columns.
std::string MoveTextWithTip(int moveNumber, const post::qvPostedMove& move);

// The same text from the tip and the rotary values of a move of 3 + n axes.
std::string MoveTextWithTip(int moveNumber, const post::qvPostedPoint& tip,
                            const std::vector<double>& rotaryValues);

// As MoveTextWithTip, with the position the post library gives back for the
// move's machine axes on the definition with the tool length (part origin
// 0): the tool tip in the machine's table frame. A null definition throws
// post::qvPostException 5085; a move of another kind than the definition the
// post library's cast error.
std::string MoveTextWithToolLength(int moveNumber, const post::qvPostedMove& move,
                                   const misc::qvAutoPointer<post::qvMachDef>& definition,
                                   double toolLength);
