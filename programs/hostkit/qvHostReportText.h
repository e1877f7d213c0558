#pragma once

#include <string>

// The number and string forms the hosts' text and JSON reports share.

// Room for any double in printf's "%f" form with up to
// kHostMaxFixedDigits decimals: a sign, 309 digits, the point.
constexpr int kHostMaxFixedDigits = 17;
constexpr int kHostNumberTextSize = 1 + 309 + 1 + kHostMaxFixedDigits + 1;

// printf's "%.*f" in full, whatever the magnitude; digits are capped at
// kHostMaxFixedDigits.
std::string HostFixed(double value, int digits);
// The same text written at out, which has room for kHostNumberTextSize
// characters; returns the end of the text. For writers of many numbers.
char* HostWriteFixed(char* out, double value, int digits);
// A JSON string: quotes and backslashes escaped, control characters as \u00XX.
std::string HostJsonString(const std::string& text);
// JSON has no infinities or NaN: they are null.
std::string HostJsonNumber(double value, int digits);
