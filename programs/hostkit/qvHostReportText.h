#pragma once

#include <string>

// The number and string forms the hosts' text and JSON reports share.

// printf's "%.*f".
std::string HostFixed(double value, int digits);
// A JSON string: quotes and backslashes escaped, control characters as \u00XX.
std::string HostJsonString(const std::string& text);
// JSON has no infinities or NaN: they are null.
std::string HostJsonNumber(double value, int digits);
