#pragma once

#include <string>

// Appends the float widened to double as C "%.<decimals>f" prints it in the
// "C" locale (rounding ties to even), for 0 to 9 decimals. Common magnitudes
// are converted in integer arithmetic; others go through snprintf. The move
// lines of long tool paths spend most of their time here.
void AppendFixedPoint(std::string& text, float value, int decimals);
