#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/misc/qvStringTokenizer.h"

// The word rules of the CL commands. A line is split at spaces only (a tab
// belongs to its word) and runs of spaces give no empty word; word 0 is the
// keyword.

// With quoted set, a double quote toggles a stretch in which spaces belong to
// the word and is itself dropped.
misc::qvStringTokenizer SplitCommandWords(const std::string& line, bool quoted);

// The words with quotes, when there are exactly count of them; otherwise
// qvCimCLParserException of the error code.
misc::qvStringTokenizer SplitCommandWords(const std::string& line, size_t count, int32_t error);

// The comment commands: with at least two words (split without quotes), the
// text from word 1 to the end of the line with every character kept, inner
// and trailing spaces and double quotes included. False, and text untouched,
// for the keyword alone.
bool GetRestOfLine(const std::string& line, std::string& text);

// A move's comment or label: the text after the first '#', cut off the text;
// empty when there is none.
std::string CutLabel(std::string& text);
